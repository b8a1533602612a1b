#pragma once
// Reads and writes with a deadline on a socket whose other operations block.
// The socket itself stays in blocking mode (a reader thread may be blocked on
// it); each call here asks the system not to wait (MSG_DONTWAIT) and waits for
// readiness with poll, so no call outlasts its deadline.

#include <chrono>
#include <cstddef>

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace netio {

using Clock = std::chrono::steady_clock;

// Writes all n bytes before the deadline. On failure ec holds the reason
// (timed_out when the deadline passed) and part of the data may have gone.
bool writeAllBy(int fd, const void* data, std::size_t n, Clock::time_point deadline,
                boost::system::error_code& ec);

// Reads exactly n bytes before the deadline; eof when the peer closed first.
bool readExactBy(int fd, void* data, std::size_t n, Clock::time_point deadline,
                 boost::system::error_code& ec);

// Connects the socket (opened here for the endpoint's protocol) before the
// deadline; the socket is left in blocking mode.
bool connectBy(boost::asio::ip::tcp::socket& socket, const boost::asio::ip::tcp::endpoint& to,
               Clock::time_point deadline, boost::system::error_code& ec);

// Shuts down both directions; a reader blocked on the socket then returns.
// Closing is left to the socket's owner, so no thread ever reads a descriptor
// that has been closed and reused.
void shutdownBoth(boost::asio::ip::tcp::socket& socket);

}  // namespace netio
