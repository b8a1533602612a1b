// A second-protocol update with any bytes, as a client's reader takes it:
// the decoder either refuses it or yields a world whose update, encoded
// again, decodes to the same bytes once more (nothing it accepts is lost or
// changed on the way back).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzTimeLimit.h"
#include "WorldUpdate.h"

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTimeLimit timeLimit;
    WorldUpdate first;
    if (!decodeWorldUpdate(data, size, first)) {
        return 0;
    }
    std::vector<std::uint8_t> once;
    encodeWorldUpdate(first, once);
    check(once.size() == size);
    WorldUpdate second;
    check(decodeWorldUpdate(once.data(), once.size(), second));
    std::vector<std::uint8_t> twice;
    encodeWorldUpdate(second, twice);
    check(once == twice);
    return 0;
}
