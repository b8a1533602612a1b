#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DamageBox.h"

namespace {

struct Cell {
    int x, y;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
};

std::vector<Cell> cellsOf(const Player& p) {
    std::vector<Cell> cells;
    anyDamageCell(p, [&cells](int x, int y) {
        cells.push_back({x, y});
        return false;
    });
    return cells;
}

}  // namespace

// The cells the walk offers are exactly those the world's damage rule hits,
// also where the box's far edge lies a hair past a cell border.
TEST(DamageBox, VisitsExactlyTheCellsTheWorldDamages) {
    const float positions[] = {160.0f, 171.0f, 171.0005f, 172.0f, 181.0f, 181.5f,
                               0.0f,   -11.0f, -10.9995f, 939.0f, 950.0f, std::nanf("")};
    for (float x : positions) {
        for (float y : {160.0f, 171.0005f}) {
            Player p;
            p.reset(0, 1, 1);
            p.mX = x;
            p.mY = y;
            std::vector<Cell> expected;
            for (int cy = -1; cy <= kBoardHeight; ++cy) {
                for (int cx = -1; cx <= kBoardWidth; ++cx) {
                    if (damageBoxTouches(p, cx, cy)) {
                        expected.push_back({cx, cy});
                    }
                }
            }
            EXPECT_EQ(cellsOf(p), expected) << x << "," << y;
        }
    }
}

TEST(DamageBox, BoxOverlapNeedsAreaNotAnEdge) {
    struct Case {
        float x;
        bool touchesColumn6;
    };
    // Column 6 starts at 192: a 10-pixel box at 182 ends exactly there.
    const Case cases[] = {{182.0f, false}, {182.001f, true}, {223.999f, true}, {224.0f, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(boxOverlapsCell(c.x, 160.0f, 6, 5, 10.0f), c.touchesColumn6) << c.x;
    }
}
