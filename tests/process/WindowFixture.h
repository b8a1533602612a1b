#pragma once
// Base of the tests that run the game in a window: skipped without an X
// display, and each test gets a fresh working directory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ChildProcess.h"
#include "TempDir.h"

template <typename Base>
class WindowFixture : public Base {
protected:
    void SetUp() override {
        if (getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        ASSERT_TRUE(mTemp.ok());
        mDir = mTemp.path();
    }

    TempDir mTemp{"zindrel-proc"};
    std::string mDir;
};
