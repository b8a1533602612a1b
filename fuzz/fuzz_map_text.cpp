// The board's text form from arbitrary bytes: a refused text leaves the board as it was, an
// accepted one writes back into a text that reads to the same board.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzTimeLimit.h"
#include "Map.h"

namespace {

bool sameGrid(const Map& a, const Map& b) {
    return std::memcmp(a.mGrid, b.mGrid, sizeof(a.mGrid)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTimeLimit timeLimit;
    const std::string text(reinterpret_cast<const char*>(data), size);

    Map map;
    map.generate(7);
    map.placeBomb(1, 1, 0, 2);
    const Map before = map;

    if (!map.deserialize(text)) {
        if (!sameGrid(map, before) || map.mBombs.size() != before.mBombs.size()) {
            std::abort();  // a refused text must not touch the board
        }
        return 0;
    }
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            if (map.mGrid[y][x] < 0 || map.mGrid[y][x] > 9) {
                std::abort();
            }
        }
    }
    if (!map.mBombs.empty() || !map.mExplosions.empty()) {
        std::abort();
    }

    const std::string written = map.serialize();
    Map reread;
    if (!reread.deserialize(written) || !sameGrid(reread, map) || reread.serialize() != written) {
        std::abort();
    }
    return 0;
}
