#pragma once
// A line of the menu made to fit its room: in the usual type, else in the
// small one, else cut short with "..." (its start kept, or for a text being
// typed its end, where the cursor is). Never cuts inside a UTF-8 character.

#include <functional>
#include <string>

struct FittedText {
    std::string text;
    bool small = false;
};

// width(text, small): how wide text is drawn, in the small type or not.
using TextWidth = std::function<int(const std::string& text, bool small)>;

FittedText fitText(const std::string& text, int room, const TextWidth& width, bool keepEnd = false);
