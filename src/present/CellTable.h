#pragma once
// Per-cell bookkeeping, [row y][column x] like the board's grid.

#include <array>

#include "MapDefs.h"

template <typename T>
using CellTable = std::array<std::array<T, kBoardWidth>, kBoardHeight>;

template <typename T>
CellTable<T> filledCellTable(T value) {
    CellTable<T> table;
    for (auto& row : table) {
        row.fill(value);
    }
    return table;
}

struct BoardCell {
    int x, y;
};
