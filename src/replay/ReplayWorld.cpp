/*
 * Turns a game world into replay data and back. It builds a 64-bit hash of the world for checks
 * and writes and reads keyframes in one fixed field order. A keyframe holds the world as game-save
 * text, with the sudden-death clock and bomb flags stored beside it. World records are stored
 * whole or as byte deltas against the previous encoded world. Each writer and its reader are
 * paired and must change together, and the delta reader keeps the last decoded bytes as the base
 * for the next record.
 */
#include "ReplayWorld.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "GameSave.h"
#include "ReplayFormat.h"
#include "WorldUpdate.h"

namespace {

// FNV-1a over 32-bit words: the world is made of ints, floats and flags.
class Hasher {
public:
    // FNV-1a's offset and prime, applied to whole 32-bit words instead of single bytes.
    void add(uint32_t value) {
        mHash ^= value;
        mHash *= 0x100000001b3ULL;
    }
    void add(int value) { add(static_cast<uint32_t>(value)); }
    void add(bool value) { add(value ? 1u : 0u); }
    // Floats are hashed by bit pattern, so 0.0 and -0.0 hash differently.
    void add(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        add(bits);
    }
    uint64_t value() const { return mHash; }

private:
    uint64_t mHash = 0xcbf29ce484222325ULL;
};

void hashBoard(const Map& map, Hasher& h) {
    for (const auto& row : map.mGrid) {
        for (int cell : row) {
            h.add(cell);
        }
    }
    // Each list's count is hashed before its items, so items shifted from one list into the next
    // change the hash.
    h.add(static_cast<int>(map.mBombs.size()));
    for (const Bomb& b : map.mBombs) {
        for (int v : {b.mX, b.mY, b.mOwner, b.mRange, b.mTimerMs}) {
            h.add(v);
        }
        h.add(b.mExploded);
    }
    h.add(static_cast<int>(map.mExplosions.size()));
    for (const ExplosionCell& e : map.mExplosions) {
        for (int v : {e.mX, e.mY, e.mRemainingMs}) {
            h.add(v);
        }
    }
}

void hashPlayer(const Player& p, Hasher& h) {
    h.add(p.mId);
    h.add(p.mX);
    h.add(p.mY);
    h.add(p.mActive);
    h.add(p.mAlive);
    for (int v : {p.mLives, p.mBombRange, p.mMaxBombs, p.mActiveBombs}) {
        h.add(v);
    }
}

int clampToInt(uint64_t value) {
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

// The view holds pointers into world and must not outlive it.
ReplayWorldView viewOf(const ReplayWorld& world) {
    return ReplayWorldView{&world.mMap, world.mPlayers, world.mPrevBombFlag, world.mSlotIsAi,
                           &world.mSuddenDeath};
}

uint64_t worldHash(const ReplayWorldView& world) {
    Hasher h;
    hashBoard(*world.map, h);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        hashPlayer(world.players[slot], h);
        h.add(world.prevBombFlag[slot]);
    }
    // A view without sudden death hashes as a clock at 0 with no closed cells.
    h.add(world.suddenDeath != nullptr ? world.suddenDeath->roundMs() : 0);
    h.add(world.suddenDeath != nullptr ? world.suddenDeath->closedCount() : 0);
    return h.value();
}

// The field order here is the order readKeyframe reads in.
void writeKeyframe(const ReplayKeyframe& k, int formatVersion, ByteOut& out) {
    out.varint(k.step);
    out.varint(k.timeMs);
    out.text(k.game);
    out.varint(static_cast<uint64_t>(k.roundMs));
    out.varint(static_cast<uint64_t>(k.closedCells));
    // The low four bits are the slots' previous bomb flags and 0x10 is held; readKeyframe refuses
    // any byte above 0x1f.
    out.byte(static_cast<uint8_t>(k.prevBombMask | (k.held ? 0x10 : 0)));
    out.varint(static_cast<uint64_t>(k.dtMs));
    for (uint8_t input : k.inputs) {
        out.byte(input);
    }
    for (int v : {k.rounds, k.matchRound}) {
        out.varint(static_cast<uint64_t>(v));
    }
    for (int w : k.wins) {
        out.varint(static_cast<uint64_t>(w));
    }
    out.signedVarint(k.lastRoundWinner);
    out.signedVarint(k.matchWinner);
    if (formatVersion >= kReplayFirstBlockVersion) {
        for (const ReplaySlot& slot : k.slots) {
            out.byte(static_cast<uint8_t>(slot.controller));
            // Cut to the length readSlots accepts.
            out.text(slot.script.substr(0, kReplayMaxNameBytes));
        }
    }
}

namespace {

bool readSlots(ByteIn& in, ReplaySlot* slots) {
    for (int i = 0; i < kPlayerSlots; ++i) {
        uint8_t controller = 0;
        if (!in.byte(controller) || controller >= kSlotControllerCount ||
            !in.text(kReplayMaxNameBytes, slots[i].script)) {
            return false;
        }
        slots[i].controller = static_cast<SlotController>(controller);
    }
    return true;
}

}  // namespace

bool readKeyframe(ByteIn& in, int formatVersion, ReplayKeyframe& out) {
    // Filled locally, so out is left as it was on any failure.
    ReplayKeyframe k;
    uint64_t roundMs = 0, closed = 0, dt = 0, rounds = 0, matchRound = 0;
    uint8_t flags = 0;
    if (!in.varint(k.step) || !in.varint(k.timeMs) || !in.text(kReplayMaxGameTextBytes, k.game) ||
        !in.varint(INT_MAX, roundMs) || !in.varint(SuddenDeath::kCellCount, closed) ||
        !in.byte(flags) || flags > 0x1f || !in.varint(kReplayMaxStepMs, dt)) {
        return false;
    }
    for (uint8_t& input : k.inputs) {
        if (!in.byte(input)) {
            return false;
        }
    }
    // Each slot's input byte names its own slot.
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        // The top two bits of each input byte must equal its slot: slot 2 takes only bytes 0x80 to
        // 0xBF.
        if (k.inputs[slot] >> 6 != slot) {
            return false;
        }
    }
    if (!in.varint(INT_MAX, rounds) || !in.varint(INT_MAX, matchRound)) {
        return false;
    }
    for (int& w : k.wins) {
        uint64_t wins = 0;
        if (!in.varint(INT_MAX, wins)) {
            return false;
        }
        w = static_cast<int>(wins);
    }
    int64_t roundWinner = 0;
    int64_t matchWinner = 0;
    if (!in.signedVarint(roundWinner) || !in.signedVarint(matchWinner) || roundWinner < -2 ||
        roundWinner >= kPlayerSlots || matchWinner < -2 || matchWinner >= kPlayerSlots) {
        return false;
    }
    if (formatVersion >= kReplayFirstBlockVersion && !readSlots(in, k.slots)) {
        return false;
    }
    k.lastRoundWinner = static_cast<int>(roundWinner);
    k.matchWinner = static_cast<int>(matchWinner);
    k.roundMs = clampToInt(roundMs);
    k.closedCells = static_cast<int>(closed);
    k.prevBombMask = flags & 0x0f;
    k.held = (flags & 0x10) != 0;
    k.dtMs = static_cast<int>(dt);
    k.rounds = static_cast<int>(rounds);
    k.matchRound = static_cast<int>(matchRound);
    out = std::move(k);
    return true;
}

