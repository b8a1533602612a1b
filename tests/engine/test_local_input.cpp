// This machine's input part on its own: keyboard state in, input messages out.

#include <SDL.h>
#include <gtest/gtest.h>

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
