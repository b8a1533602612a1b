// Menu lines made to fit their room: smaller type first, then cut short.
#include <gtest/gtest.h>

#include <string>

#include "TextFit.h"

namespace {

// 10 pixels a character in the usual type, 7 in the small one. A character
// of two bytes counts by its second, so that its first alone draws nothing,
// as a renderer may draw a broken sequence.
int fakeWidth(const std::string& text, bool small) {
    int characters = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        characters += byte < 0x80 || (byte & 0xC0) == 0x80;
    }
    return characters * (small ? 7 : 10);
}

TEST(TextFit, UsualTypeThenSmallTypeThenCutShort) {
    struct Case {
        const char* text;
        int room;
        bool keepEnd;
        const char* shown;
        bool small;
    };
    const Case cases[] = {
        {"Spieler 1", 90, false, "Spieler 1", false},
        {"Spieler 1", 89, false, "Spieler 1", true},
        {"Computer: my_long_script.lua, schwer", 140, false, "Computer: my_long...", true},
        {"192.168.100.200:6779_", 105, true, "...00.200:6779_", true},
        {"Grüße!", 35, false, "Gr...", true},  // never half an ü
        {"", 0, false, "", false},
        {"abc", 14, false, "", true},  // not even "..." fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FittedText fitted = fitText(c.text, c.room, fakeWidth, c.keepEnd);
        EXPECT_EQ(fitted.text, c.shown);
        EXPECT_EQ(fitted.small, c.small);
        EXPECT_LE(fakeWidth(fitted.text, fitted.small), c.room);
    }
}

}  // namespace