void captureWorld(const ReplayWorldView& world, ReplayKeyframe& k) {
    // Only the world parts are set; step, time, inputs and the rest are left to the caller.
    k.game = composeGameSave(*world.map, world.players, world.slotIsAi);
    k.roundMs = world.suddenDeath != nullptr ? world.suddenDeath->roundMs() : 0;
    k.closedCells = world.suddenDeath != nullptr ? world.suddenDeath->closedCount() : 0;
    k.prevBombMask = 0;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        // Bomb flags on slots 0 and 2 give a mask of 0b0101, that is 5.
        k.prevBombMask |= world.prevBombFlag[slot] ? static_cast<uint8_t>(1u << slot) : 0;
    }
}

bool loadGameText(const std::string& text, ReplayWorld& world) {
    SavedGame saved;
    // putInPlace runs only after a successful parse, so a bad text leaves world unchanged.
    if (!parseGameSave(text, saved)) {
        return false;
    }
    putInPlace(saved, world);
    return true;
}

bool restoreWorld(const ReplayKeyframe& k, ReplayWorld& world) {
    if (!loadGameText(k.game, world)) {
        return false;
    }
    // The game text is built without the bomb flags or the sudden-death clock, so these come from
    // their own keyframe fields.
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        world.mPrevBombFlag[slot] = (k.prevBombMask >> slot) & 1;
    }
    world.mSuddenDeath.restoreClock(k.roundMs, k.closedCells);
    return true;
}

