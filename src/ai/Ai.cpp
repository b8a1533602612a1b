#include "Ai.h"

#include <cmath>
#include <string>

#include "DamageBox.h"
#include "ScriptEngine.h"

namespace {

// The board's tile, WALL outside it (read directly: this runs per searched cell).
int tileAt(const Map& map, int x, int y) {
    return onBoard(x, y) ? map.mGrid[y][x] : static_cast<int>(WALL);
}

// Cells of the slot's enemies: every other slot that is active and alive.
struct EnemyCells {
    int count = 0;
    int x[4];
    int y[4];

    EnemyCells(const Player* players, int aiSlot) {
        for (int i = 0; i < 4; ++i) {
            const Player& p = players[i];
            if (i != aiSlot && p.mActive && p.mAlive) {
                x[count] = p.cellX();
                y[count] = p.cellY();
                ++count;
            }
        }
    }

    bool at(int cx, int cy) const {
        for (int i = 0; i < count; ++i) {
            if (x[i] == cx && y[i] == cy) {
                return true;
            }
        }
        return false;
    }
};

// Visits the cells of a bomb's cross at (bx, by), ray by ray in kDirs order: a ray ends
// off the board or before a WALL, and with the first BRICK (which is visited). Stops
// everything as soon as visit(x, y, tile) returns true and then returns true itself.
template <typename Visit>
bool visitCross(const Map& map, int bx, int by, int range, Visit visit) {
    for (const CellDir& d : kDirs) {
        for (int step = 1; step <= range; ++step) {
            const int x = bx + step * d.dx;
            const int y = by + step * d.dy;
            if (!onBoard(x, y)) {
                break;
            }
            const int tile = map.mGrid[y][x];
            if (tile == WALL) {
                break;
            }
            if (visit(x, y, tile)) {
                return true;
            }
            if (tile == BRICK) {
                break;
            }
        }
    }
    return false;
}

void setDirectionFlags(int dx, int dy, NetInputMsg& in) {
    if (dx < 0) {
        in.left = 1;
    } else if (dx > 0) {
        in.right = 1;
    } else if (dy < 0) {
        in.up = 1;
    } else if (dy > 0) {
        in.down = 1;
    }
}

// The damage box sticks out of a safe cell into danger: push it back onto
// the cell's lane along the axis where it is furthest off.
NetInputMsg centringInput(const Player& self, int cx, int cy) {
    NetInputMsg in;
    const float offX = static_cast<float>(kCellSize * cx) - self.mX;
    const float offY = static_cast<float>(kCellSize * cy) - self.mY;
    if (std::fabs(offX) >= std::fabs(offY)) {
        setDirectionFlags(offX < 0 ? -1 : (offX > 0 ? 1 : 0), 0, in);
    } else {
        setDirectionFlags(0, offY < 0 ? -1 : (offY > 0 ? 1 : 0), in);
    }
    return in;
}

}  // namespace

void computeDanger(const Map& map, DangerGrid& danger) {
    for (auto& row : danger) {
        row.fill(false);
    }
    for (const ExplosionCell& e : map.mExplosions) {
        if (onBoard(e.mX, e.mY)) {
            danger[e.mY][e.mX] = true;
        }
    }
    for (const Bomb& b : map.mBombs) {
        if (!b.mExploded) {
            markBombDanger(map, b.mX, b.mY, b.mRange, danger);
        }
    }
}

void markBombDanger(const Map& map, int bx, int by, int range, DangerGrid& danger) {
    // A bomb off the board (only from loaded data) burns nothing when it goes off; stopping
    // here also keeps the ray arithmetic of far-off coordinates from overflowing.
    if (!onBoard(bx, by)) {
        return;
    }
    danger[by][bx] = true;
    visitCross(map, bx, by, range, [&danger](int x, int y, int) {
        danger[y][x] = true;
        return false;
    });
}

bool hasWorthwhileTarget(const Map& map, const Player* players, int aiSlot, int bx, int by,
                         int range) {
    if (!onBoard(bx, by)) {
        return false;  // no bomb can be laid there
    }
    const EnemyCells enemies(players, aiSlot);
    return visitCross(map, bx, by, range, [&enemies](int x, int y, int tile) {
        return tile == BRICK || enemies.at(x, y);
    });
}

bool hitboxTouchesDanger(const Player& p, const DangerGrid& danger) {
    return anyDamageCell(p, [&danger](int x, int y) { return onBoard(x, y) && danger[y][x]; });
}

AiController::AiController() {
    for (int i = 0; i < 4; ++i) {
        mState[i] = SlotState{0, 0, 0, false};
        mSlotUsesLua[i] = false;
        // A slot's own file first, then the one that all slots share.
        mScriptCandidates[i] = {"data/ai_slot" + std::to_string(i) + ".lua", "data/ai.lua"};
    }
}

