#pragma once
// What happened on the board this step, from comparing it with the previous
// step: bombs laid and gone, power-ups taken, how long each flame has burned.
// Nothing in the rules raises an event, so a client that only copies
// snapshots sees the same as the server. The scene draws the flame ages, the
// audio plays the events and the test mode counts the bombs. No SDL here.

#include <vector>

#include "CellTable.h"
#include "Map.h"
#include "Player.h"

struct BoardEvents {
    std::vector<BoardCell> bombsLaid;
    std::vector<BoardCell> bombsGone;
    // A live ant stands where a power-up was.
    bool powerUpTaken = false;
};

class BoardWatch {
public:
    // Compares the board with the previous step's, dtMs later, and takes it as
    // the previous one. players holds kPlayerSlots ants.
    const BoardEvents& step(const Map& map, const Player* players, int dtMs);
    // A fresh round: nothing burns, no bomb was there, the board is as it is.
    void reset(const Map& map);
    // A world put in place whole: its live bombs and flames (with the age
    // their remaining time tells) count as already there, so nothing is new.
    void takeOver(const Map& map);

    const BoardEvents& events() const { return mEvents; }
    // Time a flame has burned unbroken on the cell; 0 off the board.
    int flameAgeMs(int x, int y) const;
    // Cells that held a live bomb or a flame at the last step.
    const CellTable<bool>& bombCells() const { return mBombCells; }
    const CellTable<bool>& flameCells() const { return mFlameCells; }
    const CellTable<int>& previousGrid() const { return mPrevGrid; }

    bool operator==(const BoardWatch& other) const;

private:
    void ageFlames(const Map& map, int dtMs);
    void compareBombs(const Map& map);
    void lookForPickUps(const Map& map, const Player* players);

    BoardEvents mEvents;
    CellTable<int> mFlameAgeMs = filledCellTable(0);
    CellTable<bool> mFlameCells = filledCellTable(false);
    CellTable<bool> mBombCells = filledCellTable(false);
    CellTable<int> mPrevGrid = filledCellTable(0);
};
