/*
 * The constructor records whether the variable existed and copies its old value, then sets or
 * removes it. The destructor restores the old value, or removes the variable again. Only the name
 * pointer is stored, so the name string must outlive the object.
 */
#pragma once
// Sets (or, with nullptr, removes) an environment variable for as long as it
// lives.

#include <cstdlib>
#include <string>

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        const char* old = std::getenv(name);
        mHadOld = old != nullptr;
        // The value is copied because the pointer returned by getenv need not stay valid after
        // setenv or unsetenv.
        mOld = mHadOld ? old : "";
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv() {
        if (mHadOld) {
            setenv(mName, mOld.c_str(), 1);
        } else {
            unsetenv(mName);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* mName;
    bool mHadOld = false;
    std::string mOld;
};
