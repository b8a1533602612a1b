#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Ai.h"

namespace {

// A board drawn as text from its top-left corner; every cell the drawing
// leaves out is WALL, so a small picture is a closed arena.
//   #  wall     x  brick     .  floor     b / r  bomb / range power-up
//   0..3  the player of that slot, reset onto that cell
struct Board {
    Map map;
    Player players[4];
    AiController ai;

    explicit Board(const std::vector<std::string>& rows) {
        for (int y = 0; y < kBoardHeight; ++y) {
            for (int x = 0; x < kBoardWidth; ++x) {
                map.setTile(x, y, WALL);
            }
        }
        for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
            for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
                const char c = rows[y][x];
                int tile = EMPTY;
                if (c == '#') {
                    tile = WALL;
                } else if (c == 'x') {
                    tile = BRICK;
                } else if (c == 'b') {
                    tile = POWERUP_BOMB;
                } else if (c == 'r') {
                    tile = POWERUP_RANGE;
                } else if (c >= '0' && c <= '3') {
                    players[c - '0'].reset(c - '0', x, y);
                }
                map.setTile(x, y, tile);
            }
        }
    }

    NetInputMsg step(int slot, int dtMs = 16) { return ai.computeInput(map, players, slot, dtMs); }
};

// Flags of an input as text, e.g. "right" or "bomb", for readable failures.
std::string flags(const NetInputMsg& in) {
    std::string s;
    const std::pair<uint8_t, const char*> all[] = {{in.up, "up"},
                                                   {in.down, "down"},
                                                   {in.left, "left"},
                                                   {in.right, "right"},
                                                   {in.bomb, "bomb"}};
    for (const auto& f : all) {
        if (f.first) {
            s += s.empty() ? "" : "+";
            s += f.second;
        }
    }
    return s.empty() ? "none" : s;
}

std::vector<std::pair<int, int>> marked(const DangerGrid& danger) {
    std::vector<std::pair<int, int>> cells;
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            if (danger[y][x]) {
                cells.emplace_back(x, y);
            }
        }
    }
    return cells;
}

bool sameState(const AiController::SlotState& a, const AiController::SlotState& b) {
    return a.decisionMs == b.decisionMs && a.dx == b.dx && a.dy == b.dy && a.wantBomb == b.wantBomb;
}

const std::vector<std::string> kOpen = {
    "##########",  //
    "#........#",  //
    "#........#",  //
    "#........#",  //
    "#........#",  //
    "#........#",  //
    "#........#",  //
    "#........#",  //
    "#........#",  //
    "##########",  //
};

TEST(AiDanger, BombCrossStopsAtWallAndAfterBrick) {
    Board b({
        "#########",  //
        "#.......#",  //
        "#.......#",  //
        "#.......#",  //
        "#.......#",  //
        "#....r#.#",  //
        "#....x..#",  //
        "#.......#",  //
        "#########",  //
    });
    DangerGrid danger{};
    markBombDanger(b.map, 5, 5, 2, danger);
    // Power-up at (5,5) itself does not matter; the wall at (6,5) is not marked,
    // the brick at (5,6) is and ends the ray, so (5,7) stays clear.
    const std::vector<std::pair<int, int>> expected = {{5, 3}, {5, 4}, {3, 5},
                                                       {4, 5}, {5, 5}, {5, 6}};
    EXPECT_EQ(marked(danger), expected);

    // A power-up on the ray does not shorten it.
    Board p({
        "#########",  //
        "#.......#",  //
        "#..r....#",  //
        "#.......#",  //
        "#########",  //
    });
    DangerGrid d2{};
    markBombDanger(p.map, 4, 2, 2, d2);
    EXPECT_TRUE(d2[2][3]);
    EXPECT_TRUE(d2[2][2]);
    EXPECT_FALSE(d2[2][1]);
}

