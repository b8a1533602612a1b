/*
 * Derives each step's events and flame ages by comparing the board with tables kept from the
 * previous call. step empties the events, then ages the flames, compares bomb cells and scans for
 * taken power-ups; each helper writes its table back as the new previous state. The events that
 * step returns are overwritten by the next step, reset or takeOver. reset and takeOver seed those
 * tables from a given map, so the first step after them reports only real changes.
 */
#include "BoardWatch.h"

#include <algorithm>
#include <climits>

namespace {

// Only ants for which isPlaying holds count, each by the cell it stands in.
bool livePlayerOnCell(const Player* players, int x, int y) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const Player& p = players[slot];
        if (p.isPlaying() && p.cellX() == x && p.cellY() == y) {
            return true;
        }
    }
    return false;
}

// Cells on the board that hold at least one of the given bombs or flames.
template <typename Cells>
CellTable<bool> cellsHolding(const Cells& cells) {
    CellTable<bool> mask = filledCellTable(false);
    for (const auto& cell : cells) {
        // Cells off the board are skipped, so a stray coordinate cannot index outside the table.
        if (Map::inBounds(cell.mX, cell.mY)) {
            mask[cell.mY][cell.mX] = true;
        }
    }
    return mask;
}

// Flames that burn on and on (only from a loaded game) must not overflow.
int addClamped(int value, long long amount) {
    // The sum is formed in long long, e.g. INT_MAX plus 16 clamps to INT_MAX instead of wrapping.
    const long long sum = value + amount;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

bool isPowerup(int code) {
    return code == POWERUP_BOMB || code == POWERUP_RANGE;
}

void copyGrid(CellTable<int>& to, const Map& map) {
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            to[y][x] = map.mGrid[y][x];
        }
    }
}

}  // namespace

const BoardEvents& BoardWatch::step(const Map& map, const Player* players, int dtMs) {
    mEvents.bombsLaid.clear();
    mEvents.bombsGone.clear();
    mEvents.powerUpTaken = false;
    ageFlames(map, dtMs);
    compareBombs(map);
    lookForPickUps(map, players);
    return mEvents;
}

void BoardWatch::ageFlames(const Map& map, int dtMs) {
    const CellTable<bool> burning = cellsHolding(map.mExplosions);
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            // Age grows only when the cell burned both last step and now. A flame that just
            // appeared, or a cell that went out, gets 0; three steps of 16 ms give 0, 16, 32.
            const bool keepsBurning = burning[y][x] && mFlameCells[y][x];
            mFlameAgeMs[y][x] = keepsBurning ? addClamped(mFlameAgeMs[y][x], dtMs) : 0;
        }
    }
    mFlameCells = burning;
}

void BoardWatch::compareBombs(const Map& map) {
    // Bombs are compared by cell, so two bombs on one cell count once, and a bomb replaced on the
    // same cell within one step is neither laid nor gone.
    const CellTable<bool> bombs = cellsHolding(map.mBombs);
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            if (!mBombCells[y][x] && bombs[y][x]) {
                mEvents.bombsLaid.push_back({x, y});
            } else if (mBombCells[y][x] && !bombs[y][x]) {
                mEvents.bombsGone.push_back({x, y});
            }
        }
    }
    mBombCells = bombs;
}

void BoardWatch::lookForPickUps(const Map& map, const Player* players) {
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const int now = map.mGrid[y][x];
            // A pick-up needs three things: the cell held a power-up last step, it is EMPTY now,
            // and a live ant stands on it. A power-up cleared with nobody on its cell raises
            // nothing.
            if (isPowerup(mPrevGrid[y][x]) && now == EMPTY && livePlayerOnCell(players, x, y)) {
                mEvents.powerUpTaken = true;
            }
            // Updated in the same pass, so the next step compares with this one.
            mPrevGrid[y][x] = now;
        }
    }
}

void BoardWatch::reset(const Map& map) {
    // The events are emptied too, so events() reports nothing until the next step.
    mEvents = BoardEvents();
    mFlameAgeMs = filledCellTable(0);
    mFlameCells = filledCellTable(false);
    mBombCells = filledCellTable(false);
    copyGrid(mPrevGrid, map);
}

void BoardWatch::takeOver(const Map& map) {
    mEvents = BoardEvents();
    mBombCells = filledCellTable(false);
    for (const Bomb& bomb : map.mBombs) {
        // Only bombs that have not exploded count as already there.
        if (!bomb.mExploded && Map::inBounds(bomb.mX, bomb.mY)) {
            mBombCells[bomb.mY][bomb.mX] = true;
        }
    }
    // A flame burns 500 ms, so it has burned for what it no longer has left;
    // the last flame listed for a cell decides.
    mFlameCells = filledCellTable(false);
    mFlameAgeMs = filledCellTable(0);
    for (const ExplosionCell& cell : map.mExplosions) {
        if (Map::inBounds(cell.mX, cell.mY)) {
            mFlameCells[cell.mY][cell.mX] = true;
            // E.g. 120 ms remaining gives an age of 500 - 120 = 380; a remaining time above 500
            // gives a negative age.
            mFlameAgeMs[cell.mY][cell.mX] =
                addClamped(Map::kBurnMs, -static_cast<long long>(cell.mRemainingMs));
        }
    }
    copyGrid(mPrevGrid, map);
}

int BoardWatch::flameAgeMs(int x, int y) const {
    return Map::inBounds(x, y) ? mFlameAgeMs[y][x] : 0;
}

bool BoardWatch::operator==(const BoardWatch& other) const {
    // Only the remembered tables are compared, not the last step's events.
    return mFlameAgeMs == other.mFlameAgeMs && mFlameCells == other.mFlameCells &&
           mBombCells == other.mBombCells && mPrevGrid == other.mPrevGrid;
}
