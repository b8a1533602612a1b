#pragma once
// The server's reading of the second protocol, without sockets: which hello
// a connection opens with, whether a second-protocol hello may play, and
// which frames a client may send.

#include <cstddef>
#include <cstdint>

#include "network2.h"

// How many bytes the hello of a connection has, from the bytes read so far:
// 2 until the magic is known, then 10 for the first protocol and 16 for the
// second; 0 for a magic of neither (the connection is closed unanswered).
inline std::size_t netHelloSize(const std::uint8_t* bytes, std::size_t got) {
    if (got < 2) {
        return 2;
    }
    const unsigned magic = bytes[0] | (static_cast<unsigned>(bytes[1]) << 8);
    if (magic == kNetMagic) {
        return kNetHelloMsgSize;
    }
    if (magic == kNetMagic2) {
        return kNetHello2Size;
    }
    return 0;
}

// Why a second-protocol hello may not play here; kNone when it may.
inline NetRefusal netRefusalFor(const NetHello2& hello) {
    if (hello.protocol != kNetProtocol2) {
        return NetRefusal::kProtocol;
    }
    if (hello.rules != static_cast<std::uint16_t>(kRulesVersion)) {
        return NetRefusal::kRules;
    }
    return NetRefusal::kNone;
}

// True for a frame a client may send: an input of its size, or a farewell
// without payload.
inline bool netClientFrameValid(const NetFrameHeader& header) {
    switch (header.type) {
        case kNetFrameInput:
            return header.length == kNetInput2Size;
        case kNetFrameLeave:
            return header.length == 0;
        default:
            return false;
    }
}

// True for a frame a watcher may send: an acknowledgement of its size, or a
// farewell without payload.
inline bool netWatcherFrameValid(const NetFrameHeader& header) {
    switch (header.type) {
        case kNetFrameAck:
            return header.length == 4;
        case kNetFrameLeave:
            return header.length == 0;
        default:
            return false;
    }
}
