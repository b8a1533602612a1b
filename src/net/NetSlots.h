#pragma once
// The server's slot table: who holds or reserves each slot, the latest input
// and when it came, when the connection ended, and a generation per slot so
// that a late reader of an old connection cannot touch a newer one. No
// sockets and no locking here: the server keeps one table under its mutex
// and passes in the time; Conn is whatever stands for a connection (a shared
// socket in the server, a number in the fuzzer).

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

#include "network.h"

// True when the bytes of a greeting carry this protocol's magic.
inline bool netHelloValid(const NetHelloMsg& hello) {
    return hello.magic == kNetMagic;
}

template <typename Conn>
class NetSlots {
public:
    using Clock = std::chrono::steady_clock;

    static bool valid(int slot) { return slot >= 0 && slot < kNetPlayerSlots; }

    // The slot for a greeting: the one reserved for a nonzero token, else the
    // lowest free one; -1 when there is none. Only slots 1 to 3 are given.
    int choose(std::uint64_t token, bool& resumed) const {
        resumed = false;
        if (token != 0) {
            for (int slot = 1; slot < kNetPlayerSlots; ++slot) {
                if (!mConn[slot] && mToken[slot] == token) {
                    resumed = true;
                    return slot;
                }
            }
        }
        for (int slot = 1; slot < kNetPlayerSlots; ++slot) {
            if (!mConn[slot] && mToken[slot] == 0) {
                return slot;
            }
        }
        return -1;
    }

    // Gives a chosen slot its connection; returns the connection's generation.
    // The slot's latest input stays until the new connection sends one.
    std::uint64_t admit(int slot, Conn conn, std::uint64_t token, Clock::time_point now) {
        mConn[slot] = std::move(conn);
        mToken[slot] = token;
        mLastInput[slot] = now;
        return ++mGeneration[slot];
    }

    // An input read by the reader of the given generation; false when it is
    // dropped (wrong magic, or the slot has moved on to a newer connection).
    bool storeInput(int slot, std::uint64_t generation, const NetInputMsg& in,
                    Clock::time_point now) {
        if (!valid(slot) || in.magic != kNetMagic || mGeneration[slot] != generation) {
            return false;
        }
        mInput[slot] = in;
        mLastInput[slot] = now;
        return true;
    }

    // The reader of conn has ended. Clears the slot unless someone already
    // did; false when a newer connection holds the slot (nothing to report).
    bool endReader(int slot, std::uint64_t generation, const Conn& conn, Clock::time_point now) {
        if (!valid(slot) || mGeneration[slot] != generation) {
            return false;
        }
        if (mConn[slot] == conn) {
            mConn[slot] = Conn();
            mGhosted[slot] = now;
        }
        return true;
    }

    // Takes the slot's connection away (cut off, or a write failed); the slot
    // is a ghost, or free with token 0, from now on. Returns the connection.
    Conn drop(int slot, Clock::time_point now) {
        Conn conn{};
        if (valid(slot) && mConn[slot]) {
            conn = std::move(mConn[slot]);
            mConn[slot] = Conn();
            mGhosted[slot] = now;
        }
        return conn;
    }

    const Conn& connection(int slot) const { return mConn[slot]; }
    bool isConnected(int slot) const { return valid(slot) && static_cast<bool>(mConn[slot]); }
    NetInputMsg input(int slot) const { return valid(slot) ? mInput[slot] : NetInputMsg(); }
    int msSinceLastInput(int slot, Clock::time_point now) const {
        return isConnected(slot) ? wholeMs(now - mLastInput[slot]) : -1;
    }
    // Only a ghost slot (no connection, a token) has an age.
    int msSinceDisconnected(int slot, Clock::time_point now) const {
        if (!valid(slot) || mConn[slot] || mToken[slot] == 0) {
            return -1;
        }
        return wholeMs(now - mGhosted[slot]);
    }
    void clearGhost(int slot) {
        if (valid(slot)) {
            mToken[slot] = 0;
        }
    }
    std::uint64_t token(int slot) const { return valid(slot) ? mToken[slot] : 0; }

private:
    static int wholeMs(Clock::duration d) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
        return static_cast<int>(std::clamp<long long>(ms, INT_MIN, INT_MAX));
    }

    Conn mConn[kNetPlayerSlots] = {};
    NetInputMsg mInput[kNetPlayerSlots];
    Clock::time_point mLastInput[kNetPlayerSlots] = {};
    std::uint64_t mToken[kNetPlayerSlots] = {0, 0, 0, 0};
    Clock::time_point mGhosted[kNetPlayerSlots] = {};
    std::uint64_t mGeneration[kNetPlayerSlots] = {0, 0, 0, 0};
};
