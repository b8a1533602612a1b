/*
 * Drives Match, the server's count of rounds and wins, through a table of steps and checks phase,
 * round, wins per slot, how often update asked for a fresh board, and the log lines written.
 * update takes the players, whether flames remain and the elapsed milliseconds; a decided round
 * shows its result for kResultMs before update returns true, and a slot that reaches winsToTake
 * ends the match. MatchFollower rebuilds that count on a client from snapshots, and isNewBoard
 * tells a fresh board from one that only changes in play.
 */
#include "Match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "Map.h"
#include "Player.h"
#include "WorldFixtures.h"

namespace {

// One call to update, or one call to restart when players is "R".
struct Step {
    std::string players;  // as for SetSlots, with 'D' for out; "R" restarts the match instead
    int dtMs = 16;
    // Passed to update as whether flames are still on the board; while true, the round is not
    // judged yet.
    bool flames = false;
};

struct Case {
    const char* name;
    int winsToTake;
    std::vector<Step> steps;
    // Expected state after the last step: phase, round number and wins by slot index.
    Match::Phase phase;
    int round;
    std::vector<int> wins;
    int nextRounds;  // updates that asked for a fresh board
    // Expected log lines, which must appear in this order; an empty list means no "Match:" line at
    // all.
    std::vector<std::string> logLines;
};

using P = Match::Phase;

// In the first case the win is seen on a 16 ms step, then 2999 ms is one short of the 3000 ms
// result time and the 1 ms step ends it, so one update returns true and the next AAAA plays round
// 2.
const std::vector<Case> kCases = {
    {"a win shows 3 s, then the next round",
     3,
     {{"AAAA"}, {"ADDD"}, {"ADDD", 2999}, {"ADDD", 1}, {"AAAA"}},
     P::kPlaying,
     2,
     {1, 0, 0, 0},
     1,
     {"Match: Runde 1 an Slot 0, Stand 1:0:0:0"}},
    {"the result waits for the last flame",
     3,
     {{"AAAA"}, {"DDAD", 16, true}, {"DDDD", 16, true}, {"DDDD", 16, false}},
     P::kRoundOver,
     1,
     {0, 0, 0, 0},
     0,
     {"Match: Runde 1 unentschieden, Stand 0:0:0:0"}},
    {"a draw counts for nobody",
     3,
     {{"AAAA"}, {"DDDD"}, {"DDDD", 3000}},
     P::kPlaying,
     2,
     {0, 0, 0, 0},
     1,
     {"Match: Runde 1 unentschieden, Stand 0:0:0:0"}},
    {"the last round win takes the match and the result stays",
     2,
     {{"AAAA"}, {"DDAD"}, {"DDAD", 3000}, {"AAAA"}, {"DDAD"}, {"DDAD", 60000}},
     P::kMatchOver,
     2,
     {0, 0, 2, 0},
     1,
     {"Match: Runde 1 an Slot 2, Stand 0:0:1:0", "Match: Runde 2 an Slot 2, Stand 0:0:2:0",
      "Match: Slot 2 gewinnt 0:0:2:0"}},
    {"R in mid-match starts a new match",
     3,
     {{"AAAA"}, {"DADD"}, {"DADD", 3000}, {"AAAA"}, {"R"}, {"AAAA"}},
     P::kPlaying,
     1,
     {0, 0, 0, 0},
     1,
     {"Match: Runde 1 an Slot 1, Stand 0:1:0:0"}},
    {"a player who leaves in mid-round leaves the round to the other",
     3,
     {{"AA--"}, {"AA--"}, {"A---"}},
     P::kRoundOver,
     1,
     {1, 0, 0, 0},
     0,
     {"Match: Runde 1 an Slot 0, Stand 1:0:0:0"}},
    {"one ant alone decides nothing",
     3,
     {{"A---"}, {"D---", 10000}},
     P::kPlaying,
     1,
     {0, 0, 0, 0},
     0,
     {}},
};

TEST(Match, RoundsAndMatchesAsATable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Match match;
        match.start(c.winsToTake);
        Player players[kPlayerSlots];
        int nextRounds = 0;
        for (const Step& step : c.steps) {
            if (step.players == "R") {
                match.restart();
                continue;
            }
            SetSlots(players, step.players);
            // Counts true returns, each a request from update for a fresh board.
            nextRounds += match.update(players, step.flames, step.dtMs) ? 1 : 0;
        }
        EXPECT_EQ(match.phase(), c.phase);
        EXPECT_EQ(match.round(), c.round);
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            EXPECT_EQ(match.wins(slot), c.wins[slot]) << "slot " << slot;
        }
        EXPECT_EQ(nextRounds, c.nextRounds);
        // holdsWorld is true exactly in the two phases that show a result.
        EXPECT_EQ(match.holdsWorld(), c.phase == P::kRoundOver || c.phase == P::kMatchOver);

