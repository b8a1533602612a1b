// Local play in the engine: the keyboard's input message with its bomb
// pulse, applying inputs to the slots, new rounds and the computer taking
// over the empty slots. No window is needed for any of it.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "WorldFixtures.h"
#include "ZindrelEngine.h"

namespace {

constexpr int kStepMs = 16;

class Keyboard {
public:
    Keyboard() : mKeys(SDL_NUM_SCANCODES, 0) {}
    void set(std::initializer_list<SDL_Scancode> held) {
        mKeys.assign(SDL_NUM_SCANCODES, 0);
        for (SDL_Scancode code : held) {
            mKeys[code] = 1;
        }
    }
    const std::uint8_t* state() const { return mKeys.data(); }

private:
    std::vector<std::uint8_t> mKeys;
};

// Engine on an open arena (border, pillars, no bricks) with slot 0 playing at
// its spawn cell; nothing opened, so it stands in for the real game's state.
class LocalPlay : public ::testing::Test {
protected:
    void SetUp() override {
        MakeOpenArena(mEngine.world().mMap);
        mEngine.resetRoundState();
    }

    // One keyboard step of slot 0, as updateLocal does it, without the board
    // moving on (the bombs must stay put to be counted).
    NetInputMsg keyStep(std::initializer_list<SDL_Scancode> held, int dtMs = kStepMs) {
        mKeyboard.set(held);
        NetInputMsg msg;
        mEngine.localInput()->fromKeys(msg, mKeyboard.state(), dtMs);
        mEngine.applyPlayerInput(0, msg, dtMs);
        return msg;
    }

    ZindrelEngine mEngine;
    Keyboard mKeyboard;
};

// The space key as a string of steps ('1' held, '0' released).
TEST_F(LocalPlay, BombPulseRisesOncePerPressAndLastsOneHundredFiftyMs) {
    struct Case {
        const char* name;
        std::string space;
        int dtMs;
        int rises;
        int highMessages;
    };
    const Case cases[] = {
        // 150 ms at 16 ms steps: ten messages, however long the key is held
        {"held a whole second", std::string(63, '1'), 16, 1, 10},
        {"tapped for one step", "1" + std::string(20, '0'), 16, 1, 10},
        // the second press restarts the pulse before the bit can fall
        {"two presses 100 ms apart", "10000100000000000000", 20, 1, 13},
        {"a press after the pulse", "1000000000100000000000", 20, 2, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        int rises = 0;
        int high = 0;
        bool prev = false;
        for (char key : c.space) {
            const NetInputMsg msg =
                keyStep(key == '1' ? std::initializer_list<SDL_Scancode>{SDL_SCANCODE_SPACE}
                                   : std::initializer_list<SDL_Scancode>{},
                        c.dtMs);
            rises += (msg.bomb != 0 && !prev) ? 1 : 0;
            high += msg.bomb != 0 ? 1 : 0;
            prev = msg.bomb != 0;
        }
        EXPECT_EQ(rises, c.rises);
        EXPECT_EQ(high, c.highMessages);
        EXPECT_EQ(mEngine.world().mMap.mBombs.size(), 1u)
            << "the ant stood still on its first bomb";
    }
}

// Keys pressed and let go between two steps: the step after still sees each
// press once, though the keyboard's state shows nothing held.
TEST_F(LocalPlay, TapsShorterThanAStepLayABombEachAndMoveOneStep) {
    auto tap = [&](SDL_Scancode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = key;
        mEngine.localInput()->keyEvent(event);
    };
    mEngine.world().mPlayers[0].mMaxBombs = 12;
    int laid = 0;
    for (int i = 0; i < 12; ++i) {
        // The last bomb goes, so that each tap finds its cell free.
        mEngine.world().mMap.mBombs.clear();
        tap(SDL_SCANCODE_SPACE);
        for (int step = 0; step < 13; ++step) {  // 208 ms: the pulse is over
            keyStep({});
        }
        laid += mEngine.world().mMap.mBombs.size() == 1u ? 1 : 0;
    }
    EXPECT_EQ(laid, 12);

    const float x = mEngine.world().mPlayers[0].mX;
    tap(SDL_SCANCODE_RIGHT);
    keyStep({});
    const float moved = mEngine.world().mPlayers[0].mX - x;
    EXPECT_GT(moved, 0.0f);
    keyStep({});
    EXPECT_EQ(mEngine.world().mPlayers[0].mX - x, moved) << "one step only";

    // A repeat of a held key is no new press.
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.repeat = 1;
    repeat.key.keysym.scancode = SDL_SCANCODE_LEFT;
    mEngine.localInput()->keyEvent(repeat);
    keyStep({});
    EXPECT_EQ(mEngine.world().mPlayers[0].mX - x, moved);
}

TEST_F(LocalPlay, SecondPressAfterThePulseLaysASecondBombWhereTheAntStands) {
    mEngine.world().mPlayers[0].mMaxBombs = 2;
    keyStep({SDL_SCANCODE_SPACE});
    for (int i = 0; i < 12; ++i) {  // past the pulse and one cell to the right
        keyStep({SDL_SCANCODE_D});
    }
    ASSERT_EQ(mEngine.world().mPlayers[0].cellX(), 2);
    keyStep({SDL_SCANCODE_SPACE});
    ASSERT_EQ(mEngine.world().mMap.mBombs.size(), 2u);
    EXPECT_EQ(mEngine.world().mMap.mBombs[0].mX, 1);
    EXPECT_EQ(mEngine.world().mMap.mBombs[1].mX, 2);
}

TEST_F(LocalPlay, OneDirectionAtATimeFromArrowsOrWasd) {
    struct Case {
        std::initializer_list<SDL_Scancode> held;
        int dx;
        int dy;
    };
    const Case cases[] = {
        {{SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}, 0, -1},
        {{SDL_SCANCODE_W, SDL_SCANCODE_A}, 0, -1},
        {{SDL_SCANCODE_S, SDL_SCANCODE_UP}, 0, -1},
        {{SDL_SCANCODE_DOWN, SDL_SCANCODE_A}, 0, 1},
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_D}, -1, 0},
        {{SDL_SCANCODE_A, SDL_SCANCODE_RIGHT}, -1, 0},
        {{SDL_SCANCODE_D}, 1, 0},
        {{SDL_SCANCODE_S}, 0, 1},
        {{SDL_SCANCODE_Q, SDL_SCANCODE_E}, 0, 0},
    };
    for (const Case& c : cases) {
        Player& p = mEngine.world().mPlayers[0];
        p.reset(0, 3, 3);  // free in all four directions
        const float x0 = p.mX;
        const float y0 = p.mY;
        keyStep(c.held);
        const float mx = p.mX - x0;
        const float my = p.mY - y0;
        EXPECT_EQ((mx > 0) - (mx < 0), c.dx) << "case " << (&c - cases);
        EXPECT_EQ((my > 0) - (my < 0), c.dy) << "case " << (&c - cases);
    }
}

