#pragma once
// The network side of a server game: listens on one TCP port, admits up to
// three remote players into slots 1 to 3, keeps each slot's latest input and
// its arrival time, keeps a slot reserved for its client's token for 30 s
// after the connection ends (a ghost slot) and writes every snapshot to all
// connected clients. It decides nothing about the game: the engine polls it
// each frame.
//
// Threads: the accept thread (greetings), one reader thread per connected
// slot, and the caller's thread for every public operation. mMutex guards the
// slot table.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "Discovery.h"
#include "NetSlots.h"
#include "SendQueue.h"
#include "network.h"
#include "network2.h"

class NetServer {
public:
    using Clock = std::chrono::steady_clock;
    using Socket = boost::asio::ip::tcp::socket;
    using SocketRef = std::shared_ptr<Socket>;
    // Where the server reads the time; the monotonic clock unless a test
    // sets another before start.
    using TimeSource = std::function<Clock::time_point()>;

    // A peer gets this long to send its hello; meanwhile others are greeted.
    static constexpr int kHelloTimeoutMs = 2000;
    // Greetings waiting at once; a further connection pushes out the oldest.
    static constexpr int kMaxPendingHellos = 16;
    // The greeting's answer goes to a fresh socket, which takes it at once.
    static constexpr int kAckWriteTimeoutMs = 100;
    // A client whose queue of outgoing messages stays full this long is
    // dropped; until then it misses the messages that do not fit.
    static constexpr int kPeerStallMs = 2000;
    // Updates kept as bases for changes: about half a second. A client
    // whose acknowledgement is older gets a whole update.
    static constexpr std::size_t kKeptUpdates = 32;
    // Watchers besides the player slots; one more is refused as full.
    static constexpr int kMaxWatchers = 16;
    // A watcher that acknowledges nothing for this long is cut off.
    static constexpr int kWatcherIdleMs = 5000;
    static constexpr int kReservationMs = NetSlots<SocketRef>::kReservationMs;

    explicit NetServer(std::uint16_t port);
    ~NetServer();

    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;

    // Both only before start.
    void setTimeSource(TimeSource now);
    void setHelloTimeoutMs(int ms);
    // Where searches for games are answered (0: nowhere); kDiscoveryPort
    // unless a test sets another.
    void setDiscoveryPort(std::uint16_t port);
    // Whether a person plays at the server's own screen, counted among the
    // players a search is told of.
    void setHostPlays(bool plays);

    bool start();
    void stop();

    // The listening port; after start with port 0, the one the system chose.
    std::uint16_t port() const { return mPort; }

    NetInputMsg getInput(int slot);
    // The slot's input for the step of this tick: a second-protocol client's
    // next numbered input (each applied once), a first-protocol client's latest.
    NetInputMsg inputForTick(int slot, std::uint32_t tick);
    // The protocol the slot's client speaks (1 or 2).
    int slotProtocol(int slot) const;
    bool isSlotConnected(int slot) const;
    NetSlotState slotState(int slot) const;
    int msSinceLastInput(int slot) const;
    int msSinceDisconnected(int slot) const;
    // Ends the slot's connection; the slot is a ghost (or free) at once.
    void disconnectSlot(int slot);
    // Ends the slot's connection if its latest input is older than limitMs,
    // found and done under one lock. Returns how old the input was, or -1
    // when the slot was not cut.
    int cutIfIdle(int slot, int limitMs);
    // To first-protocol clients only.
    void broadcastSnapshot(const NetSnapshot& snap);
    // To second-protocol clients only: an encoded update payload
    // (WorldUpdate.h), stamped per client with its last applied input; to a
    // client that takes them, as the change against the newest update it
    // acknowledged while that is still kept, else whole. Ticks only grow.
    void broadcastUpdate(const std::vector<std::uint8_t>& payload);
    // Connected watchers.
    int watcherCount() const;
    // True when some connected client speaks the given protocol (watchers
    // speak the second).
    bool hasClientOf(int protocol) const;
    // What a search for games is told now.
    GameListing listing() const;

    void acceptLoop();
    void clientReadLoop(int slot, SocketRef connection, std::uint64_t generation);
    void clientReadLoop2(int slot, SocketRef connection, std::uint64_t generation);
    void watcherReadLoop(int index, SocketRef connection, std::uint64_t generation);

private:
    struct PendingHello;

    Clock::time_point now() const { return mNow(); }
    void acceptOne(std::vector<PendingHello>& pending);
    void openDiscovery();
    // Answers the queries that came, each source at most ten a second.
    void answerSearches();
    void greet(SocketRef connection, const NetHelloMsg& hello);
    void greet2(SocketRef connection, const NetHello2& hello);
    void greetWatcher(SocketRef connection, const NetHello2& hello);
    void startReader(int slot, SocketRef connection, std::uint64_t generation, int protocol);
    // Under the lock: queues a message for a connected slot (left out when
    // its queue is full) and sends what its socket takes; a broken socket or
    // a queue stalled too long drops the slot.
    void sendToSlot(int slot, SendQueue::Message message);
    void flushSlot(int slot);
    // Under the lock: sends what the socket takes; false when the peer is to
    // go (a broken socket, or a queue full for too long: logged as who).
    bool pump(SendQueue& queue, Socket& socket, const char* who, int number);
    // The update for one client: the change against what it acknowledged
    // when it takes changes and that is kept and smaller, else whole.
    SendQueue::Message updateFor(bool deltas, std::uint32_t acked, std::uint32_t lastInput,
                                 const std::vector<std::uint8_t>& payload,
                                 const std::vector<std::uint8_t>& compared);
    void flushWatchers();
    // Under the lock: ends a watcher's connection (its reader then ends).
    void dropWatcher(int index);
    // A kept update (compared form, WorldDelta.h) by its tick, or null.
    const std::vector<std::uint8_t>* sentAt(std::uint32_t tick) const;

    boost::asio::io_context mIoContext;
    boost::asio::ip::tcp::acceptor mAcceptor;
    std::uint16_t mPort;
    std::atomic<bool> mRunning{false};
    std::thread mAcceptThread;
    std::thread mClientThreads[kNetPlayerSlots];

    // Guards the slot table: connections, latest inputs and their times,
    // tokens, disconnect times and generations.
    mutable std::mutex mMutex;
    NetSlots<SocketRef> mSlots;
    SendQueue mQueues[kNetPlayerSlots];
    // The latest updates sent, oldest first, by tick.
    std::deque<std::pair<std::uint32_t, std::vector<std::uint8_t>>> mSent;
    std::vector<std::uint8_t> mDeltaBytes;

    // Watchers, under mMutex; their reader threads only on the accept thread
    // and in stop.
    struct Watcher {
        SocketRef connection;  // empty: free
        std::uint64_t generation = 0;
        SendQueue queue;
        std::uint32_t acked = 0;
        bool deltas = false;
        Clock::time_point lastSign{};
    };
    Watcher mWatchers[kMaxWatchers];
    std::uint64_t mWatcherGenerations = 0;
    std::thread mWatcherThreads[kMaxWatchers];

    // Searches, on the accept thread; the listing's constant parts are set in start.
    int mDiscoveryFd = -1;
    std::uint16_t mDiscoveryPort = kDiscoveryPort;
    bool mHostPlays = false;
    GameListing mListing;
    DiscoveryRateLimit mSearchLimit;

    TimeSource mNow = [] { return Clock::now(); };
    int mHelloTimeoutMs = kHelloTimeoutMs;
};
