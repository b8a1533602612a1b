#pragma once
// Helpers for the network tests: a hand-driven peer on a loopback socket that
// can send any bytes, a capture of the log, and waiting for a condition with
// a generous deadline (the machine may be busy; nothing here times anything).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "LogCapture.h"
#include "morvax/mxDebug.h"
#include "network.h"

namespace nettest {

constexpr auto kPatience = std::chrono::seconds(20);

inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One TCP connection to 127.0.0.1, or the accepted end of one.
class RawPeer {
public:
    RawPeer() = default;
    explicit RawPeer(int fd) : mFd(fd) {}
    ~RawPeer() { close(); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    RawPeer(RawPeer&& other) noexcept : mFd(other.mFd) { other.mFd = -1; }

    bool connect(std::uint16_t port) {
        close();
        mFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return mFd >= 0 && ::connect(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    bool send(const void* data, std::size_t n) {
        return ::send(mFd, data, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
    }
    template <typename Msg>
    bool sendMsg(const Msg& msg) {
        return send(&msg, sizeof msg);
    }
    bool hello(std::uint64_t token) {
        NetHelloMsg msg;
        msg.token = token;
        return sendMsg(msg);
    }
    // Reads exactly n bytes; false on end of stream, error or no data in time.
    bool read(void* data, std::size_t n, std::chrono::milliseconds patience = kPatience) {
        char* p = static_cast<char*>(data);
        std::size_t got = 0;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (got < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd pfd{mFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            const ssize_t r = ::recv(mFd, p + got, n - got, 0);
            if (r <= 0) {
                return false;
            }
            got += static_cast<std::size_t>(r);
        }
        return true;
    }
    NetHelloAck readAck() {
        NetHelloAck ack;
        ack.magic = 0;
        read(&ack, sizeof ack);
        return ack;
    }
    // True once the other side has closed: whatever it sent before, a read
    // comes to the end of the stream.
    bool closedByPeer(std::chrono::milliseconds patience = kPatience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        char buf[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd pfd{mFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            if (::recv(mFd, buf, sizeof buf, 0) <= 0) {
                return true;
            }
        }
    }
    // True while the connection is open and nothing is waiting to be read.
    bool openAndQuiet() {
        char byte;
        const ssize_t r = ::recv(mFd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    void shutdownWrite() { ::shutdown(mFd, SHUT_WR); }
    void close() {
        if (mFd >= 0) {
            ::close(mFd);
            mFd = -1;
        }
    }
    int fd() const { return mFd; }

private:
    int mFd = -1;
};

// A listening socket on a free loopback port, for playing the server.
class RawListener {
public:
    RawListener() {
        mFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(mFd, 8);
        socklen_t len = sizeof addr;
        ::getsockname(mFd, reinterpret_cast<sockaddr*>(&addr), &len);
        mPort = ntohs(addr.sin_port);
    }
    ~RawListener() { ::close(mFd); }
    std::uint16_t port() const { return mPort; }
    // The next connection, or an empty peer when none comes in time.
    RawPeer accept(std::chrono::milliseconds patience = kPatience) {
        pollfd pfd{mFd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(patience.count())) <= 0) {
            return RawPeer();
        }
        return RawPeer(::accept(mFd, nullptr, nullptr));
    }

private:
    int mFd = -1;
    std::uint16_t mPort = 0;
};

using ::LogCapture;

}  // namespace nettest
