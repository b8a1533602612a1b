// This machine's input part on its own: keyboard state in, input messages out.

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "LocalInput.h"

namespace {

constexpr int kStepMs = 16;

// The bomb bits of steps of 16 ms, the space key given as '1' held, '0' not.
std::string bombBits(LocalInput& input, const std::string& space) {
    std::vector<std::uint8_t> keys(SDL_NUM_SCANCODES, 0);
    std::string bits;
    for (char held : space) {
        keys[SDL_SCANCODE_SPACE] = held == '1';
        NetInputMsg msg;
        input.fromKeys(msg, keys.data(), kStepMs);
        bits += msg.bomb ? '1' : '0';
    }
    return bits;
}

TEST(LocalInputKeys, DirectionsFromArrowsOrLettersAndOneBombPulsePerPress) {
    LocalInput input;
    std::vector<std::uint8_t> keys(SDL_NUM_SCANCODES, 0);
    keys[SDL_SCANCODE_W] = 1;
    keys[SDL_SCANCODE_RIGHT] = 1;
    NetInputMsg msg;
    input.fromKeys(msg, keys.data(), kStepMs);
    EXPECT_EQ(msg.up + msg.down + msg.left + msg.right, 2);
    EXPECT_TRUE(msg.up && msg.right);

    // 150 ms of bomb bit for a tap and for a long hold alike; a new press starts anew.
    EXPECT_EQ(bombBits(input, "1000000000000"), "1111111111000");
    EXPECT_EQ(bombBits(input, "1111111111111"), "1111111111000");
    EXPECT_EQ(bombBits(input, "0110"), "0111");
}

TEST(LocalInputKeys, ResetDropsThePulseAndTheHeldKey) {
    LocalInput input;
    EXPECT_TRUE(input.keyPulseIdle());
    bombBits(input, "11");
    EXPECT_FALSE(input.keyPulseIdle());
    input.resetPulses();
    EXPECT_TRUE(input.keyPulseIdle());
    EXPECT_EQ(bombBits(input, "01"), "01") << "the key still held after a reset is a new press";
}

// What the held keys give each slot: "" for a slot no keyboard player has,
// else the directions and bomb as "udlrb" letters.
std::string inputsOf(LocalInput& input, std::initializer_list<SDL_Scancode> held) {
    std::vector<std::uint8_t> keys(SDL_NUM_SCANCODES, 0);
    for (const SDL_Scancode key : held) {
        keys[key] = 1;
    }
    input.readKeysFrom(keys.data());
    std::string text;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        NetInputMsg msg;
        if (input.slotInput(slot, msg, kStepMs)) {
            text += std::string(msg.up ? "u" : "") + (msg.down ? "d" : "") + (msg.left ? "l" : "") +
                    (msg.right ? "r" : "") + (msg.bomb ? "b" : "");
        }
        text += slot + 1 < kPlayerSlots ? "|" : "";
    }
    input.readKeysFrom(nullptr);
    input.resetPulses();
    return text;
}

TEST(LocalInputKeys, EachKeyboardPlayerHearsItsOwnKeys) {
    const std::array<bool, kPlayerSlots> noPads{};
    LocalInput asAlways;
    LocalInput two;
    two.seatPlayers(KeyBindings::defaults(), 1, 3, noPads);
    LocalInput lone;
    lone.seatPlayers(KeyBindings::defaults(), -1, 2, noPads);
    struct Case {
        std::initializer_list<SDL_Scancode> held;
        const char* asAlways;  // slot 0: arrows or W A S D, Space
        const char* two;       // left half on slot 1, right half on slot 3
        const char* lone;      // both halves on slot 2
    };
    const Case cases[] = {
        {{}, "|||", "|||", "|||"},
        {{SDL_SCANCODE_W}, "u|||", "|u||", "||u|"},
        {{SDL_SCANCODE_UP}, "u|||", "|||u", "||u|"},
        {{SDL_SCANCODE_SPACE}, "b|||", "|b||", "||b|"},
        {{SDL_SCANCODE_RCTRL}, "|||", "|||b", "||b|"},
        {{SDL_SCANCODE_A, SDL_SCANCODE_RIGHT}, "lr|||", "|l||r", "||lr|"},
        {{SDL_SCANCODE_S, SDL_SCANCODE_SPACE, SDL_SCANCODE_DOWN}, "db|||", "|db||d", "||db|"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inputsOf(asAlways, c.held), c.asAlways);
        EXPECT_EQ(inputsOf(two, c.held), c.two);
        EXPECT_EQ(inputsOf(lone, c.held), c.lone);
    }
    EXPECT_TRUE(two.keyboardPlaysSlot(1) && two.keyboardPlaysSlot(3));
    EXPECT_FALSE(two.keyboardPlaysSlot(0) || two.keyboardPlaysSlot(2));
}

TEST(LocalInputKeys, TwoKeyboardPlayersHaveTheirOwnBombPulse) {
    LocalInput input;
    KeyBindings keys = KeyBindings::defaults();
    input.seatPlayers(keys, 0, 1, {});
    std::vector<std::uint8_t> state(SDL_NUM_SCANCODES, 0);
    input.readKeysFrom(state.data());
    std::string left;
    std::string right;
    // The left player holds Space; the right one taps Right Ctrl twice.
    const std::string rightCtrl = "0100000000000100";
    for (std::size_t step = 0; step < rightCtrl.size(); ++step) {
        state[SDL_SCANCODE_SPACE] = 1;
        state[SDL_SCANCODE_RCTRL] = rightCtrl[step] == '1';
        NetInputMsg msg;
        input.slotInput(0, msg, kStepMs);
        left += msg.bomb ? '1' : '0';
        input.slotInput(1, msg, kStepMs);
        right += msg.bomb ? '1' : '0';
    }
    input.readKeysFrom(nullptr);
    EXPECT_EQ(left, "1111111111000000");
    EXPECT_EQ(right, "0111111111100111");
}

TEST(LocalInputPads, WithoutPadsTheKeyboardAloneSteersSlotZero) {
    LocalInput input;
    NetInputMsg msg;
    msg.up = 1;
    EXPECT_FALSE(input.padInput(1, msg, kStepMs));
    EXPECT_EQ(msg.up, 1) << "left alone";
    EXPECT_FALSE(input.padHoldsSlot(0));
    EXPECT_EQ(input.slotForNewPad(), 1);
}

}  // namespace
