// The generated data files beside the game: present, readable by the same
// libraries the game uses, and laid out the way the game cuts them.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MenuTexts.h"
#include "ScreenTexts.h"
#include "ZindrelEngine.h"

namespace {

// The data directory under the build tree; the trailing slash lets file names be appended
// directly.
const std::string kDataDir = std::string(ZINDREL_BUILD_DIR) + "/data/";
// Every sheet is cut into square frames of this size, so frame (col, row) covers pixels col*32 to
// col*32+31 across and row*32 to row*32+31 down.
constexpr int kFrame = 32;

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Loads an image and converts it to ABGR8888, so that each pixel is one 32-bit word that pixelAt
// can read. If loading fails it records a non-fatal failure and returns an empty pointer, so the
// caller's ASSERT_TRUE ends the test. The unconverted surface is freed by its own pointer on
// return.
SurfacePtr loadRgba(const std::string& name) {
    SurfacePtr loaded(IMG_Load((kDataDir + name).c_str()), SDL_FreeSurface);
    if (!loaded) {
        ADD_FAILURE() << name << ": " << IMG_GetError();
        return SurfacePtr(nullptr, SDL_FreeSurface);
    }
    return SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ABGR8888, 0),
                      SDL_FreeSurface);
}

// Rows are found through the pitch rather than the width, because a row may hold padding bytes.
// There is no bounds check: callers must keep x and y inside the surface and pass a
// 4-byte-per-pixel surface, as loadRgba gives.
SDL_Color pixelAt(const SDL_Surface* s, int x, int y) {
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                  static_cast<size_t>(y) * s->pitch);
    SDL_Color c;
    SDL_GetRGBA(row[x], s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// The colours that the game turns into floor, with its tolerance.
bool isKeyColour(SDL_Color c) {
    // Each channel must be within 12 of the reference, e.g. (200, 185, 170) is near (190, 190,
    // 176) with differences of 10, 5 and 6. The alpha test below means a semi-transparent edge
    // pixel never counts as key.
    auto near = [&](int r, int g, int b) {
        return std::abs(c.r - r) <= 12 && std::abs(c.g - g) <= 12 && std::abs(c.b - b) <= 12;
    };
    return c.a == 255 && (near(190, 190, 176) || near(214, 214, 200));
}

// visible counts every pixel with alpha above 0. keyPixels and otherOpaque split only the fully
// opaque pixels, so the two never overlap.
struct FrameStats {
    int keyPixels = 0;
    int otherOpaque = 0;
    int visible = 0;
};

// Scans one frame; for fx = 2 and fy = 0 that is x 64..95 and y 0..31.
FrameStats frameStats(const SDL_Surface* s, int fx, int fy) {
    FrameStats st;
    for (int y = fy * kFrame; y < (fy + 1) * kFrame; ++y) {
        for (int x = fx * kFrame; x < (fx + 1) * kFrame; ++x) {
            SDL_Color c = pixelAt(s, x, y);
            st.visible += c.a > 0;
            if (isKeyColour(c)) {
                ++st.keyPixels;
            } else if (c.a == 255) {
                ++st.otherOpaque;
            }
        }
    }
    return st;
}

// Compares frames ax and bx of the same row channel by channel, and returns at the first
// difference.
bool framesDiffer(const SDL_Surface* s, int ax, int bx, int row) {
    for (int y = row * kFrame; y < (row + 1) * kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            SDL_Color a = pixelAt(s, ax * kFrame + x, y), b = pixelAt(s, bx * kFrame + x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) {
                return true;
            }
        }
    }
    return false;
}

class DataFilesTest : public ::testing::Test {
protected:
    // Set up once for the whole suite and torn down in the reverse order. SDL_Init(0) starts no
    // subsystem, and IMG_Init loads the PNG support used by loadRgba.
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
        IMG_Init(IMG_INIT_PNG);
    }
    static void TearDownTestSuite() {
        IMG_Quit();
        SDL_Quit();
    }
};

TEST_F(DataFilesTest, SheetsHaveTheirLayoutAndNoEmptyFrame) {
    struct Sheet {
        const char* name;
        int columns, rows;
        bool exact;  // the board sheet may be larger than its top row
    };
    const Sheet sheets[] = {
        {"tiles.png", 7, 1, false},
        {"explosion_32x32_tiled.png", 15, 1, true},
        {"acid_32x32_tiles.png", 8, 1, true},
        {"ant_32x32_tiled.png", 9, 4, true},
    };
    // SCOPED_TRACE tags each failure with the sheet name. The ASSERT_TRUE below ends the whole
    // test at the first sheet that does not load.
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        SurfacePtr s = loadRgba(sheet.name);
        ASSERT_TRUE(s);
        if (sheet.exact) {
            EXPECT_EQ(s->w, sheet.columns * kFrame);
            EXPECT_EQ(s->h, sheet.rows * kFrame);
        } else {
            EXPECT_GE(s->w, sheet.columns * kFrame);
            EXPECT_GE(s->h, sheet.rows * kFrame);
        }
        for (int row = 0; row < sheet.rows; ++row) {
            for (int col = 0; col < sheet.columns; ++col) {
                // A frame counts as non-empty if at least one of its pixels is not fully
                // transparent.
                EXPECT_GT(frameStats(s.get(), col, row).visible, 0)
                    << "frame " << col << " of row " << row << " is empty";
            }
        }
    }
}

