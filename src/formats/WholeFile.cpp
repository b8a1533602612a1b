/*
 * Writes a file by creating a temporary file beside the target with mkstemp, then writing,
 * flushing and syncing it, renaming it over the target, and finally syncing the directory that
 * holds it. Reads a file in fixed-size blocks and stops at a size cap. A Failure record is passed
 * through every step and keeps only the first failed step and its errno. writeFileReplacing logs
 * that record and writeFileReplacingQuietly does not. When the FileIo hooks are set, they take the
 * place of fwrite and fsync.
 */
#include "WholeFile.h"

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
constexpr mode_t kFileMode = 0644;

std::size_t standardWrite(std::FILE* file, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, file);
}

// The first step that fails is the one reported.
struct Failure {
    const char* step = nullptr;
    int error = 0;

    // Later failures are ignored. If errno is 0, EIO is stored instead, so the logged strerror
    // always names an error.
    void note(const char* failedStep) {
        if (step == nullptr) {
            step = failedStep;
            error = errno != 0 ? errno : EIO;
        }
    }
};

// Writes data into the temporary file and gets it onto the disk; the file is
// closed in any case.
void writeAndSync(int fd, const std::string& data, const FileIo& io, Failure& failure) {
    // Clearing errno keeps a stale value from an earlier call from being reported as the cause.
    errno = 0;
    std::FILE* file = ::fchmod(fd, kFileMode) == 0 ? ::fdopen(fd, "wb") : nullptr;
    // Until fdopen succeeds the FILE does not own fd, so fd is closed by hand here. Past this
    // point fclose closes it.
    if (file == nullptr) {
        failure.note("open");
        ::close(fd);
        return;
    }
    const WriteBytesFn write = io.writeBytes ? io.writeBytes : WriteBytesFn(standardWrite);
    const SyncFn sync = io.sync ? io.sync : SyncFn(::fsync);
    // fflush must come before sync, because stdio's buffer is still in user space and fsync would
    // miss it.
    if (write(file, data.data(), data.size()) != data.size()) {
        failure.note("write");
    } else if (std::fflush(file) != 0) {
        failure.note("flush");
    } else if (sync(::fileno(file)) != 0) {
        failure.note("sync");
    }
    // fclose runs after any failure too, to release the descriptor. Its own error counts only if
    // nothing failed earlier.
    if (std::fclose(file) != 0) {
        failure.note("close");
    }
}

std::string directoryOf(const std::string& path) {
    // "dir/a.sav" gives "dir", "/a.sav" gives "/", and "a.sav" gives ".".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only lasting once the directory that holds it is synced.
void syncDirectory(const std::string& path, const FileIo& io, Failure& failure) {
    errno = 0;
    const int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        failure.note("sync directory");
        return;
    }
    const SyncFn sync = io.sync ? io.sync : SyncFn(::fsync);
    // Some file systems cannot sync a directory (EINVAL); there is nothing to wait for.
    if (sync(fd) != 0 && errno != EINVAL) {
        failure.note("sync directory");
    }
    ::close(fd);
}

Failure replaceFile(const std::string& path, const std::string& data, const FileIo& io) {
    Failure failure;
    // No name at all would put the temporary file into the working directory.
    if (path.empty()) {
        // ENOENT is set so the logged reason names the missing path.
        errno = ENOENT;
        failure.note("create");
        return failure;
    }
    // Same directory as the target, so that the rename cannot cross devices.
    std::vector<char> name(path.begin(), path.end());
    const char kSuffix[] = ".XXXXXX";
    // sizeof kSuffix includes the terminating NUL, so the name stays a C string for mkstemp, which
    // replaces the six X's. For example, "game.sav" becomes "game.sav.q3Zr8k".
    name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);
    errno = 0;
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        failure.note("create");
        return failure;
    }
    const std::string tempPath = name.data();

    writeAndSync(fd, data, io, failure);
    // The rename happens only when every earlier step has succeeded.
    if (failure.step == nullptr && std::rename(tempPath.c_str(), path.c_str()) != 0) {
        failure.note("rename");
    }
    if (failure.step != nullptr) {
        ::unlink(tempPath.c_str());
        return failure;
    }
    // This runs after a successful rename. Its failure is still returned, although the new file is
    // already in place.
    syncDirectory(path, io, failure);
    return failure;
}

}  // namespace

bool writeFileReplacing(const std::string& path, const std::string& data, const FileIo& io) {
    const Failure failure = replaceFile(path, data, io);
    if (failure.step != nullptr) {
        mxLog(MX_LOG_ERROR, "Can't save %s (%s): %s", path.c_str(), failure.step,
              std::strerror(failure.error));
    }
    return failure.step == nullptr;
}

bool writeFileReplacingQuietly(const std::string& path, const std::string& data, const FileIo& io) {
    return replaceFile(path, data, io).step == nullptr;
}

bool readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes) {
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
        // The cap is checked before appending, so text never exceeds maxBytes. A file of exactly
        // maxBytes is accepted.
        if (text.size() + n > maxBytes) {
            ok = false;
            break;
        }
        text.append(block, n);
    }
    std::fclose(file);
    // out is swapped only on success, which is why the text is built in a local string first.
    if (ok) {
        out.swap(text);
    }
    return ok;
}
