#pragma once
// The recorded games in the folder the menu records into, as the replays
// screen lists them: newest first, each with its date, length, players and
// result, or marked as damaged or unreadable. Deleting one removes its file.

#include <cstddef>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "ReplaySummary.h"

struct Recording {
    std::string path;
    std::string name;  // the file's name
    // When the game started: from the name the recorder gave it, else the
    // file's last change.
    std::time_t started = 0;
    ReplaySummary summary;
};

class Recordings {
public:
    explicit Recordings(std::string dir = std::string()) : mDir(std::move(dir)) {}

    const std::string& dir() const { return mDir; }
    // Reads the folder again: every .zreplay in it, newest first (a missing
    // folder holds none).
    void refresh();
    const std::vector<Recording>& list() const { return mList; }
    // Removes the file; false when it could not be removed (it stays listed).
    bool remove(std::size_t index);

private:
    std::string mDir;
    std::vector<Recording> mList;
};

// "2026-12-14_23-10-05" at the start of a name (as the recorder names its
// files) as a local time; false for another name.
bool startFromName(const std::string& name, std::time_t& out);
