/*
 * Checks the first protocol's wire messages byte for byte: each fixed-size message is encoded into
 * a guarded buffer and compared against hand-built byte vectors. The offsets in the expected
 * vectors record the snapshot layout: a 2-byte magic, then the 30×22 grid, four 7-byte player
 * blocks, 32 three-byte bomb entries and the 660-byte explosion mask. Values go low byte first.
 * Decoding is checked as the inverse of encoding, and decoding copies a wrong magic through
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "network.h"

namespace {

// Encodes into a buffer with guard bytes on both sides to catch any write beyond the message.
template <class Msg>
std::vector<uint8_t> Encode(const Msg& msg) {
    // The buffer holds sizeof(Msg) + 8 bytes, so the message is encoded at offset 4 with four 0xEE
    // guard bytes on each side; a stray write would change a guard. The returned vector is exactly
    // sizeof(Msg) long, which makes the size checks below size checks on the struct itself.
    std::vector<uint8_t> buffer(sizeof(Msg) + 8, 0xEE);
    netEncode(msg, buffer.data() + 4);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(buffer[i], 0xEE);
        EXPECT_EQ(buffer[buffer.size() - 1 - i], 0xEE);
    }
    // Only the middle bytes are returned, without the guards.
    return std::vector<uint8_t>(buffer.begin() + 4, buffer.end() - 4);
}

TEST(WireMessages, SizesAndDefaultBytes) {
    // The magic goes out little-endian, so 0xB0BE appears on the wire as 0xBE then 0xB0.
    EXPECT_EQ(kNetMagic, 0xB0BE);
    const std::vector<uint8_t> input = Encode(NetInputMsg());
    EXPECT_EQ(input, (std::vector<uint8_t>{0xBE, 0xB0, 0, 0, 0, 0, 0}));
    const std::vector<uint8_t> hello = Encode(NetHelloMsg());
    EXPECT_EQ(hello, (std::vector<uint8_t>{0xBE, 0xB0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Encode(NetHelloAck()), (std::vector<uint8_t>{0xBE, 0xB0, 0, 0}));

    const std::vector<uint8_t> snapshot = Encode(NetSnapshot());
    // 2 magic + 660 grid + 4×7 players + 32×3 bombs + 660 mask = 1446.
    ASSERT_EQ(snapshot.size(), 1446u);
    EXPECT_EQ(snapshot[0], 0xBE);
    EXPECT_EQ(snapshot[1], 0xB0);
    for (size_t i = 2; i < snapshot.size(); ++i) {
        ASSERT_EQ(snapshot[i], 0) << i;
    }
}

TEST(WireMessages, SnapshotFieldOffsets) {
    NetSnapshot snap;
    // grid[21][29] is the last grid byte: 2 + 21×30 + 29 = 661.
    snap.grid[21][29] = 4;
    snap.grid[0][0] = 1;
    snap.players[2].active = 1;
    snap.players[2].alive = 1;
    snap.players[2].x = 0x1234;
    snap.players[2].y = 0xA0B0;
    snap.players[2].lives = 1;
    // Bomb slot 31 starts at 690 + 31×3 = 783, and its three bytes land on 783–785.
    snap.bombs[31] = {1, 29, 21};
    snap.explosionMask[21][29] = 1;
    snap.explosionMask[0][1] = 1;

    const std::vector<uint8_t> bytes = Encode(snap);
    std::vector<uint8_t> expected(1446, 0);
    expected[0] = 0xBE;
    expected[1] = 0xB0;
    expected[2] = 1;
    expected[661] = 4;
    expected[676] = 1;  // slot 2 block starts at 662 + 14
    expected[677] = 1;
    expected[678] = 0x34;
    expected[679] = 0x12;
    expected[680] = 0xB0;
    expected[681] = 0xA0;
    expected[682] = 1;
    expected[783] = 1;
    expected[784] = 29;
    expected[785] = 21;
    expected[787] = 1;
    expected[1445] = 1;
    EXPECT_EQ(bytes, expected);

    NetSnapshot decoded;
    // Clearing the magic first shows that netDecode restores it from the bytes and does not keep
    // the old field value.
    decoded.magic = 0;
    netDecode(bytes.data(), decoded);
    EXPECT_EQ(0, std::memcmp(&decoded, &snap, sizeof(snap)));
}

TEST(WireMessages, SmallMessagesRoundTripLittleEndian) {
    NetHelloMsg hello;
    hello.token = 0x0102030405060708ull;
    const std::vector<uint8_t> helloBytes = Encode(hello);
    EXPECT_EQ(helloBytes,
              (std::vector<uint8_t>{0xBE, 0xB0, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    NetHelloMsg helloBack;
    netDecode(helloBytes.data(), helloBack);
    EXPECT_EQ(helloBack.magic, kNetMagic);
    EXPECT_EQ(helloBack.token, hello.token);

    NetHelloAck ack;
    ack.ok = 2;
    ack.slot = 3;
    EXPECT_EQ(Encode(ack), (std::vector<uint8_t>{0xBE, 0xB0, 2, 3}));

    // The magic bytes are swapped, so the little-endian read gives 0xBEB0. Offset 5 is right and
    // offset 6 is bomb.
    const uint8_t wrongMagic[7] = {0xB0, 0xBE, 1, 0, 0, 1, 1};
    NetInputMsg input;
    netDecode(wrongMagic, input);
    EXPECT_EQ(input.magic, 0xBEB0);  // copied, for the receiver to refuse
    EXPECT_EQ(input.up, 1);
    EXPECT_EQ(input.down, 0);
    EXPECT_EQ(input.right, 1);
    EXPECT_EQ(input.bomb, 1);
}

}  // namespace
