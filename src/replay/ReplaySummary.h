#pragma once
// What a list of recordings shows of a file, read cheaply: the header, the
// heads of the blocks (skipped over, not read) and only the stretch from the
// last keyframe on, which says how long the game was, who played and how
// it ended. A hostile or broken file ends as unreadable, damaged or cut.

#include <cstdint>
#include <string>

#include "ReplayFormat.h"

struct ReplaySummary {
    enum class State {
        kOk,
        kCut,         // stops before its end mark (a game that did not end well)
        kDamaged,     // a block or record no writer makes
        kUnreadable,  // no replay this game reads: not one, newer, another world, no file
    };
    State state = State::kUnreadable;
    ReplayKind kind = ReplayKind::kPlayed;
    uint64_t lengthMs = 0;  // as far as it reads
    int players = 0;        // slots somebody or the computer played at the end
    // The match's winner, else the last round's: a slot, -1 a draw, -2 none.
    int winner = -2;
    bool matchDecided = false;
};

ReplaySummary readReplaySummary(const std::string& path);
