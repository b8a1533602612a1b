#pragma once
// How strong a computer player plays. Scripts read it from the game state;
// the built-in controller plays the same at every level.

#include <string>

enum class AiLevel { Easy, Normal, Hard };

// "easy", "normal" or "hard"; false (out untouched) for anything else.
bool parseAiLevel(const std::string& text, AiLevel& out);

const char* aiLevelName(AiLevel level);
