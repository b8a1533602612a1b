// The game client's connection, see NetClient.h.

#include "NetClient.h"

#include <cctype>
#include <fstream>
#include <random>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/read.hpp>

#include "NetIo.h"
#include "WholeFile.h"
#include "morvax/mxDebug.h"

namespace {

using boost::asio::ip::tcp;

std::uint64_t makeToken() {
    std::random_device source;
    const std::uint64_t high = source();
    const std::uint64_t low = source();
    std::mt19937_64 generator((high << 32) | (low & 0xFFFFFFFFu));
    std::uniform_int_distribution<std::uint64_t> draw(1, UINT64_MAX);
    return draw(generator);
}

}  // namespace

NetClient::NetClient() : mSocket(mIoContext) {}

NetClient::~NetClient() {
    disconnect();
}

std::uint64_t NetClient::loadOrCreateToken() {
    if (mToken != 0) {
        return mToken;
    }
    {
        std::ifstream in(mTokenFile);
        std::uint64_t stored = 0;
        // A leading sign would wrap round; only plain digits count.
        in >> std::ws;
        if (in && std::isdigit(in.peek()) && (in >> stored) && stored != 0) {
            mToken = stored;
            return mToken;
        }
    }
    const std::uint64_t token = makeToken();
    // Failures are silent: the token then lives in memory for this run.
    writeFileReplacingQuietly(mTokenFile, std::to_string(token));
    mToken = token;
    return mToken;
}

void NetClient::fail(Failure failure, const std::string& text) {
    mLastFailure = failure;
    mLastErrorText = text;
}

bool NetClient::connectTo(const std::string& host, std::uint16_t port) {
    // The reader of an earlier connection lets go of the socket before it is
    // opened anew.
    disconnect();
    mLastFailure = Failure::kNone;
    mLastErrorText.clear();
    const auto deadline = netio::Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    boost::system::error_code ec;
    NameLookup::Endpoints endpoints;
    if (!mLookup.resolveBy(host, port, deadline, endpoints, ec)) {
        mxLog(MX_LOG_ERROR, "NetClient: resolve() failed: %s", ec.message().c_str());
        fail(Failure::kUnknownHost, ec.message());
        return false;
    }
    boost::system::error_code ignored;
    bool connected = false;
    for (const tcp::endpoint& endpoint : endpoints) {
        if (netio::connectBy(mSocket, endpoint, deadline, ec)) {
            connected = true;
            break;
        }
    }
    if (!connected) {
        mSocket.close(ignored);
        mxLog(MX_LOG_ERROR, "NetClient: connect() failed: %s", ec.message().c_str());
        fail(Failure::kUnreachable, ec.message());
        return false;
    }
    const int fd = mSocket.native_handle();
    NetHelloMsg hello;
    hello.token = loadOrCreateToken();
    if (!netio::writeAllBy(fd, &hello, kNetHelloMsgSize, deadline, ec)) {
        mxLog(MX_LOG_ERROR, "NetClient: hello write failed: %s", ec.message().c_str());
        fail(Failure::kUnreachable, ec.message());
        mSocket.close(ignored);
        return false;
    }
    NetHelloAck ack;
    const bool read = netio::readExactBy(fd, &ack, kNetHelloAckSize, deadline, ec);
    if (!read || ack.magic != kNetMagic) {
        const std::string why = read ? "wrong magic" : ec.message();
        mxLog(MX_LOG_ERROR, "NetClient: hello-ack read failed: %s", why.c_str());
        fail(Failure::kWrongAnswer, why);
        mSocket.close(ignored);
        return false;
    }
    if (ack.ok == 0) {
        mxLog(MX_LOG_ERROR, "NetClient: server rejected connection (full)");
        fail(Failure::kServerFull, "");
        mSocket.close(ignored);
        return false;
    }
    mLastAckResumed = ack.ok == 2;
    mxLog(MX_LOG_INFO, "NetClient: %s as slot %d", mLastAckResumed ? "resumed" : "connected",
          static_cast<int>(ack.slot));
    {
        // No snapshot of an earlier connection is handed out for this one.
        std::lock_guard<std::mutex> lock(mMutex);
        mHasNewSnapshot = false;
    }
    mConnected.store(true);
    mReadThread = std::thread(&NetClient::readLoop, this);
    return true;
}

void NetClient::disconnect() {
    mConnected.store(false);
    if (mSocket.is_open()) {
        netio::shutdownBoth(mSocket);
    }
    if (mReadThread.joinable()) {
        mReadThread.join();
    }
    // Closed only once the reader has let go of it.
    boost::system::error_code ignored;
    mSocket.close(ignored);
}

void NetClient::sendInput(const NetInputMsg& input) {
    if (!mConnected.load()) {
        return;
    }
    boost::system::error_code ec;
    const auto deadline = netio::Clock::now() + std::chrono::milliseconds(kInputWriteTimeoutMs);
    if (!netio::writeAllBy(mSocket.native_handle(), &input, kNetInputMsgSize, deadline, ec)) {
        mConnected.store(false);
    }
}

bool NetClient::pollSnapshot(NetSnapshot& out) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mHasNewSnapshot) {
        return false;
    }
    out = mLatestSnapshot;
    mHasNewSnapshot = false;
    return true;
}

void NetClient::readLoop() {
    while (mConnected.load()) {
        NetSnapshot snap;
        boost::system::error_code ec;
        boost::asio::read(mSocket, boost::asio::buffer(&snap, kNetSnapshotSize), ec);
        if (ec) {
            mConnected.store(false);
            return;
        }
        if (snap.magic != kNetMagic) {
            continue;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mLatestSnapshot = snap;
        mHasNewSnapshot = true;
    }
}
