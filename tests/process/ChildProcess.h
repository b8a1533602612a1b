#pragma once
// Runs zindrel.bin as a child process with its output in files, waits for it
// with a deadline and kills it when the deadline passes, so that a hung game
// never hangs the test run.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

struct ChildOptions {
    std::string workDir;      // the child's working directory
    bool withDisplay = true;  // false: DISPLAY is removed from the environment
    // The game to run; empty: the build's zindrel.bin. The game works in its
    // own directory, so tests that read or write files there use installGame.
    std::string bin;
};

// Variables set in the child's environment; an empty value removes one.
using ChildEnv = std::vector<std::pair<std::string, std::string>>;

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& args, const ChildOptions& options,
                 const ChildEnv& env = {});
    ~ChildProcess();  // kills a child that is still running

    pid_t pid() const { return mPid; }
    bool started() const { return mPid > 0; }
    // Exit code, or -1 when the child did not end in time (it is then killed
    // unless told otherwise), or 128 + signal when a signal ended it.
    int waitForExit(std::chrono::milliseconds deadline, bool killOnTimeout = true);
    bool running();
    std::string standardOutput() const;
    std::string standardError() const;

private:
    pid_t mPid = -1;
    int mStatus = 0;
    bool mReaped = false;
    std::string mOutPath;
    std::string mErrPath;
};

// Copies zindrel.bin and its data/ into dir, so that a test has a game of its
// own (saves, token, scripts, missing assets); returns the binary's path.
std::string installGame(const std::string& dir);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

// The file's inode, 0 when there is none.
ino_t inodeOf(const std::string& path);
// Saves replace a file by renaming a new one over it, so a new inode marks
// a finished save; false when none comes within the deadline.
bool waitForNewFile(const std::string& path, ino_t old, std::chrono::milliseconds deadline);
