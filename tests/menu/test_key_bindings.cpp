// The two keyboard players' keys: names, conflicts and reserved keys.
#include <gtest/gtest.h>

#include "KeyBindings.h"

namespace {

// The defaults must already pass isUsable, and the two bomb keys pin the names a player sees:
// Space on the left, Right Ctrl on the right.
TEST(KeyBindings, DefaultsAreUsableAndDisjoint) {
    const KeyBindings defaults = KeyBindings::defaults();
    EXPECT_TRUE(isUsable(defaults));
    EXPECT_EQ(keyName(defaults.left[static_cast<int>(KeyAction::kBomb)]), "Space");
    EXPECT_EQ(keyName(defaults.right[static_cast<int>(KeyAction::kBomb)]), "Right Ctrl");
}

// Every code from 0 to 511 that has a name must parse back to that code, and more than 60 codes
// must be named. Parsing ignores letter case but not a trailing space, and an empty or unknown
// name gives -1.
TEST(KeyBindings, EveryNameReadsBackToItsKey) {
    int named = 0;
    for (int key = 0; key < 512; ++key) {
        const std::string name = keyName(key);
        if (!name.empty()) {
            ++named;
            EXPECT_EQ(keyFromName(name), key) << name;
        }
    }
    EXPECT_GT(named, 60);
    EXPECT_EQ(keyFromName("right ctrl"), keys::kRightCtrl);
    EXPECT_EQ(keyFromName(""), -1);
    EXPECT_EQ(keyFromName("Right Ctrl "), -1);
}

// Taken covers keys held by either side, including by another action of the same side, while a key
// already on the same action rebinds as Bound. Return, Escape, R, P, M and F1 are kept for the
// game, and codes outside the key range are refused in the same way.
TEST(KeyBindings, BindRefusesKeysInUseAndKeysTheGameNeeds) {
    struct Case {
        KeyboardSide side;
        KeyAction action;
        int key;
        BindResult expected;
    };
    const Case cases[] = {
        {KeyboardSide::kLeft, KeyAction::kUp, keys::kUp, BindResult::kTaken},
        {KeyboardSide::kLeft, KeyAction::kUp, keys::kS, BindResult::kTaken},
        {KeyboardSide::kRight, KeyAction::kBomb, keys::kSpace, BindResult::kTaken},
        {KeyboardSide::kLeft, KeyAction::kUp, keys::kW, BindResult::kBound},  // its own key
        {KeyboardSide::kLeft, KeyAction::kBomb, keys::kLeftShift, BindResult::kBound},
        {KeyboardSide::kRight, KeyAction::kBomb, keys::kReturn, BindResult::kNotBindable},
        {KeyboardSide::kRight, KeyAction::kUp, keys::kEscape, BindResult::kNotBindable},
        {KeyboardSide::kLeft, KeyAction::kDown, keys::kR, BindResult::kNotBindable},
        {KeyboardSide::kLeft, KeyAction::kDown, keys::kP, BindResult::kNotBindable},
        {KeyboardSide::kLeft, KeyAction::kDown, keys::kM, BindResult::kNotBindable},
        {KeyboardSide::kLeft, KeyAction::kDown, keys::kF1, BindResult::kNotBindable},
        {KeyboardSide::kLeft, KeyAction::kDown, -1, BindResult::kNotBindable},
        {KeyboardSide::kLeft, KeyAction::kDown, 100000, BindResult::kNotBindable},
    };
    for (const Case& c : cases) {
        // Each row starts from fresh defaults, so a refused bind must leave them exactly as
        // copied.
        KeyBindings bindings = KeyBindings::defaults();
        const KeyBindings before = bindings;
        EXPECT_EQ(bindKey(bindings, c.side, c.action, c.key), c.expected) << c.key;
        if (c.expected == BindResult::kBound) {
            EXPECT_EQ(bindings.of(c.side)[static_cast<int>(c.action)], c.key);
            EXPECT_TRUE(isUsable(bindings));
        } else {
            EXPECT_TRUE(bindings == before) << c.key;
        }
    }
}

}  // namespace
