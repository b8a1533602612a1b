// Scripted computer players: the script search for a slot and one protected
// call of the script's compute_input per step.

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Ai.h"
#include "ScriptEngine.h"
#include "ScriptState.h"
#include "WholeFile.h"
#include "morvax/mxDebug.h"

namespace {

// Field name of the table at tableIdx by Lua's truth rule; pops it again.
bool getBoolField(lua_State* L, int tableIdx, const char* name) {
    lua_getfield(L, tableIdx, name);
    const bool pressed = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return pressed;
}

// Everything one scripted step touches in the state runs inside one protected
// call: the budget's reset, the lookup of compute_input (a metatable on _G may
// raise), building the table (out of memory), the script itself, reading the
// result (whose metatable may raise or loop) and what the call cost can then
// only fail the step, never take the game down.
struct StepCall {
    ScriptStepState state;
    NetInputMsg* out;
    int lineEvents;
};

int runStep(lua_State* L) {
    StepCall* call = static_cast<StepCall*>(lua_touserdata(L, 1));
    ScriptEngine::setLineCounter(L, 0);
    lua_getglobal(L, "compute_input");
    pushScriptState(L, call->state);
    lua_call(L, 1, 1);
    if (lua_istable(L, -1)) {
        const int result = lua_gettop(L);
        NetInputMsg& out = *call->out;
        out.up = getBoolField(L, result, "up") ? 1 : 0;
        out.down = getBoolField(L, result, "down") ? 1 : 0;
        out.left = getBoolField(L, result, "left") ? 1 : 0;
        out.right = getBoolField(L, result, "right") ? 1 : 0;
        out.bomb = getBoolField(L, result, "bomb") ? 1 : 0;
    }
    // The hook counted up from 0 during the call.
    call->lineEvents = ScriptEngine::lineCounter(L);
    return 0;
}

int lookUpComputeInput(lua_State* L) {
    bool* isFunction = static_cast<bool*>(lua_touserdata(L, 1));
    lua_getglobal(L, "compute_input");
    *isFunction = lua_type(L, -1) == LUA_TFUNCTION;
    return 0;
}

enum class ScriptOpen { kNoFile, kBroken, kNoComputeInput, kOk };

// Runs the script in path once in a fresh state; out gets it when it
// defines compute_input.
ScriptOpen openScript(const std::string& path, std::unique_ptr<ScriptEngine>& out) {
    std::string code;
    if (!readWholeFile(path, code)) {
        return ScriptOpen::kNoFile;
    }
    std::unique_ptr<ScriptEngine> engine(new ScriptEngine());
    if (!engine->execute(std::move(code))) {
        return ScriptOpen::kBroken;
    }
    bool isFunction = false;
    std::string error;
    if (!engine->runProtected(lookUpComputeInput, &isFunction, error) || !isFunction) {
        return ScriptOpen::kNoComputeInput;
    }
    out = std::move(engine);
    return ScriptOpen::kOk;
}

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

void noteLineEvents(int events, AiController::ScriptStats& stats) {
    ++stats.calls;
    stats.lineEvents += events;
    stats.maxLineEvents = std::max(stats.maxLineEvents, events);
}

}  // namespace

void AiController::setScriptCandidates(int slot, std::vector<std::string> paths) {
    if (isPlayerSlot(slot)) {
        mScriptCandidates[slot] = std::move(paths);
    }
}

bool AiController::tryLoadSlotScript(int slot) {
    if (!isPlayerSlot(slot)) {
        return false;
    }
    mSlotScript[slot].reset();
    mSlotUsesLua[slot] = false;
    for (const std::string& path : mScriptCandidates[slot]) {
        if (loadScriptFile(slot, path)) {
            return true;
        }
    }
    return false;
}

bool AiController::loadScriptFile(int slot, const std::string& path) {
    std::unique_ptr<ScriptEngine> engine;
    switch (openScript(path, engine)) {
        case ScriptOpen::kNoFile:
            return false;
        case ScriptOpen::kBroken:
            mxLog(MX_LOG_ERROR, "AI slot %d: %s enthaelt einen Fehler, versuche naechste Quelle",
                  slot, path.c_str());
            return false;
        case ScriptOpen::kNoComputeInput:
            mxLog(MX_LOG_ERROR,
                  "AI slot %d: %s definiert keine compute_input()-Funktion, versuche naechste "
                  "Quelle",
                  slot, path.c_str());
            return false;
        case ScriptOpen::kOk:
            break;
    }
    mxLog(MX_LOG_INFO, "AI slot %d: gesteuert per %s", slot, path.c_str());
    mSlotScript[slot] = std::move(engine);
    mSlotUsesLua[slot] = true;
    mScriptFile[slot] = path;
    return true;
}

std::string scriptFileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string AiController::scriptName(int slot) const {
    return usesLua(slot) ? scriptFileName(mScriptFile[slot]) : std::string();
}

std::string AiController::scriptToLoad(int slot) const {
    if (!isPlayerSlot(slot)) {
        return std::string();
    }
    for (const std::string& path : mScriptCandidates[slot]) {
        std::unique_ptr<ScriptEngine> probe;
        if (openScript(path, probe) == ScriptOpen::kOk) {
            return scriptFileName(path);
        }
    }
    return std::string();
}

bool AiController::computeInputViaLua(int slot, const Map& map, const Player* players, int dtMs,
                                      const DangerGrid& danger, NetInputMsg& out,
                                      const SuddenDeath* closing) {
    if (!isPlayerSlot(slot) || !mSlotScript[slot] || mSlotScript[slot]->mL == nullptr) {
        return false;
    }
    NetInputMsg result = out;
    StepCall call{{&map, players, slot, dtMs, &danger, closing, mLevel[slot]}, &result, 0};
    std::string error;
    if (!mSlotScript[slot]->runProtected(runStep, &call, error)) {
        mxLog(MX_LOG_ERROR,
              "AI slot %d: Laufzeitfehler in compute_input(): %s - schalte auf eingebaute KI um",
              slot, error.c_str());
        ++mScriptStats[slot].fallbacks;
        if (endsWith(error, "Script timeout!")) {
            ++mScriptStats[slot].overruns;
        }
        return false;
    }
    noteLineEvents(call.lineEvents, mScriptStats[slot]);
    out = result;
    return true;
}
