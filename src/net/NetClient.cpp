// The game client's connection, see NetClient.h.

#include "NetClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <random>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/read.hpp>

#include "NetIo.h"
#include "WholeFile.h"
#include "WorldDelta.h"
#include "morvax/mxDebug.h"

namespace {

using boost::asio::ip::tcp;

// Seeds a 64-bit generator from two 32-bit draws of random_device and draws from 1 upward, so a
// token is never 0, the value loadOrCreateToken reads as no token yet.
std::uint64_t makeToken() {
    std::random_device source;
    const std::uint64_t high = source();
    const std::uint64_t low = source();
    std::mt19937_64 generator((high << 32) | (low & 0xFFFFFFFFu));
    std::uniform_int_distribution<std::uint64_t> draw(1, UINT64_MAX);
    return draw(generator);
}

// The newest message the reader left, handed out once.
template <typename Msg>
bool takeOnce(std::mutex& mutex, bool& isNew, const Msg& latest, Msg& out) {
    // The flag is read and cleared under the reader's mutex, so each message is handed out at most
    // once; later calls return false until the reader stores another.
    std::lock_guard<std::mutex> lock(mutex);
    if (!isNew) {
        return false;
    }
    out = latest;
    isNew = false;
    return true;
}

// A whole update or a change against one held: the decoded update and its
// compared form. False for anything else, or a change against an update not
// held.
bool takeUpdateFrame(std::uint8_t type, const std::vector<std::uint8_t>& payload,
                     const std::deque<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& held,
                     WorldUpdate& update, std::vector<std::uint8_t>& compared,
                     std::uint32_t& baseTick) {
    // 0 marks an update that came whole.
    baseTick = 0;
    if (type == kNetFrameUpdate) {
        if (!decodeWorldUpdate(payload.data(), payload.size(), update)) {
            return false;
        }
        // The compared form is what readLoop2 holds as a base for later changes.
        compared = payload;
        toComparedForm(compared);
        return true;
    }
    if (type != kNetFrameDelta || !worldDeltaBase(payload.data(), payload.size(), baseTick)) {
        return false;
    }
    const auto base =
        std::find_if(held.begin(), held.end(), [&](const auto& h) { return h.first == baseTick; });
    std::uint32_t lastInput = 0;
    if (base == held.end() ||
        !applyWorldDelta(base->second, payload.data(), payload.size(), compared, lastInput)) {
        return false;
    }
    // Applying a change yields compared form. A copy is turned back into a whole update and
    // checked to hold at least the fixed part that stampLastInput writes into. It is then stamped
    // with the change's last input and decoded.
    std::vector<std::uint8_t> whole = compared;
    fromComparedForm(whole);
    if (whole.size() < kWorldUpdateFixedSize) {
        return false;
    }
    stampLastInput(whole.data(), lastInput);
    return decodeWorldUpdate(whole.data(), whole.size(), update);
}

}  // namespace

NetClient::NetClient() : mSocket(mIoContext) {}

NetClient::~NetClient() {
    disconnect();
}

