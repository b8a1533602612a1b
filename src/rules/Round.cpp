/*
 * Decides rounds from the ants' flags alone, for every caller that passes the four slots' players.
 */
#include "Round.h"

void noteTookPart(bool* tookPart, const Player* players) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        // The flag is sticky: a slot that was once active stays counted after its ant leaves.
        tookPart[slot] = tookPart[slot] || players[slot].mActive;
    }
}

int roundOutcome(const bool* tookPart, const Player* players, bool flamesBurning) {
    int participants = 0;
    int playing = 0;
    int survivor = kRoundDraw;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        participants += tookPart[slot] ? 1 : 0;
        if (players[slot].isPlaying()) {
            ++playing;
            survivor = slot;
        }
    }
    if (participants < 2 || playing > 1 || flamesBurning) {
        return kRoundOpen;
    }
    // With three participants, slot 2 alone playing and no flame burning, the result is 2; with
    // none playing it is a draw.
    return playing == 1 ? survivor : kRoundDraw;
}

bool everyAntOut(const bool* tookPart, const Player* players) {
    bool anyTookPart = false;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (players[slot].isPlaying()) {
            return false;
        }
        anyTookPart = anyTookPart || tookPart[slot];
    }
    return anyTookPart;
}
