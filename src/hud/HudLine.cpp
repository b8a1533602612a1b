#include "HudLine.h"

#include <cstdio>

#include "Player.h"

namespace {

const char* modeLabel(NetMode mode) {
    switch (mode) {
        case NET_MODE_SERVER:
            return "SERVER";
        case NET_MODE_CLIENT:
            return "CLIENT";
        default:
            return "LOKAL";
    }
}

std::string playerEntries(const Player* players) {
    std::string status;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (players[slot].mActive) {
            status += "P" + std::to_string(slot + 1) + (players[slot].mAlive ? " " : "x ");
        }
    }
    return status;
}

std::string outcome(NetMode mode, const Player* players) {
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
            return " - Unentschieden! (R = neu)";
        }
        return " - Spieler " + std::to_string(survivor + 1) + " gewinnt! (R = neu)";
    }
    // Not on a client: it shows the server's game, whose slots may still be filling.
    if (mode != NET_MODE_CLIENT && alive == 0) {
        return " - Game Over (R = neu)";
    }
    return "";
}

template <typename... Args>
std::string format(const char* fmt, Args... args) {
    const int length = std::snprintf(nullptr, 0, fmt, args...);
    if (length < 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), fmt, args...);
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

std::string composeHudLine(NetMode mode, const Player* players, bool connectionLost,
                           int reconnectRetryMs) {
    const char* label = modeLabel(mode);
    if (mode == NET_MODE_CLIENT && connectionLost) {
        return format("Verbindung verloren - versuche erneut in %ds ... | %s",
                      reconnectRetryMs / 1000 + 1, label);
    }
    return format("%s%s | %s", playerEntries(players).c_str(), outcome(mode, players).c_str(),
                  label);
}
