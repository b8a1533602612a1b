#pragma once
// Built-in computer player: a danger grid, a breadth-first path search over
// cells and a fixed order of goals, re-decided every 200 ms of game time.
// Deterministic: the same board, players, slot state and step times give the
// same inputs.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "AiLevel.h"
#include "Map.h"
#include "Player.h"
#include "SuddenDeath.h"
#include "network.h"

class ScriptEngine;

// [row y][column x], like the board's grid; true marks a cell that burns now
// or lies in the cross of a bomb that has not gone off yet.
using DangerGrid = std::array<std::array<bool, kBoardWidth>, kBoardHeight>;

// A script is named by its file, wherever the player keeps it.
std::string scriptFileName(const std::string& path);

class AiController {
public:
    struct SlotState {
        int decisionMs;  // game time until the next decision
        int dx;          // -1, 0 or +1; at most one of dx, dy is non-zero
        int dy;
        bool wantBomb;
    };

    static constexpr int kDecisionIntervalMs = 200;

    AiController();
    ~AiController();
    AiController(const AiController&) = delete;
    AiController& operator=(const AiController&) = delete;

    // What a slot's script did over the controller's life, for the simulator.
    struct ScriptStats {
        int fallbacks = 0;         // compute_input failed; the built-in controller took over
        int overruns = 0;          // of those, failures by the line budget
        long long calls = 0;       // compute_input calls that succeeded
        long long lineEvents = 0;  // line events those calls used up
        int maxLineEvents = 0;     // the most one call used (the budget is 20000)
    };

    // Zeroes the slot's memory so that its next call decides at once, and
    // looks for a script for the slot.
    void resetSlot(int slot);

    // The input of slot aiSlot for one simulation step. players holds the four
    // slots' records; closing, when given, is the arena closing in, which
    // scripts are told about. Writes only the slot's entry of mState and,
    // when its script fails, of mSlotUsesLua.
    NetInputMsg computeInput(const Map& map, const Player* players, int aiSlot, int dtMs,
                             const SuddenDeath* closing = nullptr);

    bool usesLua(int slot) const;

    // The level the slot's script is told; it outlasts resets and rounds.
    void setLevel(int slot, AiLevel level);
    AiLevel level(int slot) const;

    // Runs the slot's first usable script file ("data/ai_slot<N>.lua", then
    // "data/ai.lua", unless setScriptCandidates chose others) in a fresh state
    // and keeps it if it defines compute_input. Replaces whatever script the
    // slot had.
    bool tryLoadSlotScript(int slot);

    // One step of a scripted slot; false (out untouched) when compute_input
    // fails at run time or runs past its line budget.
    bool computeInputViaLua(int slot, const Map& map, const Player* players, int dtMs,
                            const DangerGrid& danger, NetInputMsg& out,
                            const SuddenDeath* closing = nullptr);

    // The file name (no directories) of the script the slot runs; empty
    // while the built-in controller plays it.
    std::string scriptName(int slot) const;
    // The file name of the script the slot would run if it started now: the
    // first candidate that loads, tried in a state of its own; empty
    // when none does. The slot's running script is left alone.
    std::string scriptToLoad(int slot) const;

    // The files the slot's script search tries, in order; the simulator plays
    // chosen slots with a chosen script and the others with none.
    void setScriptCandidates(int slot, std::vector<std::string> paths);

    SlotState mState[4];
    std::unique_ptr<ScriptEngine> mSlotScript[4];  // null while the slot has no script
    bool mSlotUsesLua[4];
    ScriptStats mScriptStats[4];
    std::vector<std::string> mScriptCandidates[4];
    AiLevel mLevel[4] = {AiLevel::Normal, AiLevel::Normal, AiLevel::Normal, AiLevel::Normal};

private:
    std::string mScriptFile[4];  // the path of the script in mSlotScript

    bool loadScriptFile(int slot, const std::string& path);
    void flee(const Map& map, int cx, int cy, const DangerGrid& danger, SlotState& st) const;
    void decide(const Map& map, const Player* players, int aiSlot, int cx, int cy,
                const DangerGrid& danger, SlotState& st) const;
};

// The pieces below are used by computeInput; they are visible so that the
// script slots can hand the same danger grid to a script and tests can pin
// each rule down on its own.

void computeDanger(const Map& map, DangerGrid& danger);
void markBombDanger(const Map& map, int bx, int by, int range, DangerGrid& danger);
bool hasWorthwhileTarget(const Map& map, const Player* players, int aiSlot, int bx, int by,
                         int range);
bool hitboxTouchesDanger(const Player& p, const DangerGrid& danger);

namespace ai_detail {
// Plain FIFO of cells: every cell enters at most once per search, so the
// board's cell count bounds it and no allocation is needed.
struct CellQueue {
    int x[kBoardWidth * kBoardHeight];
    int y[kBoardWidth * kBoardHeight];
    int head = 0;
    int tail = 0;
};
}  // namespace ai_detail

// Breadth-first search from (sx, sy) to the nearest cell (other than the
// start) for which isTarget(x, y) holds, entering only walkable cells that
// are not marked in avoid. On success stores the first step of the path.
// Neighbours are visited right, left, down, up, which decides every tie.
template <typename Pred>
bool bfsFirstStep(const Map& map, int sx, int sy, const DangerGrid& avoid, Pred isTarget,
                  int& outDx, int& outDy) {
    if (!onBoard(sx, sy)) {
        return false;
    }
    // closed: visited, not walkable (wall, brick, unexploded bomb) or avoided.
    // Built once so the inner loop is one look-up per neighbour.
    bool closed[kBoardHeight][kBoardWidth];
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            closed[y][x] = isBlockingTile(map.mGrid[y][x]) || avoid[y][x];
        }
    }
    for (const Bomb& b : map.mBombs) {
        if (!b.mExploded && onBoard(b.mX, b.mY)) {
            closed[b.mY][b.mX] = true;
        }
    }
    int parentX[kBoardHeight][kBoardWidth];
    int parentY[kBoardHeight][kBoardWidth];
    ai_detail::CellQueue q;
    closed[sy][sx] = true;
    parentX[sy][sx] = -1;
    parentY[sy][sx] = -1;
    q.x[q.tail] = sx;
    q.y[q.tail] = sy;
    ++q.tail;
    while (q.head < q.tail) {
        const int cx = q.x[q.head];
        const int cy = q.y[q.head];
        ++q.head;
        if ((cx != sx || cy != sy) && isTarget(cx, cy)) {
            int x = cx;
            int y = cy;
            while (parentX[y][x] != sx || parentY[y][x] != sy) {
                const int px = parentX[y][x];
                y = parentY[y][x];
                x = px;
            }
            outDx = x - sx;
            outDy = y - sy;
            return true;
        }
        for (const CellDir& d : kDirs) {
            const int nx = cx + d.dx;
            const int ny = cy + d.dy;
            if (!onBoard(nx, ny) || closed[ny][nx]) {
                continue;
            }
            closed[ny][nx] = true;
            parentX[ny][nx] = cx;
            parentY[ny][nx] = cy;
            q.x[q.tail] = nx;
            q.y[q.tail] = ny;
            ++q.tail;
        }
    }
    return false;
}
