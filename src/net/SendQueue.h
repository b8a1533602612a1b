#pragma once
// What waits to go out to one peer: whole messages in order, the first one
// perhaps partly sent. The server's step hands a message over and sends what
// the socket takes at once, never waiting; a peer that reads too slowly finds
// its queue full, misses messages while it is, and is let go once it has been
// full for too long. No locking: the server keeps it under its mutex.

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class SendQueue {
public:
    using Clock = std::chrono::steady_clock;
    using Message = std::vector<std::uint8_t>;

    // About an eighth of a second of updates beyond what the system buffers.
    static constexpr std::size_t kMaxMessages = 8;

    bool full() const { return mMessages.size() >= kMaxMessages; }
    bool empty() const { return mMessages.empty(); }
    std::size_t size() const { return mMessages.size(); }

    // False when the queue is full and the message is left out.
    bool push(Message message, Clock::time_point now) {
        if (full()) {
            return false;
        }
        mMessages.push_back(std::move(message));
        noteRoom(now);
        return true;
    }

    // Sends what the socket takes without waiting; false on a broken socket.
    bool flush(int fd, Clock::time_point now) {
        while (!mMessages.empty()) {
            const Message& front = mMessages.front();
            const ssize_t r =
                ::send(fd, front.data() + mSent, front.size() - mSent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (r < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    break;
                }
                return false;
            }
            mSent += static_cast<std::size_t>(r);
            if (mSent == front.size()) {
                mMessages.pop_front();
                mSent = 0;
            }
        }
        noteRoom(now);
        return true;
    }

    // True when the queue has been full, without a message taken, for
    // longer than ms.
    bool stalledFor(Clock::time_point now, int ms) const {
        return full() && now - mLastRoom > std::chrono::milliseconds(ms);
    }

    void clear(Clock::time_point now) {
        mMessages.clear();
        mSent = 0;
        mLastRoom = now;
    }

private:
    void noteRoom(Clock::time_point now) {
        if (!full()) {
            mLastRoom = now;
        }
    }

    std::deque<Message> mMessages;
    std::size_t mSent = 0;  // bytes of the front message already sent
    Clock::time_point mLastRoom{};
};
