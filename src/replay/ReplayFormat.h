#pragma once
// The replay file's building blocks (docs/replay.md): its header, the codes
// of its records, and the bytes that numbers, texts and inputs take.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Player.h"
#include "network.h"

constexpr char kReplayMagic[8] = {'Z', 'N', 'D', 'R', 'P', 'L', 'A', 'Y'};
// Version 2 puts the records into checked blocks, version 3 says in the
// header which kind of recording the file is; older files still play.
constexpr int kReplayFormatVersion = 3;
constexpr int kReplayFirstBlockVersion = 2;
constexpr int kReplayFirstKindVersion = 3;
// A world hash after every second of play, a keyframe after every ten.
constexpr int kReplayHashIntervalMs = 1000;
constexpr int kReplayKeyframeIntervalMs = 10000;
// The engine never steps further than this in one frame.
constexpr int kReplayMaxStepMs = 100;
// Longest texts the reader takes: a script's name or the game's version, and
// a saved game (32 bombs and every flame a board can hold fit with room).
constexpr size_t kReplayMaxNameBytes = 255;
constexpr size_t kReplayMaxGameTextBytes = 128 * 1024;
// A whole replay is read into memory, so no file is larger: the recorder
// goes on in a new file once one passes kReplayFileRollBytes (four players
// fill about 15 MiB a day). What one step adds stays far below the margin.
constexpr size_t kReplayMaxFileBytes = 256u * 1024u * 1024u;
constexpr size_t kReplayFileRollBytes = kReplayMaxFileBytes - 4u * 1024u * 1024u;
// A block: its mark, payload length and checksum, then whole records.
constexpr char kReplayBlockMark[4] = {'Z', 'B', 'L', 'K'};
constexpr size_t kReplayBlockHeadBytes = 12;
// Most payload bytes of a block (a keyframe or a loaded game fits with room),
// and the size at which the writer closes one early.
constexpr size_t kReplayMaxBlockBytes = 512u * 1024u;
constexpr size_t kReplayBlockTargetBytes = 64u * 1024u;

// Who plays a slot.
enum class SlotController : uint8_t {
    kNone = 0,
    kKeyboard = 1,
    kPad = 2,
    kComputer = 3,
    kScript = 4,
    kRemote = 5,
};
constexpr int kSlotControllerCount = 6;
const char* slotControllerName(SlotController controller);
// A computer's slot: a script when it runs one (named), the built-in player
// otherwise.
inline SlotController computerController(const std::string& script) {
    return script.empty() ? SlotController::kComputer : SlotController::kScript;
}

struct ReplaySlot {
    SlotController controller = SlotController::kNone;
    std::string script;  // file name, for a scripted slot
};

// CRC-32 (the polynomial of zip and PNG), going on from crc.
uint32_t replayCrc32(const char* data, size_t size, uint32_t crc = 0);

// Frames a block's payload: mark, length, checksum of length and payload.
void appendReplayBlock(const std::string& payload, std::string& out);
// Whether a whole block starts at pos: its payload's place and length then.
enum class BlockCheck { kOk, kCut, kDamaged };
BlockCheck checkReplayBlock(const std::string& bytes, size_t pos, size_t& payloadAt,
                            size_t& payloadBytes);

// How the recording came about: a game this machine computed step by step
// (its inputs play it again), or the worlds a joined player's server sent
// (played back as they came, their hashes checked).
enum class ReplayKind : uint8_t { kPlayed = 0, kJoined = 1 };

struct ReplayHeader {
    int formatVersion = kReplayFormatVersion;
    std::string gameVersion;
    int stepMs = 16;  // the usual step; each step still carries its own length
    int matchWins = 0;
    int suddenDeathMs = 0;
    ReplaySlot slots[kPlayerSlots];
    ReplayKind kind = ReplayKind::kPlayed;
};

// Record codes. A byte with the high bit set is one step of (byte & 0x7f) ms.
enum ReplayTag : uint8_t {
    kTagRun = 0x01,    // varint n: n more steps as long as the last one
    kTagInput = 0x02,  // packed input (slot in the top two bits)
    kTagHold = 0x03,   // 0 or 1: while 1, steps leave the world as it is
    kTagHash = 0x04,   // 8 bytes: the world's hash after the steps so far
    kTagKeyframe = 0x05,
    kTagRound = 0x06,
    kTagSlot = 0x07,
    kTagEvent = 0x08,
    kTagEnd = 0x09,    // varint steps, 8 bytes hash
    kTagWorld = 0x0a,  // a joined recording's world, whole or as the bytes that changed
    kTagStep = 0x80,
};

enum class RoundStart : uint8_t { kSeed = 0, kBoard = 1, kGame = 2 };

// What happened to a slot's ant outside the world step.
enum class SlotAction : uint8_t {
    kSpawn = 0,  // the computer takes the slot: its ant at the spawn cell
    kSeat = 1,   // someone takes the slot: ant at the spawn cell, bomb bit cleared
    kEmpty = 2,  // nobody plays the slot any more
    kLeave = 3,  // its player went away; the slot stays reserved
};
constexpr int kSlotActionCount = 4;

// The flags byte of a world record.
enum : uint8_t {
    kWorldWhole = 0x01,     // the whole encoded world follows, else what changed
    kWorldNewRound = 0x02,  // a new board: a round begins with this world
};

enum class ReplayEventKind : uint8_t { kNewGame = 0, kRoundResult = 1, kMatchResult = 2 };

// A slot's input as one byte: slot, whether it was applied, the five bits.
uint8_t packInput(int slot, bool applied, const NetInputMsg& in);
void unpackInput(uint8_t packed, int& slot, bool& applied, NetInputMsg& in);

// Appends numbers and texts in the file's byte forms.
class ByteOut {
public:
    explicit ByteOut(std::string& out) : mOut(out) {}
    void byte(uint8_t value) { mOut.push_back(static_cast<char>(value)); }
    void varint(uint64_t value);
    void signedVarint(int64_t value);
    void u32(uint32_t value);
    void u64(uint64_t value);
    void text(const std::string& value);

private:
    void little(int bytes, uint64_t value);

    std::string& mOut;
};

// Reads them back; every read fails at the end of the bytes or on a value
// beyond its limit, and a failed read leaves the position where it was.
class ByteIn {
public:
    ByteIn(const char* data, size_t size, size_t pos = 0) : mData(data), mSize(size), mPos(pos) {}
    bool byte(uint8_t& out);
    bool varint(uint64_t& out);
    bool varint(uint64_t max, uint64_t& out);
    bool signedVarint(int64_t& out);
    bool u32(uint32_t& out);
    bool u64(uint64_t& out);
    bool text(size_t maxBytes, std::string& out);
    size_t pos() const { return mPos; }
    size_t remaining() const { return mSize - mPos; }
    bool atEnd() const { return mPos >= mSize; }
    // Whether a read failed for want of bytes rather than on a bad value.
    bool ranOut() const { return mRanOut; }

private:
    bool need(size_t bytes);
    bool little(int bytes, uint64_t& out);

    const char* mData;
    size_t mSize;
    size_t mPos;
    bool mRanOut = false;
};

void writeReplayHeader(const ReplayHeader& header, std::string& out);

enum class HeaderResult {
    kOk,
    kNotReplay,     // wrong magic
    kNewerVersion,  // written by a newer game
    kOtherWorld,    // a board or a slot count this game does not play
    kTruncated,
    kDamaged,  // a value out of range
};
// Reads the header at the start of bytes; pos is left after it.
HeaderResult readReplayHeader(ByteIn& in, ReplayHeader& out);
