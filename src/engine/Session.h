#pragma once
// Who the game is played with, chosen once at start: alone at this machine,
// as a server for clients, or as a client of a server. The session owns the
// peer, a client's connection state and its count of the server's match; the
// engine asks it what the network says and does what the world needs.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FixedTick.h"
#include "Match.h"
#include "NetMode.h"
#include "Prediction.h"
#include "network.h"

class NetClient;
class NetServer;
class Storage;
class World;

struct SessionConfig {
    NetMode mode = NET_MODE_LOCAL;
    std::string host;  // the server a client connects to
    std::uint16_t port = kDefaultNetPort;
    // The computer plays every slot that nobody plays.
    bool aiFillEmptySlots = false;
    // Slots the computer leaves alone even so: a game from the menu keeps
    // them for a pad or has them switched off.
    std::array<bool, kPlayerSlots> aiSkipsSlot{};
    // A client offers the second protocol first (and falls back to the
    // first when the server closes unanswered).
    bool offerSecondProtocol = false;
    // A client joins as a watcher: never seated, no input.
    bool watch = false;
    // A person plays at the server's screen (not so without a window); a
    // search for games counts them among the players.
    bool hostPlays = true;
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Before the game starts, or from the menu between games.
    void configure(const SessionConfig& config) { mConfig = config; }
    void setMode(NetMode mode) { mConfig.mode = mode; }
    void setHost(const std::string& host) { mConfig.host = host; }
    void setPort(std::uint16_t port) { mConfig.port = port; }
    void setAiFillEmptySlots(bool fill) { mConfig.aiFillEmptySlots = fill; }
    void setAiSkipsSlot(const std::array<bool, kPlayerSlots>& skips) {
        mConfig.aiSkipsSlot = skips;
    }
    const SessionConfig& config() const { return mConfig; }
    NetMode mode() const { return mConfig.mode; }
    bool isServer() const { return mConfig.mode == NET_MODE_SERVER; }
    bool isClient() const { return mConfig.mode == NET_MODE_CLIENT; }
    bool isLocal() const { return mConfig.mode == NET_MODE_LOCAL; }
    bool watching() const { return isClient() && mConfig.watch; }
    bool aiFillsEmptySlots() const { return mConfig.aiFillEmptySlots; }
    bool aiSkipsSlot(int slot) const {
        return isPlayerSlot(slot) && mConfig.aiSkipsSlot[static_cast<std::size_t>(slot)];
    }

    // Listens or connects as configured. A server that cannot listen or a
    // client that cannot connect falls back to local play, except when
    // fallBack is false (a headless server): then it returns false.
    bool start(const Storage& storage, bool fallBack);
    // The server stops its threads and the client disconnects.
    void stop();
    // A peer that is already listening or connected (the menu's join, a
    // test's server on a clock of its own).
    void adopt(std::unique_ptr<NetClient> client);
    void adopt(std::unique_ptr<NetServer> server);

    NetServer* server() { return mServer.get(); }
    NetClient* client() { return mClient.get(); }
    const NetClient* client() const { return mClient.get(); }

    // ---- Server
    // What the network does to a remote slot this step: the server cuts an
    // idle connection; a connected client takes the slot, a gone one leaves it.
    // connected says whether a client steers the slot in this step.
    enum class SlotChange { kNone, kSeat, kLeave };
    struct SlotTurn {
        SlotChange change = SlotChange::kNone;
        bool connected = false;
    };
    SlotTurn serveSlot(int slot, const World& world);
    // The newest input of the slot's client.
    NetInputMsg remoteInput(int slot);
    // The slot's input for the step of the given tick (each numbered input
    // of a second-protocol client once, in order).
    NetInputMsg remoteInput(int slot, std::uint32_t tick);
    void broadcast(const World& world);
    // Snapshots to first-protocol clients; to second-protocol clients the
    // whole world, its match and the tick, once per new tick.
    void broadcast(const World& world, const Match& match, std::uint32_t tick);

