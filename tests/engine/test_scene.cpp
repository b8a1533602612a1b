// The drawn scene read back from the real window, and the ant, bomb and flame
// animation state behind it.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "BoardWatch.h"
#include "GameWindow.h"
#include "HudBar.h"
#include "RenderFixture.h"
#include "Scene.h"
#include "Storage.h"
#include "Text.h"
#include "World.h"
#include "ZindrelEngine.h"

namespace {

// Board cells are 32 pixels square, so cell 10 starts at pixel 320; the cell() helper below adds
// one more cell in y, because the board is drawn under the 32-pixel head-up bar.
constexpr int kCell = 32;

// Makes the slot a living, active ant standing exactly on the cell's top-left corner, then resets
// the scene's animation state from the world, so the scene takes this spot as where the ant
// already was and the placement is not seen as a walk.
void placeAnt(World& world, Scene& scene, int slot, int cellX, int cellY) {
    Player& p = world.mPlayers[slot];
    p.mId = slot;
    p.mActive = true;
    p.mAlive = true;
    p.mX = static_cast<float>(cellX * kCell);
    p.mY = static_cast<float>(cellY * kCell);
    scene.resetAntAnimState(slot, world);
}

void placeAnt(ZindrelEngine& engine, int slot, int cellX, int cellY) {
    placeAnt(engine.world(), *engine.presentation().scene(), slot, cellX, cellY);
}

// ---- Animation state: a scene without a renderer

class AntAnimation : public ::testing::Test {
protected:
    // Ant 0 stands on cell 5,5, at pixel 160,160. The bomb list is emptied so that only bombs a
    // test lays can start the action row.
    void SetUp() override {
        placeAnt(mWorld, mScene, 0, 5, 5);
        mWorld.mMap.mBombs.clear();
    }
    void step(int dtMs = 16) { mScene.updateAntAnimation(0, mWorld, dtMs); }
    // Advances in 10 ms steps, so stepFor(100) is ten steps; a time that is not a multiple of 10
    // is rounded up to the next one.
    void stepFor(int ms) {
        for (int t = 0; t < ms; t += 10) {
            step(10);
        }
    }
    const AntAnim& ant() const { return mScene.ant(0); }

