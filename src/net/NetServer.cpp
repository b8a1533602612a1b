// The game server's sockets and threads, see NetServer.h.

#include "NetServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include <boost/asio/read.hpp>

#include "NetIo.h"
#include "Protocol2.h"
#include "WorldDelta.h"
#include "WorldUpdate.h"
#include "morvax/mxDebug.h"

namespace {

using boost::asio::ip::tcp;

// The accept thread wakes at least this often to expire silent peers.
constexpr int kAcceptPollMs = 100;
// After a failed accept (no descriptors left, for instance) the listening
// socket stays readable; a short pause keeps the thread from spinning.
constexpr int kAcceptRetryPauseMs = 50;
constexpr int kWakeConnectTimeoutMs = 500;

netio::Clock::time_point afterMs(int ms) {
    return netio::Clock::now() + std::chrono::milliseconds(ms);
}

// Small frames of the second protocol go out at once, not when Nagle's
// algorithm has gathered more.
void sendAtOnce(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

// A connection accepted but not yet greeted: its hello arrives piece by piece.
struct NetServer::PendingHello {
    SocketRef socket;
    std::uint8_t bytes[kNetHello2Size] = {};
    std::size_t got = 0;
    netio::Clock::time_point deadline;
};

NetServer::NetServer(std::uint16_t port) : mAcceptor(mIoContext), mPort(port) {}

NetServer::~NetServer() {
    stop();
}

void NetServer::setTimeSource(TimeSource now) {
    if (!mRunning.load() && now) {
        mNow = std::move(now);
    }
}

void NetServer::setHelloTimeoutMs(int ms) {
    if (!mRunning.load()) {
        mHelloTimeoutMs = ms;
    }
}

void NetServer::setDiscoveryPort(std::uint16_t port) {
    if (!mRunning.load()) {
        mDiscoveryPort = port;
    }
}

void NetServer::setHostPlays(bool plays) {
    if (!mRunning.load()) {
        mHostPlays = plays;
    }
}

void NetServer::openDiscovery() {
    if (mDiscoveryPort == 0) {
        return;
    }
    char host[256] = "";
    if (::gethostname(host, sizeof host - 1) != 0) {
        host[0] = '\0';
    }
    std::random_device random;
    mListing.instance = random();
    mListing.port = mPort;
    mListing.protocols = kSpeaksFirst | kSpeaksSecond;
    mListing.rules = static_cast<std::uint16_t>(kRulesVersion);
    mListing.name = hostNameForListing(host);

    // Every server on this machine shares the port: broadcast queries reach
    // them all.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(mDiscoveryPort);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        mxLog(MX_LOG_ERROR, "NetServer: searches go unanswered, UDP port %d: %s",
              static_cast<int>(mDiscoveryPort), std::strerror(errno));
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    mDiscoveryFd = fd;
    mxLog(MX_LOG_INFO, "NetServer: answering searches on UDP port %d",
          static_cast<int>(mDiscoveryPort));
}

GameListing NetServer::listing() const {
    GameListing listing = mListing;
    listing.port = mPort;
    std::lock_guard<std::mutex> lock(mMutex);
    int players = mHostPlays ? 1 : 0;
    int free = 0;
    for (int slot = 1; slot < kNetPlayerSlots; ++slot) {
        const NetSlotState state = mSlots.state(slot, now());
        free += state == NetSlotState::Free ? 1 : 0;
        players += state == NetSlotState::Free ? 0 : 1;
    }
    int watchers = 0;
    for (const Watcher& watcher : mWatchers) {
        watchers += watcher.connection ? 1 : 0;
    }
    listing.players = static_cast<std::uint8_t>(players);
    listing.freeSlots = static_cast<std::uint8_t>(free);
    listing.watcherRoom = static_cast<std::uint8_t>(kMaxWatchers - watchers);
    return listing;
}

void NetServer::answerSearches() {
    std::uint8_t buffer[kDiscoveryQuerySize];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        // A longer datagram is cut to the query's size, which is all a query needs.
        const ssize_t n = ::recvfrom(mDiscoveryFd, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n < 0) {
            return;
        }
        std::uint32_t nonce = 0;
        if (!parseDiscoveryQuery(buffer, static_cast<std::size_t>(n), nonce)) {
            continue;
        }
        const auto nowMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
        if (!mSearchLimit.allow(ntohl(from.sin_addr.s_addr), nowMs)) {
            continue;
        }
        const std::vector<std::uint8_t> reply = encodeDiscoveryReply(listing(), nonce);
        ::sendto(mDiscoveryFd, reply.data(), reply.size(), MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&from), fromSize);
    }
}

