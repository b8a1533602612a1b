#pragma once
// The head-up line's text: who plays, who is out, how the round ended and in
// which network mode the game runs.

#include <string>

#include "NetMode.h"
#include "ScreenTexts.h"

class Player;

// players: the four slots. connectionLost and reconnectRetryMs count only in
// client mode, where the line then tells when the next reconnect comes.
std::string composeHudLine(NetMode mode, const Player* players, bool connectionLost,
                           int reconnectRetryMs, Language language = Language::kGerman);
