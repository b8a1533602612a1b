// Network play in the engine: the session's peer started and stopped with
// the game, and the server's and the client's frame step.

#include <cstring>

#include "HeadlessLoop.h"
#include "Match.h"
#include "Snapshot.h"
#include "StartMenu.h"
#include "ZindrelEngine.h"

void ZindrelEngine::startNetwork() {
    // A headless server that cannot listen ends instead of playing alone.
    if (!mSession.start(mStorage, mHeadless == nullptr)) {
        mHeadless->markStartFailed();
        mQuit = true;
    }
    settleJoinedRecording();
}

void ZindrelEngine::stopNetwork() {
    mSession.stop();
}

void ZindrelEngine::updateServer(int dtMs) {
    // The server steps in fixed ticks of game time, as many as the frame's
    // real time asks for, so that every client can number its inputs by them.
    const int ticks = mServerTicks.add(dtMs);
    for (int i = 0; i < ticks; ++i) {
        serverTick(mServerTicks.next(), FixedTick::kTickMs);
    }
    mSession.broadcast(mWorld, mRounds.match(), mServerTicks.tick());
}

void ZindrelEngine::serverTick(std::uint32_t tick, int dtMs) {
    // While a match shows a result the world waits, and the clients see it.
    const bool held = mRounds.holdsWorld();
    if (!held) {
        // Who plays which slot is settled before the step: the host at this
        // screen, clients that came or went, their inputs for this tick.
        StepSources sources = computerSources();
        NetInputMsg host;
        if (mLocalInput->hostInput(host, dtMs)) {
            sources.playedBy(0, host);
        }
        for (int slot = 1; slot < kPlayerSlots; ++slot) {
            serveSlot(slot, tick, sources);
        }
        stepAndRecord(sources, dtMs);
    }
    recordStep(dtMs, held);
    updateMatch(dtMs);
}

void ZindrelEngine::serveSlot(int slot, std::uint32_t tick, StepSources& sources) {
    const Session::SlotTurn turn = mSession.serveSlot(slot, mWorld);
    switch (turn.change) {
        case Session::SlotChange::kSeat:
            seatPerson(slot);
            break;
        case Session::SlotChange::kLeave:
            mWorld.leave(slot);
            recordSlot(slot, SlotAction::kLeave, SlotController::kRemote);
            break;
        case Session::SlotChange::kNone:
            break;
    }
    if (turn.connected) {
        sources.playedBy(slot, mSession.remoteInput(slot, tick));
    }
}

void ZindrelEngine::updateClient(int dtMs) {
    const std::uint32_t seen = mSession.seenTick();
    Map::Grid before;
    std::memcpy(before, mWorld.mMap.mGrid, sizeof before);
    // Keys that steer the menu over a joined game don't steer the ant.
    const bool menuShown = mStartMenu != nullptr && mStartMenu->shown();
    mSession.clientStep(mWorld, dtMs, [this, dtMs, menuShown](NetInputMsg& in) {
        if (menuShown) {
            in = NetInputMsg();
        } else {
            gatherLocalInput(in, dtMs);
        }
    });
    if (isNewBoard(before, mWorld.mMap.mGrid)) {
        mRoundShownMs = 0;  // the server dealt a new round
    }
    if (mJoinedRecording && mSession.seenTick() != seen && mSession.seenTick() != 0) {
        // The server's world, not the one drawn ahead of it.
        mJoinedRecording->take(mSession.confirmedWorld(), mSession.serverMatch(),
                               mSession.seenTick());
    }
}