TEST(AiDanger, BombOffTheBoardMarksNothingAndIsNoTarget) {
    // Bricks all round the edge, so a ray entering the board from outside would reach one.
    std::vector<std::string> rows(kBoardHeight, "x" + std::string(kBoardWidth - 2, '.') + "x");
    rows.front() = rows.back() = std::string(kBoardWidth, 'x');
    Board b(rows);
    const std::pair<int, int> offBoard[] = {{-1, 5},           {kBoardWidth, 5}, {5, -1},
                                            {5, kBoardHeight}, {INT_MAX, 5},     {INT_MIN, 5},
                                            {5, INT_MAX},      {5, INT_MIN}};
    for (const auto& [x, y] : offBoard) {
        DangerGrid danger{};
        markBombDanger(b.map, x, y, 3, danger);
        EXPECT_TRUE(marked(danger).empty()) << x << "," << y;
        EXPECT_FALSE(hasWorthwhileTarget(b.map, b.players, 0, x, y, 3)) << x << "," << y;

        // The same bomb as a loaded game may hold it.
        b.map.mBombs.assign(1, Bomb(x, y, -1, 3, Map::kFuseMs));
        computeDanger(b.map, danger);
        EXPECT_TRUE(marked(danger).empty()) << x << "," << y;
    }
}

TEST(AiDanger, ComputeDangerUsesFlamesAndLiveBombsOnly) {
    Board b(kOpen);
    ASSERT_TRUE(b.map.placeBomb(2, 2, -1, 1));
    ASSERT_TRUE(b.map.placeBomb(6, 6, -1, 1));
    b.map.mBombs[1].mExploded = true;  // gone off, removed at the end of the update
    b.map.mExplosions.emplace_back(7, 2, 500);
    DangerGrid danger;
    danger[0][0] = true;  // stale content is cleared
    computeDanger(b.map, danger);
    const std::vector<std::pair<int, int>> expected = {{2, 1}, {1, 2}, {2, 2},
                                                       {3, 2}, {7, 2}, {2, 3}};
    EXPECT_EQ(marked(danger), expected);
}

TEST(AiDanger, DamageBoxOverlap) {
    DangerGrid danger{};
    danger[5][6] = true;
    Player p;
    p.reset(1, 5, 5);
    struct Case {
        float x, y;
        bool touches;
    };
    // The 10-pixel box starts 11 pixels in: at x = 172 it spans 183..193 and
    // reaches column 6; at x = 171 it ends exactly where column 6 begins.
    const Case cases[] = {{160, 160, false}, {170, 160, false}, {171, 160, false},
                          {172, 160, true},  {192, 160, true},  {172, 182, false}};
    for (const Case& c : cases) {
        p.mX = c.x;
        p.mY = c.y;
        EXPECT_EQ(hitboxTouchesDanger(p, danger), c.touches) << c.x << "," << c.y;
    }
}

TEST(AiDanger, AntFarOffOrNotANumberTouchesNoDanger) {
    DangerGrid danger;
    for (auto& row : danger) {
        row.fill(true);
    }
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float positions[] = {std::nanf(""), kInf, -kInf, 1e30f, -1e30f, 3e9f, -3e9f};
    Player p;
    p.reset(0, 5, 5);
    for (float pos : positions) {
        p.mX = pos;
        p.mY = 160.0f;
        EXPECT_FALSE(hitboxTouchesDanger(p, danger)) << "x " << pos;
        p.mX = 160.0f;
        p.mY = pos;
        EXPECT_FALSE(hitboxTouchesDanger(p, danger)) << "y " << pos;
    }

    // Such an ant stands still: no cell of its own to bomb from or walk out of.
    Board b(kOpen);
    ASSERT_TRUE(b.map.placeBomb(3, 3, -1, 2));
    b.players[0].reset(0, 2, 2);
    for (float pos : positions) {
        b.players[0].mX = pos;
        b.players[0].mY = pos;
        b.ai.resetSlot(0);
        EXPECT_EQ(flags(b.step(0)), "none") << pos;
    }
}

TEST(AiController, InactiveOrDeadSlotGetsEmptyInputAndKeepsState) {
    Board b({
        "#####",  //
        "#1.x#",  //
        "#####",  //
    });
    const AiController::SlotState before{37, 1, 0, true};
    for (int deadOrInactive = 0; deadOrInactive < 2; ++deadOrInactive) {
        b.players[1].mActive = deadOrInactive == 0 ? false : true;
        b.players[1].mAlive = false;
        b.ai.mState[1] = before;
        const NetInputMsg in = b.step(1);
        EXPECT_EQ(in.magic, kNetMagic);
        EXPECT_EQ(flags(in), "none");
        EXPECT_TRUE(sameState(b.ai.mState[1], before));
    }
}

