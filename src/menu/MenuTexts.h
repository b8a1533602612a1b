#pragma once
// Every text the menu shows, in every language it speaks. A new language is
// one more column in MenuTexts.cpp and one more Language value.

#include <string>

#include "Settings.h"

enum class TextId {
    kTitle,
    kPlay,
    kHost,
    kJoin,
    kSettings,
    kQuit,
    kBack,
    kStart,
    kSlot,
    kKeyboardLeft,
    kKeyboardRight,
    kPad,
    kComputer,
    kEasy,
    kNormal,
    kHard,
    kOff,
    kOn,
    kMatch,
    kSingleRound,
    kFirstTo,  // "%d" stands for the number of wins
    kFirstToOne,
    kWalls,
    kWallsFrom,
    kPort,
    kHostComputers,
    kAddress,
    kRecent,
    kConnect,
    kWatch,
    kConnecting,
    kJoinFailed,
    kBadAddress,
    kBadPort,
    kNobodyPlays,
    kFullscreen,
    kRenderer,
    kRendererNextStart,
    kMusicVolume,
    kEffectsVolume,
    kKeys,
    kLanguage,
    kLanguageName,
    kRecordGames,
    kLeftPlayer,
    kRightPlayer,
    kUp,
    kDown,
    kLeft,
    kRight,
    kBomb,
    kResetKeys,
    kPressKey,
    kKeyTaken,
    kKeyNotBindable,
    kKeysReset,
    kResume,
    kBackToMenu,
    kPaused,
    kUnknownHost,
    kUnreachable,
    kWrongAnswer,
    kServerFull,
    kOtherRules,
    kSettingsNotKept,
    kGameGoesOn,
    kHint,
    kReplays,
    kNoReplays,
    kPlayReplay,
    kDeleteReplay,
    kConfirmDelete,
    kDeleted,     // "%s": the file's name
    kNotDeleted,  // "%s": the file's name
    kCannotPlay,
    kReplayPlayers,  // "%d": how many
    kReplayWinner,   // "%s": the player
    kReplayMatchWinner,
    kReplayDraw,
    kReplayJoined,
    kReplayCut,
    kReplayDamaged,
    kReplayUnreadable,
    kFoundGame,
    kFoundPlayers,  // "%d": how many
    kFoundFree,     // "%d": how many
    kFoundFull,
    kControls,
    kMorePads,
    kInAGame,
    kPadKeys,
    kMorePadKeys,
    kGameKeys,
    kCount
};

const char* menuText(TextId id, Language language);

// The text with its one placeholder ("%d" or "%s") replaced by value.
std::string menuText(TextId id, Language language, const std::string& value);
