#pragma once
// The four wire messages between client and server. Each is a record of fixed size whose memory
// image is exactly its wire form: multi-byte fields are stored little-endian byte by byte
// (NetLe), so there is no padding, no alignment requirement and no dependence on the host's byte
// order. Writing sizeof(msg) bytes from &msg (or netEncode) sends it; reading them back into a
// fresh message (or netDecode) receives it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Map.h"
#include "MapDefs.h"
#include "Player.h"

// An unsigned integer kept as little-endian bytes. Reads and writes like the integer itself.
template <typename T>
class NetLe {
public:
    constexpr NetLe(T value = 0) : mBytes{} { store(value); }
    constexpr NetLe& operator=(T value) {
        store(value);
        return *this;
    }
    constexpr operator T() const {
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value = static_cast<T>(value | (static_cast<T>(mBytes[i]) << (8 * i)));
        }
        return value;
    }

private:
    constexpr void store(T value) {
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            mBytes[i] = static_cast<uint8_t>(value >> (8 * i));
        }
    }

    uint8_t mBytes[sizeof(T)];
};

using NetU16 = NetLe<uint16_t>;
using NetU32 = NetLe<uint32_t>;
using NetU64 = NetLe<uint64_t>;

constexpr uint16_t kNetMagic = 0xB0BE;
constexpr int kNetPlayerSlots = 4;
constexpr int kNetBombSlots = 32;

struct NetHelloMsg {
    NetU16 magic = kNetMagic;
    NetU64 token = 0;  // 0: the client has no session token
};

struct NetHelloAck {
    NetU16 magic = kNetMagic;
    uint8_t ok = 0;    // 0 rejected, 1 new player, 2 reserved slot resumed
    uint8_t slot = 0;  // 1..3; 0 when rejected
};

// The input of one slot from any source; any nonzero flag counts as set.
struct NetInputMsg {
    NetU16 magic = kNetMagic;
    uint8_t up = 0;
    uint8_t down = 0;
    uint8_t left = 0;
    uint8_t right = 0;
    uint8_t bomb = 0;
};

struct NetPlayerState {
    uint8_t active = 0;
    uint8_t alive = 0;
    NetU16 x = 0;  // whole pixels
    NetU16 y = 0;
    uint8_t lives = 0;
};

struct NetBombState {
    uint8_t active = 0;
    uint8_t x = 0;  // cell
    uint8_t y = 0;
};

struct NetSnapshot {
    NetU16 magic = kNetMagic;
    uint8_t grid[kBoardHeight][kBoardWidth] = {};  // grid[y][x], cell codes
    NetPlayerState players[kNetPlayerSlots] = {};
    NetBombState bombs[kNetBombSlots] = {};  // used entries first, in board order
    uint8_t explosionMask[kBoardHeight][kBoardWidth] = {};
};

static_assert(kNetPlayerSlots == kPlayerSlots, "a snapshot carries every player slot");
static_assert(kNetBombSlots >= Map::kMaxBombs, "a snapshot carries every bomb a board can hold");
static_assert(sizeof(NetU16) == 2 && alignof(NetU16) == 1, "NetU16 is two plain bytes");
static_assert(sizeof(NetU64) == 8 && alignof(NetU64) == 1, "NetU64 is eight plain bytes");
static_assert(sizeof(NetHelloMsg) == 10, "hello is 10 bytes");
static_assert(offsetof(NetHelloMsg, token) == 2, "hello token offset");
static_assert(sizeof(NetHelloAck) == 4, "hello ack is 4 bytes");
static_assert(offsetof(NetHelloAck, ok) == 2 && offsetof(NetHelloAck, slot) == 3,
              "hello ack field offsets");
static_assert(sizeof(NetInputMsg) == 7, "input is 7 bytes");
static_assert(offsetof(NetInputMsg, up) == 2 && offsetof(NetInputMsg, down) == 3 &&
                  offsetof(NetInputMsg, left) == 4 && offsetof(NetInputMsg, right) == 5 &&
                  offsetof(NetInputMsg, bomb) == 6,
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
static_assert(std::is_trivially_copyable<NetHelloMsg>::value &&
                  std::is_trivially_copyable<NetHelloAck>::value &&
                  std::is_trivially_copyable<NetInputMsg>::value &&
                  std::is_trivially_copyable<NetSnapshot>::value,
              "messages travel as their bytes");

// Wire sizes, for read-exactly-N and write-all calls.
constexpr std::size_t kNetHelloMsgSize = sizeof(NetHelloMsg);
constexpr std::size_t kNetHelloAckSize = sizeof(NetHelloAck);
constexpr std::size_t kNetInputMsgSize = sizeof(NetInputMsg);
constexpr std::size_t kNetSnapshotSize = sizeof(NetSnapshot);

// netEncode writes exactly sizeof(msg) bytes to out; netDecode reads exactly sizeof(msg) bytes
// from in. The magic is copied, not checked: accepting or dropping is the receiver's decision.
inline void netEncode(const NetHelloMsg& msg, uint8_t* out) {
    std::memcpy(out, &msg, sizeof msg);
}
inline void netEncode(const NetHelloAck& msg, uint8_t* out) {
    std::memcpy(out, &msg, sizeof msg);
}
inline void netEncode(const NetInputMsg& msg, uint8_t* out) {
    std::memcpy(out, &msg, sizeof msg);
}
inline void netEncode(const NetSnapshot& msg, uint8_t* out) {
    std::memcpy(out, &msg, sizeof msg);
}
inline void netDecode(const uint8_t* in, NetHelloMsg& msg) {
    std::memcpy(&msg, in, sizeof msg);
}
inline void netDecode(const uint8_t* in, NetHelloAck& msg) {
    std::memcpy(&msg, in, sizeof msg);
}
inline void netDecode(const uint8_t* in, NetInputMsg& msg) {
    std::memcpy(&msg, in, sizeof msg);
}
inline void netDecode(const uint8_t* in, NetSnapshot& msg) {
    std::memcpy(&msg, in, sizeof msg);
}
