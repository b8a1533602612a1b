// The complete world on the wire, see WorldUpdate.h.

#include "WorldUpdate.h"

#include <algorithm>
#include <cstring>

namespace {

// Upper bound on a decoded bomb's reach; readBombs rejects any bomb whose reach lies outside
// 0..kMaxReach.
constexpr int kMaxReach = 255;

// Bits of each player's flags byte: readPlayer keeps active and alive in the Player and passes the
// computer and held-bomb bits on to the world's per-slot state.
enum : std::uint8_t {
    kFlagActive = 1,
    kFlagAlive = 2,
    kFlagComputer = 4,
    kFlagBombHeld = 8,
};

// Appends little-endian fields to the caller's vector, which it holds by reference, so the vector
// must outlive the Writer; nothing is cleared first, so encodeWorldUpdate appends after whatever
// out already holds.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : mOut(out) {}
    void u8(unsigned value) { mOut.push_back(static_cast<std::uint8_t>(value)); }
    void u16(unsigned value) {
        u8(value & 0xFFu);
        u8((value >> 8) & 0xFFu);
    }
    // Least significant byte first: 0x01020304 goes out as 04 03 02 01.
    void u32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            u8((value >> (8 * i)) & 0xFFu);
        }
    }
    // Negative ints travel as their two's-complement bits through the unsigned cast: -1 goes out
    // as FF FF FF FF, and Reader::i32 turns it back.
    void i32(int value) { u32(static_cast<std::uint32_t>(value)); }
    // The float's bit pattern is copied, not converted, so the reader gets back the identical
    // value.
    void f32(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u32(bits);
    }

private:
    std::vector<std::uint8_t>& mOut;
};

// Reads past the end give zeros and mark the reader failed.
class Reader {
public:
    // The Reader does not own in; the n bytes must stay readable while it is used.
    Reader(const std::uint8_t* in, std::size_t n) : mIn(in), mSize(n) {}
    bool ok() const { return mOk; }
    bool atEnd() const { return mPos == mSize; }
    std::size_t left() const { return mSize - mPos; }
    // A read past the end returns 0 and leaves the reader failed for good, so callers check ok()
    // once after a group of reads instead of after each one.
    std::uint8_t u8() {
        if (mPos >= mSize) {
            mOk = false;
            return 0;
        }
        return mIn[mPos++];
    }
    unsigned u16() {
        // The low byte is read into its own statement because the operand order of | is
        // unspecified; this fixes which byte is read first.
        const unsigned low = u8();
        return low | (static_cast<unsigned>(u8()) << 8);
    }
    std::uint32_t u32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<std::uint32_t>(u8()) << (8 * i);
        }
        return value;
    }
    int i32() { return static_cast<int>(u32()); }
    float f32() {
        const std::uint32_t bits = u32();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Marks a value that was read fine but is out of range; it shares the flag with short reads,
    // so decodeWorldUpdate treats both alike.
    void fail() { mOk = false; }

private:
    const std::uint8_t* mIn;
    std::size_t mSize;
    std::size_t mPos = 0;
    bool mOk = true;
};

// Field order must match readPlayer exactly. The flags byte mixes the Player's own fields with the
// world's per-slot computer and held-bomb arrays.
void writePlayer(Writer& w, const World& world, int slot) {
    const Player& p = world.mPlayers[slot];
    w.u8((p.mActive ? kFlagActive : 0) | (p.mAlive ? kFlagAlive : 0) |
         (world.mSlotIsAi[slot] ? kFlagComputer : 0) |
         (world.mPrevBombFlag[slot] ? kFlagBombHeld : 0));
    w.f32(p.mX);
    w.f32(p.mY);
    w.i32(p.mId);
    w.i32(p.mLives);
    w.i32(p.mBombRange);
    w.i32(p.mMaxBombs);
    w.i32(p.mActiveBombs);
}

