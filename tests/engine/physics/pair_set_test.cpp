// The set of touching pairs keeps its table between frames: a frame with a few pairs after a
// busy one (a war's crowd, then the road) clears only what it filled, and nothing of an earlier
// frame may survive a clear, however the table grew or was swapped in between.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/physics/bullet_world.h"

namespace {

uint64_t Key(uint64_t i) {
    return (i + 1) << 32 | (i * 7 + 3);
}

}  // namespace

TEST(PairSet, ClearsEverythingItHeldWhetherSparseOrFull) {
    td::PairSet now, last;
    for (uint64_t i = 0; i < 3000; ++i) EXPECT_TRUE(now.Insert(Key(i)));  // a busy frame grows the table
    EXPECT_FALSE(now.Insert(Key(17)));
    now.Clear();  // full: cleared in one sweep
    for (uint64_t i = 0; i < 3000; ++i) ASSERT_FALSE(now.Contains(Key(i))) << i;

    // A few pairs in the big table (cleared slot by slot), then swapped with the other set as a
    // frame ends, and cleared again from either side.
    for (uint64_t i = 5000; i < 5010; ++i) EXPECT_TRUE(now.Insert(Key(i)));
    now.Swap(last);
    EXPECT_TRUE(last.Contains(Key(5003)));
    EXPECT_FALSE(now.Contains(Key(5003)));
    EXPECT_TRUE(now.Insert(Key(1)));
    now.Clear();
    EXPECT_FALSE(now.Contains(Key(1)));
    EXPECT_TRUE(last.Contains(Key(5009)));
    last.Clear();
    for (uint64_t i = 5000; i < 5010; ++i) ASSERT_FALSE(last.Contains(Key(i))) << i;
    // The cleared table takes new keys, including ones it held before, as new.
    for (uint64_t i = 5000; i < 5010; ++i) EXPECT_TRUE(last.Insert(Key(i)));
    EXPECT_TRUE(last.Insert(Key(2)));
    EXPECT_TRUE(last.Contains(Key(5005)));
}
