// Guards for text that comes from outside the program (asset files, stores, scripts, options):
// the checks every reader runs before it trusts a text, and the UTF-8 repair applied before
// such text reaches a JSON writer or the log. The limits themselves are listed in docs/assets.md.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace td {

// Nesting of arrays and objects in any JSON asset file: deep enough for every real file, shallow
// enough that nothing reading the value recursively can run out of stack.
constexpr size_t kMaxJsonNesting = 256;

// Checks a JSON text before it is parsed: no NUL byte (the reader would stop there and take the
// rest as missing) and no nesting deeper than maxDepth. Returns "" or the problem with its line
// ("line 3: a NUL byte"). Strings are skipped, so brackets inside them do not count.
std::string CheckJsonText(std::string_view text, size_t maxDepth = kMaxJsonNesting);

bool IsValidUtf8(std::string_view text);
// The text with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);
// The text cut to at most maxBytes (on a character boundary) with "..." added when it was cut.
std::string Abbreviate(std::string_view text, size_t maxBytes);

// A finite decimal number ("1.5", "-3", "2e2"): no "inf", "nan", hex, nor a value that
// overflows a double. The whole text must be the number.
bool ParseFiniteNumber(std::string_view text, double& out);

}  // namespace td
