#pragma once
// Turns a replay into numbered pictures (DIR/000001.png, ...) at a fixed
// rate, drawn by SDL's software renderer on a surface: no window, no
// display, no sound. ffmpeg makes a video of them.

#include <string>

class Storage;

struct ReplayExportJob {
    std::string replayPath;
    std::string dir;
    int fps = 30;
};

constexpr int kReplayExportMinFps = 1;
constexpr int kReplayExportMaxFps = 60;

// Exit code: 0 every picture written (a cut file up to its cut, which is
// logged), 1 the pictures could not be made or the file stops inside its
// header, 2 the file is no replay this game plays or cannot be read.
int exportReplayFrames(const ReplayExportJob& job, const Storage& storage);