TEST_F(LocalPlay, DeadOrEmptySlotsMoveNothingButTheirBombFlagFollowsTheInput) {
    mEngine.world().mPlayers[0].mAlive = false;
    const float x0 = mEngine.world().mPlayers[0].mX;
    NetInputMsg in;
    in.bomb = 1;
    in.right = 1;
    for (int slot : {0, 2}) {  // dead, empty
        mEngine.applyPlayerInput(slot, in, kStepMs);
        EXPECT_TRUE(mEngine.world().mPrevBombFlag[slot]);
    }
    EXPECT_EQ(mEngine.world().mPlayers[0].mX, x0);
    EXPECT_TRUE(mEngine.world().mMap.mBombs.empty());

    in.bomb = 0;
    mEngine.applyPlayerInput(0, in, kStepMs);
    EXPECT_FALSE(mEngine.world().mPrevBombFlag[0]);

    mEngine.applyPlayerInput(4, in, kStepMs);  // no such slot: ignored
    mEngine.applyPlayerInput(-1, in, kStepMs);
}

TEST_F(LocalPlay, NewRoundClearsBombFlagsAndPulseSoAFirstBombBitLaysABomb) {
    NetInputMsg bomb;
    bomb.bomb = 1;
    keyStep({SDL_SCANCODE_SPACE});
    for (int slot = 0; slot < 4; ++slot) {
        mEngine.applyPlayerInput(slot, bomb, kStepMs);
        ASSERT_TRUE(mEngine.world().mPrevBombFlag[slot]);
    }
    ASSERT_FALSE(mEngine.localInput()->keyPulseIdle());

    mEngine.resetGame(7);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_FALSE(mEngine.world().mPrevBombFlag[slot]);
        EXPECT_FALSE(mEngine.world().mSlotIsAi[slot]);
    }
    EXPECT_TRUE(mEngine.localInput()->keyPulseIdle());
    EXPECT_TRUE(mEngine.world().mMap.mBombs.empty());

    mEngine.applyPlayerInput(0, bomb, kStepMs);
    EXPECT_EQ(mEngine.world().mMap.mBombs.size(), 1u);
}