    World mWorld;
    Scene mScene;
};

// Counting the 16 ms step that first sees the bomb, frame 1 shows by 116 ms and frame 8 by 896 ms,
// and by 916 ms the nine frames are over: about 100 ms per frame.
TEST_F(AntAnimation, LayingABombPlaysTheActionRowOnce) {
    step();
    EXPECT_FALSE(ant().actionPlaying) << "a reset is not a movement";
    // The bomb is laid on the ant's own cell, which is what the next step must notice.
    ASSERT_TRUE(mWorld.mMap.placeBomb(5, 5, 0, 2));
    step(16);
    EXPECT_TRUE(ant().actionPlaying);
    EXPECT_EQ(ant().frame, 0);
    stepFor(100);
    EXPECT_EQ(ant().frame, 1);
    stepFor(780);
    EXPECT_EQ(ant().frame, 8);
    EXPECT_TRUE(ant().actionPlaying);
    stepFor(20);
    EXPECT_FALSE(ant().actionPlaying) << "nine frames, then it stops";
    EXPECT_EQ(ant().frame, 0);
    // The bomb is still on the map, so a restart here would mean the scene re-detects old bombs
    // instead of only new ones.
    stepFor(500);
    EXPECT_FALSE(ant().actionPlaying) << "the same bomb does not start it again";
}

TEST_F(AntAnimation, WalkingCancelsTheActionAndPicksTheRow) {
    ASSERT_TRUE(mWorld.mMap.placeBomb(5, 5, 0, 2));
    step();
    ASSERT_TRUE(ant().actionPlaying);

    // A pixel offset applied before one step, with the row and facing the step must choose.
    struct Move {
        float dx, dy;
        int row;
        bool left;
    };
    // Horizontal moves pick row 2 and set the facing from the sign of dx. Down picks row 0 and up
    // picks row 1, and both keep the last horizontal facing. Diagonals go by the vertical part,
    // and even half a pixel to the right counts as walking right.
    const Move moves[] = {
        {2.0f, 0.0f, 2, false}, {-2.0f, 0.0f, 2, true}, {0.0f, 2.0f, 0, true},
        {0.0f, -2.0f, 1, true}, {-2.0f, 2.0f, 0, true}, {2.0f, -2.0f, 1, true},  // vertical wins
        {0.5f, 0.0f, 2, false},
    };
    for (const Move& m : moves) {
        mWorld.mPlayers[0].mX += m.dx;
        mWorld.mPlayers[0].mY += m.dy;
        step();
        EXPECT_FALSE(ant().actionPlaying);
        EXPECT_EQ(ant().row, m.row) << m.dx << ", " << m.dy;
        EXPECT_EQ(ant().facingLeft, m.left) << m.dx << ", " << m.dy;
    }
    // Walking advances a frame every 100 ms; standing shows frame 0 of the last row.
    const int before = ant().frame;
    // Ten 10 ms steps, each moving one pixel, make 100 ms of walking and so exactly one frame
    // more.
    for (int i = 0; i < 10; ++i) {
        mWorld.mPlayers[0].mX += 1.0f;
        step(10);
    }
    EXPECT_EQ(ant().frame, before + 1);
    // A step without movement stands the ant at frame 0 and keeps the row of its last move.
    step();
    EXPECT_EQ(ant().frame, 0);
    EXPECT_EQ(ant().row, 2);
}

// 119 ms is not enough; the 120th ms gives frame 1. The long step adds 1090 ms: nine frames of 120
// ms with 10 ms left over, so the frame becomes (1 + 9) % 8 = 2 and the timer keeps 10.
TEST(BombAnimation, AdvancesEvery120MsAndLoops) {
    Scene scene;
    scene.updateBombAnimation(119);
    EXPECT_EQ(scene.bombAnimFrame(), 0);
    scene.updateBombAnimation(1);
    EXPECT_EQ(scene.bombAnimFrame(), 1);
    scene.updateBombAnimation(120 * 7 + 250);  // a long step advances several frames
    EXPECT_EQ(scene.bombAnimFrame(), (1 + 9) % 8);
    EXPECT_EQ(scene.bombAnimTimerMs(), 10);
}

// The expectations agree with age * 15 / 500, clamped to 0..14: 33 ms gives 0.99, so frame 0; 34
// ms gives 1.02, so frame 1; 250 ms gives 7.5, so frame 7. Ages of 500 ms and more stay at 14,
// negative ages give 0, and neither INT_MAX nor INT_MIN may overflow.
TEST(ExplosionFrame, SpreadsFifteenFramesOverHalfASecond) {
    const int cases[][2] = {{0, 0},    {33, 0},    {34, 1},       {250, 7}, {499, 14},
                            {500, 14}, {9000, 14}, {INT_MAX, 14}, {-40, 0}, {INT_MIN, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Scene::explosionFrameIndex(c[0]), c[1]) << c[0] << " ms";
    }
}

// ---- No window at all: a software renderer on a surface, as a replay
// export draws

TEST(SceneOnASurface, DrawsTheBoardAntsAndLineWithoutAWindow) {
    // The scene's assets are loaded while the working directory is the build directory.
    WorkingDirectory dir(ZINDREL_BUILD_DIR);
    ASSERT_TRUE(dir.ok());
    // No subsystem is started: a software renderer on a surface needs no video.
    ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
    IMG_Init(IMG_INIT_PNG);
    ASSERT_EQ(TTF_Init(), 0);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, Scene::kWidth, Scene::kHeight, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    // The software renderer draws straight into the surface's pixels, which Pixels::read reads
    // back.
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        // The scene lives in this block, so it and its textures are gone before the renderer is
        // destroyed below.
        Scene scene(renderer);
        EXPECT_TRUE(scene.load(Storage()));
        EXPECT_EQ(scene.assetErrors(), 0);
        World world;
        for (auto& row : world.mMap.mGrid) {
            std::fill(std::begin(row), std::end(row), EMPTY);
        }
        // mGrid is indexed [y][x], so this wall is at x 3, y 2. Drawn one cell lower, it is
        // checked at pixel row 3 * kCell.
        world.mMap.mGrid[2][3] = WALL;
        placeAnt(world, scene, 0, 10, 5);
        BoardWatch watch;
        HudView hud;
        hud.line = "P1  | LOKAL";
        auto frame = [&] {
            scene.draw(world, watch, hud);
            return Pixels::read(renderer, Scene::kWidth, Scene::kHeight);
        };

        const Pixels first = frame();
        EXPECT_TRUE(isRgb(first.at(900, 1), 30, 30, 36)) << "head-up bar";
        EXPECT_TRUE(isRgb(first.at(20 * kCell + 5, 11 * kCell + 5), 32, 20, 14)) << "floor";
        EXPECT_FALSE(isRgb(first.at(3 * kCell + 16, 3 * kCell + 16), 32, 20, 14)) << "wall";
        EXPECT_FALSE(isRgb(first.at(10 * kCell + 16, 6 * kCell + 16), 32, 20, 14)) << "ant";
        int lit = 0;
        // A 96 by 20 pixel area at the bar's left, where the line's text is drawn; any strongly
        // red pixel counts as text.
        for (int y = 4; y < 24; ++y) {
            for (int x = 4; x < 100; ++x) {
                lit += first.at(x, y).r > 128;
            }
        }
        EXPECT_GT(lit, 0) << "the head-up line";

        // The surface keeps its pixels, so the next frame copies back only
        // what moved; it must look like a whole redraw.
        world.mPlayers[0].mX += 7.0f;
        const Pixels moved = frame();
        EXPECT_TRUE(scene.repaintedPartially());
        // Drops what the scene knows of the output, so the next frame is drawn whole and can serve
        // as the reference.
        scene.forgetOutput();
        const Pixels whole = frame();
        EXPECT_FALSE(scene.repaintedPartially());
        EXPECT_TRUE(moved.data == whole.data);
        EXPECT_FALSE(moved.data == first.data);

        // Textures belong to their renderer: detached, the scene lets go of
        // them, keeps its count and animation, and draws nothing.
        scene.attach(nullptr);
        EXPECT_EQ(scene.tileSheet(), nullptr);
        EXPECT_EQ(scene.antFrame(0, 0), nullptr);
        EXPECT_EQ(scene.hudText(), nullptr);
        EXPECT_FALSE(scene.boardLayerValid());
        EXPECT_EQ(scene.assetErrors(), 0);
        EXPECT_EQ(scene.ant(0).lastX, 10.0f * kCell) << "where it was placed";
        // Drawing without a renderer has to return quietly.
        scene.draw(world, watch, hud);
    }
    // Torn down in the reverse order of setup: renderer, surface, then the libraries.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

// ---- The real window

// A started engine showing a board set up by the test, on the renderer of
// the test's parameter.
class DrawnScene : public EngineOnRenderer {
protected:
    // The base SetUp may skip the test or fail, and then there is no engine to prepare. Otherwise
    // the board is emptied and all four players are set to defaults, so that only what the test
    // places is drawn.
    void SetUp() override {
        EngineOnRenderer::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        Map& map = mEngine.world().mMap;
        for (auto& row : map.mGrid) {
            for (int& cell : row) {
                cell = EMPTY;
            }
        }
        map.mBombs.clear();
        map.mExplosions.clear();
        for (int slot = 0; slot < 4; ++slot) {
            mEngine.world().mPlayers[slot] = Player();
        }
    }
    // The pixels are read before SDL_RenderPresent, because SDL leaves the back buffer undefined
    // after a present.
    Pixels frame() {
        mEngine.drawScene();
        Pixels p = Pixels::read(GlobalGameRenderer, GlobalScreenWidth, GlobalScreenHeight);
        SDL_RenderPresent(GlobalGameRenderer);
        return p;
    }

