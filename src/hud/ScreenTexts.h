#pragma once
// Every line the game draws outside the menu, in each language it speaks:
// the head-up line and bar, the round and match lines and the connection's.
// German is the game's own language; a text with "%d" takes a number.

#include <string>

enum class Language { kGerman, kEnglish };

enum class ScreenText {
    kLocal,
    kServer,
    kClient,
    kDraw,
    kWins,
    kGameOver,
    kConnectionLost,
    kRound,
    kRoundDrawn,
    kRoundTo,
    kMatchTo,
    kClosing,
    kWallsIn,
    kPause,
    kFastForward,
    kServerGone,
    kEscapeToMenu,
    kEscapeEnds,
    kWatching,
    kLagging,
    kDrawn,
    kWon,
    kMatchWon,
    kDiffersFrom,
    kEnd,
    kFileEndsHere,
    kCount
};

const char* screenText(ScreenText id, Language language);

// The text with its "%d" placeholders replaced by the numbers in order.
std::string screenText(ScreenText id, Language language, int first, int second = 0);
// The same with the first "%d" replaced by number's digits as given.
std::string screenText(ScreenText id, Language language, const std::string& number);