void expectAtSpawn(const Player& p, int slot) {
    int sx = 0;
    int sy = 0;
    Map::spawnCorner(slot, sx, sy);
    EXPECT_TRUE(p.mActive && p.mAlive) << "slot " << slot;
    EXPECT_EQ(p.mId, slot);
    EXPECT_EQ(p.cellX(), sx) << "slot " << slot;
    EXPECT_EQ(p.cellY(), sy) << "slot " << slot;
}

TEST(LocalRounds, ComputerPlayersReappearAtTheirSpawnsAfterR) {
    ZindrelEngine engine;
    engine.session().setAiFillEmptySlots(true);
    engine.resetGame(42);
    for (int slot = 1; slot < 4; ++slot) {
        EXPECT_FALSE(engine.world().mPlayers[slot].mActive) << "empty until the first step";
    }
    for (int i = 0; i < 600; ++i) {  // 9.6 s: the computer players walk off and bomb
        engine.updateLocal(kStepMs);
    }
    int awayFromSpawn = 0;
    for (int slot = 1; slot < 4; ++slot) {
        int sx = 0;
        int sy = 0;
        Map::spawnCorner(slot, sx, sy);
        const Player& p = engine.world().mPlayers[slot];
        awayFromSpawn += (!p.mAlive || p.cellX() != sx || p.cellY() != sy) ? 1 : 0;
    }
    ASSERT_GT(awayFromSpawn, 0) << "the computer players did not move";

    engine.handleKeyDown(SDLK_r);
    expectAtSpawn(engine.world().mPlayers[0], 0);
    for (int slot = 1; slot < 4; ++slot) {
        EXPECT_FALSE(engine.world().mPlayers[slot].mActive);
        EXPECT_FALSE(engine.world().mSlotIsAi[slot]);
    }
    EXPECT_TRUE(engine.world().mMap.mBombs.empty());

    engine.updateLocal(kStepMs);
    EXPECT_EQ(engine.world().countPlaying(), 4);
    for (int slot = 0; slot < 4; ++slot) {
        expectAtSpawn(engine.world().mPlayers[slot], slot);
        EXPECT_EQ(engine.world().mSlotIsAi[slot], slot != 0);
    }
}

// After a new game the computer players play exactly as in a fresh engine:
// their controllers were reset with the slots.
TEST(LocalRounds, NewGamePlaysLikeAFreshStart) {
    ZindrelEngine played;
    played.session().setAiFillEmptySlots(true);
    played.resetGame(5);
    for (int i = 0; i < 400; ++i) {
        played.updateLocal(kStepMs);
    }
    played.resetGame(9);

    ZindrelEngine fresh;
    fresh.session().setAiFillEmptySlots(true);
    fresh.resetGame(9);

    for (int i = 0; i < 300; ++i) {
        played.updateLocal(kStepMs);
        fresh.updateLocal(kStepMs);
    }
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(played.world().mPlayers[slot].mX, fresh.world().mPlayers[slot].mX)
            << "slot " << slot;
        EXPECT_EQ(played.world().mPlayers[slot].mY, fresh.world().mPlayers[slot].mY)
            << "slot " << slot;
        EXPECT_EQ(played.world().mPlayers[slot].mAlive, fresh.world().mPlayers[slot].mAlive);
    }
    EXPECT_EQ(played.world().mMap.serialize(), fresh.world().mMap.serialize());
}

TEST(LocalRounds, WithoutComputerPlayersOnlySlotZeroPlays) {
    ZindrelEngine engine;
    engine.resetGame(3);
    for (int i = 0; i < 100; ++i) {
        engine.updateLocal(kStepMs);
    }
    EXPECT_EQ(engine.world().countPlaying(), 1);
    for (int slot = 1; slot < 4; ++slot) {
        EXPECT_FALSE(engine.world().mPlayers[slot].mActive);
        EXPECT_FALSE(engine.world().mSlotIsAi[slot]);
    }
    engine.world().mPlayers[0].mAlive = false;
    EXPECT_EQ(engine.world().countPlaying(), 0);
}

