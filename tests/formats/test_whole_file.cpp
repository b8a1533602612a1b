// Files are replaced whole or not at all, and read whole up to a limit.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TempDir.h"
#include "WholeFile.h"
#include "WorkingDirectory.h"

namespace {

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mTemp.ok());
        mDir = mTemp.path();
        mPath = mTemp.file("zindrel_game.sav");
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(mDir.c_str())) {
            while (dirent* e = readdir(dir)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            closedir(dir);
        }
        return names;
    }

    std::string read(const std::string& path) const {
        std::string text;
        EXPECT_TRUE(readWholeFile(path, text)) << path;
        return text;
    }

    TempDir mTemp{"zindrel_save"};
    std::string mDir;
    std::string mPath;
};

std::string bytes(size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += static_cast<char>((i * 7 + i / 251) & 0xFF);  // every byte value, no pattern
    }
    return text;
}

TEST_F(WholeFileTest, ReplacesTheFileWholeAndLeavesNothingElse) {
    ASSERT_TRUE(writeFileReplacing(mPath, "old save\n"));
    const std::string data = bytes(10000);  // more than one read block, with \r, \n and \0
    ASSERT_TRUE(writeFileReplacing(mPath, data));
    EXPECT_EQ(read(mPath), data);
    EXPECT_EQ(entries(), std::vector<std::string>{"zindrel_game.sav"});

    ASSERT_TRUE(writeFileReplacing(mPath, ""));
    EXPECT_EQ(read(mPath), "");
}

// Disk full part-way, a write that makes no progress, or a path that cannot
// take the file: the old save survives byte for byte and no temporary file
// is left over.
TEST_F(WholeFileTest, AFailedSaveKeepsTheOldFile) {
    const std::string old = bytes(5000);
    const std::string data = bytes(9000).substr(1);
    // Half the bytes reach the file, then the disk is full.
    auto diskFull = [](std::FILE* file, const char* p, size_t n) -> size_t {
        const size_t written = std::fwrite(p, 1, n / 2, file);
        errno = ENOSPC;
        return written;
    };
    auto nothingWritten = [](std::FILE*, const char*, size_t) -> size_t { return 0; };
    auto syncFails = [](int) {
        errno = EIO;
        return -1;
    };
    struct Case {
        const char* name;
        FileIo io;
    };
    const Case cases[] = {{"short write, disk full", {diskFull, {}}},
                          {"nothing written", {nothingWritten, {}}},
                          {"the file cannot be synced", {{}, syncFails}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFileReplacing(mPath, old));
        EXPECT_FALSE(writeFileReplacing(mPath, data, c.io));
        EXPECT_EQ(read(mPath), old);
        EXPECT_EQ(entries(), std::vector<std::string>{"zindrel_game.sav"});
    }

    // The target is a directory: everything is written, the rename fails.
    const std::string dirTarget = mDir + "/taken";
    ASSERT_EQ(mkdir(dirTarget.c_str(), 0755), 0);
    EXPECT_FALSE(writeFileReplacing(dirTarget, data));
    EXPECT_EQ(entries().size(), 2u);

    EXPECT_FALSE(writeFileReplacing(mDir + "/missing/zindrel_game.sav", data));
}

// A player without a player directory gets no file name; the temporary file
// must not land in the working directory, which may be the install's.
TEST_F(WholeFileTest, AnEmptyNameWritesNothingIntoTheWorkingDirectory) {
    {
        const WorkingDirectory inside(mDir);
        ASSERT_TRUE(inside.ok());
        EXPECT_FALSE(writeFileReplacing("", "save"));
        EXPECT_FALSE(writeFileReplacingQuietly("", "token"));
    }
    EXPECT_TRUE(entries().empty());
}

std::string pathOf(int fd) {
    char target[4096];
    const ssize_t n =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?");
}

// The new bytes are on disk before they replace the old save, and the rename
// is on disk before the save counts as done.
TEST_F(WholeFileTest, SyncsTheFileBeforeTheRenameAndTheDirectoryAfter) {
    ASSERT_TRUE(writeFileReplacing(mPath, "old"));
    std::vector<std::string> synced;
    std::vector<std::string> saveWhenSynced;
    auto sync = [&](int fd) {
        synced.push_back(pathOf(fd));
        saveWhenSynced.push_back(read(mPath));
        return fsync(fd);
    };
    ASSERT_TRUE(writeFileReplacing(mPath, "new", {{}, sync}));
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_EQ(synced[0].rfind(mPath + ".", 0), 0u) << synced[0];
    EXPECT_EQ(saveWhenSynced[0], "old");
    EXPECT_EQ(synced[1], mDir);
    EXPECT_EQ(saveWhenSynced[1], "new");

    // A directory that cannot be synced fails the save, though the new file
    // is in place by then.
    int calls = 0;
    auto directoryFails = [&](int fd) {
        if (++calls == 2) {
            errno = EIO;
            return -1;
        }
        return fsync(fd);
    };
    EXPECT_FALSE(writeFileReplacing(mPath, "newer", {{}, directoryFails}));
    EXPECT_EQ(read(mPath), "newer");
    EXPECT_EQ(entries(), std::vector<std::string>{"zindrel_game.sav"});
}

TEST_F(WholeFileTest, ADirectoryThatIsNotWritableKeepsTheOldFile) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into any directory";
    }
    ASSERT_TRUE(writeFileReplacing(mPath, "old"));
    ASSERT_EQ(chmod(mDir.c_str(), 0555), 0);
    EXPECT_FALSE(writeFileReplacing(mPath, "new"));
    chmod(mDir.c_str(), 0755);
    EXPECT_EQ(read(mPath), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"zindrel_game.sav"});
}

TEST_F(WholeFileTest, AMissingFileReadsAsFailureAndLeavesTheBufferAlone) {
    std::string out = "unchanged";
    EXPECT_FALSE(readWholeFile(mPath, out));
    EXPECT_EQ(out, "unchanged");
}

}  // namespace
