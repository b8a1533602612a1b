/*
 * Draws the menu in a fixed scene size: a tiled background, a centred heading, one row per menu
 * line with a highlight bar and an animated ant on the focused row, then a message and a hint near
 * the bottom. Fonts are opened on first use for each point size and kept in mFonts. Each drawn
 * string becomes a texture cached in mTexts by text, size and colour. Those textures and the
 * background belong to mRenderer, so draw and drawOver drop them whenever a different renderer is
 * passed. Row positions come from rowTop, barLeft and barRight, which itemAt also uses to map a
 * point back to a row.
 */
#include "MenuView.h"

#include <SDL_ttf.h>

#include "Menu.h"
#include "TextFit.h"
#include "morvax/mxDebug.h"

namespace {

constexpr int kCell = 32;
// Column index of a tile within the tile sheet's single row.
constexpr int kFloorTile = 0;
constexpr int kWallTile = 1;
constexpr int kHeadingSize = 44;
constexpr int kItemSize = 22;
constexpr int kSmallSize = 16;
constexpr int kHeadingY = 70;
constexpr int kFirstItemY = 150;
constexpr int kRowHeight = 38;
constexpr int kLabelX = 230;
constexpr int kValueX = 560;
constexpr int kRowMargin = 40;
// Room between the bar's ends and the text, and between label and value.
constexpr int kBarPadding = 8;
// The ant's frame advances every kAntFrameMs and wraps after kAntFrames.
constexpr int kAntFrames = 9;
constexpr int kAntFrameMs = 90;
// Past this many lines of text the cache starts over; the menu shows far fewer.
constexpr std::size_t kMaxCachedTexts = 256;

const SDL_Color kHeadingColour{255, 214, 90, 255};
const SDL_Color kTextColour{240, 240, 240, 255};
const SDL_Color kFocusColour{255, 214, 90, 255};
const SDL_Color kMessageColour{255, 150, 120, 255};
const SDL_Color kHintColour{190, 190, 190, 255};

// Folds a colour into one number so that it can be part of the texture cache key, which is ordered
// by std::map.
std::uint32_t packed(SDL_Color c) {
    return (static_cast<std::uint32_t>(c.r) << 24) | (static_cast<std::uint32_t>(c.g) << 16) |
           (static_cast<std::uint32_t>(c.b) << 8) | c.a;
}

// Row 0 starts at 150 and row 2 at 150 + 2 * 38 = 226.
int rowTop(int index) {
    return kFirstItemY + index * kRowHeight;
}

}  // namespace

MenuView::MenuView(std::string fontPath, int width, int height)
    : mFontPath(std::move(fontPath)), mWidth(width), mHeight(height) {}

MenuView::~MenuView() {
    release();
}

void MenuView::release() {
    // Textures go first, then the fonts; font reopens a closed size on its next call.
    forgetTextures();
    for (auto& entry : mFonts) {
        if (entry.second != nullptr) {
            TTF_CloseFont(entry.second);
        }
    }
    mFonts.clear();
}

void MenuView::forgetTextures() {
    for (auto& entry : mTexts) {
        SDL_DestroyTexture(entry.second);
    }
    mTexts.clear();
    if (mBackground != nullptr) {
        SDL_DestroyTexture(mBackground);
        mBackground = nullptr;
    }
    // With mRenderer cleared, the next draw or drawOver sees a change and takes the renderer it is
    // given.
    mRenderer = nullptr;
}

TTF_Font* MenuView::font(int size) {
    const auto found = mFonts.find(size);
    if (found != mFonts.end()) {
        return found->second;
    }
    TTF_Font* opened = TTF_OpenFont(mFontPath.c_str(), size);
    if (opened == nullptr) {
        mxLog(MX_LOG_ERROR, "Can't open font: %s", TTF_GetError());
    } else {
        TTF_SetFontStyle(opened, TTF_STYLE_BOLD);
    }
    // A null entry is stored too, so a failing size logs once and then returns null from the map.
    mFonts[size] = opened;  // a missing font is not asked for again
    return opened;
}

