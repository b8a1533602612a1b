#pragma once
// Memory for one Lua state. A scripted step builds and drops some thirty
// tables of a handful of sizes; free lists per size keep that churn off the
// general-purpose heap.

#include <cstddef>
#include <vector>

class ScriptMemory {
public:
    ScriptMemory() = default;
    ~ScriptMemory();
    ScriptMemory(const ScriptMemory&) = delete;
    ScriptMemory& operator=(const ScriptMemory&) = delete;

    // A lua_Alloc; ud is the ScriptMemory. Blocks above kLargest go to the heap.
    static void* allocate(void* ud, void* ptr, size_t osize, size_t nsize);

    static constexpr size_t kGrain = 16;
    static constexpr size_t kLargest = 1024;

private:
    void* take(size_t size);
    void give(void* block, size_t size);

    void* mFree[kLargest / kGrain + 1] = {};  // by size class
    std::vector<void*> mChunks;               // where the small blocks live
    char* mChunkNext = nullptr;
    size_t mChunkLeft = 0;
};
