#include "SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "morvax/mxDebug.h"

namespace {

constexpr std::size_t kReadBlockBytes = 4096;
// Far beyond any real save (a full board of flames is some tens of KB); a
// bigger file is not ours and is not read into memory.
constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;
constexpr mode_t kFileMode = 0644;

std::size_t standardWrite(std::FILE* file, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, file);
}

}  // namespace

bool writeFileReplacing(const std::string& path, const std::string& data,
                        const WriteBytesFn& writeBytes) {
    // Same directory as the target, so that the rename cannot cross devices.
    std::vector<char> name(path.begin(), path.end());
    const char kSuffix[] = ".XXXXXX";
    name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        mxLog(MX_LOG_ERROR, "Can't save %s (create): %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const std::string tempPath = name.data();

    // The first step that fails is the one reported. The file is not synced
    // to the disk: that can take longer than a frame, and the rename already
    // keeps the old save whole when the game dies mid-write.
    const char* failedStep = nullptr;
    int failedErrno = 0;
    auto fail = [&](const char* step) {
        if (failedStep == nullptr) {
            failedStep = step;
            failedErrno = errno != 0 ? errno : EIO;
        }
    };
    errno = 0;
    std::FILE* file = ::fchmod(fd, kFileMode) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        fail("open");
        ::close(fd);
    } else {
        const WriteBytesFn writeFn = writeBytes ? writeBytes : WriteBytesFn(standardWrite);
        if (writeFn(file, data.data(), data.size()) != data.size()) {
            fail("write");
        } else if (std::fflush(file) != 0) {
            fail("flush");
        }
        if (std::fclose(file) != 0) {
            fail("close");
        }
    }
    if (failedStep == nullptr && std::rename(tempPath.c_str(), path.c_str()) != 0) {
        fail("rename");
    }
    if (failedStep != nullptr) {
        ::unlink(tempPath.c_str());
        mxLog(MX_LOG_ERROR, "Can't save %s (%s): %s", path.c_str(), failedStep,
              std::strerror(failedErrno));
        return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::string text;
    char block[kReadBlockBytes];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, file);
        if (n == 0) {
            ok = std::ferror(file) == 0;
            break;
        }
        if (text.size() + n > kMaxFileBytes) {
            ok = false;
            break;
        }
        text.append(block, n);
    }
    std::fclose(file);
    if (ok) {
        out.swap(text);
    }
    return ok;
}
