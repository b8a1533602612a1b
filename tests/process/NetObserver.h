#pragma once
// A client of the test's own for a running server: greets without a token,
// sends no key, keeps the latest snapshot. It holds its slot for as long as
// it lives.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "NetTestSupport.h"

class Observer {
public:
    ~Observer() {
        mRunning = false;
        if (mThread.joinable()) {
            mThread.join();
        }
    }
    // The slot the server gave, 0 when it refused or did not answer.
    int join(std::uint16_t port) {
        if (!mPeer.connect(port) || !mPeer.hello(0)) {
            return 0;
        }
        const NetHelloAck ack = mPeer.readAck();
        if (ack.ok == 0) {
            return 0;
        }
        mThread = std::thread([this] { watch(); });
        return ack.slot;
    }
    bool latest(NetSnapshot& out) {
        std::lock_guard<std::mutex> lock(mMutex);
        out = mLatest;
        return mCount > 0;
    }
    NetPlayerState player(int slot) {
        NetSnapshot snap;
        latest(snap);
        return snap.players[slot];
    }

private:
    void watch() {
        NetSnapshot snap;
        // An input now and then keeps the server from timing this client out.
        while (mRunning && mPeer.sendMsg(NetInputMsg()) &&
               mPeer.read(&snap, sizeof snap, std::chrono::seconds(10))) {
            std::lock_guard<std::mutex> lock(mMutex);
            mLatest = snap;
            ++mCount;
        }
    }

    nettest::RawPeer mPeer;
    std::thread mThread;
    std::atomic<bool> mRunning{true};
    std::mutex mMutex;
    NetSnapshot mLatest;
    int mCount = 0;
};
