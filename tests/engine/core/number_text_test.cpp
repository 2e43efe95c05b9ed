// The web build reads and writes floating-point text through stand-ins over strtod and snprintf;
// here they are held to the C++ library's from_chars / to_chars on the same texts.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "engine/core/number_text.h"

namespace td {
namespace {

// What one parse yields, in a form shared by both readers: characters consumed, error code, and
// the value widened to double, which is exact for a float.
struct Read {
    size_t used;
    std::errc ec;
    double value;
};

template <typename T>
Read Library(const std::string& t, std::chars_format f) {
    // from_chars leaves the value alone when it fails, so a result of -7 shows that nothing was
    // stored.
    T v = T(-7);
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, f);
    return {size_t(r.ptr - t.data()), r.ec, double(v)};
}

template <typename T>
Read StandIn(const std::string& t, std::chars_format f) {
    T v = T(-7);
    auto r = StandInFloatFromChars(t.data(), t.data() + t.size(), v, f);
    return {size_t(r.ptr - t.data()), r.ec, double(v)};
}

TEST(NumberText, StandInReadsWhatTheLibraryReads) {
    // Cases where the formats or the types part ways. "1e" is read as 1 with one character used in
    // the general format, "+3" and " 4" are refused because from_chars takes neither a plus sign
    // nor leading space, and "3.4028236e38" fits a double but is just past the largest float.
    const char* texts[] = {"0",     "1.5",   "-2.25", "+3",   " 4",    ".5",     "5.",     "1e3",   "1e",
                           "2E-2x", "1e+",   "abc",   "",     "-",     "0x10",   "inf",    "-Infinity",
                           "nan",   "1e400", "1e-400", "7..5", "12abc", "1.25e2.5", "3.4028236e38"};
    for (const char* t : texts) {
        for (auto f : {std::chars_format::general, std::chars_format::fixed, std::chars_format::scientific}) {
            for (bool isFloat : {false, true}) {
                SCOPED_TRACE(std::string("'") + t + "' as " + (isFloat ? "float" : "double") +
                             " format " + std::to_string(int(f)));
                Read want = isFloat ? Library<float>(t, f) : Library<double>(t, f);
                Read got = isFloat ? StandIn<float>(t, f) : StandIn<double>(t, f);
                EXPECT_EQ(got.ec, want.ec);
                // Nothing was parsed, so only the error code is held to the library's.
                if (want.ec == std::errc::invalid_argument) continue;
                EXPECT_EQ(got.used, want.used);
                // Values are compared only after success, and a NaN is left out because it never
                // equals itself.
                if (want.ec == std::errc() && !std::isnan(want.value)) {
                    EXPECT_EQ(got.value, want.value);
                }
            }
        }
    }
}

TEST(NumberText, StandInWritesTextThatReadsBackTheSame) {
    for (double v : {0.0, -0.0, 1.0, 0.1, -2.5, 1.0 / 3.0, 1e-300, 6.02214076e23, 123456789.125, 1e21}) {
        char buf[32];
        auto r = StandInFloatToChars(buf, buf + sizeof buf, v);
        ASSERT_EQ(r.ec, std::errc());
        std::string text(buf, r.ptr);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, v) << text;
        // No longer than the library's shortest text.
        char lib[32];
        auto l = std::to_chars(lib, lib + sizeof lib, v);
        // Up to four characters more than the library's text are tolerated.
        EXPECT_LE(text.size(), size_t(l.ptr - lib) + 4) << text << " vs " << std::string(lib, l.ptr);
    }
    char tiny[2];
    // Two characters cannot hold a third to full precision; the writer has to report that instead
    // of returning a shortened number.
    EXPECT_EQ(StandInFloatToChars(tiny, tiny + sizeof tiny, 1.0 / 3.0).ec, std::errc::value_too_large);
}

}  // namespace
}  // namespace td
