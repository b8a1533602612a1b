#include "Map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>

#include "DamageBox.h"
#include "Player.h"

namespace {

// The ant's collision box starts 5 pixels inside its position and is 22 pixels wide.
constexpr float kCollisionInset = 5.0f;
constexpr float kCollisionBox = 22.0f;
constexpr float kEdgeEpsilon = 0.01f;

// Uniform 0..99 by multiply-and-reject, written out so that every standard library draws the
// same sequence for a seed: 64-bit product, upper half, retry while the lower half is below
// 2^32 mod 100 = 96.
int drawPercent(std::mt19937& rng) {
    for (;;) {
        const uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(rng())) * 100u;
        // This rejects only the 96 lowest values of the lower half, so each of 0..99 comes out
        // equally often.
        if (static_cast<uint32_t>(product) >= 96u) {
            return static_cast<int>(product >> 32);
        }
    }
}

int cellOfPixel(float pixel, int cellCount) {
    return pixelToCell(pixel, cellCount, CellRounding::Down);
}

void creditOwner(int owner, Player* players, int numPlayers) {
    // An owner outside 0..numPlayers-1, or a missing players array, credits nobody.
    if (players == nullptr || owner < 0 || owner >= numPlayers) {
        return;
    }
    // The count never drops below zero.
    if (players[owner].mActiveBombs > 0) {
        --players[owner].mActiveBombs;
    }
}

}  // namespace

const int Map::corners[4][2] = {{1, 1}, {28, 1}, {1, 20}, {28, 20}};
const int Map::pocket[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 1}, {1, 2}};

Map::Map() : mGrid{} {}

Map::~Map() = default;

void Map::generate(uint32_t seed) {
    mBombs.clear();
    mExplosions.clear();

    std::mt19937 rng(seed);
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            if (x == 0 || y == 0 || x == kBoardWidth - 1 || y == kBoardHeight - 1) {
                // Border cells and every cell with both coordinates even are walls. Every other
                // cell is a brick when the draw is 0..64, which is 65 of 100 values.
                mGrid[y][x] = WALL;
            } else if (x % 2 == 0 && y % 2 == 0) {
                mGrid[y][x] = WALL;
            } else {
                mGrid[y][x] = drawPercent(rng) <= 64 ? BRICK : EMPTY;
            }
        }
    }

    for (int i = 0; i < 4; ++i) {
        int cx = 0;
        int cy = 0;
        spawnCorner(i, cx, cy);
        // Corners past the middle mirror the pocket inward. Example: corner (28, 20) gives sx = sy
        // = -1, so offset (2, 0) clears (26, 20).
        const int sx = cx > 14 ? -1 : 1;
        const int sy = cy > 10 ? -1 : 1;
        for (int k = 0; k < 8; ++k) {
            const int x = cx + pocket[k][0] * sx;
            const int y = cy + pocket[k][1] * sy;
            // The spawn cell itself is always cleared: slot 3's corner falls on a pillar.
            const bool isSpawn = k == 0;
            // Pocket cells off the board are skipped, and pocket cells other than the spawn leave
            // walls standing.
            if (inBounds(x, y) && (isSpawn || mGrid[y][x] != WALL)) {
                mGrid[y][x] = EMPTY;
            }
        }
    }
}

void Map::spawnCorner(int index, int& x, int& y) {
    // The index wraps into 0..3, even when negative. Example: -1 gives ((-1 % 4) + 4) % 4, which
    // is 3.
    const int slot = ((index % 4) + 4) % 4;
    x = corners[slot][0];
    y = corners[slot][1];
}

bool Map::inBounds(int x, int y) {
    return onBoard(x, y);
}

int Map::getTile(int x, int y) const {
    // Any cell off the board reads as a wall.
    return inBounds(x, y) ? mGrid[y][x] : WALL;
}

void Map::setTile(int x, int y, int value) {
    if (inBounds(x, y)) {
        mGrid[y][x] = value;
    }
}

bool Map::hasBombAt(int x, int y) const {
    for (const Bomb& bomb : mBombs) {
        if (!bomb.mExploded && bomb.mX == x && bomb.mY == y) {
            return true;
        }
    }
    return false;
}

