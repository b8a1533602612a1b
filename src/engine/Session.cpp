// The network side of a game: starting and stopping the peer, what the
// server's clients do to their slots, and a client's step with its
// snapshots, its reconnects and its count of the server's match.

#include "Session.h"

#include <algorithm>
#include <cmath>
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
        mServer->setHostPlays(mConfig.hostPlays);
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
    forgetPrediction();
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
    if (mClient->watching()) {
        // A watcher has no ant to predict: it shows each update as it comes.
        showWhatCame(world, dtMs, mClient->protocol() == 2);
        if (mSeenTick > mSentTick) {
            mClient->sendAck(mSeenTick);
            mSentTick = mSeenTick;
        }
    } else if (mClient->protocol() == 2) {
        gather(in);
        predictStep(world, dtMs, in);
    } else {
        gather(in);
        mClient->sendInput(in);
        showWhatCame(world, dtMs, false);
    }
    if (!mClient->isConnected() || mMsSinceLastSnapshot > kSnapshotTimeoutMs) {
        mConnectionLost = true;
        mReconnectRetryMs = 0;
    }
}

void Session::showWhatCame(World& world, int dtMs, bool update) {
    Map::Grid before;
    std::memcpy(before, world.mMap.mGrid, sizeof before);
    if (update ? takeUpdate(world) : takeSnapshot(world)) {
        mMatchFollower.observe(world.mPlayers, !world.mMap.mExplosions.empty(),
                               isNewBoard(before, world.mMap.mGrid), mMsSinceLastSnapshot + dtMs);
        mMsSinceLastSnapshot = 0;
    } else {
        mMsSinceLastSnapshot += dtMs;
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
        forgetPrediction();
    }
    mReconnectRetryMs = kReconnectIntervalMs;
}

bool Session::takeUpdate(World& world) {
    WorldUpdate update;
    if (!mClient->pollUpdate(update)) {
        return false;
    }
    mPrediction.confirm(update.world, update.tick, update.lastInput, -1);
    world = std::move(update.world);
    mServerMatch.restore(update.match);
    mHasServerMatch = true;
    mSeenTick = update.tick;
    return true;
}

bool Session::takeSnapshot(World& world) {
    NetSnapshot snap;
    if (!mClient->pollSnapshot(snap)) {
        return false;
    }
    applySnapshot(snap, world.mMap, world.mPlayers);
    return true;
}

void Session::forgetPrediction() {
    mPrediction.clear();
    mEasing.clear();
    mPredClock = FixedTick();
    mPredTick = 0;
    mLateTicks = 0;
    mMsSinceLate = 0;
    mLagging = false;
    mPendingBomb = false;
    mAckSentMs.clear();
    mRoundTrips.clear();
    mRoundTripMs = 0;
    mPredictedOwn = {};
}

void Session::predictStep(World& world, int dtMs, const NetInputMsg& in) {
    mClockMs += dtMs;
    const bool took = confirmUpdate(dtMs);
    mPredTick += static_cast<std::uint32_t>(mPredClock.add(dtMs));
    keepLead(took, dtMs);
    sendPredictedInput(in);
    if (!mPrediction.hasConfirmed()) {
        return;
    }

    // The round's or the match's result holds the server's world: so here.
    World shown;
    mLagging = mPredTick - mSeenTick > Prediction::kMaxReplayTicks;
    if (mServerMatch.holdsWorld() || !mPrediction.predict(mPredTick, shown)) {
        shown = mPrediction.confirmed();
    } else {
        const int own = mPrediction.ownSlot();
        if (isPlayerSlot(own)) {
            mPredictedOwn[mPredTick % mPredictedOwn.size()] = {mPredTick, shown.mPlayers[own].mX,
                                                               shown.mPlayers[own].mY};
        }
    }
    const bool newBoard = isNewBoard(world.mMap.mGrid, shown.mMap.mGrid);
    mEasing.apply(shown, newBoard);
    world = std::move(shown);
}

