#pragma once
// What kind of game to play: main builds it from the command line, the start
// menu from its screens, and the engine makes only the parts it asks for.

#include <array>
#include <string>

#include "AiLevel.h"
#include "Session.h"
#include "global.h"

struct GameSetup {
    // Local play, a server or a client: host, port, who fills empty slots.
    SessionConfig session;
    // A server without window, sound or keyboard.
    bool headless = false;
    // Above 0: the test mode's run, that many steps a frame; the rest of the
    // setup does not count then.
    double testModeSpeed = 0.0;
    std::array<AiLevel, kPlayerSlots> levels{AiLevel::Normal, AiLevel::Normal, AiLevel::Normal,
                                             AiLevel::Normal};
    int winsToTake = 0;       // 0: single rounds
    int suddenDeathMs = 0;    // 0: the walls stay
    std::string recordPath;   // empty: nothing is recorded
    std::string gameVersion;  // written into replays
};
