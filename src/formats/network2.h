#pragma once
// The second protocol: a fixed tick, numbered inputs, the complete world in
// every update and a farewell. A client offers it with a hello of its own
// magic. A server that speaks only the first protocol reads that hello's
// first 10 bytes, finds a wrong magic and closes the connection unanswered;
// the client then greets again with the first protocol's hello.
//
// After the greeting every message is a frame: a type byte, the payload's
// length (2 bytes, little-endian) and the payload. Each type has a fixed or
// bounded length; a frame of another type or length ends the connection.
// The same NetLe records as the first protocol: the memory image is the wire.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "RulesVersion.h"
#include "network.h"

constexpr uint16_t kNetMagic2 = 0xB2BE;  // bytes 0xBE, 0xB2
constexpr uint8_t kNetProtocol2 = 2;
// Game time of one server step.
constexpr int kNetTickMs = 16;

// Client to server, 16 bytes. Longer than the first protocol's hello, so
// that a server of that protocol has all it reads at once.
struct NetHello2 {
    NetU16 magic = kNetMagic2;
    uint8_t protocol = kNetProtocol2;
    uint8_t flags = 0;  // NetHelloFlags; a server that knows none ignores them
    NetU16 rules = static_cast<uint16_t>(kRulesVersion);
    NetU16 reserved = 0;
    NetU64 token = 0;  // 0: the client has no session token
};

// What a client of the second protocol can do beyond its first version.
enum NetHelloFlags : uint8_t {
    // Takes updates as changes against the newest one it acknowledged
    // (kNetFrameDelta, WorldDelta.h) besides whole ones.
    kNetHelloDeltas = 0x01,
    // Watches: never seated, sends no input, only acknowledgements. A
    // server that admits it answers ok kNetAckWatching with slot 0.
    kNetHelloWatch = 0x02,
};

constexpr uint8_t kNetAckWatching = 3;

// Why a server refused a second-protocol client.
enum class NetRefusal : uint8_t {
    kNone = 0,
    kFull = 1,      // no free slot
    kRules = 2,     // the server plays other rules
    kProtocol = 3,  // a protocol number the server does not speak
};

// Server to client, 8 bytes.
struct NetAck2 {
    NetU16 magic = kNetMagic2;
    uint8_t ok = 0;      // 0 refused, 1 new player, 2 reserved slot resumed, 3 watcher
    uint8_t slot = 0;    // 1..3; 0 when refused
    uint8_t reason = 0;  // NetRefusal
    uint8_t tickMs = kNetTickMs;
    NetU16 rules = static_cast<uint16_t>(kRulesVersion);  // the server's
};

enum NetFrameType : uint8_t {
    kNetFrameInput = 0x01,   // client to server, NetInput2
    kNetFrameLeave = 0x02,   // client to server, empty: the player leaves on purpose
    kNetFrameAck = 0x03,     // watcher to server, u32: the newest update it holds
    kNetFrameUpdate = 0x81,  // server to client, a WorldUpdate (WorldUpdate.h)
    kNetFrameDelta = 0x82,   // server to client, only to kNetHelloDeltas: WorldDelta.h
};

struct NetFrameHeader {
    uint8_t type = 0;
    NetU16 length = 0;  // of the payload that follows
};

// Key bits of NetInput2::keys; other bits are ignored.
enum : uint8_t {
    kNetKeyUp = 0x01,
    kNetKeyDown = 0x02,
    kNetKeyLeft = 0x04,
    kNetKeyRight = 0x08,
    kNetKeyBomb = 0x10,
};

// The keys held for one tick, numbered by the tick they are meant for.
struct NetInput2 {
    NetU32 tick = 0;
    uint8_t keys = 0;
    NetU32 seenTick = 0;  // the newest update the client has taken
};

static_assert(sizeof(NetU32) == 4 && alignof(NetU32) == 1, "NetU32 is four plain bytes");
static_assert(sizeof(NetHello2) == 16, "second hello is 16 bytes");
static_assert(sizeof(NetHello2) > sizeof(NetHelloMsg), "a first-protocol server reads it whole");
static_assert(offsetof(NetHello2, rules) == 4 && offsetof(NetHello2, token) == 8,
              "second hello field offsets");
static_assert(sizeof(NetAck2) == 8, "second ack is 8 bytes");
static_assert(sizeof(NetFrameHeader) == 3, "frame header is 3 bytes");
static_assert(sizeof(NetInput2) == 9, "numbered input is 9 bytes");

constexpr std::size_t kNetHello2Size = sizeof(NetHello2);
constexpr std::size_t kNetAck2Size = sizeof(NetAck2);
constexpr std::size_t kNetFrameHeaderSize = sizeof(NetFrameHeader);
constexpr std::size_t kNetInput2Size = sizeof(NetInput2);

inline NetInput2 toInput2(const NetInputMsg& in, uint32_t tick, uint32_t seenTick) {
    NetInput2 out;
    out.tick = tick;
    out.seenTick = seenTick;
    out.keys =
        static_cast<uint8_t>((in.up != 0 ? kNetKeyUp : 0) | (in.down != 0 ? kNetKeyDown : 0) |
                             (in.left != 0 ? kNetKeyLeft : 0) | (in.right != 0 ? kNetKeyRight : 0) |
                             (in.bomb != 0 ? kNetKeyBomb : 0));
    return out;
}

inline NetInputMsg toInputMsg(const NetInput2& in) {
    NetInputMsg out;
    out.up = (in.keys & kNetKeyUp) != 0 ? 1 : 0;
    out.down = (in.keys & kNetKeyDown) != 0 ? 1 : 0;
    out.left = (in.keys & kNetKeyLeft) != 0 ? 1 : 0;
    out.right = (in.keys & kNetKeyRight) != 0 ? 1 : 0;
    out.bomb = (in.keys & kNetKeyBomb) != 0 ? 1 : 0;
    return out;
}

// A whole frame: header and payload.
inline std::vector<uint8_t> netFrame(uint8_t type, const void* payload, std::size_t length) {
    std::vector<uint8_t> bytes(kNetFrameHeaderSize + length);
    NetFrameHeader header;
    header.type = type;
    header.length = static_cast<uint16_t>(length);
    std::memcpy(bytes.data(), &header, kNetFrameHeaderSize);
    if (length > 0) {
        std::memcpy(bytes.data() + kNetFrameHeaderSize, payload, length);
    }
    return bytes;
}
