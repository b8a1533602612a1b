#pragma once
// Name lookups with a deadline. The system's lookup has none, so it runs on a
// thread of its own that may outlive the wait. Such threads never pile up:
// while one runs, the next request waits for it (and takes its answer when it
// asked for the same name) instead of starting another. IPv4 only, since the
// server listens on IPv4 alone: an IPv6 address first in the answer could
// otherwise use up the whole connect budget.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

class NameLookup {
public:
    using Clock = std::chrono::steady_clock;
    using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;
    // A blocking lookup of the IPv4 endpoints of host and port.
    using Resolver = std::function<boost::system::error_code(const std::string& host,
                                                             std::uint16_t port, Endpoints& out)>;

    // The system's resolver.
    NameLookup();
    explicit NameLookup(Resolver resolver);

    // The endpoints of host (a name or a dotted IPv4 address) and port; false
    // with ec set when there are none, or timed_out when the deadline came
    // first.
    bool resolveBy(const std::string& host, std::uint16_t port, Clock::time_point deadline,
                   Endpoints& out, boost::system::error_code& ec);

private:
    struct Pending;

    std::shared_ptr<Pending> start(const std::string& host, std::uint16_t port);
    bool take(Endpoints& out, boost::system::error_code& ec);

    Resolver mResolver;
    // The lookup thread still running, or finished but not yet taken.
    std::shared_ptr<Pending> mPending;
};