    // The pixels of one board cell.
    static std::string cell(const Pixels& p, int cx, int cy, bool mirrored = false) {
        // Collects the cell's 32 x 32 pixels as RGB bytes, 3072 in all, one board row lower
        // because of the bar. Mirrored reads each row right to left, so a mirrored sprite can be
        // compared with the unmirrored one.
        std::string block;
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                const int sx = mirrored ? kCell - 1 - x : x;
                SDL_Color c = p.at(cx * kCell + sx, (cy + 1) * kCell + y);
                block += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
            }
        }
        return block;
    }
    // Equal on OpenGL; on the software renderer within its tolerance.
    ::testing::AssertionResult sameLook(const std::string& a, const std::string& b) const {
        // OpenGL must match exactly; the software renderer may differ by up to kSoftwareTolerance
        // per channel.
        const int tolerance = GetParam() == RendererChoice::kSoftware ? kSoftwareTolerance : 0;
        const int worst = largestChannelDifference(reinterpret_cast<const std::uint8_t*>(a.data()),
                                                   reinterpret_cast<const std::uint8_t*>(b.data()),
                                                   a.size() / 3, 3);
        // The two blocks also have to be the same size to count as a match.
        if (a.size() == b.size() && worst <= tolerance) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "channels differ by up to " << worst;
    }
    // The cell counts as floor only if every one of its pixels has the floor colour; the alpha is
    // passed as opaque.
    static bool isFloor(const Pixels& p, int cx, int cy) {
        const std::string block = cell(p, cx, cy);
        for (size_t i = 0; i < block.size(); i += 3) {
            if (!isRgb({static_cast<Uint8>(block[i]), static_cast<Uint8>(block[i + 1]),
                        static_cast<Uint8>(block[i + 2]), 255},
                       32, 20, 14)) {
                return false;
            }
        }
        return true;
    }
};

