#pragma once
// The whole running game as text, for "zindrel_game.sav": the board's grid,
// its bombs and burning cells, the four players and which slots the computer
// plays. The grid is written exactly as in the board text.

#include <string>
#include <vector>

#include "Bomb.h"
#include "Map.h"
#include "Player.h"
#include "World.h"

struct SavedGame {
    Map::Grid grid = {};
    std::vector<Bomb> bombs;
    std::vector<ExplosionCell> explosions;
    Player players[kPlayerSlots];
    bool slotIsAi[kPlayerSlots] = {false, false, false, false};
};

// players and slotIsAi: the four slots, slot 0 first.
std::string composeGameSave(const Map& map, const Player* players, const bool* slotIsAi);
std::string composeGameSave(const World& world);

// All or nothing: out is replaced only when the whole text parses. Values are
// taken as they stand (any cell digit, bombs and flames off the board, any
// float position); the rest of the game copes with them. What no board can
// hold is refused: more than Map::kMaxBombs bombs, two bombs on one cell, or
// more flame entries than that many crosses can make.
bool parseGameSave(const std::string& text, SavedGame& out);

// Makes a parsed game the world's: board, bombs, flames and slots. No bomb
// key counts as held, and as the file holds no round clock the round clock
// starts afresh; the arena's start time stays the world's.
void putInPlace(SavedGame& saved, World& world);
