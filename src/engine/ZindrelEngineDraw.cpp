// The engine's face of drawing: what the head-up display says in this game's
// mode, the scene and the menu over it, and the assets they load.

#include <SDL.h>

#include "HudLine.h"
#include "NetClient.h"
#include "StartMenu.h"
#include "ZindrelEngine.h"

// Draws a frame: the scene unless the menu holds the game, then the menu over it, then presents.
// hudView builds the HUD text from the session mode, players, connection, host note and the
// watching and lagging notes. It builds the status from HudInputs, and on a client that lost its
// server it adds a notice on how to leave. slotsAtThisScreen picks which ants are this machine's,
// and those are marked for a while after the round is shown. Asset loading and forgetting output
// go through the presentation.
void ZindrelEngine::render() {
    SDL_Renderer* renderer = mWindow.renderer();
    if (renderer == nullptr) {
        return;
    }
    if (!menuHoldsGame()) {
        drawScene();
    }
    drawMenu();
    SDL_RenderPresent(renderer);
}

void ZindrelEngine::drawScene() {
    mPresentation->draw(mWorld, hudView());
}

HudView ZindrelEngine::hudView() const {
    HudView view;
    const Language language = screenLanguage();
    view.line = composeHudLine(mSession.mode(), mWorld.mPlayers, mSession.connectionLost(),
                               mSession.reconnectRetryMs(), language) +
                hostNote() +
                (mSession.watching() ? screenText(ScreenText::kWatching, language) : "") +
                (mSession.lagging() ? screenText(ScreenText::kLagging, language) : "");
    const bool client = mSession.isClient();
    HudInputs in;
    in.mode = mSession.mode();
    in.players = mWorld.mPlayers;
    in.slotIsAi = mWorld.mSlotIsAi;
    bool mine[kPlayerSlots] = {false, false, false, false};
    slotsAtThisScreen(mine);
    in.atThisScreen = mine;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        // Own ants are marked only while mRoundShownMs is still below kMarkOwnAntsMs.
        view.markAnt[slot] = mine[slot] && mRoundShownMs < kMarkOwnAntsMs;
    }
    const Match* serverMatch = mSession.serverMatch();
    // A host or local game shows its own match; a client shows the server's match if the session
    // has one, otherwise the one it follows.
    in.match = !client                  ? viewOf(mRounds.match())
               : serverMatch != nullptr ? viewOf(*serverMatch)
                                        : viewOf(mSession.matchFollower());
    // Sudden death counts as on only when this machine runs the game.
    in.suddenDeathOn = !client && mWorld.mSuddenDeath.enabled();
    in.msUntilClosing = mWorld.mSuddenDeath.msUntilClosing();
    in.paused = mRounds.paused();
    in.speed = mRounds.stepsPerFrame();
    in.language = language;
    view.status = composeHudStatus(in);
    if (client && mSession.connectionLost()) {
        // The reconnects go on, but the player should know the way out.
        view.notice = {
            screenText(ScreenText::kServerGone, language),
            screenText(mStartMenu != nullptr ? ScreenText::kEscapeToMenu : ScreenText::kEscapeEnds,
                       language)};
    }
    return view;
}

void ZindrelEngine::slotsAtThisScreen(bool out[kPlayerSlots]) const {
    // Every slot is cleared first, so each early return leaves defined output.
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        out[slot] = false;
    }
    // A help of the menu's games; without the menu the scene is as it always was.
    if (mStartMenu == nullptr) {
        return;
    }
    if (mSession.isClient()) {
        const NetClient* client = mSession.client();
        // A missing client gives -1, which isPlayerSlot rejects, so nothing is marked.
        const int slot = client != nullptr ? client->slot() : -1;
        if (isPlayerSlot(slot)) {
            out[slot] = true;
        }
        return;
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        // On a server, slot 0 is always this screen's.
        out[slot] = mLocalInput->keyboardPlaysSlot(slot) || mLocalInput->padHoldsSlot(slot) ||
                    (mSession.isServer() && slot == 0);
    }
}

void ZindrelEngine::loadAssets(int antSlots) {
    mPresentation->loadAssets(mStorage, antSlots);
}

void ZindrelEngine::loadAssetsLeftForGames() {
    mPresentation->loadAssetsLeft(mStorage);
}

void ZindrelEngine::forgetSceneOutput() {
    mPresentation->forgetOutput();
}
