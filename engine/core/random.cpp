/*
 * Draws come from one state of four 32-bit words shared by the whole program, so each draw moves
 * the sequence for every later caller.
 */
#include "engine/core/random.h"

namespace td {
namespace {
uint32_t g_s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x12345678u};
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::InitState(uint64_t seed) {
    uint64_t x = seed;
    uint64_t a = SplitMix(x), b = SplitMix(x);
    g_s[0] = uint32_t(a);
    g_s[1] = uint32_t(a >> 32);
    g_s[2] = uint32_t(b);
    // The forced low bit keeps the state from being all zeros, which would yield zeros forever.
    g_s[3] = uint32_t(b >> 32) | 1u;
}

uint32_t Random::NextU32() {
    uint32_t result = Rotl(g_s[1] * 5, 7) * 9;
    uint32_t t = g_s[1] << 9;
    g_s[2] ^= g_s[0];
    g_s[3] ^= g_s[1];
    g_s[1] ^= g_s[2];
    g_s[0] ^= g_s[3];
    g_s[2] ^= t;
    g_s[3] = Rotl(g_s[3], 11);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The 64-bit difference holds even the full int range. Scaling then stays below span: with
    // span 6, a draw of 0x80000000 gives 3.
    uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(minInclusive));
    return int(int64_t(minInclusive) + int64_t(uint64_t(NextU32()) * span >> 32));
}

// A float holds 24 bits exactly, and dividing by the largest such number makes 1 reachable.
float Random::value() { return float(NextU32() >> 8) / float((1u << 24) - 1); }

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace td