TEST(AiController, FleesToFirstSafeNeighbourDownBeforeUp) {
    Board b(kOpen);
    b.players[0].reset(0, 5, 5);
    ASSERT_TRUE(b.map.placeBomb(3, 5, 2, 3));  // someone else's bomb, reach 3
    b.ai.mState[0] = AiController::SlotState{150, 1, 0, true};
    const NetInputMsg in = b.step(0);
    EXPECT_EQ(flags(in), "down");
    const AiController::SlotState& st = b.ai.mState[0];
    EXPECT_TRUE(sameState(st, AiController::SlotState{0, 0, 1, false}));
}

TEST(AiController, FleesOwnFreshBombThroughMarkedCells) {
    struct Case {
        std::vector<std::string> art;
        const char* expected;
    };
    const Case cases[] = {
        // Corridor: both ways lead through the cross; right reaches (8,1) and
        // left (2,1) in three steps, so right wins the tie.
        {{"##########", "#....0...#", "##########"}, "right"},
        // Only the left side opens out of the cross.
        {{"##########", "#....0..##", "##########"}, "left"},
        // A dead end inside the cross: nowhere safe, stand still.
        {{"#####", "#.0.#", "#####"}, "none"},
        // Around a corner: the only way out goes down first, then left.
        {{"#######", "##0..##", "#..####", "#######"}, "down"},
    };
    for (const Case& c : cases) {
        Board b(c.art);
        Player& self = b.players[0];
        ASSERT_TRUE(self.tryPlaceBomb(b.map));
        EXPECT_EQ(flags(b.step(0)), c.expected) << c.art[1];
    }
}

TEST(AiController, TiesGoByRightLeftDownUp) {
    struct Case {
        std::vector<std::string> art;
        const char* expected;
    };
    // The player stands in the middle; bricks three cells away in two
    // directions (out of bomb reach) make two equally near brick-side cells.
    const Case cases[] = {
        {{"#########", "#.......#", "#...x...#", "#.......#", "#.......#", "#...0..x#", "#.......#",
          "#########"},
         "right"},  // right vs up
        {{"#########", "#.......#", "#.......#", "#.......#", "#.......#", "#x..0...#", "#.......#",
          "#.......#", "#...x...#", "#########"},
         "left"},  // left vs down
        {{"#########", "#...x...#", "#.......#", "#.......#", "#...0...#", "#.......#", "#.......#",
          "#...x...#", "#########"},
         "down"},  // down vs up
    };
    for (const Case& c : cases) {
        Board b(c.art);
        EXPECT_EQ(flags(b.step(0)), c.expected);
    }
}

TEST(AiController, LaysBombOnlyWithFreeBombAndEscape) {
    // Next to a brick with a way out: bomb, and no direction in that input.
    {
        Board b({
            "#######",  //
            "#0x...#",  //
            "#.#####",  //
            "#.#####",  //
            "#.#####",  //
            "#######",  //
        });
        const NetInputMsg in = b.step(0);
        EXPECT_EQ(flags(in), "bomb");
        EXPECT_TRUE(sameState(b.ai.mState[0], AiController::SlotState{200, 0, 0, true}));
    }
    // All bombs on the board: walk on to the next brick-side cell instead.
    {
        Board b({
            "########",  //
            "#0x..x.#",  //
            "#.######",  //
            "#.x#####",  //
            "########",  //
        });
        b.players[0].mActiveBombs = b.players[0].mMaxBombs;
        EXPECT_EQ(flags(b.step(0)), "down");
    }
    // Every cell it can reach stays inside the new cross: no bomb; the next
    // brick-side cell is (2,1), not its own cell.
    {
        Board b({
            "#####",  //
            "#0.x#",  //
            "#####",  //
        });
        EXPECT_EQ(flags(b.step(0)), "right");
        EXPECT_FALSE(b.ai.mState[0].wantBomb);
    }
}

TEST(AiController, EnemyTargets) {
    // An enemy on the own cell is no bomb target and no walking target.
    {
        Board b({
            "#######",  //
            "#0....#",  //
            "#######",  //
        });
        b.players[3].reset(3, 1, 1);
        EXPECT_EQ(flags(b.step(0)), "none");
    }
    // An enemy in line within reach: bomb. One beyond reach: walk to it.
    {
        Board b({
            "########",  //
            "#0.3...#",  //
            "#.######",  //
            "########",  //
        });
        EXPECT_EQ(flags(b.step(0)), "bomb");
        b.players[3].reset(3, 5, 1);
        b.ai.resetSlot(0);
        EXPECT_EQ(flags(b.step(0)), "right");
        b.players[3].mAlive = false;  // a dead player is no enemy
        b.ai.resetSlot(0);
        EXPECT_EQ(flags(b.step(0)), "none");
    }
}

