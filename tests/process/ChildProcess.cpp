/*
 * Starts the game binary in a forked child with its standard output and error sent to files in the
 * working directory, then lets a test poll or wait on it. running() reaps with WNOHANG and
 * waitForExit loops on it; whichever reaps first stores the status in mStatus and sets mReaped.
 * The destructor kills and reaps only a child nobody reaped. Free helpers copy the game into a
 * directory, read and write whole files, and watch a path for a new inode.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

ChildProcess::ChildProcess(const std::vector<std::string>& args, const ChildOptions& options,
                           const ChildEnv& env)
    : mOutPath(options.workDir + "/child.stdout"), mErrPath(options.workDir + "/child.stderr") {
    // argv points into bin and copies, so both must stay alive until execv; the child execs while
    // this constructor still holds them.
    std::vector<char*> argv;
    std::string bin = options.bin.empty() ? std::string(ZINDREL_BIN) : options.bin;
    argv.push_back(&bin[0]);
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);

    // A failed fork leaves mPid at -1, so started() and running() report false.
    mPid = fork();
    if (mPid == 0) {
        if (chdir(options.workDir.c_str()) != 0) {
            // Exit code 126 marks a child that failed to set itself up, and 127 marks a failed
            // execv.
            _exit(126);
        }
        const int out = open(mOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(mErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(126);
        }
        if (!options.withDisplay) {
            unsetenv("DISPLAY");
        }
        // Overwrite flag 0 keeps a driver the environment already names.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // A first start with --menu speaks the desktop's language; the
        // tests expect German unless they set one. The locale stays UTF-8.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
            unsetenv(name);
        }
        setenv("LANG", "C.UTF-8", 1);
        // These run after the fixed settings, so they can override LANG or DISPLAY or remove any
        // variable.
        for (const auto& [name, value] : env) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (mPid > 0 && !mReaped) {
        kill(mPid, SIGKILL);
        waitpid(mPid, &mStatus, 0);
    }
}

bool ChildProcess::running() {
    if (mPid <= 0 || mReaped) {
        return false;
    }
    if (waitpid(mPid, &mStatus, WNOHANG) == mPid) {
        mReaped = true;
        return false;
    }
    return true;
}

int ChildProcess::waitForExit(std::chrono::milliseconds deadline, bool killOnTimeout) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // Polls every 20 ms, so an exit is noticed up to 20 ms late.
    while (running()) {
        if (std::chrono::steady_clock::now() >= end) {
            if (!killOnTimeout) {
                return -1;
            }
            // The blocking waitpid reaps the killed child here, so the destructor has nothing left
            // to do.
            kill(mPid, SIGKILL);
            waitpid(mPid, &mStatus, 0);
            mReaped = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // running() also returns false for a child never started, which is reported as -1.
    if (!mReaped) {
        return -1;
    }
    if (WIFEXITED(mStatus)) {
        return WEXITSTATUS(mStatus);
    }
    // For example, a child ended by SIGKILL (9) gives 137.
    return WIFSIGNALED(mStatus) ? 128 + WTERMSIG(mStatus) : -1;
}

std::string ChildProcess::standardOutput() const {
    return readFile(mOutPath);
}
std::string ChildProcess::standardError() const {
    return readFile(mErrPath);
}

std::string installGame(const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(ZINDREL_BIN).parent_path();
    const fs::path bin = fs::path(dir) / "zindrel.bin";
    std::error_code error;
    fs::copy_file(ZINDREL_BIN, bin, fs::copy_options::overwrite_existing, error);
    if (!error) {
        fs::copy(from / "data", fs::path(dir) / "data",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    }
    // A failure in either copy gives an empty string instead of a path.
    return error ? std::string() : bin.string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string.
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool waitForNewFile(const std::string& path, ino_t old, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        const ino_t now = inodeOf(path);
        // A missing file reads as inode 0 and is not taken as the new one.
        if (now != 0 && now != old) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
