/*
 * Converts between AiLevel values and their lower-case names through one shared table, so parsing
 * and naming always agree.
 */
#include "AiLevel.h"

namespace {

struct LevelName {
    AiLevel level;
    const char* name;
};

constexpr LevelName kLevelNames[] = {
    {AiLevel::Easy, "easy"},
    {AiLevel::Normal, "normal"},
    {AiLevel::Hard, "hard"},
};

}  // namespace

bool parseAiLevel(const std::string& text, AiLevel& out) {
    for (const LevelName& entry : kLevelNames) {
        // The match is exact and case-sensitive: "Hard" or " hard" finds no entry.
        if (text == entry.name) {
            out = entry.level;
            return true;
        }
    }
    return false;
}

const char* aiLevelName(AiLevel level) {
    for (const LevelName& entry : kLevelNames) {
        if (entry.level == level) {
            return entry.name;
        }
    }
    // A level missing from the table, such as one cast from an out-of-range integer, is named
    // "normal".
    return "normal";
}