        const std::string text = log.text();
        size_t at = 0;
        for (const std::string& line : c.logLines) {
            const size_t found = text.find(line + "\n", at);
            EXPECT_NE(found, std::string::npos) << "missing, in order: " << line << "\n" << text;
            // Searching on from just after the last found line keeps the order; a missing line
            // leaves the start where it was so later lines are still checked.
            at = found == std::string::npos ? at : found + line.size();
        }
        EXPECT_EQ(c.logLines.empty(), text.find("Match:") == std::string::npos) << text;
    }
}

TEST(Match, OffUnlessStartedWithWinsToTake) {
    Match match;
    Player players[kPlayerSlots];
    SetSlots(players, "ADDD");
    EXPECT_FALSE(match.update(players, false, 5000));
    EXPECT_FALSE(match.enabled());
    // Zero wins to take leaves the match off, so update keeps returning false.
    match.start(0);
    EXPECT_FALSE(match.update(players, false, 5000));
    EXPECT_EQ(match.phase(), Match::Phase::kOff);
    EXPECT_FALSE(match.holdsWorld());
}

// A client's count: what the server's rounds look like in its snapshots.
TEST(MatchFollower, CountsDecidedBoardsAndTellsNextRoundFromNewMatch) {
    // The follower starts from zero on its first new board, judges a round when one ant is left,
    // and reads a new board about kResultMs after a result as the next round; a result held well
    // beyond that ends the match, and a later new board starts a new one.
    MatchFollower follower;
    Player players[kPlayerSlots];
    auto show = [&](const std::string& picture, bool newBoard, int dtMs = 16) {
        SetSlots(players, picture);
        follower.observe(players, false, newBoard, dtMs);
    };
    show("AAAA", true);  // joined: starts from zero
    show("ADDD", false);
    // seen stays false until a next round has been recognised.
    EXPECT_FALSE(follower.seen());
    EXPECT_EQ(follower.phase(), Match::Phase::kRoundOver);
    for (int ms = 0; ms < Match::kResultMs; ms += 100) {
        show("ADDD", false, 100);  // the server holds the result
    }
    show("AAAA", true);
    EXPECT_TRUE(follower.seen()) << "a board about 3 s after a result is the server's next round";
    EXPECT_EQ(follower.round(), 2);
    EXPECT_EQ(follower.wins(0), 1);

    show("DDAD", false);
    // 10000 ms of an unchanged result is far past kResultMs, which the follower reads as the end
    // of the match.
    for (int ms = 0; ms < 10000; ms += 100) {
        show("DDAD", false, 100);
    }
    EXPECT_EQ(follower.phase(), Match::Phase::kMatchOver) << "a result that stays ends the match";
    EXPECT_EQ(follower.wins(2), 1);
    show("AAAA", true);
    EXPECT_EQ(follower.round(), 1);
    EXPECT_EQ(follower.wins(0), 0);

    show("AAAA", false);
    // A new board while all four still play cannot be a next round, so it counts as a new match at
    // round 1.
    show("AAAA", true);  // R on the server in mid-round
    EXPECT_EQ(follower.round(), 1);
    EXPECT_EQ(follower.phase(), Match::Phase::kPlaying);
}

TEST(MatchFollower, NewBoardIsABrickThatAppearsOrAWallThatOpens) {
    Map before;
    before.generate(7);
    Map after = before;
    // A board is new only when a brick appears where none was or a wall cell opens; walls closing
    // in and bricks burning away happen within one round.
    EXPECT_FALSE(isNewBoard(before.mGrid, after.mGrid));
    after.setTile(5, 5, WALL);  // the board closing in
    EXPECT_FALSE(isNewBoard(before.mGrid, after.mGrid));
    before.setTile(6, 5, BRICK);
    after.setTile(6, 5, EMPTY);  // a brick burnt
    EXPECT_FALSE(isNewBoard(before.mGrid, after.mGrid));
    EXPECT_TRUE(isNewBoard(after.mGrid, before.mGrid)) << "a brick appears";
    Map other;
    other.generate(8);
    EXPECT_TRUE(isNewBoard(before.mGrid, other.mGrid));
    before.setTile(5, 5, WALL);
    after = before;
    after.setTile(5, 5, EMPTY);
    EXPECT_TRUE(isNewBoard(before.mGrid, after.mGrid)) << "a closed cell opens";
}

}  // namespace
