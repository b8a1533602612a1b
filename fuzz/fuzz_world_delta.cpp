// A change against a held update with any bytes, as a client's reader takes
// it: the first two bytes say how long the base is, the base follows (made
// the held form when it decodes as an update), the rest is the change.
// Applying either refuses it or yields a payload that the update's decoder
// judges; what it accepts, sent again as a change against the same base,
// comes back the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzTimeLimit.h"
#include "WorldDelta.h"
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
    if (size < 2) {
        return 0;
    }
    const std::size_t baseSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    std::vector<std::uint8_t> base(data + 2, data + 2 + baseSize);
    WorldUpdate held;
    if (decodeWorldUpdate(base.data(), base.size(), held)) {
        toComparedForm(base);
    }
    const std::uint8_t* delta = data + 2 + baseSize;
    const std::size_t deltaSize = size - 2 - baseSize;
    std::uint32_t baseTick = 0;
    worldDeltaBase(delta, deltaSize, baseTick);
    std::vector<std::uint8_t> next;
    std::uint32_t lastInput = 0;
    if (!applyWorldDelta(base, delta, deltaSize, next, lastInput)) {
        return 0;
    }
    std::vector<std::uint8_t> whole = next;
    fromComparedForm(whole);
    if (whole.size() < kWorldUpdateFixedSize) {
        return 0;
    }
    stampLastInput(whole.data(), lastInput);
    WorldUpdate update;
    if (!decodeWorldUpdate(whole.data(), whole.size(), update)) {
        return 0;
    }
    std::vector<std::uint8_t> again;
    encodeWorldDelta(baseTick, lastInput, base, next, again);
    std::vector<std::uint8_t> back;
    std::uint32_t lastAgain = 0;
    check(applyWorldDelta(base, again.data(), again.size(), back, lastAgain));
    check(back == next && lastAgain == lastInput);
    return 0;
}
