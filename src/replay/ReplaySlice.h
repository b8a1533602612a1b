#pragma once
// A slice of a replay: the part from one time to another as a replay of its
// own, beginning with a keyframe of the whole world there (bomb bits and the
// arena's clock included) and going on with the same steps, inputs, rounds
// and slots, so that it plays and verifies like the original over its span.

#include <cstdint>
#include <string>

#include "ReplayPlayer.h"

struct ReplaySlice {
    bool ok = false;
    std::string bytes;    // the new file
    std::string message;  // what was cut, or why nothing was
};

// From the first step that ends at or after fromMs to the first that ends at
// or after toMs (or the end of what plays). Nothing when fromMs lies beyond
// the replay or a damaged stretch falls inside the slice.
ReplaySlice sliceReplay(ReplayPlayer& player, uint64_t fromMs, uint64_t toMs);

// --cut: reads the replay at path, writes the slice to out (replacing any
// file there) and verifies it. Exit code 0 when written, 1 when there is
// nothing to cut there or it can't be written, 2 when the file is no replay
// this game plays.
ReplayVerdict cutReplayFile(const std::string& path, uint64_t fromMs, uint64_t toMs,
                            const std::string& out);
