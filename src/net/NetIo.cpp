// Deadline-bound socket calls, see NetIo.h.

#include "NetIo.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include <boost/asio/error.hpp>

namespace netio {
namespace {

int msUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
}

boost::system::error_code systemError(int err) {
    return boost::system::error_code(err, boost::system::system_category());
}

// Waits until fd is ready for events or the deadline passes; false on timeout
// or error (ec set).
bool waitFor(int fd, short events, Clock::time_point deadline, boost::system::error_code& ec) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, msUntil(deadline));
        if (r > 0) {
            return true;
        }
        if (r < 0 && errno != EINTR) {
            ec = systemError(errno);
            return false;
        }
        if (r == 0 && Clock::now() >= deadline) {
            ec = boost::asio::error::timed_out;
            return false;
        }
    }
}

}  // namespace

bool writeAllBy(int fd, const void* data, std::size_t n, Clock::time_point deadline,
                boost::system::error_code& ec) {
    const char* p = static_cast<const char*>(data);
    std::size_t sent = 0;
    while (sent < n) {
        const ssize_t r = ::send(fd, p + sent, n - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (r > 0) {
            sent += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            ec = systemError(errno);
            return false;
        }
        if (!waitFor(fd, POLLOUT, deadline, ec)) {
            return false;
        }
    }
    ec = {};
    return true;
}

bool readExactBy(int fd, void* data, std::size_t n, Clock::time_point deadline,
                 boost::system::error_code& ec) {
    char* p = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::recv(fd, p + got, n - got, MSG_DONTWAIT);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            continue;
        }
        if (r == 0) {
            ec = boost::asio::error::eof;
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            ec = systemError(errno);
            return false;
        }
        if (!waitFor(fd, POLLIN, deadline, ec)) {
            return false;
        }
    }
    ec = {};
    return true;
}

bool connectBy(boost::asio::ip::tcp::socket& socket, const boost::asio::ip::tcp::endpoint& to,
               Clock::time_point deadline, boost::system::error_code& ec) {
    if (socket.is_open()) {
        socket.close(ec);
    }
    socket.open(to.protocol(), ec);
    if (ec) {
        return false;
    }
    const int fd = socket.native_handle();
    socket.native_non_blocking(true, ec);
    if (ec) {
        return false;
    }
    int r = ::connect(fd, to.data(), static_cast<socklen_t>(to.size()));
    if (r != 0 && errno != EINPROGRESS && errno != EINTR) {
        ec = systemError(errno);
        return false;
    }
    if (r != 0) {
        if (!waitFor(fd, POLLOUT, deadline, ec)) {
            return false;
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
            err = errno;
        }
        if (err != 0) {
            ec = systemError(err);
            return false;
        }
    }
    socket.native_non_blocking(false, ec);
    return !ec;
}

void shutdownBoth(boost::asio::ip::tcp::socket& socket) {
    boost::system::error_code ignored;
    socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
}

}  // namespace netio
