// What the menu shows: the heading and one line per item, in the player's
// language.
#include <cstdio>
#include <ctime>

#include "Menu.h"

namespace {

// The order up, down, left, right, bomb matches both the kLeftUp and kControlUp item runs, so an
// item's offset modulo kKeyActionCount picks its action text here.
const TextId kActionTexts[kKeyActionCount] = {TextId::kUp, TextId::kDown, TextId::kLeft,
                                              TextId::kRight, TextId::kBomb};

// Between the left and the right player's key on the controls screen.
const char kColumns[] = "  |  ";

// Any level other than Easy or Hard, including an unlisted value, is shown as Normal.
TextId levelText(AiLevel level) {
    switch (level) {
        case AiLevel::Easy:
            return TextId::kEasy;
        case AiLevel::Hard:
            return TextId::kHard;
        case AiLevel::Normal:
        default:
            return TextId::kNormal;
    }
}

}  // namespace

// The pause heading depends on the flag showPause last set. The replay screen is headed by its
// recording's date and length rather than a fixed text.
std::string Menu::heading() const {
    switch (mScreen) {
        case Screen::kPlay:
            return text(TextId::kPlay);
        case Screen::kHost:
            return text(TextId::kHost);
        case Screen::kJoin:
            return text(TextId::kJoin);
        case Screen::kSettings:
            return text(TextId::kSettings);
        case Screen::kKeys:
            return text(TextId::kKeys);
        case Screen::kPause:
            return text(mPauseStandsStill ? TextId::kPaused : TextId::kGameGoesOn);
        case Screen::kReplays:
            return text(TextId::kReplays);
        case Screen::kControls:
            return text(TextId::kControls);
        case Screen::kReplay:
            // mChosenReplay can point past the list if the recordings shrank, so the plain replays
            // heading stands in then instead of indexing out of range.
            return mChosenReplay < mRecordings.list().size()
                       ? recordingLabel(mRecordings.list()[mChosenReplay])
                       : text(TextId::kReplays);
        case Screen::kTitle:
        default:
            return text(TextId::kTitle);
    }
}

// One line per entry of mItems, in the same order, so the engine's line index equals the item
// index that pointAt and click take; only the line at mFocus is marked focused.
std::vector<MenuLine> Menu::lines() const {
    std::vector<MenuLine> shown;
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        MenuLine line;
        line.label = itemLabel(mItems[i]);
        line.value = itemValue(mItems[i]);
        line.focused = static_cast<int>(i) == mFocus;
        shown.push_back(std::move(line));
    }
    return shown;
}

