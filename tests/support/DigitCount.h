#pragma once
// The digits of a reading measured against the text it should give (for
// the OCR tests and benchmark).
#include <cstddef>
#include <string>

struct TDigitCount {
    size_t Digits = 0;   // of the expected text
    size_t Wrong = 0;    // read as another digit, or a digit read beside a number where there is none
    size_t Unread = 0;   // left out, or given as something other than a digit
};

// The two texts (8-bit, one character a byte) aligned character by
// character at their least edit distance, and each expected digit judged
// by what stands against it.
TDigitCount DigitErrors(const std::string& expected, const std::string& read);
