// The free-list allocator under every Lua state: blocks keep their bytes when
// they grow or shrink, across the line between pooled and heap blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ScriptMemory.h"

namespace {

void fill(void* block, size_t size, unsigned char seed) {
    for (size_t i = 0; i < size; ++i) {
        static_cast<unsigned char*>(block)[i] = static_cast<unsigned char>(seed + i);
    }
}

bool holds(const void* block, size_t size, unsigned char seed) {
    for (size_t i = 0; i < size; ++i) {
        if (static_cast<const unsigned char*>(block)[i] != static_cast<unsigned char>(seed + i)) {
            return false;
        }
    }
    return true;
}

TEST(ScriptMemory, ResizedBlocksKeepTheirBytes) {
    const size_t big = ScriptMemory::kLargest + 200;
    const struct {
        size_t from, to;
    } cases[] = {
        {24, 40},   {40, 24},   {100, 100},     {17, 32},     {464, 1024},
        {500, big}, {big, 300}, {big, big * 3}, {big * 3, 8}, {1, 1},
    };
    ScriptMemory memory;
    for (const auto& c : cases) {
        void* block = ScriptMemory::allocate(&memory, nullptr, 5 /* a type tag */, c.from);
        ASSERT_NE(block, nullptr);
        fill(block, c.from, static_cast<unsigned char>(c.from));
        void* moved = ScriptMemory::allocate(&memory, block, c.from, c.to);
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(holds(moved, std::min(c.from, c.to), static_cast<unsigned char>(c.from)))
            << c.from << " -> " << c.to;
        EXPECT_EQ(ScriptMemory::allocate(&memory, moved, c.to, 0), nullptr);
    }
}

TEST(ScriptMemory, FreedBlocksAreReusedAndLiveOnesNeverShared) {
    ScriptMemory memory;
    std::vector<void*> live;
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
    void* freed = live.back();
    ScriptMemory::allocate(&memory, freed, 8 + (4999 % 60) * 16, 0);
    EXPECT_EQ(ScriptMemory::allocate(&memory, nullptr, 0, 8 + (4999 % 60) * 16), freed);
}

}  // namespace
