/*
 * Holds one row of German and English strings for each TextId and returns the string for a
 * language. The second menuText fills in that string's one placeholder. Lookup indexes the array
 * by the enum's number and never searches the id field, so the rows must stand in the enum's
 * order. A text's "%d" or "%s" is never handed to printf: its two characters are swapped for a
 * string the caller has already formatted.
 */
#include "MenuTexts.h"

namespace {

// One row of the table. id is not read by menuText; it only lets a reader match each row to its
// enum value. german and english point at string literals, which live as long as the program.
struct Texts {
    TextId id;
    const char* german;
    const char* english;
};

// In the order of TextId; UTF-8, the font has the umlauts.
const Texts kTexts[] = {
    {TextId::kTitle, "zindrel", "zindrel"},
    {TextId::kPlay, "Spielen", "Play"},
    {TextId::kHost, "Server starten", "Host a game"},
    {TextId::kJoin, "Mitspielen", "Join a game"},
    {TextId::kSettings, "Einstellungen", "Settings"},
    {TextId::kQuit, "Beenden", "Quit"},
    {TextId::kBack, "Zurück", "Back"},
    {TextId::kStart, "Los geht's", "Start"},
    {TextId::kSlot, "Spieler", "Player"},
    {TextId::kKeyboardLeft, "Tastatur links", "Keyboard left"},
    {TextId::kKeyboardRight, "Tastatur rechts", "Keyboard right"},
    {TextId::kPad, "Gamepad", "Gamepad"},
    {TextId::kComputer, "Computer", "Computer"},
    {TextId::kEasy, "leicht", "easy"},
    {TextId::kNormal, "normal", "normal"},
    {TextId::kHard, "schwer", "hard"},
    {TextId::kOff, "aus", "off"},
    {TextId::kOn, "an", "on"},
    {TextId::kMatch, "Match", "Match"},
    {TextId::kSingleRound, "eine Runde", "single round"},
    {TextId::kFirstTo, "bis %d Siege", "first to %d wins"},
    {TextId::kFirstToOne, "bis 1 Sieg", "first to 1 win"},
    {TextId::kWalls, "Mauern", "Walls"},
    {TextId::kWallsFrom, "ab %d s", "from %d s"},
    {TextId::kPort, "Port", "Port"},
    {TextId::kHostComputers, "Computer in freien Slots", "Computer in free slots"},
    {TextId::kAddress, "Server[:Port]", "Server[:port]"},
    {TextId::kRecent, "Zuletzt:", "Recent:"},
    {TextId::kConnect, "Verbinden", "Connect"},
    {TextId::kWatch, "Zuschauen", "Watch"},
    {TextId::kConnecting, "Verbinde mit %s ...", "Connecting to %s ..."},
    {TextId::kJoinFailed, "Keine Verbindung: %s", "Could not join: %s"},
    {TextId::kBadAddress, "Adresse ungültig", "Not a valid address"},
    {TextId::kBadPort, "Port muss 1 bis 65535 sein", "Port must be 1 to 65535"},
    {TextId::kNobodyPlays, "Mindestens ein Spieler muss mitspielen",
     "At least one player must play"},
    {TextId::kFullscreen, "Vollbild", "Full screen"},
    {TextId::kRenderer, "Renderer", "Renderer"},
    {TextId::kRendererNextStart, "Renderer gilt ab dem nächsten Start",
     "The renderer applies from the next start"},
    {TextId::kMusicVolume, "Musik", "Music"},
    {TextId::kEffectsVolume, "Effekte", "Effects"},
    {TextId::kKeys, "Tasten", "Keys"},
    {TextId::kLanguage, "Sprache", "Language"},
    {TextId::kLanguageName, "Deutsch", "English"},
    {TextId::kRecordGames, "Spiele aufzeichnen", "Record games"},
    {TextId::kLeftPlayer, "Links", "Left keys"},
    {TextId::kRightPlayer, "Rechts", "Right keys"},
    {TextId::kUp, "hoch", "up"},
    {TextId::kDown, "runter", "down"},
    {TextId::kLeft, "links", "left"},
    {TextId::kRight, "rechts", "right"},
    {TextId::kBomb, "Bombe", "bomb"},
    {TextId::kResetKeys, "Standardtasten", "Default keys"},
    {TextId::kPressKey, "Neue Taste drücken (Escape: abbrechen)",
     "Press the new key (Escape: cancel)"},
    {TextId::kKeyTaken, "Taste %s ist schon belegt", "Key %s is already used"},
    {TextId::kKeyNotBindable, "Diese Taste ist dem Spiel vorbehalten",
     "The game needs this key itself"},
    {TextId::kKeysReset, "Standardtasten gesetzt", "Default keys set"},
    {TextId::kResume, "Weiterspielen", "Resume"},
    {TextId::kBackToMenu, "Zum Menü", "Back to the menu"},
    {TextId::kPaused, "Pause", "Paused"},
    {TextId::kUnknownHost, "Rechner unbekannt", "unknown host"},
    {TextId::kUnreachable, "Server nicht erreichbar", "server not reachable"},
    {TextId::kWrongAnswer, "falsche Antwort vom Server", "wrong answer from the server"},
    {TextId::kServerFull, "Server voll", "server full"},
    {TextId::kOtherRules, "Server spielt eine andere Version", "server plays another version"},
    {TextId::kSettingsNotKept, "Einstellungen konnten nicht gespeichert werden",
     "The settings could not be saved"},
    {TextId::kGameGoesOn, "Das Spiel läuft weiter", "The game goes on"},
    {TextId::kHint, "Pfeiltasten wählen, Enter nimmt, Escape geht zurück",
     "Arrow keys move, Enter chooses, Escape goes back"},
    {TextId::kReplays, "Aufnahmen", "Replays"},
    {TextId::kNoReplays, "Noch keine Aufnahmen (Einstellungen: Spiele aufzeichnen)",
     "No recordings yet (Settings: Record games)"},
    {TextId::kPlayReplay, "Abspielen", "Play"},
    {TextId::kDeleteReplay, "Löschen", "Delete"},
    {TextId::kConfirmDelete, "Wirklich löschen? Noch einmal wählen", "Really delete? Choose again"},
    {TextId::kDeleted, "Gelöscht: %s", "Deleted: %s"},
    {TextId::kNotDeleted, "Nicht gelöscht: %s", "Not deleted: %s"},
    {TextId::kCannotPlay, "Diese Aufnahme lässt sich nicht abspielen",
     "This recording can't be played"},
    {TextId::kReplayPlayers, "%d Spieler", "%d players"},
    {TextId::kReplayWinner, "Runde: %s", "Round: %s"},
    {TextId::kReplayMatchWinner, "Sieg: %s", "Winner: %s"},
    {TextId::kReplayDraw, "unentschieden", "draw"},
    {TextId::kReplayJoined, "mitgespielt", "joined"},
    {TextId::kReplayCut, "bricht ab", "cut short"},
    {TextId::kReplayDamaged, "beschädigt", "damaged"},
    {TextId::kReplayUnreadable, "nicht lesbar", "unreadable"},
    // Games found on the local network.
    {TextId::kFoundGame, "Im Netz:", "Network:"},
    {TextId::kFoundPlayers, "%d/4 Spieler", "%d/4 players"},
    {TextId::kFoundFree, "%d frei", "%d free"},
    {TextId::kFoundFull, "voll", "full"},
    {TextId::kControls, "Steuerung", "Controls"},
    {TextId::kMorePads, "Weitere Pads", "More pads"},
    {TextId::kInAGame, "Im Spiel", "In a game"},
    {TextId::kPadKeys, "Steuerkreuz, Stick; A: Bombe", "D-pad, stick; A: bomb"},
    {TextId::kMorePadKeys, "A: mitspielen, Back: aufhören", "A: join, Back: leave"},
    {TextId::kGameKeys, "P Pause, M Musik, Esc Menü", "P pause, M music, Esc menu"},
};

// The build fails when a TextId is added without a row, or a row without a TextId. Two rows that
// trade places still compile and show each other's text.
static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<std::size_t>(TextId::kCount),
              "one row per text");

}  // namespace

// Indexes the table by the enum's value, so kPlay (value 1) gives row 1. Any language other than
// kGerman gets the English column. id must be below kCount, because there is no bounds check here.
const char* menuText(TextId id, Language language) {
    const Texts& row = kTexts[static_cast<std::size_t>(id)];
    return language == Language::kGerman ? row.german : row.english;
}

// Replaces the first '%' and the character after it with value, whatever that character is. For
// example, kFirstTo in German with "3" becomes "bis 3 Siege". A text without '%' comes back
// unchanged, and a second placeholder would stay as it is. value goes in as it stands, so a '%'
// inside it is not looked at again.
std::string menuText(TextId id, Language language, const std::string& value) {
    std::string text = menuText(id, language);
    const std::size_t at = text.find('%');
    // The check needs two characters from the '%' on, so a '%' at the very end of a text is left
    // alone.
    if (at != std::string::npos && at + 1 < text.size()) {
        text.replace(at, 2, value);
    }
    return text;
}