// The test mode hands slot 0 to the computer at each round start; the step
// then asks the controller, not the keyboard.
TEST(LocalRounds, TestModeLetsTheComputerPlaySlotZero) {
    ZindrelEngine engine;
    engine.setTestmode(1.0);
    engine.resetGame(11);
    engine.ai().resetSlot(0);
    engine.world().mSlotIsAi[0] = true;
    const float x0 = engine.world().mPlayers[0].mX;
    const float y0 = engine.world().mPlayers[0].mY;
    for (int i = 0; i < 100; ++i) {
        engine.updateLocal(kStepMs);
    }
    const Player& p = engine.world().mPlayers[0];
    EXPECT_TRUE(p.mX != x0 || p.mY != y0 || !p.mAlive);
}

// A computer player that died is not taken over again before the next round.
TEST(LocalRounds, DeadComputerPlayerStaysDead) {
    ZindrelEngine engine;
    engine.session().setAiFillEmptySlots(true);
    engine.resetGame(13);
    engine.updateLocal(kStepMs);
    engine.world().mPlayers[2].mAlive = false;
    for (int i = 0; i < 50; ++i) {
        engine.updateLocal(kStepMs);
    }
    EXPECT_FALSE(engine.world().mPlayers[2].mAlive);
    EXPECT_TRUE(engine.world().mPlayers[2].mActive);
}

}  // namespace

// A client shows the server's game: R (and the save keys) change nothing
// there, while the same key starts a new game everywhere else.
TEST(LocalRounds, ClientRefusesNewGameKey) {
    const auto dir = WorkingDirectory::scratch();  // F2 and F4 save where the game runs
    ASSERT_TRUE(dir.ok());
    for (NetMode mode : {NET_MODE_CLIENT, NET_MODE_LOCAL}) {
        ZindrelEngine engine;
        engine.session().setMode(mode);
        engine.resetGame(42);
        engine.world().mPlayers[0].mX += 7.0f;
        engine.world().mMap.setTile(1, 1, BRICK);
        for (int key : {SDLK_r, SDLK_F2, SDLK_F9, SDLK_F4, SDLK_F10}) {
            engine.handleKeyDown(key);
        }
        const bool refused = mode == NET_MODE_CLIENT;
        EXPECT_EQ(engine.world().mMap.getTile(1, 1), refused ? BRICK : EMPTY) << mode;
        EXPECT_EQ(engine.world().mPlayers[0].mX, refused ? 39.0f : 32.0f) << mode;
    }
}

namespace {

void expectSameWorld(const ZindrelEngine& engine, const Simulation& sim, int step) {
    ASSERT_EQ(engine.world().mMap.serialize(), sim.mWorld.mMap.serialize()) << "step " << step;
    ASSERT_EQ(engine.world().mMap.mBombs.size(), sim.mWorld.mMap.mBombs.size()) << "step " << step;
    for (std::size_t i = 0; i < sim.mWorld.mMap.mBombs.size(); ++i) {
        const Bomb& a = engine.world().mMap.mBombs[i];
        const Bomb& b = sim.mWorld.mMap.mBombs[i];
        ASSERT_TRUE(a.mX == b.mX && a.mY == b.mY && a.mOwner == b.mOwner && a.mRange == b.mRange &&
                    a.mTimerMs == b.mTimerMs)
            << "step " << step << " bomb " << i;
    }
    ASSERT_EQ(engine.world().mMap.mExplosions.size(), sim.mWorld.mMap.mExplosions.size())
        << "step " << step;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const Player& a = engine.world().mPlayers[slot];
        const Player& b = sim.mWorld.mPlayers[slot];
        // Positions bit for bit: the same float operations in the same order.
        ASSERT_TRUE(a.mX == b.mX && a.mY == b.mY && a.mAlive == b.mAlive &&
                    a.mActive == b.mActive && a.mBombRange == b.mBombRange &&
                    a.mMaxBombs == b.mMaxBombs && a.mActiveBombs == b.mActiveBombs)
            << "step " << step << " slot " << slot;
    }
}

}  // namespace