    // ---- Client
    // One step: reconnects after a lost connection, else sends the input that
    // gather fills and applies the newest snapshot to the world.
    void clientStep(World& world, int dtMs, const std::function<void(NetInputMsg&)>& gather);
    bool connectionLost() const { return mConnectionLost; }
    int reconnectRetryMs() const { return mReconnectRetryMs; }
    int msSinceLastSnapshot() const { return mMsSinceLastSnapshot; }
    const MatchFollower& matchFollower() const { return mMatchFollower; }
    // The server's own match, once a second-protocol update has told it.
    const Match* serverMatch() const { return mHasServerMatch ? &mServerMatch : nullptr; }
    // The tick of the newest update taken; 0 before the first.
    std::uint32_t seenTick() const { return mSeenTick; }

    // ---- A second-protocol client's prediction
    // The world of the newest update, as the server has it at seenTick.
    const World& confirmedWorld() const { return mPrediction.confirmed(); }
    // The tick drawn: the confirmed one plus the lead.
    std::uint32_t predictedTick() const { return mPredTick; }
    std::uint32_t leadTicks() const { return mLeadTicks; }
    // The shortest round trip seen lately (an input's acknowledgement to the
    // change made against it), in ms; 0 before the first.
    int roundTripMs() const { return mRoundTripMs; }
    // More than Prediction::kMaxReplayTicks ahead: the confirmed world is shown.
    bool lagging() const { return mLagging; }
    // Updates whose tick had been predicted, and those among them where the
    // own ant stood more than 1 px from where the prediction had it.
    int comparedUpdates() const { return mComparedUpdates; }
    int corrections() const { return mCorrections; }

    // Server: a connected slot silent for longer than this is cut off (its
    // reservation's length is the server's). Client: a connection without a
    // snapshot for longer than this counts as lost; attempts come this far apart.
    static constexpr int kNetIdleTimeoutMs = 5000;
    static constexpr int kSnapshotTimeoutMs = 5000;
    static constexpr int kReconnectIntervalMs = 2000;

    // A predicting client stays this many ticks ahead beyond the round trip,
    // for jitter and the frames' phase; more after an input came late.
    static constexpr std::uint32_t kLeadMarginTicks = 2;
    static constexpr std::uint32_t kMaxLateTicks = 8;
    static constexpr int kLateDecayMs = 3000;

private:
    void reconnect(int dtMs);
    bool takeSnapshot(World& world);
    bool takeUpdate(World& world);
    // Puts in place what the server sent this frame, unpredicted (an update
    // or a snapshot), and follows the match from it.
    void showWhatCame(World& world, int dtMs, bool update);
    void predictStep(World& world, int dtMs, const NetInputMsg& in);
    bool confirmUpdate(int dtMs);
    void followRoundTrip(std::uint32_t baseTick);
    void keepLead(bool took, int dtMs);
    void sendPredictedInput(const NetInputMsg& in);
    void forgetPrediction();

    SessionConfig mConfig;
    std::unique_ptr<NetServer> mServer;
    std::unique_ptr<NetClient> mClient;
    int mMsSinceLastSnapshot = 0;
    bool mConnectionLost = false;
    int mReconnectRetryMs = 0;
    MatchFollower mMatchFollower;
    Match mServerMatch;
    bool mHasServerMatch = false;
    std::uint32_t mSeenTick = 0;
    std::uint32_t mSentTick = 0;
    NetInputMsg mSentKeys;
    // A second-protocol client: the confirmed world and the drawn one.
    Prediction mPrediction;
    AntEasing mEasing;
    FixedTick mPredClock;
    std::uint32_t mPredTick = 0;
    std::uint32_t mLeadTicks = 4;
    std::uint32_t mLateTicks = 0;
    int mMsSinceLate = 0;
    int mRoundTripMs = 0;
    bool mLagging = false;
    long long mClockMs = 0;
    bool mPendingBomb = false;
    std::deque<std::pair<std::uint32_t, long long>> mAckSentMs;
    std::deque<int> mRoundTrips;
    struct Predicted {
        std::uint32_t tick = 0;
        float x = 0;
        float y = 0;
    };
    std::array<Predicted, 64> mPredictedOwn{};
    int mComparedUpdates = 0;
    int mCorrections = 0;
    // Server: the last tick sent to second-protocol clients.
    std::uint32_t mUpdatedTick = 0;
    std::vector<std::uint8_t> mUpdateBytes;
};