// The ranges of ids that map to an offset are tested before the switch. kReplay0 is the last id,
// so every id at or above it is a recording and must be checked first.
std::string Menu::itemLabel(ItemId id) const {
    const int index = static_cast<int>(id);
    if (id >= ItemId::kReplay0) {
        // For example, kReplay0 + 3 labels the fourth listed recording; an id past the list's end
        // gets an empty label.
        const std::size_t at = static_cast<std::size_t>(index - static_cast<int>(ItemId::kReplay0));
        return at < mRecordings.list().size() ? recordingLabel(mRecordings.list()[at]) : "";
    }
    // The slot number counts from one: kSlot3 gives offset 2, shown as slot 3.
    if (id >= ItemId::kSlot1 && id <= ItemId::kSlot4) {
        return text(TextId::kSlot) + " " +
               std::to_string(index - static_cast<int>(ItemId::kSlot1) + 1);
    }
    if (id >= ItemId::kRecent1 && id <= ItemId::kRecent5) {
        // kRecent1 through kRecent5 read recentServers at offsets 0 through 4, so kRecent2 shows
        // the second remembered server.
        const auto recent = static_cast<std::size_t>(index - static_cast<int>(ItemId::kRecent1));
        return text(TextId::kRecent) + " " + mSettings.recentServers[recent];
    }
    // foundGame yields null for ids outside kFound1..kFound8 and for found ids past the current
    // list, so those skip this branch.
    if (const FoundGameLine* game = foundGame(id)) {
        // The host's name (its address when it has none) and the game's port;
        // a long name would run into the value.
        constexpr std::size_t kNameShown = 12;
        std::string name = game->name;
        const std::size_t colon = game->address.rfind(':');
        if (name.empty()) {
            name = game->address.substr(0, colon);
        }
        // A 15-character name becomes its first 10 characters plus "..", exactly kNameShown
        // characters wide.
        if (name.size() > kNameShown) {
            name = name.substr(0, kNameShown - 2) + "..";
        }
        return text(TextId::kFoundGame) + " " + name +
               (colon == std::string::npos ? "" : game->address.substr(colon));
    }
    if (id >= ItemId::kLeftUp && id <= ItemId::kRightBomb) {
        // The ten binding items run left player first. kRightLeft gives binding 7, which is not
        // below 5, so it belongs to the right player, and 7 % 5 = 2 picks "left".
        const int binding = index - static_cast<int>(ItemId::kLeftUp);
        const TextId side = binding < kKeyActionCount ? TextId::kLeftPlayer : TextId::kRightPlayer;
        return text(side) + ": " + text(kActionTexts[binding % kKeyActionCount]);
    }
    // The controls rows hold one item per action, so their offset 0..4 indexes the action texts
    // directly.
    if (id >= ItemId::kControlUp && id <= ItemId::kControlBomb) {
        return text(kActionTexts[index - static_cast<int>(ItemId::kControlUp)]);
    }
    // Single items; kBack and any id not listed fall to the back text.
    switch (id) {
        case ItemId::kPlay:
            return text(TextId::kPlay);
        case ItemId::kHost:
            return text(TextId::kHost);
        case ItemId::kJoin:
            return text(TextId::kJoin);
        case ItemId::kSettings:
            return text(TextId::kSettings);
        case ItemId::kQuit:
            return text(TextId::kQuit);
        case ItemId::kMatch:
            return text(TextId::kMatch);
        case ItemId::kWalls:
            return text(TextId::kWalls);
        case ItemId::kStart:
            return text(TextId::kStart);
        case ItemId::kPort:
            return text(TextId::kPort);
        case ItemId::kHostComputers:
            return text(TextId::kHostComputers);
        case ItemId::kAddress:
            return text(TextId::kAddress);
        case ItemId::kConnect:
            return text(TextId::kConnect);
        case ItemId::kWatch:
            return text(TextId::kWatch);
        case ItemId::kFullscreen:
            return text(TextId::kFullscreen);
        case ItemId::kRenderer:
            return text(TextId::kRenderer);
        case ItemId::kMusicVolume:
            return text(TextId::kMusicVolume);
        case ItemId::kEffectsVolume:
            return text(TextId::kEffectsVolume);
        case ItemId::kKeys:
            return text(TextId::kKeys);
        case ItemId::kLanguage:
            return text(TextId::kLanguage);
        case ItemId::kRecordGames:
            return text(TextId::kRecordGames);
        case ItemId::kResetKeys:
            return text(TextId::kResetKeys);
        case ItemId::kResume:
            return text(TextId::kResume);
        case ItemId::kLeaveGame:
            return text(TextId::kBackToMenu);
        case ItemId::kReplays:
            return text(TextId::kReplays);
        case ItemId::kPlayReplay:
            return text(TextId::kPlayReplay);
        case ItemId::kDeleteReplay:
            return text(TextId::kDeleteReplay);
        case ItemId::kControls:
            return text(TextId::kControls);
        case ItemId::kControlsSides:
            return text(TextId::kKeys);
        case ItemId::kControlsPad:
            return text(TextId::kPad);
        case ItemId::kControlsMorePads:
            return text(TextId::kMorePads);
        case ItemId::kControlsGame:
            return text(TextId::kInAGame);
        case ItemId::kBack:
        default:
            return text(TextId::kBack);
    }
}

