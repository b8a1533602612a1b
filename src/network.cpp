// Byte-exact wire form of the network messages: little-endian, no padding, on every host.
#include "network.h"

#include <cstring>

namespace {

class Writer {
public:
    explicit Writer(uint8_t* out) : mOut(out) {}
    void u8(uint8_t value) { *mOut++ = value; }
    void u16(uint16_t value) {
        u8(static_cast<uint8_t>(value & 0xFFu));
        u8(static_cast<uint8_t>(value >> 8));
    }
    void u64(uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            u8(static_cast<uint8_t>(value >> (8 * i)));
        }
    }
    void bytes(const void* data, std::size_t size) {
        std::memcpy(mOut, data, size);
        mOut += size;
    }

private:
    uint8_t* mOut;
};

class Reader {
public:
    explicit Reader(const uint8_t* in) : mIn(in) {}
    uint8_t u8() { return *mIn++; }
    uint16_t u16() {
        const uint16_t low = u8();
        const uint16_t high = u8();
        return static_cast<uint16_t>(low | (high << 8));
    }
    uint64_t u64() {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            value |= static_cast<uint64_t>(u8()) << (8 * i);
        }
        return value;
    }
    void bytes(void* data, std::size_t size) {
        std::memcpy(data, mIn, size);
        mIn += size;
    }

private:
    const uint8_t* mIn;
};

}  // namespace

void netEncode(const NetHelloMsg& msg, uint8_t* out) {
    Writer w(out);
    w.u16(msg.magic);
    w.u64(msg.token);
}

void netEncode(const NetHelloAck& msg, uint8_t* out) {
    Writer w(out);
    w.u16(msg.magic);
    w.u8(msg.ok);
    w.u8(msg.slot);
}

void netEncode(const NetInputMsg& msg, uint8_t* out) {
    Writer w(out);
    w.u16(msg.magic);
    w.u8(msg.up);
    w.u8(msg.down);
    w.u8(msg.left);
    w.u8(msg.right);
    w.u8(msg.bomb);
}

void netEncode(const NetSnapshot& msg, uint8_t* out) {
    Writer w(out);
    w.u16(msg.magic);
    w.bytes(msg.grid, sizeof(msg.grid));
    for (const NetPlayerState& player : msg.players) {
        w.u8(player.active);
        w.u8(player.alive);
        w.u16(player.x);
        w.u16(player.y);
        w.u8(player.lives);
    }
    for (const NetBombState& bomb : msg.bombs) {
        w.u8(bomb.active);
        w.u8(bomb.x);
        w.u8(bomb.y);
    }
    w.bytes(msg.explosionMask, sizeof(msg.explosionMask));
}

void netDecode(const uint8_t* in, NetHelloMsg& msg) {
    Reader r(in);
    msg.magic = r.u16();
    msg.token = r.u64();
}

void netDecode(const uint8_t* in, NetHelloAck& msg) {
    Reader r(in);
    msg.magic = r.u16();
    msg.ok = r.u8();
    msg.slot = r.u8();
}

void netDecode(const uint8_t* in, NetInputMsg& msg) {
    Reader r(in);
    msg.magic = r.u16();
    msg.up = r.u8();
    msg.down = r.u8();
    msg.left = r.u8();
    msg.right = r.u8();
    msg.bomb = r.u8();
}

void netDecode(const uint8_t* in, NetSnapshot& msg) {
    Reader r(in);
    msg.magic = r.u16();
    r.bytes(msg.grid, sizeof(msg.grid));
    for (NetPlayerState& player : msg.players) {
        player.active = r.u8();
        player.alive = r.u8();
        player.x = r.u16();
        player.y = r.u16();
        player.lives = r.u8();
    }
    for (NetBombState& bomb : msg.bombs) {
        bomb.active = r.u8();
        bomb.x = r.u8();
        bomb.y = r.u8();
    }
    r.bytes(msg.explosionMask, sizeof(msg.explosionMask));
}
