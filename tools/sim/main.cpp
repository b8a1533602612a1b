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

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ReplayPlayer.h"
#include "SimOptions.h"
#include "SimReport.h"
#include "SimRounds.h"
#include "morvax/mxDebug.h"

namespace {

// Before the first round, so that hours of play never end in a failed write.
bool makeRecordDir(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "zindrel_sim: cannot create %s: %s\n", dir.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions opt;
    if (!parseSimArgs(argc, argv, opt)) {
        return 2;
    }
    if (!opt.verifyReplay.empty()) {
        const ReplayVerdict verdict = verifyReplayFile(opt.verifyReplay);
        std::fprintf(verdict.exitCode == 2 ? stderr : stdout, "%s\n", verdict.message.c_str());
        return verdict.exitCode;
    }
    if (!opt.recordDir.empty() && !makeRecordDir(opt.recordDir)) {
        return 1;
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
    RoundPrinter printer(opt, all, faults);
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    if (!playAllRounds(opt, all, faults, [&](int round) { printer.finished(round); })) {
        return 1;
    }
    const double wallS =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuS = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    printReport(opt, all, wallS, cpuS);
    return 0;
}
