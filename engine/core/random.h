// Seeded random numbers (xoshiro128**), the same sequence on every platform.
// Range(int, int) excludes max; Range(float, float) includes both ends.
#pragma once
#include <cstdint>

namespace td {

class Random {
public:
    static void InitState(uint64_t seed);
    static int Range(int minInclusive, int maxExclusive);
    static float Range(float minInclusive, float maxInclusive);
    static float value();  // [0, 1]
    static uint32_t NextU32();
};

}  // namespace td
