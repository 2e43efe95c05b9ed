// The arithmetic of a number gate: what the player's number becomes when it runs through a gate
// with a sign ("+", "-", "x", "/") and an operand (a decimal integer or "?"). Numbers are 32-bit;
// a result past the 32-bit range stops at its end (a doubled huge crowd stays huge instead of
// turning negative and ending the run); dividing by 0 gives 0. A "+?" gate adds a random integer
// from randMin (inclusive) to randMax (exclusive); any other sign with "?" multiplies by a random
// factor from 1.2 to 3, cut toward zero.
#pragma once
#include <string>

namespace td {

struct GateResult {
    int value = 0;        // the new number
    int operand = 0;      // the operand read (0 for "?")
    bool random = false;  // the operand was "?"
    bool valid = true;    // false: the operand is not a number (the number is left as it was)
};

GateResult ApplyGate(int number, const std::string& sign, const std::string& operand, int randMin,
                     int randMax);

// Reads a whole decimal integer (optional sign); false for anything else.
bool ParseDecimal(const std::string& text, int& out);

}  // namespace td