// Builds a fresh Player so fields not on the wire keep their defaults. After a failed read the
// fields are zeros, but decodeWorldUpdate then discards the whole update.
void readPlayer(Reader& r, World& world, int slot) {
    Player p;
    const std::uint8_t flags = r.u8();
    p.mActive = (flags & kFlagActive) != 0;
    p.mAlive = (flags & kFlagAlive) != 0;
    p.mX = r.f32();
    p.mY = r.f32();
    p.mId = r.i32();
    p.mLives = r.i32();
    p.mBombRange = r.i32();
    p.mMaxBombs = r.i32();
    p.mActiveBombs = r.i32();
    // The slot as the sender had it, its held bomb key too.
    world.handOver(slot, p, (flags & kFlagComputer) != 0);
    // Assigned after handOver, so the slot ends with the held-key bit from the wire.
    world.mPrevBombFlag[slot] = (flags & kFlagBombHeld) != 0;
}

// tookPart packs one bit per slot into a byte: slots 0 and 2 taking part give 0b0101, that is 5.
void writeMatch(Writer& w, const Match::State& m) {
    w.u8(static_cast<unsigned>(m.phase));
    w.i32(m.winsToTake);
    w.i32(m.round);
    unsigned tookPart = 0;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        w.i32(m.wins[slot]);
        tookPart |= m.tookPart[slot] ? (1u << slot) : 0u;
    }
    w.u8(tookPart);
    w.i32(m.roundWinner);
    w.i32(m.resultMs);
}

void readMatch(Reader& r, Match::State& m) {
    const std::uint8_t phase = r.u8();
    // The phase is still stored below, but the failed reader makes decodeWorldUpdate drop the
    // whole update, so an out-of-range phase never reaches out.
    if (phase > static_cast<std::uint8_t>(Match::Phase::kMatchOver)) {
        r.fail();
    }
    m.phase = static_cast<Match::Phase>(phase);
    m.winsToTake = r.i32();
    m.round = r.i32();
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        m.wins[slot] = r.i32();
    }
    const std::uint8_t tookPart = r.u8();
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        m.tookPart[slot] = (tookPart & (1u << slot)) != 0;
    }
    m.roundWinner = r.i32();
    m.resultMs = r.i32();
}

void readSuddenDeath(Reader& r, SuddenDeath& suddenDeath) {
    const int startMs = r.i32();
    const int roundMs = r.i32();
    const int closed = r.i32();
    // The start time goes through a scratch SuddenDeath first, so the caller's object is only
    // changed once all three values pass.
    SuddenDeath probe;
    probe.setStartMs(startMs);
    // Only what the server could have: the clock as it runs, never clamped here.
    if (probe.startMs() != startMs || roundMs < 0 || closed < 0 ||
        closed > SuddenDeath::kCellCount) {
        r.fail();
        return;
    }
    suddenDeath.setStartMs(startMs);
    suddenDeath.restoreClock(roundMs, closed);
}

// Unlike the fixed-size readers, this one returns false instead of failing the reader. Both the
// count limit and the bytes left (3 bombs need 45) are checked before mBombs is cleared, so a
// short list fails before anything is read.
bool readBombs(Reader& r, Map& map) {
    const std::size_t count = r.u8();
    if (count > static_cast<std::size_t>(Map::kMaxBombs) ||
        r.left() < count * kWorldUpdateBombSize) {
        return false;
    }
    map.mBombs.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const int x = r.u8();
        const int y = r.u8();
        const std::uint8_t exploded = r.u8();
        const int owner = r.i32();
        const int reach = r.i32();
        const int fuse = r.i32();
        // exploded must be exactly 0 or 1; owner and fuse are taken as they come.
        if (!Map::inBounds(x, y) || exploded > 1 || reach < 0 || reach > kMaxReach) {
            return false;
        }
        Bomb bomb(x, y, owner, reach, fuse);
        bomb.mExploded = exploded != 0;
        map.mBombs.push_back(bomb);
    }
    return true;
}

