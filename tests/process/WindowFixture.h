#pragma once
// Base of the tests that run the game in a window: skipped without an X
// display, and each test gets a fresh working directory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ChildProcess.h"

template <typename Base>
class WindowFixture : public Base {
protected:
    void SetUp() override {
        if (getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        mDir = makeTempDir();
        ASSERT_FALSE(mDir.empty());
    }
    void TearDown() override {
        if (!mDir.empty()) {
            removeTree(mDir);
        }
    }

    std::string mDir;
};
