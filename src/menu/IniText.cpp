/*
 * Splits settings text into lines, keeping each line's raw text and, for "key = value" lines, the
 * trimmed key and value. Lookups and edits work on the last line that holds a key, so a later
 * duplicate wins. compose writes untouched lines back as they were read, and edited or new lines
 * as "key = value". isPlainText runs before any splitting, so parse leaves the object empty when
 * it rejects a text.
 */
#include "IniText.h"

#include <algorithm>

namespace {

std::string trim(const std::string& text) {
    const char* blanks = " \t\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool isCommentOrBlank(const std::string& trimmed) {
    return trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';';
}

// Length of the UTF-8 sequence that starts with lead, 0 when lead can't start one.
int sequenceLength(unsigned char lead) {
    // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF start no sequence and give 0.
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

bool isControl(unsigned char c) {
    // Tab, line feed and carriage return are the only bytes below 0x20 allowed; 0x7F is refused as
    // well.
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

}  // namespace

bool isPlainText(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = sequenceLength(lead);
        // The control test looks only at lead bytes, which is enough because every continuation
        // byte is 0x80 or higher. A sequence cut off by the end of the text fails the length check
        // before its bytes are read.
        if (length == 0 || isControl(lead) || i + length > text.size()) {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

bool IniText::parse(const std::string& text) {
    // Cleared first, so a rejected text leaves no lines from an earlier parse.
    mLines.clear();
    if (text.size() > kMaxBytes || !isPlainText(text)) {
        return false;
    }
    std::size_t start = 0;
    // The loop stops once start passes the end, so a final newline adds no empty line: "a=1\n"
    // gives one line, and compose writes it back the same way. A text without a final newline
    // gains one when composed.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        Line line;
        line.raw = text.substr(start, end - start);
        if (!line.raw.empty() && line.raw.back() == '\r') {
            line.raw.pop_back();
        }
        const std::string trimmed = trim(line.raw);
        const std::size_t equals = trimmed.find('=');
        // A line such as "=5" trims to an empty key and is kept as a raw line, like a comment.
        if (!isCommentOrBlank(trimmed) && equals != std::string::npos) {
            line.key = trim(trimmed.substr(0, equals));
            line.value = trim(trimmed.substr(equals + 1));
        }
        mLines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

IniText::Line* IniText::lastLineOf(const std::string& key) {
    for (auto it = mLines.rbegin(); it != mLines.rend(); ++it) {
        // Lines without a key are skipped, so find("") finds nothing.
        if (!it->key.empty() && it->key == key) {
            return &*it;
        }
    }
    return nullptr;
}

const IniText::Line* IniText::lastLineOf(const std::string& key) const {
    return const_cast<IniText*>(this)->lastLineOf(key);
}

const std::string* IniText::find(const std::string& key) const {
    const Line* line = lastLineOf(key);
    return line != nullptr ? &line->value : nullptr;
}

void IniText::set(const std::string& key, const std::string& rawValue) {
    // A line end in a value would make a second line of it.
    std::string value = rawValue;
    value.erase(std::remove_if(value.begin(), value.end(),
                               [](char c) {
                                   return isControl(static_cast<unsigned char>(c)) || c == '\n' ||
                                          c == '\r';
                               }),
                value.end());
    value = trim(value);
    if (Line* line = lastLineOf(key)) {
        // Setting the value a line already has keeps its raw text: "volume=5" survives
        // set("volume", "5") as written, while set("volume", "7") makes compose write "volume =
        // 7".
        if (line->value != value) {
            line->value = value;
            line->raw.clear();  // composed afresh
        }
        return;
    }
    Line line;
    line.key = key;
    line.value = value;
    mLines.push_back(std::move(line));
}

void IniText::erase(const std::string& key) {
    // Unlike set, this removes every line of the key, not only the last one.
    mLines.erase(std::remove_if(mLines.begin(), mLines.end(),
                                [&](const Line& line) { return line.key == key; }),
                 mLines.end());
}

std::vector<std::string> IniText::keys() const {
    std::vector<std::string> found;
    for (const Line& line : mLines) {
        // A key's first appearance decides its place in the list; later duplicates are skipped.
        if (!line.key.empty() && std::find(found.begin(), found.end(), line.key) == found.end()) {
            found.push_back(line.key);
        }
    }
    return found;
}

std::string IniText::compose() const {
    std::string text;
    for (const Line& line : mLines) {
        if (line.key.empty() || !line.raw.empty()) {
            text += line.raw;
        } else {
            text += line.key + " = " + line.value;
        }
        text += '\n';
    }
    return text;
}