bool NetServer::start() {
    if (mRunning.load()) {
        return true;
    }
    const tcp::endpoint endpoint(tcp::v4(), mPort);
    boost::system::error_code ec;
    mAcceptor.open(endpoint.protocol(), ec);
    if (ec) {
        mxLog(MX_LOG_ERROR, "NetServer: open() failed: %s", ec.message().c_str());
        return false;
    }
    boost::system::error_code ignored;
    mAcceptor.set_option(tcp::acceptor::reuse_address(true), ignored);
    mAcceptor.bind(endpoint, ec);
    if (ec) {
        mxLog(MX_LOG_ERROR, "NetServer: bind() failed: %s", ec.message().c_str());
        mAcceptor.close(ignored);
        return false;
    }
    mAcceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec) {
        mxLog(MX_LOG_ERROR, "NetServer: listen() failed: %s", ec.message().c_str());
        mAcceptor.close(ignored);
        return false;
    }
    if (mPort == 0) {
        mPort = mAcceptor.local_endpoint(ignored).port();
    }
    // The accept thread waits in poll, so that it can greet several peers
    // at once and no silent one holds up the rest.
    mAcceptor.non_blocking(true, ignored);
    openDiscovery();
    mRunning.store(true);
    mAcceptThread = std::thread(&NetServer::acceptLoop, this);
    return true;
}

void NetServer::stop() {
    if (!mRunning.exchange(false)) {
        return;
    }
    {
        // A connection of our own wakes the accept thread.
        boost::asio::io_context wakeContext;
        tcp::socket wake(wakeContext);
        boost::system::error_code ignored;
        netio::connectBy(wake, tcp::endpoint(boost::asio::ip::address_v4::loopback(), mPort),
                         afterMs(kWakeConnectTimeoutMs), ignored);
        wake.close(ignored);
    }
    if (mAcceptThread.joinable()) {
        mAcceptThread.join();
    }
    boost::system::error_code ignored;
    mAcceptor.close(ignored);
    if (mDiscoveryFd >= 0) {
        ::close(mDiscoveryFd);
        mDiscoveryFd = -1;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (int slot = 0; slot < kNetPlayerSlots; ++slot) {
            if (mSlots.isConnected(slot)) {
                netio::shutdownBoth(*mSlots.connection(slot));
            }
        }
        for (Watcher& watcher : mWatchers) {
            if (watcher.connection) {
                netio::shutdownBoth(*watcher.connection);
            }
        }
    }
    for (std::thread& reader : mClientThreads) {
        if (reader.joinable()) {
            reader.join();
        }
    }
    for (std::thread& reader : mWatcherThreads) {
        if (reader.joinable()) {
            reader.join();
        }
    }
    // The readers have let go; the sockets close here, before the context.
    std::lock_guard<std::mutex> lock(mMutex);
    for (int slot = 0; slot < kNetPlayerSlots; ++slot) {
        mSlots.drop(slot, now());
    }
    for (Watcher& watcher : mWatchers) {
        watcher.connection.reset();
    }
}

NetInputMsg NetServer::getInput(int slot) {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSlots.input(slot);
}

NetInputMsg NetServer::inputForTick(int slot, std::uint32_t tick) {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSlots.inputForTick(slot, tick);
}

