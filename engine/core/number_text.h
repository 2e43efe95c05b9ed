// Decimal numbers to and from text the same way in every build: std::from_chars / std::to_chars
// where the C++ library has them for floating point (the desktop's), and a stand-in over
// strtod / snprintf that reads the same shapes where it does not (the web build's older library).
#pragma once
#include <charconv>

namespace td {

// As std::from_chars for floating point: reads the longest number at the front of
// [first, last) ("-" optional, digits with a point, an exponent; "inf" and "nan").
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value,
                                      std::chars_format format = std::chars_format::general);
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value,
                                      std::chars_format format = std::chars_format::general);
// As std::to_chars(first, last, value): the shortest text that reads back as value.
std::to_chars_result FloatToChars(char* first, char* last, double value);

// The stand-ins themselves, in every build so that the tests hold them to the library's.
std::from_chars_result StandInFloatFromChars(const char* first, const char* last, double& value,
                                             std::chars_format format = std::chars_format::general);
std::from_chars_result StandInFloatFromChars(const char* first, const char* last, float& value,
                                             std::chars_format format = std::chars_format::general);
std::to_chars_result StandInFloatToChars(char* first, char* last, double value);

}  // namespace td
