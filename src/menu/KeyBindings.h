#pragma once
// The keys of the two players who share one keyboard. Keys are physical
// positions, numbered like USB keyboards (and SDL's scancodes), so that the
// menu and the settings file need no SDL.
//
// Defaults: the left player W A S D and Space, the right player the arrow
// keys and Right Ctrl. A lone keyboard player has both sets.

#include <array>
#include <string>

enum class KeyAction { kUp, kDown, kLeft, kRight, kBomb };
constexpr int kKeyActionCount = 5;

enum class KeyboardSide { kLeft, kRight };

using KeySet = std::array<int, kKeyActionCount>;  // key code per KeyAction

struct KeyBindings {
    KeySet left;
    KeySet right;

    static KeyBindings defaults();
    KeySet& of(KeyboardSide side) { return side == KeyboardSide::kLeft ? left : right; }
    const KeySet& of(KeyboardSide side) const { return side == KeyboardSide::kLeft ? left : right; }
    bool operator==(const KeyBindings& other) const {
        return left == other.left && right == other.right;
    }
};

enum class BindResult { kBound, kTaken, kNotBindable };

// Binds key to action of side unless another binding holds it already or
// the game needs the key itself (Escape, Return, R, P, M, function keys).
BindResult bindKey(KeyBindings& bindings, KeyboardSide side, KeyAction action, int key);

// Whether no key is bound twice and every key can be bound.
bool isUsable(const KeyBindings& bindings);

// The key's name as shown and stored ("W", "Space", "Right Ctrl"), empty
// for a key that can't be bound.
std::string keyName(int key);
// The key of a name keyName gives (any case), or -1.
int keyFromName(const std::string& name);

// Key codes the tests and the defaults use.
namespace keys {
constexpr int kA = 4;
constexpr int kD = 7;
constexpr int kM = 16;
constexpr int kP = 19;
constexpr int kR = 21;
constexpr int kS = 22;
constexpr int kW = 26;
constexpr int kReturn = 40;
constexpr int kEscape = 41;
constexpr int kSpace = 44;
constexpr int kF1 = 58;
constexpr int kRight = 79;
constexpr int kLeft = 80;
constexpr int kDown = 81;
constexpr int kUp = 82;
constexpr int kLeftCtrl = 224;
constexpr int kLeftShift = 225;
constexpr int kRightCtrl = 228;
}  // namespace keys
