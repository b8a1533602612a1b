#pragma once
// Turns a replay into numbered pictures (DIR/000001.png, ...) at a fixed
// rate, drawn by SDL's software renderer on a surface, and its sound into
// DIR/audio.wav, mixed offline: no window, no display, no audio device.
// ffmpeg makes a video of them.

#include <string>

class Storage;

struct ReplayExportJob {
    std::string replayPath;
    std::string dir;
    int fps = 30;
};

constexpr int kReplayExportMinFps = 1;
constexpr int kReplayExportMaxFps = 60;

// Exit code: 0 every picture written; 1 the pictures could not be made, or
// the file is cut or damaged (what is intact is written, where it is not is
// logged) or stops inside its header; 2 the file is no replay this game
// plays or cannot be read.
int exportReplayFrames(const ReplayExportJob& job, const Storage& storage);