TEST(AiController, DecidesOnCalls1And14And27And40) {
    Board b({
        "########",  //
        "#0...x.#",  //
        "########",  //
    });
    std::vector<int> decisionCalls;
    for (int call = 1; call <= 45; ++call) {
        b.step(0, 16);
        if (b.ai.mState[0].decisionMs == AiController::kDecisionIntervalMs) {
            decisionCalls.push_back(call);
        }
        EXPECT_EQ(b.ai.mState[0].dx, 1);
    }
    EXPECT_EQ(decisionCalls, (std::vector<int>{1, 14, 27, 40}));
}

TEST(AiController, HeldDecisionIgnoresBoardChangesUntilDue) {
    Board b({
        "########",  //
        "#..0.x.#",  //
        "########",  //
    });
    b.players[0].mActiveBombs = 1;  // no bomb: walk to the nearest brick side
    EXPECT_EQ(flags(b.step(0)), "right");
    b.map.setTile(5, 1, EMPTY);
    b.map.setTile(1, 1, BRICK);
    EXPECT_EQ(flags(b.step(0)), "right");  // held for the interval
    b.ai.mState[0].decisionMs = 16;
    EXPECT_EQ(flags(b.step(0)), "left");  // due: decided anew
}

TEST(AiController, CentringPullsDamageBoxOutOfDanger) {
    struct Case {
        float x, y;
        int dangerX, dangerY;
        const char* expected;
    };
    const Case cases[] = {
        {172, 160, 6, 5, "left"},   // right of the lane, column 6 burning
        {148, 160, 4, 5, "right"},  // left of the lane
        {160, 172, 5, 6, "up"},     // below the lane
        {160, 148, 5, 4, "down"},   // above the lane
        {172, 172, 6, 6, "left"},   // equal offsets: horizontal wins
    };
    for (const Case& c : cases) {
        Board b(kOpen);
        b.players[0].reset(0, 5, 5);
        b.players[0].mX = c.x;
        b.players[0].mY = c.y;
        b.map.mExplosions.emplace_back(c.dangerX, c.dangerY, 500);
        const AiController::SlotState before{90, 0, -1, true};
        b.ai.mState[0] = before;
        EXPECT_EQ(flags(b.step(0)), c.expected) << c.x << "," << c.y;
        EXPECT_TRUE(sameState(b.ai.mState[0], before));
    }
}

TEST(AiController, SameInputsGiveSameOutputs) {
    // Two controllers fed the same mid-game board agree call for call.
    Board a(kOpen);
    Board b(kOpen);
    for (Board* bd : {&a, &b}) {
        bd->map.setTile(4, 4, BRICK);
        bd->map.setTile(7, 2, BRICK);
        bd->players[0].reset(0, 1, 1);
        bd->players[1].reset(1, 8, 8);
        bd->players[2].reset(2, 1, 8);
        ASSERT_TRUE(bd->map.placeBomb(2, 1, 1, 2));
    }
    for (int call = 0; call < 30; ++call) {
        for (int slot = 0; slot < 3; ++slot) {
            const NetInputMsg ia = a.step(slot, 16 + call % 3);
            const NetInputMsg ib = b.step(slot, 16 + call % 3);
            ASSERT_EQ(flags(ia), flags(ib));
        }
    }
}

TEST(AiController, ResetSlotZeroesStateAndIgnoresBadSlots) {
    AiController ai;
    ai.setScriptCandidates(2, {});  // no script, whatever data/ lies where the tests run
    ai.mState[2] = AiController::SlotState{120, 0, 1, true};
    ai.resetSlot(-1);
    ai.resetSlot(4);
    EXPECT_TRUE(sameState(ai.mState[2], AiController::SlotState{120, 0, 1, true}));
    ai.resetSlot(2);
    EXPECT_TRUE(sameState(ai.mState[2], AiController::SlotState{0, 0, 0, false}));
    EXPECT_FALSE(ai.usesLua(2));
    EXPECT_FALSE(ai.usesLua(7));
}

}  // namespace
