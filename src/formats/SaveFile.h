#pragma once
// Whole-file storage of the save files. A save must never cost the player the
// save they already have: the new text goes to a temporary file beside the
// old one and replaces it only once every byte is on disk.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

// Writes like fwrite: the number of bytes written, fewer on an error. The
// seam lets tests run out of disk space part-way.
using WriteBytesFn =
    std::function<std::size_t(std::FILE* file, const char* data, std::size_t size)>;

// Replaces the file at path with data. On any failure the old file is left as
// it was, no temporary file remains, a line is logged and the result is false.
bool writeFileReplacing(const std::string& path, const std::string& data,
                        const WriteBytesFn& writeBytes = WriteBytesFn());

// Replaces out with the whole file; false (out untouched) when it cannot be
// opened or read, or is larger than any save file can be.
bool readWholeFile(const std::string& path, std::string& out);
