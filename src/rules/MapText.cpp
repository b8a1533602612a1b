// The board's text form: "ZINDRELMAP1 30 22\n" followed by the grid body.
#include <sstream>
#include <string>

#include "MapText.h"

namespace {

const char* const kMagic = "ZINDRELMAP1";

// Codes 0..9 are written as their digit. Anything else only arrives through snapshots or
// direct writes and behaves like floor, so it is written as floor rather than as a byte the
// reader would refuse.
char cellChar(int code) {
    return (code >= 0 && code <= 9) ? static_cast<char>('0' + code) : '0';
}

}  // namespace

void appendGridBody(std::string& text, const Map::Grid& grid) {
    text.reserve(text.size() + kBoardWidth * kBoardHeight);
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            text.push_back(cellChar(grid[y][x]));
        }
    }
}

bool readGridBody(std::string_view text, std::size_t& pos, Map::Grid& grid) {
    std::size_t at = pos;
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            if (at >= text.size() || text[at] < '0' || text[at] > '9') {
                return false;
            }
            grid[y][x] = text[at++] - '0';
        }
    }
    pos = at;
    return true;
}

std::string Map::serialize() const {
    std::string text = std::string(kMagic) + " " + std::to_string(kBoardWidth) + " " +
                       std::to_string(kBoardHeight) + "\n";
    appendGridBody(text, mGrid);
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
    in.get();                                  // the header's line break, whatever character it is
    const std::streamoff bodyAt = in.tellg();  // -1 when the text ended before it
    Grid grid;
    std::size_t pos = static_cast<std::size_t>(bodyAt);
    if (bodyAt < 0 || !readGridBody(data, pos, grid)) {
        return false;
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