bool Session::confirmUpdate(int dtMs) {
    WorldUpdate update;
    std::uint32_t baseTick = 0;
    if (!mClient->pollUpdate(update, baseTick)) {
        mMsSinceLastSnapshot += dtMs;
        return false;
    }
    Map::Grid before;
    std::memcpy(before, mPrediction.confirmed().mMap.mGrid, sizeof before);
    const int own = mClient->slot();
    const Predicted& guess = mPredictedOwn[update.tick % mPredictedOwn.size()];
    if (guess.tick == update.tick && isPlayerSlot(own)) {
        const Player& sure = update.world.mPlayers[own];
        ++mComparedUpdates;
        if (std::fabs(sure.mX - guess.x) > 1.0f || std::fabs(sure.mY - guess.y) > 1.0f) {
            ++mCorrections;
        }
    }
    // Own input meant for this tick or before it, not applied yet: it came
    // late, and the lead grows.
    const bool held = mServerMatch.holdsWorld() || update.match.phase == Match::Phase::kRoundOver ||
                      update.match.phase == Match::Phase::kMatchOver;
    mPrediction.confirm(update.world, update.tick, update.lastInput, own);
    const bool late = !held && mPrediction.unappliedBefore(update.tick);
    mServerMatch.restore(update.match);
    mHasServerMatch = true;
    mSeenTick = update.tick;
    if (late) {
        mLateTicks = std::min(mLateTicks + 1, kMaxLateTicks);
        mMsSinceLate = 0;
    }
    followRoundTrip(baseTick);
    mMatchFollower.observe(
        mPrediction.confirmed().mPlayers, !mPrediction.confirmed().mMap.mExplosions.empty(),
        isNewBoard(before, mPrediction.confirmed().mMap.mGrid), mMsSinceLastSnapshot + dtMs);
    mMsSinceLastSnapshot = 0;
    return true;
}

void Session::followRoundTrip(std::uint32_t baseTick) {
    // A change is made against the newest update the server knew we had:
    // from our acknowledgement of it to this change is a round trip (plus
    // up to a frame at each end); the shortest of late is the one taken.
    const auto ack = std::find_if(mAckSentMs.begin(), mAckSentMs.end(),
                                  [&](const auto& a) { return a.first == baseTick; });
    if (baseTick == 0 || ack == mAckSentMs.end()) {
        return;
    }
    mRoundTrips.push_back(static_cast<int>(mClockMs - ack->second));
    if (mRoundTrips.size() > 64) {
        mRoundTrips.pop_front();
    }
    mRoundTripMs = *std::min_element(mRoundTrips.begin(), mRoundTrips.end());
}

void Session::keepLead(bool took, int dtMs) {
    mMsSinceLate += dtMs;
    if (mLateTicks > 0 && mMsSinceLate >= kLateDecayMs) {
        --mLateTicks;
        mMsSinceLate = 0;
    }
    const auto trip = static_cast<std::uint32_t>((mRoundTripMs + kNetTickMs - 1) / kNetTickMs);
    mLeadTicks = std::min(trip + kLeadMarginTicks + mLateTicks, Prediction::kMaxReplayTicks - 4);
    if (!mPrediction.hasConfirmed() || !took) {
        return;
    }
    // At each update the drawn tick is set against the server's: a tick
    // behind is caught up at once, a few ahead are taken back one a frame.
    const std::uint32_t want = mSeenTick + mLeadTicks;
    if (mPredTick < want || mPredTick > want + 8) {
        mPredTick = want;
    } else if (mPredTick > want + 2) {
        mPredTick -= 2;
    }
}

void Session::sendPredictedInput(const NetInputMsg& in) {
    NetInputMsg keys = in;
    if (mPendingBomb) {
        keys.bomb = 1;
    }
    // A change of keys never waits for the next tick: it takes the tick
    // after the last one sent, a tick early at most, which the lead takes
    // back at the next update.
    const bool changed = std::memcmp(&keys, &mSentKeys, sizeof keys) != 0;
    if (changed && mSeenTick != 0 && mPredTick <= mSentTick &&
        mSentTick + 1 - mSeenTick <= Prediction::kMaxReplayTicks) {
        mPredTick = mSentTick + 1;
    }
    if (mSeenTick == 0 || mPredTick <= mSentTick) {
        // No new tick this frame: a bomb tap waits for the next one.
        mPendingBomb = mPendingBomb || in.bomb != 0;
        return;
    }
    mPendingBomb = false;
    if (mAckSentMs.empty() || mAckSentMs.back().first != mSeenTick) {
        mAckSentMs.emplace_back(mSeenTick, mClockMs);
        if (mAckSentMs.size() > NetClient::kHeldUpdates) {
            mAckSentMs.pop_front();
        }
    }
    mClient->sendInput2(toInput2(keys, mPredTick, mSeenTick));
    mPrediction.sent(mPredTick, keys);
    mSentTick = mPredTick;
    mSentKeys = keys;
}
