#pragma once
// One line of formatted text, rendered with the game's TrueType font.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

class Text {
public:
    // The renderer the line is rendered for and drawn on (it may be null:
    // nothing is then rendered), position, kept area size, point size,
    // background colour and text colour (red, green, blue, alpha each).
    Text(SDL_Renderer* renderer, int x, int y, int w, int h, int font_size, int bcr, int bcg,
         int bcb, int bca, int fcr, int fcg, int fcb, int fca);
    ~Text();

    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    // Formats the line printf-style and renders it, unless the image already
    // shows that text in that colour, size and place; a null string removes
    // the image. On a font or rendering failure the old image stays.
    void updateText(const char* string, ...) __attribute__((format(printf, 2, 3)));
    // Draws the last rendered line, if any, on the text's renderer.
    void draw();
    // The font every line is rendered with; data/zindrel.ttf unless set.
    static void useFontFile(const std::string& path);

    SDL_Texture* mImage = nullptr;  // owned
    SDL_Rect mDest{0, 0, 0, 0};
    std::string mText;
    std::uint8_t mColorRed;
    std::uint8_t mColorGreen;
    std::uint8_t mColorBlue;
    std::uint8_t mColorAlpha;
    // Kept with the text; rendering does not paint it.
    std::uint8_t mBackgroundColorRed;
    std::uint8_t mBackgroundColorGreen;
    std::uint8_t mBackgroundColorBlue;
    std::uint8_t mBackgroundColorAlpha;
    int mFontSize;
    int mX;
    int mY;
    // Kept with the text; rendering does not use it.
    int mW;
    int mH;

private:
    SDL_Renderer* mRenderer;
    // What the image was rendered from.
    struct Look {
        std::uint8_t r, g, b, a;
        int fontSize, x, y;
        bool operator==(const Look& o) const {
            return r == o.r && g == o.g && b == o.b && a == o.a && fontSize == o.fontSize &&
                   x == o.x && y == o.y;
        }
    };
    Look currentLook() const;
    Look mImageLook{};
    std::string mImageText;

    void releaseImage();
    static bool readFontFile(std::vector<char>& bytes);
    void renderLine();
};
