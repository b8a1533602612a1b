#pragma once
// Files read and written whole: the save files, the session token and the
// computer players' scripts. A save must never cost the player the save they
// already have: the new text goes to a temporary file beside the old one,
// reaches the disk, and only then replaces it.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

// Writes like fwrite: the number of bytes written, fewer on an error.
using WriteBytesFn =
    std::function<std::size_t(std::FILE* file, const char* data, std::size_t size)>;
// Syncs like fsync: 0, or -1 with errno set.
using SyncFn = std::function<int(int fd)>;

// Seams that let tests run out of disk space part-way or fail a sync; empty
// members do the real thing.
struct FileIo {
    WriteBytesFn writeBytes;
    SyncFn sync;
};

// Replaces the file at path with data: the temporary file is synced before
// it is renamed over the old one, and the directory after. On any failure up
// to the rename the old file is left as it was, no temporary file remains, a
// line is logged and the result is false. A failed sync of the directory is
// logged and reported too, though the new file is then already in place.
bool writeFileReplacing(const std::string& path, const std::string& data,
                        const FileIo& io = FileIo());

// The same without the log line, for files whose failures are silent.
bool writeFileReplacingQuietly(const std::string& path, const std::string& data,
                               const FileIo& io = FileIo());

// Far beyond any real save or script; a bigger file is not ours and is not
// read into memory.
constexpr std::size_t kMaxWholeFileBytes = 16u * 1024u * 1024u;

// Replaces out with the whole file, byte for byte; false (out untouched) when
// it cannot be opened or read, or is larger than maxBytes.
bool readWholeFile(const std::string& path, std::string& out,
                   std::size_t maxBytes = kMaxWholeFileBytes);
