// zindrel_sim: plays rounds of four computer players at full speed, without a
// window, and prints what happened in each round.
//
//   zindrel_sim [--rounds N] [--seed S] [--cap-s SECONDS] [--step-ms MS] [--jobs N]
//               [--quiet] [--script FILE [--script-slots rotate|all|N[,N...]]]
//               [--sudden-death SECONDS] [--record-dir DIR]
//               [--ai-level easy|normal|hard] [--ai-level-rotating easy|normal|hard]
//   zindrel_sim --verify-replay FILE
//
// Round i uses the board seed S + i. A round ends when at most one player is
// alive or when the game-time cap is reached. With --script, the chosen slots
// run the script file (loaded and falling back exactly as in the game), the
// others the built-in controller; "rotate" (the default) puts the script in
// slot i % 4 in round i. With --sudden-death S (0, the default, is off) the
// arena closes in from S s of round time on. --ai-level tells every script its
// level; --ai-level-rotating gives slot i % 4 of round i another one and
// reports that slot's wins. With --jobs N, N threads play rounds side by side,
// each with its own world and script states; the report is the same as with
// one. With --record-dir DIR, every round is written to DIR as a replay.
// Exit code 0 when every round kept the world's
// invariants, 1 on a broken invariant or a script that does not load, 2 on a
// bad call.
//
// --verify-replay plays a replay again without window or scripts, checks
// every hash in it and says "replay ok: N steps, M rounds" (exit 0), where it
// differs, is cut or damaged (exit 1), or why it is refused (exit 2).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DamageBox.h"
#include "ReplayPlayer.h"
#include "ReplayWriter.h"
#include "Simulation.h"
#include "morvax/mxDebug.h"
#include "zindrel_version.h"

namespace {

struct Options {
    int rounds = 100;
    uint32_t seed = 1;
    int capMs = 180000;
    int stepMs = 16;
    int jobs = 1;
    bool quiet = false;
    std::string script;
    bool rotate = true;
    bool scriptSlots[4] = {false, false, false, false};
    int suddenDeathMs = 0;
    std::string recordDir;
    std::string verifyReplay;
    AiLevel level = AiLevel::Normal;
    bool rotateLevel = false;
    AiLevel rotatingLevel = AiLevel::Normal;
};

struct RoundStats {
    uint32_t seed = 0;
    bool decided = false;
    int winner = -1;  // -1: nobody left, or not decided
    int bombsLaid = 0;
    int bombsExploded = 0;
    int gameMs = 0;
    int ownBombDeaths = 0;
    int deaths = 0;
    bool scripted[4] = {false, false, false, false};
    bool died[4] = {false, false, false, false};
    bool ownBombDeath[4] = {false, false, false, false};
    int kills[4] = {0, 0, 0, 0};  // other players who died in this slot's flames
    int rotatingSlot = -1;        // the slot that played --ai-level-rotating
    int aliveAtEnd = 0;
    int scriptDeathMs = -1;  // game time at which a scripted player died
    int fallbacks[4] = {0, 0, 0, 0};
    int overruns[4] = {0, 0, 0, 0};
    long long scriptCalls = 0;  // over the scripted slots
    long long scriptLineEvents = 0;
    int scriptMaxLineEvents = 0;
};

bool parseInt(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < min || v > max) {
        return false;
    }
    out = v;
    return true;
}

// "rotate", "all" or a comma-separated list of slots.
bool parseSlots(const std::string& text, Options& opt) {
    opt.rotate = text == "rotate";
    for (bool& on : opt.scriptSlots) {
        on = text == "all";
    }
    if (opt.rotate || text == "all") {
        return true;
    }
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        long slot = 0;
        if (!parseInt(text.substr(start, comma - start).c_str(), 0, 3, slot)) {
            return false;
        }
        opt.scriptSlots[slot] = true;
        start = comma + 1;
    }
    return true;
}

