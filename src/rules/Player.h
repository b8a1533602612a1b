#pragma once

class Map;

// The four player slots; a slot's number is the id of its player.
constexpr int kPlayerSlots = 4;

inline bool isPlayerSlot(int slot) {
    return slot >= 0 && slot < kPlayerSlots;
}

// One ant: its slot, position in pixels (top-left of its 32-pixel square) and power-up counts.
class Player {
public:
    Player();

    void reset(int id, int spawnGridX, int spawnGridY);

    // The cell containing the centre of the ant's square.
    int cellX() const;
    int cellY() const;

    bool tryMove(Map& map, int dtMs, int dx, int dy);
    bool tryPlaceBomb(Map& map);

    // In the round and not hit.
    bool isPlaying() const { return mActive && mAlive; }

    int mId;
    float mX;
    float mY;
    bool mActive;
    bool mAlive;
    int mLives;
    int mBombRange;
    int mMaxBombs;
    int mActiveBombs;
};
