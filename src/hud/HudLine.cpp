/*
 * Builds the head-up text line: an entry for each active slot, the round's outcome once it is
 * decided, and the network mode label. A client that has lost its connection gets a reconnect
 * countdown in place of the players. All texts come from screenText in the chosen language, and
 * format sizes each result with a measuring snprintf call before writing it.
 */
#include "HudLine.h"

#include <cstdio>

#include "Player.h"

namespace {

const char* modeLabel(NetMode mode, Language language) {
    switch (mode) {
        case NET_MODE_SERVER:
            return screenText(ScreenText::kServer, language);
        case NET_MODE_CLIENT:
            return screenText(ScreenText::kClient, language);
        // Any mode other than server or client gets the local label.
        default:
            return screenText(ScreenText::kLocal, language);
    }
}

// Inactive slots are skipped: with slots 0 and 2 active and slot 2 dead the result is "P1 P3x ".
std::string playerEntries(const Player* players) {
    std::string status;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (players[slot].mActive) {
            status += "P" + std::to_string(slot + 1) + (players[slot].mAlive ? " " : "x ");
        }
    }
    return status;
}

// "Alive" here counts isPlaying, not mAlive. A result needs at least two active slots and at most
// one playing; with one playing, survivor is that slot.
std::string outcome(NetMode mode, const Player* players, Language language) {
    int active = 0;
    int alive = 0;
    int survivor = -1;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        active += players[slot].mActive ? 1 : 0;
        if (players[slot].isPlaying()) {
            ++alive;
            survivor = slot;
        }
    }
    if (active >= 2 && alive <= 1) {
        if (survivor < 0) {
            return screenText(ScreenText::kDraw, language);
        }
        return screenText(ScreenText::kWins, language, survivor + 1);
    }
    // Not on a client: it shows the server's game, whose slots may still be filling.
    if (mode != NET_MODE_CLIENT && alive == 0) {
        return screenText(ScreenText::kGameOver, language);
    }
    return "";
}

template <typename... Args>
std::string format(const char* fmt, Args... args) {
    // The measuring call returns the length without the terminator; a negative value means a
    // formatting error and gives an empty string.
    const int length = std::snprintf(nullptr, 0, fmt, args...);
    if (length < 0) {
        return std::string();
    }
    // One byte extra for the terminator snprintf writes, cut off again by the resize.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), fmt, args...);
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

std::string composeHudLine(NetMode mode, const Player* players, bool connectionLost,
                           int reconnectRetryMs, Language language) {
    const char* label = modeLabel(mode, language);
    if (mode == NET_MODE_CLIENT && connectionLost) {
        // Whole seconds plus one, so 2500 ms shows 3 and 0 ms shows 1, never 0.
        return format(
            "%s | %s",
            screenText(ScreenText::kConnectionLost, language, reconnectRetryMs / 1000 + 1).c_str(),
            label);
    }
    return format("%s%s | %s", playerEntries(players).c_str(),
                  outcome(mode, players, language).c_str(), label);
}