std::string encodeRecordedWorld(const ReplayWorld& world) {
    WorldUpdate update;
    // Encoded with the WorldUpdate codec, so readWorldRecord decodes it with decodeWorldUpdate.
    update.world = world;
    std::vector<std::uint8_t> bytes;
    encodeWorldUpdate(update, bytes);
    return std::string(bytes.begin(), bytes.end());
}

namespace {

// A changed stretch goes on over fewer same bytes than a run costs.
constexpr size_t kSameWorthARun = 3;

}  // namespace

void writeWorldRecord(const std::string& base, const std::string& world, bool newRound,
                      ByteOut& out) {
    const bool whole = base.empty();
    // With no base the record is whole; readWorldRecord refuses a delta when it has no base yet.
    out.byte(static_cast<uint8_t>((whole ? kWorldWhole : 0) | (newRound ? kWorldNewRound : 0)));
    if (whole) {
        out.text(world);
        return;
    }
    // Runs of (same bytes, changed bytes) until the new world is covered.
    out.varint(world.size());
    // Bytes past the end of base never count as same, so a world longer than base ends in changed
    // text.
    const auto same = [&](size_t i) { return i < base.size() && base[i] == world[i]; };
    size_t pos = 0;
    while (pos < world.size()) {
        size_t keep = pos;
        while (keep < world.size() && same(keep)) {
            ++keep;
        }
        size_t end = keep;
        // Extends the changed stretch across runs of fewer than three same bytes, which cost less
        // inside the text than a new pair would.
        while (end < world.size()) {
            size_t run = 0;
            while (end + run < world.size() && same(end + run) && run < kSameWorthARun) {
                ++run;
            }
            // A same run that reaches the end stays out of the changed text and becomes the next
            // pair's keep.
            if (run >= kSameWorthARun || end + run == world.size()) {
                break;
            }
            end += run + 1;
        }
        // Base abcdefgh and world abXdeYgh give the pairs (2, XdeY) and (2, empty), with the same
        // de carried inside the changed text.
        out.varint(keep - pos);
        out.text(world.substr(keep, end - keep));
        pos = end;
    }
}

bool readWorldRecord(ByteIn& in, std::string& base, bool& newRound, ReplayWorld& world) {
    uint8_t flags = 0;
    // Only the whole and new-round bits are known.
    if (!in.byte(flags) || flags > (kWorldWhole | kWorldNewRound)) {
        return false;
    }
    newRound = (flags & kWorldNewRound) != 0;
    std::string bytes;
    if ((flags & kWorldWhole) != 0) {
        if (!in.text(kWorldUpdateMaxSize, bytes)) {
            return false;
        }
    } else {
        uint64_t size = 0;
        // A delta needs a previous world to apply to.
        if (base.empty() || !in.varint(kWorldUpdateMaxSize, size)) {
            return false;
        }
        std::string changed;
        while (bytes.size() < size) {
            uint64_t keep = 0;
            const size_t left = static_cast<size_t>(size) - bytes.size();
            // keep is capped by what is left to build and by what base holds past the current
            // length, which is 0 once bytes outgrows base, so the append from base stays in range;
            // a pair with no kept and no changed bytes is refused, so each pass grows bytes.
            if (!in.varint(std::min(left, base.size() - std::min(base.size(), bytes.size())),
                           keep) ||
                !in.text(left - static_cast<size_t>(keep), changed) || keep + changed.size() == 0) {
                return false;
            }
            // Kept bytes are copied from base at the same offset.
            bytes.append(base, bytes.size(), static_cast<size_t>(keep));
            bytes += changed;
        }
    }
    WorldUpdate update;
    if (!decodeWorldUpdate(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                           update)) {
        return false;
    }
    // world and base change only after a full decode, so a bad record leaves both as they were.
    world = std::move(update.world);
    // The decoded bytes become the base for the next delta.
    base = std::move(bytes);
    return true;
}