int NetServer::slotProtocol(int slot) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSlots.protocol(slot);
}

int NetServer::watcherCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    int count = 0;
    for (const Watcher& watcher : mWatchers) {
        count += watcher.connection ? 1 : 0;
    }
    return count;
}

bool NetServer::hasClientOf(int protocol) const {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const Watcher& watcher : mWatchers) {
        if (protocol == 2 && watcher.connection) {
            return true;
        }
    }
    for (int slot = 1; slot < kNetPlayerSlots; ++slot) {
        if (mSlots.isConnected(slot) && mSlots.protocol(slot) == protocol) {
            return true;
        }
    }
    return false;
}

bool NetServer::isSlotConnected(int slot) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSlots.isConnected(slot);
}

int NetServer::msSinceLastInput(int slot) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSlots.msSinceLastInput(slot, now());
}

NetSlotState NetServer::slotState(int slot) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSlots.state(slot, now());
}

int NetServer::msSinceDisconnected(int slot) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSlots.msSinceDisconnected(slot, now());
}

void NetServer::disconnectSlot(int slot) {
    SocketRef socket;
    {
        // The slot is a ghost from now on, not only once its reader has
        // noticed: the engine, asking in the same frame, must see the
        // reservation and not take the slot for free.
        std::lock_guard<std::mutex> lock(mMutex);
        socket = mSlots.drop(slot, now());
    }
    // The reader sees its read fail, logs and ends.
    if (socket) {
        netio::shutdownBoth(*socket);
    }
}

int NetServer::cutIfIdle(int slot, int limitMs) {
    SocketRef socket;
    int idle = -1;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        idle = mSlots.cutIfIdle(slot, limitMs, now(), socket);
    }
    if (socket) {
        netio::shutdownBoth(*socket);
    }
    return idle;
}

bool NetServer::pump(SendQueue& queue, Socket& socket, const char* who, int number) {
    if (!queue.flush(socket.native_handle(), now())) {
        return false;
    }
    if (queue.stalledFor(now(), kPeerStallMs)) {
        mxLog(MX_LOG_INFO, "NetServer: %s %d takes nothing for %d ms, dropped", who, number,
              kPeerStallMs);
        return false;
    }
    return true;
}

void NetServer::flushSlot(int slot) {
    if (!mSlots.isConnected(slot)) {
        return;
    }
    Socket& socket = *mSlots.connection(slot);
    if (pump(mQueues[slot], socket, "client on slot", slot)) {
        return;
    }
    // Its reader ends on the shut-down socket; the slot counts as a ghost
    // from now on.
    netio::shutdownBoth(socket);
    mSlots.drop(slot, now());
    mQueues[slot].clear(now());
}

void NetServer::sendToSlot(int slot, SendQueue::Message message) {
    mQueues[slot].push(std::move(message), now());
    flushSlot(slot);
}

void NetServer::dropWatcher(int index) {
    Watcher& watcher = mWatchers[index];
    if (watcher.connection) {
        netio::shutdownBoth(*watcher.connection);
    }
    watcher.connection.reset();
    watcher.queue.clear(now());
}

void NetServer::flushWatchers() {
    for (int i = 0; i < kMaxWatchers; ++i) {
        Watcher& watcher = mWatchers[i];
        if (watcher.connection && !pump(watcher.queue, *watcher.connection, "watcher", i + 1)) {
            dropWatcher(i);
        }
    }
}

void NetServer::broadcastSnapshot(const NetSnapshot& snap) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&snap);
    std::lock_guard<std::mutex> lock(mMutex);
    for (int slot = 1; slot < kNetPlayerSlots; ++slot) {
        if (mSlots.isConnected(slot) && mSlots.protocol(slot) == 1) {
            sendToSlot(slot, SendQueue::Message(bytes, bytes + kNetSnapshotSize));
        } else {
            flushSlot(slot);
        }
    }
    flushWatchers();
}