SDL_Texture* MenuView::textTexture(SDL_Renderer* renderer, const std::string& text, int size,
                                   SDL_Color colour) {
    const TextKey key{text, size, packed(colour)};
    const auto found = mTexts.find(key);
    if (found != mTexts.end()) {
        return found->second;
    }
    // The cache is emptied as a whole instead of dropping single entries; every line is rendered
    // again on the next frames.
    if (mTexts.size() >= kMaxCachedTexts) {
        for (auto& entry : mTexts) {
            SDL_DestroyTexture(entry.second);
        }
        mTexts.clear();
    }
    TTF_Font* f = font(size);
    SDL_Texture* texture = nullptr;
    // Empty text and a missing font give a null texture, which drawText skips without drawing.
    if (f != nullptr && !text.empty()) {
        if (SDL_Surface* surface = TTF_RenderUTF8_Blended(f, text.c_str(), colour)) {
            texture = SDL_CreateTextureFromSurface(renderer, surface);
            SDL_FreeSurface(surface);
        }
    }
    // Null results are cached as well, so a text that failed to render is not tried again while
    // the cache lasts.
    mTexts[key] = texture;
    return texture;
}

void MenuView::drawText(SDL_Renderer* renderer, const std::string& text, int size, SDL_Color colour,
                        int x, int y, bool centred) {
    SDL_Texture* texture = textTexture(renderer, text, size, colour);
    if (texture == nullptr) {
        return;
    }
    int w = 0;
    int h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    // The texture's own size sets the rectangle; y is its vertical middle, so text of either size
    // lines up on a row's centre.
    const SDL_Rect dest{centred ? x - w / 2 : x, y - h / 2, w, h};
    SDL_RenderCopy(renderer, texture, nullptr, &dest);
}

void MenuView::drawBackground(SDL_Renderer* renderer, const Look& look) {
    // Without a tile sheet the screen is cleared to a plain colour every frame.
    if (look.tileSheet == nullptr) {
        SDL_SetRenderDrawColor(renderer, 40, 36, 30, 255);
        SDL_RenderClear(renderer);
        return;
    }
    // Drawn once into a texture of its own: a frame then copies one image.
    if (mBackground == nullptr) {
        // The tiled image is built once and kept until forgetTextures, so a different tile sheet
        // shows only after that call.
        mBackground = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, mWidth, mHeight);
        // The current target is kept so that drawing returns to it once the tiles are laid.
        SDL_Texture* previous = SDL_GetRenderTarget(renderer);
        if (mBackground != nullptr && SDL_SetRenderTarget(renderer, mBackground) == 0) {
            // Rounded up so partial tiles cover the edges: a width of 800 gives 25 columns, 810
            // gives 26.
            const int columns = (mWidth + kCell - 1) / kCell;
            const int rows = (mHeight + kCell - 1) / kCell;
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < columns; ++x) {
                    // The outermost ring of cells uses the wall tile and every other cell the
                    // floor tile.
                    const bool edge = x == 0 || y == 0 || x == columns - 1 || y == rows - 1;
                    const SDL_Rect src{(edge ? kWallTile : kFloorTile) * kCell, 0, kCell, kCell};
                    const SDL_Rect dest{x * kCell, y * kCell, kCell, kCell};
                    SDL_RenderCopy(renderer, look.tileSheet, &src, &dest);
                }
            }
            SDL_SetRenderTarget(renderer, previous);
        }
    }
    if (mBackground != nullptr) {
        SDL_RenderCopy(renderer, mBackground, nullptr, nullptr);
    }
}

void MenuView::drawAnt(SDL_Renderer* renderer, const Look& look, int x, int y,
                       std::uint32_t ticks) {
    if (look.antSheet == nullptr) {
        return;
    }
    // At 1000 ms, 1000 / 90 = 11 and 11 % 9 = 2, so the third frame is shown.
    const int frame = static_cast<int>(ticks / kAntFrameMs) % kAntFrames;
    const SDL_Rect src{frame * kCell, 0, kCell, kCell};
    const SDL_Rect dest{x, y, kCell, kCell};
    SDL_RenderCopy(renderer, look.antSheet, &src, &dest);
}

