#include "ScriptMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// g++ names an ASan build by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZINDREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZINDREL_ASAN 1
#endif
#endif

#ifdef ZINDREL_ASAN
#include <sanitizer/asan_interface.h>
#define ZINDREL_FREED(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define ZINDREL_TAKEN(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define ZINDREL_FREED(block, size) ((void)(block), (void)(size))
#define ZINDREL_TAKEN(block, size) ((void)(block), (void)(size))
#endif

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

size_t sizeClass(size_t size) {
    return (size + ScriptMemory::kGrain - 1) / ScriptMemory::kGrain;
}

bool isSmall(size_t size) {
    return size <= ScriptMemory::kLargest;
}

}  // namespace

ScriptMemory::~ScriptMemory() {
    for (void* chunk : mChunks) {
        std::free(chunk);
    }
}

void* ScriptMemory::take(size_t size) {
    const size_t c = sizeClass(size);
    const size_t bytes = c * kGrain;
    if (void* block = mFree[c]) {
        ZINDREL_TAKEN(block, bytes);
        mFree[c] = *static_cast<void**>(block);
        return block;
    }
    if (mChunkLeft < bytes) {
        void* chunk = std::malloc(kChunkBytes);
        if (chunk == nullptr) {
            return nullptr;
        }
        mChunks.push_back(chunk);
        mChunkNext = static_cast<char*>(chunk);
        mChunkLeft = kChunkBytes;
    }
    void* block = mChunkNext;
    mChunkNext += bytes;
    mChunkLeft -= bytes;
    return block;
}

void ScriptMemory::give(void* block, size_t size) {
    const size_t c = sizeClass(size);
    *static_cast<void**>(block) = mFree[c];
    mFree[c] = block;
    // Past the link, a freed block is out of bounds for ASan builds, so
    // a use after free inside a state is still caught.
    ZINDREL_FREED(static_cast<char*>(block) + sizeof(void*), c * kGrain - sizeof(void*));
}

void* ScriptMemory::allocate(void* ud, void* ptr, size_t osize, size_t nsize) {
    ScriptMemory& self = *static_cast<ScriptMemory*>(ud);
    if (ptr == nullptr) {
        osize = 0;  // Lua passes the kind of object here, not a size
    }
    if (nsize == 0) {
        if (ptr != nullptr) {
            isSmall(osize) ? self.give(ptr, osize) : std::free(ptr);
        }
        return nullptr;
    }
    if (ptr != nullptr && !isSmall(osize) && !isSmall(nsize)) {
        return std::realloc(ptr, nsize);
    }
    if (ptr != nullptr && isSmall(osize) && isSmall(nsize) &&
        sizeClass(osize) == sizeClass(nsize)) {
        return ptr;
    }
    void* block = isSmall(nsize) ? self.take(nsize) : std::malloc(nsize);
    if (block == nullptr) {
        return nullptr;  // Lua keeps ptr and raises its memory error
    }
    if (ptr != nullptr) {
        std::memcpy(block, ptr, std::min(osize, nsize));
        isSmall(osize) ? self.give(ptr, osize) : std::free(ptr);
    }
    return block;
}
