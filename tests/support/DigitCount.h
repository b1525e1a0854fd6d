#pragma once
// The digits of a reading measured against the text it should give (for
// the OCR tests and benchmark).
#include <cstddef>
#include <string>
#include <vector>

struct TDigitCount {
    size_t Digits = 0;   // of the expected text
    size_t Wrong = 0;    // read as another digit, or a digit read beside a number where there is none
    size_t Unread = 0;   // left out, or given as something other than a digit
};

// Where a wrong digit stands: the offset of the read digit, and of the
// expected character it stands against (or, for a digit read where the
// expected text has none, of the expected character after it).
struct TWrongDigit {
    size_t Expected = 0;
    size_t Read = 0;
};

// The two texts (8-bit, one character a byte) aligned character by
// character, the most characters matched, and each expected digit judged
// by what stands against it. wrong, when given, receives each wrong digit,
// in the order of the texts.
TDigitCount DigitErrors(const std::string& expected, const std::string& read, std::vector<TWrongDigit>* wrong = nullptr);
