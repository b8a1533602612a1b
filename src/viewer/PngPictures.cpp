/*
 * Encodes 32-bit pixels as PNG with zlib and writes the files on worker threads. write copies the
 * caller's pixels into a Job, so the caller may draw over its buffer at once, then queues it,
 * blocking while kMostQueued jobs wait. Workers take jobs under the mutex and encode and write
 * outside it, counting work in progress in mBusy so that finish can wait until nothing is queued
 * or in progress. One condition variable carries every wait (room in the queue, new work, closing,
 * completion), which is why each change notifies all.
 */
#include "PngPictures.h"

#include <zlib.h>

#include <cstdio>
#include <utility>

namespace {

// Bounds memory, since each queued job holds a full copy of a picture.
constexpr size_t kMostQueued = 4;
constexpr uint8_t kFilterNone = 0;

// PNG stores its integers big-endian, most significant byte first.
void putBig(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBig(out, static_cast<uint32_t>(data.size()));
    // start is taken after the length, so the CRC covers the type and the data but not the length,
    // as PNG requires.
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    putBig(out, static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

// Rows of RGB, each led by its filter byte. The tiles repeat every 32
// pixels, which deflate finds as they are; a filter costs time and gains
// little here.
std::vector<uint8_t> filteredRows(const uint32_t* pixels, int width, int height, int pitch) {
    // Example: width 640 gives 1 + 640 * 3 = 1921 bytes per row.
    const size_t rowBytes = 1 + static_cast<size_t>(width) * 3;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* out = &rows[static_cast<size_t>(y) * rowBytes];
        const uint32_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        *out++ = kFilterNone;
        for (int x = 0; x < width; ++x) {
            // Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; the alpha
            // byte is dropped.
            const uint32_t p = in[x];
            *out++ = static_cast<uint8_t>(p >> 16);
            *out++ = static_cast<uint8_t>(p >> 8);
            *out++ = static_cast<uint8_t>(p);
        }
    }
    return rows;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked too, because buffered bytes can fail to reach the file only when it
    // closes.
    return std::fclose(file) == 0 && written;
}

}  // namespace

std::string encodePng(const uint32_t* pixels, int width, int height, int pitchPixels) {
    const std::vector<uint8_t> rows = filteredRows(pixels, width, height, pitchPixels);
    // compressBound is the worst case for this input, so a single deflate call with Z_FINISH fits
    // in packed, which is then cut to total_out.
    uLongf packedBytes = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedBytes, '\0');
    z_stream z{};
    // A positive windowBits of 15 selects the zlib wrapper, the stream format that PNG's IDAT data
    // uses.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(rows.data());
    z.avail_in = static_cast<uInt>(rows.size());
    z.next_out = reinterpret_cast<Bytef*>(&packed[0]);
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);

    // The fixed eight-byte PNG file signature that opens every PNG file.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBig(header, static_cast<uint32_t>(width));
    putBig(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", std::string());
    return png;
}

PngPictures::PngPictures(int threads) {
    for (int i = 0; i < threads; ++i) {
        mThreads.emplace_back(&PngPictures::work, this);
    }
}

// Workers return only once the queue is empty, so jobs still queued are written before the joins
// finish.
PngPictures::~PngPictures() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mClosing = true;
    }
    mChanged.notify_all();
    for (std::thread& t : mThreads) {
        t.join();
    }
}

void PngPictures::write(const std::string& path, const uint32_t* pixels, int width, int height,
                        int pitchPixels) {
    // Copying row by row drops any padding beyond width, which is why the worker encodes with a
    // pitch equal to the width.
    Job job{path, {}, width, height};
    job.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitchPixels);
        std::copy(row, row + width, job.pixels.begin() + static_cast<ptrdiff_t>(y) * width);
    }
    std::unique_lock<std::mutex> lock(mMutex);
    // Blocks the drawing thread until a worker has taken a job; the notify after the push wakes a
    // worker.
    mChanged.wait(lock, [this] { return mJobs.size() < kMostQueued; });
    mJobs.push_back(std::move(job));
    mChanged.notify_all();
}

bool PngPictures::finish() {
    std::unique_lock<std::mutex> lock(mMutex);
    // mFailure is never cleared, so once one file has failed every later finish also returns
    // false.
    mChanged.wait(lock, [this] { return mJobs.empty() && mBusy == 0; });
    return mFailure.empty();
}

void PngPictures::work() {
    while (true) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mChanged.wait(lock, [this] { return !mJobs.empty() || mClosing; });
            // Returns only while closing and with the queue empty.
            if (mJobs.empty()) {
                return;
            }
            job = std::move(mJobs.front());
            mJobs.pop_front();
            // Counted in the same lock that takes the job, so finish never sees an empty queue and
            // mBusy at zero while a job is still in hand.
            ++mBusy;
        }
        // Wakes a write waiting for room in the queue.
        mChanged.notify_all();
        const bool written =
            writeFile(job.path, encodePng(job.pixels.data(), job.width, job.height, job.width));
        {
            std::lock_guard<std::mutex> lock(mMutex);
            --mBusy;
            // Only the first failed path is kept.
            if (!written && mFailure.empty()) {
                mFailure = job.path;
            }
        }
        // Wakes finish, which waits for mBusy to reach zero.
        mChanged.notify_all();
    }
}
