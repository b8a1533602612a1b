#include "HeadlessLoop.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <thread>

namespace {

// All a signal handler may safely do: note which signal came.
volatile std::sig_atomic_t sStopSignal = 0;

struct sigaction sOldInt;
struct sigaction sOldTerm;

void onStopSignal(int signal) {
    sStopSignal = signal;
}

void catchStop(int signal, struct sigaction* old) {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // The network threads' blocking calls go on; SA_RESETHAND lets a second
    // signal end a shutdown that hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, old);
}

constexpr auto kStep = std::chrono::nanoseconds(1000000000 / HeadlessLoop::kStepsPerSecond);

}  // namespace

HeadlessLoop::HeadlessLoop() : mStart(Clock::now()), mNextStep(mStart) {
    sStopSignal = 0;
    catchStop(SIGINT, &sOldInt);
    catchStop(SIGTERM, &sOldTerm);
}

HeadlessLoop::~HeadlessLoop() {
    sigaction(SIGINT, &sOldInt, nullptr);
    sigaction(SIGTERM, &sOldTerm, nullptr);
}

std::uint32_t HeadlessLoop::ticks() const {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mStart);
    return static_cast<std::uint32_t>(elapsed.count());
}

void HeadlessLoop::waitForNextStep() {
    mNextStep = std::max(mNextStep + kStep, Clock::now());
    std::this_thread::sleep_until(mNextStep);
}

bool HeadlessLoop::stopRequested() const {
    return sStopSignal != 0;
}

int HeadlessLoop::stopSignal() const {
    return sStopSignal;
}
