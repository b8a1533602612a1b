// The saved-game text: what is written, what reads back bit for bit, and the
// texts that are refused without touching anything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "GameSave.h"
#include "WorldFixtures.h"

namespace {

// All four slots without computer control, for tests where the flags do not matter.
const bool kNoAi[kPlayerSlots] = {false, false, false, false};

// Compares the stored bits: == would call -0.0 equal to 0.0, so a sign lost on reading would go
// unseen.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A game in the middle of a round, with the odd values a save must carry.
struct MidGame {
    // Each value tests something a save must carry: a cell digit 7, a bomb timer changed to 1234,
    // a bomb off the board with negative range and timer already exploded, flames with 0 ms left
    // or a negative row, and player positions at the float edges (an odd fraction, the smallest
    // denormal, negative zero, 3.0e38, the negative smallest normal) plus negative lives.
    MidGame() {
        map.generate(4242);
        map.setTile(3, 1, 7);  // digits without a cell code of their own survive
        map.placeBomb(1, 1, 0, 2);
        map.placeBomb(5, 3, 2, 4);
        map.mBombs.back().mTimerMs = 1234;
        map.mBombs.emplace_back(-1, 40, 9, -3, -5);  // off the board
        map.mBombs.back().mExploded = true;
        map.mExplosions.emplace_back(2, 1, 500);
        map.mExplosions.emplace_back(3, 1, 17);
        map.mExplosions.emplace_back(30, -2, 0);
        players[0].reset(0, 1, 1);
        players[0].mX = 100.333336f;
        players[0].mY = 70.5f;
        players[1].reset(1, 28, 1);
        players[1].mAlive = false;
        players[1].mMaxBombs = 3;
        players[1].mActiveBombs = 1;
        players[1].mBombRange = 5;
        players[2].reset(2, 1, 20);
        players[2].mX = std::numeric_limits<float>::denorm_min();
        players[2].mY = -0.0f;
        players[3].mX = 3.0e38f;
        players[3].mY = -1.17549435e-38f;
        players[3].mLives = -7;
    }
    std::string text() const { return composeGameSave(map, players, ai); }

