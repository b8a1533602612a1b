/*
 * Lists the .zreplay files of one folder with a start time and a summary for each, newest first,
 * and deletes them by their position in that list. refresh rebuilds the list from disk, so an
 * index given to remove refers to the list as last refreshed or shortened by remove.
 */
#include "Recordings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool startFromName(const std::string& name, std::time_t& out) {
    std::tm local{};
    int consumed = 0;
    // %n counts the characters read; demanding 19 rejects a name whose fields are shorter than
    // full width.
    if (std::sscanf(name.c_str(), "%4d-%2d-%2d_%2d-%2d-%2d%n", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed) != 6 ||
        consumed != 19) {
        return false;
    }
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    out = std::mktime(&local);
    return out != static_cast<std::time_t>(-1);
}

namespace {

std::time_t changedAt(const fs::path& path) {
    std::error_code error;
    const auto written = fs::last_write_time(path, error);
    if (error) {
        return 0;
    }
    // Adds the file's age on the file clock to the system clock's now, because the two clocks need
    // not share an epoch.
    const auto now = std::chrono::system_clock::now() +
                     std::chrono::duration_cast<std::chrono::system_clock::duration>(
                         written - fs::file_time_type::clock::now());
    return std::chrono::system_clock::to_time_t(now);
}

}  // namespace

void Recordings::refresh() {
    mList.clear();
    std::error_code error;
    for (fs::directory_iterator it(mDir, error), end; !error && it != end; it.increment(error)) {
        std::error_code fileError;
        if (it->path().extension() != ".zreplay" || !it->is_regular_file(fileError)) {
            continue;
        }
        Recording r;
        r.path = it->path().string();
        r.name = it->path().filename().string();
        if (!startFromName(r.name, r.started)) {
            r.started = changedAt(it->path());
        }
        r.summary = readReplaySummary(r.path);
        mList.push_back(std::move(r));
    }
    // Equal start times fall back to the name, descending, so the order does not depend on the
    // directory's own order.
    std::sort(mList.begin(), mList.end(), [](const Recording& a, const Recording& b) {
        return a.started != b.started ? a.started > b.started : a.name > b.name;
    });
}

bool Recordings::remove(std::size_t index) {
    if (index >= mList.size()) {
        return false;
    }
    std::error_code error;
    fs::remove(mList[index].path, error);
    // A removal that reports an error still counts when the file is gone anyway.
    if (error && fs::exists(mList[index].path)) {
        return false;
    }
    mList.erase(mList.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}
