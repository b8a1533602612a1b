#pragma once
// The one game object: a thin owner of the parts that play the game and the
// frame loop that drives them (docs/engine.md says which part owns what).
// main creates it, configures its parts, calls init and run and deletes it.

#include <cstdint>
#include <memory>
#include <string>

#include "Ai.h"
#include "Audio.h"
#include "BoardWatch.h"
#include "FixedTick.h"
#include "GameSetup.h"
#include "GameWindow.h"
#include "JoinedRecording.h"
#include "LocalInput.h"
#include "PlayRole.h"
#include "Presentation.h"
#include "ReplayRecorder.h"
#include "RoundFlow.h"
#include "Scene.h"
#include "ScreenTexts.h"
#include "Session.h"
#include "Simulation.h"
#include "Storage.h"
#include "TestModeRun.h"
#include "World.h"
#include "global.h"
#include "network.h"

class GameSearch;
class HeadlessLoop;
class StartMenu;
struct GameStart;
struct SavedGame;

class ZindrelEngine {
public:
    ZindrelEngine();
    virtual ~ZindrelEngine();
    ZindrelEngine(const ZindrelEngine&) = delete;
    ZindrelEngine& operator=(const ZindrelEngine&) = delete;

    // ---- Life cycle and frame loop
    // Makes the parts the setup's game needs, opens the window unless it is
    // headless and starts the first round (or a client's connection).
    void start(const GameSetup& setup);
    // title may be null: the window is then called "zindrel". A headless
    // engine opens neither window nor audio device and loads no assets.
    void init(int width, int height, const char* title);
    // Releases everything; safe to call again.
    void close();
    virtual void run();
    void runOneFrame();
    // The next frame's step counts from now.
    void startFrameClock();
    void simulateStep(int dtMs);
    // Handles one key press of normal play (Escape, R, M, P, F2, F9, F4, F10).
    void handleKeyDown(int keyCode);
    // Frame step from two SDL tick counts (which may wrap), clamped to 1..100 ms.
    static int clampFrameMs(std::uint32_t nowTicks, std::uint32_t lastTicks);
    bool quitRequested() const { return mQuit; }

    // ---- Drawing: the scene and the menu over it
    void render();
    // Everything of a frame but presenting it, so it can be read back.
    void drawScene();
    // The head-up line and bar as this game's mode, match and pause make them.
    HudView hudView() const;
    // The menu draws the board sheet and the first ant only; the other ants
    // and the sounds wait until it is on screen, so that it shows sooner.

    // ---- Rounds and player control
    void resetGame(std::uint32_t seed);
    void presentStep(int dtMs);  // animation, board watch and sound of a step
    // Local play only: the world stands still; drawing and keys go on.
    void togglePause();
    void updateLocal(int dtMs);
    void resetRoundState();
    void applyPlayerInput(int slot, const NetInputMsg& in, int dtMs);
    void seatPerson(int slot);  // a pad or client takes the slot with a fresh ant
    void emptySlot(int slot);   // its person has gone: until the computer takes it

    // ---- Saved games (the key handlers ignore the results)
    bool saveMap();
    bool loadMap();
    bool saveGame();
    bool loadGame();
    void takeOverSavedGame(SavedGame& saved);  // loadGame's second half

    // ---- Network play: the session's peer and the server's and client's steps
    void startNetwork();
    void stopNetwork();
    void updateServer(int dtMs);
    void updateClient(int dtMs);

    // ---- Test mode: four computer players, speed steps of 16 ms a frame
    void setTestmode(double speed);
    void testmodeStartRound();
    void testmodeRunSteps();
    // The verdict, after run; writes the summary line.
    bool testmodePassed();

    // ---- Server without a window; set before init. Nobody sits there, so
    // slot 0 is empty like the others.
    void setHeadless();
    // What R or Enter would start, once it is due without them.
    void startWhatIsDue(int dtMs);
    bool headlessStartFailed() const;  // could not listen, so did not run

    // ---- Replays: records every round from the first on; call before init.
    // A client records the worlds its server sends once the handshake has
    // shown that it speaks the second protocol.
    bool startRecording(const std::string& path, const std::string& gameVersion);
    // Ends the file (end mark) and waits for the disk.
    void stopRecording();
    // A client asked to record by a server of the first protocol only.
    bool recordingRefused() const { return mRecordingRefused; }

    // Before init: the game opens in the menu; gameVersion goes into its replays.
    void useStartMenu(const std::string& settingsPath, const std::string& gameVersion = {});
    // What the menu's start and its "back to the menu" do.
    void startFromMenu(const GameStart& start);
    void leaveGameForMenu();
    // Hosting from the menu: the port and LAN addresses for the head-up line.
    std::string hostNote() const;
    // Own ants are marked this long after each round starts.
    static constexpr int kMarkOwnAntsMs = 2000;

