/*
 * ReplayView keeps a Presentation in step with a ReplayPlayer: the constructor resets the scene to
 * the player's first world, and follow either steps it by the replay time just played or, on a
 * jump or a change in the player's round count, takes the world afresh. hud and draw build the
 * head-up line and bar from the player's recorded state each frame and add a caller's note.
 * openReplayFile turns reading and opening a file into an exit code. The free composers read only
 * the player, so they work without a view.
 */
#include "ReplayView.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "ReplayPlayer.h"
#include "Round.h"
#include "WholeFile.h"

ReplayView::ReplayView(const ReplayPlayer& player, Presentation& presentation, Language language)
    : mPlayer(player), mPresentation(presentation), mLanguage(language) {
    // mRoundsSeen takes the player's count here, so the first follow does not mistake the opening
    // round for a new one.
    restartFromWorld(true);
}

void ReplayView::restartFromWorld(bool freshRound) {
    if (freshRound) {
        mPresentation.roundReset(mPlayer.world());
    } else {
        mPresentation.worldReplaced(mPlayer.world());
    }
    // Taking the count here stops follow from restarting again on every later frame of the same
    // round.
    mRoundsSeen = mPlayer.rounds();
}

void ReplayView::follow(int dtMs, bool jumped) {
    // A jump or a fresh round is no event: the board is taken as it stands.
    if (jumped || mPlayer.rounds() != mRoundsSeen) {
        // Only a round change without a jump resets as a fresh round; a jump, even one into
        // another round, only replaces the world.
        restartFromWorld(!jumped);
        return;
    }
    // dtMs is the replay time played, so a 2x speed gives the presentation twice the frame's time.
    mPresentation.step(mPlayer.world(), dtMs);
}

HudView ReplayView::hud(const std::string& note, bool paused) const {
    HudView view;
    view.line = composeReplayHudLine(mPlayer, mLanguage);
    // The note goes after " | " only when there is one, e.g. "... / 2:05 | 2x".
    if (!note.empty()) {
        view.line += " | " + note;
    }
    view.status = composeReplayHudStatus(mPlayer, paused, mLanguage);
    return view;
}

void ReplayView::draw(const std::string& note, bool paused) {
    mPresentation.draw(mPlayer.world(), hud(note, paused));
}

int openReplayFile(const std::string& path, ReplayPlayer& player) {
    std::string bytes;
    if (!readReplayFile(path, bytes)) {
        SDL_Log("Replay %s kann nicht gelesen werden", path.c_str());
        // An unreadable file is exit code 2.
        return 2;
    }
    const ReplayPlayer::Open open = player.open(std::move(bytes));
    if (open == ReplayPlayer::Open::kOk) {
        // Playback goes over these from keyframe to keyframe.
        for (size_t i = 0; i < player.gapCount(); ++i) {
            SDL_Log("Replay %s: %s", path.c_str(), player.gapMessage(i).c_str());
        }
        // -1 means the replay plays; the gaps only get logged and do not refuse it.
        return -1;
    }
    SDL_Log("Replay %s: %s", path.c_str(), player.refusal().c_str());
    // Only a header cut short gives 1; every other refusal gives 2.
    return open == ReplayPlayer::Open::kCutHeader ? 1 : 2;
}

