#pragma once
// When a round is over, from the ants in it: the one rule that a match, a
// client following one and a server without a window all go by.

#include "Player.h"

constexpr int kRoundOpen = -2;
constexpr int kRoundDraw = -1;

// Adds the slots whose ant is in the game now to tookPart.
void noteTookPart(bool* tookPart, const Player* players);

// kRoundOpen while the round runs, else the slot whose ant outlived the
// others or kRoundDraw. tookPart: slots whose ant was in the round at some
// step. It takes two ants to win a round, so one ant alone decides nothing,
// and a burning flame keeps it open: a chain may still take the survivor.
int roundOutcome(const bool* tookPart, const Player* players, bool flamesBurning);

// At least one ant took part and none of them is still playing: also true
// of a round one ant played alone.
bool everyAntOut(const bool* tookPart, const Player* players);
