#pragma once
// The world of one game: the board, the four players, who plays each slot
// and the arena closing in. The engine, the simulator and saved games all
// keep it in this one shape, and its step is the bit-for-bit rule they share.

#include <array>
#include <cstdint>

#include "Map.h"
#include "Player.h"
#include "SuddenDeath.h"

// The input of one slot as the world reads it, whatever sent it.
struct SlotInput {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
    bool bomb = false;
};

// What every slot did in one step, in slot order; a slot nobody played
// has played false and its input is not applied.
struct StepInputs {
    std::array<SlotInput, kPlayerSlots> input{};
    std::array<bool, kPlayerSlots> played{};
};

// The slot's player on the slot's spawn cell, playing, with starting values.
Player playerAtSpawn(int slot);
void resetAtSpawn(Player& player, int slot);

// Number of the four players that are playing (active and alive).
int countPlaying(const Player* players);

// Applies one input to a player: at most one axis (up beats down beats left
// beats right) and a bomb only when the bomb bit rises. prevBombFlag follows
// the input also for an empty or dead slot. Returns true when a bomb was laid.
bool applyInputToPlayer(Player& player, Map& map, const SlotInput& in, bool& prevBombFlag,
                        int dtMs);

// Fuses, flames and damage, then the arena closing in (when given).
void advanceBoard(Map& map, Player* players, SuddenDeath* suddenDeath, int dtMs);

class World {
public:
    // A new board from the seed, then resetRound.
    void startRound(std::uint32_t seed);
    // The board as it stands; the round clock starts again and every slot
    // is empty.
    void resetRound();

    // The slot changes hands: it gets this player, the computer plays it or
    // not, and no bomb key counts as held. Every seating, emptying, take-over
    // and load goes through here.
    void handOver(int slot, const Player& player, bool computerPlays);
    // A person sits down: a fresh ant at the spawn cell.
    void seatPerson(int slot) { handOver(slot, playerAtSpawn(slot), false); }
    void emptySlot(int slot) { handOver(slot, Player(), false); }
    // The slot's player leaves the round: out of play where it stood, the
    // slot kept until the round ends (its bombs still burn).
    void leave(int slot);

    int countPlaying() const { return ::countPlaying(mPlayers); }

    // One slot's input; true when it laid a bomb.
    bool applyInput(int slot, const SlotInput& in, int dtMs);
    // The board's part of a step, after every slot's input: fuses, flames
    // and damage, then the arena closing in.
    void advance(int dtMs);
    // A whole step from inputs known beforehand (a replay): the inputs in
    // slot order, then the board. Returns the bombs laid.
    int step(const StepInputs& inputs, int dtMs);

    Map mMap;
    Player mPlayers[kPlayerSlots];
    bool mSlotIsAi[kPlayerSlots] = {false, false, false, false};
    bool mPrevBombFlag[kPlayerSlots] = {false, false, false, false};
    // Off unless given a start time.
    SuddenDeath mSuddenDeath;
};

// Bit for bit: cells, bombs, flames, every field of the players (positions
// by their float bits), who the computer plays, held bomb keys and the
// arena's clock. A client's copy stepped like the server's compares equal.
bool operator==(const World& a, const World& b);
inline bool operator!=(const World& a, const World& b) {
    return !(a == b);
}