// Actions get an empty value, which the engine draws as a line without one. Ranges are checked
// before the switch, as in itemLabel.
std::string Menu::itemValue(ItemId id) const {
    const int index = static_cast<int>(id);
    if (id >= ItemId::kReplay0) {
        const std::size_t at = static_cast<std::size_t>(index - static_cast<int>(ItemId::kReplay0));
        return at < mRecordings.list().size() ? recordingValue(mRecordings.list()[at]) : "";
    }
    // On the replay screen the play item carries the chosen recording's summary while the index is
    // in range; otherwise it falls through to the empty default.
    if (id == ItemId::kPlayReplay && mChosenReplay < mRecordings.list().size()) {
        return recordingValue(mRecordings.list()[mChosenReplay]);
    }
    if (id >= ItemId::kSlot1 && id <= ItemId::kSlot4) {
        const SlotChoice& slot =
            mSlots[static_cast<std::size_t>(index - static_cast<int>(ItemId::kSlot1))];
        switch (slot.control) {
            case SlotControl::kKeyboardLeft:
                return text(TextId::kKeyboardLeft);
            case SlotControl::kKeyboardRight:
                return text(TextId::kKeyboardRight);
            case SlotControl::kPad:
                return text(TextId::kPad);
            case SlotControl::kComputer:
                // A computer slot shows its script's name and level only when some offered script
                // has the slot's path; otherwise only the computer text shows.
                for (const ScriptChoice& script : mScripts) {
                    if (script.path == slot.script) {
                        return text(TextId::kComputer) + ": " + script.name + ", " +
                               text(levelText(slot.level));
                    }
                }
                return text(TextId::kComputer);
            case SlotControl::kOff:
            default:
                return text(TextId::kOff);
        }
    }
    if (const FoundGameLine* game = foundGame(id)) {
        // menuText with an argument fills the number into the translated pattern, e.g. the player
        // count.
        const std::string players =
            menuText(TextId::kFoundPlayers, mSettings.language, std::to_string(game->players));
        // Zero or fewer free slots show the full text instead of a count.
        const std::string room =
            game->freeSlots > 0
                ? menuText(TextId::kFoundFree, mSettings.language, std::to_string(game->freeSlots))
                : text(TextId::kFoundFull);
        return players + ", " + room;
    }
    if (id >= ItemId::kLeftUp && id <= ItemId::kRightBomb) {
        // While a new key for this binding is awaited, its current key is hidden behind "...".
        if (mAwaitingKey && id == focusedItem()) {
            return "...";
        }
        const int binding = index - static_cast<int>(ItemId::kLeftUp);
        // The same split as in itemLabel: bindings 0..4 read the left key set, 5..9 the right one,
        // at binding % kKeyActionCount.
        const KeySet& set = mSettings.keys.of(binding < kKeyActionCount ? KeyboardSide::kLeft
                                                                        : KeyboardSide::kRight);
        return keyName(set[static_cast<std::size_t>(binding % kKeyActionCount)]);
    }
    if (id >= ItemId::kControlUp && id <= ItemId::kControlBomb) {
        // The left player's key, then the right one's, as they are bound.
        const auto action = static_cast<std::size_t>(index - static_cast<int>(ItemId::kControlUp));
        // kColumns separates the two keys just as it separates the two headings in the
        // kControlsSides row, so the columns line up.
        return keyName(mSettings.keys.left[action]) + kColumns +
               keyName(mSettings.keys.right[action]);
    }
    switch (id) {
        case ItemId::kMatch:
            // 0 means a single round, 1 has its own wording, and any other count fills "first to
            // n", e.g. 3 gives "first to 3".
            if (mMatchWins == 1) {
                return text(TextId::kFirstToOne);
            }
            return mMatchWins == 0
                       ? text(TextId::kSingleRound)
                       : menuText(TextId::kFirstTo, mSettings.language, std::to_string(mMatchWins));
        case ItemId::kWalls:
            // mWallsS is in seconds; 0 turns the closing walls off.
            return mWallsS == 0
                       ? text(TextId::kOff)
                       : menuText(TextId::kWallsFrom, mSettings.language, std::to_string(mWallsS));
        case ItemId::kPort:
            return mPortText;
        case ItemId::kHostComputers:
            return text(mHostComputers ? TextId::kOn : TextId::kOff);
        case ItemId::kAddress:
            return mAddress;
        case ItemId::kFullscreen:
            return text(mSettings.fullscreen ? TextId::kOn : TextId::kOff);
        case ItemId::kRenderer:
            return rendererName(mSettings.renderer);
        case ItemId::kMusicVolume:
            return std::to_string(mSettings.musicVolume);
        case ItemId::kEffectsVolume:
            return std::to_string(mSettings.effectsVolume);
        case ItemId::kLanguage:
            return text(TextId::kLanguageName);
        case ItemId::kRecordGames:
            return text(mSettings.recordGames ? TextId::kOn : TextId::kOff);
        case ItemId::kControlsSides:
            return text(TextId::kLeftPlayer) + kColumns + text(TextId::kRightPlayer);
        case ItemId::kControlsPad:
            return text(TextId::kPadKeys);
        case ItemId::kControlsMorePads:
            return text(TextId::kMorePadKeys);
        case ItemId::kControlsGame:
            return text(TextId::kGameKeys);
        default:
            return {};
    }
}

