#pragma once
// The four wire messages between client and server. Each is a packed record of fixed size;
// multi-byte fields are little-endian on the wire. Encode and decode go through netEncode and
// netDecode, which write and read the exact wire bytes whatever the host's byte order.

#include <cstddef>
#include <cstdint>

#include "MapDefs.h"

constexpr uint16_t kNetMagic = 0xB0BE;
constexpr int kNetPlayerSlots = 4;
constexpr int kNetBombSlots = 32;

#pragma pack(push, 1)

struct NetHelloMsg {
    uint16_t magic = kNetMagic;
    uint64_t token = 0;  // 0: the client has no session token
};

struct NetHelloAck {
    uint16_t magic = kNetMagic;
    uint8_t ok = 0;    // 0 rejected, 1 new player, 2 reserved slot resumed
    uint8_t slot = 0;  // 1..3; 0 when rejected
};

struct NetInputMsg {
    uint16_t magic = kNetMagic;
    uint8_t up = 0;
    uint8_t down = 0;
    uint8_t left = 0;
    uint8_t right = 0;
    uint8_t bomb = 0;
};

struct NetPlayerState {
    uint8_t active = 0;
    uint8_t alive = 0;
    uint16_t x = 0;  // whole pixels
    uint16_t y = 0;
    uint8_t lives = 0;
};

struct NetBombState {
    uint8_t active = 0;
    uint8_t x = 0;  // cell
    uint8_t y = 0;
};

struct NetSnapshot {
    uint16_t magic = kNetMagic;
    uint8_t grid[kBoardHeight][kBoardWidth] = {};
    NetPlayerState players[kNetPlayerSlots] = {};
    NetBombState bombs[kNetBombSlots] = {};  // used entries first, in board order
    uint8_t explosionMask[kBoardHeight][kBoardWidth] = {};
};

#pragma pack(pop)

static_assert(sizeof(NetHelloMsg) == 10, "hello is 10 bytes");
static_assert(offsetof(NetHelloMsg, token) == 2, "hello token offset");
static_assert(sizeof(NetHelloAck) == 4, "hello ack is 4 bytes");
static_assert(offsetof(NetHelloAck, ok) == 2 && offsetof(NetHelloAck, slot) == 3,
              "hello ack field offsets");
static_assert(sizeof(NetInputMsg) == 7, "input is 7 bytes");
static_assert(offsetof(NetInputMsg, up) == 2 && offsetof(NetInputMsg, bomb) == 6,
              "input field offsets");
static_assert(sizeof(NetPlayerState) == 7, "player block is 7 bytes");
static_assert(offsetof(NetPlayerState, x) == 2 && offsetof(NetPlayerState, y) == 4 &&
                  offsetof(NetPlayerState, lives) == 6,
              "player block field offsets");
static_assert(sizeof(NetBombState) == 3, "bomb block is 3 bytes");
static_assert(sizeof(NetSnapshot) == 1446, "snapshot is 1446 bytes");
static_assert(offsetof(NetSnapshot, grid) == 2, "snapshot grid offset");
static_assert(offsetof(NetSnapshot, players) == 662, "snapshot players offset");
static_assert(offsetof(NetSnapshot, bombs) == 690, "snapshot bombs offset");
static_assert(offsetof(NetSnapshot, explosionMask) == 786, "snapshot explosion mask offset");

// Wire sizes, for read-exactly-N and write-all calls.
constexpr std::size_t kNetHelloMsgSize = sizeof(NetHelloMsg);
constexpr std::size_t kNetHelloAckSize = sizeof(NetHelloAck);
constexpr std::size_t kNetInputMsgSize = sizeof(NetInputMsg);
constexpr std::size_t kNetSnapshotSize = sizeof(NetSnapshot);

// netEncode writes exactly sizeof(msg) bytes to out; netDecode reads exactly sizeof(msg) bytes
// from in into msg. The magic is copied, not checked: that is the receiver's decision.
void netEncode(const NetHelloMsg& msg, uint8_t* out);
void netEncode(const NetHelloAck& msg, uint8_t* out);
void netEncode(const NetInputMsg& msg, uint8_t* out);
void netEncode(const NetSnapshot& msg, uint8_t* out);
void netDecode(const uint8_t* in, NetHelloMsg& msg);
void netDecode(const uint8_t* in, NetHelloAck& msg);
void netDecode(const uint8_t* in, NetInputMsg& msg);
void netDecode(const uint8_t* in, NetSnapshot& msg);