TEST_P(DrawnScene, DrawsBarFloorWallsBricksAndFourAnts) {
    Map& map = mEngine.world().mMap;
    map.mGrid[0][0] = WALL;
    map.mGrid[9][21] = WALL;
    map.mGrid[0][2] = BRICK;
    map.mGrid[12][7] = BRICK;
    map.mGrid[3][3] = POWERUP_BOMB;
    map.mGrid[3][5] = POWERUP_RANGE;
    map.mGrid[3][7] = 9;  // a code a loaded game might bring: plain floor
    // The ants stand every other column on row 5, so the cells just below them, on row 6, must
    // stay floor.
    const int antCells[4][2] = {{10, 5}, {12, 5}, {14, 5}, {16, 5}};
    for (int slot = 0; slot < 4; ++slot) {
        placeAnt(mEngine, slot, antCells[slot][0], antCells[slot][1]);
    }
    // Off the board: drawn outside the window or at frame 0, never indexed.
    map.mExplosions.emplace_back(-1, 3, 500);
    map.mExplosions.emplace_back(30, 21, 500);
    map.mBombs.emplace_back(-2, 40, 0, 2, 2500);

    Pixels p = frame();
    // The bar covers the window's top cell row, up to its last pixel at 959, 31.
    EXPECT_TRUE(isRgb(p.at(900, 1), 30, 30, 36)) << "head-up bar";
    EXPECT_TRUE(isRgb(p.at(959, 31), 30, 30, 36)) << "head-up bar";
    EXPECT_TRUE(isFloor(p, 20, 10));
    EXPECT_TRUE(isFloor(p, 7, 3));

    // Cells holding the same code must come out pixel for pixel the same.
    EXPECT_EQ(cell(p, 0, 0), cell(p, 21, 9)) << "walls";
    EXPECT_EQ(cell(p, 2, 0), cell(p, 7, 12)) << "bricks";
    EXPECT_NE(cell(p, 0, 0), cell(p, 2, 0));
    for (const auto& c : {std::pair<int, int>{0, 0}, {2, 0}, {3, 3}, {5, 3}}) {
        EXPECT_FALSE(isFloor(p, c.first, c.second)) << c.first << ", " << c.second;
    }
    EXPECT_NE(cell(p, 3, 3), cell(p, 5, 3)) << "the two power-up cards";

    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_FALSE(isFloor(p, antCells[slot][0], antCells[slot][1])) << "ant " << slot;
        EXPECT_TRUE(isFloor(p, antCells[slot][0], antCells[slot][1] + 1)) << "ant " << slot;
    }
    // Same frame, four colours.
    for (int a = 1; a < 4; ++a) {
        for (int b = 0; b < a; ++b) {
            EXPECT_NE(cell(p, antCells[a][0], antCells[a][1]),
                      cell(p, antCells[b][0], antCells[b][1]))
                << "ants " << a << " and " << b;
        }
    }
}