// kFound1..kFound8 map to mFound[0..7]. With only three games found, kFound5 gives offset 4, which
// is past the list, so it returns null.
const FoundGameLine* Menu::foundGame(ItemId id) const {
    if (id < ItemId::kFound1 || id > ItemId::kFound8) {
        return nullptr;
    }
    const auto at = static_cast<std::size_t>(id) - static_cast<std::size_t>(ItemId::kFound1);
    return at < mFound.size() ? &mFound[at] : nullptr;
}

// The date is the recording's start in local time; if localtime_r fails the date stays empty and
// only the length can show.
std::string Menu::recordingLabel(const Recording& r) const {
    char date[32] = "";
    std::tm local{};
    if (localtime_r(&r.started, &local) != nullptr) {
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    }
    std::string label = date;
    // An unreadable recording has no trustworthy length, so none is appended.
    if (r.summary.state != ReplaySummary::State::kUnreadable) {
        // lengthMs 125000 gives 125 seconds, shown as "  2:05"; the leading spaces part it from
        // the date.
        const std::uint64_t seconds = r.summary.lengthMs / 1000;
        char length[32];
        std::snprintf(length, sizeof length, "  %llu:%02llu",
                      static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60));
        label += length;
    }
    return label;
}

// The value lists players, then the outcome, then whether the game was joined, then any cut or
// damage. An unreadable recording shows only that.
std::string Menu::recordingValue(const Recording& r) const {
    const ReplaySummary& s = r.summary;
    if (s.state == ReplaySummary::State::kUnreadable) {
        return text(TextId::kReplayUnreadable);
    }
    std::string value =
        menuText(TextId::kReplayPlayers, mSettings.language, std::to_string(s.players));
    // A winner of -1 is a draw; lower negatives add no outcome at all.
    if (s.winner == -1) {
        value += ", " + text(TextId::kReplayDraw);
    } else if (s.winner >= 0) {
        // Winners are stored from zero and shown from one: winner 0 reads "P1". A decided match
        // uses the match-winner wording.
        value +=
            ", " + menuText(s.matchDecided ? TextId::kReplayMatchWinner : TextId::kReplayWinner,
                            mSettings.language, "P" + std::to_string(s.winner + 1));
    }
    if (s.kind == ReplayKind::kJoined) {
        value += ", " + text(TextId::kReplayJoined);
    }
    if (s.state == ReplaySummary::State::kCut) {
        value += ", " + text(TextId::kReplayCut);
    } else if (s.state == ReplaySummary::State::kDamaged) {
        value += ", " + text(TextId::kReplayDamaged);
    }
    return value;
}
