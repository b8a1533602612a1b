/*
 * Looks up each on-screen text by its ScreenText value in a table of German and English pairs, and
 * fills in its numbers. The table is indexed by position, so its rows must stay in the enum's
 * order; the static_assert checks only how many rows there are. Both formatting overloads start
 * from the plain lookup and replace "%d" markers with decimal digits or with a given string.
 */
#include "ScreenTexts.h"

#include <cstddef>

namespace {

// The id field is not read by any lookup here; only a row's position decides which text it is.
struct Row {
    ScreenText id;
    const char* german;
    const char* english;
};

// In the order of ScreenText.
const Row kRows[] = {
    {ScreenText::kLocal, "LOKAL", "LOCAL"},
    {ScreenText::kServer, "SERVER", "SERVER"},
    {ScreenText::kClient, "CLIENT", "CLIENT"},
    {ScreenText::kDraw, " - Unentschieden! (R = neu)", " - Draw! (R = new game)"},
    {ScreenText::kWins, " - Spieler %d gewinnt! (R = neu)", " - Player %d wins! (R = new game)"},
    {ScreenText::kGameOver, " - Game Over (R = neu)", " - Game Over (R = new game)"},
    {ScreenText::kConnectionLost, "Verbindung verloren - versuche erneut in %ds ...",
     "Connection lost - trying again in %ds ..."},
    {ScreenText::kRound, "Runde %d", "Round %d"},
    {ScreenText::kRoundDrawn, "Runde %d unentschieden", "Round %d drawn"},
    {ScreenText::kRoundTo, "Runde %d an Spieler %d", "Round %d to player %d"},
    {ScreenText::kMatchTo, "Match an Spieler %d!", "Match to player %d!"},
    {ScreenText::kClosing, "Feld schliesst sich", "The board closes"},
    {ScreenText::kWallsIn, "Mauern in %d s", "Walls in %d s"},
    {ScreenText::kPause, "PAUSE", "PAUSED"},
    {ScreenText::kFastForward, "Zeitraffer %dx", "Fast forward %dx"},
    {ScreenText::kServerGone, "Der Server ist weg", "The server is gone"},
    {ScreenText::kEscapeToMenu, "Escape: zurück zum Menü", "Escape: back to the menu"},
    {ScreenText::kEscapeEnds, "Escape: Spiel beenden", "Escape: quit the game"},
    {ScreenText::kWatching, " | ZUSCHAUER - nur zusehen", " | WATCHER - watching only"},
    {ScreenText::kLagging, " - hinkt hinterher", " - lagging behind"},
    // A replay's results, without the game's "(R = neu)".
    {ScreenText::kDrawn, " - Unentschieden!", " - Draw!"},
    {ScreenText::kWon, " - Spieler %d gewinnt!", " - Player %d wins!"},
    {ScreenText::kMatchWon, " - Match an Spieler %d!", " - Match to player %d!"},
    {ScreenText::kDiffersFrom, "WEICHT AB ab Schritt %d", "DIFFERS from step %d"},
    {ScreenText::kEnd, "ENDE", "END"},
    {ScreenText::kFileEndsHere, "DATEI ENDET HIER", "FILE ENDS HERE"},
};

static_assert(sizeof kRows / sizeof kRows[0] == static_cast<std::size_t>(ScreenText::kCount),
              "one row per text");

}  // namespace

const char* screenText(ScreenText id, Language language) {
    const Row& row = kRows[static_cast<std::size_t>(id)];
    // Any language other than kEnglish gets the German text.
    return language == Language::kEnglish ? row.english : row.german;
}

std::string screenText(ScreenText id, Language language, const std::string& number) {
    std::string text = screenText(id, language);
    // Only the first marker is replaced: kConnectionLost in English with "5" gives "Connection
    // lost - trying again in 5s ...". A text without "%d" comes back unchanged.
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, number);
    }
    return text;
}

std::string screenText(ScreenText id, Language language, int first, int second) {
    std::string text = screenText(id, language);
    const int numbers[] = {first, second};
    std::size_t at = 0;
    for (const int number : numbers) {
        // Each search starts just past the digits inserted last, so the markers fill left to
        // right: kRoundTo in English with 3 and 2 gives "Round 3 to player 2". A text with one
        // marker stops after the first number, so the default second of 0 never shows.
        at = text.find("%d", at);
        if (at == std::string::npos) {
            break;
        }
        const std::string digits = std::to_string(number);
        text.replace(at, 2, digits);
        at += digits.size();
    }
    return text;
}
