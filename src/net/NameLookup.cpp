// Name lookups on a helper thread, see NameLookup.h.

#include "NameLookup.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>

namespace {

using boost::asio::ip::tcp;

// Blocks in the system resolver on an io_context of its own and asks for IPv4 only; the endpoints
// found are appended to out, and the resolver's error is returned as it is.
boost::system::error_code systemResolve(const std::string& host, std::uint16_t port,
                                        NameLookup::Endpoints& out) {
    boost::asio::io_context context;
    tcp::resolver resolver(context);
    boost::system::error_code ec;
    const auto results = resolver.resolve(tcp::v4(), host, std::to_string(port), ec);
    for (const auto& entry : results) {
        out.push_back(entry.endpoint());
    }
    return ec;
}

}  // namespace

// What the lookup thread shares with the waiting caller.
struct NameLookup::Pending {
    std::string host;
    std::uint16_t port = 0;
    std::mutex mutex;
    std::condition_variable done;
    // Set under mutex by the lookup thread; waiting on this flag rather than on the notify alone
    // covers a thread that finished before the wait began.
    bool finished = false;
    boost::system::error_code ec;
    Endpoints endpoints;

    // True at once when the lookup has already finished, else true if it finishes before the
    // deadline.
    bool waitUntil(Clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(mutex);
        return done.wait_until(lock, deadline, [this] { return finished; });
    }
};

NameLookup::NameLookup() : NameLookup(systemResolve) {}

NameLookup::NameLookup(Resolver resolver) : mResolver(std::move(resolver)) {}

bool NameLookup::resolveBy(const std::string& host, std::uint16_t port, Clock::time_point deadline,
                           Endpoints& out, boost::system::error_code& ec) {
    // A dotted IPv4 address needs no lookup and starts no thread.
    boost::system::error_code notAnAddress;
    const auto address = boost::asio::ip::make_address_v4(host, notAnAddress);
    if (!notAnAddress) {
        out.assign(1, tcp::endpoint(address, port));
        ec = {};
        return true;
    }
    // An earlier lookup still running goes first.
    if (mPending && !mPending->waitUntil(deadline)) {
        ec = boost::asio::error::timed_out;
        return false;
    }
    // A pending lookup for the same host and port is taken as it is, so a retry after a timeout
    // gets the answer of the thread it waited for. A finished lookup for another name is dropped
    // unanswered, and a new thread starts.
    if (!mPending || mPending->host != host || mPending->port != port) {
        mPending = start(host, port);
        if (!mPending->waitUntil(deadline)) {
            ec = boost::asio::error::timed_out;
            return false;
        }
    }
    return take(out, ec);
}

std::shared_ptr<NameLookup::Pending> NameLookup::start(const std::string& host,
                                                       std::uint16_t port) {
    auto pending = std::make_shared<Pending>();
    pending->host = host;
    pending->port = port;
    // The thread holds its own shared_ptr to pending and a copy of the resolver, so it can finish
    // after resolveBy has given up or after this NameLookup is gone.
    std::thread([pending, resolver = mResolver] {
        Endpoints found;
        const boost::system::error_code ec = resolver(pending->host, pending->port, found);
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->ec = ec;
        pending->endpoints = std::move(found);
        pending->finished = true;
        pending->done.notify_all();
    }).detach();
    return pending;
}

// Hands out the finished lookup's answer; the next request looks up afresh.
bool NameLookup::take(Endpoints& out, boost::system::error_code& ec) {
    const std::shared_ptr<Pending> pending = std::move(mPending);
    std::lock_guard<std::mutex> lock(pending->mutex);
    ec = pending->ec;
    // A lookup that reports no error but finds nothing counts as host_not_found.
    if (!ec && pending->endpoints.empty()) {
        ec = boost::asio::error::host_not_found;
    }
    out = pending->endpoints;
    return !ec;
}
