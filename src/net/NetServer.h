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
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "NetSlots.h"
#include "network.h"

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
    // A snapshot that a client does not take within this costs it its
    // connection, so one stalled peer never holds up the game.
    static constexpr int kSnapshotWriteTimeoutMs = 100;
    static constexpr int kReservationMs = NetSlots<SocketRef>::kReservationMs;

    explicit NetServer(std::uint16_t port);
    ~NetServer();

    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;

    // Both only before start.
    void setTimeSource(TimeSource now);
    void setHelloTimeoutMs(int ms);

    bool start();
    void stop();

    // The listening port; after start with port 0, the one the system chose.
    std::uint16_t port() const { return mPort; }

    NetInputMsg getInput(int slot);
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
    void broadcastSnapshot(const NetSnapshot& snap);

    void acceptLoop();
    void clientReadLoop(int slot, SocketRef connection, std::uint64_t generation);

private:
    struct PendingHello;

    Clock::time_point now() const { return mNow(); }
    void acceptOne(std::vector<PendingHello>& pending);
    void greet(SocketRef connection, const NetHelloMsg& hello);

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

    TimeSource mNow = [] { return Clock::now(); };
    int mHelloTimeoutMs = kHelloTimeoutMs;
};
