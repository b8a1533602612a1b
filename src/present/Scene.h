#pragma once
// What the player sees of the game: the sprite sheets and their tiles, the
// kept board layer, the ant and bomb animation, the head-up line and bar.
// It draws with the renderer it is given (a window's, or a software renderer
// on a surface) and reads the world, never changes it. The engine owns one
// unless it runs as a headless server; it composes the head-up texts, since
// the scene knows nothing of network modes, matches or sessions.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "BoardRepaint.h"
#include "CellTable.h"
#include "HudStatus.h"
#include "Player.h"

class BoardWatch;
class HudBar;
class Storage;
class Text;
class Tile;
class World;

// The head-up line and what the bar beside it shows.
struct HudView {
    std::string line;
    HudStatus status;
    // Lines in a box over the middle of the board (the server gone); none: no box.
    std::vector<std::string> notice;
    // Ants marked as played at this screen (the first seconds of a round).
    bool markAnt[kPlayerSlots] = {false, false, false, false};
};

// One ant's animation: which sheet row and frame it shows and what the next
// step compares against.
struct AntAnim {
    int row = 0;
    int frame = 0;
    int timerMs = 100;
    float lastX = 0.0f;
    float lastY = 0.0f;
    bool facingLeft = false;
    bool actionPlaying = false;
    bool prevBombAtSelf = false;
};

class Scene {
public:
    // Frames of the sprite sheets; the ant sheet has rows of columns.
    static constexpr int kExplosionFrames = 15;
    static constexpr int kBombFrames = 8;
    static constexpr int kAntColumns = 9;
    static constexpr int kAntRows = 4;
    static constexpr int kAntFrames = kAntColumns * kAntRows;
    static constexpr int kBoardTiles = 8;  // 0 floor, 1 wall, 2 brick, 3 and 4 power-ups,
                                           // 5 bomb, 6 flame; 7 stays empty
    // The scene's size: the board with the head-up bar over it.
    static constexpr int kWidth = kBoardWidth * kCellSize;
    static constexpr int kHeight = (kBoardHeight + 1) * kCellSize;

    // renderer may be null: the scene then animates but loads and draws nothing.
    explicit Scene(SDL_Renderer* renderer = nullptr);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Another renderer (or none): what was loaded for the old one goes.
    void attach(SDL_Renderer* renderer);
    SDL_Renderer* renderer() const { return mRenderer; }

    // ---- Assets (SceneAssets.cpp)
    // Loads the sheets from storage's data directory and creates the head-up
    // line and bar. False when the board sheet is missing: nothing else is
    // loaded then, but the head-up line still is. Only the first antSlots
    // ants' sheets load now; loadOtherAnts loads the rest.
    bool load(const Storage& storage, int antSlots = kPlayerSlots);
    // The ants' sheets that load left out; false when it left none.
    bool loadOtherAnts(const Storage& storage);
    // Releases every texture, tile and text; safe to call again.
    void unload();
    // Logs that path could not be loaded and counts it.
    void assetError(const char* path, const char* error);
    int assetErrors() const { return mAssetErrors; }

    // ---- Animation (SceneAnimation.cpp), once per step after the world moved
    void step(const World& world, int dtMs);
    void updateAntAnimation(int slot, const World& world, int dtMs);
    void updateBombAnimation(int dtMs);
    void resetAntAnimState(int slot, const World& world);
    // A fresh round or a world put in place whole: every ant from where it
    // stands, the bombs at their first frame.
    void onRoundReset(const World& world);
    void onSlotSeated(int slot, const World& world);

    // ---- Drawing (SceneRender.cpp)
    // Everything of a frame but presenting it.
    void draw(const World& world, const BoardWatch& watch, const HudView& hud);
    // The line stops short of rightEdge, where the bar's status begins.
    void drawHud(const std::string& line, int rightEdge = kWidth);
    int drawHudBar(const HudStatus& status);
    void drawNotice(const std::vector<std::string>& lines);
    void markAnts(const World& world, const bool* marked);
    // Flame frame for a cell that has burned ageMs: 15 frames over 500 ms.
    static int explosionFrameIndex(int ageMs);
    // The output's pixels are no longer known (window changed, menu shown).
    void forgetOutput() { mBoardRepaint.forget(); }
    // The renderer lost its textures' pixels: the board is drawn anew.
    void forgetBoardLayer();