TEST_P(DrawnScene, LayersBombsUnderFlamesUnderAntsAndHidesTheDead) {
    Map& map = mEngine.world().mMap;
    map.mBombs.emplace_back(4, 4, 0, 2, 2500);
    map.mBombs.emplace_back(6, 4, 0, 2, 2500);
    map.mExplosions.emplace_back(6, 4, 500);  // flame over the second bomb
    map.mExplosions.emplace_back(8, 4, 500);
    burnFlamesFor(mEngine, 250);
    placeAnt(mEngine, 1, 8, 4);  // ant over the flame
    placeAnt(mEngine, 2, 10, 4);
    // The ant is placed and then killed, so its cell must come out as plain floor.
    mEngine.world().mPlayers[2].mAlive = false;
    placeAnt(mEngine, 3, 12, 4);
    // The sideways row is used so that a mirrored ant looks different; the check at the end of
    // this test requires that difference.
    AntAnim sideways = scene().ant(3);
    sideways.row = 2;
    scene().setAnt(3, sideways);

    Pixels p = frame();
    EXPECT_FALSE(isFloor(p, 4, 4)) << "bomb";
    EXPECT_NE(cell(p, 6, 4), cell(p, 4, 4)) << "flame covers the bomb";
    EXPECT_NE(cell(p, 8, 4), cell(p, 6, 4)) << "ant covers the flame";
    EXPECT_TRUE(isFloor(p, 10, 4)) << "dead ants are not drawn";
    const std::string facingRight = cell(p, 12, 4);

    sideways.facingLeft = true;
    scene().setAnt(3, sideways);
    Pixels left = frame();
    // Reading the left-facing cell right to left undoes the mirror. The software renderer may
    // round it slightly differently, hence sameLook.
    EXPECT_TRUE(sameLook(cell(left, 12, 4, true), facingRight)) << "facing left is drawn mirrored";
    EXPECT_NE(cell(left, 12, 4), facingRight);

    // The head-up line tells the outcome: two active, one playing.
    ASSERT_NE(scene().hudText(), nullptr);
    // Slots 1 to 3 were placed. Slot 0 is left a default Player and is not listed, and the dead
    // slot 2 carries an x.
    EXPECT_EQ(scene().hudText()->mText, "P2 P3x P4  | LOKAL");
}

