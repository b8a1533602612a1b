#pragma once
// Memory for one Lua state. A scripted step builds and drops a dozen or more
// tables of a handful of sizes; free lists per size keep that churn off the
// general-purpose heap. A state takes at most a fixed amount from the system,
// so a careless script fails with Lua's memory error instead of eating the
// machine.

#include <cstddef>

class ScriptMemory {
public:
    static constexpr size_t kDefaultLimit = 64 * 1024 * 1024;

    explicit ScriptMemory(size_t limit = kDefaultLimit) : mLimit(limit) {}
    ~ScriptMemory();
    ScriptMemory(const ScriptMemory&) = delete;
    ScriptMemory& operator=(const ScriptMemory&) = delete;

    // A lua_Alloc; ud is the ScriptMemory. Blocks above kLargest go to the heap.
    // Growing past the limit returns null; shrinking never fails.
    static void* allocate(void* ud, void* ptr, size_t osize, size_t nsize);

    // Bytes taken from the system: pool chunks and heap blocks.
    size_t held() const { return mHeld; }

    static constexpr size_t kGrain = 16;
    static constexpr size_t kLargest = 1024;

private:
    void* take(size_t size);
    void give(void* block, size_t size);
    void* heapAlloc(size_t size);
    void* heapResize(void* block, size_t osize, size_t nsize);
    void release(void* block, size_t size);
    void* shrink(void* block, size_t osize, size_t nsize);
    void keepUntilEnd(void* start);
    bool mayTake(size_t bytes) const { return bytes <= mLimit - mHeld; }

    const size_t mLimit;
    size_t mHeld = 0;
    void* mFree[kLargest / kGrain + 1] = {};  // by size class
    void* mChunks = nullptr;                  // linked through their headers
    char* mChunkNext = nullptr;
    size_t mChunkLeft = 0;
};
