#pragma once
// A time limit per input, finer than libFuzzer's -timeout, which counts whole
// seconds. With ZINDREL_FUZZ_INPUT_MS set (tools/fuzz.sh sets it), an input
// that takes more than that many milliseconds of this thread's CPU time
// aborts, and libFuzzer keeps it as a finding. CPU time rather than the clock,
// so that a busy machine does not turn into findings.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

class FuzzTimeLimit {
public:
    FuzzTimeLimit() : mStartNs(threadCpuNs()) {}
    ~FuzzTimeLimit() {
        static const long long limitMs = limitFromEnvironment();
        const long long usedMs = (threadCpuNs() - mStartNs) / 1000000;
        if (limitMs > 0 && usedMs > limitMs) {
            std::fprintf(stderr, "==%d== ERROR: slow input, %lld ms of CPU time (limit %lld ms)\n",
                         static_cast<int>(getpid()), usedMs, limitMs);
            std::abort();
        }
    }
    FuzzTimeLimit(const FuzzTimeLimit&) = delete;
    FuzzTimeLimit& operator=(const FuzzTimeLimit&) = delete;

private:
    static long long threadCpuNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }
    static long long limitFromEnvironment() {
        const char* value = std::getenv("ZINDREL_FUZZ_INPUT_MS");
        return value != nullptr ? std::atoll(value) : 0;
    }

    long long mStartNs;
};