    Map map;
    Player players[kPlayerSlots];
    // Mixed flags, so each slot's flag must come back in its own place.
    bool ai[kPlayerSlots] = {false, true, true, false};
};

// 21 characters with the line end, which is why grid offsets below start at 21; width 30 and
// height 22 give the 660 grid digits.
std::string header() {
    return "ZINDRELGAME1 30 22 4\n";
}

// Empty bomb and flame sections and four player lines; slot 0 stands at 32, 32 and the others
// carry id -1. The last value of a line is the slot's AI flag, as slot 1's line in the
// documented-text test shows.
std::string tail() {
    return "BOMBS 0\nEXPLOSIONS 0\nPLAYERS 4\n"
           "0 32 32 1 1 1 2 1 0 0\n"
           "-1 0 0 0 0 1 2 1 0 0\n"
           "-1 0 0 0 0 1 2 1 0 0\n"
           "-1 0 0 0 0 1 2 1 0 0\n";
}

// 660 copies of fill on one line, one digit per cell of the 30 by 22 grid.
std::string minimalText(char fill = '0') {
    return header() + std::string(660, fill) + "\n" + tail();
}

// n bombs on n different cells, and n flames (which may share cells).
std::string bombLines(int n) {
    std::string lines;
    for (int i = 0; i < n; ++i) {
        // Cell i goes to column i % 30 and row i / 30, so bomb 31 lands on (1, 1); owner 0, range
        // 2, timer 2500, not exploded.
        lines += std::to_string(i % 30) + " " + std::to_string(i / 30) + " 0 2 2500 0\n";
    }
    return lines;
}

std::string flameLines(int n) {
    std::string lines;
    for (int i = 0; i < n; ++i) {
        // All flames on row 1; from 31 on they repeat columns, which flames are allowed to do.
        lines += std::to_string(i % 30) + " 1 250\n";
    }
    return lines;
}

// The tail from PLAYERS on replaces tail's own zero counts.
std::string withCounts(int bombs, int flames) {
    return header() + std::string(660, '0') + "\nBOMBS " + std::to_string(bombs) + "\n" +
           bombLines(bombs) + "EXPLOSIONS " + std::to_string(flames) + "\n" + flameLines(flames) +
           tail().substr(tail().find("PLAYERS"));
}

// placeBomb gives timer 2500; positions print in their shortest form (64, 70.5, 100.333336), and
// slot 1's line ends in 1 for its AI flag.
TEST(GameSave, WritesTheDocumentedText) {
    Map map;
    MakeOpenArena(map);
    map.placeBomb(1, 1, 0, 2);
    map.mExplosions.emplace_back(3, 1, 250);
    Player players[kPlayerSlots];
    players[0].reset(0, 2, 1);
    players[0].mX = 64.0f;
    players[0].mY = 70.5f;
    players[1].reset(1, 28, 1);
    players[1].mX = 100.333336f;
    const bool ai[kPlayerSlots] = {false, true, false, false};

    const std::string text = composeGameSave(map, players, ai);
    // The expected grid is the map's serialize text from character 18 on.
    std::string grid = map.serialize().substr(18);
    EXPECT_EQ(text, header() + grid +
                        "\nBOMBS 1\n1 1 0 2 2500 0\nEXPLOSIONS 1\n3 1 250\nPLAYERS 4\n"
                        "0 64 70.5 1 1 1 2 1 0 0\n"
                        "1 100.333336 32 1 1 1 2 1 0 1\n"
                        "-1 0 0 0 0 1 2 1 0 0\n"
                        "-1 0 0 0 0 1 2 1 0 0\n");
}

TEST(GameSave, ReadsBackEverythingBitForBit) {
    const MidGame game;
    const std::string text = game.text();
    SavedGame loaded;
    ASSERT_TRUE(parseGameSave(text, loaded));

    // The whole grid by bytes, the 7 among it.
    EXPECT_EQ(0, std::memcmp(loaded.grid, game.map.mGrid, sizeof loaded.grid));
    EXPECT_EQ(loaded.grid[1][3], 7);
    ASSERT_EQ(loaded.bombs.size(), game.map.mBombs.size());
    for (size_t i = 0; i < loaded.bombs.size(); ++i) {
        const Bomb& a = loaded.bombs[i];
        const Bomb& b = game.map.mBombs[i];
        EXPECT_TRUE(a.mX == b.mX && a.mY == b.mY && a.mOwner == b.mOwner && a.mRange == b.mRange &&
                    a.mTimerMs == b.mTimerMs && a.mExploded == b.mExploded)
            << "bomb " << i;
    }
    ASSERT_EQ(loaded.explosions.size(), game.map.mExplosions.size());
    for (size_t i = 0; i < loaded.explosions.size(); ++i) {
        const ExplosionCell& a = loaded.explosions[i];
        const ExplosionCell& b = game.map.mExplosions[i];
        EXPECT_TRUE(a.mX == b.mX && a.mY == b.mY && a.mRemainingMs == b.mRemainingMs)
            << "flame " << i;
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        SCOPED_TRACE(slot);
        const Player& a = loaded.players[slot];
        const Player& b = game.players[slot];
        // With sameBits, the denormal and negative zero must survive exactly.
        EXPECT_TRUE(sameBits(a.mX, b.mX)) << a.mX << " vs " << b.mX;
        EXPECT_TRUE(sameBits(a.mY, b.mY)) << a.mY << " vs " << b.mY;
        EXPECT_TRUE(a.mId == b.mId && a.mActive == b.mActive && a.mAlive == b.mAlive &&
                    a.mLives == b.mLives && a.mBombRange == b.mBombRange &&
                    a.mMaxBombs == b.mMaxBombs && a.mActiveBombs == b.mActiveBombs);
        EXPECT_EQ(loaded.slotIsAi[slot], game.ai[slot]);
    }
    // and writes the same text again
    Map again;
    // Copies the loaded parts into a fresh Map so composing again shows nothing was lost or
    // reformatted.
    std::memcpy(again.mGrid, loaded.grid, sizeof loaded.grid);
    again.mBombs = loaded.bombs;
    again.mExplosions = loaded.explosions;
    EXPECT_EQ(composeGameSave(again, loaded.players, loaded.slotIsAi), text);
}

// A game holding positions that are not numbers can still be saved and loaded.
TEST(GameSave, PositionsThatAreNotFiniteReadBack) {
    Map map;
    Player players[kPlayerSlots];
    players[0].mX = std::numeric_limits<float>::quiet_NaN();
    players[0].mY = std::numeric_limits<float>::infinity();
    players[1].mX = -std::numeric_limits<float>::infinity();
    SavedGame loaded;
    // NaN is checked with isnan because it never compares equal to itself.
    ASSERT_TRUE(parseGameSave(composeGameSave(map, players, kNoAi), loaded));
    EXPECT_TRUE(std::isnan(loaded.players[0].mX));
    EXPECT_EQ(loaded.players[0].mY, std::numeric_limits<float>::infinity());
    EXPECT_EQ(loaded.players[1].mX, -std::numeric_limits<float>::infinity());
}

// The grid's last digit is 4, which the check below expects to read as POWERUP_RANGE. The variants
// cover leading and mixed white space, no line end after the grid, values spread over lines with a
// CR, bytes after the players, a space instead of the header's line end, and signs and leading
// zeros in the header numbers.
TEST(GameSave, AcceptsAnyWhiteSpaceBetweenValuesOutsideTheGrid) {
    const std::string grid = std::string(659, '0') + "4";
    const std::string accepted[] = {
        header() + grid + "\n" + tail(),
        " \n\tZINDRELGAME1\t30\n22  4\n" + grid + "\n" + tail(),
        header() + grid + "BOMBS 0\nEXPLOSIONS 0\nPLAYERS 4\n" +  // no line end after the grid
            tail().substr(tail().find("0 32")),
        header() + grid + "\n\n BOMBS\n2\n1\n1 0\n\n2 2500\t0   3 1 1 2 100 1\r\n" +
            "EXPLOSIONS  1 \n 2\n1\n\n499\nPLAYERS\t4\n" +
            "0\n32\n32 1 1 1 2 1 0 0 -1 0 0 0 0 1 2 1 0 0\n"
            "-1 0 0 0 0 1 2 1 0 0 -1 0 0 0 0 1 2 1 0 0",  // no final line end
        header() + grid + "\n" + tail() + "anything after the players is not read\x01",
        header().substr(0, 20) + " " + grid + "\n" + tail(),  // any one byte ends the header
        "ZINDRELGAME1 +30 022 +4\n" + grid + "\n" + tail(),
    };
    for (const std::string& text : accepted) {
        SCOPED_TRACE(text.substr(0, 30));
        SavedGame loaded;
        ASSERT_TRUE(parseGameSave(text, loaded));
        // Row 21, column 29: the last cell, where the grid's final digit goes.
        EXPECT_EQ(loaded.grid[21][29], POWERUP_RANGE);
        EXPECT_EQ(loaded.players[0].mX, 32.0f);
    }
}

// A CR, blank lines and tabs between values do not matter; the second bomb's 1 at the end reads as
// exploded.
TEST(GameSave, ExtraValuesMayBeSpreadOverLines) {
    const std::string text = header() + std::string(660, '0') +
                             "\nBOMBS 2\n1\n1 0\n\n2 2500\t0   3 1 1 2 100 1\r\n"
                             "EXPLOSIONS  1 \n 2\n1\n\n499\n" +
                             tail().substr(tail().find("PLAYERS"));
    SavedGame loaded;
    ASSERT_TRUE(parseGameSave(text, loaded));
    ASSERT_EQ(loaded.bombs.size(), 2u);
    EXPECT_EQ(loaded.bombs[0].mTimerMs, 2500);
    EXPECT_FALSE(loaded.bombs[0].mExploded);
    EXPECT_EQ(loaded.bombs[1].mX, 3);
    EXPECT_TRUE(loaded.bombs[1].mExploded);
    ASSERT_EQ(loaded.explosions.size(), 1u);
    EXPECT_EQ(loaded.explosions[0].mRemainingMs, 499);
}

// 32 bombs and the flames of 32 crosses of 51 cells each are the most a
// board can hold.
TEST(GameSave, AFullBoardLoads) {
    SavedGame loaded;
    // 32 bombs and 32 × 51 = 1632 flames, the limits themselves.
    ASSERT_TRUE(parseGameSave(withCounts(Map::kMaxBombs, Map::kMaxBombs * 51), loaded));
    EXPECT_EQ(loaded.bombs.size(), 32u);
    EXPECT_EQ(loaded.explosions.size(), 1632u);
}

TEST(GameSave, RejectedTextsLeaveTheTargetAlone) {
    const std::string grid(660, '0');
    std::string letter = minimalText();
    // Offset 21 is the first grid byte, so 21 + 300 is row 10, column 0.
    letter[21 + 300] = 'x';
    std::string space = minimalText();
    // The last cell of row 0.
    space[21 + 29] = ' ';
    std::string lineBreakInGrid = minimalText();
    // A line end where row 1, column 0 should be.
    lineBreakInGrid[21 + 30] = '\n';
    const std::string players = tail().substr(tail().find("PLAYERS"));
    const std::string oneBomb = "1 1 0 2 2500 0\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // Each text breaks one thing: the header's numbers or magic, a grid byte, a section word or
    // count, a line short of values, counts past 32 or 64 bits or below zero, more bombs or flames
    // than a board holds, two bombs on one spot, a value that is not a number or out of range, or
    // a missing final flag.
    const Case cases[] = {
        {"empty", ""},
        {"width 31", "ZINDRELGAME1 31 22 4\n" + grid + "\n" + tail()},
        {"height 21", "ZINDRELGAME1 30 21 4\n" + grid + "\n" + tail()},
        {"player count 3 in the header", "ZINDRELGAME1 30 22 3\n" + grid + "\n" + tail()},
        {"other magic", "ZINDRELMAP1 30 22 4\n" + grid + "\n" + tail()},
        {"lower-case magic", "zindrelgame1 30 22 4\n" + grid + "\n" + tail()},
        {"letter in the grid", letter},
        {"space in the grid", space},
        {"line break in the grid", lineBreakInGrid},
        {"CR before the header's line end", "ZINDRELGAME1 30 22 4\r\n" + grid + "\n" + tail()},
        {"grid cut short", header() + grid.substr(1)},
        {"no BOMBS word", header() + grid + "\nBOMB 0\nEXPLOSIONS 0\n" + players},
        {"fewer bomb lines than counted",
         header() + grid + "\nBOMBS 2\n" + oneBomb + "EXPLOSIONS 0\n" + players},
        {"more bomb lines than counted",
         header() + grid + "\nBOMBS 1\n" + oneBomb + oneBomb + "EXPLOSIONS 0\n" + players},
        {"bomb line one value short",
         header() + grid + "\nBOMBS 1\n1 1 0 2 2500\nEXPLOSIONS 0\n" + players},
        {"bomb count 2^31",
         header() + grid + "\nBOMBS 2147483648\n" + oneBomb + "EXPLOSIONS 0\n" + players},
        {"bomb count past 64 bits",
         header() + grid + "\nBOMBS 99999999999999999999999\nEXPLOSIONS 0\n" + players},
        {"negative bomb count", header() + grid + "\nBOMBS -1\nEXPLOSIONS 0\n" + players},
        {"flame count 2^31",
         header() + grid + "\nBOMBS 0\nEXPLOSIONS 2147483648\n3 1 250\n" + players},
        {"33 bombs", withCounts(Map::kMaxBombs + 1, 0)},
        {"two bombs on one cell",
         header() + grid + "\nBOMBS 2\n" + oneBomb + "1 1 2 5 900 0\nEXPLOSIONS 0\n" + players},
        {"two bombs on one spot off the board",
         header() + grid + "\nBOMBS 2\n-1 40 0 2 0 1\n-1 40 0 2 0 1\nEXPLOSIONS 0\n" + players},
        {"1633 flames", withCounts(0, Map::kMaxBombs * 51 + 1)},
        {"flame line one value short",
         header() + grid + "\nBOMBS 0\nEXPLOSIONS 1\n3 1\n" + players},
        {"player count 3",
         header() + grid + "\nBOMBS 0\nEXPLOSIONS 0\nPLAYERS 3\n" + players.substr(10)},
        {"three player lines", minimalText().substr(0, minimalText().rfind("-1 0"))},
        {"player position not a number",
         header() + grid + "\nBOMBS 0\nEXPLOSIONS 0\nPLAYERS 4\n0 x 32 1 1 1 2 1 0 0\n" +
             players.substr(players.find("-1"))},
        {"float past the float range",
         header() + grid + "\nBOMBS 0\nEXPLOSIONS 0\nPLAYERS 4\n0 1e39 32 1 1 1 2 1 0 0\n" +
             players.substr(players.find("-1"))},
        {"integer past 32 bits",
         header() + grid + "\nBOMBS 1\n1 1 0 2 2147483648 0\nEXPLOSIONS 0\n" + players},
        {"no AI flag on the last player", minimalText().substr(0, minimalText().size() - 3)},
    };
    // The target is filled with marker values first; a refused text must leave every marker and
    // the empty flame list as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedGame target;
        target.grid[5][5] = 3;
        target.bombs.emplace_back(1, 2, 3, 4, 5);
        target.players[2].mLives = 42;
        target.slotIsAi[1] = true;
        EXPECT_FALSE(parseGameSave(c.text, target));
        EXPECT_EQ(target.grid[5][5], 3);
        EXPECT_EQ(target.bombs.size(), 1u);
        EXPECT_TRUE(target.explosions.empty());
        EXPECT_EQ(target.players[2].mLives, 42);
        EXPECT_TRUE(target.slotIsAi[1]);
    }
}

// Every digit is a cell as it stands; a 7 reads and writes back as 7.
TEST(GameSave, EveryGridDigitLoadsAsItStands) {
    // Digits 0 to 9 repeating, so cell i holds i % 10: column 7 of row 0 holds 7 and the last cell
    // 9.
    std::string grid;
    for (int i = 0; i < 660; ++i) {
        grid += static_cast<char>('0' + i % 10);
    }
    SavedGame loaded;
    ASSERT_TRUE(parseGameSave(header() + grid + "\n" + tail(), loaded));
    EXPECT_EQ(loaded.grid[0][7], 7);
    EXPECT_EQ(loaded.grid[21][29], 659 % 10);
    Map map;
    std::memcpy(map.mGrid, loaded.grid, sizeof loaded.grid);
    // Skips the 21-character header and compares the 660 grid digits.
    EXPECT_EQ(composeGameSave(map, loaded.players, loaded.slotIsAi).substr(21, 660), grid);
}

}  // namespace
