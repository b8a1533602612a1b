/*
 * Prints the simulator's results. Worker threads call RoundPrinter::finished as each round ends;
 * it holds back rounds that finish early and prints them in round order, stopping at the first
 * fault. Once every round has been played, printReport prints the overall summary. It adds the
 * sudden-death, script and rotating-level sections only when the options ask for them.
 */
#include "SimReport.h"

#include <algorithm>
#include <cstdio>

namespace {

// Game time of the middle round (the mean of the two middle ones for an even count).
double medianRoundS(const std::vector<RoundStats>& all) {
    // With no rounds, the median is reported as 0.
    if (all.empty()) {
        return 0.0;
    }
    std::vector<int> ms;
    for (const RoundStats& rs : all) {
        ms.push_back(rs.gameMs);
    }
    std::sort(ms.begin(), ms.end());
    const size_t mid = ms.size() / 2;
    // For an odd count the middle value is doubled so that both cases divide by 2000. [1000, 2000,
    // 5000] gives 4000 / 2000 = 2.0 s, and [1000, 3000, 4000, 9000] gives (3000 + 4000) / 2000 =
    // 3.5 s.
    const double sum =
        ms.size() % 2 == 1 ? 2.0 * ms[mid] : static_cast<double>(ms[mid - 1]) + ms[mid];
    return sum / 2000.0;
}

void printRound(const RoundStats& rs) {
    std::printf(
        "seed %u: %s winner %d, bombs laid %d exploded %d, game time %.2f s, deaths %d "
        "(own bomb %d)\n",
        rs.seed, rs.decided ? "decided," : "open,", rs.winner, rs.bombsLaid, rs.bombsExploded,
        rs.gameMs / 1000.0, rs.deaths, rs.ownBombDeaths);
    // Only a non-negative time is printed as the script's death.
    if (rs.scriptDeathMs >= 0) {
        std::printf("  script died after %d ms\n", rs.scriptDeathMs);
    }
}

void printSuddenDeath(const SimOptions& opt, const std::vector<RoundStats>& all) {
    int before = 0;
    for (const RoundStats& rs : all) {
        // A round counts only if it was decided strictly before the sudden-death start time.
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
        // "Within 60 s" includes a round decided at exactly 60000 ms.
        within60 += (rs.decided && rs.gameMs <= 60000) ? 1 : 0;
        // A draw is a decided round with no winner, that is, a negative winner.
        draws += (rs.decided && rs.winner < 0) ? 1 : 0;
        if (rs.winner >= 0) {
            // A non-negative winner is used directly as an index, so it must be 0..3.
            ++wins[rs.winner];
        }
        laid += rs.bombsLaid;
        exploded += rs.bombsExploded;
        deaths += rs.deaths;
        own += rs.ownBombDeaths;
        gameS += rs.gameMs / 1000.0;
    }
    // The reciprocal is 0 when there are no rounds, so every per-round figure prints as 0 instead
    // of dividing by zero.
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
    // For example, 300 s of game time in 2 s of wall time prints 150x; a zero time prints 0.
    std::printf("throughput %.0fx real time (wall), %.0fx (cpu)\n", wallS > 0 ? gameS / wallS : 0.0,
                cpuS > 0 ? gameS / cpuS : 0.0);
}

// Counts for one player position. add records a round for the given slot whether or not a script
// played it.
struct Tally {
    int rounds = 0, won = 0, died = 0, own = 0, fallbacks = 0, overruns = 0, kills = 0;

    void add(const RoundStats& rs, int slot) {
        ++rounds;
        won += rs.winner == slot ? 1 : 0;
        died += rs.died[slot] ? 1 : 0;
        own += rs.ownBombDeath[slot] ? 1 : 0;
        fallbacks += rs.fallbacks[slot];
        overruns += rs.overruns[slot];
        kills += rs.kills[slot];
    }
};

// Per slot, and for the script wherever it sat: wins, deaths by the player's
// own bomb, fall-backs to the built-in controller and line-budget overruns.
void printScriptSummary(const std::vector<RoundStats>& all) {
    // Each slot tally takes every round, while the script tally takes only scripted slots, so a
    // round with two scripted slots adds two player-rounds.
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
            // aliveAtEnd is clamped into 0..4 so it can index the five counters.
            ++openAlive[std::min(std::max(rs.aliveAtEnd, 0), 4)];
        }
        for (int i = 0; i < 4; ++i) {
            slot[i].add(rs, i);
            if (rs.scripted[i]) {
                script.add(rs, i);
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        std::printf("slot %d: won %d, deaths %d, own-bomb deaths %d, fall-backs %d, overruns %d\n",
                    i, slot[i].won, slot[i].died, slot[i].own, slot[i].fallbacks, slot[i].overruns);
    }
    // Script percentages are per player-round rather than per round.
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

void printRotatingLevel(const SimOptions& opt, const std::vector<RoundStats>& all) {
    int won = 0;
    for (const RoundStats& rs : all) {
        // rotatingSlot is -1 when levels do not rotate, and the winner >= 0 check stops a
        // winnerless round from matching it.
        won += rs.winner >= 0 && rs.winner == rs.rotatingSlot ? 1 : 0;
    }
    const int n = static_cast<int>(all.size());
    std::printf("rotating level %s: won %d of %d rounds (%.1f %%)\n",
                aiLevelName(opt.rotatingLevel), won, n, n > 0 ? 100.0 * won / n : 0.0);
}

}  // namespace

void printReport(const SimOptions& opt, const std::vector<RoundStats>& all, double wallS,
                 double cpuS) {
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
}

// The mutex is needed because worker threads call this concurrently. Rounds are printed from mNext
// onward only while they are done: if rounds 1 and 2 finish before 0, nothing prints until 0
// arrives, then all three print in order.
void RoundPrinter::finished(int round) {
    std::lock_guard<std::mutex> lock(mMutex);
    // round must be below the size of the stats vector, since mDone was sized from it.
    mDone[static_cast<size_t>(round)] = true;
    while (mNext < mDone.size() && mDone[mNext] && !mStopped) {
        const RoundStats& rs = mAll[mNext];
        // A fault line prints even with --quiet; it sets mStopped, so no later round is printed.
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
