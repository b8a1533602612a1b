/*
 * Summarises a replay file for a list without reading all of it. It parses the header from the
 * first 2 KiB and walks the block heads to find the last keyframe. From there it reads up to 16
 * MiB of records and replays only enough of them to track time, slots and winners. The reader's
 * final status gives the file's state. The time of the first block's keyframe is subtracted, so
 * slices and later parts report their own length.
 */
#include "ReplaySummary.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "ReplayReader.h"

namespace {

// More than any header takes: magic, version, a 255-byte name, the world's
// size and four scripts' names.
constexpr size_t kHeadBytes = 2048;
// The stretch read from the last keyframe on; a file damaged before it or
// without keyframes is read that far.
constexpr size_t kMaxTailBytes = 16u * 1024u * 1024u;

std::string readAt(std::ifstream& file, size_t pos, size_t bytes) {
    std::string out(bytes, '\0');
    // A previous read that hit the end of the file leaves the stream failed, which would make
    // seekg fail too.
    file.clear();
    file.seekg(static_cast<std::streamoff>(pos));
    file.read(&out[0], static_cast<std::streamsize>(bytes));
    // Near the end of the file fewer bytes come back, so callers check the size they got.
    out.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return out;
}

uint32_t littleU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // Little endian: bytes 10 00 00 00 starting at at give 16.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

// Where the last block that opens with a keyframe begins, going from block
// head to block head without reading the payloads; from a damaged or cut
// place on, the reader tells what it is.
size_t lastKeyframeBlock(std::ifstream& file, size_t bodyStart, size_t size) {
    size_t found = bodyStart;
    size_t pos = bodyStart;
    // Needs room for a whole block head plus at least one payload byte.
    while (pos + kReplayBlockHeadBytes < size) {
        // The extra byte is the first record's tag, enough to spot a keyframe block without
        // reading its payload.
        const std::string head = readAt(file, pos, kReplayBlockHeadBytes + 1);
        if (head.size() < kReplayBlockHeadBytes + 1 ||
            std::memcmp(head.data(), kReplayBlockMark, sizeof kReplayBlockMark) != 0) {
            break;
        }
        const size_t length = littleU32(head, 4);
        // A zero, oversized or overrunning length ends the walk, and the reader later reports how
        // the file breaks there.
        if (length == 0 || length > kReplayMaxBlockBytes ||
            pos + kReplayBlockHeadBytes + length > size) {
            break;
        }
        if (static_cast<uint8_t>(head[kReplayBlockHeadBytes]) == kTagKeyframe) {
            found = pos;
        }
        pos += kReplayBlockHeadBytes + length;
    }
    // Still bodyStart when no keyframe block turned up, so the whole body is read.
    return found;
}

// The time at which a file that begins with a keyframe (a slice, a part)
// begins; 0 for one that begins with a round.
uint64_t firstTimeMs(std::ifstream& file, size_t bodyStart, size_t size, int version) {
    const std::string head = readAt(file, bodyStart, kReplayBlockHeadBytes);
    // Formats before the first block version begin with no such keyframe and are timed from 0.
    if (version < kReplayFirstBlockVersion || head.size() < kReplayBlockHeadBytes) {
        return 0;
    }
    // The length is clamped and the read is cut to what the file holds, so a bad length cannot ask
    // for more.
    const size_t length = std::min<size_t>(littleU32(head, 4), kReplayMaxBlockBytes);
    const std::string block =
        readAt(file, bodyStart, std::min(size - bodyStart, kReplayBlockHeadBytes + length));
    ReplayReader reader(block, 0, version);
    ReplayRecord r;
    if (reader.next(r) == ReplayReader::Status::kRecord && r.tag == kTagKeyframe) {
        return r.keyframe.timeMs;
    }
    return 0;
}

}  // namespace

