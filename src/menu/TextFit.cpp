/*
 * Fits a line into a width: as it is, else whole in the small type, else cut with "..." in the
 * small type, keeping the start or, with keepEnd, the end. A binary search over byte counts finds
 * the longest part that fits, then the cut steps back to the first byte of a UTF-8 character.
 */
#include "TextFit.h"

namespace {

const char kCut[] = "...";

bool continues(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

FittedText fitText(const std::string& text, int room, const TextWidth& width, bool keepEnd) {
    if (width(text, false) <= room) {
        return {text, false};
    }
    if (width(text, true) <= room) {
        return {text, true};
    }
    // The longest part that fits beside "...", found by halving.
    std::size_t fits = 0;
    std::size_t tooMany = text.size();
    auto shown = [&](std::size_t count) {
        return keepEnd ? kCut + text.substr(text.size() - count) : text.substr(0, count) + kCut;
    };
    // fits is always a count known to fit and tooMany one known not to (the whole text failed
    // above), so the loop ends with fits just below the first failing count.
    while (tooMany - fits > 1) {
        const std::size_t middle = (fits + tooMany) / 2;
        if (width(shown(middle), true) <= room) {
            fits = middle;
        } else {
            tooMany = middle;
        }
    }
    // Whole characters only: the cut moves to a character's first byte.
    if (keepEnd) {
        while (fits > 0 && continues(text[text.size() - fits])) {
            --fits;
        }
    } else {
        while (fits > 0 && fits < text.size() && continues(text[fits])) {
            --fits;
        }
    }
    // When not even "..." fits in the small type, the result is empty.
    return {fits == 0 && width(kCut, true) > room ? std::string() : shown(fits), true};
}
