#include "ReplayPictures.h"

#include "ReplayPlayer.h"

ReplayPictures::ReplayPictures(ReplayPlayer& player, int fps)
    : mPlayer(player),
      mFps(fps),
      mSkipped(player.firstTimeMs() * static_cast<uint64_t>(fps) / 1000u) {}

uint64_t ReplayPictures::timeOf(uint64_t picture) const {
    const uint64_t fps = static_cast<uint64_t>(mFps);
    return ((mSkipped + picture) * 1000u + fps - 1) / fps;
}

bool ReplayPictures::next(const StepSeen& onStep) {
    // A picture whose interval begins before the end is due, the last one
    // showing the end even when it falls short of its time.
    if (timeOf(mCount) >= mPlayer.totalMs()) {
        return false;
    }
    const uint64_t due = timeOf(mCount + 1);
    while (mPlayer.timeMs() < due) {
        const uint64_t stepStart = mPlayer.timeMs();
        const ReplayPlayer::Step step = mPlayer.step();
        if (step == ReplayPlayer::Step::kSkipped) {
            onStep(0, true);
        } else if (step != ReplayPlayer::Step::kStepped) {
            break;
        } else {
            onStep(static_cast<int>(mPlayer.timeMs() - stepStart), false);
        }
    }
    ++mCount;
    return true;
}
