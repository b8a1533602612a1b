#pragma once
// Draws the start menu in the game's look: the board's floor inside a wall,
// the game's font, and an ant walking beside the chosen item. Works in the
// scene's fixed size; the window scales it like the game.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>

class Menu;
struct MenuLine;
typedef struct _TTF_Font TTF_Font;

class MenuView {
public:
    // Sprite sheets the menu borrows from the scene; either may be null.
    struct Look {
        SDL_Texture* tileSheet = nullptr;  // 32-pixel tiles in a row: floor, wall, brick
        SDL_Texture* antSheet = nullptr;   // 9 frames a row, 32 pixels each
    };

    MenuView(std::string fontPath, int width, int height);
    ~MenuView();
    MenuView(const MenuView&) = delete;
    MenuView& operator=(const MenuView&) = delete;

    // The whole screen: background, heading, items, message and hint.
    void draw(SDL_Renderer* renderer, const Look& look, const Menu& menu, std::uint32_t ticks);
    // The items alone on a darkened game, for the pause menu.
    void drawOver(SDL_Renderer* renderer, const Look& look, const Menu& menu, std::uint32_t ticks);
    // The item under a point of the scene, or -1.
    int itemAt(const Menu& menu, int x, int y) const;
    // Textures made for one renderer; needed when it changes or loses its targets.
    void forgetTextures();
    // Textures and fonts; the view opens what it needs again when it draws.
    void release();

private:
    void drawBackground(SDL_Renderer* renderer, const Look& look);
    void drawItems(SDL_Renderer* renderer, const Look& look, const Menu& menu, std::uint32_t ticks);
    void drawAnt(SDL_Renderer* renderer, const Look& look, int x, int y, std::uint32_t ticks);
    // Draws text with its left edge at x (or centred on x) and its middle at y.
    void drawText(SDL_Renderer* renderer, const std::string& text, int size, SDL_Color colour,
                  int x, int y, bool centred);
    SDL_Texture* textTexture(SDL_Renderer* renderer, const std::string& text, int size,
                             SDL_Color colour);
    TTF_Font* font(int size);
    // The highlight bar's ends; every line stays between them.
    int barLeft() const;
    int barRight() const;
    int textWidth(const std::string& text, int size);
    // How wide a text is in size or, asked for small, in the small type.
    std::function<int(const std::string&, bool)> widthIn(int size);

    std::string mFontPath;
    int mWidth;
    int mHeight;
    SDL_Renderer* mRenderer = nullptr;  // the one the textures belong to
    SDL_Texture* mBackground = nullptr;
    std::map<int, TTF_Font*> mFonts;
    using TextKey = std::tuple<std::string, int, std::uint32_t>;
    std::map<TextKey, SDL_Texture*> mTexts;
};