// Loads at most once per client, since mToken stays set after the first call.
std::uint64_t NetClient::loadOrCreateToken() {
    if (mToken != 0) {
        return mToken;
    }
    {
        std::ifstream in(mTokenFile);
        std::uint64_t stored = 0;
        // A leading sign would wrap round; only plain digits count.
        in >> std::ws;
        // The first non-space character must be a digit and the number nonzero. A file holding "
        // 42" gives 42, while "-5", "0" or an empty file leads to a new token.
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

// Tries each endpoint in the order the lookup gave, all under the one deadline; ec keeps the last
// endpoint's error for the log and the failure text.
bool NetClient::connectSocket(const std::string& host, std::uint16_t port,
                              netio::Clock::time_point deadline) {
    boost::system::error_code ec;
    NameLookup::Endpoints endpoints;
    if (!mLookup.resolveBy(host, port, deadline, endpoints, ec)) {
        mxLog(MX_LOG_ERROR, "NetClient: resolve() failed: %s", ec.message().c_str());
        fail(Failure::kUnknownHost, ec.message());
        return false;
    }
    for (const tcp::endpoint& endpoint : endpoints) {
        if (netio::connectBy(mSocket, endpoint, deadline, ec)) {
            return true;
        }
    }
    boost::system::error_code ignored;
    mSocket.close(ignored);
    mxLog(MX_LOG_ERROR, "NetClient: connect() failed: %s", ec.message().c_str());
    fail(Failure::kUnreachable, ec.message());
    return false;
}

// Sends NetHello2 and reads the ack in two steps. Returns kFallBack only when the server closes
// the connection without answering.
NetClient::Offer NetClient::offerSecond(netio::Clock::time_point deadline) {
    const int fd = mSocket.native_handle();
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    boost::system::error_code ec;
    boost::system::error_code ignored;
    NetHello2 hello;
    hello.token = loadOrCreateToken();
    // Deltas are always asked for; the watch flag follows mWatch.
    hello.flags = kNetHelloDeltas | (mWatch ? kNetHelloWatch : 0);
    if (!netio::writeAllBy(fd, &hello, kNetHello2Size, deadline, ec)) {
        mxLog(MX_LOG_ERROR, "NetClient: hello write failed: %s", ec.message().c_str());
        fail(Failure::kUnreachable, ec.message());
        mSocket.close(ignored);
        return Offer::kFailed;
    }
    NetAck2 ack;
    // Only two bytes are read first, and ack.magic is checked on them before the rest is waited
    // for, because a server of the first protocol closes instead of answering.
    if (!netio::readExactBy(fd, &ack, 2, deadline, ec)) {
        mSocket.close(ignored);
        // Closed without a word: a server of the first protocol only.
        if (ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset) {
            mxLog(MX_LOG_INFO, "NetClient: server speaks the first protocol only, greeting again");
            return Offer::kFallBack;
        }
        // A timeout or any other read error is a failure, not a fall-back.
        mxLog(MX_LOG_ERROR, "NetClient: hello-ack read failed: %s", ec.message().c_str());
        fail(Failure::kWrongAnswer, ec.message());
        return Offer::kFailed;
    }
    // Thanks to &&, the rest of the ack is read only when the magic matched.
    const bool read =
        ack.magic == kNetMagic2 && netio::readExactBy(fd, reinterpret_cast<std::uint8_t*>(&ack) + 2,
                                                      kNetAck2Size - 2, deadline, ec);
    if (!read) {
        const std::string why = ack.magic != kNetMagic2 ? "wrong magic" : ec.message();
        mxLog(MX_LOG_ERROR, "NetClient: hello-ack read failed: %s", why.c_str());
        fail(Failure::kWrongAnswer, why);
        mSocket.close(ignored);
        return Offer::kFailed;
    }
    // ok of 0 is a refusal: a rules or protocol reason becomes kOtherRules, any other reason
    // kServerFull.
    if (ack.ok == 0) {
        if (ack.reason == static_cast<std::uint8_t>(NetRefusal::kRules) ||
            ack.reason == static_cast<std::uint8_t>(NetRefusal::kProtocol)) {
            mxLog(MX_LOG_ERROR, "NetClient: server plays other rules (version %d, ours %d)",
                  static_cast<int>(ack.rules), kRulesVersion);
            fail(Failure::kOtherRules, "");
        } else {
            mxLog(MX_LOG_ERROR, "NetClient: server rejected connection (full)");
            fail(Failure::kServerFull, "");
        }
        mSocket.close(ignored);
        return Offer::kFailed;
    }
    // Also true when the server sets watching for a client that did not ask to watch.
    if (mWatch != (ack.ok == kNetAckWatching)) {
        // A server that does not know watchers seated us: give the seat back.
        const std::vector<std::uint8_t> leave = netFrame(kNetFrameLeave, nullptr, 0);
        // Best effort: a failed write of the leave frame is ignored.
        netio::writeAllBy(fd, leave.data(), leave.size(), deadline, ignored);
        mxLog(MX_LOG_ERROR, "NetClient: server takes no watchers");
        fail(Failure::kWrongAnswer, "server takes no watchers");
        mSocket.close(ignored);
        return Offer::kFailed;
    }
    startReading(2, ack.ok == 2, ack.slot);
    return Offer::kPlaying;
}

bool NetClient::greetFirst(netio::Clock::time_point deadline) {
    const int fd = mSocket.native_handle();
    boost::system::error_code ec;
    boost::system::error_code ignored;
    NetHelloMsg hello;
    hello.token = loadOrCreateToken();
    if (!netio::writeAllBy(fd, &hello, kNetHelloMsgSize, deadline, ec)) {
        mxLog(MX_LOG_ERROR, "NetClient: hello write failed: %s", ec.message().c_str());
        fail(Failure::kUnreachable, ec.message());
        mSocket.close(ignored);
        return false;
    }
    NetHelloAck ack;
    // The first protocol's ack is read whole in one step.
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
    startReading(1, ack.ok == 2, ack.slot);
    return true;
}

void NetClient::startReading(int protocol, bool resumed, int slot) {
    mLastAckResumed = resumed;
    mProtocol = protocol;
    // A watcher has no slot and keeps -1.
    mSlot = mWatch ? -1 : slot;
    if (mWatch) {
        mxLog(MX_LOG_INFO, "NetClient: watching");
    } else {
        mxLog(MX_LOG_INFO, "NetClient: %s as slot %d", mLastAckResumed ? "resumed" : "connected",
              slot);
    }
    {
        // Nothing of an earlier connection is handed out for this one.
        std::lock_guard<std::mutex> lock(mMutex);
        mHasNewSnapshot = false;
        mHasNewUpdate = false;
    }
    // Set before the thread starts, since both read loops run only while it is true.
    mConnected.store(true);
    mReadThread = std::thread(protocol == 2 ? &NetClient::readLoop2 : &NetClient::readLoop, this);
}

bool NetClient::connectTo(const std::string& host, std::uint16_t port) {
    // The reader of an earlier connection lets go of the socket before it is
    // opened anew.
    disconnect();
    mLastFailure = Failure::kNone;
    mLastErrorText.clear();
    // One deadline covers the lookup, connect and greeting and, after a fall-back, the second
    // connect and greeting.
    const auto deadline = netio::Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    if (!connectSocket(host, port, deadline)) {
        return false;
    }
    // Watching is offered only through the second protocol, so a watcher offers it even when
    // mOfferSecond is off.
    if (mOfferSecond || mWatch) {
        const Offer offer = offerSecond(deadline);
        if (offer != Offer::kFallBack) {
            return offer == Offer::kPlaying;
        }
        if (mWatch) {
            mxLog(MX_LOG_ERROR, "NetClient: server takes no watchers");
            fail(Failure::kWrongAnswer, "server takes no watchers");
            return false;
        }
        // offerSecond closed the socket on fall-back, so the first protocol needs a new
        // connection.
        if (!connectSocket(host, port, deadline)) {
            return false;
        }
    }
    return greetFirst(deadline);
}

void NetClient::disconnect() {
    // Clearing the flag and shutting the socket down make a reader blocked in read return and
    // leave its loop, so the join below can finish.
    mConnected.store(false);
    if (mSocket.is_open()) {
        netio::shutdownBoth(mSocket);
    }
    // With no reader running, as after a failed connect, only the close remains.
    if (mReadThread.joinable()) {
        mReadThread.join();
    }
    // Closed only once the reader has let go of it.
    boost::system::error_code ignored;
    mSocket.close(ignored);
}

void NetClient::sendInput(const NetInputMsg& input) {
    // Writes only for the first protocol; the second sends inputs as frames through sendInput2.
    if (!mConnected.load() || mProtocol != 1) {
        return;
    }
    boost::system::error_code ec;
    const auto deadline = netio::Clock::now() + std::chrono::milliseconds(kInputWriteTimeoutMs);
    if (!netio::writeAllBy(mSocket.native_handle(), &input, kNetInputMsgSize, deadline, ec)) {
        // A write that fails or misses its deadline marks the connection lost; closing the socket
        // is left to disconnect.
        mConnected.store(false);
    }
}

void NetClient::sendFrame(const std::vector<std::uint8_t>& frame) {
    if (!mConnected.load() || mProtocol != 2) {
        return;
    }
    boost::system::error_code ec;
    const auto deadline = netio::Clock::now() + std::chrono::milliseconds(kInputWriteTimeoutMs);
    if (!netio::writeAllBy(mSocket.native_handle(), frame.data(), frame.size(), deadline, ec)) {
        mConnected.store(false);
    }
}

void NetClient::sendInput2(const NetInput2& input) {
    sendFrame(netFrame(kNetFrameInput, &input, kNetInput2Size));
}

void NetClient::sendLeave() {
    sendFrame(netFrame(kNetFrameLeave, nullptr, 0));
}

void NetClient::sendAck(std::uint32_t tick) {
    // The acked tick travels as a NetU32 payload.
    const NetU32 seen = tick;
    sendFrame(netFrame(kNetFrameAck, &seen, sizeof seen));
}

bool NetClient::pollUpdate(WorldUpdate& out) {
    return takeOnce(mMutex, mHasNewUpdate, mLatestUpdate, out);
}

// Like the other pollUpdate, but also gives the base tick the update was built on, 0 when it came
// whole.
bool NetClient::pollUpdate(WorldUpdate& out, std::uint32_t& baseTick) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mHasNewUpdate) {
        return false;
    }
    out = mLatestUpdate;
    baseTick = mLatestBase;
    mHasNewUpdate = false;
    return true;
}

