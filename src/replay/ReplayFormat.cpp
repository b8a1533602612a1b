/*
 * Turns replay data to and from bytes: packed inputs, little-endian integers, base-128 varints
 * (zig-zag when signed), length-prefixed texts, checksummed blocks and the file header. ByteIn
 * moves its position only on a successful read and keeps a sticky ran-out flag, which failedRead
 * turns into kTruncated rather than kDamaged. writeReplayHeader and readReplayHeader share one
 * field order, with the kind field present only from kReplayFirstKindVersion on.
 */
#include "ReplayFormat.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Map.h"
#include "Match.h"

namespace {

// A packed input holds the slot in bits 7 and 6, the applied flag in bit 5 and the five buttons in
// bits 4 to 0; a 64-bit varint needs at most ten bytes of seven bits each.
constexpr int kInputBits = 5;
constexpr uint8_t kAppliedBit = 1u << kInputBits;
constexpr int kSlotShift = 6;
constexpr int kMaxVarintBytes = 10;

}  // namespace

const char* slotControllerName(SlotController controller) {
    switch (controller) {
        case SlotController::kKeyboard:
            return "keyboard";
        case SlotController::kPad:
            return "pad";
        case SlotController::kComputer:
            return "computer";
        case SlotController::kScript:
            return "script";
        case SlotController::kRemote:
            return "remote";
        case SlotController::kNone:
            break;
    }
    return "empty";
}

// The slot is masked to two bits, so only slots 0 to 3 survive. Example: slot 2, applied, up and
// bomb held gives 0x80 | 0x20 | 0x10 | 0x01 = 0xB1.
uint8_t packInput(int slot, bool applied, const NetInputMsg& in) {
    const bool bits[kInputBits] = {in.up != 0, in.down != 0, in.left != 0, in.right != 0,
                                   in.bomb != 0};
    uint8_t packed = static_cast<uint8_t>((slot & 3) << kSlotShift);
    packed |= applied ? kAppliedBit : 0;
    for (int i = 0; i < kInputBits; ++i) {
        packed |= bits[i] ? static_cast<uint8_t>(1u << (kInputBits - 1 - i)) : 0;
    }
    return packed;
}

// The inverse of packInput: 0xB1 gives slot 2, applied, up and bomb; fields of the message beyond
// the five buttons keep their defaults.
void unpackInput(uint8_t packed, int& slot, bool& applied, NetInputMsg& in) {
    slot = packed >> kSlotShift;
    applied = (packed & kAppliedBit) != 0;
    in = NetInputMsg();
    in.up = (packed >> 4) & 1;
    in.down = (packed >> 3) & 1;
    in.left = (packed >> 2) & 1;
    in.right = (packed >> 1) & 1;
    in.bomb = packed & 1;
}