bool parseArgs(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long v = 0;
        const bool hasValue = i + 1 < argc;
        if (a == "--quiet") {
            opt.quiet = true;
        } else if (a == "--rounds" && hasValue && parseInt(argv[++i], 1, 10000000, v)) {
            opt.rounds = static_cast<int>(v);
        } else if (a == "--seed" && hasValue && parseInt(argv[++i], 0, 0xFFFFFFFFL, v)) {
            opt.seed = static_cast<uint32_t>(v);
        } else if (a == "--cap-s" && hasValue && parseInt(argv[++i], 1, 100000, v)) {
            opt.capMs = static_cast<int>(v) * 1000;
        } else if (a == "--step-ms" && hasValue && parseInt(argv[++i], 1, 100, v)) {
            opt.stepMs = static_cast<int>(v);
        } else if (a == "--jobs" && hasValue && parseInt(argv[++i], 1, 256, v)) {
            opt.jobs = static_cast<int>(v);
        } else if (a == "--script" && hasValue) {
            opt.script = argv[++i];
        } else if (a == "--script-slots" && hasValue && parseSlots(argv[++i], opt)) {
        } else if (a == "--sudden-death" && hasValue && parseInt(argv[++i], 0, 100000, v)) {
            opt.suddenDeathMs = static_cast<int>(v) * 1000;
        } else if (a == "--record-dir" && hasValue) {
            opt.recordDir = argv[++i];
        } else if (a == "--verify-replay" && hasValue) {
            opt.verifyReplay = argv[++i];
        } else if (a == "--ai-level" && hasValue && parseAiLevel(argv[++i], opt.level)) {
        } else if (a == "--ai-level-rotating" && hasValue &&
                   parseAiLevel(argv[++i], opt.rotatingLevel)) {
            opt.rotateLevel = true;
        } else {
            std::fprintf(stderr,
                         "usage: zindrel_sim [--rounds N] [--seed S] [--cap-s SECONDS] "
                         "[--step-ms MS] [--jobs N]\n"
                         "                   [--quiet] [--script FILE [--script-slots "
                         "rotate|all|N[,N...]]]\n"
                         "                   [--sudden-death SECONDS] [--record-dir DIR]\n"
                         "       zindrel_sim --verify-replay FILE\n"
                         "                   [--ai-level easy|normal|hard]\n"
                         "                   [--ai-level-rotating easy|normal|hard]\n");
            return false;
        }
    }
    return true;
}

// Which slots run the script in round r.
void chooseScriptSlots(const Options& opt, int r, bool (&scripted)[4]) {
    for (int i = 0; i < 4; ++i) {
        scripted[i] = !opt.script.empty() && (opt.rotate ? i == r % 4 : opt.scriptSlots[i]);
    }
}

// Which slots' flames burn on each cell, so that a death can be blamed on the
// victim's own bomb. Burning cells carry no owner on the board itself. A cell
// set alight at time t burns while the game time is below t + 500 ms.
class FlameOwners {
public:
    void clear() { std::memset(mUntilMs, 0, sizeof(mUntilMs)); }

    // The cross the bomb burnt, judged on the board as it stood before the
    // step (the board's own flames stop on the same grid).
    void addBomb(const Map& before, const Bomb& b, int nowMs) {
        if (b.mOwner < 0 || b.mOwner > 3) {
            return;
        }
        DangerGrid cross{};
        markBombDanger(before, b.mX, b.mY, b.mRange, cross);
        for (int y = 0; y < kBoardHeight; ++y) {
            for (int x = 0; x < kBoardWidth; ++x) {
                if (cross[y][x]) {
                    mUntilMs[y][x][b.mOwner] = nowMs + 500;
                }
            }
        }
    }

    bool touchesOwnFlame(const Player& p, int nowMs) const {
        return touchesFlameOf(p, p.mId, nowMs);
    }

    bool touchesFlameOf(const Player& p, int owner, int nowMs) const {
        return anyDamageCell(
            p, [&](int x, int y) { return Map::inBounds(x, y) && nowMs < mUntilMs[y][x][owner]; });
    }

private:
    int mUntilMs[kBoardHeight][kBoardWidth][4];
};

// Faults the rules must never produce; returns an empty text when all hold.
std::string checkInvariants(const Simulation& sim) {
    if (sim.mWorld.mMap.mBombs.size() > 32) {
        return "more than 32 bombs on the board";
    }
    for (int i = 0; i < 4; ++i) {
        const Player& p = sim.mWorld.mPlayers[i];
        if (!p.mActive) {
            continue;
        }
        if (p.mActiveBombs < 0 || p.mActiveBombs > p.mMaxBombs) {
            return "slot " + std::to_string(i) + " has " + std::to_string(p.mActiveBombs) +
                   " bombs on the board";
        }
        if (!std::isfinite(p.mX) || !std::isfinite(p.mY) || !Map::inBounds(p.cellX(), p.cellY())) {
            return "slot " + std::to_string(i) + " left the board";
        }
        // Walls closing in may catch a live ant's edge, never its centre.
        const bool caught = sim.mWorld.mSuddenDeath.closedCount() > 0
                                ? isBlockingTile(sim.mWorld.mMap.getTile(p.cellX(), p.cellY()))
                                : !sim.mWorld.mMap.canOccupy(p.mX, p.mY, p.mX, p.mY);
        if (p.mAlive && caught) {
            return "slot " + std::to_string(i) + " stands inside a wall or brick";
        }
    }
    return std::string();
}