TEST_F(DataFilesTest, OnlyRecolourableTilesUseTheFloorKeyColours) {
    SurfacePtr s = loadRgba("tiles.png");
    ASSERT_TRUE(s);
    // Frames 0, 3 and 4 of the tile sheet must carry key colour, so the recolouring has something
    // to replace.
    EXPECT_GT(frameStats(s.get(), 0, 0).keyPixels, 0) << "floor";
    for (int card : {3, 4}) {
        FrameStats st = frameStats(s.get(), card, 0);
        EXPECT_GT(st.keyPixels, 0) << "card " << card;
        // The power-up icon has to survive the recolouring.
        EXPECT_GT(st.otherOpaque, 100) << "card " << card;
    }
    // The wall frame must stay untouched by the recolouring, yet still draw something opaque.
    EXPECT_EQ(frameStats(s.get(), 1, 0).keyPixels, 0) << "wall";
    EXPECT_GT(frameStats(s.get(), 1, 0).otherOpaque, 0) << "wall";
}

TEST_F(DataFilesTest, EveryAntRowMovesFromFrameToFrame) {
    SurfacePtr s = loadRgba("ant_32x32_tiled.png");
    ASSERT_TRUE(s);
    // The sheet has 4 rows of 9 frames, and each neighbouring pair in a row must differ. That
    // makes 8 comparisons per row; the last frame is not compared with the first.
    for (int row = 0; row < 4; ++row) {
        for (int col = 1; col < 9; ++col) {
            EXPECT_TRUE(framesDiffer(s.get(), col - 1, col, row))
                << "row " << row << ": frames " << col - 1 << " and " << col << " are equal";
        }
    }
}

TEST_F(DataFilesTest, FontOpensAsABoldFace) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    TTF_Font* font = TTF_OpenFont((kDataDir + "zindrel.ttf").c_str(), 16);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    const char* style = TTF_FontFaceStyleName(font);
    // A null style name becomes an empty string, so the find then fails the test.
    EXPECT_NE(std::string(style ? style : "").find("Bold"), std::string::npos);
    TTF_CloseFont(font);
    TTF_Quit();
}

// The code points of (valid) UTF-8 text.
std::vector<Uint32> codePoints(const std::string& text) {
    std::vector<Uint32> points;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80 && !points.empty()) {
            points.back() = (points.back() << 6) | (byte & 0x3F);
        } else {
            points.push_back(byte < 0x80    ? byte
                             : byte >= 0xF0 ? byte & 0x07
                             : byte >= 0xE0 ? byte & 0x0F
                                            : byte & 0x1F);
        }
    }
    return points;
}

// Every letter of every text in either language, umlauts included, is in
// the font rather than drawn as a box.
TEST_F(DataFilesTest, FontHasEveryLetterTheGameWrites) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    TTF_Font* font = TTF_OpenFont((kDataDir + "zindrel.ttf").c_str(), 16);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    std::vector<std::string> texts;
    // Collects every id below kCount from both text tables, in both languages.
    for (const Language language : {Language::kGerman, Language::kEnglish}) {
        for (int id = 0; id < static_cast<int>(TextId::kCount); ++id) {
            texts.push_back(menuText(static_cast<TextId>(id), language));
        }
        for (int id = 0; id < static_cast<int>(ScreenText::kCount); ++id) {
            texts.push_back(screenText(static_cast<ScreenText>(id), language));
        }
    }
    for (const std::string& text : texts) {
        for (const Uint32 point : codePoints(text)) {
            // On failure the message shows the missing code point in hex, together with the text
            // it came from.
            EXPECT_NE(TTF_GlyphIsProvided32(font, point), 0)
                << "U+" << std::hex << point << " in \"" << text << "\"";
        }
    }
    TTF_CloseFont(font);
    TTF_Quit();
}

