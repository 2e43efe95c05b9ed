/*
 * Computes the number after a gate and keeps no state of its own. ApplyGate handles "?" or reads
 * the operand with ParseDecimal, calculates in 64 bits and lets Saturate bring the result back to
 * int.
 */
#include "game/gameplay/player/gate_math.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "engine/core/random.h"

namespace td {

namespace {
// Saturates: every operand is a 32-bit number, so no result here overflows 64 bits.
int Saturate(int64_t v) {
    // 2000000000 doubled is 4000000000 and comes back as 2147483647.
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

bool ParseDecimal(const std::string& text, int& out) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars reads a minus sign but not a plus.
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, out);
    // The whole text must be used up: "12a" stops at the a and fails.
    return ec == std::errc() && end == last && first != last;
}

GateResult ApplyGate(int number, const std::string& sign, const std::string& operand, int randMin,
                     int randMax) {
    GateResult r;
    // Stays as it is when the operand is invalid or the sign matches no branch.
    r.value = number;
    if (operand == "?") {
        r.random = true;
        if (sign == "+")
            r.value = Saturate(int64_t(number) + Random::Range(randMin, randMax));
        else
            r.value = Saturate(int64_t(float(number) * Random::Range(1.2f, 3.f)));
        return r;
    }
    int n = 0;
    if (!ParseDecimal(operand, n)) {
        r.valid = false;
        return r;
    }
    r.operand = n;
    if (sign == "+")
        r.value = Saturate(int64_t(number) + n);
    else if (sign == "-")
        r.value = Saturate(int64_t(number) - n);
    else if (sign == "x")
        r.value = Saturate(int64_t(number) * n);
    else if (sign == "/")
        r.value = n == 0 ? 0 : Saturate(int64_t(number) / n);
    return r;
}

}  // namespace td
