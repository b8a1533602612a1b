// The board's text form: "ZINDRELMAP1 30 22\n" followed by 660 digits, row by row.
#include <sstream>
#include <string>

#include "Map.h"

namespace {

const char* const kMagic = "ZINDRELMAP1";

// Codes 0..9 are written as their digit. Anything else only arrives through snapshots or
// direct writes and behaves like floor, so it is written as floor rather than as a byte the
// reader would refuse.
char cellChar(int code) {
    return (code >= 0 && code <= 9) ? static_cast<char>('0' + code) : '0';
}

}  // namespace

std::string Map::serialize() const {
    std::string text = std::string(kMagic) + " " + std::to_string(kBoardWidth) + " " +
                       std::to_string(kBoardHeight) + "\n";
    text.reserve(text.size() + kBoardWidth * kBoardHeight);
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            text.push_back(cellChar(mGrid[y][x]));
        }
    }
    return text;
}

bool Map::deserialize(const std::string& data) {
    std::istringstream in(data);
    std::string word;
    int width = 0;
    int height = 0;
    if (!(in >> word >> width >> height)) {
        return false;
    }
    if (word != kMagic || width != kBoardWidth || height != kBoardHeight) {
        return false;
    }
    in.get();  // the header's line break, whatever character it is

    Grid grid;
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const int c = in.get();
            if (c < '0' || c > '9') {
                return false;
            }
            grid[y][x] = c - '0';
        }
    }

    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            mGrid[y][x] = grid[y][x];
        }
    }
    mBombs.clear();
    mExplosions.clear();
    return true;
}
