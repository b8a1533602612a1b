/*
 * Forwards each TCP connection accepted on a free loopback port to the target loopback port,
 * holding every byte back for a delay. A background thread started by the constructor runs a poll
 * loop. On each pass it accepts new clients, uses take to read whatever bytes are waiting into a
 * per-direction queue stamped with a due time, and uses give to send the chunks whose time has
 * come. When one side closes, the remaining queued bytes are still delivered before that
 * direction's write half is shut down. The destructor stops and joins the thread before closing
 * any socket, because the thread uses mPipes without a lock.
 */
#pragma once
// A TCP link on loopback that holds every byte for a chosen time each way,
// give or take a jitter (order kept, as TCP would), between a client and
// the server behind it: the round trips of a real network, in process.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <thread>
#include <vector>

class DelayedLink {
public:
    using Clock = std::chrono::steady_clock;

    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back into
    // mPort. The thread is started last, once mListen and mPort are set.
    DelayedLink(std::uint16_t target, int delayMs, int jitterMs, unsigned seed = 1)
        : mTarget(target), mDelayMs(delayMs), mJitterMs(jitterMs), mRandom(seed) {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(0);
        ::bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(mListen, 8);
        socklen_t len = sizeof addr;
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len);
        mPort = ntohs(addr.sin_port);
        mThread = std::thread([this] { run(); });
    }
    // The sockets are closed only after the join, so run never polls or sends on a descriptor that
    // has already been closed.
    ~DelayedLink() {
        mStop = true;
        mThread.join();
        for (auto& pipe : mPipes) {
            closeFd(pipe->client);
            closeFd(pipe->server);
        }
        ::close(mListen);
    }
    DelayedLink(const DelayedLink&) = delete;
    DelayedLink& operator=(const DelayedLink&) = delete;

    // Clients connect to this port instead of the target.
    std::uint16_t port() const { return mPort; }

private:
    struct Chunk {
        Clock::time_point due;
        std::vector<char> bytes;
    };
    // One direction of a connection. lastDue is the latest due time handed out so far, so a new
    // chunk is never due before an earlier one.
    struct Way {
        std::deque<Chunk> queue;
        Clock::time_point lastDue{};
        bool ended = false;  // the sender closed; shut down once drained
        bool shut = false;
    };
    struct Pipe {
        int client = -1;
        int server = -1;
        Way up;    // client to server
        Way down;  // server to client
    };

    static sockaddr_in loopback(std::uint16_t port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return addr;
    }
    // Setting the descriptor to -1 makes a second call do nothing. Both the failed-accept path and
    // the destructor rely on this.
    static void closeFd(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // Turns off Nagle batching so that small writes are not held back any further than the chosen
    // delay.
    static void noDelay(int fd) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    // Pairs each accepted client with a fresh blocking connection to the target. If either step
    // fails, both descriptors are closed and no pipe is added.
    void accept() {
        auto pipe = std::make_unique<Pipe>();
        pipe->client = ::accept(mListen, nullptr, nullptr);
        pipe->server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(mTarget);
        if (pipe->client < 0 ||
            ::connect(pipe->server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            closeFd(pipe->client);
            closeFd(pipe->server);
            return;
        }
        noDelay(pipe->client);
        noDelay(pipe->server);
        mPipes.push_back(std::move(pipe));
    }

    // This is a non-blocking read of up to 64 KiB. A return of 0 (orderly close) or a real error
    // marks the direction ended, while EAGAIN leaves everything unchanged. With a delay of 50 and
    // a jitter of 10, ms falls in [40, 60], and it is clamped to 0 when the jitter exceeds the
    // delay. Suppose one chunk draws 60 and the next, taken 10 ms later, draws 40. Then max keeps
    // the second chunk due at the first one's time, so the bytes stay in order.
    void take(int from, Way& way) {
        char buf[65536];
        const ssize_t n = ::recv(from, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            way.ended = true;
            return;
        }
        if (n < 0) {
            return;
        }
        std::uniform_int_distribution<int> jitter(-mJitterMs, mJitterMs);
        const int ms = std::max(0, mDelayMs + (mJitterMs > 0 ? jitter(mRandom) : 0));
        const Clock::time_point due =
            std::max(way.lastDue, Clock::now() + std::chrono::milliseconds(ms));
        way.lastDue = due;
        way.queue.push_back({due, std::vector<char>(buf, buf + n)});
    }

    // Sends due chunks front first, looping over partial sends. A failed send drops the queue and
    // ends the direction. Once an ended direction is drained, shutting down the write half passes
    // the end of stream on to the other side; shut makes sure this happens only once.
    void give(int to, Way& way) {
        while (!way.queue.empty() && way.queue.front().due <= Clock::now()) {
            const std::vector<char>& bytes = way.queue.front().bytes;
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n =
                    ::send(to, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    way.queue.clear();
                    way.ended = true;
                    return;
                }
                sent += static_cast<std::size_t>(n);
            }
            way.queue.pop_front();
        }
        if (way.ended && way.queue.empty() && !way.shut) {
            ::shutdown(to, SHUT_WR);
            way.shut = true;
        }
    }

    // fds is rebuilt on every pass. Index 0 is the listener, and then pipe i uses 2i+1 for its
    // client and 2i+2 for its server. An ended direction gets fd -1, which poll ignores, so it is
    // never read again. The 1 ms poll timeout means due chunks leave soon after their time even
    // when nothing arrives.
    void run() {
        while (!mStop) {
            std::vector<pollfd> fds{{mListen, POLLIN, 0}};
            for (auto& pipe : mPipes) {
                fds.push_back({pipe->up.ended ? -1 : pipe->client, POLLIN, 0});
                fds.push_back({pipe->down.ended ? -1 : pipe->server, POLLIN, 0});
            }
            ::poll(fds.data(), fds.size(), 1);
            if (fds[0].revents & POLLIN) {
                accept();
            }
            for (std::size_t i = 0; i < mPipes.size(); ++i) {
                Pipe& pipe = *mPipes[i];
                // A pipe accepted on this pass has no entries in fds yet. For example, with one
                // new pipe and only the listener entry, 0*2+2 < 1 is false, so that pipe is only
                // given to, not read from.
                if (i * 2 + 2 < fds.size()) {
                    if (fds[i * 2 + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                        take(pipe.client, pipe.up);
                    }
                    if (fds[i * 2 + 2].revents & (POLLIN | POLLHUP | POLLERR)) {
                        take(pipe.server, pipe.down);
                    }
                }
                give(pipe.server, pipe.up);
                give(pipe.client, pipe.down);
            }
        }
    }

    std::uint16_t mTarget;
    int mDelayMs;
    int mJitterMs;
    std::mt19937 mRandom;
    int mListen = -1;
    std::uint16_t mPort = 0;
    // Atomic because the destructor writes it on another thread while run reads it.
    std::atomic<bool> mStop{false};
    std::vector<std::unique_ptr<Pipe>> mPipes;
    std::thread mThread;
};