bool Map::isWalkable(int x, int y) const {
    // Only unexploded bombs block a cell, as hasBombAt checks.
    return inBounds(x, y) && !isBlockingTile(mGrid[y][x]) && !hasBombAt(x, y);
}

bool Map::canOccupy(float oldX, float oldY, float newX, float newY) const {
    const float bx = newX + kCollisionInset;
    const float by = newY + kCollisionInset;
    const int cx0 = cellOfPixel(bx, kBoardWidth);
    // The epsilon stops a box whose right or bottom edge lies exactly on a cell boundary from
    // counting the cell beyond it.
    const int cx1 = cellOfPixel(bx + kCollisionBox - kEdgeEpsilon, kBoardWidth);
    const int cy0 = cellOfPixel(by, kBoardHeight);
    const int cy1 = cellOfPixel(by + kCollisionBox - kEdgeEpsilon, kBoardHeight);
    for (int cy = cy0; cy <= cy1; ++cy) {
        for (int cx = cx0; cx <= cx1; ++cx) {
            if (isBlockingTile(getTile(cx, cy))) {
                return false;
            }
        }
    }

    const float oldBx = oldX + kCollisionInset;
    const float oldBy = oldY + kCollisionInset;
    for (const Bomb& bomb : mBombs) {
        if (bomb.mExploded) {
            continue;
        }
        // A bomb blocks only when the move newly enters its cell, so an ant standing on a bomb it
        // just placed can still walk off it.
        if (boxOverlapsCell(bx, by, bomb.mX, bomb.mY, kCollisionBox) &&
            !boxOverlapsCell(oldBx, oldBy, bomb.mX, bomb.mY, kCollisionBox)) {
            return false;
        }
    }
    return true;
}

bool Map::placeBomb(int x, int y, int owner, int range) {
    // Fails off the board, on a cell that already holds a live bomb, or once kMaxBombs bombs lie
    // on the board.
    if (!inBounds(x, y) || hasBombAt(x, y) || mBombs.size() >= kMaxBombs) {
        return false;
    }
    mBombs.emplace_back(x, y, owner, range, kFuseMs);
    return true;
}

void Map::removeBombsAt(int x, int y, Player* players, int numPlayers) {
    mBombs.erase(std::remove_if(mBombs.begin(), mBombs.end(),
                                [&](const Bomb& bomb) {
                                    // Only live bombs on this exact cell are removed, and each
                                    // removed bomb gives its owner back one active bomb.
                                    if (bomb.mExploded || bomb.mX != x || bomb.mY != y) {
                                        return false;
                                    }
                                    creditOwner(bomb.mOwner, players, numPlayers);
                                    return true;
                                }),
                 mBombs.end());
}

void Map::update(int dtMs, Player* players, int numPlayers) {
    // 1. Burn-out of cells from earlier calls.
    size_t kept = 0;
    for (size_t i = 0; i < mExplosions.size(); ++i) {
        if (!mExplosions[i].tick(dtMs)) {
            // The cells are compacted in place, so the ones still burning keep their order.
            mExplosions[kept++] = mExplosions[i];
        }
    }
    mExplosions.erase(mExplosions.begin() + static_cast<std::ptrdiff_t>(kept), mExplosions.end());

    // 2. Fuses.
    std::vector<int> toExplode;
    for (size_t i = 0; i < mBombs.size(); ++i) {
        // tick is true only once per bomb, so each index here belongs to a bomb that has just gone
        // off.
        if (mBombs[i].tick(dtMs)) {
            toExplode.push_back(static_cast<int>(i));
        }
    }

    // 3. Every flame of this call is stopped by the board as it was before the first blast.
    Grid blockGrid;
    // Because of this copy, a brick broken by one blast still stops every other flame in the same
    // call.
    std::memcpy(blockGrid, mGrid, sizeof(blockGrid));

    // 4. Bombs whose fuse ran out, in index order.
    for (int index : toExplode) {
        // Indices stay valid here and in step 5, because bombs are erased only in step 6.
        explodeBomb(index, players, numPlayers, blockGrid);
    }

    // 5. Bombs hit by a flame go off in the same call.
    bool setOff = true;
    while (setOff) {
        setOff = false;
        for (size_t i = 0; i < mBombs.size(); ++i) {
            // Bombs that tick set off are already marked exploded. This catches only bombs whose
            // timer a flame set to 0, and the loop repeats until a full pass finds none, so chains
            // of any length resolve in one call.
            if (!mBombs[i].mExploded && mBombs[i].mTimerMs <= 0) {
                mBombs[i].mExploded = true;
                explodeBomb(static_cast<int>(i), players, numPlayers, blockGrid);
                setOff = true;
            }
        }
    }

    // 6. Gone-off bombs leave the board.
    mBombs.erase(std::remove_if(mBombs.begin(), mBombs.end(),
                                [](const Bomb& bomb) { return bomb.mExploded; }),
                 mBombs.end());

    // 7. Flames kill.
    applyExplosionDamage(players, numPlayers);
}

