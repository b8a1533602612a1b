/*
 * Moves one ant and lets it lay bombs. For a straight move, tryMove turns a direction and step
 * time into a pixel distance and picks up to two lanes on the cross axis to steer toward, so an
 * ant a little off a corridor slides into it. trySubsteps walks each candidate against
 * Map::canOccupy, and the first candidate that covers the full distance wins; failing that, the
 * one that got furthest does. Afterwards a still axis is snapped onto its lane and a power-up in
 * the centre cell is collected.
 */
#include "Player.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Map.h"

namespace {

// At a 16 ms step an ant moves about 3.41 pixels.
constexpr float kSpeedPxPerMs = 0.21333334f;  // 16/75: about 6.67 cells per second
constexpr int kMaxSubsteps = 64;
constexpr float kProgressTolerance = 0.01f;
constexpr float kSnapTolerance = 0.05f;
constexpr float kLane = static_cast<float>(kCellSize);

// The cell holding the centre of the ant's square along one axis.
int centreCell(float pixel, int cellCount) {
    // Half a lane is added so that the centre counts: mX 47 gives cell 1, and mX 48 gives cell 2.
    return pixelToCell(pixel + kLane / 2.0f, cellCount, CellRounding::TowardZero);
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

// Stops at INT_MAX, so repeated pick-ups cannot overflow.
void raiseClamped(int& value) {
    if (value < INT_MAX) {
        ++value;
    }
}

// Whether an ant already aligned on lane `target` could make the whole primary step.
bool assistTargetViable(const Map& map, float mX, float mY, float primX, float primY, bool restIsX,
                        float target) {
    const float startX = restIsX ? target : mX;
    const float startY = restIsX ? mY : target;
    return map.canOccupy(startX, startY, startX + primX, startY + primY);
}

// Walks the step in pieces of at most about one pixel per axis, falling back to the primary and
// then the assistance part of each piece. Every piece is judged against the move's start, so an
// ant can walk off the bomb it stands on.
bool trySubsteps(const Map& map, float startX, float startY, float primX, float primY,
                 float assistX, float assistY, float& outX, float& outY) {
    const float stepX = primX + assistX;
    const float stepY = primY + assistY;
    // For example, a 3.41 px primary step with 2 px of assistance gives ceil(3.41) = 4 pieces of
    // about 0.85 px and 0.5 px each; a step longer than 64 px is cut into 64 pieces.
    const float longest = std::ceil(std::max(std::fabs(stepX), std::fabs(stepY)));
    int steps = kMaxSubsteps;
    if (longest <= static_cast<float>(kMaxSubsteps)) {
        steps = std::max(1, static_cast<int>(longest));
    }
    const float count = static_cast<float>(steps);
    const float incX = stepX / count;
    const float incY = stepY / count;
    const float incPrimX = primX / count;
    const float incPrimY = primY / count;
    const float incAssistX = incX - incPrimX;
    const float incAssistY = incY - incPrimY;

    float x = startX;
    float y = startY;
    bool moved = false;
    for (int i = 0; i < steps; ++i) {
        if (map.canOccupy(startX, startY, x + incX, y + incY)) {
            x += incX;
            y += incY;
        } else if (map.canOccupy(startX, startY, x + incPrimX, y + incPrimY)) {
            x += incPrimX;
            y += incPrimY;
        } else {
            const float ax = x + incAssistX;
            const float ay = y + incAssistY;
            // A piece with no assistance, or one whose assistance is blocked, ends the walk where
            // the ant has got to.
            if ((ax == x && ay == y) || !map.canOccupy(startX, startY, ax, ay)) {
                break;
            }
            x = ax;
            y = ay;
        }
        moved = true;
    }
    outX = x;
    outY = y;
    return moved;
}

struct LaneTarget {
    float lane;
    bool viable;
};

void snapToLane(float& value) {
    const float lane = std::round(value / kLane) * kLane;
    // Only drift under 0.05 px is snapped, so float error from the substeps does not leave an ant
    // a hair off its lane.
    if (std::fabs(value - lane) < kSnapTolerance) {
        value = lane;
    }
}

}  // namespace

Player::Player()
    : mId(-1),
      mX(0.0f),
      mY(0.0f),
      mActive(false),
      mAlive(false),
      mLives(1),
      mBombRange(2),
      mMaxBombs(1),
      mActiveBombs(0) {}

void Player::reset(int id, int spawnGridX, int spawnGridY) {
    mId = id;
    // A spawn cell becomes the pixel of its top-left corner: cell (1,1) gives (32,32).
    mX = static_cast<float>(spawnGridX) * kLane;
    mY = static_cast<float>(spawnGridY) * kLane;
    mActive = true;
    mAlive = true;
    mLives = 1;
    mBombRange = 2;
    mMaxBombs = 1;
    mActiveBombs = 0;
}

int Player::cellX() const {
    return centreCell(mX, kBoardWidth);
}

int Player::cellY() const {
    return centreCell(mY, kBoardHeight);
}

bool Player::tryMove(Map& map, int dtMs, int dx, int dy) {
    dx = sign(dx);
    dy = sign(dy);
    if (!mAlive || (dx == 0 && dy == 0)) {
        return false;
    }
    const float dist = static_cast<float>(dtMs) * kSpeedPxPerMs;
    const float primX = dist * static_cast<float>(dx);
    const float primY = dist * static_cast<float>(dy);
    // Only a straight move gets assistance; a diagonal keeps its cross position and tries one
    // target.
    const bool hasAssist = (dx == 0) != (dy == 0);
    const bool restIsX = dx == 0;
    // pos is the coordinate across the direction of travel, the one that assistance may change.
    const float pos = restIsX ? mX : mY;

    LaneTarget targets[2];
    int targetCount = 1;
    if (!hasAssist) {
        targets[0] = {pos, true};
    } else {
        const float lower = std::floor(pos / kLane) * kLane;
        if (pos == lower) {
            targets[0] = {lower, true};
        } else {
            const float upper = lower + kLane;
            const bool lowerViable = assistTargetViable(map, mX, mY, primX, primY, restIsX, lower);
            const bool upperViable = assistTargetViable(map, mX, mY, primX, primY, restIsX, upper);
            // The nearer lane goes first and a tie goes to the lower one: pos 40 lies 8 from lane
            // 32 and 24 from lane 64, so 32 is tried first. If only one of the two lanes can take
            // the whole step, that lane goes first.
            bool preferLower = (upper - pos) >= (pos - lower);
            if (lowerViable != upperViable) {
                preferLower = lowerViable;
            }
            const LaneTarget lowerTarget{lower, lowerViable};
            const LaneTarget upperTarget{upper, upperViable};
            targets[0] = preferLower ? lowerTarget : upperTarget;
            targets[1] = preferLower ? upperTarget : lowerTarget;
            targetCount = 2;
        }
    }

    float bestX = mX;
    float bestY = mY;
    float bestProgress = -1.0f;
    bool found = false;
    for (int t = 0; t < targetCount; ++t) {
        const LaneTarget& target = targets[t];
        float correction = 0.0f;
        if (hasAssist) {
            if (target.lane > pos) {
                // Assistance never exceeds the step's own distance, so a far lane is reached over
                // several steps.
                correction = std::min(dist, target.lane - pos);
            } else if (target.lane < pos) {
                correction = -std::min(dist, pos - target.lane);
            }
        }
        const float assistX = restIsX ? correction : 0.0f;
        const float assistY = restIsX ? 0.0f : correction;

        float reachedX = mX;
        float reachedY = mY;
        if (!trySubsteps(map, mX, mY, primX, primY, assistX, assistY, reachedX, reachedY)) {
            continue;
        }
        // Progress counts only along the pressed direction, so a purely sideways slide scores 0.
        const float progress = dx != 0 ? (reachedX - mX) * static_cast<float>(dx)
                                       : (reachedY - mY) * static_cast<float>(dy);
        if (progress >= dist - kProgressTolerance) {
            bestX = reachedX;
            bestY = reachedY;
            found = true;
            break;
        }
        // A partial move is kept only if it advanced or its lane could take the full step. An ant
        // may therefore slide toward a viable lane without moving forward, but never toward a
        // blocked one.
        if ((progress > 0.0f || target.viable) && progress > bestProgress) {
            bestX = reachedX;
            bestY = reachedY;
            bestProgress = progress;
            found = true;
        }
    }
    if (!found) {
        return false;
    }

    mX = bestX;
    mY = bestY;
    if (dx == 0) {
        snapToLane(mX);
    }
    if (dy == 0) {
        snapToLane(mY);
    }

    // The power-up is read from the centre cell after snapping, and the tile is emptied so that
    // each one is taken only once.
    const int tile = map.getTile(cellX(), cellY());
    if (tile == POWERUP_BOMB) {
        raiseClamped(mMaxBombs);
        map.setTile(cellX(), cellY(), EMPTY);
    } else if (tile == POWERUP_RANGE) {
        raiseClamped(mBombRange);
        map.setTile(cellX(), cellY(), EMPTY);
    }
    return true;
}

bool Player::tryPlaceBomb(Map& map) {
    // mActiveBombs caps how many bombs this ant has out, and it rises only when the board accepts
    // the bomb.
    if (!mAlive || mActiveBombs >= mMaxBombs) {
        return false;
    }
    if (!map.placeBomb(cellX(), cellY(), mId, mBombRange)) {
        return false;
    }
    ++mActiveBombs;
    return true;
}
