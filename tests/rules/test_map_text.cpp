/*
 * Checks the plain-text board format of Map: serialize writes a fixed header followed by one digit
 * per cell, and deserialize takes a text only if header and body are exact, clearing bombs and
 * flames when it succeeds and changing nothing when it fails. appendGridBody and readGridBody
 * write and read the digits alone at a position inside a longer text. Each test compares grids
 * byte for byte with memcmp.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Map.h"
#include "MapText.h"

namespace {

// Builds a run of count copies of one digit, used as a body of the right or the wrong length.
std::string Digits(int count, char digit = '0') {
    return std::string(static_cast<size_t>(count), digit);
}

TEST(MapText, RoundTripDropsBombsAndFlames) {
    Map map;
    map.generate(4242);
    map.setTile(3, 1, POWERUP_BOMB);
    map.setTile(5, 1, POWERUP_RANGE);
    map.setTile(7, 1, 9);  // unknown codes survive as they are
    map.placeBomb(1, 1, 0, 2);
    map.mExplosions.emplace_back(2, 1, 500);

    const std::string text = map.serialize();
    // The 18-character header plus 30 × 22 = 660 cell digits gives 678.
    ASSERT_EQ(text.size(), 678u);
    EXPECT_EQ(text.substr(0, 18), "ZINDRELMAP1 30 22\n");
    EXPECT_EQ(text[18], '1');
    // Row 1 starts at 18 + 30, so these are columns 3 and 7 of that row: the bomb power-up is
    // written as '3' and the unknown code 9 as it stands.
    EXPECT_EQ(text[18 + 30 + 3], '3');
    EXPECT_EQ(text[18 + 30 + 7], '9');

    Map loaded;
    // The target board gets a bomb and a flame first, so the test shows that loading clears both.
    loaded.placeBomb(4, 4, 1, 2);
    loaded.mExplosions.emplace_back(4, 4, 500);
    ASSERT_TRUE(loaded.deserialize(text));
    EXPECT_EQ(0, std::memcmp(map.mGrid, loaded.mGrid, sizeof(map.mGrid)));
    EXPECT_TRUE(loaded.mBombs.empty());
    EXPECT_TRUE(loaded.mExplosions.empty());
    // Writing the loaded board again gives the same text, so only bombs and flames are lost.
    EXPECT_EQ(loaded.serialize(), text);
}

// Codes with no digit (only from snapshots or direct writes) are written as floor, which is how
// the rules treat them, so the text always loads again.
TEST(MapText, CodesWithoutADigitAreWrittenAsFloor) {
    Map map;
    map.setTile(0, 0, 255);
    map.setTile(1, 0, -1);
    map.setTile(2, 0, 10);
    const std::string text = map.serialize();
    EXPECT_EQ(text.substr(18, 3), "000");
    Map loaded;
    EXPECT_TRUE(loaded.deserialize(text));
}

TEST(MapText, AcceptedHeaderVariants) {
    // 659 zeros and a final '4': the last digit must land in row 21, column 29 as POWERUP_RANGE,
    // which shows the body was read in row order from the right start.
    const std::string body = Digits(659) + "4";
    const std::string accepted[] = {
        "ZINDRELMAP1 30 22\n" + body,
        "  \n\tZINDRELMAP1\t30\n\n22\n" + body,
        "ZINDRELMAP1 30 22 " + body,  // any one character ends the header
        "ZINDRELMAP1 30 22\n" + body + "trailing bytes are ignored\r\n",
        "ZINDRELMAP1 030 +22\n" + body,  // plain decimal reads
    };
    for (const std::string& text : accepted) {
        Map map;
        EXPECT_TRUE(map.deserialize(text)) << text.substr(0, 30);
        EXPECT_EQ(map.mGrid[21][29], POWERUP_RANGE);
    }
}

TEST(MapText, RejectedTextsLeaveTheBoardAlone) {
    std::string rowsWithBreaks = "ZINDRELMAP1 30 22\n";
    for (int y = 0; y < kBoardHeight; ++y) {
        rowsWithBreaks += Digits(30, '2') + "\n";
    }
    // Exactly 660 digits with a letter at body offset 400, so only the letter can make the load
    // fail.
    std::string letterInside = "ZINDRELMAP1 30 22\n" + Digits(660);
    letterInside[18 + 400] = 'a';
    // Each entry breaks one rule: empty text, a header ended by two characters, breaks between
    // rows, one digit short, a letter, swapped or wrong sizes, another tag or case, a missing
    // size, no body, an overflowing size, or a NUL inside the body.
    const std::string rejected[] = {
        "",
        "ZINDRELMAP1 30 22\r\n" + Digits(660),
        rowsWithBreaks,
        "ZINDRELMAP1 30 22\n" + Digits(659),
        letterInside,
        "ZINDRELMAP1 22 30\n" + Digits(660),
        "ZINDRELMAP2 30 22\n" + Digits(660),
        "zindrelmap1 30 22\n" + Digits(660),
        "ZINDRELMAP1 30\n" + Digits(660),
        "ZINDRELMAP1 31 22\n" + Digits(660),
        "ZINDRELMAP1 30 22",
        "ZINDRELMAP1 30 22\n",
        "ZINDRELMAP1 30 99999999999999999999\n" + Digits(660),
        "ZINDRELMAP1 30 22\n" + Digits(300) + '\0' + Digits(359),
    };
    for (const std::string& text : rejected) {
        Map map;
        map.generate(7);
        map.placeBomb(1, 1, 0, 2);
        map.mExplosions.emplace_back(1, 1, 500);
        // A copy taken before the failed load; the grid must still match it byte for byte and one
        // bomb and one flame must remain.
        Map before = map;
        EXPECT_FALSE(map.deserialize(text)) << text.substr(0, 40);
        EXPECT_EQ(0, std::memcmp(map.mGrid, before.mGrid, sizeof(map.mGrid)));
        EXPECT_EQ(map.mBombs.size(), 1u);
        EXPECT_EQ(map.mExplosions.size(), 1u);
    }
}

}  // namespace

// The grid body alone, as the saved game embeds it after its own header.
TEST(MapText, GridBodyReadsFromWhereItStarts) {
    Map map;
    map.generate(7);
    map.setTile(4, 2, 9);
    std::string text = "header";
    appendGridBody(text, map.mGrid);
    // appendGridBody writes just the digits that serialize puts after its 18-character header.
    EXPECT_EQ(text, "header" + map.serialize().substr(18));

    text += "rest";
    Map::Grid grid = {};
    std::size_t pos = 6;
    ASSERT_TRUE(readGridBody(text, pos, grid));
    // Start 6 plus 660 digits read gives 666, leaving "rest" unread.
    EXPECT_EQ(pos, 666u);
    EXPECT_EQ(0, std::memcmp(grid, map.mGrid, sizeof grid));

    std::string letter = text;
    letter[6 + 659] = 'x';
    // A letter as the last digit and a body one digit short both fail, and pos stays at 6, so a
    // failed read consumes nothing.
    for (const std::string& bad : {letter, text.substr(0, 665)}) {
        pos = 6;
        EXPECT_FALSE(readGridBody(bad, pos, grid));
        EXPECT_EQ(pos, 6u);
    }
}
