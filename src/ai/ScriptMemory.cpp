#include "ScriptMemory.h"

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
// Room before every chunk and heap block for its link in the list of what the
// destructor frees. A heap block needs it only once it is adopted into the
// pool, but then there must be no need for memory.
constexpr size_t kHeader = 16;

size_t sizeClass(size_t size) {
    return (size + ScriptMemory::kGrain - 1) / ScriptMemory::kGrain;
}

bool isSmall(size_t size) {
    return size <= ScriptMemory::kLargest;
}

char* headerOf(void* block) {
    return static_cast<char*>(block) - kHeader;
}

}  // namespace

ScriptMemory::~ScriptMemory() {
    while (mChunks != nullptr) {
        void* next = *static_cast<void**>(mChunks);
        std::free(mChunks);
        mChunks = next;
    }
}

void ScriptMemory::keepUntilEnd(void* start) {
    *static_cast<void**>(start) = mChunks;
    mChunks = start;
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
        void* chunk = mayTake(kChunkBytes) ? std::malloc(kChunkBytes) : nullptr;
        if (chunk == nullptr) {
            return nullptr;
        }
        mHeld += kChunkBytes;
        keepUntilEnd(chunk);
        mChunkNext = static_cast<char*>(chunk) + kHeader;
        mChunkLeft = kChunkBytes - kHeader;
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

void* ScriptMemory::heapAlloc(size_t size) {
    const bool allowed = size <= mLimit && mayTake(kHeader + size);
    char* start = allowed ? static_cast<char*>(std::malloc(kHeader + size)) : nullptr;
    if (start == nullptr) {
        return nullptr;
    }
    mHeld += kHeader + size;
    return start + kHeader;
}

void* ScriptMemory::heapResize(void* block, size_t osize, size_t nsize) {
    if (nsize > osize && !mayTake(nsize - osize)) {
        return nullptr;
    }
    char* start = static_cast<char*>(std::realloc(headerOf(block), kHeader + nsize));
    if (start == nullptr) {
        // Shrinking must not fail: the block stays as large as it was.
        return nsize < osize ? block : nullptr;
    }
    mHeld = mHeld - osize + nsize;
    return start + kHeader;
}

void ScriptMemory::release(void* block, size_t size) {
    if (isSmall(size)) {
        give(block, size);
    } else {
        std::free(headerOf(block));
        mHeld -= kHeader + size;
    }
}

// Into a smaller size class, or from the heap into the pool. Moves the block
// when there is room; otherwise it stays where it is and becomes the smaller
// block: a pool block gives its tail to the free lists, a heap block joins
// the chunks (its tail idles until the state closes).
void* ScriptMemory::shrink(void* block, size_t osize, size_t nsize) {
    if (void* moved = take(nsize)) {
        std::memcpy(moved, block, nsize);
        release(block, osize);
        return moved;
    }
    if (isSmall(osize)) {
        const size_t kept = sizeClass(nsize) * kGrain;
        give(static_cast<char*>(block) + kept, sizeClass(osize) * kGrain - kept);
    } else {
        keepUntilEnd(headerOf(block));
    }
    return block;
}

void* ScriptMemory::allocate(void* ud, void* ptr, size_t osize, size_t nsize) {
    ScriptMemory& self = *static_cast<ScriptMemory*>(ud);
    if (ptr == nullptr) {
        // Lua passes the kind of object in osize here, not a size.
        if (nsize == 0) {
            return nullptr;
        }
        return isSmall(nsize) ? self.take(nsize) : self.heapAlloc(nsize);
    }
    if (nsize == 0) {
        self.release(ptr, osize);
        return nullptr;
    }
    if (!isSmall(osize) && !isSmall(nsize)) {
        return self.heapResize(ptr, osize, nsize);
    }
    if (isSmall(osize) && isSmall(nsize) && sizeClass(osize) == sizeClass(nsize)) {
        return ptr;
    }
    if (nsize < osize) {
        return self.shrink(ptr, osize, nsize);
    }
    void* block = isSmall(nsize) ? self.take(nsize) : self.heapAlloc(nsize);
    if (block == nullptr) {
        return nullptr;  // Lua keeps ptr and raises its memory error
    }
    std::memcpy(block, ptr, osize);
    self.release(ptr, osize);
    return block;
}
