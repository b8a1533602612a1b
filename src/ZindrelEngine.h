#pragma once
// The one game object: owns the board, the players, the computer players,
// every asset, the network peer and all per-frame bookkeeping. main creates
// it, sets the network fields, calls init and run and deletes it.
//
// Members are grouped by concern. A concern that is not part of the game yet
// has a marked place below; its members go there and its hooks are declared
// in the "Hooks" section (their empty bodies live in ZindrelEngineHooks.cpp
// until the real definitions replace them).

#include <cstdint>
#include <string>

#include "global.h"

enum {
    NET_MODE_LOCAL = 0,
    NET_MODE_SERVER = 1,
    NET_MODE_CLIENT = 2,
};

class ZindrelEngine {
public:
    ZindrelEngine();
    virtual ~ZindrelEngine();

    ZindrelEngine(const ZindrelEngine&) = delete;
    ZindrelEngine& operator=(const ZindrelEngine&) = delete;

    // ---- Life cycle and frame loop (ZindrelEngine.cpp, ZindrelEngineLoop.cpp)
    // title may be null: the window is then called "zindrel".
    void init(int width, int height, const char* title);
    // Releases everything; safe to call again.
    void close();
    virtual void run();
    void runOneFrame();
    void simulateStep(int dtMs);
    // Handles one key press of normal play (Escape, R, M, F2, F9, F4, F10).
    void handleKeyDown(int keyCode);
    // Frame step from two SDL tick counts, clamped to 1..100 ms; the tick
    // counter may wrap between the two readings.
    static int clampFrameMs(std::uint32_t nowTicks, std::uint32_t lastTicks);

    // ---- Drawing (ZindrelEngineRender.cpp)
    void render();

    // ---- Hooks of the frame, by concern (stubs in ZindrelEngineHooks.cpp)
    // Assets
    void loadAssets();
    void freeAssets();
    // Rounds and player control
    void resetGame(std::uint32_t seed);
    void updateLocal(int dtMs);
    // Saved games; results are ignored by the key handlers
    bool saveMap();
    bool loadMap();
    bool saveGame();
    bool loadGame();
    // Sound and music
    void toggleMusic();
    void updateExplosionTiming(int dtMs);
    void updatePowerupSound();
    // Scene animation
    void updateAntAnimation(int slot, int dtMs);
    void updateBombAnimation(int dtMs);
    // Network play
    void startNetwork();
    void stopNetwork();
    void updateServer(int dtMs);
    void updateClient(int dtMs);
    // Test mode
    void testmodeStartRound();
    void testmodeRunSteps();

    // ---- Network configuration (written by main before init)
    int mNetMode = NET_MODE_LOCAL;
    std::string mConnectHost;
    std::uint16_t mNetPort = 6779;
    bool mAiFillEmptySlots = false;

    // ---- Frame loop
    bool mQuit = false;
    bool mTestmode = false;
    std::uint32_t mLastFrameTicks = 0;

    // ---- World: board and players
    // (mMap, mPlayers, mPrevBombFlag, mSlotIsAi go here)

    // ---- Computer players
    // (mAi goes here)

    // ---- Tiles and animation frames
    // (mTileSheet, mTile, mExplosionSheet, mExplosionFrame, mBombSheet,
    //  mBombFrame, mBombAnimTimerMs, mBombAnimFrame go here)

    // ---- Explosion and sound bookkeeping
    // (mExplosionAgeMs, mPrevExplosionMask, mPrevBombMask,
    //  mQueuedExplosionSounds, mExplosionSoundStaggerMs, mBombTickChannel,
    //  mExplosionSound, mPowerupSound, mBombTickSound go here)

    // ---- Audio device and music
    bool mAudioAvailable = false;
    // (mMusicMain, mMusicLoop, mMusicOn, mPrevGrid go here)

    // ---- Ants
    // (mAntSheet, mAntFrame, mAntAnimRow, mAntAnimFrame, mAntAnimTimerMs,
    //  mAntLastX, mAntLastY, mAntFacingLeft, mAntActionPlaying,
    //  mAntPrevBombAtSelf go here)

    // ---- Head-up line and scripts
    // (mHudText, mScriptEngine go here)

    // ---- Network peer and client connection state
    // (mNetServer, mNetClient, mMsSinceLastSnapshot, mConnectionLost,
    //  mReconnectRetryMs go here)

    // ---- Local keyboard bomb pulse
    // (mBombKeyWasDown, mBombPulseActive, mBombPulseRemainingMs go here)

    // ---- Asset errors and test mode
    // (mAssetErrors, mTestmodeSteps, mTestmodeGameMs, mTestmodeRounds,
    //  mTestmodeBombsPlaced, mTestmodeBombsExploded, mTestmodeLuaFailures go here)
    bool mTestmodeAborted = false;
};
