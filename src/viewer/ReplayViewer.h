#pragma once
// Watching a replay in the game's window: the usual scene, sound and head-up
// bar, a timeline along the bar (where the replay stands, its keyframes),
// and keys to pause, seek, change speed and step. A frame loop of its own:
// nothing of a game runs, so the engine is not involved.

#include <string>

#include "GameWindow.h"
#include "ScreenTexts.h"

class Presentation;
class Storage;

// Plays the replay until Escape or the window closes. Exit code: 0 then, 1
// for a file cut inside its header or without a window, 2 for one that
// can't be read or is no replay this game plays.
int runReplayViewer(const std::string& path, const GameWindow::Options& options,
                    const Storage& storage);

// The same in a window that is open already (the start menu's), with its
// presentation and in the menu's language, until Escape or the window closes.
enum class ReplayInWindow { kWatched, kWindowClosed, kRefused };
ReplayInWindow playReplayInWindow(const std::string& path, GameWindow& window,
                                  Presentation& presentation, Language language);
