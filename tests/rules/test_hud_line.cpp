// The head-up line for the situations a player sees.

#include <gtest/gtest.h>

#include <string>

#include "HudLine.h"
#include "Player.h"

namespace {

// One letter per slot: '-' empty, 'a' alive, 'x' dead.
struct Slots {
    Player players[4];
    explicit Slots(const char* states) {
        for (int slot = 0; slot < 4; ++slot) {
            players[slot].mActive = states[slot] != '-';
            players[slot].mAlive = states[slot] == 'a';
        }
    }
};

TEST(HudLine, NamesPlayersOutcomeAndMode) {
    struct Case {
        const char* slots;
        HudMode mode;
        const char* line;
    };
    const Case cases[] = {
        {"aaaa", HudMode::Local, "P1 P2 P3 P4  | LOKAL"},
        {"xaxx", HudMode::Local, "P1x P2 P3x P4x  - Spieler 2 gewinnt! (R = neu) | LOKAL"},
        {"xaxx", HudMode::Client, "P1x P2 P3x P4x  - Spieler 2 gewinnt! (R = neu) | CLIENT"},
        {"ax--", HudMode::Server, "P1 P2x  - Spieler 1 gewinnt! (R = neu) | SERVER"},
        {"x-x-", HudMode::Local, "P1x P3x  - Unentschieden! (R = neu) | LOKAL"},
        {"xxxx", HudMode::Client, "P1x P2x P3x P4x  - Unentschieden! (R = neu) | CLIENT"},
        // One active slot: never a winner, game over once it is dead.
        {"a---", HudMode::Local, "P1  | LOKAL"},
        {"x---", HudMode::Local, "P1x  - Game Over (R = neu) | LOKAL"},
        {"x---", HudMode::Server, "P1x  - Game Over (R = neu) | SERVER"},
        {"x---", HudMode::Client, "P1x  | CLIENT"},
        {"----", HudMode::Client, " | CLIENT"},
        {"----", HudMode::Local, " - Game Over (R = neu) | LOKAL"},
        {"-a-a", HudMode::Server, "P2 P4  | SERVER"},
    };
    for (const Case& c : cases) {
        Slots slots(c.slots);
        EXPECT_EQ(composeHudLine(c.mode, slots.players, false, 0), c.line) << c.slots;
    }
}

TEST(HudLine, LostConnectionShowsOnlyTheRetryCountdown) {
    Slots slots("aaaa");
    EXPECT_EQ(composeHudLine(HudMode::Client, slots.players, true, 0),
              "Verbindung verloren - versuche erneut in 1s ... | CLIENT");
    EXPECT_EQ(composeHudLine(HudMode::Client, slots.players, true, 999),
              "Verbindung verloren - versuche erneut in 1s ... | CLIENT");
    EXPECT_EQ(composeHudLine(HudMode::Client, slots.players, true, 2000),
              "Verbindung verloren - versuche erneut in 3s ... | CLIENT");
    // Only a client loses its connection.
    EXPECT_EQ(composeHudLine(HudMode::Local, slots.players, true, 2000), "P1 P2 P3 P4  | LOKAL");
}

}  // namespace
