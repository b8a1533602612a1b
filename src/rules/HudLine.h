#pragma once
// The head-up line's text: who plays, who is out, how the round ended and in
// which network mode the game runs.

#include <string>

class Player;

enum class HudMode { Local, Server, Client };

// players: the four slots. connectionLost and reconnectRetryMs count only in
// client mode, where the line then tells when the next reconnect comes.
std::string composeHudLine(HudMode mode, const Player* players, bool connectionLost,
                           int reconnectRetryMs);