// Out of line: the script engines are destroyed where their type is complete.
AiController::~AiController() = default;

void AiController::resetSlot(int slot) {
    if (!isPlayerSlot(slot)) {
        return;
    }
    mState[slot] = SlotState{0, 0, 0, false};
    tryLoadSlotScript(slot);
}

bool AiController::usesLua(int slot) const {
    return isPlayerSlot(slot) && mSlotUsesLua[slot];
}

void AiController::setLevel(int slot, AiLevel level) {
    if (isPlayerSlot(slot)) {
        mLevel[slot] = level;
    }
}

AiLevel AiController::level(int slot) const {
    return isPlayerSlot(slot) ? mLevel[slot] : AiLevel::Normal;
}

NetInputMsg AiController::computeInput(const Map& map, const Player* players, int aiSlot, int dtMs,
                                       const SuddenDeath* closing) {
    NetInputMsg in;
    if (!isPlayerSlot(aiSlot)) {
        return in;
    }
    const Player& self = players[aiSlot];
    if (!self.mActive || !self.mAlive) {
        return in;
    }
    const int cx = self.cellX();
    const int cy = self.cellY();
    DangerGrid danger;
    computeDanger(map, danger);
    const bool cellMarked = onBoard(cx, cy) && danger[cy][cx];
    if (!cellMarked && hitboxTouchesDanger(self, danger)) {
        return centringInput(self, cx, cy);
    }
    if (mSlotUsesLua[aiSlot]) {
        if (computeInputViaLua(aiSlot, map, players, dtMs, danger, in, closing)) {
            return in;
        }
        // The script is dropped until the slot is next reset; the built-in
        // controller plays this very step.
        mSlotUsesLua[aiSlot] = false;
    }
    SlotState& st = mState[aiSlot];
    if (cellMarked) {
        flee(map, cx, cy, danger, st);
    } else {
        st.decisionMs -= dtMs;
        if (st.decisionMs <= 0) {
            decide(map, players, aiSlot, cx, cy, danger, st);
        }
    }
    setDirectionFlags(st.dx, st.dy, in);
    in.bomb = st.wantBomb ? 1 : 0;
    return in;
}

// Out of the cross: first a safe neighbour, else the nearest safe cell even
// through marked ones; otherwise stand still. Re-run on every call in danger.
void AiController::flee(const Map& map, int cx, int cy, const DangerGrid& danger,
                        SlotState& st) const {
    const auto isSafe = [&danger](int x, int y) { return !danger[y][x]; };
    static const DangerGrid noAvoid{};
    int dx = 0;
    int dy = 0;
    if (!bfsFirstStep(map, cx, cy, danger, isSafe, dx, dy) &&
        !bfsFirstStep(map, cx, cy, noAvoid, isSafe, dx, dy)) {
        dx = 0;
        dy = 0;
    }
    st.dx = dx;
    st.dy = dy;
    st.wantBomb = false;
    st.decisionMs = 0;
}

void AiController::decide(const Map& map, const Player* players, int aiSlot, int cx, int cy,
                          const DangerGrid& danger, SlotState& st) const {
    const Player& self = players[aiSlot];
    st.decisionMs = kDecisionIntervalMs;
    st.dx = 0;
    st.dy = 0;
    st.wantBomb = false;
    int dx = 0;
    int dy = 0;
    if (self.mActiveBombs < self.mMaxBombs &&
        hasWorthwhileTarget(map, players, aiSlot, cx, cy, self.mBombRange)) {
        DangerGrid afterDanger = danger;
        markBombDanger(map, cx, cy, self.mBombRange, afterDanger);
        const auto outsideCross = [&afterDanger](int x, int y) { return !afterDanger[y][x]; };
        // Only whether an escape exists matters: the player stands still while
        // laying, and the next call flees the fresh bomb.
        if (bfsFirstStep(map, cx, cy, danger, outsideCross, dx, dy)) {
            st.wantBomb = true;
            return;
        }
    }
    const auto nextToBrick = [&map](int x, int y) {
        for (const CellDir& d : kDirs) {
            if (tileAt(map, x + d.dx, y + d.dy) == BRICK) {
                return true;
            }
        }
        return false;
    };
    if (bfsFirstStep(map, cx, cy, danger, nextToBrick, dx, dy)) {
        st.dx = dx;
        st.dy = dy;
        return;
    }
    const EnemyCells enemies(players, aiSlot);
    const auto enemyHere = [&enemies](int x, int y) { return enemies.at(x, y); };
    if (bfsFirstStep(map, cx, cy, danger, enemyHere, dx, dy)) {
        st.dx = dx;
        st.dy = dy;
    }
}
