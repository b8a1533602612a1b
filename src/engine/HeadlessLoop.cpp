#include "HeadlessLoop.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <thread>

#include "Player.h"
#include "Round.h"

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

// The slots whose ant is in the game now: the server keeps no list of who
// was in the round, and a client that left no longer counts.
void activeSlots(const Player* players, bool* active) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        active[slot] = players[slot].mActive;
    }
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

bool HeadlessLoop::newRoundDue(const Player* players, int dtMs) {
    bool active[kPlayerSlots];
    activeSlots(players, active);
    const bool over =
        roundOutcome(active, players, false) != kRoundOpen || everyAntOut(active, players);
    return heldFor(over, kNewRoundDelayMs, dtMs, mRoundHeldMs);
}

bool HeadlessLoop::loneAntOutDue(const Player* players, int dtMs) {
    bool active[kPlayerSlots];
    activeSlots(players, active);
    int ants = 0;
    for (const bool a : active) {
        ants += a ? 1 : 0;
    }
    return heldFor(ants == 1 && everyAntOut(active, players), kNewRoundDelayMs, dtMs, mLoneHeldMs);
}

bool HeadlessLoop::newMatchDue(bool matchOver, int dtMs) {
    return heldFor(matchOver, kNewMatchDelayMs, dtMs, mMatchHeldMs);
}

bool HeadlessLoop::heldFor(bool condition, int holdMs, int dtMs, int& heldMs) {
    if (!condition) {
        heldMs = 0;
        return false;
    }
    heldMs += dtMs;
    if (heldMs < holdMs) {
        return false;
    }
    heldMs = 0;
    return true;
}
