// Tiles cut from a sheet and text lines, drawn on a real renderer.

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "RenderFixture.h"
#include "Text.h"
#include "Tile.h"
#include "morvax/mxDebug.h"

namespace {

// A 64 x 32 sheet: the left 32 x 32 square has a red left half and a green
// right half; the right square is fully transparent.
SDL_Texture* makeSheet(SDL_Renderer* renderer) {
    // The surface is first filled fully transparent, then columns 0 to 15 are painted opaque red
    // and 16 to 31 opaque green, so columns 32 to 63 keep alpha 0 and form the transparent square.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    SDL_Rect red{0, 0, 16, 32};
    SDL_Rect green{16, 0, 16, 32};
    SDL_FillRect(s, &red, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &green, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    // The texture holds its own pixels once created, so the surface is freed here and only the
    // texture goes back to the caller, who destroys it.
    SDL_FreeSurface(s);
    return t;
}

using TilePrimitives = RenderFixture;

TEST_F(TilePrimitives, CutTileDrawsUnscaledAndMirrored) {
    SDL_Texture* sheet = makeSheet(mRenderer);
    std::unique_ptr<Tile> tile(GetTileFromTexture(mRenderer, sheet, 0, 0, 32, 32));
    std::unique_ptr<Tile> empty(GetTileFromTexture(mRenderer, sheet, 32, 0, 32, 32));
    SDL_DestroyTexture(sheet);  // the tiles keep copies
    // The tile's rectangle takes its size from the cut, 32 x 32.
    EXPECT_EQ(tile->mRect.w, 32);
    EXPECT_EQ(tile->mRect.h, 32);

    // Pure blue is the background, so any pixel a draw leaves alone reads as 0, 0, 255.
    clearTo(0, 0, 255);
    // Drawn at (10, 20), the tile covers x 10 to 41 and y 20 to 51.
    ShowTile(mRenderer, tile.get(), 10, 20, SDL_FLIP_NONE);
    ShowTile(mRenderer, tile.get(), 60, 20, SDL_FLIP_HORIZONTAL);
    ShowTile(mRenderer, empty.get(), 96, 0, SDL_FLIP_NONE);
    Pixels p = Pixels::read(mRenderer, 128, 64);

    // (10, 20) is the top-left pixel of the red half and (41, 51) the bottom-right pixel of the
    // green half, so both corners land where drawn.
    EXPECT_TRUE(isRgb(p.at(10, 20), 255, 0, 0));
    EXPECT_TRUE(isRgb(p.at(41, 51), 0, 255, 0));
    // x = 9 and x = 42 lie one column left and right of the 10..41 span.
    EXPECT_TRUE(isRgb(p.at(9, 20), 0, 0, 255)) << "drawn beyond its rectangle";
    EXPECT_TRUE(isRgb(p.at(42, 20), 0, 0, 255)) << "drawn beyond its rectangle";
    // Mirrored at x = 60, the green half comes first, and 60 + 31 = 91 is the red half's last
    // column.
    EXPECT_TRUE(isRgb(p.at(60, 20), 0, 255, 0)) << "mirrored tile";
    EXPECT_TRUE(isRgb(p.at(91, 51), 255, 0, 0)) << "mirrored tile";
    // The draw position is left in the tile's rectangle, and the later draw of the other tile
    // leaves this one's x at 60.
    EXPECT_EQ(tile->mRect.x, 60);
    // A tile cut from a transparent area leaves the background untouched.
    EXPECT_TRUE(isRgb(p.at(96, 0), 0, 0, 255));
    // The empty tile spans x 96 to 127 and y 0 to 31, so this and the check above test opposite
    // corners.
    EXPECT_TRUE(isRgb(p.at(127, 31), 0, 0, 255));
}

// Text lines with the game's font; the log goes to a temporary file so that
// the font error can be checked.
class TextLine : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // TTF_Init comes after the renderer is made and before the Text is built.
        ASSERT_EQ(TTF_Init(), 0);
        mText =
            std::make_unique<Text>(mRenderer, 4, 4, 120, 28, 16, 0, 0, 0, 190, 255, 255, 255, 255);
        // Log lines go to a temporary file in place of morvax_debug_out, and the old stream is
        // kept so TearDown can put it back.
        mLog = std::tmpfile();
        mOldLog = morvax_debug_out;
        morvax_debug_out = mLog;
    }
    void TearDown() override {
        // Teardown runs in reverse order: the Text goes before TTF_Quit, and the log stream is
        // restored before its file is closed, so debug output never points at a closed file.
        mText.reset();
        morvax_debug_out = mOldLog;
        std::fclose(mLog);
        TTF_Quit();
        RenderFixture::TearDown();
    }
    std::string log() {
        // Buffered log writes are flushed, then the file is read from its start in 512-byte
        // pieces.
        std::fflush(mLog);
        std::rewind(mLog);
        std::string text;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, mLog)) > 0) {
            text.append(buf, n);
        }
        return text;
    }
    static int countOf(const std::string& text, const std::string& what) {
        int count = 0;
        // The search goes on one character after each hit, so overlapping hits count: "aa" in
        // "aaa" counts 2.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++count;
        }
        return count;
    }
    bool anyLit(const Pixels& p) {
        for (int y = 0; y < p.h; ++y) {
            for (int x = 0; x < p.w; ++x) {
                // Any pixel with red above 128 counts as lit, which a black background never
                // meets.
                if (p.at(x, y).r > 128) {
                    return true;
                }
            }
        }
        return false;
    }

    std::unique_ptr<Text> mText;
    FILE* mLog = nullptr;
    FILE* mOldLog = nullptr;
};