bool NetClient::pollSnapshot(NetSnapshot& out) {
    return takeOnce(mMutex, mHasNewSnapshot, mLatestSnapshot, out);
}

void NetClient::readLoop() {
    while (mConnected.load()) {
        NetSnapshot snap;
        boost::system::error_code ec;
        boost::asio::read(mSocket, boost::asio::buffer(&snap, kNetSnapshotSize), ec);
        // Any read error, including the one the shutdown in disconnect causes, marks the
        // connection lost and ends the thread.
        if (ec) {
            mConnected.store(false);
            return;
        }
        // A snapshot with another magic is skipped; the next read still takes the following
        // kNetSnapshotSize bytes.
        if (snap.magic != kNetMagic) {
            continue;
        }
        // Only the newest snapshot is kept; one not yet polled is overwritten.
        std::lock_guard<std::mutex> lock(mMutex);
        mLatestSnapshot = snap;
        mHasNewSnapshot = true;
    }
}

void NetClient::readLoop2() {
    std::vector<std::uint8_t> payload;
    // The latest updates taken, in compared form, as bases for changes: more
    // than the server keeps, so any base it names is here.
    std::deque<std::pair<std::uint32_t, std::vector<std::uint8_t>>> held;
    while (mConnected.load()) {
        NetFrameHeader header;
        boost::system::error_code ec;
        boost::asio::read(mSocket, boost::asio::buffer(&header, kNetFrameHeaderSize), ec);
        if (!ec) {
            // The payload length comes from the header, and the buffer is reused across frames.
            payload.resize(header.length);
            boost::asio::read(mSocket, boost::asio::buffer(payload), ec);
        }
        WorldUpdate update;
        std::vector<std::uint8_t> compared;
        std::uint32_t baseTick = 0;
        // A server out of step is not found again: the connection counts as lost.
        if (ec || !takeUpdateFrame(header.type, payload, held, update, compared, baseTick)) {
            // Reached on read errors, on frame types other than whole updates and changes, and on
            // changes whose base is not held.
            mConnected.store(false);
            return;
        }
        // At kHeldUpdates, the oldest held update is dropped before the newest is added.
        if (held.size() >= kHeldUpdates) {
            held.pop_front();
        }
        // Held by the update's own tick, the key a later change names as its base.
        held.emplace_back(update.tick, std::move(compared));
        std::lock_guard<std::mutex> lock(mMutex);
        mLatestUpdate = std::move(update);
        // Published under the mutex; an update not yet polled is replaced by this one.
        mLatestBase = baseTick;
        mHasNewUpdate = true;
    }
}
