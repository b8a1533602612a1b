// The free-list allocator under every Lua state: blocks keep their bytes when
// they grow or shrink, across the line between pooled and heap blocks, and a
// state stays within its limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ScriptMemory.h"

namespace {

// Writes seed, seed+1, and so on, wrapping at 256, so each byte depends on its offset and a block
// that moved without copying, or overlaps another, shows up.
void fill(void* block, size_t size, unsigned char seed) {
    for (size_t i = 0; i < size; ++i) {
        static_cast<unsigned char*>(block)[i] = static_cast<unsigned char>(seed + i);
    }
}

// size may be smaller than the filled size, so a resized block can be checked on its kept prefix
// only.
bool holds(const void* block, size_t size, unsigned char seed) {
    for (size_t i = 0; i < size; ++i) {
        if (static_cast<const unsigned char*>(block)[i] != static_cast<unsigned char>(seed + i)) {
            return false;
        }
    }
    return true;
}

TEST(ScriptMemory, ResizedBlocksKeepTheirBytes) {
    // big lies above kLargest, so cases cross the line between pooled and heap blocks in both
    // directions, and also include same-size and 1-byte resizes; only the first min(from, to)
    // bytes must survive.
    const size_t big = ScriptMemory::kLargest + 200;
    const struct {
        size_t from, to;
    } cases[] = {
        {24, 40},   {40, 24},   {100, 100},     {17, 32},     {464, 1024},
        {500, big}, {big, 300}, {big, big * 3}, {big * 3, 8}, {1, 1},
    };
    ScriptMemory memory;
    for (const auto& c : cases) {
        // The call follows Lua's lua_Alloc shape (user data, block, old size, new size); with a
        // null block, the old-size slot carries a type tag instead.
        void* block = ScriptMemory::allocate(&memory, nullptr, 5 /* a type tag */, c.from);
        ASSERT_NE(block, nullptr);
        fill(block, c.from, static_cast<unsigned char>(c.from));
        void* moved = ScriptMemory::allocate(&memory, block, c.from, c.to);
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(holds(moved, std::min(c.from, c.to), static_cast<unsigned char>(c.from)))
            << c.from << " -> " << c.to;
        // A new size of 0 frees the block and returns null.
        EXPECT_EQ(ScriptMemory::allocate(&memory, moved, c.to, 0), nullptr);
    }
}

TEST(ScriptMemory, FreedBlocksAreReusedAndLiveOnesNeverShared) {
    ScriptMemory memory;
    std::vector<void*> live;
    // Sizes cycle through 60 classes from 8 to 8 + 59 * 16 = 952 bytes; every block still holding
    // its own pattern afterwards shows that no two live blocks overlap.
    for (int i = 0; i < 5000; ++i) {  // more than one chunk
        const size_t size = 8 + static_cast<size_t>(i % 60) * 16;
        void* block = ScriptMemory::allocate(&memory, nullptr, 0, size);
        ASSERT_NE(block, nullptr);
        fill(block, size, static_cast<unsigned char>(i));
        live.push_back(block);
    }
    for (size_t i = 0; i < live.size(); ++i) {
        const size_t size = 8 + (i % 60) * 16;
        ASSERT_TRUE(holds(live[i], size, static_cast<unsigned char>(i))) << i;
    }
    // The last block has size 8 + (4999 % 60) * 16 = 8 + 19 * 16 = 312; freeing it and asking for
    // 312 again must return the same address.
    void* freed = live.back();
    ScriptMemory::allocate(&memory, freed, 8 + (4999 % 60) * 16, 0);
    EXPECT_EQ(ScriptMemory::allocate(&memory, nullptr, 0, 8 + (4999 % 60) * 16), freed);
}

// A state at its limit can no longer grow, but it can always shrink: Lua
// counts on that while it collects garbage.
TEST(ScriptMemory, AtTheLimitGrowthFailsAndShrinkingNeverDoes) {
    // big is five times kLargest, so it always comes from the heap; the state fills with 500-byte
    // blocks, then with heap blocks, until each kind is refused.
    const size_t big = ScriptMemory::kLargest * 5;
    const size_t limit = 256 * 1024;
    ScriptMemory memory(limit);
    void* heapBlock = ScriptMemory::allocate(&memory, nullptr, 0, big);
    ASSERT_NE(heapBlock, nullptr);
    fill(heapBlock, big, 7);
    std::vector<void*> blocks;
    while (void* block = ScriptMemory::allocate(&memory, nullptr, 0, 500)) {
        fill(block, 500, static_cast<unsigned char>(blocks.size()));
        blocks.push_back(block);
    }
    std::vector<void*> heapBlocks;
    while (void* block = ScriptMemory::allocate(&memory, nullptr, 0, big)) {
        heapBlocks.push_back(block);
    }
    EXPECT_LE(memory.held(), limit);
    // held ends at or below the limit and within big + 64 bytes of it, so requests are refused
    // only when they would not fit.
    EXPECT_GT(memory.held(), limit - big - 64);
    // Growing a pooled block to heap size and doubling a heap block both fail, and the failed grow
    // leaves blocks[0] with its bytes.
    EXPECT_EQ(ScriptMemory::allocate(&memory, blocks[0], 500, big), nullptr);
    EXPECT_EQ(ScriptMemory::allocate(&memory, heapBlock, big, big * 2), nullptr);
    ASSERT_TRUE(holds(blocks[0], 500, 0));

    // Into smaller size classes with nothing free in them, and off the heap.
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Targets cycle through 40, 140, 240, 340 and 440 bytes by i % 5; each shrink must succeed
        // even though the state is full.
        const size_t to = 40 + (i % 5) * 100;
        void* shrunk = ScriptMemory::allocate(&memory, blocks[i], 500, to);
        ASSERT_NE(shrunk, nullptr) << i;
        ASSERT_TRUE(holds(shrunk, to, static_cast<unsigned char>(i))) << i;
        blocks[i] = shrunk;
    }
    void* shrunk = ScriptMemory::allocate(&memory, heapBlock, big, 300);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_TRUE(holds(shrunk, 300, 7));
    EXPECT_LE(memory.held(), limit);
    ScriptMemory::allocate(&memory, shrunk, 300, 0);
    for (size_t i = 0; i < blocks.size(); ++i) {
        ScriptMemory::allocate(&memory, blocks[i], 40 + (i % 5) * 100, 0);
    }
    // Freeing the heap blocks must lower held, so heap memory is given back rather than kept in a
    // pool.
    const size_t beforeFree = memory.held();
    for (void* block : heapBlocks) {
        ScriptMemory::allocate(&memory, block, big, 0);
    }
    EXPECT_LT(memory.held(), beforeFree);
}

}  // namespace
