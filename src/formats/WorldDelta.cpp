// Updates as changes against an acknowledged one, see WorldDelta.h.

#include "WorldDelta.h"

#include <algorithm>

#include "network2.h"

namespace {

// Where the payload's parts lie (WorldUpdate.h).
constexpr std::size_t kTickAt = 0;
constexpr std::size_t kLastInputAt = 4;
constexpr std::size_t kRoundClockAt = 4 + 4 + 660 + 4 * 29 + 4;
constexpr std::size_t kBombCountAt = kWorldUpdateFixedSize - 3;
constexpr std::size_t kBombFuseAt = 11;
constexpr std::size_t kFlameTimeAt = 2;

// Runs closer than this are sent as one: a run's own cost is about 2 bytes.
constexpr std::size_t kMergeGap = 3;
constexpr int kMaxVarintBytes = 3;

// Both helpers use little-endian byte order: byte 0 is the lowest byte.
std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void writeU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Adds sign * the game time of tick to each clock that runs with it:
// countdowns gain it (their end), the round clock loses it (its start).
void shiftClocks(std::vector<std::uint8_t>& p, int sign) {
    // A payload shorter than the fixed part is left exactly as it is.
    const std::size_t n = p.size();
    if (n < kWorldUpdateFixedSize) {
        return;
    }
    // The product wraps modulo 2^32.
    const std::uint32_t shift =
        readU32(p.data() + kTickAt) * static_cast<std::uint32_t>(kNetTickMs);
    // up is either shift or its modular negation. Calling with -1 after +1 therefore restores
    // every clock exactly, wrap included; for example, with shift 300 a fuse goes up by 300 and
    // then back down by 300.
    const std::uint32_t up = sign > 0 ? shift : 0u - shift;
    writeU32(p.data() + kRoundClockAt, readU32(p.data() + kRoundClockAt) - up);
    const std::size_t bombs = p[kBombCountAt];
    std::size_t at = kBombCountAt + 1;
    // Both loops stop at the stated count or at the end of the bytes, whichever comes first, so a
    // short payload is never read past its end.
    for (std::size_t i = 0; i < bombs && at + kWorldUpdateBombSize <= n; ++i) {
        writeU32(p.data() + at + kBombFuseAt, readU32(p.data() + at + kBombFuseAt) + up);
        at += kWorldUpdateBombSize;
    }
    if (at + 2 > n) {
        return;
    }
    // The two-byte little-endian flame count follows directly after the last bomb walked.
    const std::size_t flames = p[at] | (static_cast<std::size_t>(p[at + 1]) << 8);
    at += 2;
    for (std::size_t i = 0; i < flames && at + kWorldUpdateFlameSize <= n; ++i) {
        writeU32(p.data() + at + kFlameTimeAt, readU32(p.data() + at + kFlameTimeAt) + up);
        at += kWorldUpdateFlameSize;
    }
}

// Each byte carries 7 bits, lowest first, and a set high bit means another byte follows. For
// example, 300 is written as 0xAC then 0x02.
void putVarint(std::vector<std::uint8_t>& out, std::size_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

// At most kMaxVarintBytes bytes are read, so values up to 2^21-1 decode. A longer varint, or one
// cut off by n, fails. pos ends just past the bytes consumed.
bool getVarint(const std::uint8_t* in, std::size_t n, std::size_t& pos, std::size_t& v) {
    v = 0;
    for (int i = 0; i < kMaxVarintBytes; ++i) {
        if (pos >= n) {
            return false;
        }
        const std::uint8_t byte = in[pos++];
        v |= static_cast<std::size_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The last-input field is zeroed because it travels in the delta header instead, so it never shows
// up as a changed byte.
void toComparedForm(std::vector<std::uint8_t>& payload) {
    if (payload.size() >= kLastInputAt + 4) {
        writeU32(payload.data() + kLastInputAt, 0);
    }
    shiftClocks(payload, +1);
}

void fromComparedForm(std::vector<std::uint8_t>& payload) {
    shiftClocks(payload, -1);
}

// A payload too short to hold a tick reads as tick 0.
std::uint32_t payloadTick(const std::vector<std::uint8_t>& payload) {
    return payload.size() >= 4 ? readU32(payload.data() + kTickAt) : 0;
}

void encodeWorldDelta(std::uint32_t baseTick, std::uint32_t lastInput,
                      const std::vector<std::uint8_t>& base, const std::vector<std::uint8_t>& next,
                      std::vector<std::uint8_t>& out) {
    // The header holds baseTick, then lastInput, then next's size as two little-endian bytes at
    // offsets 8 and 9.
    out.resize(kWorldDeltaHeaderSize);
    writeU32(out.data(), baseTick);
    writeU32(out.data() + 4, lastInput);
    out[8] = static_cast<std::uint8_t>(next.size() & 0xFF);
    out[9] = static_cast<std::uint8_t>(next.size() >> 8);
    // Every byte past the end of base counts as differing, so a longer next always ends in a run.
    const auto differs = [&](std::size_t i) { return i >= base.size() || base[i] != next[i]; };
    std::size_t kept = 0;  // bytes of next covered so far
    std::size_t i = 0;
    while (i < next.size()) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        // A run from i to the last differing byte that no longer gap follows.
        std::size_t end = i + 1;
        std::size_t same = 0;
        // A run grows while fewer than kMergeGap equal bytes in a row follow it, and equal bytes
        // inside a run are sent as well. For example, with differences at 5, 7 and 12, the run
        // [5,8) is sent and a new run starts at 12.
        for (std::size_t j = end; j < next.size() && same < kMergeGap; ++j) {
            if (differs(j)) {
                end = j + 1;
                same = 0;
            } else {
                ++same;
            }
        }
        // Each run is encoded as a varint count of bytes to keep from base, a varint length, and
        // then the new bytes.
        putVarint(out, i - kept);
        putVarint(out, end - i);
        out.insert(out.end(), next.begin() + static_cast<std::ptrdiff_t>(i),
                   next.begin() + static_cast<std::ptrdiff_t>(end));
        kept = end;
        i = end;
    }
    // A next longer than the base ends in a run, so the base's rest fits.
}

// Only the base tick is read, so the caller can pick the matching base before decoding the rest.
bool worldDeltaBase(const std::uint8_t* delta, std::size_t n, std::uint32_t& baseTick) {
    if (n < kWorldDeltaHeaderSize) {
        return false;
    }
    baseTick = readU32(delta);
    return true;
}

bool applyWorldDelta(const std::vector<std::uint8_t>& base, const std::uint8_t* delta,
                     std::size_t n, std::vector<std::uint8_t>& out, std::uint32_t& lastInput) {
    if (n < kWorldDeltaHeaderSize || n > kWorldDeltaMaxSize) {
        return false;
    }
    const std::size_t size = delta[8] | (static_cast<std::size_t>(delta[9]) << 8);
    if (size > kWorldUpdateMaxSize) {
        return false;
    }
    // next is zero-filled at the stated size and then built front to back, with at marking how far
    // it is filled.
    std::vector<std::uint8_t> next(size);
    std::size_t pos = kWorldDeltaHeaderSize;
    std::size_t at = 0;
    while (pos < n) {
        std::size_t skip = 0;
        std::size_t count = 0;
        // Each check keeps at within size and the kept bytes within base, and makes sure count is
        // present in the delta before anything is copied.
        if (!getVarint(delta, n, pos, skip) || !getVarint(delta, n, pos, count) ||
            skip > size - at || skip > base.size() - std::min(at, base.size()) ||
            count > size - at - skip || count > n - pos) {
            return false;
        }
        if (skip > 0) {
            std::copy_n(base.begin() + static_cast<std::ptrdiff_t>(at), skip,
                        next.begin() + static_cast<std::ptrdiff_t>(at));
            at += skip;
        }
        std::copy_n(delta + pos, count, next.begin() + static_cast<std::ptrdiff_t>(at));
        at += count;
        pos += count;
    }
    // Whatever follows the last run is copied from base. If base is too short to supply it, the
    // whole delta is refused.
    if (size - at > base.size() - std::min(at, base.size())) {
        return false;
    }
    if (at < size) {
        std::copy_n(base.begin() + static_cast<std::ptrdiff_t>(at), size - at,
                    next.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // lastInput and out are written only here, so a refused delta leaves both unchanged.
    lastInput = readU32(delta + 4);
    out = std::move(next);
    return true;
}