void Map::explodeBomb(int bombIndex, Player* players, int numPlayers, const Grid& blockGrid) {
    if (bombIndex < 0 || static_cast<size_t>(bombIndex) >= mBombs.size()) {
        return;
    }
    Bomb& bomb = mBombs[bombIndex];
    bomb.mExploded = true;
    // Gives the owner back one active bomb.
    creditOwner(bomb.mOwner, players, numPlayers);

    // A bomb lying off the board (only possible through loaded data) burns nothing.
    if (!inBounds(bomb.mX, bomb.mY)) {
        return;
    }
    mExplosions.emplace_back(bomb.mX, bomb.mY, kBurnMs);

    // Seeded lazily: the source exists only once a brick is actually destroyed.
    const uint32_t dropSeed = 31u * static_cast<uint32_t>(bomb.mX) +
                              17u * static_cast<uint32_t>(bomb.mY) +
                              static_cast<uint32_t>(bomb.mTimerMs) + 1u;
    std::optional<std::mt19937> drops;

    for (const CellDir& dir : kDirs) {
        // Each of the four directions reaches at most mRange cells, and the first wall or brick in
        // blockGrid stops it.
        for (int step = 1; step <= bomb.mRange; ++step) {
            const int nx = bomb.mX + dir.dx * step;
            const int ny = bomb.mY + dir.dy * step;
            if (!inBounds(nx, ny)) {
                break;
            }
            const int blocking = blockGrid[ny][nx];
            if (blocking == WALL) {
                break;
            }
            if (blocking == BRICK) {
                // A brick already broken earlier in this call still blocks and burns, but it is
                // not rolled again.
                if (mGrid[ny][nx] == BRICK) {
                    if (!drops) {
                        drops.emplace(dropSeed);
                    }
                    const int roll = drawPercent(*drops);
                    // A draw of 0..19 leaves a bomb power-up, 20..39 a range power-up and anything
                    // else an empty cell.
                    mGrid[ny][nx] = roll < 20 ? POWERUP_BOMB : (roll < 40 ? POWERUP_RANGE : EMPTY);
                }
                mExplosions.emplace_back(nx, ny, kBurnMs);
                break;
            }
            if (blocking == POWERUP_BOMB || blocking == POWERUP_RANGE) {
                // A power-up in the flame's path is burnt, and the flame goes on past it.
                mGrid[ny][nx] = EMPTY;
            }
            mExplosions.emplace_back(nx, ny, kBurnMs);
            for (Bomb& other : mBombs) {
                if (!other.mExploded && other.mX == nx && other.mY == ny) {
                    // A timer of 0 makes step 5 of update set this bomb off in the same call.
                    other.mTimerMs = 0;
                }
            }
        }
    }
}

void Map::applyExplosionDamage(Player* players, int numPlayers) {
    if (players == nullptr) {
        return;
    }
    for (const ExplosionCell& cell : mExplosions) {
        for (int i = 0; i < numPlayers; ++i) {
            Player& player = players[i];
            // Any burning cell that touches the damage box kills the ant. Only active, living ants
            // are checked, and an ant is never brought back to life here.
            if (player.mActive && player.mAlive && damageBoxTouches(player, cell.mX, cell.mY)) {
                player.mAlive = false;
            }
        }
    }
}
