// Bullet's memory follows Bullet's own requests: its broadphase re-sorts its tree by comparing
// node addresses, so where its blocks land must not depend on what the rest of the game
// allocated in between (or the same war could come out differently after an unrelated change).
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/bullet_memory.h"

TEST(BulletMemory, BlocksFollowBulletsRequestsNotTheHeap) {
    td::bullet_memory::Install();
    // A size none of the physics objects has: blocks the other tests of this process gave back
    // (handed out latest first) cannot answer these requests.
    constexpr int kSize = 1096;
    void* first = btAlignedAlloc(kSize, 16);
    void* second = btAlignedAlloc(kSize, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_GT(second, first) << "new blocks come in the order asked for";
    btAlignedFree(first);
    // The game allocating in between (blocks of about that size, which the ordinary heap would
    // give from the one Bullet just gave back) changes nothing for Bullet.
    std::vector<std::unique_ptr<char[]>> noise;
    for (int size = kSize - 64; size <= kSize + 64; size += 8) noise.emplace_back(new char[size_t(size)]);
    void* again = btAlignedAlloc(kSize, 16);
    EXPECT_EQ(again, first) << "a block given back is the next of its size";
    void* other = btAlignedAlloc(kSize, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(other) % 64, 0u) << "a wider alignment is honoured";
    EXPECT_GT(other, second);
    // Writing the whole of each block touches nothing of another.
    std::fill_n(static_cast<char*>(again), kSize, 1);
    std::fill_n(static_cast<char*>(second), kSize, 2);
    std::fill_n(static_cast<char*>(other), kSize, 3);
    EXPECT_EQ(static_cast<char*>(again)[kSize - 1], 1);
    EXPECT_EQ(static_cast<char*>(second)[0], 2);
    for (void* p : {again, second, other}) btAlignedFree(p);
}

// The region's start, where a road's and a war's physics live, is asked for huge pages (where the
// kernel offers them) and starts on a huge page's boundary, so all of it can be mapped huge.
TEST(BulletMemory, TheRegionsStartIsAskedForHugePages) {
    {
        std::ifstream modes("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string line;
        std::getline(modes, line);
        if (line.find("[always]") == std::string::npos && line.find("[madvise]") == std::string::npos)
            GTEST_SKIP() << "this kernel offers no huge pages";
    }
    td::bullet_memory::Install();
    void* block = btAlignedAlloc(64, 16);
    ASSERT_NE(block, nullptr);
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    // The kernel's account of the mapping that holds the block.
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false, found = false;
    unsigned long begin = 0, end = 0;
    while (std::getline(smaps, line)) {
        unsigned long b = 0, e = 0;
        char dash = 0;
        if (std::sscanf(line.c_str(), "%lx%c%lx", &b, &dash, &e) == 3 && dash == '-') {
            inside = at >= b && at < e;
            if (inside) begin = b, end = e;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            found = true;
            EXPECT_NE(line.find(" hg"), std::string::npos) << line;
        }
    }
    btAlignedFree(block);
    ASSERT_TRUE(found) << "no mapping holds the block";
    EXPECT_EQ(begin % (2u << 20), 0u);
    EXPECT_EQ(end - begin, size_t(8) << 20) << "only the prefaulted start is asked";
}