// Seven bits at a time, low bits first, each byte but the last with its high bit set. Example: 300
// becomes 0xAC 0x02, and anything below 128 a single byte.
void ByteOut::varint(uint64_t value) {
    while (value >= 0x80) {
        byte(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    byte(static_cast<uint8_t>(value));
}

// Maps 0, -1, 1, -2 to 0, 1, 2, 3; the shift by 63 spreads the sign bit over all 64 bits before
// the xor.
void ByteOut::signedVarint(int64_t value) {
    // Zig-zag, so that -1 takes one byte.
    varint((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
}

void ByteOut::u32(uint32_t value) {
    little(4, value);
}

void ByteOut::u64(uint64_t value) {
    little(8, value);
}

void ByteOut::little(int bytes, uint64_t value) {
    for (int i = 0; i < bytes; ++i) {
        byte(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// No length limit on this side; the reader rejects texts over its maxBytes, so writers cut long
// ones first.
void ByteOut::text(const std::string& value) {
    varint(value.size());
    mOut += value;
}

// mRanOut is never cleared, so ranOut() stays true once any read on this reader ran short.
bool ByteIn::need(size_t bytes) {
    if (remaining() < bytes) {
        mRanOut = true;
        return false;
    }
    return true;
}

bool ByteIn::byte(uint8_t& out) {
    if (!need(1)) {
        return false;
    }
    out = static_cast<uint8_t>(mData[mPos++]);
    return true;
}

// Works on a local position and commits it only on success, so a cut or overlong varint leaves
// mPos where it was.
bool ByteIn::varint(uint64_t& out) {
    uint64_t value = 0;
    size_t pos = mPos;
    for (int i = 0; i < kMaxVarintBytes; ++i) {
        if (pos >= mSize) {
            mRanOut = true;
            return false;
        }
        const uint8_t b = static_cast<uint8_t>(mData[pos++]);
        // The tenth byte may only hold the top bit of 64.
        if (i == kMaxVarintBytes - 1 && b > 1) {
            // mRanOut stays unset here, so a value beyond 64 bits is reported as damage, not as a
            // cut file.
            return false;
        }
        value |= static_cast<uint64_t>(b & 0x7f) << (7 * i);
        if ((b & 0x80) == 0) {
            mPos = pos;
            out = value;
            return true;
        }
    }
    return false;
}

// An over-limit value rewinds to before the varint and, with mRanOut unset, counts as damage.
bool ByteIn::varint(uint64_t max, uint64_t& out) {
    const size_t start = mPos;
    uint64_t value = 0;
    if (!varint(value)) {
        return false;
    }
    if (value > max) {
        mPos = start;
        return false;
    }
    out = value;
    return true;
}

bool ByteIn::signedVarint(int64_t& out) {
    uint64_t raw = 0;
    if (!varint(raw)) {
        return false;
    }
    // Undoes the zig-zag: raw 3 gives 1 xor -1 = -2, raw 2 gives 1.
    out = static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
    return true;
}

bool ByteIn::u32(uint32_t& out) {
    uint64_t value = 0;
    if (!little(4, value)) {
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

bool ByteIn::u64(uint64_t& out) {
    return little(8, out);
}

bool ByteIn::little(int bytes, uint64_t& out) {
    if (!need(static_cast<size_t>(bytes))) {
        return false;
    }
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= static_cast<uint64_t>(static_cast<uint8_t>(mData[mPos + i])) << (8 * i);
    }
    mPos += static_cast<size_t>(bytes);
    out = value;
    return true;
}

// An overlong length fails as damage in varint(max); a length that passes but runs past the end
// fails as a cut in need(). Both rewind to before the length.
bool ByteIn::text(size_t maxBytes, std::string& out) {
    const size_t start = mPos;
    uint64_t length = 0;
    if (!varint(maxBytes, length)) {
        return false;
    }
    if (!need(static_cast<size_t>(length))) {
        mPos = start;
        return false;
    }
    out.assign(mData + mPos, static_cast<size_t>(length));
    mPos += static_cast<size_t>(length);
    return true;
}

namespace {

// Built once, on first use, by the function-local static in replayCrc32: each entry is its index
// put through eight shift-and-xor rounds.
struct CrcTable {
    uint32_t entry[256];
    CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            entry[i] = c;
        }
    }
};

// No bounds check: callers must have at + 4 <= bytes.size(), which checkReplayBlock makes sure of
// before calling.
uint32_t readU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

}  // namespace

// Inverting on entry and exit lets a result be passed back as crc: replayCrc32(b, n,
// replayCrc32(a, m)) equals the checksum of a followed by b, so a block covers its length and
// payload without joining them.
uint32_t replayCrc32(const char* data, size_t size, uint32_t crc) {
    static const CrcTable table;
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc = table.entry[(crc ^ static_cast<uint8_t>(data[i])) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// Twelve head bytes (mark, length, checksum) then the payload; checkReplayBlock rejects an empty
// payload or one above kReplayMaxBlockBytes.
void appendReplayBlock(const std::string& payload, std::string& out) {
    out.append(kReplayBlockMark, sizeof kReplayBlockMark);
    std::string length;
    ByteOut(length).u32(static_cast<uint32_t>(payload.size()));
    const uint32_t crc =
        replayCrc32(payload.data(), payload.size(), replayCrc32(length.data(), length.size()));
    out += length;
    ByteOut(out).u32(crc);
    out += payload;
}

// Comparing only the mark bytes present lets a file cut inside the mark count as cut. Example:
// seven bytes left that begin with the mark give kCut; a length of 0 gives kDamaged; length 100
// with 50 bytes after the head gives kCut; a wrong checksum gives kDamaged. payloadAt and
// payloadBytes are written only on kOk.
BlockCheck checkReplayBlock(const std::string& bytes, size_t pos, size_t& payloadAt,
                            size_t& payloadBytes) {
    const size_t left = pos <= bytes.size() ? bytes.size() - pos : 0;
    const size_t markBytes = std::min(left, sizeof kReplayBlockMark);
    if (bytes.compare(pos, markBytes, kReplayBlockMark, markBytes) != 0) {
        return BlockCheck::kDamaged;
    }
    if (left < kReplayBlockHeadBytes) {
        return BlockCheck::kCut;
    }
    const uint32_t length = readU32(bytes, pos + 4);
    if (length == 0 || length > kReplayMaxBlockBytes) {
        return BlockCheck::kDamaged;
    }
    if (left - kReplayBlockHeadBytes < length) {
        return BlockCheck::kCut;
    }
    const char* at = bytes.data() + pos;
    const uint32_t crc = replayCrc32(at + kReplayBlockHeadBytes, length, replayCrc32(at + 4, 4));
    if (crc != readU32(bytes, pos + 8)) {
        return BlockCheck::kDamaged;
    }
    payloadAt = pos + kReplayBlockHeadBytes;
    payloadBytes = length;
    return BlockCheck::kOk;
}

// Board size and slot count come from this build's constants, not from header, and an older
// formatVersion leaves the kind out.
void writeReplayHeader(const ReplayHeader& header, std::string& out) {
    out.append(kReplayMagic, sizeof kReplayMagic);
    ByteOut bytes(out);
    bytes.varint(static_cast<uint64_t>(header.formatVersion));
    bytes.text(header.gameVersion.substr(0, kReplayMaxNameBytes));
    bytes.varint(static_cast<uint64_t>(header.stepMs));
    bytes.varint(kBoardWidth);
    bytes.varint(kBoardHeight);
    bytes.varint(kPlayerSlots);
    bytes.varint(static_cast<uint64_t>(header.matchWins));
    bytes.varint(static_cast<uint64_t>(header.suddenDeathMs));
    for (const ReplaySlot& slot : header.slots) {
        bytes.byte(static_cast<uint8_t>(slot.controller));
        bytes.text(slot.script.substr(0, kReplayMaxNameBytes));
    }
    if (header.formatVersion >= kReplayFirstKindVersion) {
        bytes.varint(static_cast<uint64_t>(header.kind));
    }
}

namespace {

HeaderResult failedRead(const ByteIn& in) {
    return in.ranOut() ? HeaderResult::kTruncated : HeaderResult::kDamaged;
}

HeaderResult readWorldSize(ByteIn& in) {
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t players = 0;
    if (!in.varint(width) || !in.varint(height) || !in.varint(players)) {
        return failedRead(in);
    }
    const bool same = width == kBoardWidth && height == kBoardHeight && players == kPlayerSlots;
    return same ? HeaderResult::kOk : HeaderResult::kOtherWorld;
}

// Each script text is read before its controller byte is range-checked, so a cut inside the text
// reports truncation, not damage.
HeaderResult readSlots(ByteIn& in, ReplaySlot* slots) {
    for (int i = 0; i < kPlayerSlots; ++i) {
        uint8_t controller = 0;
        if (!in.byte(controller) || !in.text(kReplayMaxNameBytes, slots[i].script)) {
            return failedRead(in);
        }
        if (controller >= kSlotControllerCount) {
            return HeaderResult::kDamaged;
        }
        slots[i].controller = static_cast<SlotController>(controller);
    }
    return HeaderResult::kOk;
}

}  // namespace

// out is written only on kOk; on kNewerVersion just out.formatVersion is set, clamped to INT_MAX,
// so the caller can name it. Version 0 counts as damage.
HeaderResult readReplayHeader(ByteIn& in, ReplayHeader& out) {
    char magic[sizeof kReplayMagic];
    for (char& c : magic) {
        uint8_t b = 0;
        if (!in.byte(b)) {
            // Too short to be anything: say what it is not.
            return HeaderResult::kNotReplay;
        }
        c = static_cast<char>(b);
    }
    if (std::memcmp(magic, kReplayMagic, sizeof magic) != 0) {
        return HeaderResult::kNotReplay;
    }
    ReplayHeader header;
    uint64_t version = 0;
    if (!in.varint(version)) {
        return failedRead(in);
    }
    if (version > kReplayFormatVersion) {
        out.formatVersion = static_cast<int>(std::min<uint64_t>(version, INT_MAX));
        return HeaderResult::kNewerVersion;
    }
    if (version < 1) {
        return HeaderResult::kDamaged;
    }
    header.formatVersion = static_cast<int>(version);
    uint64_t stepMs = 0;
    if (!in.text(kReplayMaxNameBytes, header.gameVersion) || !in.varint(kReplayMaxStepMs, stepMs)) {
        return failedRead(in);
    }
    const HeaderResult size = readWorldSize(in);
    if (size != HeaderResult::kOk) {
        return size;
    }
    uint64_t wins = 0;
    uint64_t suddenDeathMs = 0;
    if (!in.varint(Match::kMaxWinsToTake, wins) || !in.varint(INT_MAX, suddenDeathMs)) {
        return failedRead(in);
    }
    const HeaderResult slots = readSlots(in, header.slots);
    if (slots != HeaderResult::kOk) {
        return slots;
    }
    // Files older than kReplayFirstKindVersion carry no kind, so it stays 0, kPlayed; newer ones
    // may hold nothing above kJoined.
    uint64_t kind = 0;
    if (header.formatVersion >= kReplayFirstKindVersion &&
        !in.varint(static_cast<uint64_t>(ReplayKind::kJoined), kind)) {
        return failedRead(in);
    }
    header.kind = static_cast<ReplayKind>(kind);
    // Tested last, so a file that is both cut and has a zero step length reports the cut.
    if (stepMs == 0) {
        return HeaderResult::kDamaged;
    }
    header.stepMs = static_cast<int>(stepMs);
    header.matchWins = static_cast<int>(wins);
    header.suddenDeathMs = static_cast<int>(suddenDeathMs);
    out = header;
    return HeaderResult::kOk;
}