bool readFlames(Reader& r, Map& map) {
    const std::size_t count = r.u16();
    // The count is checked before reserve, so a payload can never make it reserve more than
    // kWorldUpdateMaxFlames entries.
    if (count > kWorldUpdateMaxFlames || r.left() < count * kWorldUpdateFlameSize) {
        return false;
    }
    map.mExplosions.clear();
    map.mExplosions.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int x = r.u8();
        const int y = r.u8();
        const int remaining = r.i32();
        if (!Map::inBounds(x, y)) {
            return false;
        }
        map.mExplosions.push_back(ExplosionCell(x, y, remaining));
    }
    return true;
}

}  // namespace

// Writes in the order set out in WorldUpdate.h, and that order must match decodeWorldUpdate. Grid
// cells keep only their low byte.
void encodeWorldUpdate(const WorldUpdate& update, std::vector<std::uint8_t>& out) {
    const World& world = update.world;
    Writer w(out);
    w.u32(update.tick);
    w.u32(update.lastInput);
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            w.u8(static_cast<unsigned>(world.mMap.mGrid[y][x]) & 0xFFu);
        }
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        writePlayer(w, world, slot);
    }
    w.i32(world.mSuddenDeath.startMs());
    w.i32(world.mSuddenDeath.roundMs());
    w.i32(world.mSuddenDeath.closedCount());
    writeMatch(w, update.match);

    // Counts are clamped to fit the u8 and u16 fields and kWorldUpdateMaxSize; the first entries
    // are the ones kept.
    const std::size_t bombs = std::min<std::size_t>(world.mMap.mBombs.size(), Map::kMaxBombs);
    w.u8(static_cast<unsigned>(bombs));
    for (std::size_t i = 0; i < bombs; ++i) {
        const Bomb& b = world.mMap.mBombs[i];
        w.u8(static_cast<unsigned>(b.mX));
        w.u8(static_cast<unsigned>(b.mY));
        w.u8(b.mExploded ? 1 : 0);
        w.i32(b.mOwner);
        w.i32(b.mRange);
        w.i32(b.mTimerMs);
    }
    const std::size_t flames = std::min(world.mMap.mExplosions.size(), kWorldUpdateMaxFlames);
    w.u16(static_cast<unsigned>(flames));
    for (std::size_t i = 0; i < flames; ++i) {
        const ExplosionCell& cell = world.mMap.mExplosions[i];
        w.u8(static_cast<unsigned>(cell.mX));
        w.u8(static_cast<unsigned>(cell.mY));
        w.i32(cell.mRemainingMs);
    }
}

// The length is checked against both bounds first. Decoding goes into a local update that is moved
// to out only on full success, so out stays untouched on any failure.
bool decodeWorldUpdate(const std::uint8_t* in, std::size_t n, WorldUpdate& out) {
    if (n < kWorldUpdateFixedSize || n > kWorldUpdateMaxSize) {
        return false;
    }
    Reader r(in, n);
    WorldUpdate update;
    update.tick = r.u32();
    update.lastInput = r.u32();
    World& world = update.world;
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            world.mMap.mGrid[y][x] = r.u8();
        }
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        readPlayer(r, world, slot);
    }
    readSuddenDeath(r, world.mSuddenDeath);
    readMatch(r, update.match);
    // Because n is at least the fixed size, the reads so far cannot run short; ok() is false here
    // only when readSuddenDeath or readMatch rejected a value. The second ok() catches flame
    // reads, and atEnd rejects even one stray byte after the flames.
    if (!r.ok() || !readBombs(r, world.mMap) || !readFlames(r, world.mMap) || !r.ok() ||
        !r.atEnd()) {
        return false;
    }
    out = std::move(update);
    return true;
}

// Overwrites bytes 4..7 in place, little-endian, so the caller must pass at least 8 bytes. One
// encoded update can then be sent to several clients, with only these four bytes changed each
// time.
void stampLastInput(std::uint8_t* payload, std::uint32_t lastInput) {
    for (int i = 0; i < 4; ++i) {
        payload[kWorldUpdateLastInputOffset + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(lastInput >> (8 * i));
    }
}
