#pragma once
// What a player sees and hears of a world, told what the world did: the
// board watch stepped beside it (flames age, sounds get their events), the
// scene's animation and picture, the sound. The game, the replay viewer and
// the picture export each hold one. A game without a window holds the one
// that does nothing (noPresentation), so no caller asks what is there.

#include <memory>

#include "Audio.h"
#include "BoardWatch.h"
#include "Scene.h"
#include "Storage.h"
#include "World.h"

struct SDL_Renderer;
struct SDL_Texture;

class Presentation {
public:
    virtual ~Presentation() = default;

    // ---- What the world did
    // A new round: the board taken as it stands, every ant from where it stands.
    virtual void roundReset(const World& world) = 0;
    // A world put in place whole (a loaded game, a jump): its live bombs tick on.
    virtual void worldReplaced(const World& world) = 0;
    virtual void slotSeated(int slot, const World& world) = 0;
    // One step of the world: animation, board watch and sound; what the board did.
    virtual const BoardEvents& step(const World& world, int dtMs) = 0;
    // The bombs' tick loops wait with a paused game.
    virtual void setPaused(bool paused) = 0;

    // ---- The screen
    // Another renderer (or none): what was loaded for the old one goes.
    virtual void attach(SDL_Renderer* renderer) = 0;
    // Everything of a frame but presenting it.
    virtual void draw(const World& world, const HudView& hud) = 0;
    // The output's pixels are no longer known (window changed, menu shown).
    virtual void forgetOutput() = 0;
    // The renderer lost its textures' pixels: the board is drawn anew.
    virtual void forgetBoardLayer() = 0;
    // The loaded sheets, for the menu's look; null when not loaded.
    virtual SDL_Texture* tileSheet() const = 0;
    virtual SDL_Texture* antSheet(int slot) const = 0;

    // ---- Assets: pictures first, the sounds once every ant is loaded
    // False without the board sheet: then nothing else is loaded.
    virtual bool loadAssets(const Storage& storage, int antSlots) = 0;
    // What loadAssets left out (nothing when all is loaded).
    virtual void loadAssetsLeft(const Storage& storage) = 0;
    virtual void freeAssets() = 0;
    virtual int assetErrors() const = 0;

    // ---- The speakers; silent without an audio device
    virtual void openAudio() = 0;
    virtual void closeAudio() = 0;
    virtual void toggleMusic() = 0;
    // Each out of full; hearIt plays a sound at a new effects loudness.
    virtual void setVolumes(int music, int effects, int full, bool hearIt) = 0;
    // Sound for another mixer (the picture export's); null: the device's.
    virtual void soundInto(SoundCues* cues) = 0;

    // ---- Its parts, for the menu's look and for tests; null where absent
    virtual Scene* scene() const = 0;
    virtual Audio* audio() const = 0;
    virtual BoardWatch& watch() = 0;
};

// A scene without a renderer until attach; sound once openAudio finds a device.
std::unique_ptr<Presentation> screenPresentation();
// For a game without a window: nothing is drawn, heard or watched.
std::unique_ptr<Presentation> noPresentation();
