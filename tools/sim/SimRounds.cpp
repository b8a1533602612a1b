#include "SimRounds.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "DamageBox.h"
#include "ReplayWriter.h"
#include "Simulation.h"
#include "WorldChecks.h"
#include "zindrel_version.h"

namespace {

// Which slots run the script in round r.
void chooseScriptSlots(const SimOptions& opt, int r, bool (&scripted)[4]) {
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

ReplayWorldView viewOf(const Simulation& sim) {
    return ReplayWorldView{&sim.mWorld.mMap, sim.mWorld.mPlayers, sim.mWorld.mPrevBombFlag,
                           sim.mWorld.mSlotIsAi, &sim.mWorld.mSuddenDeath};
}

// A round's replay for --record-dir: its seed, every take-over and the
// inputs each step applied, written out when the round is over.
class RoundRecorder {
public:
    RoundRecorder(const SimOptions& opt, const bool (&scripted)[4])
        : mWriter(header(opt, scripted)) {}

    void start(const Simulation& sim, uint32_t seed) {
        mWriter.startRound(RoundStart::kSeed, seed, std::string(), viewOf(sim));
    }

    int step(Simulation& sim, int stepMs) {
        const StepReport report = sim.play(stepMs);
        mWriter.stepped(stepMs, report, sim.mAi, viewOf(sim));
        return report.laid;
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
    static ReplayHeader header(const SimOptions& opt, const bool (&scripted)[4]) {
        ReplayHeader h;
        h.gameVersion = ZINDREL_VERSION_BANNER;
        h.stepMs = opt.stepMs;
        h.suddenDeathMs = opt.suddenDeathMs;
        for (int i = 0; i < 4; ++i) {
            h.slots[i].controller =
                scripted[i] ? SlotController::kScript : SlotController::kComputer;
            h.slots[i].script = scripted[i] ? scriptFileName(opt.script) : std::string();
        }
        return h;
    }

    ReplayWriter mWriter;
};

// A cell holds at most one bomb, and a bomb laid this step cannot go off in
// it, so a bomb of the old list that is gone has exploded.
void noteExplosions(const Map& before, const Map& after, FlameOwners& owners, RoundStats& rs) {
    for (const Bomb& b : before.mBombs) {
        if (!after.hasBombAt(b.mX, b.mY)) {
            ++rs.bombsExploded;
            owners.addBomb(before, b, rs.gameMs);
        }
    }
}

// Deaths of this step, each blamed on the flames that touch the victim.
void noteDeaths(const Simulation& sim, const bool (&wasAlive)[4], const FlameOwners& owners,
                RoundStats& rs) {
    for (int i = 0; i < 4; ++i) {
        const Player& p = sim.mWorld.mPlayers[i];
        if (!wasAlive[i] || p.mAlive) {
            continue;
        }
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

// Steps until the round is decided or the cap is reached.
bool playSteps(Simulation& sim, const SimOptions& opt, FlameOwners& owners, RoundStats& rs,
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
        noteExplosions(before, sim.mWorld.mMap, owners, rs);
        noteDeaths(sim, wasAlive, owners, rs);
        fault = worldFault(sim.mWorld);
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

// Every slot's level and script for the round, and fresh script counts.
void seatSlots(Simulation& sim, const SimOptions& opt, const bool (&scripted)[4], RoundStats& rs) {
    for (int i = 0; i < 4; ++i) {
        sim.mAi.setLevel(i, i == rs.rotatingSlot ? opt.rotatingLevel : opt.level);
        rs.scripted[i] = scripted[i];
        sim.mAi.setScriptCandidates(
            i, scripted[i] ? std::vector<std::string>{opt.script} : std::vector<std::string>{});
        sim.mAi.mScriptStats[i] = AiController::ScriptStats();
    }
}

void collectScriptStats(const Simulation& sim, RoundStats& rs) {
    for (int i = 0; i < 4; ++i) {
        const AiController::ScriptStats& st = sim.mAi.mScriptStats[i];
        rs.fallbacks[i] = st.fallbacks;
        rs.overruns[i] = st.overruns;
        rs.scriptCalls += st.calls;
        rs.scriptLineEvents += st.lineEvents;
        rs.scriptMaxLineEvents = std::max(rs.scriptMaxLineEvents, st.maxLineEvents);
    }
}

bool playRound(Simulation& sim, const SimOptions& opt, int round, const bool (&scripted)[4],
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
    seatSlots(sim, opt, scripted, rs);
    bool ok = playSteps(sim, opt, owners, rs, fault, recorder.get());
    if (ok && recorder) {
        ok = recorder->save(sim, opt.recordDir, seed, fault);
    }
    rs.aliveAtEnd = sim.countAlive();
    collectScriptStats(sim, rs);
    return ok;
}

}  // namespace

bool playAllRounds(const SimOptions& opt, std::vector<RoundStats>& all,
                   std::vector<std::string>& faults, const std::function<void(int)>& finished) {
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
            finished(r);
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

bool scriptLoads(const std::string& path) {
    AiController probe;
    probe.setScriptCandidates(0, {path});
    return probe.tryLoadSlotScript(0);
}
