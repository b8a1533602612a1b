#pragma once
// The one game object: owns the board, the players, the computer players,
// every asset, the network peer and all per-frame bookkeeping. main creates
// it, sets the network fields, calls init and run and deletes it.
//
// Members are grouped by concern, and each concern's operations are defined
// in a file of its own (ZindrelEngineLoop.cpp, ZindrelEngineRounds.cpp, ...).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Ai.h"
#include "Audio.h"
#include "BoardWatch.h"
#include "GameWindow.h"
#include "LocalInput.h"
#include "Map.h"
#include "Match.h"
#include "NetMode.h"
#include "Pads.h"
#include "Player.h"
#include "ReplayRecorder.h"
#include "Scene.h"
#include "ScriptEngine.h"
#include "Simulation.h"
#include "Storage.h"
#include "TestModeRun.h"
#include "World.h"
#include "global.h"
#include "network.h"

class HeadlessLoop;
class StartMenu;
struct GameStart;
class NetClient;
class NetServer;
struct SavedGame;

class ZindrelEngine {
public:
    ZindrelEngine();
    virtual ~ZindrelEngine();

    ZindrelEngine(const ZindrelEngine&) = delete;
    ZindrelEngine& operator=(const ZindrelEngine&) = delete;

    // ---- Life cycle and frame loop (ZindrelEngine.cpp, ZindrelEngineLoop.cpp)
    // title may be null: the window is then called "zindrel". A headless
    // engine opens neither window nor audio device and loads no assets.
    void init(int width, int height, const char* title);
    // The part of init that a game without a window needs too: the script
    // interpreter, the first round and the network.
    void startGame();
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

    // ---- Drawing (ZindrelEngineDraw.cpp): the scene, the menu over it
    void render();
    // Everything of a frame but presenting it, so it can be read back.
    void drawScene();
    // The head-up line and bar as this game's mode, match and pause make them.
    HudView hudView() const;
    // The window's pixels are no longer what the scene drew last.
    void forgetSceneOutput();

    // ---- The frame's operations, by concern
    // Assets: the scene's images, then the sounds and music
    void loadAssets();
    // Releases every asset; safe to call again.
    void freeAssets();
    // Images, sounds and music that could not be loaded.
    int assetErrors() const;
    // Rounds and player control
    void resetGame(std::uint32_t seed);
    // R, and Enter once a match is over: a new board, and in a match a new
    // match with the scores reset.
    void startNewGame();
    // After a step of local play or the server: decides the match's round
    // and puts the next round's board down when it is due.
    void updateMatch(int dtMs);
    // Local play only (not server, client or test mode): the world, the
    // computer players and the fuses stand still; drawing and keys go on.
    void togglePause();
    bool isPaused() const { return mPaused; }
    void updateLocal(int dtMs);
    void resetRoundState();
    void gatherLocalInput(NetInputMsg& out, int dtMs);
    // gatherLocalInput on a given keyboard state, indexed by SDL scancode.
    void gatherInputFromKeys(NetInputMsg& out, const std::uint8_t* keys, int dtMs);
    void applyPlayerInput(int slot, const NetInputMsg& in, int dtMs);
    // The keyboard and the first pad together: the input of this machine's slot 0.
    void gatherHostInput(NetInputMsg& out, int dtMs);
    // Local play: the input of the keyboard player or pad on the slot;
    // false when nobody at this machine plays it.
    bool localPlaysSlot(int slot, NetInputMsg& in, int dtMs);
    int countAlive() const;
    void updateAiSlot(int slot, int dtMs);
    // The board, the players, who plays each slot and the arena closing in.
    World& world() { return mWorld; }
    const World& world() const { return mWorld; }
    // The computer's part in a step.
    StepSources computerSources();
    // A person (pad or network client) takes the slot with a fresh ant at
    // its spawn cell; the computer no longer plays it.
    void seatPerson(int slot);
    // The slot's person has gone: the slot is empty until the computer
    // takes it (if it fills empty slots).
    void emptySlot(int slot);
    // What the presentation and input hear of the world changing under them
    // (ZindrelEngine.cpp): a fresh round, a world put in place whole (a
    // load), and a slot that changes hands.
    void onRoundReset();
    void onWorldReplaced();
    void onSlotSeated(int slot);
    void onPauseChanged();
    // Gamepads (ZindrelEngineGamepads.cpp)
    void handlePadEvent(const SDL_Event& event);
    // Fills in the input of a slot a pad holds; false when none does.
    bool padPlaysSlot(int slot, NetInputMsg& in, int dtMs);
    // Saved games; results are ignored by the key handlers
    bool saveMap();
    bool loadMap();
    bool saveGame();
    bool loadGame();
    // Makes a parsed saved game the running one (loadGame's second half).
    void takeOverSavedGame(SavedGame& saved);
    // The music key; nothing without an audio device.
    void toggleMusic();
    // What the presentation makes of a step of dtMs, after the world has
    // moved: ant and bomb animation, the board watch and its sounds.
    void presentStep(int dtMs);
    // Opens the audio device; without one the engine has no Audio.
    void openAudio();
    // The parts. audio() is null without an audio device, scene() on a
    // headless server.
    Scene* scene() { return mScene.get(); }
    const Scene* scene() const { return mScene.get(); }
    BoardWatch& boardWatch() { return mBoardWatch; }
    Audio* audio() { return mAudio.get(); }
    // Null on a headless server.
    LocalInput* localInput() { return mLocalInput.get(); }
    // Network play
    void startNetwork();
    void stopNetwork();
    void updateServer(int dtMs);
    // One remote slot of the server's frame: idle timeout, take-over by a
    // client, end of a reservation, then the client's or computer's input.
    void serveSlot(int slot, int dtMs);
    void updateClient(int dtMs);
    void buildSnapshot(NetSnapshot& snap) const;
    void applySnapshot(const NetSnapshot& snap);
    // Server: a connected slot silent for longer than this is cut off (its
    // reservation's length is the server's). Client: a connection without a
    // snapshot for longer than this counts as lost; attempts come this far apart.
    static constexpr int kNetIdleTimeoutMs = 5000;
    static constexpr int kSnapshotTimeoutMs = 5000;
    static constexpr int kReconnectIntervalMs = 2000;
    // Test mode (ZindrelEngineTestmode.cpp)
    // Four computer players, speed simulation steps of 16 ms per frame.
    void setTestmode(double speed);
    void testmodeStartRound();
    // Counts each of slots 1 to 3 that the computer plays without its script.
    void testmodeCheckLua();
    void testmodeRunSteps();
    // The verdict, after run; writes the summary line.
    bool testmodePassed();
    // The run's counts; null outside the test mode.
    const TestModeRun* testMode() const { return mTestMode.get(); }
    // Server without a window (ZindrelEngineHeadless.cpp); set before init.
    // Nobody sits at such a server, so slot 0 is an empty slot like the
    // others: the computer plays it with mAiFillEmptySlots.
    void setHeadless();
    bool isHeadless() const { return mHeadless != nullptr; }
    // The frame loop of a headless server: steps at 60 Hz until SIGINT or SIGTERM.
    void runHeadless();
    // What R or Enter would start, once it is due: a new board after a
    // decided round, or in a match a new match after its end.
    void startWhatIsDue(int dtMs);
    // A fresh board from the clock, logged as a new round.
    void dealNewBoard();
    // A headless server that could not listen, and so did not run.
    bool headlessStartFailed() const;
    // Replay recording (ZindrelEngineRecording.cpp); nothing unless started.
    // Records every round from the first on into path; call before init.
    bool startRecording(const std::string& path, const std::string& gameVersion);
    void recordRound(RoundStart kind, std::uint32_t seed, const std::string& text);
    void recordSlot(int slot, SlotAction action, SlotController controller);
    // After the world's part of a step; held: a match result kept it still.
    void recordStep(int dtMs, bool held);
    // The round or match result that the match's last update decided.
    void recordMatchResult(Match::Phase before);
    ReplayWorldView recordedWorld() const;

