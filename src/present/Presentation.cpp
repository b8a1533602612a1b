/*
 * Two versions of Presentation, made by the functions at the end. ScreenPresentation passes the
 * engine's calls to a Scene for pictures, a BoardWatch that turns each world step into board
 * events, and an optional Audio device whose SoundCues hear those events; soundInto can point the
 * events at other cues. NoPresentation meets the same interface doing nothing, with null textures
 * and an empty event list.
 */
#include "Presentation.h"

namespace {

// A window's presentation. The audio device may be missing; then nothing
// plays, as the sound is an extra.
class ScreenPresentation : public Presentation {
public:
    void roundReset(const World& world) override {
        mScene->onRoundReset(world);
        // After a round reset the watch starts afresh; a replaced world is taken over instead, and
        // the cues take over the bombs the watch then reports.
        mWatch.reset(world.mMap);
        if (mCues != nullptr) {
            mCues->reset();
        }
    }
    void worldReplaced(const World& world) override {
        mScene->onRoundReset(world);
        mWatch.takeOver(world.mMap);
        if (mCues != nullptr) {
            mCues->takeOver(mWatch.bombCells());
        }
    }
    void slotSeated(int slot, const World& world) override { mScene->onSlotSeated(slot, world); }
    const BoardEvents& step(const World& world, int dtMs) override {
        mScene->step(world, dtMs);
        // The events returned are the same ones the cues hear, so sounds and the caller see one
        // list.
        const BoardEvents& events = mWatch.step(world.mMap, world.mPlayers, dtMs);
        if (mCues != nullptr) {
            mCues->hear(events, dtMs);
        }
        return events;
    }
    void setPaused(bool paused) override {
        if (mAudio) {
            mAudio->setPaused(paused);
        }
    }

    void attach(SDL_Renderer* renderer) override { mScene->attach(renderer); }
    void draw(const World& world, const HudView& hud) override { mScene->draw(world, mWatch, hud); }
    void forgetOutput() override { mScene->forgetOutput(); }
    void forgetBoardLayer() override { mScene->forgetBoardLayer(); }
    SDL_Texture* tileSheet() const override { return mScene->tileSheet(); }
    SDL_Texture* antSheet(int slot) const override { return mScene->antSheet(slot); }

    bool loadAssets(const Storage& storage, int antSlots) override {
        // A failed scene load returns false before any sound loads.
        if (!mScene->load(storage, antSlots)) {
            return false;
        }
        // Sounds load only once every slot's ants are loaded; with fewer, loadAssetsLeft loads the
        // other ants and then the sounds.
        if (antSlots >= kPlayerSlots) {
            loadSounds(storage);
        }
        return true;
    }
    void loadAssetsLeft(const Storage& storage) override {
        if (mScene->loadOtherAnts(storage)) {
            loadSounds(storage);
        }
    }
    void freeAssets() override {
        mScene->unload();
        if (mAudio) {
            mAudio->unload();
        }
    }
    int assetErrors() const override { return mScene->assetErrors(); }

    void openAudio() override {
        mAudio = Audio::open();
        // The cues live inside the Audio object, so they are set and cleared with it.
        mCues = mAudio ? &mAudio->cues() : nullptr;
    }
    void closeAudio() override {
        // Cleared before the reset so no pointer into the released Audio is left behind.
        mCues = nullptr;
        mAudio.reset();
    }
    void toggleMusic() override {
        if (mAudio) {
            mAudio->toggleMusic();
        }
    }
    void setVolumes(int music, int effects, int full, bool hearIt) override {
        // The sample sound plays only when setVolumes reports success and hearIt asks for it.
        if (mAudio && mAudio->setVolumes(music, effects, full) && hearIt) {
            mAudio->playSound(Audio::kSoundPowerup);
        }
    }
    void soundInto(SoundCues* cues) override {
        // A null pointer goes back to the device's own cues, or to none without audio.
        mCues = cues != nullptr ? cues : mAudio ? &mAudio->cues() : nullptr;
    }

    Scene* scene() const override { return mScene.get(); }
    Audio* audio() const override { return mAudio.get(); }
    BoardWatch& watch() override { return mWatch; }

private:
    // The sounds come after the sheets; their errors are counted by the scene.
    void loadSounds(const Storage& storage) {
        if (mAudio) {
            mAudio->loadAll(storage, [this](const char* path, const char* error) {
                // Sound errors go through the scene so assetErrors counts them together with sheet
                // errors.
                mScene->assetError(path, error);
            });
        }
    }

    std::unique_ptr<Scene> mScene = std::make_unique<Scene>();
    BoardWatch mWatch;
    std::unique_ptr<Audio> mAudio;
    SoundCues* mCues = nullptr;
};

class NoPresentation : public Presentation {
public:
    void roundReset(const World&) override {}
    void worldReplaced(const World&) override {}
    void slotSeated(int, const World&) override {}
    // The same empty event list is returned each step.
    const BoardEvents& step(const World&, int) override { return mNothing; }
    void setPaused(bool) override {}
    void attach(SDL_Renderer*) override {}
    void draw(const World&, const HudView&) override {}
    void forgetOutput() override {}
    void forgetBoardLayer() override {}
    SDL_Texture* tileSheet() const override { return nullptr; }
    SDL_Texture* antSheet(int) const override { return nullptr; }
    // Assets never load here, so the result is always false.
    bool loadAssets(const Storage&, int) override { return false; }
    void loadAssetsLeft(const Storage&) override {}
    void freeAssets() override {}
    int assetErrors() const override { return 0; }
    void openAudio() override {}
    void closeAudio() override {}
    void toggleMusic() override {}
    void setVolumes(int, int, int, bool) override {}
    void soundInto(SoundCues*) override {}
    Scene* scene() const override { return nullptr; }
    Audio* audio() const override { return nullptr; }
    // A watch is kept so callers that need a reference still get one.
    BoardWatch& watch() override { return mWatch; }

private:
    BoardEvents mNothing;
    BoardWatch mWatch;
};

}  // namespace

std::unique_ptr<Presentation> screenPresentation() {
    return std::make_unique<ScreenPresentation>();
}

std::unique_ptr<Presentation> noPresentation() {
    return std::make_unique<NoPresentation>();
}
