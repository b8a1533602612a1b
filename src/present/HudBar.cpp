/*
 * Draws the right end of the head-up bar each frame. draw lays out one chip per player slot from
 * the right edge leftward, then right-aligns the status text just left of the chips and returns
 * that text's left edge. Chip colours start grey and are kept per slot; a slot out of range reads
 * back as the default grey. Each text keeps its own Text object and the string it last rendered,
 * so its picture is rebuilt only when that string changes.
 */
#include "HudBar.h"

#include "Text.h"

namespace {

constexpr int kFontSize = 14;
constexpr int kTextTop = 7;
constexpr int kFrame = 2;
constexpr int kGap = 8;

const SDL_Color kPersonFrame{255, 255, 255, 255};
const SDL_Color kDefaultChip{160, 160, 160, 255};

SDL_Color dimmed(SDL_Color c) {
    return SDL_Color{static_cast<Uint8>(c.r / 3), static_cast<Uint8>(c.g / 3),
                     static_cast<Uint8>(c.b / 3), c.a};
}

}  // namespace

HudBar::HudBar(SDL_Renderer* renderer) : mRenderer(renderer) {
    for (SDL_Color& c : mChipColour) {
        c = kDefaultChip;
    }
}

HudBar::~HudBar() = default;

void HudBar::fill(const SDL_Rect& r, const SDL_Color& c) {
    SDL_SetRenderDrawColor(mRenderer, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(mRenderer, &r);
}

void HudBar::setChipColour(int slot, SDL_Color colour) {
    if (isPlayerSlot(slot)) {
        mChipColour[slot] = colour;
    }
}

SDL_Color HudBar::chipColour(int slot) const {
    return isPlayerSlot(slot) ? mChipColour[slot] : kDefaultChip;
}

int HudBar::chipX(int slot, bool showWins) {
    const int pitch = showWins ? kChipPitchWithWins : kChipPitch;
    // Slots are packed against kRightEdge, the last one a single pitch in: with wins shown its
    // chip starts at 956 - 40 + 2 = 918, and each lower slot one more pitch to the left.
    return kRightEdge - (kPlayerSlots - slot) * pitch + kFrame;
}

int HudBar::draw(const HudStatus& status) {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        drawChip(slot, status.chips[slot], status.showWins);
    }
    // The chips' left edge, less the frame, is where the status text must end, a gap further left.
    const int chipsLeft = chipX(0, status.showWins) - kFrame;
    // Passing x = -1 picks right alignment; the second kGap keeps the head-up line a gap clear of
    // the text.
    return drawText(mInfo, mInfoShown, status.info, -1, chipsLeft - kGap) - kGap;
}

void HudBar::drawChip(int slot, const HudChip& chip, bool showWins) {
    const int x = chipX(slot, showWins);
    if (chip.shown) {
        if (chip.person) {
            fill(SDL_Rect{x - kFrame, kChipTop - kFrame, kChipSize + 2 * kFrame,
                          kChipSize + 2 * kFrame},
                 kPersonFrame);
        }
        const SDL_Color colour = chip.playing ? mChipColour[slot] : dimmed(mChipColour[slot]);
        fill(SDL_Rect{x, kChipTop, kChipSize, kChipSize}, colour);
    }
    // A hidden slot still shows its wins once it has won a round.
    const bool winsShown = showWins && (chip.shown || chip.wins > 0);
    // An empty string draws nothing, so hiding the wins skips the text while its Text object is
    // kept.
    drawText(mWins[slot], mWinsShown[slot], winsShown ? std::to_string(chip.wins) : "",
             x + kChipSize + kFrame + 3, -1);
}

int HudBar::drawText(std::unique_ptr<Text>& text, std::string& shown, const std::string& line,
                     int x, int rightEdge) {
    if (line.empty()) {
        // With nothing to draw, the edge the text would have started from is returned, so the
        // caller still gets a left limit.
        return rightEdge >= 0 ? rightEdge : x;
    }
    if (text == nullptr) {
        text = std::make_unique<Text>(mRenderer, 0, kTextTop, 0, 0, kFontSize, 0, 0, 0, 0, 255, 255,
                                      255, 255);
    }
    if (line != shown) {
        text->updateText("%s", line.c_str());
        shown = line;
    }
    // A non-negative rightEdge anchors the text's right side there, using the width from its last
    // update.
    text->mDest.x = rightEdge >= 0 ? rightEdge - text->mDest.w : x;
    text->draw();
    return text->mDest.x;
}
