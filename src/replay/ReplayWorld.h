#pragma once
// The part of a game that a replay reproduces step by step, its hash, and
// the keyframes that put it back in place for seeking.

#include <cstdint>
#include <string>

#include "Map.h"
#include "Player.h"
#include "ReplayFormat.h"
#include "SuddenDeath.h"
#include "World.h"

// A replay plays into the game's own world.
using ReplayWorld = World;

// The same parts of a running game, wherever it keeps them.
struct ReplayWorldView {
    const Map* map;
    const Player* players;           // kPlayerSlots records
    const bool* prevBombFlag;        // kPlayerSlots flags
    const bool* slotIsAi;            // kPlayerSlots flags
    const SuddenDeath* suddenDeath;  // none: the arena never closes
};

ReplayWorldView viewOf(const ReplayWorld& world);

// Everything a step reads or changes: board, bombs, flames, players bit for
// bit, the bomb bits of the last inputs and the arena's clock.
uint64_t worldHash(const ReplayWorldView& world);

// The world and the reader's state at a keyframe: from here on the file
// plays as from its start.
struct ReplayKeyframe {
    uint64_t step = 0;
    uint64_t timeMs = 0;
    std::string game;  // the saved-game text
    int roundMs = 0;   // the arena's clock
    int closedCells = 0;
    uint8_t prevBombMask = 0;
    bool held = false;
    int dtMs = 0;  // length of the last step, 0 before the first
    uint8_t inputs[kPlayerSlots] = {0x00, 0x40, 0x80, 0xc0};
    int rounds = 0;  // rounds begun so far
    int matchRound = 0;
    int wins[kPlayerSlots] = {0, 0, 0, 0};
    int lastRoundWinner = -2;  // -1 a draw, -2 none yet
    int matchWinner = -2;
    // Who plays each slot then (from format version 2 on).
    ReplaySlot slots[kPlayerSlots];
};

void writeKeyframe(const ReplayKeyframe& keyframe, int formatVersion, ByteOut& out);
bool readKeyframe(ByteIn& in, int formatVersion, ReplayKeyframe& out);

// The keyframe's world part, taken from a running game.
void captureWorld(const ReplayWorldView& world, ReplayKeyframe& keyframe);
// Puts the keyframe's world into world; false, with world untouched, when
// its saved game does not read.
bool restoreWorld(const ReplayKeyframe& keyframe, ReplayWorld& world);
// A loaded game as the engine takes it over: bomb bits cleared, the arena's
// clock from zero. False, with world untouched, when the text does not read.
bool loadGameText(const std::string& text, ReplayWorld& world);

// A joined recording's worlds: the second protocol's encoding of the world
// (tick, input and match left at zero), in a record either whole or as the
// bytes that changed since the record before.
std::string encodeRecordedWorld(const ReplayWorld& world);
// flags (kWorldWhole, kWorldNewRound) and the world; base: the last world
// written since the keyframe, empty for none (the world then goes whole).
void writeWorldRecord(const std::string& base, const std::string& world, bool newRound,
                      ByteOut& out);
// Reads one back over base, which becomes the new world's bytes; false for
// a change without a base, runs outside the bytes or a world that does not
// decode. world: the decoded world.
bool readWorldRecord(ByteIn& in, std::string& base, bool& newRound, ReplayWorld& world);
