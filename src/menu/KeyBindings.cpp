/*
 * Binds keys for the two keyboard players. Each request is checked against a fixed table of
 * bindable key codes and names, and against all ten current bindings. keyName and keyFromName
 * translate through the same table for display and for storage. isUsable applies the same two
 * tests to a whole set of bindings.
 */
#include "KeyBindings.h"

#include <cctype>

namespace {

struct NamedKey {
    int key;
    const char* name;
};

// Keys a player may bind. R, P and M are missing on purpose: the game
// answers them (new game, pause, music) whoever presses them.
const NamedKey kNamedKeys[] = {
    {4, "A"},
    {5, "B"},
    {6, "C"},
    {7, "D"},
    {8, "E"},
    {9, "F"},
    {10, "G"},
    {11, "H"},
    {12, "I"},
    {13, "J"},
    {14, "K"},
    {15, "L"},
    {17, "N"},
    {18, "O"},
    {20, "Q"},
    {22, "S"},
    {23, "T"},
    {24, "U"},
    {25, "V"},
    {26, "W"},
    {27, "X"},
    {28, "Y"},
    {29, "Z"},
    {30, "1"},
    {31, "2"},
    {32, "3"},
    {33, "4"},
    {34, "5"},
    {35, "6"},
    {36, "7"},
    {37, "8"},
    {38, "9"},
    {39, "0"},
    {42, "Backspace"},
    {43, "Tab"},
    {44, "Space"},
    {45, "-"},
    {46, "="},
    {47, "["},
    {48, "]"},
    {49, "\\"},
    {51, ";"},
    {52, "'"},
    {53, "`"},
    {54, ","},
    {55, "."},
    {56, "/"},
    {73, "Insert"},
    {74, "Home"},
    {75, "Page Up"},
    {76, "Delete"},
    {77, "End"},
    {78, "Page Down"},
    {79, "Right"},
    {80, "Left"},
    {81, "Down"},
    {82, "Up"},
    {84, "Keypad /"},
    {85, "Keypad *"},
    {86, "Keypad -"},
    {87, "Keypad +"},
    {89, "Keypad 1"},
    {90, "Keypad 2"},
    {91, "Keypad 3"},
    {92, "Keypad 4"},
    {93, "Keypad 5"},
    {94, "Keypad 6"},
    {95, "Keypad 7"},
    {96, "Keypad 8"},
    {97, "Keypad 9"},
    {98, "Keypad 0"},
    {99, "Keypad ."},
    {100, "<"},
    {224, "Left Ctrl"},
    {225, "Left Shift"},
    {226, "Left Alt"},
    {228, "Right Ctrl"},
    {229, "Right Shift"},
    {230, "Right Alt"},
};

// True only when both strings end together, so "Spac" does not match "Space". Letters are compared
// through tolower on unsigned char values.
bool sameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

// Whether key is held by any binding other than (side, action).
bool heldElsewhere(const KeyBindings& bindings, KeyboardSide side, KeyAction action, int key) {
    // Both sides are scanned, so the two players cannot share a key either. The binding being
    // changed is skipped, so giving it the key it already holds counts as free.
    for (const KeyboardSide s : {KeyboardSide::kLeft, KeyboardSide::kRight}) {
        const KeySet& set = bindings.of(s);
        for (int a = 0; a < kKeyActionCount; ++a) {
            const bool self = s == side && a == static_cast<int>(action);
            if (!self && set[static_cast<std::size_t>(a)] == key) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

KeyBindings KeyBindings::defaults() {
    KeyBindings bindings;
    bindings.left = {keys::kW, keys::kS, keys::kA, keys::kD, keys::kSpace};
    bindings.right = {keys::kUp, keys::kDown, keys::kLeft, keys::kRight, keys::kRightCtrl};
    return bindings;
}

BindResult bindKey(KeyBindings& bindings, KeyboardSide side, KeyAction action, int key) {
    // Codes missing from the table have no name and are refused before anything else, such as
    // Escape (41), Return (40), R (21) or F1 (58).
    if (keyName(key).empty()) {
        return BindResult::kNotBindable;
    }
    // With the defaults, binding W (26) to the right player's Up gives kTaken, because the left
    // player's Up holds it.
    if (heldElsewhere(bindings, side, action, key)) {
        return BindResult::kTaken;
    }
    // The action's enum value indexes the KeySet, so it must be one of the five KeyAction values.
    bindings.of(side)[static_cast<std::size_t>(action)] = key;
    return BindResult::kBound;
}

bool isUsable(const KeyBindings& bindings) {
    for (const KeyboardSide side : {KeyboardSide::kLeft, KeyboardSide::kRight}) {
        for (int a = 0; a < kKeyActionCount; ++a) {
            const int key = bindings.of(side)[static_cast<std::size_t>(a)];
            // A code with no name fails here too, including the -1 that keyFromName returns for an
            // unknown name.
            if (keyName(key).empty() ||
                heldElsewhere(bindings, side, static_cast<KeyAction>(a), key)) {
                return false;
            }
        }
    }
    return true;
}

std::string keyName(int key) {
    for (const NamedKey& named : kNamedKeys) {
        if (named.key == key) {
            return named.name;
        }
    }
    return {};
}

int keyFromName(const std::string& name) {
    for (const NamedKey& named : kNamedKeys) {
        // Any case is accepted, so "space" and "SPACE" both give 44; the form that is shown is the
        // one keyName returns.
        if (sameIgnoringCase(name, named.name)) {
            return named.key;
        }
    }
    return -1;
}
