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

#include "NameLookup.h"
#include "network.h"

class NetClient {
public:
    // connectTo gives up after this long in all (name, connect, greeting),
    // so a reconnect attempt holds up the frame loop at most this long.
    static constexpr int kConnectTimeoutMs = 2000;
    // An input the server does not take within this counts as a failed write.
    static constexpr int kInputWriteTimeoutMs = 100;
    static constexpr const char* kTokenFile = "zindrel_session.token";

    NetClient();
    ~NetClient();

    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    bool connectTo(const std::string& host, std::uint16_t port);
    // Why the last connectTo failed, for a player to read, and the system's words.
    enum class Failure { kNone, kUnknownHost, kUnreachable, kWrongAnswer, kServerFull };
    Failure lastFailure() const { return mLastFailure; }
    const std::string& lastErrorText() const { return mLastErrorText; }
    void disconnect();
    void sendInput(const NetInputMsg& input);
    bool pollSnapshot(NetSnapshot& out);
    bool isConnected() const { return mConnected.load(); }
    std::uint64_t loadOrCreateToken();
    // Where the token is kept; kTokenFile in the working directory unless set.
    void setTokenFile(const std::string& path) { mTokenFile = path; }
    void readLoop();

private:
    void fail(Failure failure, const std::string& text);

    boost::asio::io_context mIoContext;
    boost::asio::ip::tcp::socket mSocket;
    NameLookup mLookup;
    std::thread mReadThread;
    std::atomic<bool> mConnected{false};
    std::uint64_t mToken = 0;
    std::string mTokenFile = kTokenFile;
    bool mLastAckResumed = false;
    Failure mLastFailure = Failure::kNone;
    std::string mLastErrorText;
    std::mutex mMutex;
    NetSnapshot mLatestSnapshot;
    bool mHasNewSnapshot = false;
};
