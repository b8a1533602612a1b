// Updates as changes against an acknowledged one: whatever changed, the
// change applied to its base decodes to the world the whole update gives,
// a quiet tick costs next to nothing, and a change that reaches past its
// payloads is refused.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Simulation.h"
#include "WorldCompare.h"
#include "WorldDelta.h"
#include "WorldUpdate.h"
#include "network2.h"

namespace {

// Four computer players well into a round, with bombs and flames.
WorldUpdate playedUpdate(std::uint32_t tick) {
    // The fixed seed and arena start time make every call build the same world, so two calls
    // differ only in tick and last input.
    Simulation sim;
    sim.startRound(4711);
    sim.mWorld.mSuddenDeath.setStartMs(2000);
    // The loop stops at the first tick that has flames, or after 600 steps.
    for (int i = 0; i < 600 && sim.mWorld.mMap.mExplosions.empty(); ++i) {
        sim.step(kNetTickMs);
    }
    WorldUpdate update;
    update.tick = tick;
    // tick - 3 is an arbitrary value. The cases below replace it with tick - 1.
    update.lastInput = tick - 3;
    update.world = sim.mWorld;
    Match match;
    match.start(3);
    update.match = match.state();
    return update;
}

std::vector<std::uint8_t> encoded(const WorldUpdate& update) {
    std::vector<std::uint8_t> bytes;
    encodeWorldUpdate(update, bytes);
    return bytes;
}

std::vector<std::uint8_t> compared(const WorldUpdate& update) {
    std::vector<std::uint8_t> bytes = encoded(update);
    toComparedForm(bytes);
    return bytes;
}

// What a client makes of the change from base to next.
bool throughDelta(const WorldUpdate& base, const WorldUpdate& next, WorldUpdate& got,
                  std::size_t& deltaSize) {
    std::vector<std::uint8_t> delta;
    // The delta is built from the compared forms of both updates. The last input travels beside
    // them as its own argument.
    encodeWorldDelta(base.tick, next.lastInput, compared(base), compared(next), delta);
    deltaSize = delta.size();
    // The delta names its base tick. A client must check that tick against the base it holds
    // before applying, or it would patch the wrong bytes.
    std::uint32_t baseTick = 0;
    std::vector<std::uint8_t> bytes;
    std::uint32_t lastInput = 0;
    if (!worldDeltaBase(delta.data(), delta.size(), baseTick) || baseTick != base.tick ||
        !applyWorldDelta(compared(base), delta.data(), delta.size(), bytes, lastInput)) {
        return false;
    }
    // The compared form lacks the last input, so it is restored from the delta after the form is
    // turned back.
    fromComparedForm(bytes);
    stampLastInput(bytes.data(), lastInput);
    return decodeWorldUpdate(bytes.data(), bytes.size(), got);
}

// A tick in which every clock runs and nothing else happens.
void passTick(WorldUpdate& u) {
    // Fuses and flame times fall by one tick. The sudden-death clock rises by one tick and keeps
    // its closed count. Everything else stays as it was.
    u.tick += 1;
    for (Bomb& b : u.world.mMap.mBombs) {
        b.mTimerMs -= kNetTickMs;
    }
    for (ExplosionCell& c : u.world.mMap.mExplosions) {
        c.mRemainingMs -= kNetTickMs;
    }
    u.world.mSuddenDeath.restoreClock(u.world.mSuddenDeath.roundMs() + kNetTickMs,
                                      u.world.mSuddenDeath.closedCount());
}

TEST(WorldDelta, EveryKindOfChangeDecodesToTheWholeUpdatesWorld) {
    const WorldUpdate base = playedUpdate(1000);
    ASSERT_FALSE(base.world.mMap.mExplosions.empty());
    struct Case {
        const char* what;
        std::function<void(WorldUpdate&)> change;
        std::size_t atMost;  // bytes of the change; 0: no bound
    };
    // atMost bounds show how small quiet changes stay: a replayed tick fits in 12 bytes, a tick of
    // clocks in 20, and one moved player in 30. Larger changes are only checked for correctness.
    const Case cases[] = {
        {"nothing but time", passTick, 20},
        {"one ant a step on",
         [](WorldUpdate& u) {
             passTick(u);
             u.world.mPlayers[1].mX += 1.75f;
         },
         30},
        {"the same tick again", [](WorldUpdate&) {}, 12},
        {"a chain of explosions",
         [](WorldUpdate& u) {
             // Only the bomb at x = 1 is due within one tick, so the advance must set it off, and
             // its flames can then reach the others.
             u.tick += 5;
             Map& map = u.world.mMap;
             map.mBombs.clear();
             for (int x = 1; x <= 7; x += 2) {
                 map.mBombs.push_back(Bomb(x, 1, 0, 3, x == 1 ? kNetTickMs : 2000));
             }
             u.world.advance(kNetTickMs);
         },
         0},
        {"every ant and bomb gone", [](WorldUpdate& u) { u.world = World(); }, 0},
        {"a new round",
         [](WorldUpdate& u) {
             const std::uint32_t tick = u.tick + 200;
             // A later tick, a different board and a new round number change almost every byte, so
             // the delta has to carry most of the update.
             u = playedUpdate(tick);
             u.world.mMap.generate(12345);
             u.match.round = 2;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldUpdate next = base;
        c.change(next);
        // Set after the change, because the new-round case replaces the whole update, including
        // its last input.
        next.lastInput = next.tick - 1;
        WorldUpdate got;
        std::size_t size = 0;
        ASSERT_TRUE(throughDelta(base, next, got, size));
        EXPECT_TRUE(sameWorld(got.world, next.world));
        // Comparing whole encodings also covers tick, last input and match, which sameWorld does
        // not look at.
        EXPECT_EQ(encoded(got), encoded(next)) << "tick, last input, match and all";
        if (c.atMost > 0) {
            EXPECT_LE(size, c.atMost);
        }
    }
}

TEST(WorldDelta, ComparedFormGoesBackToTheSameBytes) {
    const std::vector<std::uint8_t> whole = encoded(playedUpdate(77777));
    std::vector<std::uint8_t> bytes = whole;
    toComparedForm(bytes);
    // The transform must actually change the bytes; otherwise the round trip below would prove
    // nothing.
    EXPECT_NE(bytes, whole);
    fromComparedForm(bytes);
    // fromComparedForm does not restore the last input, so it is stamped back before the
    // comparison with the original bytes.
    stampLastInput(bytes.data(), 77777 - 3);
    EXPECT_EQ(bytes, whole);
}

TEST(WorldDelta, AChangeReachingPastItsPayloadsIsRefused) {
    const std::vector<std::uint8_t> base = compared(playedUpdate(10));
    WorldUpdate longer = playedUpdate(11);
    longer.world.mMap.mExplosions.push_back(ExplosionCell(2, 2, 100));
    std::vector<std::uint8_t> good;
    // The extra flame makes the next update longer than the base, so the delta has to carry bytes
    // beyond the base's end.
    encodeWorldDelta(10, 0, base, compared(longer), good);

    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        bool shorterBase;
    };
    const Case cases[] = {
        {"a header cut short", [](std::vector<std::uint8_t>& d) { d.resize(9); }, false},
        {"a run cut short", [](std::vector<std::uint8_t>& d) { d.pop_back(); }, false},
        {"a length over the limit",
         [](std::vector<std::uint8_t>& d) {
             // Bytes 8 and 9 together hold a length field. 0xFFFF is over the limit
             // applyWorldDelta accepts.
             d[8] = 0xFF;
             d[9] = 0xFF;
         },
         false},
        {"a varint of four bytes",
         [](std::vector<std::uint8_t>& d) {
             // Continuation bits on the first three bytes make the varint four bytes long. A
             // varint of that length is refused even though its value is small.
             const std::uint8_t bad[] = {0x80, 0x80, 0x80, 0x01, 0x00};
             d.insert(d.end(), bad, bad + sizeof bad);
         },
         false},
        {"a skip past the end",
         [](std::vector<std::uint8_t>& d) {
             // 0xFF 0x7F decodes to a skip of 16383 bytes, far more than the base has.
             const std::uint8_t bad[] = {0xFF, 0x7F, 0x00};
             d.insert(d.end(), bad, bad + sizeof bad);
         },
         false},
        {"a base too short for the rest", [](std::vector<std::uint8_t>&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> delta = good;
        c.spoil(delta);
        std::vector<std::uint8_t> theBase = base;
        if (c.shorterBase) {
            // A 100-byte base leaves the delta's copy runs reaching past the base's end.
            theBase.resize(100);
        }
        // A failed apply must leave the output as it was: out keeps its single 42.
        std::vector<std::uint8_t> out = {42};
        std::uint32_t lastInput = 7;
        EXPECT_FALSE(applyWorldDelta(theBase, delta.data(), delta.size(), out, lastInput));
        EXPECT_EQ(out, std::vector<std::uint8_t>{42});
    }
    std::vector<std::uint8_t> out;
    std::uint32_t lastInput = 0;
    // The same delta is accepted when left unspoiled, so each refusal above comes from its own
    // spoiling.
    EXPECT_TRUE(applyWorldDelta(base, good.data(), good.size(), out, lastInput));
}

}  // namespace
