#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Bomb.h"
#include "MapDefs.h"

class Player;

class Map {
public:
    using Grid = int[kBoardHeight][kBoardWidth];

    static constexpr int kMaxBombs = 32;
    static constexpr int kFuseMs = 2500;
    static constexpr int kBurnMs = 500;

    // Spawn cell of each slot, and the cells kept free around it (mirrored towards the interior).
    static const int corners[4][2];
    static const int pocket[8][2];

    Map();
    ~Map();

    void generate(uint32_t seed);
    static void spawnCorner(int index, int& x, int& y);

    static bool inBounds(int x, int y);
    int getTile(int x, int y) const;
    void setTile(int x, int y, int value);
    bool hasBombAt(int x, int y) const;
    bool isWalkable(int x, int y) const;
    bool canOccupy(float oldX, float oldY, float newX, float newY) const;

    bool placeBomb(int x, int y, int owner, int range);
    // Takes the bombs on the cell away without a blast; their owners may lay again.
    void removeBombsAt(int x, int y, Player* players, int numPlayers);
    void update(int dtMs, Player* players, int numPlayers);
    void explodeBomb(int bombIndex, Player* players, int numPlayers, const Grid& blockGrid);
    void applyExplosionDamage(Player* players, int numPlayers);

    std::string serialize() const;
    bool deserialize(const std::string& data);

    Grid mGrid;  // mGrid[y][x]
    std::vector<Bomb> mBombs;
    std::vector<ExplosionCell> mExplosions;
};
