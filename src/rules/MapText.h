#pragma once
// The grid body of the board text: 660 digits, row by row, no separators.
// The saved game carries the same body after a header of its own.

#include <cstddef>
#include <string>
#include <string_view>

#include "Map.h"

// Appends each cell as its digit.
void appendGridBody(std::string& text, const Map::Grid& grid);

// Reads a grid body from text at pos: false at the first character that is
// not a digit, or at the end of the text (grid may then be partly written);
// true with pos just past the last digit.
bool readGridBody(std::string_view text, std::size_t& pos, Map::Grid& grid);
