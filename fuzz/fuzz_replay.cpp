// A replay from arbitrary bytes: opened (header and a run through every
// record or block, over damaged stretches to the keyframes after them),
// played for a while, sought back and forth through its keyframes.
// A file may claim far more steps than its bytes could ever take to play,
// so playing and seeking stop at a bound; what is played must agree with
// what the opening run counted.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzTimeLimit.h"
#include "ReplayPlayer.h"

namespace {

constexpr uint64_t kMostSteps = 20000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTimeLimit timeLimit;
    ReplayPlayer player;
    if (player.open(std::string(reinterpret_cast<const char*>(data), size)) !=
        ReplayPlayer::Open::kOk) {
        return 0;
    }
    uint64_t played = 0;
    size_t skipped = 0;
    while (played < kMostSteps) {
        const ReplayPlayer::Step step = player.step();
        if (step == ReplayPlayer::Step::kStepped) {
            ++played;
        } else if (step != ReplayPlayer::Step::kSkipped || ++skipped > player.gapCount()) {
            break;
        }
    }
    // Every damaged stretch is gone over once, forwards.
    if (skipped > player.gapCount()) {
        std::abort();
    }
    if (player.finished() && player.steps() != player.totalSteps()) {
        std::abort();
    }
    if (player.totalSteps() <= kMostSteps) {
        player.seekToStep(player.totalSteps() / 2);
        player.seekToTime(player.totalMs() / 3);
        player.seekToStep(player.totalSteps());
        if (player.steps() != player.totalSteps()) {
            std::abort();
        }
    }
    (void)player.endMessage();
    return 0;
}
