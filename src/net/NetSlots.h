#pragma once
// The server's slot table: who holds or reserves each slot, the latest input
// and when it came, when the connection ended, and a generation per slot so
// that a late reader of an old connection cannot touch a newer one. A
// reservation lasts kReservationMs from its disconnect, whoever asks and
// whatever the game does with the slot meanwhile. No sockets and no locking
// here: the server keeps one table under its mutex and passes in the time;
// Conn is whatever stands for a connection (a shared socket in the server, a
// number in the fuzzer).

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <iterator>

#include "InputQueue.h"
#include "network.h"

// What a slot is at a given moment.
enum class NetSlotState { Free, Connected, Reserved };

// True when the bytes of a greeting carry this protocol's magic.
inline bool netHelloValid(const NetHelloMsg& hello) {
    return hello.magic == kNetMagic;
}

template <typename Conn>
class NetSlots {
public:
    using Clock = std::chrono::steady_clock;

    // A slot stays reserved for its client's token this long after the
    // connection ended.
    static constexpr int kReservationMs = 30000;

    static bool valid(int slot) { return slot >= 0 && slot < kNetPlayerSlots; }

    // The slot for a greeting: the one reserved for a nonzero token, else the
    // lowest free one; -1 when there is none. Only slots 1 to 3 are given.
    int choose(std::uint64_t token, Clock::time_point now, bool& resumed) const {
        resumed = false;
        if (token != 0) {
            for (int slot = 1; slot < kNetPlayerSlots; ++slot) {
                if (state(slot, now) == NetSlotState::Reserved && mToken[slot] == token) {
                    resumed = true;
                    return slot;
                }
            }
        }
        for (int slot = 1; slot < kNetPlayerSlots; ++slot) {
            if (state(slot, now) == NetSlotState::Free) {
                return slot;
            }
        }
        return -1;
    }

    NetSlotState state(int slot, Clock::time_point now) const {
        if (!valid(slot)) {
            return NetSlotState::Free;
        }
        if (mConn[slot]) {
            return NetSlotState::Connected;
        }
        const bool reserved = mToken[slot] != 0 && wholeMs(now - mGhosted[slot]) <= kReservationMs;
        return reserved ? NetSlotState::Reserved : NetSlotState::Free;
    }

    // Gives a chosen slot its connection; returns the connection's generation.
    // The slot's latest input stays until the new connection sends one; a
    // second-protocol connection starts with an empty queue of inputs.
    std::uint64_t admit(int slot, Conn conn, std::uint64_t token, Clock::time_point now,
                        int protocol = 1, bool deltas = false) {
        mConn[slot] = std::move(conn);
        mDeltas[slot] = deltas;
        mAcked[slot] = 0;
        mToken[slot] = token;
        mLastInput[slot] = now;
        mProtocol[slot] = protocol;
        mQueue[slot].clear();
        return ++mGeneration[slot];
    }

    // The protocol of the slot's connection, or of its last one.
    int protocol(int slot) const { return valid(slot) ? mProtocol[slot] : 1; }

    // A numbered input read by the reader of the given generation; false when
    // it is dropped (stale reader, duplicate, full queue). Any input of the
    // current connection counts as a sign of life.
    bool storeInput2(int slot, std::uint64_t generation, std::uint32_t tick, const NetInputMsg& in,
                     Clock::time_point now) {
        if (!valid(slot) || mGeneration[slot] != generation || !mConn[slot]) {
            return false;
        }
        mLastInput[slot] = now;
        return mQueue[slot].push(tick, in);
    }

    // The input of the slot for the step of this tick: the next numbered one
    // of a second-protocol connection, else the latest that arrived.
    NetInputMsg inputForTick(int slot, std::uint32_t tick) {
        if (!valid(slot)) {
            return NetInputMsg();
        }
        return mProtocol[slot] == 2 ? mQueue[slot].take(tick) : mInput[slot];
    }
    // The newest update the current connection says it holds; its client
    // takes updates as changes against it when it asked for that.
    void storeAck(int slot, std::uint64_t generation, std::uint32_t tick) {
        if (valid(slot) && mGeneration[slot] == generation && mConn[slot]) {
            mAcked[slot] = std::max(mAcked[slot], tick);
        }
    }
    std::uint32_t acked(int slot) const { return valid(slot) ? mAcked[slot] : 0; }
    bool takesDeltas(int slot) const { return valid(slot) && mDeltas[slot]; }
    // After the server's ticks started again no acknowledgement names a
    // tick of the new count.
    void forgetAcks() { std::fill(std::begin(mAcked), std::end(mAcked), 0u); }
    std::uint32_t lastApplied(int slot) const {
        return valid(slot) && mProtocol[slot] == 2 ? mQueue[slot].lastApplied() : 0;
    }

    // The client of the given generation leaves on purpose: the slot is free
    // at once, with no reservation. Returns the connection, empty when the
    // slot has moved on.
    Conn leave(int slot, std::uint64_t generation, Clock::time_point now) {
        if (!valid(slot) || mGeneration[slot] != generation || !mConn[slot]) {
            return Conn();
        }
        mToken[slot] = 0;
        return drop(slot, now);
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

    // Takes the connection away in the same step as it finds the slot's
    // latest input older than limitMs, so that a client that has just come
    // back is never cut for its predecessor's silence. Returns how old the
    // input was, or -1 when nothing was cut; cut holds the connection.
    int cutIfIdle(int slot, int limitMs, Clock::time_point now, Conn& cut) {
        const int idle = msSinceLastInput(slot, now);
        if (idle <= limitMs) {
            return -1;
        }
        cut = drop(slot, now);
        return idle;
    }

    const Conn& connection(int slot) const { return mConn[slot]; }
    bool isConnected(int slot) const { return valid(slot) && static_cast<bool>(mConn[slot]); }
    NetInputMsg input(int slot) const { return valid(slot) ? mInput[slot] : NetInputMsg(); }
    int msSinceLastInput(int slot, Clock::time_point now) const {
        return isConnected(slot) ? wholeMs(now - mLastInput[slot]) : -1;
    }
    // Only a reserved slot has an age.
    int msSinceDisconnected(int slot, Clock::time_point now) const {
        if (state(slot, now) != NetSlotState::Reserved) {
            return -1;
        }
        return wholeMs(now - mGhosted[slot]);
    }
    // The token a connected or reserved slot is kept for; 0 for a free slot.
    std::uint64_t token(int slot, Clock::time_point now) const {
        return state(slot, now) == NetSlotState::Free ? 0 : mToken[slot];
    }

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
    int mProtocol[kNetPlayerSlots] = {1, 1, 1, 1};
    InputQueue mQueue[kNetPlayerSlots];
    bool mDeltas[kNetPlayerSlots] = {};
    std::uint32_t mAcked[kNetPlayerSlots] = {};
};
