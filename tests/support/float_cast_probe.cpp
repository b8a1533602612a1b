// Converts a float far outside int's range, as a broken position from a
// loaded game would. Under the sanitizers this must stop the program: the
// test run fails if it ever returns 0 there.

#include <cstdlib>

int main(int argc, char**) {
    volatile float far = 1.0e20f * static_cast<float>(argc);
    const int cell = static_cast<int>(far);
    return cell == 0 ? 1 : 0;
}