// Audio is opened for each test at 44100 Hz, signed 16-bit native, in stereo. Chunks loaded
// afterwards come in this format, which the PCM scans below rely on.
class AudioFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    }
    void TearDown() override {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

TEST_F(AudioFilesTest, SoundsLoadAsChunks) {
    for (const char* name : {"explosion.wav", "powerup.wav", "bomb_tick.wav"}) {
        Mix_Chunk* chunk = Mix_LoadWAV((kDataDir + name).c_str());
        ASSERT_NE(chunk, nullptr) << name << ": " << Mix_GetError();
        // alen is in bytes. At 4 bytes per stereo frame, 4410 bytes is 1102 frames, about 25 ms.
        EXPECT_GT(chunk->alen, 4410u) << name;
        Mix_FreeChunk(chunk);
    }
}

TEST_F(AudioFilesTest, MusicLoadsAndTheMainThemeLastsAboutHalfAMinute) {
    Mix_Music* main = Mix_LoadMUS((kDataDir + "ant_main.ogg").c_str());
    ASSERT_NE(main, nullptr) << Mix_GetError();
    // The duration is in seconds, so this accepts 26 to 34.
    EXPECT_NEAR(Mix_MusicDuration(main), 30.0, 4.0);
    Mix_FreeMusic(main);
    Mix_Music* loop = Mix_LoadMUS((kDataDir + "ant_loop.ogg").c_str());
    ASSERT_NE(loop, nullptr) << Mix_GetError();
    EXPECT_GT(Mix_MusicDuration(loop), 5.0);
    Mix_FreeMusic(loop);
}

// Looping restarts the piece, so its last sample must lead smoothly into its
// first: the jump across the seam is no larger than steps inside the piece.
TEST_F(AudioFilesTest, LoopThemeJoinsWithoutAClick) {
    // Loading the piece as a chunk rather than as music decodes all of its PCM into memory, with
    // the channels interleaved left, right.
    Mix_Chunk* chunk = Mix_LoadWAV((kDataDir + "ant_loop.ogg").c_str());
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    const auto* pcm = reinterpret_cast<const int16_t*>(chunk->abuf);
    // samples counts 16-bit values over both channels together.
    const size_t samples = chunk->alen / sizeof(int16_t);
    ASSERT_GT(samples, 4u);
    int largestStep = 0;
    // A stride of 2 compares each value with the previous frame of the same channel.
    for (size_t i = 2; i < samples; ++i) {
        largestStep = std::max(largestStep, std::abs(pcm[i] - pcm[i - 2]));
    }
    for (int ch = 0; ch < 2; ++ch) {
        // pcm[ch] is the first frame of channel ch and pcm[samples - 2 + ch] its last. For
        // example, a first value of 100 and a last of -300 give a seam of 400, under 2000.
        int seam = std::abs(pcm[ch] - pcm[samples - 2 + ch]);
        EXPECT_LT(seam, 2000) << "channel " << ch;
        EXPECT_LE(seam, largestStep) << "channel " << ch;
    }
    Mix_FreeChunk(chunk);
}

// Peak of a file decoded as the mixer plays it, as a fraction of full scale.
double decodedPeak(const char* name) {
    // On a load failure it records the failure and returns 0, which lowers the sum below.
    Mix_Chunk* chunk = Mix_LoadWAV((kDataDir + name).c_str());
    if (chunk == nullptr) {
        ADD_FAILURE() << name << ": " << Mix_GetError();
        return 0.0;
    }
    const auto* pcm = reinterpret_cast<const int16_t*>(chunk->abuf);
    int loudest = 0;
    for (size_t i = 0; i < chunk->alen / sizeof(int16_t); ++i) {
        loudest = std::max(loudest, std::abs(static_cast<int>(pcm[i])));
    }
    Mix_FreeChunk(chunk);
    // Dividing by 32768 maps the value -32768 to exactly 1.0.
    return loudest / 32768.0;
}

// Four explosions at once, four ticking bombs and a theme at its loudest:
// even with every peak on the same sample the mix stays at or below -1 dBFS,
// and within 1 dB of it, so the game is no quieter than it has to be.
TEST_F(AudioFilesTest, LoudestSceneAddsUpToJustBelowMinusOneDbfs) {
    // The tick is scaled by its mixer volume on the 0..128 scale.
    const double tick = decodedPeak("bomb_tick.wav") * Audio::kTickVolume / 128.0;
    // Only one theme plays at a time, so the louder of the two counts.
    const double music = std::max(decodedPeak("ant_main.ogg"), decodedPeak("ant_loop.ogg"));
    const double sum = 4 * decodedPeak("explosion.wav") + 4 * tick + music;
    // The check needs a sum between about 0.794 and 0.891. For example, a sum of 0.85 gives about
    // -1.41 dBFS and passes, while 0.9 gives about -0.92 and fails.
    const double dbfs = 20 * std::log10(sum);
    // Stores the figure in the test's XML report, so it can be read even when the test passes.
    RecordProperty("loudest_scene_peak_dbfs", std::to_string(dbfs));
    EXPECT_LE(dbfs, -1.0);
    EXPECT_GT(dbfs, -2.0);
}

}  // namespace
