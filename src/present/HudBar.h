#pragma once
// The right-hand part of the head-up bar: a colour chip per ant, framed in
// white when a person plays it, dimmed when it is out, its round wins in a
// match, and the status text left of the chips. The head-up line itself
// stays where it always was.

#include <SDL.h>

#include <memory>
#include <string>

#include "HudStatus.h"

class Text;

class HudBar {
public:
    static constexpr int kRightEdge = 956;
    static constexpr int kChipSize = 16;
    static constexpr int kChipTop = 8;
    // Distance between chips, with and without round wins beside them.
    static constexpr int kChipPitch = 24;
    static constexpr int kChipPitchWithWins = 40;

    explicit HudBar(SDL_Renderer* renderer);
    ~HudBar();
    HudBar(const HudBar&) = delete;
    HudBar& operator=(const HudBar&) = delete;

    void setChipColour(int slot, SDL_Color colour);
    SDL_Color chipColour(int slot) const;
    // Left edge of the slot's chip.
    static int chipX(int slot, bool showWins);

    // Returns the left edge of what it drew, which the head-up line must
    // not reach.
    int draw(const HudStatus& status);

private:
    void drawChip(int slot, const HudChip& chip, bool showWins);
    // Texts are rendered anew only when they change.
    // The left edge of the text drawn, or x (rightEdge) when there is none.
    int drawText(std::unique_ptr<Text>& text, std::string& shown, const std::string& line, int x,
                 int rightEdge);

    void fill(const SDL_Rect& r, const SDL_Color& c);

    SDL_Renderer* mRenderer;
    SDL_Color mChipColour[kPlayerSlots];
    std::unique_ptr<Text> mInfo;
    std::string mInfoShown;
    std::unique_ptr<Text> mWins[kPlayerSlots];
    std::string mWinsShown[kPlayerSlots];
};
