/*
 * Turns decimal text into floating point and back, through std::from_chars and std::to_chars where
 * the library defines __cpp_lib_to_chars and through the C library elsewhere. The C path is
 * compiled either way. It reads in two stages: a scan finds where the number ends, then strtof or
 * strtod converts only that span, so neither meets a leading space, a plus sign or a hex prefix.
 * Writing raises the precision until the text reads back as the same value.
 */
#include "engine/core/number_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace td {


namespace {

// Only the text is folded to lower case, so word must be given in lower case. The length check
// keeps the loop from reading past last.
bool StartsWithWord(const char* p, const char* last, const char* word) {
    size_t n = std::strlen(word);
    if (size_t(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(p[i])) != word[i]) return false;
    return true;
}

// The end of the number from_chars would read at first, or first when there is none.
const char* NumberEnd(const char* first, const char* last, std::chars_format format) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    // The long form is tried first, since "infinity" also starts with "inf" and would otherwise
    // end after three characters.
    if (StartsWithWord(p, last, "infinity")) return p + 8;
    if (StartsWithWord(p, last, "inf") || StartsWithWord(p, last, "nan")) return p + 3;
    const char* digitsStart = p;
    bool digits = false;
    while (p < last && std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    if (p < last && *p == '.') {
        ++p;
        while (p < last && std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    }
    // A lone "-" or "." is no number, while "5." and ".5" both pass.
    if (!digits) return first;
    if (p == digitsStart) return first;
    bool exponent = false;
    if (format != std::chars_format::fixed && p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        const char* expDigits = q;
        while (q < last && std::isdigit(static_cast<unsigned char>(*q))) ++q;
        // An exponent counts only with a digit in it: "2e+" ends after the 2, and the rest is left
        // to the caller.
        if (q > expDigits) {
            p = q;
            exponent = true;
        }
    }
    if (format == std::chars_format::scientific && !exponent) return first;  // it wants its exponent
    return p;
}

template <typename T>
std::from_chars_result Parse(const char* first, const char* last, T& value, std::chars_format format) {
    const char* end = NumberEnd(first, last, format);
    if (end == first) return {first, std::errc::invalid_argument};
    // strtof and strtod need a terminated string, which [first, last) need not be.
    std::string text(first, end);
    errno = 0;
    char* stop = nullptr;
    T v;
    // A float is converted directly, because going through double would round twice.
    if constexpr (sizeof(T) == sizeof(float))
        v = std::strtof(text.c_str(), &stop);
    else
        v = std::strtod(text.c_str(), &stop);
    if (stop != text.c_str() + text.size()) return {first, std::errc::invalid_argument};
    // ERANGE may also come with a tiny but nonzero result, which is kept. Only overflow to
    // infinity ("1e999") or underflow to zero is an error, and value then stays as it was.
    if (errno == ERANGE && (std::isinf(v) || v == 0)) return {end, std::errc::result_out_of_range};
    value = v;
    return {end, std::errc()};
}

}  // namespace

std::from_chars_result StandInFloatFromChars(const char* first, const char* last, double& value,
                                             std::chars_format format) {
    return Parse(first, last, value, format);
}

std::from_chars_result StandInFloatFromChars(const char* first, const char* last, float& value,
                                             std::chars_format format) {
    return Parse(first, last, value, format);
}

std::to_chars_result StandInFloatToChars(char* first, char* last, double value) {
    char buf[64];
    int n = 0;
    // Seventeen significant digits identify any double, so the loop ends with a match at the
    // latest there; 0.1 already matches at precision 1. NaN equals nothing, itself included, so it
    // leaves the loop by its own test.
    for (int precision = 1; precision <= 17; ++precision) {
        n = std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::isnan(value) || std::strtod(buf, nullptr) == value) break;
    }
    // Nothing is written when the text does not fit, and on success no terminator is added: the
    // returned pointer marks the end.
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, size_t(n));
    return {first + n, std::errc()};
}


#if defined(__cpp_lib_to_chars)

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value, std::chars_format format) {
    return std::from_chars(first, last, value, format);
}

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value, std::chars_format format) {
    return std::from_chars(first, last, value, format);
}

std::to_chars_result FloatToChars(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}

#else

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value, std::chars_format format) {
    return StandInFloatFromChars(first, last, value, format);
}

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value, std::chars_format format) {
    return StandInFloatFromChars(first, last, value, format);
}

std::to_chars_result FloatToChars(char* first, char* last, double value) {
    return StandInFloatToChars(first, last, value);
}

#endif

}  // namespace td