void MenuView::drawItems(SDL_Renderer* renderer, const Look& look, const Menu& menu,
                         std::uint32_t ticks) {
    drawText(renderer, menu.heading(), kHeadingSize, kHeadingColour, mWidth / 2, kHeadingY, true);
    const std::vector<MenuLine> lines = menu.lines();
    // Blending lets the bar's alpha of 150 darken what lies under it instead of painting it black.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int top = rowTop(static_cast<int>(i));
        const int middle = top + kRowHeight / 2;
        const MenuLine& line = lines[i];
        if (line.focused) {
            const SDL_Rect band{barLeft(), top + 2, barRight() - barLeft(), kRowHeight - 4};
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 150);
            SDL_RenderFillRect(renderer, &band);
            // Placed 48 pixels left of the label, vertically centred on the row.
            drawAnt(renderer, look, kLabelX - 48, middle - kCell / 2, ticks);
        }
        const SDL_Color colour = line.focused ? kFocusColour : kTextColour;
        const bool typing = line.focused && menu.wantsText();
        // The underscore is drawn as a cursor only while the focused line takes typed text.
        const std::string value = typing ? line.value + "_" : line.value;
        // Label and value stay inside the bar: smaller, else cut short.
        const int barEnd = barRight() - kBarPadding;
        // With a value, the label stops before the value column: 560 - 8 - 230 = 322 pixels;
        // without one it may run to the bar's padded end.
        const int labelRoom = (value.empty() ? barEnd : kValueX - kBarPadding) - kLabelX;
        const FittedText label = fitText(line.label, labelRoom, widthIn(kItemSize));
        drawText(renderer, label.text, label.small ? kSmallSize : kItemSize, colour, kLabelX,
                 middle, false);
        // While typing, the end of the value is kept so the cursor stays visible when the value is
        // cut.
        const FittedText shown = fitText(value, barEnd - kValueX, widthIn(kItemSize), typing);
        drawText(renderer, shown.text, shown.small ? kSmallSize : kItemSize, colour, kValueX,
                 middle, false);
    }
    // The message sits 30 pixels above and the hint 6 pixels below a point two tiles from the
    // bottom.
    const int bottom = mHeight - 2 * kCell;
    const int room = barRight() - barLeft();
    const FittedText message = fitText(menu.message(), room, widthIn(kItemSize));
    drawText(renderer, message.text, message.small ? kSmallSize : kItemSize, kMessageColour,
             mWidth / 2, bottom - 30, true);
    const FittedText hint =
        fitText(menuText(TextId::kHint, menu.settings().language), room, widthIn(kSmallSize));
    drawText(renderer, hint.text, kSmallSize, kHintColour, mWidth / 2, bottom + 6, true);
}

void MenuView::draw(SDL_Renderer* renderer, const Look& look, const Menu& menu,
                    std::uint32_t ticks) {
    // Textures made for another renderer cannot be used with this one, so they are dropped before
    // anything is drawn.
    if (renderer != mRenderer) {
        forgetTextures();
        mRenderer = renderer;
    }
    drawBackground(renderer, look);
    drawItems(renderer, look, menu, ticks);
}

void MenuView::drawOver(SDL_Renderer* renderer, const Look& look, const Menu& menu,
                        std::uint32_t ticks) {
    if (renderer != mRenderer) {
        forgetTextures();
        mRenderer = renderer;
    }
    // No background here: a translucent black covers the game already drawn, then the rows go on
    // top.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 160);
    const SDL_Rect all{0, 0, mWidth, mHeight};
    SDL_RenderFillRect(renderer, &all);
    drawItems(renderer, look, menu, ticks);
}

int MenuView::barLeft() const {
    // Both ends sit three margins in from the scene's sides; a width of 800 gives a bar from 120
    // to 680.
    return kRowMargin * 3;
}

int MenuView::barRight() const {
    return mWidth - kRowMargin * 3;
}

int MenuView::textWidth(const std::string& text, int size) {
    int w = 0;
    TTF_Font* f = font(size);
    // A missing font, empty text or a measuring error all count as width 0.
    if (f == nullptr || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, nullptr) != 0) {
        return 0;
    }
    return w;
}

std::function<int(const std::string&, bool)> MenuView::widthIn(int size) {
    // The small type is the one step down every line may take.
    return [this, size](const std::string& text, bool small) {
        // The size is fixed when widthIn is called, while small switches to kSmallSize.
        return textWidth(text, small ? kSmallSize : size);
    };
}

int MenuView::itemAt(const Menu& menu, int x, int y) const {
    // Points left or right of the bar or above the first row are no item.
    if (x < barLeft() || x >= barRight() || y < kFirstItemY) {
        return -1;
    }
    // y = 200 gives (200 - 150) / 38 = 1, the second row; rows past the last item give -1.
    const int index = (y - kFirstItemY) / kRowHeight;
    return index < static_cast<int>(menu.items().size()) ? index : -1;
}