    // ---- The parts. Null: scene() and localInput() on a headless server,
    // audio() without an audio device, testMode() and startMenu() unless asked.
    World& world() { return mWorld; }
    const World& world() const { return mWorld; }
    GameWindow& window() { return mWindow; }
    const Storage& storage() const { return mStorage; }
    void useStorage(const Storage& storage);
    Session& session() { return mSession; }
    RoundFlow& rounds() { return mRounds; }
    AiController& ai() { return mAi; }
    ReplayRecorder& recorder() { return mRecorder; }
    // What the player sees and hears; does nothing on a headless server.
    Presentation& presentation() { return *mPresentation; }
    const Presentation& presentation() const { return *mPresentation; }
    LocalInput* localInput() { return mLocalInput.get(); }
    StartMenu* startMenu() { return mStartMenu.get(); }
    const TestModeRun* testMode() const { return mTestMode.get(); }

private:
    // Slots played by people at this screen in a game of the menu: keyboard
    // players, pads, the host's own slot, or the slot a server gave this client.
    void slotsAtThisScreen(bool out[kPlayerSlots]) const;
    // The language of the lines the game draws: the menu's, else German.
    Language screenLanguage() const;
    ReplayWorldView recordedWorld() const;
    void loadAssets(int antSlots = kPlayerSlots);
    // R, and Enter once a match is over: a new board, in a match a new match.
    void startNewGame();
    void gatherLocalInput(NetInputMsg& out, int dtMs);
    void updateAiSlot(int slot, int dtMs);
    void handlePadEvent(const SDL_Event& event);
    void runHeadless();  // steps at 60 Hz until SIGINT or SIGTERM
    // The setup's mode, computer levels and match, before the game starts.
    void configure(const GameSetup& setup);
    // The roles of PlayRole.h, with the engine's insides at hand.
    class NormalPlay;
    class HeadlessPlay;
    class TestModePlay;
    static std::unique_ptr<PlayRole> normalPlay(ZindrelEngine& engine);
    void runFrames();  // a window's frames until the game ends

    void startGame();  // the part of init a game without a window needs too
    // What loadAssets left out, once the menu is on screen (nothing when
    // all is loaded).
    void loadAssetsLeftForGames();
    void updateMatch(int dtMs);
    void serverTick(std::uint32_t tick, int dtMs);
    void serveSlot(int slot, std::uint32_t tick, StepSources& sources);
    bool padPlaysSlot(int slot, NetInputMsg& in, int dtMs);
    // The keyboard player's or pad's input of a local slot; false for nobody.
    bool localPlaysSlot(int slot, NetInputMsg& in, int dtMs);
    StepSources computerSources();
    // One stepWorld, and what it did told to the presentation and the recorder.
    void stepAndRecord(const StepSources& sources, int dtMs);
    void noteTakeOver(int slot);
    void dealNewBoard();
    void testmodeCheckLua();
    // What the presentation and input hear of the world changing under them.
    void onRoundReset();
    void onWorldReplaced();
    void onSlotSeated(int slot);
    void onPauseChanged();
    void forgetSceneOutput();
    // Replay recording; nothing unless started.
    void recordRound(RoundStart kind, std::uint32_t seed, const std::string& text);
    void recordSlot(int slot, SlotAction action, SlotController controller,
                    const std::string& script = std::string());
    void recordStep(int dtMs, bool held);
    void recordMatchResult(Match::Phase before);
    // After the handshake: whether a client's recording can go on.
    void settleJoinedRecording();
    // The start menu in the frame.
    bool handleMenuEvent(const SDL_Event& event);
    void joinFromMenu();
    void applyMenuSettings(bool sound);
    void menuFrame();
    // While the join screen is shown: the games on the local network.
    void searchGamesForMenu();
    bool menuHoldsGame() const;
    void drawMenu();
    // Keeps what the auto renderer found for the menu's next start.
    void rememberRendererFound();

    GameWindow mWindow;
    Storage mStorage;
    bool mQuit = false;
    std::uint32_t mLastFrameTicks = 0;
    World mWorld;
    AiController mAi;
    Session mSession;
    FixedTick mServerTicks;
    RoundFlow mRounds;
    std::unique_ptr<Presentation> mPresentation;
    std::unique_ptr<LocalInput> mLocalInput;
    // Set on a server without a window: its pacing and its stop signals.
    std::unique_ptr<HeadlessLoop> mHeadless;
    std::unique_ptr<StartMenu> mStartMenu;
    std::unique_ptr<GameSearch> mGameSearch;
    ReplayRecorder mRecorder;
    // Set on a client that records: the worlds its server sends.
    std::unique_ptr<JoinedRecording> mJoinedRecording;
    std::string mJoinedRecordingVersion;
    bool mRecordingRefused = false;
    AppliedInputs mStepInputs;  // what this step applied, for the recorder
    int mRoundShownMs = 0;      // game time shown of this round
    std::unique_ptr<TestModeRun> mTestMode;
    std::unique_ptr<PlayRole> mRole;
};