SendQueue::Message NetServer::updateFor(bool deltas, std::uint32_t acked, std::uint32_t lastInput,
                                        const std::vector<std::uint8_t>& payload,
                                        const std::vector<std::uint8_t>& compared) {
    const std::vector<std::uint8_t>* base = deltas ? sentAt(acked) : nullptr;
    if (base != nullptr) {
        encodeWorldDelta(acked, lastInput, *base, compared, mDeltaBytes);
        if (mDeltaBytes.size() < payload.size()) {
            return netFrame(kNetFrameDelta, mDeltaBytes.data(), mDeltaBytes.size());
        }
    }
    SendQueue::Message frame = netFrame(kNetFrameUpdate, payload.data(), payload.size());
    stampLastInput(frame.data() + kNetFrameHeaderSize, lastInput);
    return frame;
}

void NetServer::broadcastUpdate(const std::vector<std::uint8_t>& payload) {
    if (payload.size() < kWorldUpdateFixedSize || payload.size() > kWorldUpdateMaxSize) {
        return;
    }
    std::vector<std::uint8_t> compared = payload;
    toComparedForm(compared);
    const std::uint32_t tick = payloadTick(payload);
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mSent.empty() && tick <= mSent.back().first) {
        mSent.clear();
        mSlots.forgetAcks();
        for (Watcher& watcher : mWatchers) {
            watcher.acked = 0;
        }
    }
    for (int slot = 1; slot < kNetPlayerSlots; ++slot) {
        if (!mSlots.isConnected(slot) || mSlots.protocol(slot) != 2 || mQueues[slot].full()) {
            // A client whose queue is full misses this one: the next
            // change against what it acknowledged still brings it up to date.
            flushSlot(slot);
            continue;
        }
        sendToSlot(slot, updateFor(mSlots.takesDeltas(slot), mSlots.acked(slot),
                                   mSlots.lastApplied(slot), payload, compared));
    }
    for (int i = 0; i < kMaxWatchers; ++i) {
        Watcher& watcher = mWatchers[i];
        if (!watcher.connection) {
            continue;
        }
        const auto idle =
            std::chrono::duration_cast<std::chrono::milliseconds>(now() - watcher.lastSign).count();
        if (idle > kWatcherIdleMs) {
            mxLog(MX_LOG_INFO, "NetServer: watcher %d timed out after %d ms idle", i + 1,
                  static_cast<int>(idle));
            dropWatcher(i);
            continue;
        }
        if (!watcher.queue.full()) {
            watcher.queue.push(updateFor(watcher.deltas, watcher.acked, 0, payload, compared),
                               now());
        }
        if (!pump(watcher.queue, *watcher.connection, "watcher", i + 1)) {
            dropWatcher(i);
        }
    }
    if (mSent.size() >= kKeptUpdates) {
        mSent.pop_front();
    }
    mSent.emplace_back(tick, std::move(compared));
}

const std::vector<std::uint8_t>* NetServer::sentAt(std::uint32_t tick) const {
    for (const auto& sent : mSent) {
        if (sent.first == tick) {
            return &sent.second;
        }
    }
    return nullptr;
}

