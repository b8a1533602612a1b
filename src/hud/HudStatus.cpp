#include "HudStatus.h"

#include <string>

namespace {

std::string matchInfo(const MatchView& match) {
    switch (match.phase) {
        case Match::Phase::kPlaying:
            return "Runde " + std::to_string(match.round);
        case Match::Phase::kRoundOver:
            if (match.roundWinner < 0) {
                return "Runde " + std::to_string(match.round) + " unentschieden";
            }
            return "Runde " + std::to_string(match.round) + " an Spieler " +
                   std::to_string(match.roundWinner + 1);
        case Match::Phase::kMatchOver:
            // Kept short: the head-up line beside it names the winner too.
            return "Match an Spieler " + std::to_string(match.roundWinner + 1) + "!";
        default:
            return "";
    }
}

std::string closingInfo(int msUntilClosing) {
    if (msUntilClosing <= 0) {
        return "Feld schliesst sich";
    }
    if (msUntilClosing > kClosingWarningMs) {
        return "";
    }
    const int seconds = (msUntilClosing + 999) / 1000;
    return "Mauern in " + std::to_string(seconds) + " s";
}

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
    return follower.seen() ? viewFrom(follower) : MatchView();
}

HudStatus composeHudStatus(const HudInputs& in) {
    HudStatus status;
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
    append(status.info, matchInfo(in.match));
    const bool resultShows =
        in.match.phase == Match::Phase::kRoundOver || in.match.phase == Match::Phase::kMatchOver;
    if (in.suddenDeathOn && !resultShows) {
        append(status.info, closingInfo(in.msUntilClosing));
    }
    if (in.paused) {
        append(status.info, "PAUSE");
    }
    if (in.speed > 1) {
        append(status.info, "Zeitraffer " + std::to_string(in.speed) + "x");
    }
    return status;
}
