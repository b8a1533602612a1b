/*
 * Turns match state and per-slot player data into the head-up status: a chip for each slot and one
 * info string built from parts joined by two spaces. viewOf reads the same numbers from either a
 * running Match or a MatchFollower, and a follower that has seen no match yet gives a default
 * view. composeHudStatus takes that kind of view in its inputs, together with the players, pause,
 * speed and wall-closing state.
 */
#include "HudStatus.h"

#include <string>

namespace {

std::string matchInfo(const MatchView& match, Language language) {
    switch (match.phase) {
        case Match::Phase::kPlaying:
            return screenText(ScreenText::kRound, language, match.round);
        case Match::Phase::kRoundOver:
            // A negative roundWinner means no one took the round.
            if (match.roundWinner < 0) {
                return screenText(ScreenText::kRoundDrawn, language, match.round);
            }
            return screenText(ScreenText::kRoundTo, language, match.round, match.roundWinner + 1);
        case Match::Phase::kMatchOver:
            // Kept short: the head-up line beside it names the winner too.
            return screenText(ScreenText::kMatchTo, language, match.roundWinner + 1);
        // Off and any other phase give an empty part, which append leaves out.
        default:
            return "";
    }
}

// Zero or less means the walls are already closing. Above kClosingWarningMs nothing shows. In
// between, seconds are rounded up: 1001 ms shows 2 and 1000 ms shows 1.
std::string closingInfo(int msUntilClosing, Language language) {
    if (msUntilClosing <= 0) {
        return screenText(ScreenText::kClosing, language);
    }
    if (msUntilClosing > kClosingWarningMs) {
        return "";
    }
    const int seconds = (msUntilClosing + 999) / 1000;
    return screenText(ScreenText::kWallsIn, language, seconds);
}

// Empty parts are skipped, so the two-space separator only ever stands between texts that are
// shown.
void append(std::string& info, const std::string& part) {
    if (part.empty()) {
        return;
    }
    if (!info.empty()) {
        info += "  ";
    }
    info += part;
}

// The same few numbers from a match the engine runs or a client follows.
template <typename Source>
MatchView viewFrom(const Source& source) {
    MatchView view;
    view.phase = source.phase();
    view.round = source.round();
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        view.wins[slot] = source.wins(slot);
    }
    view.roundWinner = source.roundWinner();
    return view;
}

}  // namespace

MatchView viewOf(const Match& match) {
    return viewFrom(match);
}

MatchView viewOf(const MatchFollower& follower) {
    // Until the follower has seen a match, a default MatchView stands in.
    return follower.seen() ? viewFrom(follower) : MatchView();
}

HudStatus composeHudStatus(const HudInputs& in) {
    HudStatus status;
    // Win counts show only while a match is on, not in the kOff phase.
    const bool match = in.match.phase != Match::Phase::kOff;
    status.showWins = match;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const Player& p = in.players[slot];
        HudChip& chip = status.chips[slot];
        chip.shown = p.mActive;
        // A client is not told who the computer plays.
        chip.person = p.mActive && in.mode != NET_MODE_CLIENT && !in.slotIsAi[slot];
        // The people at this screen find their own chips framed in every mode.
        chip.person =
            chip.person || (p.mActive && in.atThisScreen != nullptr && in.atThisScreen[slot]);
        chip.playing = p.isPlaying();
        chip.wins = in.match.wins[slot];
    }
    append(status.info, matchInfo(in.match, in.language));
    // The wall countdown is hidden while a round or match result is on screen, so the two texts
    // never show together.
    const bool resultShows =
        in.match.phase == Match::Phase::kRoundOver || in.match.phase == Match::Phase::kMatchOver;
    if (in.suddenDeathOn && !resultShows) {
        append(status.info, closingInfo(in.msUntilClosing, in.language));
    }
    if (in.paused) {
        append(status.info, screenText(ScreenText::kPause, in.language));
    }
    // Fast-forward is named only above normal speed.
    if (in.speed > 1) {
        append(status.info, screenText(ScreenText::kFastForward, in.language, in.speed));
    }
    return status;
}
