#pragma once
// What a replay looks like while it plays: the board watch stepped beside
// the replay's world (so flames age and sounds have their events), the
// scene told of fresh rounds and jumps, and the head-up line and bar
// composed from what the replay recorded. The picture export and the
// window's playback both use it.

#include <cstdint>
#include <string>

#include "BoardWatch.h"
#include "HudStatus.h"
#include "Presentation.h"

class ReplayPlayer;

class ReplayView {
public:
    ReplayView(const ReplayPlayer& player, Presentation& presentation,
               Language language = Language::kGerman);

    // The player moved on by dtMs of replay time (one or more steps) or
    // jumped (seek, restart): the board watch, the scene and the sound follow.
    void follow(int dtMs, bool jumped);

    const BoardWatch& watch() const { return mPresentation.watch(); }
    // note: extra words for the line (speed, pause, a warning); may be empty.
    HudView hud(const std::string& note = std::string(), bool paused = false) const;
    void draw(const std::string& note = std::string(), bool paused = false);

private:
    void restartFromWorld(bool freshRound);

    const ReplayPlayer& mPlayer;
    Presentation& mPresentation;
    Language mLanguage;
    int mRoundsSeen = 0;
};

// Reads and opens the replay; -1 when it plays, else the exit code: 2 for a
// file that can't be read or is no replay this game plays, 1 for one cut
// inside its header. Says why on standard error.
int openReplayFile(const std::string& path, ReplayPlayer& player);

// "m:ss" of a replay time.
std::string replayClock(uint64_t ms);
// The head-up line of a replay: who is in and out (with the file name of a
// slot's script), the round's result as recorded, where the replay stands
// of how long it is.
std::string composeReplayHudLine(const ReplayPlayer& player, Language language = Language::kGerman);
// The bar: chips, round wins and the match's state as the replay recorded it.
HudStatus composeReplayHudStatus(const ReplayPlayer& player, bool paused,
                                 Language language = Language::kGerman);
