#pragma once
// The text of settings.ini: "key = value" lines among comments and blank
// lines. Lines the game doesn't understand are kept as they stand, so a
// player's notes and another version's keys survive a rewrite.

#include <string>
#include <vector>

class IniText {
public:
    // Larger files are not settings a person wrote; they are left unread.
    static constexpr std::size_t kMaxBytes = 64 * 1024;

    // False (and empty) for text that is too large or not text at all:
    // control bytes other than tab and line ends, or bytes that are not UTF-8.
    bool parse(const std::string& text);

    // The last value given for key, or nullptr.
    const std::string* find(const std::string& key) const;
    // Changes the last line of key in place, or appends one.
    void set(const std::string& key, const std::string& value);
    void erase(const std::string& key);

    // Every key in file order, each once.
    std::vector<std::string> keys() const;
    std::string compose() const;

private:
    struct Line {
        std::string key;  // empty for comments, blank and other lines
        std::string value;
        std::string raw;  // the line as read, used for lines without a key
    };
    Line* lastLineOf(const std::string& key);
    const Line* lastLineOf(const std::string& key) const;

    std::vector<Line> mLines;
};

// Whether bytes are text a settings file may hold (see IniText::parse).
bool isPlainText(const std::string& text);
