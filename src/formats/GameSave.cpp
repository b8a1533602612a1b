// "ZINDRELGAME1 30 22 4\n", the 660 grid digits and a line end, then
// "BOMBS n", "EXPLOSIONS m" and "PLAYERS 4", each followed by its lines of
// numbers. Outside the grid any white space may separate the values.
#include "GameSave.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "MapText.h"

namespace {

const char* const kMagic = "ZINDRELGAME1";
constexpr int kSavedPlayers = kPlayerSlots;
constexpr int kNumbersPerBomb = 6;
constexpr int kNumbersPerFlame = 3;
// A cross burns its own cell and at most the rest of its row and column;
// crosses may overlap, each entry counts.
constexpr size_t kMaxCrossCells = kBoardWidth + kBoardHeight - 1;
constexpr size_t kMaxFlames = Map::kMaxBombs * kMaxCrossCells;
// Nine significant digits give every float back exactly.
constexpr int kFloatDigits = 9;

void appendNumbers(std::string& text, std::initializer_list<long long> values) {
    bool first = true;
    for (long long value : values) {
        if (!first) {
            text += ' ';
        }
        text += std::to_string(value);
        first = false;
    }
}

void appendFloat(std::string& text, float value) {
    char buf[32];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, kFloatDigits);
    text.append(buf, result.ptr);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads values the way a text stream would: white space skipped before each
// value, a number read as far as it goes, a word up to the next white space.
class Reader {
public:
    explicit Reader(std::string_view text) : mText(text) {}

    size_t remaining() const { return mText.size() - mPos; }

    bool word(std::string_view& out) {
        skipSpace();
        const size_t start = mPos;
        while (mPos < mText.size() && !isSpace(mText[mPos])) {
            ++mPos;
        }
        out = mText.substr(start, mPos - start);
        return !out.empty();
    }

    bool integer(int& out) {
        skipSpace();
        bool negative = false;
        if (mPos < mText.size() && (mText[mPos] == '+' || mText[mPos] == '-')) {
            negative = mText[mPos] == '-';
            ++mPos;
        }
        uint64_t magnitude = 0;
        if (!digits(magnitude)) {
            return false;
        }
        const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
        if (magnitude > limit) {
            return false;
        }
        out = negative ? static_cast<int>(-static_cast<int64_t>(magnitude))
                       : static_cast<int>(magnitude);
        return true;
    }

    // A count has no sign: "-1" must not wrap round to a huge number.
    bool count(uint64_t& out) {
        skipSpace();
        if (mPos < mText.size() && mText[mPos] == '+') {
            ++mPos;
        }
        return digits(out);
    }

    bool real(float& out) {
        skipSpace();
        if (mPos + 1 < mText.size() && mText[mPos] == '+' && mText[mPos + 1] != '-') {
            ++mPos;
        }
        const char* begin = mText.data() + mPos;
        const char* end = mText.data() + mText.size();
        float value = 0.0f;
        const auto result = std::from_chars(begin, end, value, std::chars_format::general);
        if (result.ec != std::errc()) {
            return false;
        }
        mPos += static_cast<size_t>(result.ptr - begin);
        out = value;
        return true;
    }

    bool flag(bool& out) {
        int value = 0;
        if (!integer(value)) {
            return false;
        }
        out = value != 0;
        return true;
    }

    // One character, whatever it is.
    bool skipOne() {
        if (mPos >= mText.size()) {
            return false;
        }
        ++mPos;
        return true;
    }

    bool grid(Map::Grid& out) { return readGridBody(mText, mPos, out); }

private:
    void skipSpace() {
        while (mPos < mText.size() && isSpace(mText[mPos])) {
            ++mPos;
        }
    }

    // Unsigned decimal digits; fails without a digit or past 64 bits.
    bool digits(uint64_t& out) {
        if (mPos >= mText.size() || !isDigit(mText[mPos])) {
            return false;
        }
        uint64_t value = 0;
        while (mPos < mText.size() && isDigit(mText[mPos])) {
            const uint64_t digit = static_cast<uint64_t>(mText[mPos] - '0');
            if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
                return false;
            }
            value = value * 10 + digit;
            ++mPos;
        }
        out = value;
        return true;
    }

    std::string_view mText;
    size_t mPos = 0;
};

bool readHeader(Reader& in) {
    std::string_view magic;
    int width = 0;
    int height = 0;
    int players = 0;
    if (!in.word(magic) || !in.integer(width) || !in.integer(height) || !in.integer(players)) {
        return false;
    }
    return magic == kMagic && width == kBoardWidth && height == kBoardHeight &&
           players == kSavedPlayers;
}

bool readGrid(Reader& in, Map::Grid& grid) {
    // The header's line end, whatever character it is, then the board's grid body.
    return in.skipOne() && in.grid(grid);
}

// A section word and its count. A count beyond what a board can hold, or
// beyond what the rest of the text can hold (every number takes at least one
// byte), is refused before any entry is read or room reserved for it.
bool readSection(Reader& in, std::string_view name, int numbersPerEntry, size_t maxCount,
                 size_t& count) {
    std::string_view word;
    uint64_t value = 0;
    if (!in.word(word) || word != name || !in.count(value)) {
        return false;
    }
    if (value > maxCount || value > in.remaining() / static_cast<size_t>(numbersPerEntry)) {
        return false;
    }
    count = static_cast<size_t>(value);
    return true;
}