std::string replayClock(uint64_t ms) {
    // E.g. 125000 ms is 125 s and prints "2:05"; minutes are not wrapped into hours, so 3725 s
    // prints "62:05".
    const uint64_t seconds = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

namespace {

// Outside a match only the board tells how a round ended, by the match's
// own rule.
std::string boardResult(const World& world, Language language) {
    bool tookPart[kPlayerSlots] = {false, false, false, false};
    noteTookPart(tookPart, world.mPlayers);
    // The round is still open while explosions remain. A won outcome is a slot index, shown one
    // higher, so slot 0 reads as player 1.
    const int outcome = roundOutcome(tookPart, world.mPlayers, !world.mMap.mExplosions.empty());
    if (outcome == kRoundOpen) {
        return "";
    }
    return outcome == kRoundDraw ? screenText(ScreenText::kDrawn, language)
                                 : screenText(ScreenText::kWon, language, outcome + 1);
}

std::string recordedResult(const ReplayPlayer& player, Language language) {
    // Without a held state the board alone decides.
    if (!player.held()) {
        return boardResult(player.world(), language);
    }
    // A match winner comes before the round result. A round winner of -1 reads as a draw, and any
    // other negative value gives no result.
    if (player.matchWinner() >= 0) {
        return screenText(ScreenText::kMatchWon, language, player.matchWinner() + 1);
    }
    if (player.lastRoundWinner() == -1) {
        return screenText(ScreenText::kDrawn, language);
    }
    if (player.lastRoundWinner() >= 0) {
        return screenText(ScreenText::kWon, language, player.lastRoundWinner() + 1);
    }
    return "";
}

// A scripted slot's file name in brackets, cut short enough to leave the
// line its room (and never inside a character).
std::string scriptTag(const ReplaySlot& slot) {
    constexpr size_t kMostBytes = 16;
    if (slot.controller != SlotController::kScript || slot.script.empty()) {
        return "";
    }
    // Cut at 16 bytes, then stepped back past UTF-8 continuation bytes (10xxxxxx). E.g. a 20-byte
    // name with a two-byte character at bytes 15 and 16 starts at 16, finds a continuation byte
    // there, and keeps 15 bytes. Names of 16 bytes or fewer skip the loop.
    size_t length = std::min(slot.script.size(), kMostBytes);
    while (length < slot.script.size() && length > 0 &&
           (static_cast<unsigned char>(slot.script[length]) & 0xC0) == 0x80) {
        --length;
    }
    return "(" + slot.script.substr(0, length) + ")";
}

bool personPlays(SlotController controller) {
    // These three count as people; every other controller shows as AI in the bar.
    return controller == SlotController::kKeyboard || controller == SlotController::kPad ||
           controller == SlotController::kRemote;
}

MatchView replayMatchView(const ReplayPlayer& player) {
    MatchView view;
    // A replay without match wins gets the default view, with no match shown.
    if (player.header().matchWins == 0) {
        return view;
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        view.wins[slot] = player.wins(slot);
    }
    // While held, a match winner other than -2 means the match is over; otherwise the round is
    // over. While playing, the round shown is one past matchRound.
    if (player.held() && player.matchWinner() != -2) {
        view.phase = Match::Phase::kMatchOver;
        view.round = player.matchRound();
        view.roundWinner = player.matchWinner();
    } else if (player.held()) {
        view.phase = Match::Phase::kRoundOver;
        view.round = player.matchRound();
        view.roundWinner = player.lastRoundWinner();
    } else {
        view.phase = Match::Phase::kPlaying;
        view.round = player.matchRound() + 1;
    }
    return view;
}

}  // namespace

std::string composeReplayHudLine(const ReplayPlayer& player, Language language) {
    std::string line;
    const Player* players = player.world().mPlayers;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        // Each active slot adds "P<n>", an "x" when dead, its script tag and a space. E.g. slots 0
        // and 2 in, slot 2 dead, no result: "P1 P3x  | REPLAY 0:42 / 2:05".
        if (players[slot].mActive) {
            line += "P" + std::to_string(slot + 1) + (players[slot].mAlive ? "" : "x") +
                    scriptTag(player.slot(slot)) + " ";
        }
    }
    return line + recordedResult(player, language) + " | REPLAY " + replayClock(player.timeMs()) +
           " / " + replayClock(player.totalMs());
}

HudStatus composeReplayHudStatus(const ReplayPlayer& player, bool paused, Language language) {
    bool slotIsAi[kPlayerSlots];
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        slotIsAi[slot] = !personPlays(player.slot(slot).controller);
    }
    // in only points at slotIsAi and at the world's players, so both must live until
    // composeHudStatus returns, as they do here.
    HudInputs in;
    in.players = player.world().mPlayers;
    in.slotIsAi = slotIsAi;
    in.match = replayMatchView(player);
    in.suddenDeathOn = player.world().mSuddenDeath.enabled();
    in.msUntilClosing = player.world().mSuddenDeath.msUntilClosing();
    in.paused = paused;
    in.language = language;
    return composeHudStatus(in);
}
