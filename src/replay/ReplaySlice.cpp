/*
 * Cuts a time span out of a replay into a replay of its own. The player is sought to the start,
 * and a writer begins there with a keyframe of the player's world. The player's records and steps
 * are then copied into the writer until the end time. Records that arrive while stepping reach the
 * writer through a callback installed only for that loop, while the steps with their inputs are
 * written by the loop itself. cutReplayFile applies this to a file on disk, writes the result and
 * verifies it.
 */
#include "ReplaySlice.h"

#include "ReplayWriter.h"
#include "WholeFile.h"

namespace {

// What a record the original played means for the slice's writer; steps,
// inputs and the hold come with each step, hashes and keyframes anew.
void copyRecord(const ReplayRecord& r, const ReplayPlayer& player, ReplayWriter& writer) {
    // Only rounds, slots and events are copied; other tags are either rebuilt by the writer from
    // the steps or skipped.
    switch (r.tag) {
        case kTagRound:
            // The round record has been applied by the time this runs, so the world passed is the
            // new round's.
            writer.startRound(r.roundKind, r.seed, r.text, viewOf(player.world()));
            break;
        case kTagSlot:
            writer.slotChanged(r.slot, r.action, r.controller, r.script);
            break;
        case kTagEvent:
            if (r.event == ReplayEventKind::kNewGame) {
                writer.newGame();
            } else if (r.event == ReplayEventKind::kRoundResult) {
                writer.roundResult(r.winner, r.round, r.wins);
            } else {
                writer.matchResult(r.winner);
            }
            break;
        default:
            break;
    }
}

AppliedInputs inputsOf(const ReplayPlayer& player) {
    AppliedInputs applied;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        int packedSlot = 0;
        // The unpacked slot number is dropped; the byte's position already gives it.
        unpackInput(player.inputByte(slot), packedSlot, applied.applied[slot], applied.input[slot]);
    }
    return applied;
}

}  // namespace

ReplaySlice sliceReplay(ReplayPlayer& player, uint64_t fromMs, uint64_t toMs) {
    ReplaySlice slice;
    if (fromMs >= player.totalMs()) {
        slice.message = "the replay ends at " + std::to_string(player.totalMs()) + " ms";
        return slice;
    }
    player.restart();
    player.seekToTime(fromMs);
    // Before its first step a replay has no world to begin with.
    if (player.steps() == 0 && player.step() != ReplayPlayer::Step::kStepped) {
        slice.message = "nothing plays at the start";
        return slice;
    }
    ReplayHeader header = player.header();
    // The slice is written in the current format whatever the original used, and with the slots as
    // they stand at the cut rather than at the original's start.
    header.formatVersion = kReplayFormatVersion;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        header.slots[slot] = player.slot(slot);
    }
    ReplayWriter writer(header);
    writer.beginAt(player.keyframeNow());
    const uint64_t firstStep = player.steps();
    // A joined player's worlds go into the slice as they come.
    bool worldCame = false;
    bool newRound = false;
    // Several world records may come during one step; newRound stays set if any of them opened a
    // round.
    player.onRecord([&](const ReplayRecord& r) {
        if (r.tag == kTagWorld) {
            worldCame = true;
            newRound = newRound || r.newRound;
        }
        copyRecord(r, player, writer);
    });
    const bool joined = header.kind == ReplayKind::kJoined;
    // Starts as stepped, so when the player is already at or past toMs the slice holds the
    // keyframe alone and counts as cut.
    ReplayPlayer::Step step = ReplayPlayer::Step::kStepped;
    while (player.timeMs() < toMs && (step = player.step()) == ReplayPlayer::Step::kStepped) {
        if (joined) {
            writer.worldStep(player.lastStepMs(), player.world(), worldCame, newRound);
            worldCame = false;
            newRound = false;
        } else {
            writer.step(player.lastStepMs(), inputsOf(player), player.held(),
                        viewOf(player.world()));
        }
    }
    // The callback captures locals by reference, so it is removed before they go out of scope.
    player.onRecord(nullptr);
    if (step == ReplayPlayer::Step::kSkipped) {
        slice.message =
            "the replay is damaged inside the slice, after step " + std::to_string(writer.steps());
        return slice;
    }
    writer.finish(viewOf(player.world()));
    writer.takeBytes(slice.bytes);
    slice.ok = true;
    slice.message = "steps " + std::to_string(firstStep) + " to " + std::to_string(writer.steps());
    return slice;
}

ReplayVerdict cutReplayFile(const std::string& path, uint64_t fromMs, uint64_t toMs,
                            const std::string& out) {
    std::string bytes;
    if (!readReplayFile(path, bytes)) {
        return ReplayVerdict{2, "cannot read replay " + path, 0};
    }
    ReplayPlayer player;
    const ReplayPlayer::Open open = player.open(std::move(bytes));
    if (open != ReplayPlayer::Open::kOk) {
        // Only a header cut short gives 1; any other refusal means no replay this game plays, exit
        // code 2.
        return ReplayVerdict{open == ReplayPlayer::Open::kCutHeader ? 1 : 2, player.refusal(), 0};
    }
    const ReplaySlice slice = sliceReplay(player, fromMs, toMs);
    if (!slice.ok) {
        return ReplayVerdict{1, "nothing cut: " + slice.message, 0};
    }
    if (!writeFileReplacing(out, slice.bytes)) {
        return ReplayVerdict{1, "cannot write " + out, 0};
    }
    // Verified after writing, so a slice that fails verification stays on disk but yields exit
    // code 1.
    const ReplayVerdict check = verifyReplay(slice.bytes);
    return ReplayVerdict{check.exitCode == 0 ? 0 : 1,
                         out + ": " + slice.message + "; " + check.message, check.lastGoodStep};
}
