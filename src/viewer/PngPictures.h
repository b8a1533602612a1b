#pragma once
// Pictures written as PNG files on threads of their own while the caller
// draws the next one: the export spends most of its time compressing, and
// this way each core does some of it. The compression is zlib's fastest
// level without a filter: about half the time of its usual level for a file
// a tenth larger.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One picture of 32-bit pixels (0xAARRGGBB) as the bytes of a PNG file
// without alpha.
std::string encodePng(const uint32_t* pixels, int width, int height, int pitchPixels);

class PngPictures {
public:
    explicit PngPictures(int threads);
    ~PngPictures();
    PngPictures(const PngPictures&) = delete;
    PngPictures& operator=(const PngPictures&) = delete;

    // Copies the pixels and queues their file; waits while a few are queued.
    void write(const std::string& path, const uint32_t* pixels, int width, int height,
               int pitchPixels);
    // Waits for every file queued; false when one could not be written
    // (failure() names the first).
    bool finish();
    const std::string& failure() const { return mFailure; }

private:
    struct Job {
        std::string path;
        std::vector<uint32_t> pixels;
        int width;
        int height;
    };
    void work();

    std::vector<std::thread> mThreads;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Job> mJobs;  // guarded by mMutex
    int mBusy = 0;          // guarded by mMutex
    bool mClosing = false;  // guarded by mMutex
    std::string mFailure;   // guarded by mMutex
};
