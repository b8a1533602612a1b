// Network play in the engine: starting the server or client, the server's
// and the client's frame step, and the snapshot that carries the game.

#include <cstring>

#include "HeadlessLoop.h"
#include "NetClient.h"
#include "NetServer.h"
#include "Simulation.h"
#include "Snapshot.h"
#include "ZindrelEngine.h"
#include "morvax/mxDebug.h"

void ZindrelEngine::startNetwork() {
    if (mNetMode == NET_MODE_SERVER) {
        mNetServer = std::make_unique<NetServer>(mNetPort);
        if (mNetServer->start()) {
            // Port 0 asks the system for any free port: log the one it gave.
            mxLog(MX_LOG_INFO, "Server listening on port %d", static_cast<int>(mNetServer->port()));
            return;
        }
        if (mHeadless) {
            // Local play without a window or keyboard would be a process
            // that does nothing; say so and end instead.
            mxLog(MX_LOG_ERROR, "Can't start server on port %d, stopping",
                  static_cast<int>(mNetPort));
            mNetServer.reset();
            mHeadless->markStartFailed();
            mQuit = true;
            return;
        }
        mxLog(MX_LOG_ERROR, "Can't start server on port %d, falling back to local mode",
              static_cast<int>(mNetPort));
        mNetServer.reset();
        mNetMode = NET_MODE_LOCAL;
    } else if (mNetMode == NET_MODE_CLIENT) {
        mNetClient = std::make_unique<NetClient>();
        mNetClient->setTokenFile(mStorage.writablePlayerFile(NetClient::kTokenFile));
        if (mNetClient->connectTo(mConnectHost, mNetPort)) {
            mxLog(MX_LOG_INFO, "Connected to %s:%d", mConnectHost.c_str(),
                  static_cast<int>(mNetPort));
            return;
        }
        mxLog(MX_LOG_ERROR, "Can't connect to %s:%d, falling back to local mode",
              mConnectHost.c_str(), static_cast<int>(mNetPort));
        mNetClient.reset();
        mNetMode = NET_MODE_LOCAL;
    }
}

void ZindrelEngine::stopNetwork() {
    // The server stops its threads and the client disconnects as they go.
    mNetServer.reset();
    mNetClient.reset();
}

void ZindrelEngine::updateServer(int dtMs) {
    // While a match shows a result the world waits, and the clients see it.
    const bool held = mMatch.holdsWorld();
    if (!held) {
        if (mHeadless) {
            updateAiSlot(0, dtMs);
        } else {
            NetInputMsg host;
            gatherHostInput(host, dtMs);
            applyPlayerInput(0, host, dtMs);
        }

        for (int slot = 1; slot < kPlayerSlots; ++slot) {
            serveSlot(slot, dtMs);
        }

        mWorld.advance(dtMs);
    }
    recordStep(dtMs, held);
    updateMatch(dtMs);

    if (mNetServer) {
        NetSnapshot snap;
        buildSnapshot(snap);
        mNetServer->broadcastSnapshot(snap);
    }
}

void ZindrelEngine::serveSlot(int slot, int dtMs) {
    // The server ends connections and reservations; the frame only follows
    // with the ants.
    NetSlotState state = NetSlotState::Free;
    if (mNetServer) {
        const int idle = mNetServer->cutIfIdle(slot, kNetIdleTimeoutMs);
        if (idle >= 0) {
            mxLog(MX_LOG_INFO, "NetServer: slot %d timed out after %d ms idle", slot, idle);
        }
        state = mNetServer->slotState(slot);
    }
    const bool connected = state == NetSlotState::Connected;
    Player& player = mWorld.mPlayers[slot];
    if (connected && (!player.mActive || mWorld.mSlotIsAi[slot])) {
        // A client takes over an empty or computer-played slot with a fresh ant.
        seatPerson(slot);
    } else if (state == NetSlotState::Free && player.mActive && !mWorld.mSlotIsAi[slot]) {
        // The ant of a client that has gone waits while its slot is reserved.
        player.mActive = false;
        player.mAlive = false;
        recordSlot(slot, SlotAction::kLeave, SlotController::kRemote);
    }
    if (connected) {
        applyPlayerInput(slot, mNetServer->getInput(slot), dtMs);
    } else {
        updateAiSlot(slot, dtMs);
    }
}

void ZindrelEngine::updateClient(int dtMs) {
    if (!mNetClient) {
        return;
    }
    if (mConnectionLost) {
        mReconnectRetryMs -= dtMs;
        if (mReconnectRetryMs > 0) {
            return;
        }
        mNetClient->disconnect();
        if (mNetClient->connectTo(mConnectHost, mNetPort)) {
            mConnectionLost = false;
            mMsSinceLastSnapshot = 0;
        }
        mReconnectRetryMs = kReconnectIntervalMs;
        return;
    }

    NetInputMsg in;
    gatherLocalInput(in, dtMs);
    mNetClient->sendInput(in);

    NetSnapshot snap;
    if (mNetClient->pollSnapshot(snap)) {
        Map::Grid before;
        std::memcpy(before, mWorld.mMap.mGrid, sizeof before);
        applySnapshot(snap);
        mMatchFollower.observe(mWorld.mPlayers, !mWorld.mMap.mExplosions.empty(),
                               isNewBoard(before, mWorld.mMap.mGrid), mMsSinceLastSnapshot + dtMs);
        mMsSinceLastSnapshot = 0;
    } else {
        mMsSinceLastSnapshot += dtMs;
    }
    if (!mNetClient->isConnected() || mMsSinceLastSnapshot > kSnapshotTimeoutMs) {
        mConnectionLost = true;
        mReconnectRetryMs = 0;
    }
}

void ZindrelEngine::buildSnapshot(NetSnapshot& snap) const {
    ::buildSnapshot(mWorld.mMap, mWorld.mPlayers, snap);
}

void ZindrelEngine::applySnapshot(const NetSnapshot& snap) {
    ::applySnapshot(snap, mWorld.mMap, mWorld.mPlayers);
}
