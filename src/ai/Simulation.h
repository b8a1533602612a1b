#pragma once
// Headless local play: one board, four slots, the built-in controller and the
// same per-step order as the engine's local game (each slot's input applied
// before the board advances). Used by the simulator tool and the benchmarks.

#include <cstdint>
#include <functional>

#include "Ai.h"
#include "Map.h"
#include "Player.h"
#include "SuddenDeath.h"
#include "network.h"

// Puts the slot's player on the slot's spawn cell, playing, with starting values.
void resetAtSpawn(Player& player, int slot);

// Number of the four players that are playing (active and alive).
int countPlaying(const Player* players);

// Applies one input to a player: at most one axis (up beats down beats left
// beats right) and a bomb only when the bomb bit rises. prevBombFlag follows
// the input also for an empty or dead slot. Returns true when a bomb was laid.
bool applyInputToPlayer(Player& player, Map& map, const NetInputMsg& in, bool& prevBombFlag,
                        int dtMs);

// The parts of a game that one step changes, wherever they are kept.
struct WorldRefs {
    Map& map;
    Player* players;  // kPlayerSlots records
    AiController& ai;
    bool* slotIsAi;                      // kPlayerSlots flags: the computer plays the slot
    bool* prevBombFlag;                  // kPlayerSlots flags: the bomb bit of the last input
    SuddenDeath* suddenDeath = nullptr;  // none: the arena never closes
};

// The inputs one step applied, slot by slot: all a replay needs to play the
// step again without the computer or the keyboard.
struct AppliedInputs {
    bool applied[kPlayerSlots] = {false, false, false, false};
    NetInputMsg input[kPlayerSlots];
};

// Who besides the computer plays the slots in a step.
struct StepSources {
    // Fills in the slot's input and returns true when someone (keyboard,
    // network) plays the slot; the computer then leaves it alone.
    std::function<bool(int slot, NetInputMsg& in)> ownInput;
    // The computer takes over slots nobody plays, at their spawn cells.
    bool aiTakesEmptySlots = true;
    // Told when the computer has taken a slot over.
    std::function<void(int slot)> onTakeOver;
    // When given, told every input the step applied.
    AppliedInputs* applied = nullptr;
};

// The computer's input for the slot, after taking the slot over if it is
// empty and the sources allow it; false when the computer does not play it.
bool computerPlaysSlot(const WorldRefs& world, const StepSources& sources, int slot, int dtMs,
                       NetInputMsg& in);

// The board's part of a step, after every slot's input: fuses, flames and
// damage, then the arena closing in.
void advanceBoard(const WorldRefs& world, int dtMs);
void advanceBoard(Map& map, Player* players, SuddenDeath* suddenDeath, int dtMs);

// One step of a game, the same for the engine and the simulator: slots 0 to
// 3 in order (take-over, input, applied to the player), then the board, so
// every slot's input counts before the board moves on. Returns the number of
// bombs laid.
int stepWorld(const WorldRefs& world, const StepSources& sources, int dtMs);

class Simulation {
public:
    // Every slot plays the built-in controller until setScriptCandidates on
    // mAi gives it script files: the working directory's data/ plays no part.
    Simulation();

    // New board from the seed; every slot empty until its first step, where
    // the computer takes it over at its spawn cell. The round clock of the
    // sudden death starts again.
    void startRound(uint32_t seed);

    // One step with the computer in every slot; returns the bombs laid.
    int step(int dtMs);
    // The same with other sources, say to hear of take-overs and applied inputs.
    int step(int dtMs, const StepSources& sources);

    int countAlive() const;

    Map mMap;
    Player mPlayers[kPlayerSlots];
    AiController mAi;
    bool mSlotIsAi[kPlayerSlots] = {false, false, false, false};
    bool mPrevBombFlag[kPlayerSlots] = {false, false, false, false};
    SuddenDeath mSuddenDeath;  // off unless given a start time
};
