#pragma once
// The whole game as one snapshot, and back. The server builds one per frame
// from its board and players; a client overwrites its own with it. Any byte
// values are taken (a client shows what its server sends); the board's and
// the drawing's tables are safe against codes and cells off the board.

#include "Map.h"
#include "Player.h"
#include "network.h"

// Remaining burn time of every flame rebuilt from a snapshot.
constexpr int kSnapshotFlameMs = 500;

// A position in whole pixels as it travels: rounded half away from zero,
// the low 16 bits kept. Positions that are not numbers travel as 0.
std::uint16_t snapshotPixel(float position);

// Fills snap afresh from the board and the four players.
void buildSnapshot(const Map& map, const Player* players, NetSnapshot& snap);

// Overwrites cell codes, bombs, flames and the four players' slot, flags,
// position and lives; bomb reach, bomb limit and bombs laid stay.
void applySnapshot(const NetSnapshot& snap, Map& map, Player* players);
