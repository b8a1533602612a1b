// The second protocol's update: a played world goes over and comes back the
// same bit for bit, and a payload that no server sends is refused whole.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Simulation.h"
#include "WorldCompare.h"
#include "WorldUpdate.h"
#include "network2.h"

namespace {

// Four computer players some seconds into a round with the arena closing:
// bombs with fuses, flames with their time, odd positions.
WorldUpdate playedUpdate(int steps) {
    Simulation sim;
    sim.startRound(4711);
    sim.mWorld.mSuddenDeath.setStartMs(2000);
    bool sawFlames = false;
    // The loop runs at least steps ticks and goes on until flames have been seen. It stops after
    // about 5000 ticks even if none appear.
    for (int i = 0; i < steps || !sawFlames; ++i) {
        sim.step(kNetTickMs);
        sawFlames = sawFlames || !sim.mWorld.mMap.mExplosions.empty();
        if (i > 5000) {
            break;
        }
    }
    WorldUpdate update;
    update.tick = 123456;
    update.lastInput = 123450;
    update.world = sim.mWorld;
    Match match;
    match.start(3);
    // One match update with the final players puts state from play into the match part, and that
    // part has to survive the round trip too.
    match.update(sim.mWorld.mPlayers, true, kNetTickMs);
    update.match = match.state();
    return update;
}

std::vector<std::uint8_t> encoded(const WorldUpdate& update) {
    std::vector<std::uint8_t> bytes;
    encodeWorldUpdate(update, bytes);
    return bytes;
}

TEST(WorldUpdate, APlayedWorldComesBackBitForBit) {
    for (int steps : {1, 150, 400}) {
        SCOPED_TRACE(steps);
        const WorldUpdate sent = playedUpdate(steps);
        const std::vector<std::uint8_t> bytes = encoded(sent);
        // The size is fixed except for the bomb and flame lists, which are each the count times
        // their entry size.
        EXPECT_EQ(bytes.size(), kWorldUpdateFixedSize +
                                    sent.world.mMap.mBombs.size() * kWorldUpdateBombSize +
                                    sent.world.mMap.mExplosions.size() * kWorldUpdateFlameSize);
        WorldUpdate got;
        ASSERT_TRUE(decodeWorldUpdate(bytes.data(), bytes.size(), got));
        EXPECT_TRUE(sameWorld(got.world, sent.world));
        EXPECT_EQ(got.tick, sent.tick);
        EXPECT_EQ(got.lastInput, sent.lastInput);
        // Encoding the decoded update again gives the same bytes, which checks the match fields
        // and the rest of the payload byte for byte.
        EXPECT_EQ(encoded(got), bytes) << "match and all";
    }
}

TEST(WorldUpdate, PositionsKeepEveryBitAndTheLastInputIsStampedInPlace) {
    WorldUpdate sent;
    // Unlike the first protocol's 16-bit pixels, positions travel as full floats. 100.49 and a
    // tiny 1e-7 must come back with identical bits.
    sent.world.mPlayers[2].mX = 100.49f;
    sent.world.mPlayers[2].mY = 1.0e-7f;
    std::vector<std::uint8_t> bytes = encoded(sent);
    // stampLastInput rewrites the last-input field inside the encoded bytes, so the decoded value
    // is the stamp's and not the sent 0.
    stampLastInput(bytes.data(), 0x01020304u);
    WorldUpdate got;
    ASSERT_TRUE(decodeWorldUpdate(bytes.data(), bytes.size(), got));
    EXPECT_TRUE(sameFloatBits(got.world.mPlayers[2].mX, 100.49f));
    EXPECT_TRUE(sameFloatBits(got.world.mPlayers[2].mY, 1.0e-7f));
    EXPECT_EQ(got.lastInput, 0x01020304u);
}

// Offsets into the payload of a world with one bomb and one flame.
constexpr std::size_t kBombCountAt = kWorldUpdateFixedSize - 3;
// With zero-size lists, the fixed part ends with the 1-byte bomb count and a 2-byte flame count.
// That is why the bomb count sits 3 bytes before the end of the fixed part.
constexpr std::size_t kBombAt = kBombCountAt + 1;
constexpr std::size_t kFlameCountAt = kBombAt + kWorldUpdateBombSize;
// Tick (4 bytes), last input (4 bytes), the 660-byte grid and four 29-byte player records come
// first. The match phase is 12 bytes further on.
constexpr std::size_t kMatchPhaseAt = 4 + 4 + 660 + 4 * 29 + 12;

TEST(WorldUpdate, PayloadsNoServerSendsAreRefusedAndLeaveTheWorldAlone) {
    WorldUpdate sent;
    sent.world.mMap.mBombs.push_back(Bomb(3, 4, 1, 2, 2500));
    sent.world.mMap.mExplosions.push_back(ExplosionCell(5, 6, 400));
    const std::vector<std::uint8_t> good = encoded(sent);
    // With one bomb and one flame, the payload is exactly the fixed part plus one entry of each
    // list.
    ASSERT_EQ(good.size(), kWorldUpdateFixedSize + kWorldUpdateBombSize + kWorldUpdateFlameSize);

    struct Case {
        const char* what;
        void (*spoil)(std::vector<std::uint8_t>&);
    };
    // The first byte of a bomb entry is its x, and 30 lies outside the 30-wide board. In a flame
    // entry, flame count + 3 is y, and 22 lies outside the 22 rows. The flame count is low byte
    // first: 0x01, 0x10 gives 0x1001 = 4097.
    const Case cases[] = {
        {"one byte short", [](std::vector<std::uint8_t>& b) { b.pop_back(); }},
        {"one byte over", [](std::vector<std::uint8_t>& b) { b.push_back(0); }},
        {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }},
        {"33 bombs", [](std::vector<std::uint8_t>& b) { b[kBombCountAt] = 33; }},
        {"bomb off the board", [](std::vector<std::uint8_t>& b) { b[kBombAt] = 30; }},
        {"bomb reach 256", [](std::vector<std::uint8_t>& b) { b[kBombAt + 8] = 1; }},
        {"exploded flag 2", [](std::vector<std::uint8_t>& b) { b[kBombAt + 2] = 2; }},
        {"more flames than sent", [](std::vector<std::uint8_t>& b) { b[kFlameCountAt] = 2; }},
        {"flame off the board", [](std::vector<std::uint8_t>& b) { b[kFlameCountAt + 3] = 22; }},
        {"flame count past the limit",
         [](std::vector<std::uint8_t>& b) {
             b[kFlameCountAt] = 0x01;
             b[kFlameCountAt + 1] = 0x10;  // 4097
         }},
        {"unknown match phase", [](std::vector<std::uint8_t>& b) { b[kMatchPhaseAt] = 4; }},
        {"negative arena clock",
         [](std::vector<std::uint8_t>& b) { b[4 + 4 + 660 + 4 * 29 + 7] = 0x80; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        c.spoil(bytes);
        WorldUpdate got;
        // Tick 99 and one bomb are markers. A refused payload must leave every one of them in
        // place, so decoding writes nothing until the whole payload is valid.
        got.tick = 99;
        got.world.mMap.mBombs.push_back(Bomb(1, 1, 0, 1, 1));
        EXPECT_FALSE(decodeWorldUpdate(bytes.data(), bytes.size(), got));
        EXPECT_EQ(got.tick, 99u);
        EXPECT_EQ(got.world.mMap.mBombs.size(), 1u);
    }
    WorldUpdate got;
    EXPECT_TRUE(decodeWorldUpdate(good.data(), good.size(), got));
}

TEST(SecondProtocol, MessagesHaveTheirSizesAndTheHelloOutgrowsTheFirstOne) {
    NetHello2 hello;
    hello.token = 0x0807060504030201ull;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&hello);
    // The magic here is 0xB2BE, low byte first, which differs from the first protocol's 0xB0BE.
    EXPECT_EQ(bytes[0], 0xBE);
    EXPECT_EQ(bytes[1], 0xB2);
    EXPECT_EQ(bytes[2], kNetProtocol2);
    // Only the low byte of the rules version is checked at offset 4.
    EXPECT_EQ(bytes[4], kRulesVersion & 0xFF);
    // The token goes out little-endian at offsets 8 to 15, so the hello takes at least 16 bytes,
    // against the first hello's 10.
    EXPECT_EQ(bytes[8], 0x01);
    EXPECT_EQ(bytes[15], 0x08);

    NetInputMsg keys;
    keys.left = 1;
    keys.bomb = 7;  // any nonzero flag counts
    // The flags become a key bitmask, and any nonzero flag sets its bit. Converting back gives
    // flags of exactly 0 or 1.
    const NetInput2 numbered = toInput2(keys, 70000, 69999);
    EXPECT_EQ(numbered.keys, kNetKeyLeft | kNetKeyBomb);
    EXPECT_EQ(static_cast<std::uint32_t>(numbered.tick), 70000u);
    const NetInputMsg back = toInputMsg(numbered);
    EXPECT_EQ(back.left, 1);
    EXPECT_EQ(back.bomb, 1);
    EXPECT_EQ(back.up + back.down + back.right, 0);

    const std::vector<std::uint8_t> frame = netFrame(kNetFrameInput, &numbered, sizeof numbered);
    ASSERT_EQ(frame.size(), 12u);
    EXPECT_EQ(frame[0], kNetFrameInput);
    // A frame is a type byte, a 16-bit little-endian payload length, then the payload. The payload
    // is 9 bytes, so the frame is 1 + 2 + 9 = 12 bytes.
    EXPECT_EQ(frame[1], 9);
    EXPECT_EQ(frame[2], 0);
}

}  // namespace