void NetServer::acceptLoop() {
    std::vector<PendingHello> pending;
    while (mRunning.load()) {
        std::vector<pollfd> fds;
        fds.push_back(pollfd{mAcceptor.native_handle(), POLLIN, 0});
        for (const PendingHello& p : pending) {
            fds.push_back(pollfd{p.socket->native_handle(), POLLIN, 0});
        }
        if (mDiscoveryFd >= 0) {
            fds.push_back(pollfd{mDiscoveryFd, POLLIN, 0});
        }
        const int r = ::poll(fds.data(), fds.size(), kAcceptPollMs);
        if (!mRunning.load()) {
            break;
        }
        if (r < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kAcceptRetryPauseMs));
        }
        if (mDiscoveryFd >= 0 && fds.back().revents != 0) {
            answerSearches();
        }

        std::vector<PendingHello> waiting;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            PendingHello& p = pending[i];
            // The magic comes first and tells how long the hello is; no
            // byte past the hello is read here.
            std::size_t need = netHelloSize(p.bytes, p.got);
            if (fds[i + 1].revents != 0 && need > p.got) {
                const ssize_t n =
                    ::recv(p.socket->native_handle(), p.bytes + p.got, need - p.got, MSG_DONTWAIT);
                if (n == 0 ||
                    (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    continue;  // gone before greeting: closed silently
                }
                if (n > 0) {
                    p.got += static_cast<std::size_t>(n);
                }
                need = netHelloSize(p.bytes, p.got);
            }
            if (need == 0) {
                continue;  // neither protocol: closed unanswered
            }
            if (p.got == need && need == kNetHelloMsgSize) {
                NetHelloMsg hello;
                netDecode(p.bytes, hello);
                greet(p.socket, hello);
                continue;
            }
            if (p.got == need && need == kNetHello2Size) {
                NetHello2 hello;
                std::memcpy(&hello, p.bytes, sizeof hello);
                greet2(p.socket, hello);
                continue;
            }
            if (netio::Clock::now() < p.deadline) {
                waiting.push_back(std::move(p));
            }
        }
        pending = std::move(waiting);

        if (fds[0].revents != 0) {
            acceptOne(pending);
        }
    }
    // Peers still waiting to be greeted are closed as their sockets go.
}

void NetServer::acceptOne(std::vector<PendingHello>& pending) {
    auto socket = std::make_shared<Socket>(mIoContext);
    boost::system::error_code ec;
    mAcceptor.accept(*socket, ec);
    if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again) {
        return;
    }
    if (!mRunning.load()) {
        return;
    }
    if (ec) {
        mxLog(MX_LOG_INFO, "NetServer: accept() failed: %s", ec.message().c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(kAcceptRetryPauseMs));
        return;
    }
    if (pending.size() >= static_cast<std::size_t>(kMaxPendingHellos)) {
        pending.erase(pending.begin());
    }
    PendingHello p;
    p.socket = std::move(socket);
    p.deadline = afterMs(mHelloTimeoutMs);
    pending.push_back(std::move(p));
}

void NetServer::greet(SocketRef connection, const NetHelloMsg& hello) {
    const int fd = connection->native_handle();
    const std::uint64_t token = hello.token;
    NetHelloAck ack;
    bool resumed = false;
    int slot = -1;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        slot = mSlots.choose(token, now(), resumed);
        if (slot > 0) {
            // The acknowledgement goes out before the slot is registered, so
            // no snapshot can overtake it. A fresh socket takes 4 bytes at
            // once; a failed write ends the connection through its reader.
            ack.ok = resumed ? 2 : 1;
            ack.slot = static_cast<std::uint8_t>(slot);
            boost::system::error_code ignored;
            netio::writeAllBy(fd, &ack, kNetHelloAckSize, afterMs(kAckWriteTimeoutMs), ignored);
            generation = mSlots.admit(slot, connection, token, now());
            mQueues[slot].clear(now());
        }
    }
    if (slot < 0) {
        boost::system::error_code ignored;
        netio::writeAllBy(fd, &ack, kNetHelloAckSize, afterMs(kAckWriteTimeoutMs), ignored);
        mxLog(MX_LOG_INFO, "NetServer: server full, rejecting connection");
        netio::shutdownBoth(*connection);
        return;
    }
    mxLog(MX_LOG_INFO, "NetServer: client %s on slot %d", resumed ? "resumed" : "connected", slot);
    startReader(slot, std::move(connection), generation, 1);
}