// The first frame builds the board layer. The changes below must be repainted cell by cell, and
// the result must equal a layer rebuilt from scratch.
TEST_P(DrawnScene, BoardRedrawnCellByCellMatchesAWholeRedraw) {
    Map& map = mEngine.world().mMap;
    map.mGrid[4][4] = BRICK;
    map.mGrid[4][5] = POWERUP_BOMB;
    map.mGrid[4][6] = WALL;
    frame();
    // A brick burns to a power-up, a power-up is taken, a wall turns to floor.
    map.mGrid[4][4] = POWERUP_RANGE;
    map.mGrid[4][5] = EMPTY;
    // Code 7 is no tile of its own and has to be drawn as floor, like code 9 in the first test.
    map.mGrid[4][6] = 7;
    map.mGrid[20][29] = BRICK;
    Pixels changed = frame();
    EXPECT_TRUE(isFloor(changed, 5, 4));
    EXPECT_TRUE(isFloor(changed, 6, 4));
    // Throws away the cached board so that the next frame redraws all cells.
    scene().forgetBoardLayer();
    Pixels whole = frame();
    EXPECT_TRUE(changed.data == whole.data);
}

// The software renderer copies back only the places drawn over last frame:
// whatever moved, burned out or died must leave no trace.
TEST_P(DrawnScene, FramesAfterMovesLookLikeAWholeRedraw) {
    Map& map = mEngine.world().mMap;
    map.mGrid[4][4] = BRICK;
    map.mBombs.emplace_back(6, 4, 0, 2, 2500);
    map.mExplosions.emplace_back(8, 4, 500);
    burnFlamesFor(mEngine, 250);
    placeAnt(mEngine, 0, 10, 4);
    placeAnt(mEngine, 1, 0, 0);
    mEngine.world().mPlayers[1].mY = -12.0f;  // half over the head-up bar
    placeAnt(mEngine, 2, 29, 21);
    mEngine.world().mPlayers[2].mX += 13.0f;  // half beyond the right edge
    placeAnt(mEngine, 3, 14, 9);
    frame();

    map.mGrid[4][4] = POWERUP_BOMB;
    map.mBombs.clear();
    map.mExplosions.clear();
    mEngine.world().mPlayers[0].mX += 7.0f;
    // Ant 1 comes down out of the bar, and ant 2 moves 40 pixels left, away from the right edge.
    mEngine.world().mPlayers[1].mY = 3.0f;
    mEngine.world().mPlayers[2].mX -= 40.0f;
    mEngine.world().mPlayers[3].mAlive = false;
    Pixels moved = frame();
    // Only the software renderer repaints partially; on OpenGL every frame is whole.
    EXPECT_EQ(scene().repaintedPartially(), GetParam() == RendererChoice::kSoftware);

    scene().forgetOutput();
    Pixels whole = frame();
    EXPECT_FALSE(scene().repaintedPartially());
    EXPECT_TRUE(moved.data == whole.data);
}

TEST_P(DrawnScene, RoundsAntPositionsHalfAwayFromZero) {
    placeAnt(mEngine, 0, 10, 5);
    // Puts ant 0 at the given x and returns the pixels of cell 10,5.
    auto drawnAt = [&](float x) {
        mEngine.world().mPlayers[0].mX = x;
        return cell(frame(), 10, 5);
    };
    const std::string at320 = drawnAt(320.0f);
    const std::string at321 = drawnAt(321.0f);
    ASSERT_NE(at320, at321);
    // 320.5 draws like 321 and 320.49 like 320, which on positive values is rounding half upward.
    EXPECT_EQ(drawnAt(320.5f), at321);
    EXPECT_EQ(drawnAt(320.49f), at320);
}