    // ---- Start menu (ZindrelEngineMenu.cpp)
    // Before init: the game opens in the menu, with settings.ini at
    // settingsPath; gameVersion goes into the replays its games record.
    void useStartMenu(const std::string& settingsPath,
                      const std::string& gameVersion = std::string());
    StartMenu* startMenu() { return mStartMenu.get(); }
    // Takes an event for the menu, or Escape in a game for its pause menu;
    // false for events the frame handles as always.
    bool handleMenuEvent(const SDL_Event& event);
    void startFromMenu(const GameStart& start);
    void joinFromMenu();
    void leaveGameForMenu();
    // Full screen and volumes as the menu's settings say; sound: let the
    // player hear a changed effects volume.
    void applyMenuSettings(bool sound);
    // A join the menu asked for, once it has been shown.
    void menuFrame();
    // The menu is up instead of a game: nothing is simulated.
    bool menuHoldsGame() const;
    void drawMenu();
    // Hosting from the menu: the port and this machine's LAN addresses,
    // for the head-up line; empty otherwise.
    std::string hostNote() const;

    // ---- Network configuration (written by main before init)
    NetMode mNetMode = NET_MODE_LOCAL;
    std::string mConnectHost;
    std::uint16_t mNetPort = kDefaultNetPort;
    bool mAiFillEmptySlots = false;
    // Slots the computer leaves alone even so: a game from the menu keeps
    // them for a pad or has them switched off.
    std::array<bool, kPlayerSlots> mAiSkipsSlot{};

    // ---- Window and renderer (set its options before init)
    GameWindow mWindow;

    // ---- Where data and player files are (set before init)
    Storage mStorage;
    void useStorage(const Storage& storage);

    // ---- Frame loop
    bool mQuit = false;
    std::uint32_t mLastFrameTicks = 0;

    // ---- World: board, players, slots and the arena closing in
    World mWorld;

    // ---- Computer players
    AiController mAi;

    // ---- Matches and pause
    Match mMatch;
    // A client's count of the server's match.
    MatchFollower mMatchFollower;
    bool mPaused = false;

    // ---- What the player sees: tiles, the kept board, animation, head-up display
    std::unique_ptr<Scene> mScene;

    // ---- What happened this step, and what it sounds like
    BoardWatch mBoardWatch;
    std::unique_ptr<Audio> mAudio;

    // ---- Scripts
    // An interpreter of the engine's own; no script runs in it.
    std::unique_ptr<ScriptEngine> mScriptEngine;

    // ---- Network peer and client connection state
    std::unique_ptr<NetServer> mNetServer;
    std::unique_ptr<NetClient> mNetClient;
    int mMsSinceLastSnapshot = 0;
    bool mConnectionLost = false;
    int mReconnectRetryMs = 0;
    // Set on a server without a window: its pacing and its stop signals.
    std::unique_ptr<HeadlessLoop> mHeadless;
    // Set with --menu.
    std::unique_ptr<StartMenu> mStartMenu;

    // ---- Replay recording: the recorder and what this step applied
    ReplayRecorder mRecorder;
    AppliedInputs mStepInputs;

    // ---- Keyboard and gamepads of this machine
    std::unique_ptr<LocalInput> mLocalInput;

    // ---- Test mode: set in the test mode only.
    std::unique_ptr<TestModeRun> mTestMode;
};
