// The network side of a game: starting and stopping the peer, what the
// server's clients do to their slots, and a client's step with its
// snapshots, its reconnects and its count of the server's match.

#include "Session.h"

#include <cstring>

#include "NetClient.h"
#include "NetServer.h"
#include "Snapshot.h"
#include "Storage.h"
#include "World.h"
#include "WorldUpdate.h"
#include "morvax/mxDebug.h"

Session::Session() = default;
Session::~Session() = default;

bool Session::start(const Storage& storage, bool fallBack) {
    const int port = static_cast<int>(mConfig.port);
    if (isServer()) {
        mServer = std::make_unique<NetServer>(mConfig.port);
        if (mServer->start()) {
            // Port 0 asks the system for any free port: log the one it gave.
            mxLog(MX_LOG_INFO, "Server listening on port %d", static_cast<int>(mServer->port()));
            return true;
        }
        mServer.reset();
        if (!fallBack) {
            // Local play without a window or keyboard would be a process
            // that does nothing; say so and end instead.
            mxLog(MX_LOG_ERROR, "Can't start server on port %d, stopping", port);
            return false;
        }
        mxLog(MX_LOG_ERROR, "Can't start server on port %d, falling back to local mode", port);
    } else if (isClient()) {
        mClient = std::make_unique<NetClient>();
        mClient->setTokenFile(storage.writablePlayerFile(NetClient::kTokenFile));
        mClient->setOfferSecondProtocol(mConfig.offerSecondProtocol);
        mClient->setWatch(mConfig.watch);
        if (mClient->connectTo(mConfig.host, mConfig.port)) {
            mxLog(MX_LOG_INFO, "Connected to %s:%d", mConfig.host.c_str(), port);
            return true;
        }
        mxLog(MX_LOG_ERROR, "Can't connect to %s:%d, falling back to local mode",
              mConfig.host.c_str(), port);
        mClient.reset();
    }
    mConfig.mode = NET_MODE_LOCAL;
    return true;
}

void Session::stop() {
    mServer.reset();
    if (mClient) {
        // Leaving on purpose: the server frees the slot at once.
        mClient->sendLeave();
    }
    mClient.reset();
}

void Session::adopt(std::unique_ptr<NetClient> client) {
    mClient = std::move(client);
    mSeenTick = 0;
    mSentTick = 0;
    mHasServerMatch = false;
    mMsSinceLastSnapshot = 0;
    mConnectionLost = false;
    mReconnectRetryMs = 0;
}

void Session::adopt(std::unique_ptr<NetServer> server) {
    mServer = std::move(server);
}

Session::SlotTurn Session::serveSlot(int slot, const World& world) {
    // The server ends connections and reservations; the frame only follows
    // with the ants.
    NetSlotState state = NetSlotState::Free;
    if (mServer) {
        const int idle = mServer->cutIfIdle(slot, kNetIdleTimeoutMs);
        if (idle >= 0) {
            mxLog(MX_LOG_INFO, "NetServer: slot %d timed out after %d ms idle", slot, idle);
        }
        state = mServer->slotState(slot);
    }
    SlotTurn turn;
    turn.connected = state == NetSlotState::Connected;
    const Player& player = world.mPlayers[slot];
    const bool computerPlays = world.mSlotIsAi[slot];
    if (turn.connected && (!player.mActive || computerPlays)) {
        // A client takes over an empty or computer-played slot with a fresh ant.
        turn.change = SlotChange::kSeat;
    } else if (state == NetSlotState::Free && player.mActive && !computerPlays) {
        // The ant of a client that has gone waits while its slot is reserved.
        turn.change = SlotChange::kLeave;
    }
    return turn;
}

NetInputMsg Session::remoteInput(int slot) {
    return mServer->getInput(slot);
}

NetInputMsg Session::remoteInput(int slot, std::uint32_t tick) {
    return mServer->inputForTick(slot, tick);
}

void Session::broadcast(const World& world) {
    if (mServer) {
        NetSnapshot snap;
        buildSnapshot(world.mMap, world.mPlayers, snap);
        mServer->broadcastSnapshot(snap);
    }
}

void Session::broadcast(const World& world, const Match& match, std::uint32_t tick) {
    broadcast(world);
    if (!mServer || tick == mUpdatedTick || !mServer->hasClientOf(2)) {
        return;
    }
    mUpdatedTick = tick;
    WorldUpdate update;
    update.tick = tick;
    update.world = world;
    update.match = match.state();
    mUpdateBytes.clear();
    encodeWorldUpdate(update, mUpdateBytes);
    mServer->broadcastUpdate(mUpdateBytes);
}

void Session::clientStep(World& world, int dtMs, const std::function<void(NetInputMsg&)>& gather) {
    if (!mClient) {
        return;
    }
    if (mConnectionLost) {
        reconnect(dtMs);
        return;
    }

    NetInputMsg in;
    if (!mClient->watching()) {
        gather(in);
    }
    const bool second = mClient->protocol() == 2;
    if (!second) {
        mClient->sendInput(in);
    }

    Map::Grid before;
    std::memcpy(before, world.mMap.mGrid, sizeof before);
    if (second ? takeUpdate(world) : takeSnapshot(world)) {
        mMatchFollower.observe(world.mPlayers, !world.mMap.mExplosions.empty(),
                               isNewBoard(before, world.mMap.mGrid), mMsSinceLastSnapshot + dtMs);
        mMsSinceLastSnapshot = 0;
    } else {
        mMsSinceLastSnapshot += dtMs;
    }
    if (mClient->watching()) {
        if (mSeenTick > mSentTick) {
            mClient->sendAck(mSeenTick);
            mSentTick = mSeenTick;
        }
    } else if (second) {
        sendNumberedInput(in);
    }
    if (!mClient->isConnected() || mMsSinceLastSnapshot > kSnapshotTimeoutMs) {
        mConnectionLost = true;
        mReconnectRetryMs = 0;
    }
}

void Session::reconnect(int dtMs) {
    mReconnectRetryMs -= dtMs;
    if (mReconnectRetryMs > 0) {
        return;
    }
    mClient->disconnect();
    if (mClient->connectTo(mConfig.host, mConfig.port)) {
        mConnectionLost = false;
        mMsSinceLastSnapshot = 0;
        // A new connection counts its inputs from its first update.
        mSeenTick = 0;
        mSentTick = 0;
    }
    mReconnectRetryMs = kReconnectIntervalMs;
}

bool Session::takeSnapshot(World& world) {
    NetSnapshot snap;
    if (!mClient->pollSnapshot(snap)) {
        return false;
    }
    applySnapshot(snap, world.mMap, world.mPlayers);
    return true;
}

bool Session::takeUpdate(World& world) {
    WorldUpdate update;
    if (!mClient->pollUpdate(update)) {
        return false;
    }
    world = std::move(update.world);
    mServerMatch.restore(update.match);
    mHasServerMatch = true;
    mSeenTick = update.tick;
    return true;
}

void Session::sendNumberedInput(const NetInputMsg& in) {
    if (mSeenTick == 0) {
        return;  // no tick known yet to mean the keys for
    }
    const bool changed = std::memcmp(&in, &mSentKeys, sizeof in) != 0;
    std::uint32_t tick = mSeenTick + 1;
    if (tick <= mSentTick) {
        // No new update since the last input: only a change goes out, for
        // the next tick after it.
        tick = mSentTick + 1;
        if (!changed || tick > mSeenTick + kMaxInputLead) {
            return;
        }
    }
    mClient->sendInput2(toInput2(in, tick, mSeenTick));
    mSentTick = tick;
    mSentKeys = in;
}