// No two bombs lie on one cell, nor on one spot off the board.
bool sharesCell(const std::vector<Bomb>& bombs, int x, int y) {
    return std::any_of(bombs.begin(), bombs.end(),
                       [&](const Bomb& b) { return b.mX == x && b.mY == y; });
}

bool readBombs(Reader& in, std::vector<Bomb>& bombs) {
    size_t count = 0;
    if (!readSection(in, "BOMBS", kNumbersPerBomb, Map::kMaxBombs, count)) {
        return false;
    }
    bombs.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        int x = 0;
        int y = 0;
        int owner = 0;
        int range = 0;
        int timerMs = 0;
        bool exploded = false;
        if (!in.integer(x) || !in.integer(y) || !in.integer(owner) || !in.integer(range) ||
            !in.integer(timerMs) || !in.flag(exploded) || sharesCell(bombs, x, y)) {
            return false;
        }
        bombs.emplace_back(x, y, owner, range, timerMs);
        bombs.back().mExploded = exploded;
    }
    return true;
}

bool readExplosions(Reader& in, std::vector<ExplosionCell>& explosions) {
    size_t count = 0;
    if (!readSection(in, "EXPLOSIONS", kNumbersPerFlame, kMaxFlames, count)) {
        return false;
    }
    explosions.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        int x = 0;
        int y = 0;
        int remainingMs = 0;
        if (!in.integer(x) || !in.integer(y) || !in.integer(remainingMs)) {
            return false;
        }
        explosions.emplace_back(x, y, remainingMs);
    }
    return true;
}

bool readPlayer(Reader& in, Player& p, bool& slotIsAi) {
    return in.integer(p.mId) && in.real(p.mX) && in.real(p.mY) && in.flag(p.mActive) &&
           in.flag(p.mAlive) && in.integer(p.mLives) && in.integer(p.mBombRange) &&
           in.integer(p.mMaxBombs) && in.integer(p.mActiveBombs) && in.flag(slotIsAi);
}

bool readPlayers(Reader& in, SavedGame& game) {
    std::string_view word;
    uint64_t count = 0;
    if (!in.word(word) || word != "PLAYERS" || !in.count(count) || count != kSavedPlayers) {
        return false;
    }
    for (int slot = 0; slot < kSavedPlayers; ++slot) {
        if (!readPlayer(in, game.players[slot], game.slotIsAi[slot])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string composeGameSave(const Map& map, const Player* players, const bool* slotIsAi) {
    std::string text = std::string(kMagic) + " ";
    appendNumbers(text, {kBoardWidth, kBoardHeight, kSavedPlayers});
    text += '\n';
    appendGridBody(text, map.mGrid);
    text += '\n';

    text += "BOMBS " + std::to_string(map.mBombs.size()) + "\n";
    for (const Bomb& b : map.mBombs) {
        appendNumbers(text, {b.mX, b.mY, b.mOwner, b.mRange, b.mTimerMs, b.mExploded ? 1 : 0});
        text += '\n';
    }
    text += "EXPLOSIONS " + std::to_string(map.mExplosions.size()) + "\n";
    for (const ExplosionCell& e : map.mExplosions) {
        appendNumbers(text, {e.mX, e.mY, e.mRemainingMs});
        text += '\n';
    }
    text += "PLAYERS " + std::to_string(kSavedPlayers) + "\n";
    for (int slot = 0; slot < kSavedPlayers; ++slot) {
        const Player& p = players[slot];
        appendNumbers(text, {p.mId});
        text += ' ';
        appendFloat(text, p.mX);
        text += ' ';
        appendFloat(text, p.mY);
        text += ' ';
        appendNumbers(text, {p.mActive ? 1 : 0, p.mAlive ? 1 : 0, p.mLives, p.mBombRange,
                             p.mMaxBombs, p.mActiveBombs, slotIsAi[slot] ? 1 : 0});
        text += '\n';
    }
    return text;
}

bool parseGameSave(const std::string& text, SavedGame& out) {
    Reader in(text);
    SavedGame game;
    if (!readHeader(in) || !readGrid(in, game.grid) || !readBombs(in, game.bombs) ||
        !readExplosions(in, game.explosions) || !readPlayers(in, game)) {
        return false;
    }
    // Whatever follows the fourth player is not read.
    out = std::move(game);
    return true;
}

std::string composeGameSave(const World& world) {
    return composeGameSave(world.mMap, world.mPlayers, world.mSlotIsAi);
}

void putInPlace(SavedGame& saved, World& world) {
    std::memcpy(world.mMap.mGrid, saved.grid, sizeof world.mMap.mGrid);
    world.mMap.mBombs = std::move(saved.bombs);
    world.mMap.mExplosions = std::move(saved.explosions);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        world.handOver(slot, saved.players[slot], saved.slotIsAi[slot]);
    }
    world.mSuddenDeath.resetRound();
}