ReplayWorldView viewOf(const Simulation& sim) {
    return ReplayWorldView{&sim.mWorld.mMap, sim.mWorld.mPlayers, sim.mWorld.mPrevBombFlag,
                           sim.mWorld.mSlotIsAi, &sim.mWorld.mSuddenDeath};
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A round's replay for --record-dir: its seed, every take-over and the
// inputs each step applied, written out when the round is over.
class RoundRecorder {
public:
    RoundRecorder(const Options& opt, const bool (&scripted)[4]) : mWriter(header(opt, scripted)) {
        mScriptName = baseName(opt.script);
    }

    void start(const Simulation& sim, uint32_t seed) {
        mWriter.startRound(RoundStart::kSeed, seed, std::string(), viewOf(sim));
    }

    int step(Simulation& sim, int stepMs) {
        AppliedInputs applied;
        StepSources sources;
        sources.applied = &applied;
        sources.onTakeOver = [&](int slot) {
            const bool lua = sim.mAi.usesLua(slot);
            mWriter.slotChanged(slot, SlotAction::kSpawn,
                                lua ? SlotController::kScript : SlotController::kComputer,
                                lua ? mScriptName : std::string());
        };
        const int laid = sim.step(stepMs, sources);
        mWriter.step(stepMs, applied, false, viewOf(sim));
        return laid;
    }

    bool save(const Simulation& sim, const std::string& dir, uint32_t seed, std::string& fault) {
        mWriter.finish(viewOf(sim));
        const std::string path = dir + "/seed-" + std::to_string(seed) + ".zreplay";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(mWriter.pendingBytes().data(),
                  static_cast<std::streamsize>(mWriter.pendingBytes().size()));
        out.close();
        if (!out) {
            fault = "cannot write the replay " + path;
            return false;
        }
        return true;
    }

private:
    static ReplayHeader header(const Options& opt, const bool (&scripted)[4]) {
        ReplayHeader h;
        h.gameVersion = ZINDREL_VERSION_BANNER;
        h.stepMs = opt.stepMs;
        h.suddenDeathMs = opt.suddenDeathMs;
        for (int i = 0; i < 4; ++i) {
            h.slots[i].controller =
                scripted[i] ? SlotController::kScript : SlotController::kComputer;
            h.slots[i].script = scripted[i] ? baseName(opt.script) : std::string();
        }
        return h;
    }

    ReplayWriter mWriter;
    std::string mScriptName;
};

// Steps until the round is decided or the cap is reached.
bool playSteps(Simulation& sim, const Options& opt, FlameOwners& owners, RoundStats& rs,
               std::string& fault, RoundRecorder* recorder) {
    Map before;
    while (rs.gameMs < opt.capMs) {
        before = sim.mWorld.mMap;
        bool wasAlive[4];
        for (int i = 0; i < 4; ++i) {
            wasAlive[i] = sim.mWorld.mPlayers[i].isPlaying();
        }
        rs.bombsLaid +=
            recorder != nullptr ? recorder->step(sim, opt.stepMs) : sim.step(opt.stepMs);
        rs.gameMs += opt.stepMs;
        // A cell holds at most one bomb, and a bomb laid this step cannot go
        // off in it, so a bomb of the old list that is gone has exploded.
        for (const Bomb& b : before.mBombs) {
            if (!sim.mWorld.mMap.hasBombAt(b.mX, b.mY)) {
                ++rs.bombsExploded;
                owners.addBomb(before, b, rs.gameMs);
            }
        }
        for (int i = 0; i < 4; ++i) {
            const Player& p = sim.mWorld.mPlayers[i];
            if (wasAlive[i] && !p.mAlive) {
                ++rs.deaths;
                rs.died[i] = true;
                if (rs.scripted[i]) {
                    rs.scriptDeathMs = rs.gameMs;
                }
                if (owners.touchesOwnFlame(p, rs.gameMs)) {
                    ++rs.ownBombDeaths;
                    rs.ownBombDeath[i] = true;
                }
                for (int k = 0; k < 4; ++k) {
                    if (k != i && owners.touchesFlameOf(p, k, rs.gameMs)) {
                        ++rs.kills[k];
                    }
                }
            }
        }
        fault = checkInvariants(sim);
        if (!fault.empty()) {
            return false;
        }
        if (sim.countAlive() <= 1) {
            rs.decided = true;
            for (int i = 0; i < 4; ++i) {
                if (sim.mWorld.mPlayers[i].isPlaying()) {
                    rs.winner = i;
                }
            }
            break;
        }
    }
    return true;
}

bool playRound(Simulation& sim, const Options& opt, int round, const bool (&scripted)[4],
               RoundStats& rs, std::string& fault) {
    const uint32_t seed = opt.seed + static_cast<uint32_t>(round);
    FlameOwners owners;
    owners.clear();
    sim.mWorld.mSuddenDeath.setStartMs(opt.suddenDeathMs);
    sim.startRound(seed);
    std::unique_ptr<RoundRecorder> recorder;
    if (!opt.recordDir.empty()) {
        recorder = std::make_unique<RoundRecorder>(opt, scripted);
        recorder->start(sim, seed);
    }
    rs = RoundStats();
    rs.seed = seed;
    rs.rotatingSlot = opt.rotateLevel ? round % 4 : -1;
    for (int i = 0; i < 4; ++i) {
        sim.mAi.setLevel(i, i == rs.rotatingSlot ? opt.rotatingLevel : opt.level);
        rs.scripted[i] = scripted[i];
        sim.mAi.setScriptCandidates(
            i, scripted[i] ? std::vector<std::string>{opt.script} : std::vector<std::string>{});
        sim.mAi.mScriptStats[i] = AiController::ScriptStats();
    }
    bool ok = playSteps(sim, opt, owners, rs, fault, recorder.get());
    if (ok && recorder) {
        ok = recorder->save(sim, opt.recordDir, seed, fault);
    }
    rs.aliveAtEnd = sim.countAlive();
    for (int i = 0; i < 4; ++i) {
        const AiController::ScriptStats& st = sim.mAi.mScriptStats[i];
        rs.fallbacks[i] = st.fallbacks;
        rs.overruns[i] = st.overruns;
        rs.scriptCalls += st.calls;
        rs.scriptLineEvents += st.lineEvents;
        rs.scriptMaxLineEvents = std::max(rs.scriptMaxLineEvents, st.maxLineEvents);
    }
    return ok;
}

void printRound(const RoundStats& rs) {
    std::printf(
        "seed %u: %s winner %d, bombs laid %d exploded %d, game time %.2f s, deaths %d "
        "(own bomb %d)\n",
        rs.seed, rs.decided ? "decided," : "open,", rs.winner, rs.bombsLaid, rs.bombsExploded,
        rs.gameMs / 1000.0, rs.deaths, rs.ownBombDeaths);
    if (rs.scriptDeathMs >= 0) {
        std::printf("  script died after %d ms\n", rs.scriptDeathMs);
    }
}

// Game time of the middle round (the mean of the two middle ones for an even count).
double medianRoundS(const std::vector<RoundStats>& all) {
    if (all.empty()) {
        return 0.0;
    }
    std::vector<int> ms;
    for (const RoundStats& rs : all) {
        ms.push_back(rs.gameMs);
    }
    std::sort(ms.begin(), ms.end());
    const size_t mid = ms.size() / 2;
    const double sum =
        ms.size() % 2 == 1 ? 2.0 * ms[mid] : static_cast<double>(ms[mid - 1]) + ms[mid];
    return sum / 2000.0;
}

void printSuddenDeath(const Options& opt, const std::vector<RoundStats>& all) {
    int before = 0;
    for (const RoundStats& rs : all) {
        before += (rs.decided && rs.gameMs < opt.suddenDeathMs) ? 1 : 0;
    }
    std::printf("sudden death from %d s: decided before the walls moved %d (%.1f%%)\n",
                opt.suddenDeathMs / 1000, before,
                all.empty() ? 0.0 : 100.0 * before / static_cast<double>(all.size()));
}

void printSummary(const std::vector<RoundStats>& all, double wallS, double cpuS) {
    const int n = static_cast<int>(all.size());
    int decided = 0, within60 = 0, draws = 0, deaths = 0, own = 0;
    int wins[4] = {0, 0, 0, 0};
    long laid = 0, exploded = 0;
    double gameS = 0.0;
    for (const RoundStats& rs : all) {
        decided += rs.decided ? 1 : 0;
        within60 += (rs.decided && rs.gameMs <= 60000) ? 1 : 0;
        draws += (rs.decided && rs.winner < 0) ? 1 : 0;
        if (rs.winner >= 0) {
            ++wins[rs.winner];
        }
        laid += rs.bombsLaid;
        exploded += rs.bombsExploded;
        deaths += rs.deaths;
        own += rs.ownBombDeaths;
        gameS += rs.gameMs / 1000.0;
    }
    const double perRound = n > 0 ? 1.0 / n : 0.0;
    std::printf("rounds %d, decided %d (%.1f%%), decided within 60 s %d (%.1f%%), draws %d\n", n,
                decided, 100.0 * decided * perRound, within60, 100.0 * within60 * perRound, draws);
    std::printf("round length: median %.2f s\n", medianRoundS(all));
    std::printf("wins by slot: %d %d %d %d\n", wins[0], wins[1], wins[2], wins[3]);
    std::printf("bombs per round: laid %.1f, exploded %.1f\n", laid * perRound,
                exploded * perRound);
    std::printf("deaths %d, by own bomb %d\n", deaths, own);
    // The machine may be shared: CPU time shows what the rules cost alone.
    std::printf("game time %.1f s (%.1f s per round), wall time %.3f s, cpu time %.3f s\n", gameS,
                gameS * perRound, wallS, cpuS);
    std::printf("throughput %.0fx real time (wall), %.0fx (cpu)\n", wallS > 0 ? gameS / wallS : 0.0,
                cpuS > 0 ? gameS / cpuS : 0.0);
}

// Per slot, and for the script wherever it sat: wins, deaths by the player's
// own bomb, fall-backs to the built-in controller and line-budget overruns.
void printScriptSummary(const std::vector<RoundStats>& all) {
    struct Tally {
        int rounds = 0, won = 0, died = 0, own = 0, fallbacks = 0, overruns = 0, kills = 0;
    };
    Tally slot[4], script;
    long long calls = 0, events = 0;
    int maxEvents = 0;
    // Open rounds by how many players were still alive at the cap.
    int openAlive[5] = {0, 0, 0, 0, 0};
    for (const RoundStats& rs : all) {
        calls += rs.scriptCalls;
        events += rs.scriptLineEvents;
        maxEvents = std::max(maxEvents, rs.scriptMaxLineEvents);
        if (!rs.decided) {
            ++openAlive[std::min(std::max(rs.aliveAtEnd, 0), 4)];
        }
        for (int i = 0; i < 4; ++i) {
            Tally* tallies[2] = {&slot[i], rs.scripted[i] ? &script : nullptr};
            for (Tally* t : tallies) {
                if (t == nullptr) {
                    continue;
                }
                ++t->rounds;
                t->won += rs.winner == i ? 1 : 0;
                t->died += rs.died[i] ? 1 : 0;
                t->own += rs.ownBombDeath[i] ? 1 : 0;
                t->fallbacks += rs.fallbacks[i];
                t->overruns += rs.overruns[i];
                t->kills += rs.kills[i];
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        std::printf("slot %d: won %d, deaths %d, own-bomb deaths %d, fall-backs %d, overruns %d\n",
                    i, slot[i].won, slot[i].died, slot[i].own, slot[i].fallbacks, slot[i].overruns);
    }
    const double per = script.rounds > 0 ? 100.0 / script.rounds : 0.0;
    std::printf(
        "script: %d player-rounds, won %d (%.1f%%), deaths %d, own-bomb deaths %d (%.1f%%), "
        "fall-backs %d, overruns %d\n",
        script.rounds, script.won, script.won * per, script.died, script.own, script.own * per,
        script.fallbacks, script.overruns);
    std::printf("script: kills %d; open rounds with 2, 3, 4 alive: %d %d %d\n", script.kills,
                openAlive[2], openAlive[3], openAlive[4]);
    // How close the script runs to its budget of 20000 line events per call.
    std::printf("script calls %lld, line events per call: mean %.1f, max %d\n", calls,
                calls > 0 ? static_cast<double>(events) / static_cast<double>(calls) : 0.0,
                maxEvents);
}

void printRotatingLevel(const Options& opt, const std::vector<RoundStats>& all) {
    int won = 0;
    for (const RoundStats& rs : all) {
        won += rs.winner >= 0 && rs.winner == rs.rotatingSlot ? 1 : 0;
    }
    const int n = static_cast<int>(all.size());
    std::printf("rotating level %s: won %d of %d rounds (%.1f %%)\n",
                aiLevelName(opt.rotatingLevel), won, n, n > 0 ? 100.0 * won / n : 0.0);
}

// Prints the rounds in seed order as they come in from the threads, up to
// the first round that broke an invariant.
class RoundPrinter {
public:
    RoundPrinter(const Options& opt, const std::vector<RoundStats>& all,
                 const std::vector<std::string>& faults)
        : mOpt(opt), mAll(all), mFaults(faults), mDone(all.size(), false) {}

    void finished(int round) {
        std::lock_guard<std::mutex> lock(mMutex);
        mDone[static_cast<size_t>(round)] = true;
        while (mNext < mDone.size() && mDone[mNext] && !mStopped) {
            const RoundStats& rs = mAll[mNext];
            if (!mFaults[mNext].empty()) {
                std::printf("seed %u: FAULT after %d ms: %s\n", rs.seed, rs.gameMs,
                            mFaults[mNext].c_str());
                mStopped = true;
            } else if (!mOpt.quiet) {
                printRound(rs);
            }
            ++mNext;
        }
    }

private:
    const Options& mOpt;
    const std::vector<RoundStats>& mAll;
    const std::vector<std::string>& mFaults;
    std::vector<bool> mDone;
    size_t mNext = 0;
    bool mStopped = false;
    std::mutex mMutex;
};

// Plays every round on opt.jobs threads, each taking the next round not yet
// played. Returns false when a round broke an invariant; rounds after it may
// not have been played.
bool playAllRounds(const Options& opt, std::vector<RoundStats>& all,
                   std::vector<std::string>& faults) {
    RoundPrinter printer(opt, all, faults);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    auto worker = [&]() {
        std::unique_ptr<Simulation> sim(new Simulation());
        for (int r = next++; r < opt.rounds && !failed; r = next++) {
            const size_t i = static_cast<size_t>(r);
            bool scripted[4];
            chooseScriptSlots(opt, r, scripted);
            if (!playRound(*sim, opt, r, scripted, all[i], faults[i])) {
                failed = true;
            }
            printer.finished(r);
        }
    };
    std::vector<std::thread> threads;
    for (int j = 1; j < opt.jobs; ++j) {
        threads.emplace_back(worker);
    }
    worker();
    for (std::thread& t : threads) {
        t.join();
    }
    return !failed;
}

// The script must load before any round is played on it.
bool scriptLoads(const std::string& path) {
    AiController probe;
    probe.setScriptCandidates(0, {path});
    return probe.tryLoadSlotScript(0);
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parseArgs(argc, argv, opt)) {
        return 2;
    }
    if (!opt.verifyReplay.empty()) {
        const ReplayVerdict verdict = verifyReplayFile(opt.verifyReplay);
        std::fprintf(verdict.exitCode == 2 ? stderr : stdout, "%s\n", verdict.message.c_str());
        return verdict.exitCode;
    }
    if (!opt.script.empty() && !scriptLoads(opt.script)) {
        std::fprintf(stderr, "zindrel_sim: %s does not load as a computer player\n",
                     opt.script.c_str());
        return 1;
    }
    // The script's own log lines (loading, prints) would drown the report.
    morvax_debug_filter = MX_LOG_ERROR;
    std::vector<RoundStats> all(static_cast<size_t>(opt.rounds));
    std::vector<std::string> faults(all.size());
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    if (!playAllRounds(opt, all, faults)) {
        return 1;
    }
    const double wallS =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuS = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    printSummary(all, wallS, cpuS);
    if (opt.suddenDeathMs > 0) {
        printSuddenDeath(opt, all);
    }
    if (!opt.script.empty()) {
        printScriptSummary(all);
    }
    if (opt.rotateLevel) {
        printRotatingLevel(opt, all);
    }
    return 0;
}
