#pragma once
// What the head-up bar shows beside the head-up line: a chip per ant in its
// colour, marked when a person plays it, the round wins of a match, and a
// short status (round, result, closing board, pause).

#include <string>

#include "Match.h"
#include "NetMode.h"
#include "Player.h"
#include "ScreenTexts.h"

struct HudChip {
    bool shown = false;    // the slot is in the game
    bool person = false;   // keyboard or a client, not the computer
    bool playing = false;  // alive
    int wins = 0;
};

struct HudStatus {
    HudChip chips[kPlayerSlots];
    bool showWins = false;
    std::string info;  // empty when there is nothing to say
};

// The match as the bar sees it, whether the engine runs it or a client
// follows it.
struct MatchView {
    Match::Phase phase = Match::Phase::kOff;
    int round = 0;
    int wins[kPlayerSlots] = {0, 0, 0, 0};
    int roundWinner = -1;
};

MatchView viewOf(const Match& match);
// Off until the client has seen the server start a round by itself.
MatchView viewOf(const MatchFollower& follower);

struct HudInputs {
    NetMode mode = NET_MODE_LOCAL;
    const Player* players = nullptr;     // the four slots
    const bool* slotIsAi = nullptr;      // the four slots
    const bool* atThisScreen = nullptr;  // the four slots: played here; null: none
    MatchView match;
    bool suddenDeathOn = false;
    int msUntilClosing = 0;
    bool paused = false;
    int speed = 1;  // world steps a frame; more once only computers play
    Language language = Language::kGerman;
};

// The warning shows from this long before the board starts to close.
constexpr int kClosingWarningMs = 10000;

HudStatus composeHudStatus(const HudInputs& in);
