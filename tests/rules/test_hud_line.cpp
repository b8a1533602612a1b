// The head-up line for the situations a player sees.

#include <gtest/gtest.h>

#include <string>

#include "HudLine.h"
#include "Player.h"

namespace {

// One letter per slot: '-' empty, 'a' alive, 'x' dead.
struct Slots {
    // One Player per slot, filled from the first four letters of the state string, which must be
    // at least four characters long.
    Player players[4];
    explicit Slots(const char* states) {
        for (int slot = 0; slot < 4; ++slot) {
            // Any letter other than '-' marks the slot as in play; only 'a' makes it alive, so 'x'
            // gives an active, dead player.
            players[slot].mActive = states[slot] != '-';
            players[slot].mAlive = states[slot] == 'a';
        }
    }
};

TEST(HudLine, NamesPlayersOutcomeAndMode) {
    struct Case {
        const char* slots;
        NetMode mode;
        const char* line;
    };
    // Active slots are listed as P1..P4 and dead ones get an 'x'. When several slots are active, a
    // single survivor wins and none alive is a draw. With one or no active slot, Game Over appears
    // in LOKAL and SERVER mode but not in CLIENT mode.
    const Case cases[] = {
        {"aaaa", NET_MODE_LOCAL, "P1 P2 P3 P4  | LOKAL"},
        {"xaxx", NET_MODE_LOCAL, "P1x P2 P3x P4x  - Spieler 2 gewinnt! (R = neu) | LOKAL"},
        {"xaxx", NET_MODE_CLIENT, "P1x P2 P3x P4x  - Spieler 2 gewinnt! (R = neu) | CLIENT"},
        {"ax--", NET_MODE_SERVER, "P1 P2x  - Spieler 1 gewinnt! (R = neu) | SERVER"},
        {"x-x-", NET_MODE_LOCAL, "P1x P3x  - Unentschieden! (R = neu) | LOKAL"},
        {"xxxx", NET_MODE_CLIENT, "P1x P2x P3x P4x  - Unentschieden! (R = neu) | CLIENT"},
        // One active slot: never a winner, game over once it is dead.
        {"a---", NET_MODE_LOCAL, "P1  | LOKAL"},
        {"x---", NET_MODE_LOCAL, "P1x  - Game Over (R = neu) | LOKAL"},
        {"x---", NET_MODE_SERVER, "P1x  - Game Over (R = neu) | SERVER"},
        {"x---", NET_MODE_CLIENT, "P1x  | CLIENT"},
        {"----", NET_MODE_CLIENT, " | CLIENT"},
        {"----", NET_MODE_LOCAL, " - Game Over (R = neu) | LOKAL"},
        {"-a-a", NET_MODE_SERVER, "P2 P4  | SERVER"},
    };
    for (const Case& c : cases) {
        Slots slots(c.slots);
        // Connection not lost and a zero countdown, so only the slot states and mode shape the
        // line.
        EXPECT_EQ(composeHudLine(c.mode, slots.players, false, 0), c.line) << c.slots;
    }
}

TEST(HudLine, LostConnectionShowsOnlyTheRetryCountdown) {
    Slots slots("aaaa");
    // The countdown shows whole seconds plus one: 0 and 999 ms show 1s, and 2000 ms shows 3s. The
    // player list is left out entirely.
    EXPECT_EQ(composeHudLine(NET_MODE_CLIENT, slots.players, true, 0),
              "Verbindung verloren - versuche erneut in 1s ... | CLIENT");
    EXPECT_EQ(composeHudLine(NET_MODE_CLIENT, slots.players, true, 999),
              "Verbindung verloren - versuche erneut in 1s ... | CLIENT");
    EXPECT_EQ(composeHudLine(NET_MODE_CLIENT, slots.players, true, 2000),
              "Verbindung verloren - versuche erneut in 3s ... | CLIENT");
    // Only a client loses its connection.
    EXPECT_EQ(composeHudLine(NET_MODE_LOCAL, slots.players, true, 2000), "P1 P2 P3 P4  | LOKAL");
}

}  // namespace