    // ---- What tests, benches and the menu read
    const AntAnim& ant(int slot) const;
    // Poses an ant as if its steps had led there.
    void setAnt(int slot, const AntAnim& anim);
    int bombAnimFrame() const { return mBombAnimFrame; }
    int bombAnimTimerMs() const { return mBombAnimTimerMs; }
    void setBombAnimation(int frame, int timerMs);
    bool boardLayerValid() const { return mBoardLayerValid; }
    // This frame copied only the places drawn over last frame.
    bool repaintedPartially() const { return mBoardRepaint.partial(); }
    SDL_Texture* tileSheet() const { return mTileSheet; }
    SDL_Texture* antSheet(int slot) const;
    Tile* tile(int index) const;
    Tile* explosionFrame(int frame) const;
    Tile* bombFrame(int frame) const;
    Tile* antFrame(int slot, int id) const;
    const Text* hudText() const { return mHudText.get(); }
    HudBar* hudBar() { return mHudBar.get(); }
    // Takes the bar away (null) or puts one back.
    std::unique_ptr<HudBar> swapHudBar(std::unique_ptr<HudBar> bar);

private:
    void renderBoard(const World& world);
    std::vector<BoardCell> changedBoardCells(const World& world);
    void drawBoardCells(const World& world, const std::vector<BoardCell>& cells, int offsetY,
                        bool clearFirst);
    void copyBoardLayer(const std::vector<BoardCell>& changed);
    void showOverBoard(Tile* tile, int x, int y, SDL_RendererFlip flip = SDL_FLIP_NONE);
    void renderBombs(const World& world);
    void renderExplosions(const World& world, const BoardWatch& watch);
    void renderAnts(const World& world);

    SDL_Texture* loadSheet(const Storage& storage, const char* name);
    void loadSheetRow(const Storage& storage, const char* name, SDL_Texture*& sheet,
                      std::unique_ptr<Tile>* frames, int count);
    void loadBoardSheet(SDL_Surface* loaded);
    void loadAntSheet(const Storage& storage, int slot);
    SDL_Surface* loadImage(const Storage& storage, const char* name);
    void cutRow(SDL_Texture*& sheet, std::unique_ptr<Tile>* tiles, int count);
    void prepareSheet(SDL_Texture*& sheet, int columns, int rows);
    SDL_Texture* textureFrom(SDL_Surface* surf);
    // The head-up line and the bar, its chips in the ants' colours.
    void createHud();
    void colourChip(int slot);

    SDL_Renderer* mRenderer = nullptr;

    SDL_Texture* mTileSheet = nullptr;
    std::unique_ptr<Tile> mTile[kBoardTiles];
    SDL_Texture* mExplosionSheet = nullptr;
    std::unique_ptr<Tile> mExplosionFrame[kExplosionFrames];
    SDL_Texture* mBombSheet = nullptr;
    std::unique_ptr<Tile> mBombFrame[kBombFrames];
    SDL_Texture* mAntSheet[kPlayerSlots] = {};
    std::unique_ptr<Tile> mAntFrame[kPlayerSlots][kAntFrames];  // row * kAntColumns + frame
    // What each ant's sheet shows most, for its chip on the bar.
    SDL_Color mAntColour[kPlayerSlots] = {};
    int mAssetErrors = 0;
    int mAntsLeftFrom = kPlayerSlots;  // the first slot whose sheet load left out

    // The drawn board, kept between frames, and the cell codes it shows.
    SDL_Texture* mBoardLayer = nullptr;
    bool mBoardLayerValid = false;
    CellTable<int> mBoardLayerGrid = filledCellTable(0);
    BoardRepaint mBoardRepaint;

    int mBombAnimTimerMs = 0;
    int mBombAnimFrame = 0;
    AntAnim mAnts[kPlayerSlots];

    std::unique_ptr<Text> mHudText;
    std::unique_ptr<Text> mNoticeText[2];
    std::unique_ptr<HudBar> mHudBar;
};