void NetServer::greet2(SocketRef connection, const NetHello2& hello) {
    const int fd = connection->native_handle();
    sendAtOnce(fd);
    NetAck2 ack;
    NetRefusal refusal = netRefusalFor(hello);
    if (refusal == NetRefusal::kNone && (hello.flags & kNetHelloWatch) != 0) {
        greetWatcher(std::move(connection), hello);
        return;
    }
    bool resumed = false;
    int slot = -1;
    std::uint64_t generation = 0;
    if (refusal == NetRefusal::kNone) {
        std::lock_guard<std::mutex> lock(mMutex);
        slot = mSlots.choose(hello.token, now(), resumed);
        if (slot > 0) {
            // As for the first protocol: the answer before any update.
            ack.ok = resumed ? 2 : 1;
            ack.slot = static_cast<std::uint8_t>(slot);
            boost::system::error_code ignored;
            netio::writeAllBy(fd, &ack, kNetAck2Size, afterMs(kAckWriteTimeoutMs), ignored);
            const bool deltas = (hello.flags & kNetHelloDeltas) != 0;
            generation = mSlots.admit(slot, connection, hello.token, now(), 2, deltas);
            mQueues[slot].clear(now());
        } else {
            refusal = NetRefusal::kFull;
        }
    }
    if (slot < 0) {
        ack.reason = static_cast<std::uint8_t>(refusal);
        boost::system::error_code ignored;
        netio::writeAllBy(fd, &ack, kNetAck2Size, afterMs(kAckWriteTimeoutMs), ignored);
        if (refusal == NetRefusal::kFull) {
            mxLog(MX_LOG_INFO, "NetServer: server full, rejecting connection");
        } else {
            mxLog(MX_LOG_INFO,
                  "NetServer: refusing a client of protocol %d, rules %d (ours: %d, rules %d)",
                  static_cast<int>(hello.protocol), static_cast<int>(hello.rules),
                  static_cast<int>(kNetProtocol2), kRulesVersion);
        }
        netio::shutdownBoth(*connection);
        return;
    }
    mxLog(MX_LOG_INFO, "NetServer: client %s on slot %d", resumed ? "resumed" : "connected", slot);
    startReader(slot, std::move(connection), generation, 2);
}

void NetServer::greetWatcher(SocketRef connection, const NetHello2& hello) {
    const int fd = connection->native_handle();
    NetAck2 ack;
    int index = -1;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (int i = 0; i < kMaxWatchers && index < 0; ++i) {
            if (!mWatchers[i].connection) {
                index = i;
            }
        }
        if (index >= 0) {
            // As for a player: the answer before any update.
            ack.ok = kNetAckWatching;
            boost::system::error_code ignored;
            netio::writeAllBy(fd, &ack, kNetAck2Size, afterMs(kAckWriteTimeoutMs), ignored);
            Watcher& watcher = mWatchers[index];
            watcher.connection = connection;
            watcher.generation = generation = ++mWatcherGenerations;
            watcher.queue.clear(now());
            watcher.acked = 0;
            watcher.deltas = (hello.flags & kNetHelloDeltas) != 0;
            watcher.lastSign = now();
        }
    }
    if (index < 0) {
        ack.reason = static_cast<std::uint8_t>(NetRefusal::kFull);
        boost::system::error_code ignored;
        netio::writeAllBy(fd, &ack, kNetAck2Size, afterMs(kAckWriteTimeoutMs), ignored);
        mxLog(MX_LOG_INFO, "NetServer: %d watchers already, rejecting a watcher", kMaxWatchers);
        netio::shutdownBoth(*connection);
        return;
    }
    mxLog(MX_LOG_INFO, "NetServer: watcher %d connected", index + 1);
    // A dropped watcher's reader ends on its shut-down socket: a short wait.
    if (mWatcherThreads[index].joinable()) {
        mWatcherThreads[index].join();
    }
    mWatcherThreads[index] =
        std::thread(&NetServer::watcherReadLoop, this, index, std::move(connection), generation);
}

