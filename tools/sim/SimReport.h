#pragma once
// What the simulator prints: a line per round as the rounds come in, then
// the summaries.

#include <mutex>
#include <string>
#include <vector>

#include "SimOptions.h"
#include "SimRounds.h"

// Every summary the options ask for, after all rounds were played.
void printReport(const SimOptions& opt, const std::vector<RoundStats>& all, double wallS,
                 double cpuS);

// Prints the rounds in seed order as they come in from the threads, up to
// the first round that broke an invariant.
class RoundPrinter {
public:
    RoundPrinter(const SimOptions& opt, const std::vector<RoundStats>& all,
                 const std::vector<std::string>& faults)
        : mOpt(opt), mAll(all), mFaults(faults), mDone(all.size(), false) {}

    void finished(int round);

private:
    const SimOptions& mOpt;
    const std::vector<RoundStats>& mAll;
    const std::vector<std::string>& mFaults;
    std::vector<bool> mDone;
    size_t mNext = 0;
    bool mStopped = false;
    std::mutex mMutex;
};