// With ZINDREL_SCREENSHOT=path, a few seconds of local play are saved as a PNG.
TEST_P(DrawnScene, SavesAScreenshotOfLocalPlayOnRequest) {
    const char* path = std::getenv("ZINDREL_SCREENSHOT");
    if (path == nullptr) {
        GTEST_SKIP() << "set ZINDREL_SCREENSHOT=file.png to save one";
    }
    if (GetParam() != RendererChoice::kOpenGl) {
        GTEST_SKIP() << "the screenshot is taken on OpenGL";
    }
    mEngine.session().setAiFillEmptySlots(true);
    mEngine.resetGame(7);
    const char* steps = std::getenv("ZINDREL_SCREENSHOT_STEPS");
    // The default of 260 steps of 16 ms is about four seconds of play. A value atoi cannot read
    // gives 0, and then no steps are run.
    const int count = steps != nullptr ? std::atoi(steps) : 260;
    for (int i = 0; i < count; ++i) {
        mEngine.simulateStep(16);
    }
    Pixels p = frame();
    // The surface points into p's pixel buffer without copying it, so it is freed before p goes
    // out of scope. Four bytes per pixel give a pitch of p.w * 4.
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormatFrom(p.data.data(), p.w, p.h, 32, p.w * 4,
                                                           SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(IMG_SavePNG(shot, path), 0) << IMG_GetError();
    SDL_FreeSurface(shot);
}

ZINDREL_ON_BOTH_RENDERERS(DrawnScene);

}  // namespace

// Alpha is left out of the comparison.
bool sameColour(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The chips sit right of the head-up line and leave it as it was.
TEST_P(DrawnScene, ChipsShowEachAntsColourAndWhoIsAPersonBesideAnUnchangedLine) {
    // Ants stand on cells 3, 5, 7 and 9 of row 3. Only slot 0 is played by a person.
    for (int slot = 0; slot < 4; ++slot) {
        placeAnt(mEngine, slot, 3 + 2 * slot, 3);
        mEngine.world().mSlotIsAi[slot] = slot != 0;
    }
    mEngine.world().mPlayers[2].mAlive = false;
    ASSERT_NE(scene().hudBar(), nullptr);
    const Pixels withBar = frame();
    // The bar is taken out for one frame and then put back. Every pixel outside the chips, with a
    // 2-pixel margin, must be the same with and without it. The loop stops at the first difference
    // so that a broken bar gives one failure rather than thousands.
    std::unique_ptr<HudBar> bar = scene().swapHudBar(nullptr);
    const Pixels without = frame();
    scene().swapHudBar(std::move(bar));

    const int chipsLeft = HudBar::chipX(0, false) - 2;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 960; ++x) {
            const bool chipArea = x >= chipsLeft && y >= HudBar::kChipTop - 2 &&
                                  y < HudBar::kChipTop + HudBar::kChipSize + 2;
            if (!chipArea && !sameColour(withBar.at(x, y), without.at(x, y))) {
                ADD_FAILURE() << "the bar changed pixel " << x << ", " << y;
                return;
            }
        }
    }
    // Each chip is sampled at its centre, half a chip below its top and half a chip right of its
    // x.
    const int mid = HudBar::kChipTop + HudBar::kChipSize / 2;
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        const int x = HudBar::chipX(slot, false);
        const SDL_Color chip = withBar.at(x + HudBar::kChipSize / 2, mid);
        const SDL_Color own = scene().hudBar()->chipColour(slot);
        if (slot == 2) {
            // The dead slot's chip shows each channel of its colour divided by 3 in whole numbers.
            EXPECT_TRUE(isRgb(chip, own.r / 3, own.g / 3, own.b / 3)) << "out: dimmed";
        } else {
            EXPECT_TRUE(isRgb(chip, own.r, own.g, own.b));
        }
        // The pixel just left of a chip is its frame. Only slot 0, the one person, may have a
        // white one.
        const SDL_Color frameColour = withBar.at(x - 1, mid);
        EXPECT_EQ(isRgb(frameColour, 255, 255, 255), slot == 0) << "a person's chip is framed";
    }
    // Each computer slot's colour is compared with slot 0's colour, not with the others'.
    for (int a = 1; a < 4; ++a) {
        EXPECT_FALSE(sameColour(scene().hudBar()->chipColour(a), scene().hudBar()->chipColour(0)))
            << "slot " << a;
    }
}