// What the simulator measures is the game: from one seed, with the computer
// in every slot, the engine's local step and the simulator's step play the
// very same round, also while the arena closes in.
TEST(LocalRounds, EngineAndSimulatorPlayTheSameRound) {
    for (const int suddenDeathMs : {0, 4000}) {
        SCOPED_TRACE(suddenDeathMs);
        ZindrelEngine engine;
        engine.setTestmode(1.0);  // the computer plays slot 0 too, as in the simulator
        engine.world().mSuddenDeath.setStartMs(suddenDeathMs);
        engine.resetGame(1000);
        engine.world().mPlayers[0] = Player();
        Simulation sim;
        sim.mWorld.mSuddenDeath.setStartMs(suddenDeathMs);
        sim.startRound(1000);

        int bombsSeen = 0;
        for (int step = 0; step < 6000; ++step) {
            const int dtMs = 10 + step % 9;  // uneven steps, like real frames
            engine.updateLocal(dtMs);
            sim.step(dtMs);
            expectSameWorld(engine, sim, step);
            ASSERT_EQ(engine.world().mSuddenDeath.closedCount(),
                      sim.mWorld.mSuddenDeath.closedCount());
            bombsSeen += static_cast<int>(sim.mWorld.mMap.mBombs.size());
            if (sim.countAlive() <= 1) {
                break;
            }
        }
        EXPECT_GT(bombsSeen, 0) << "the round never got going";
        if (suddenDeathMs > 0) {
            EXPECT_GT(sim.mWorld.mSuddenDeath.closedCount(), 0) << "the walls never moved";
        }
    }
}

namespace {

void killComputerPlayers(ZindrelEngine& engine) {
    for (int slot = 1; slot < 4; ++slot) {
        engine.world().mPlayers[slot].mAlive = false;
    }
}

}  // namespace

// A decided round holds the world for 3 s, then a fresh board comes down
// and the computer takes its slots again; Enter starts a new match only
// once the match is over, R at any time.
TEST(LocalRounds, MatchHoldsTheResultThenPlaysTheNextRoundOnAFreshBoard) {
    ZindrelEngine engine;
    engine.session().setAiFillEmptySlots(true);
    engine.rounds().startMatch(2);
    engine.resetGame(42);
    engine.updateLocal(kStepMs);
    ASSERT_EQ(engine.world().countPlaying(), 4);
    ASSERT_TRUE(engine.world().mMap.placeBomb(1, 1, 0, 2));
    killComputerPlayers(engine);
    engine.updateLocal(kStepMs);
    ASSERT_EQ(engine.rounds().match().phase(), Match::Phase::kRoundOver);
    EXPECT_EQ(engine.rounds().match().wins(0), 1);

    const std::string held = engine.world().mMap.serialize();
    const int fuse = engine.world().mMap.mBombs.at(0).mTimerMs;
    for (int ms = kStepMs; ms < Match::kResultMs; ms += kStepMs) {
        engine.updateLocal(kStepMs);
    }
    EXPECT_EQ(engine.world().mMap.serialize(), held);
    EXPECT_EQ(engine.world().mMap.mBombs.at(0).mTimerMs, fuse) << "the fuse waits with the world";
    engine.handleKeyDown(SDLK_RETURN);
    EXPECT_EQ(engine.rounds().match().round(), 1) << "Enter only after the match";

    engine.updateLocal(kStepMs);
    EXPECT_EQ(engine.rounds().match().round(), 2);
    EXPECT_TRUE(engine.world().mMap.mBombs.empty()) << "a fresh board";
    engine.updateLocal(kStepMs);
    EXPECT_EQ(engine.world().countPlaying(), 4) << "the computer plays the new round";
    EXPECT_EQ(engine.rounds().match().phase(), Match::Phase::kPlaying);

    killComputerPlayers(engine);
    engine.updateLocal(kStepMs);
    ASSERT_EQ(engine.rounds().match().phase(), Match::Phase::kMatchOver);
    for (int ms = 0; ms < 10000; ms += 100) {
        engine.updateLocal(100);
    }
    EXPECT_EQ(engine.rounds().match().phase(), Match::Phase::kMatchOver) << "the result stays";
    engine.handleKeyDown(SDLK_RETURN);
    EXPECT_EQ(engine.rounds().match().phase(), Match::Phase::kPlaying);
    EXPECT_EQ(engine.rounds().match().round(), 1);
    EXPECT_EQ(engine.rounds().match().wins(0), 0);

    engine.updateLocal(kStepMs);
    killComputerPlayers(engine);
    engine.updateLocal(kStepMs);
    engine.handleKeyDown(SDLK_r);
    EXPECT_EQ(engine.rounds().match().phase(), Match::Phase::kPlaying);
    EXPECT_EQ(engine.rounds().match().wins(0), 0) << "R starts the match afresh";
}
