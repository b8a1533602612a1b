#pragma once
// Works in a directory while it lives and goes back to the previous working
// directory at the end, also when the test failed or left early.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "TempDir.h"

class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir) : mPath(dir) { enter(); }
    // A fresh TempDir as working directory, removed with everything in it
    // at the end: for code that writes files where the game runs.
    static WorkingDirectory scratch(const std::string& prefix = "zindrel_test") {
        return WorkingDirectory(std::make_unique<TempDir>(prefix));
    }
    ~WorkingDirectory() {
        // Back first: the scratch directory can only go once we left it.
        if (!mOld.empty() && chdir(mOld.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOld;
        }
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    bool ok() const { return mOk; }
    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    explicit WorkingDirectory(std::unique_ptr<TempDir> scratch)
        : mScratch(std::move(scratch)), mPath(mScratch->path()) {
        if (mScratch->ok()) {
            enter();
        }
    }
    void enter() {
        char buf[4096];
        if (getcwd(buf, sizeof buf) == nullptr) {
            return;
        }
        if (chdir(mPath.c_str()) == 0) {
            mOld = buf;
            mOk = true;
        }
    }

    std::unique_ptr<TempDir> mScratch;  // destroyed after the destructor went back
    std::string mPath;
    std::string mOld;
    bool mOk = false;
};