TEST_F(TextLine, FormatsRendersAndRemoves) {
    // The font is looked up relative to the working directory, so the build directory is made
    // current for this test.
    WorkingDirectory dir(ZINDREL_BUILD_DIR);
    ASSERT_TRUE(dir.ok());
    // The arguments are formatted printf-style: "%d%%" with 50 gives "50%".
    mText->updateText("%d%%", 50);
    EXPECT_EQ(mText->mText, "50%");
    ASSERT_NE(mText->mImage, nullptr);
    EXPECT_EQ(mText->mDest.x, 4);
    EXPECT_EQ(mText->mDest.y, 4);
    EXPECT_GT(mText->mDest.w, 0);
    EXPECT_GT(mText->mDest.h, 0);

    clearTo(0, 0, 0);
    mText->draw();
    EXPECT_TRUE(anyLit(Pixels::read(mRenderer, 128, 64))) << "white text drawn";

    // A null format empties the string and drops the image, so the next draw leaves the black
    // screen unlit.
    mText->updateText(nullptr);
    EXPECT_EQ(mText->mImage, nullptr);
    EXPECT_EQ(mText->mText, "");
    clearTo(0, 0, 0);
    mText->draw();
    EXPECT_FALSE(anyLit(Pixels::read(mRenderer, 128, 64)));
}

TEST_F(TextLine, MissingFontKeepsTheOldLineAndLogsEveryTime) {
    {
        WorkingDirectory dir(ZINDREL_BUILD_DIR);
        mText->updateText("P1 %s", "LOKAL");
    }
    SDL_Texture* old = mText->mImage;
    ASSERT_NE(old, nullptr);

    WorkingDirectory empty("/");  // no data/zindrel.ttf here
    // Both updates fail to open the font: the string still becomes "P3", the image stays the old
    // one, and each failure writes its own log line, which is why the count is 2.
    mText->updateText("P%d", 2);
    mText->updateText("P%d", 3);
    EXPECT_EQ(mText->mImage, old);
    EXPECT_EQ(mText->mText, "P3");
    const std::string text = log();
    EXPECT_EQ(countOf(text, "error: Can't open font: "), 2) << text;
}

}  // namespace
