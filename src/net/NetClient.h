#pragma once
// Ties a client game to a server: greets it with a session token that
// survives restarts (so a reconnect gets the old player back), sends the
// local input once per frame and keeps the latest snapshot, received on a
// reader thread of its own, for the engine to pick up once.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "NetIo.h"

#include "NameLookup.h"
#include "WorldUpdate.h"
#include "network.h"
#include "network2.h"

class NetClient {
public:
    // connectTo gives up after this long in all (name, connect, greeting),
    // so a reconnect attempt holds up the frame loop at most this long.
    static constexpr int kConnectTimeoutMs = 2000;
    // An input the server does not take within this counts as a failed write.
    static constexpr int kInputWriteTimeoutMs = 100;
    // Updates held as bases for the server's changes; more than it keeps.
    static constexpr std::size_t kHeldUpdates = 64;
    static constexpr const char* kTokenFile = "zindrel_session.token";

    NetClient();
    ~NetClient();

    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    // Offer the second protocol first on every connectTo; a server that
    // closes unanswered is greeted again with the first. Off unless set.
    void setOfferSecondProtocol(bool offer) { mOfferSecond = offer; }
    // Join as a watcher: never seated, no input. Needs a server that admits
    // watchers; any other fails connectTo. Off unless set.
    void setWatch(bool watch) { mWatch = watch; }
    bool watching() const { return mWatch; }
    bool connectTo(const std::string& host, std::uint16_t port);
    // The protocol of the current (or last) connection: 1 or 2.
    int protocol() const { return mProtocol; }
    // The slot the server gave this client at the last handshake; -1 before.
    int slot() const { return mSlot; }
    // Why the last connectTo failed, for a player to read, and the system's words.
    enum class Failure {
        kNone,
        kUnknownHost,
        kUnreachable,
        kWrongAnswer,
        kServerFull,
        kOtherRules
    };
    Failure lastFailure() const { return mLastFailure; }
    const std::string& lastErrorText() const { return mLastErrorText; }
    void disconnect();
    void sendInput(const NetInputMsg& input);
    bool pollSnapshot(NetSnapshot& out);
    // Second protocol: the keys meant for a tick, the farewell (the slot is
    // free at once; the connection ends), and the newest update once.
    void sendInput2(const NetInput2& input);
    void sendLeave();
    // A watcher's acknowledgement of the newest update it took.
    void sendAck(std::uint32_t tick);
    bool pollUpdate(WorldUpdate& out);
    // The same, with the tick of the update it changed (0: it came whole).
    bool pollUpdate(WorldUpdate& out, std::uint32_t& baseTick);
    bool isConnected() const { return mConnected.load(); }
    std::uint64_t loadOrCreateToken();
    // Where the token is kept; kTokenFile in the working directory unless set.
    void setTokenFile(const std::string& path) { mTokenFile = path; }
    void readLoop();
    void readLoop2();

private:
    enum class Offer { kPlaying, kFallBack, kFailed };
    void fail(Failure failure, const std::string& text);
    bool connectSocket(const std::string& host, std::uint16_t port,
                       netio::Clock::time_point deadline);
    Offer offerSecond(netio::Clock::time_point deadline);
    bool greetFirst(netio::Clock::time_point deadline);
    void startReading(int protocol, bool resumed, int slot);
    void sendFrame(const std::vector<std::uint8_t>& frame);

    boost::asio::io_context mIoContext;
    boost::asio::ip::tcp::socket mSocket;
    NameLookup mLookup;
    std::thread mReadThread;
    std::atomic<bool> mConnected{false};
    std::uint64_t mToken = 0;
    std::string mTokenFile = kTokenFile;
    bool mLastAckResumed = false;
    int mSlot = -1;
    Failure mLastFailure = Failure::kNone;
    std::string mLastErrorText;
    bool mOfferSecond = false;
    bool mWatch = false;
    int mProtocol = 1;
    std::mutex mMutex;
    NetSnapshot mLatestSnapshot;
    bool mHasNewSnapshot = false;
    WorldUpdate mLatestUpdate;
    std::uint32_t mLatestBase = 0;
    bool mHasNewUpdate = false;
};
