#pragma once
// Where the game reads its data and keeps the player's files. A copy of the
// game with data/ beside its program (the build tree, an unpacked archive)
// keeps everything beside the program, relative to the working directory,
// which is the program's. An installed game reads its data from the install
// and writes only under the player's XDG directories.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The facts the choice is made from; Storage::forProcess fills them from the
// running process.
struct StorageFacts {
    // Value of an environment variable, or nullptr when it is not set.
    std::function<const char*(const char*)> getenv;
    std::function<bool(const std::filesystem::path&)> isDirectory;
    std::filesystem::path executableDir;  // empty when unknown
    std::filesystem::path startDir;       // the working directory at start
    std::filesystem::path installDataDir;
    std::filesystem::path dataDirFromExecutable;  // relative, e.g. ../share/games/zindrel
};

class Storage {
public:
    enum class DataSource { Environment, BesideExecutable, RelativeInstall, CompiledIn };

    // Beside the executable, as a program without an install.
    Storage() = default;

    static Storage resolve(const StorageFacts& facts);
    static Storage forProcess(const std::filesystem::path& executableDir);

    DataSource dataSource() const { return mDataSource; }
    bool portable() const { return mDataSource == DataSource::BesideExecutable; }
    const std::filesystem::path& dataDir() const { return mDataDir; }
    // Empty when portable (the working directory) and when there is none.
    const std::filesystem::path& playerDir() const { return mPlayerDir; }
    bool hasPlayerDir() const { return mHasPlayerDir; }
    const std::filesystem::path& settingsDir() const { return mSettingsDir; }
    bool hasSettingsDir() const { return mHasSettingsDir; }

    // A data file by its name in data/, e.g. "tiles.png" gives "data/tiles.png"
    // for a portable copy.
    std::string dataFile(const std::string& name) const;
    // A player file to read; empty when there is no player directory, so
    // that reading it fails.
    std::string playerFile(const std::string& name) const;
    // The same for writing: creates the player directory first. A directory
    // that can't be created still gives the path; the write then fails.
    std::string writablePlayerFile(const std::string& name) const;
    // A settings file by its name; empty when there is no settings
    // directory, so that nothing is read or kept.
    std::string settingsFile(const std::string& name) const;
    // Where the player keeps scripts of their own; empty for a portable
    // copy (its data/ holds them) and without a player directory.
    std::filesystem::path playerScriptDir() const;
    // The scripts a computer slot tries in order: the player's own before
    // the shipped ones.
    std::vector<std::string> scriptCandidates(int slot) const;

    // The start-up log line.
    std::string describe() const;

private:
    DataSource mDataSource = DataSource::BesideExecutable;
    std::filesystem::path mDataDir = "data";
    std::filesystem::path mPlayerDir;
    bool mHasPlayerDir = true;
    std::filesystem::path mSettingsDir;
    bool mHasSettingsDir = true;
};
