// Name lookups with a deadline: IPv4 only, and a lookup that hangs is waited
// on again by the next attempt rather than joined by another thread.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "NameLookup.h"

namespace {

using boost::asio::ip::tcp;

NameLookup::Clock::time_point inMs(int ms) {
    return NameLookup::Clock::now() + std::chrono::milliseconds(ms);
}

TEST(NameLookup, GivesIPv4EndpointsOnly) {
    NameLookup lookup;
    NameLookup::Endpoints found;
    boost::system::error_code ec;
    ASSERT_TRUE(lookup.resolveBy("localhost", 6779, inMs(5000), found, ec)) << ec.message();
    ASSERT_FALSE(found.empty());
    for (const tcp::endpoint& e : found) {
        EXPECT_TRUE(e.address().is_v4()) << e;
        EXPECT_EQ(e.port(), 6779);
    }
    ASSERT_TRUE(lookup.resolveBy("127.0.0.1", 80, inMs(5000), found, ec));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], tcp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 80));
    EXPECT_FALSE(lookup.resolveBy("::1", 80, inMs(5000), found, ec));
}

// A resolver that hangs until the test lets it go, and counts its calls.
class HangingResolver {
public:
    NameLookup::Resolver resolver() {
        return [this](const std::string&, std::uint16_t port, NameLookup::Endpoints& out) {
            ++mCalls;
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, [this] { return mReleased; });
            out.emplace_back(boost::asio::ip::make_address_v4("10.0.0.1"), port);
            return boost::system::error_code();
        };
    }
    void release() {
        std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
        mWake.notify_all();
    }
    int calls() const { return mCalls.load(); }

private:
    std::atomic<int> mCalls{0};
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mReleased = false;
};

TEST(NameLookup, HangingLookupIsWaitedOnInsteadOfStartedAgain) {
    HangingResolver hanging;
    NameLookup lookup(hanging.resolver());
    NameLookup::Endpoints found;
    boost::system::error_code ec;
    for (const char* host : {"server", "server", "other", "server"}) {
        EXPECT_FALSE(lookup.resolveBy(host, 7000, inMs(20), found, ec)) << host;
        EXPECT_EQ(ec, boost::asio::error::timed_out);
    }
    EXPECT_EQ(hanging.calls(), 1);

    // Once it answers, the next attempt takes that answer; the one after
    // that asks anew.
    hanging.release();
    ASSERT_TRUE(lookup.resolveBy("server", 7000, inMs(5000), found, ec));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].port(), 7000);
    EXPECT_EQ(hanging.calls(), 1);
    ASSERT_TRUE(lookup.resolveBy("server", 7000, inMs(5000), found, ec));
    EXPECT_EQ(hanging.calls(), 2);
}

}  // namespace
