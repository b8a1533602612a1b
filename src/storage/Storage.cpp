/*
 * Decides where data, player files and settings live, working from a StorageFacts snapshot rather
 * than from the process itself, so the choice can be tested with made-up facts. resolve picks the
 * data directory by precedence and, for a copy that is not portable, derives the player and
 * settings directories from the XDG variables or HOME. The file helpers then join a name onto
 * those directories, and they give an empty string when a directory is missing, so opening that
 * name fails.
 */
#include "Storage.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kGameDir = "zindrel";

// A set, non-empty, absolute directory from the environment. The XDG rules
// say a relative one is invalid; a relative HOME would land the files in
// the working directory, so it counts as missing too.
bool absoluteDirFromEnv(const StorageFacts& facts, const char* name, fs::path& out) {
    // An empty value is treated the same as an unset one.
    const char* value = facts.getenv(name);
    if (value == nullptr || *value == '\0') {
        return false;
    }
    fs::path dir(value);
    if (!dir.is_absolute()) {
        return false;
    }
    out = dir;
    return true;
}

// $XDG_<kind>_HOME/zindrel, else $HOME/<fallback>/zindrel.
bool xdgGameDir(const StorageFacts& facts, const char* xdgName, const char* homeFallback,
                fs::path& out) {
    fs::path base;
    // The XDG variable wins over HOME. Example: XDG_DATA_HOME unset and HOME=/home/a give
    // /home/a/.local/share/zindrel.
    if (absoluteDirFromEnv(facts, xdgName, base)) {
        out = base / kGameDir;
        return true;
    }
    if (absoluteDirFromEnv(facts, "HOME", base)) {
        out = base / homeFallback / kGameDir;
        return true;
    }
    return false;
}

const char* describeSource(Storage::DataSource source) {
    switch (source) {
        case Storage::DataSource::Environment:
            return "ZINDREL_DATA_DIR";
        case Storage::DataSource::BesideExecutable:
            return "beside the program";
        case Storage::DataSource::RelativeInstall:
            return "install";
        case Storage::DataSource::CompiledIn:
            return "built-in install path";
    }
    return "";
}

}  // namespace

// Precedence: the environment variable, then data/ beside the program, then the relative install
// directory, then the compiled-in path.
Storage Storage::resolve(const StorageFacts& facts) {
    Storage storage;
    const char* fromEnv = facts.getenv("ZINDREL_DATA_DIR");
    const bool haveExe = !facts.executableDir.empty();
    if (fromEnv != nullptr && *fromEnv != '\0') {
        storage.mDataSource = DataSource::Environment;
        // A relative value is taken from the start directory, while an absolute one replaces it
        // under path operator/. lexically_normal folds the .. and . parts without touching the
        // disk: start /w with value ../d gives /d.
        storage.mDataDir = (facts.startDir / fs::path(fromEnv)).lexically_normal();
    } else if (haveExe && facts.isDirectory(facts.executableDir / "data")) {
        // Portable: the default Storage keeps "data" and empty player and settings directories
        // that are still flagged present, so player files resolve to bare names in the working
        // directory.
        return storage;
    } else if (haveExe && facts.isDirectory(facts.executableDir / facts.dataDirFromExecutable)) {
        storage.mDataSource = DataSource::RelativeInstall;
        storage.mDataDir = (facts.executableDir / facts.dataDirFromExecutable).lexically_normal();
    } else {
        storage.mDataSource = DataSource::CompiledIn;
        storage.mDataDir = facts.installDataDir;
    }
    // These are set only on the three non-portable branches.
    storage.mHasPlayerDir = xdgGameDir(facts, "XDG_DATA_HOME", ".local/share", storage.mPlayerDir);
    storage.mHasSettingsDir = xdgGameDir(facts, "XDG_CONFIG_HOME", ".config", storage.mSettingsDir);
    return storage;
}

std::string Storage::dataFile(const std::string& name) const {
    return (mDataDir / name).string();
}

// Three cases: no directory gives an empty string, an empty (portable) directory gives the bare
// name, otherwise the name is joined to the directory.
std::string Storage::playerFile(const std::string& name) const {
    if (!mHasPlayerDir) {
        return std::string();
    }
    return mPlayerDir.empty() ? name : (mPlayerDir / name).string();
}

std::string Storage::writablePlayerFile(const std::string& name) const {
    if (mHasPlayerDir && !mPlayerDir.empty()) {
        std::error_code error;
        // create_directories returns true only when it made the directory, so permissions are
        // narrowed on a new directory only and an existing one keeps its own. The error_code
        // overloads do not throw, and a failure is ignored here.
        if (fs::create_directories(mPlayerDir, error)) {
            // Others have no business reading a player's saves and token.
            fs::permissions(mPlayerDir, fs::perms::owner_all, error);
        }
    }
    return playerFile(name);
}

std::string Storage::settingsFile(const std::string& name) const {
    if (!mHasSettingsDir) {
        return std::string();
    }
    return mSettingsDir.empty() ? name : (mSettingsDir / name).string();
}

fs::path Storage::playerScriptDir() const {
    return !portable() && mHasPlayerDir ? mPlayerDir / "data" : fs::path();
}

// Example for slot 2, not portable: playerdir/data/ai_slot2.lua, playerdir/data/ai.lua, then the
// same two names in the data directory.
std::vector<std::string> Storage::scriptCandidates(int slot) const {
    const std::string own = "ai_slot" + std::to_string(slot) + ".lua";
    std::vector<std::string> paths;
    if (!playerScriptDir().empty()) {
        paths.push_back((playerScriptDir() / own).string());
        paths.push_back((playerScriptDir() / "ai.lua").string());
    }
    paths.push_back(dataFile(own));
    paths.push_back(dataFile("ai.lua"));
    return paths;
}

std::string Storage::describe() const {
    std::string line = "Data: " + mDataDir.string() + " (" + describeSource(mDataSource) + ")";
    if (portable()) {
        return line + ", player files beside the program";
    }
    line += ", player files: ";
    // Reached only when not portable; a missing player directory is spelled out so the log
    // explains failing saves.
    line += mHasPlayerDir ? mPlayerDir.string() : "none (no HOME or XDG_DATA_HOME), saves fail";
    return line;
}