ReplaySummary readReplaySummary(const std::string& path) {
    ReplaySummary summary;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return summary;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    const size_t size = end > 0 ? static_cast<size_t>(end) : 0;
    // Files shorter than kHeadBytes are read whole.
    const std::string head = readAt(file, 0, std::min(size, kHeadBytes));
    ByteIn in(head.data(), head.size());
    ReplayHeader header;
    const HeaderResult read = readReplayHeader(in, header);
    if (read != HeaderResult::kOk) {
        // A header cut short is a game cut short; anything else is no replay.
        if (read == HeaderResult::kTruncated && size < kHeadBytes) {
            // Only a file smaller than the 2 KiB window can have its header cut by the end of the
            // file; a truncated header in a larger file stays unreadable.
            summary.state = ReplaySummary::State::kCut;
        }
        return summary;
    }
    summary.kind = header.kind;
    const int version = header.formatVersion;
    const size_t bodyStart = in.pos();
    // Older formats have no block heads to walk, so they are read from the start of the body.
    const size_t tailStart =
        version >= kReplayFirstBlockVersion ? lastKeyframeBlock(file, bodyStart, size) : bodyStart;
    const uint64_t startMs = firstTimeMs(file, bodyStart, size, version);
    const std::string tail = readAt(file, tailStart, std::min(size - tailStart, kMaxTailBytes));

    ReplaySlot slots[kPlayerSlots];
    std::copy(header.slots, header.slots + kPlayerSlots, slots);
    uint64_t timeMs = 0;
    int dt = 0;
    int roundWinner = -2;
    int matchWinner = -2;
    ReplayReader reader(tail, 0, version);
    ReplayRecord r;
    ReplayReader::Status status;
    while ((status = reader.next(r)) == ReplayReader::Status::kRecord) {
        switch (r.tag) {
            case kTagStep:
                dt = r.dtMs;
                timeMs += static_cast<uint64_t>(dt);
                break;
            case kTagRun:
                // A run repeats the last step's dt count times: with dt 16 and count 10 it adds
                // 160 ms.
                timeMs += r.count * static_cast<uint64_t>(dt);
                break;
            case kTagKeyframe:
                // A keyframe carries absolute time, dt and winners, plus slots from the block
                // version on, replacing whatever was tracked before it.
                timeMs = r.keyframe.timeMs;
                dt = r.keyframe.dtMs;
                roundWinner = r.keyframe.lastRoundWinner;
                matchWinner = r.keyframe.matchWinner;
                if (version >= kReplayFirstBlockVersion) {
                    std::copy(r.keyframe.slots, r.keyframe.slots + kPlayerSlots, slots);
                }
                break;
            case kTagSlot:
                slots[r.slot] = ReplaySlot{r.controller, r.script};
                break;
            case kTagEvent:
                // A new game forgets both winners.
                if (r.event == ReplayEventKind::kNewGame) {
                    roundWinner = -2;
                    matchWinner = -2;
                } else if (r.event == ReplayEventKind::kRoundResult) {
                    roundWinner = r.winner;
                } else {
                    matchWinner = r.winner;
                }
                break;
            default:
                break;
        }
    }
    switch (status) {
        case ReplayReader::Status::kEnd:
            summary.state = ReplaySummary::State::kOk;
            break;
        case ReplayReader::Status::kTruncated:
            summary.state = ReplaySummary::State::kCut;
            break;
        default:
            summary.state = ReplaySummary::State::kDamaged;
            break;
    }
    // A slice whose first keyframe is at 60000 ms and whose last step ends at 90000 ms has a
    // length of 30000.
    summary.lengthMs = timeMs > startMs ? timeMs - startMs : 0;
    summary.players =
        static_cast<int>(std::count_if(slots, slots + kPlayerSlots, [](const ReplaySlot& s) {
            return s.controller != SlotController::kNone;
        }));
    summary.matchDecided = matchWinner != -2;
    // A decided match wins over the last round's result.
    summary.winner = summary.matchDecided ? matchWinner : roundWinner;
    return summary;
}
