// The head-up line for the situations a player sees.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HudLine.h"
#include "HudStatus.h"
#include "Player.h"
#include "WorldFixtures.h"

namespace {

// One letter per slot, as for SetSlots: '-' empty, 'A' alive, 'x' dead.
struct Slots {
    // Indexed by slot, so each state string gives one letter per entry and the composers read
    // players by slot number.
    Player players[kPlayerSlots];
    explicit Slots(const char* states) { SetSlots(players, states); }
};

// Each row fixes the whole line while the connection is up. The expected text is each active
// slot's name plus one space, then an optional ' - ' outcome, then ' | ' and the mode. For
// example, 'Ax--' on a server gives 'P1 ', 'P2x ', ' - Spieler 1 gewinnt! (R = neu)' and ' |
// SERVER', hence the two spaces before the dash.
TEST(HudLine, NamesPlayersOutcomeAndMode) {
    struct Case {
        const char* slots;
        NetMode mode;
        const char* line;
    };
    // With two or more active slots, a lone survivor wins and no survivor is a draw, on every
    // mode. A single or absent player gets Game Over only when the mode is not client.
    const Case cases[] = {
        {"AAAA", NET_MODE_LOCAL, "P1 P2 P3 P4  | LOKAL"},
        {"xAxx", NET_MODE_LOCAL, "P1x P2 P3x P4x  - Spieler 2 gewinnt! (R = neu) | LOKAL"},
        {"xAxx", NET_MODE_CLIENT, "P1x P2 P3x P4x  - Spieler 2 gewinnt! (R = neu) | CLIENT"},
        {"Ax--", NET_MODE_SERVER, "P1 P2x  - Spieler 1 gewinnt! (R = neu) | SERVER"},
        {"x-x-", NET_MODE_LOCAL, "P1x P3x  - Unentschieden! (R = neu) | LOKAL"},
        {"xxxx", NET_MODE_CLIENT, "P1x P2x P3x P4x  - Unentschieden! (R = neu) | CLIENT"},
        // One active slot: never a winner, game over once it is dead.
        {"A---", NET_MODE_LOCAL, "P1  | LOKAL"},
        {"x---", NET_MODE_LOCAL, "P1x  - Game Over (R = neu) | LOKAL"},
        {"x---", NET_MODE_SERVER, "P1x  - Game Over (R = neu) | SERVER"},
        {"x---", NET_MODE_CLIENT, "P1x  | CLIENT"},
        {"----", NET_MODE_CLIENT, " | CLIENT"},
        {"----", NET_MODE_LOCAL, " - Game Over (R = neu) | LOKAL"},
        {"-A-A", NET_MODE_SERVER, "P2 P4  | SERVER"},
    };
    for (const Case& c : cases) {
        Slots slots(c.slots);
        EXPECT_EQ(composeHudLine(c.mode, slots.players, false, 0), c.line) << c.slots;
    }
}

// A reconnecting client shows only the countdown and the mode. The seconds are the whole seconds
// of the countdown plus one: 0 and 999 ms give 1s, and 2000 ms gives 3s.
TEST(HudLine, LostConnectionShowsOnlyTheRetryCountdown) {
    Slots slots("AAAA");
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

// ---- The bar beside the line: chips and status

namespace {

// One row of the status table; speed defaults to 1, so only the fast-forward row sets it.
struct StatusCase {
    const char* name;
    NetMode mode;
    MatchView match;
    bool suddenDeathOn;
    int msUntilClosing;
    bool paused;
    std::string info;
    int speed = 1;
};

// roundWinner -1 means no winner, and a winner shows one higher in the text, so 1 reads 'Spieler
// 2'. Slot 1 gets two wins so the view carries a score.
MatchView matchIn(Match::Phase phase, int round, int roundWinner) {
    MatchView view;
    view.phase = phase;
    view.round = round;
    view.roundWinner = roundWinner;
    view.wins[1] = 2;
    return view;
}

}  // namespace

// The info parts run round, walls warning, pause, speed, joined by two spaces. The warning needs
// sudden death on, starts at 10000 ms and rounds up, so 1 ms reads '1 s'; at 0 it becomes the
// closing notice. A finished round drops the warning, and a won match drops both the round number
// and the warning.
TEST(HudStatus, StatusTellsRoundResultClosingBoardPauseAndSpeed) {
    using P = Match::Phase;
    const std::vector<StatusCase> cases = {
        {"plain game", NET_MODE_LOCAL, {}, false, 0, false, ""},
        {"far from closing", NET_MODE_LOCAL, {}, true, 10001, false, ""},
        {"warning from 10 s", NET_MODE_LOCAL, {}, true, 10000, false, "Mauern in 10 s"},
        {"rounded up", NET_MODE_LOCAL, {}, true, 1, false, "Mauern in 1 s"},
        {"closing", NET_MODE_LOCAL, {}, true, 0, false, "Feld schliesst sich"},
        {"paused", NET_MODE_LOCAL, {}, false, 0, true, "PAUSE"},
        {"round", NET_MODE_SERVER, matchIn(P::kPlaying, 4, -1), true, 5000, true,
         "Runde 4  Mauern in 5 s  PAUSE"},
        {"round won", NET_MODE_LOCAL, matchIn(P::kRoundOver, 2, 1), true, 0, false,
         "Runde 2 an Spieler 2"},
        {"round drawn", NET_MODE_LOCAL, matchIn(P::kRoundOver, 3, -1), false, 0, false,
         "Runde 3 unentschieden"},
        {"match over", NET_MODE_SERVER, matchIn(P::kMatchOver, 5, 1), true, -5000, false,
         "Match an Spieler 2!"},
        {"fast forward", NET_MODE_LOCAL, matchIn(P::kPlaying, 2, -1), true, 0, false,
         "Runde 2  Feld schliesst sich  Zeitraffer 4x", 4},
    };
    Player players[kPlayerSlots];
    const bool slotIsAi[kPlayerSlots] = {false, true, true, false};
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        HudInputs in;
        in.mode = c.mode;
        in.players = players;
        in.slotIsAi = slotIsAi;
        in.match = c.match;
        in.suddenDeathOn = c.suddenDeathOn;
        in.msUntilClosing = c.msUntilClosing;
        in.paused = c.paused;
        in.speed = c.speed;
        const HudStatus status = composeHudStatus(in);
        EXPECT_EQ(status.info, c.info);
        // The wins column is expected in every phase but kOff.
        EXPECT_EQ(status.showWins, c.match.phase != P::kOff);
    }
}

// The same lines in English; German stays the default.
TEST(HudLine, EnglishLinesForEveryGermanOne) {
    Player players[kPlayerSlots];
    // Only slot 0 is alive among the two active slots, so player 1 wins and P2 shows as dead.
    players[0].mActive = true;
    players[0].mAlive = true;
    players[1].mActive = true;
    EXPECT_EQ(composeHudLine(NET_MODE_LOCAL, players, false, 0, Language::kEnglish),
              "P1 P2x  - Player 1 wins! (R = new game) | LOCAL");
    // 1500 ms is one whole second, plus one, which gives 2s.
    EXPECT_EQ(composeHudLine(NET_MODE_CLIENT, players, true, 1500, Language::kEnglish),
              "Connection lost - trying again in 2s ... | CLIENT");
    const bool slotIsAi[kPlayerSlots] = {};
    HudInputs in;
    in.players = players;
    in.slotIsAi = slotIsAi;
    in.language = Language::kEnglish;
    in.match.phase = Match::Phase::kRoundOver;
    in.match.round = 3;
    in.match.roundWinner = 1;
    in.paused = true;
    in.speed = 4;
    // A round result still carries pause and speed after it.
    EXPECT_EQ(composeHudStatus(in).info, "Round 3 to player 2  PAUSED  Fast forward 4x");
    in.match.phase = Match::Phase::kPlaying;
    in.suddenDeathOn = true;
    // 4500 ms rounds up to 5 s, the same as in German.
    in.msUntilClosing = 4500;
    in.paused = false;
    in.speed = 1;
    EXPECT_EQ(composeHudStatus(in).info, "Round 3  Walls in 5 s");
    // Every ScreenText id below kCount needs a non-empty English text, so a new id fails here
    // until it is translated.
    for (int id = 0; id < static_cast<int>(ScreenText::kCount); ++id) {
        EXPECT_STRNE(screenText(static_cast<ScreenText>(id), Language::kEnglish), "") << id;
    }
}

// Slots 0 to 2 are active, slot 1 is dead and a computer, and slot 3 is empty. Shown follows
// active and playing follows alive. Person needs an active slot that is not a computer, on any
// mode but client.
TEST(HudStatus, ChipsForActiveSlotsMarkPeopleButNotOnAClient) {
    Player players[kPlayerSlots];
    for (int slot = 0; slot < 3; ++slot) {
        players[slot].mActive = true;
        players[slot].mAlive = slot != 1;
    }
    const bool slotIsAi[kPlayerSlots] = {false, true, false, false};
    HudInputs in;
    in.players = players;
    in.slotIsAi = slotIsAi;
    in.match.phase = Match::Phase::kPlaying;
    in.match.wins[2] = 3;
    for (NetMode mode : {NET_MODE_LOCAL, NET_MODE_SERVER, NET_MODE_CLIENT}) {
        SCOPED_TRACE(mode);
        in.mode = mode;
        const HudStatus status = composeHudStatus(in);
        const bool known = mode != NET_MODE_CLIENT;
        const bool shown[] = {true, true, true, false};
        const bool person[] = {known, false, known, false};
        const bool playing[] = {true, false, true, false};
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            EXPECT_EQ(status.chips[slot].shown, shown[slot]) << slot;
            EXPECT_EQ(status.chips[slot].person, person[slot]) << slot;
            EXPECT_EQ(status.chips[slot].playing, playing[slot]) << slot;
        }
        EXPECT_EQ(status.chips[2].wins, 3);
    }

    // A joined player's own chip is framed; an empty slot's never is.
    const bool here[kPlayerSlots] = {false, false, true, true};
    // Set after the loop, so the mode checks above run without it. On a client, person then
    // follows this array only for shown chips: slot 3 stays unframed because it is empty, and slot
    // 0 because it is not marked.
    in.atThisScreen = here;
    in.mode = NET_MODE_CLIENT;
    const HudStatus joined = composeHudStatus(in);
    EXPECT_FALSE(joined.chips[0].person);
    EXPECT_TRUE(joined.chips[2].person);
    EXPECT_FALSE(joined.chips[3].person);
}
