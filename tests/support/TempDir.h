#pragma once
// A fresh empty directory under the temporary directory for one test,
// removed with everything in it at the end, even after the test took its
// own permissions away.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "zindrel_test") {
        std::error_code error;
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / (prefix + "_XXXXXX")).string();
        if (!error && mkdtemp(&pattern[0]) != nullptr) {
            mPath = pattern;
        }
    }
    ~TempDir() {
        if (mPath.empty()) {
            return;
        }
        std::error_code ignored;
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !mPath.empty(); }
    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};
