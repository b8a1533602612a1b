#pragma once
// Records what a joined player sees: the worlds its server sent in the
// second protocol, as steps of the server's game time with hashes and
// keyframes like any recording. The file begins once the first world has
// come, with that world as its keyframe.

#include <cstdint>
#include <string>

#include "Match.h"
#include "ReplayRecorder.h"
#include "ReplayWorld.h"

class JoinedRecording {
public:
    JoinedRecording(std::string path, std::string gameVersion);
    ~JoinedRecording();
    JoinedRecording(const JoinedRecording&) = delete;
    JoinedRecording& operator=(const JoinedRecording&) = delete;

    // A world the client took from the server's update of that tick, and
    // the server's match as that update told it (none before one did).
    void take(const ReplayWorld& world, const Match* match, std::uint32_t tick);
    // The end mark; nothing when no world came.
    void stop();

    const std::string& path() const { return mPath; }
    ReplayRecorder& recorder() { return mRecorder; }

    // Time the server skipped (a lost connection, a stall) counts up to
    // this much; a longer gap is this long in the file.
    static constexpr int kMaxGapMs = 10000;

private:
    void start(const ReplayWorld& world, const Match* match);
    void noteMatch(ReplayWriter& writer, const Match* match);

    std::string mPath;
    std::string mGameVersion;
    ReplayRecorder mRecorder;
    bool mStarted = false;
    ReplayWorld mLast;  // the world last written
    std::uint32_t mLastTick = 0;
    Match::State mMatch;
    bool mHaveMatch = false;
};