void NetServer::watcherReadLoop(int index, SocketRef connection, std::uint64_t generation) {
    const auto ours = [&] {
        return mWatchers[index].generation == generation && mWatchers[index].connection;
    };
    while (mRunning.load()) {
        NetFrameHeader header;
        boost::system::error_code ec;
        boost::asio::read(*connection, boost::asio::buffer(&header, kNetFrameHeaderSize), ec);
        if (ec) {
            break;
        }
        if (!netWatcherFrameValid(header)) {
            mxLog(MX_LOG_INFO, "NetServer: watcher %d sent a frame of type %d, %d bytes: dropped",
                  index + 1, static_cast<int>(header.type), static_cast<int>(header.length));
            break;
        }
        if (header.type == kNetFrameLeave) {
            std::lock_guard<std::mutex> lock(mMutex);
            if (ours()) {
                mxLog(MX_LOG_INFO, "NetServer: watcher %d left", index + 1);
                dropWatcher(index);
            }
            return;
        }
        NetU32 seen;
        boost::asio::read(*connection, boost::asio::buffer(&seen, sizeof seen), ec);
        if (ec) {
            break;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        if (ours()) {
            mWatchers[index].acked = std::max<std::uint32_t>(mWatchers[index].acked, seen);
            mWatchers[index].lastSign = now();
        }
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (ours()) {
        mxLog(MX_LOG_INFO, "NetServer: watcher %d disconnected", index + 1);
        dropWatcher(index);
    }
}

void NetServer::startReader(int slot, SocketRef connection, std::uint64_t generation,
                            int protocol) {
    // The slot's previous reader has seen its socket shut down (or is about
    // to end on its own), so this wait is short.
    if (mClientThreads[slot].joinable()) {
        mClientThreads[slot].join();
    }
    mClientThreads[slot] =
        std::thread(protocol == 2 ? &NetServer::clientReadLoop2 : &NetServer::clientReadLoop, this,
                    slot, std::move(connection), generation);
}

void NetServer::clientReadLoop(int slot, SocketRef connection, std::uint64_t generation) {
    while (mRunning.load()) {
        NetInputMsg msg;
        boost::system::error_code ec;
        boost::asio::read(*connection, boost::asio::buffer(&msg, kNetInputMsgSize), ec);
        if (ec) {
            break;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mSlots.storeInput(slot, generation, msg, now());
    }
    std::lock_guard<std::mutex> lock(mMutex);
    // A newer connection of the slot is not ours to clear or report.
    if (mSlots.endReader(slot, generation, connection, now())) {
        mxLog(MX_LOG_INFO, "NetServer: client on slot %d disconnected, reserved for reconnect",
              slot);
    }
}

void NetServer::clientReadLoop2(int slot, SocketRef connection, std::uint64_t generation) {
    bool left = false;
    while (mRunning.load() && !left) {
        NetFrameHeader header;
        boost::system::error_code ec;
        boost::asio::read(*connection, boost::asio::buffer(&header, kNetFrameHeaderSize), ec);
        if (ec) {
            break;
        }
        if (!netClientFrameValid(header)) {
            // A stream out of step is never found again: this client goes,
            // the others play on.
            mxLog(MX_LOG_INFO, "NetServer: slot %d sent a frame of type %d, %d bytes: dropped",
                  slot, static_cast<int>(header.type), static_cast<int>(header.length));
            break;
        }
        if (header.type == kNetFrameLeave) {
            SocketRef gone;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                gone = mSlots.leave(slot, generation, now());
                if (gone) {
                    mxLog(MX_LOG_INFO, "NetServer: client on slot %d left, slot free", slot);
                }
            }
            if (gone) {
                netio::shutdownBoth(*gone);
            }
            left = true;
            break;
        }
        NetInput2 input;
        boost::asio::read(*connection, boost::asio::buffer(&input, kNetInput2Size), ec);
        if (ec) {
            break;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mSlots.storeInput2(slot, generation, input.tick, toInputMsg(input), now());
        mSlots.storeAck(slot, generation, input.seenTick);
    }
    if (left) {
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSlots.endReader(slot, generation, connection, now())) {
        mxLog(MX_LOG_INFO, "NetServer: client on slot %d disconnected, reserved for reconnect",
              slot);
    }
}
