// The running process's facts: its environment, file system and the install
// paths the build was configured with.

#include <cstdlib>
#include <system_error>

#include "Storage.h"

Storage Storage::forProcess(const std::filesystem::path& executableDir) {
    StorageFacts facts;
    facts.getenv = [](const char* name) { return static_cast<const char*>(std::getenv(name)); };
    facts.isDirectory = [](const std::filesystem::path& dir) {
        std::error_code error;
        return std::filesystem::is_directory(dir, error);
    };
    facts.executableDir = executableDir;
    std::error_code error;
    facts.startDir = std::filesystem::current_path(error);
    facts.installDataDir = ZINDREL_INSTALL_DATA_DIR;
    facts.dataDirFromExecutable = ZINDREL_DATA_DIR_FROM_PROGRAM;
    return resolve(facts);
}
