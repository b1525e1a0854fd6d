#pragma once
// Field primitives of the recognition engine: one group of one match, the
// numbers of a given shape in OCR-prone text, amounts, and keyword scoring.
// None of them throws; a pattern that does not compile is no match.
#include "ground/RecognitionTypes.h"

#include <string>
#include <string_view>
#include <vector>

// Group `group` (0 = whole match) of match number `occurrence` (from 0) of
// regex in text; empty when absent or when the group took no part.
std::string RegexGroup(std::string_view regex, std::string_view text, int occurrence, int group);

// The N-th (from 0) number of the routine's shape in text, look-alike letters
// turned into digits, separators kept ("12.345.678/0001-95"); empty when none.
// ExtractCnpj also requires the CNPJ check digits of match N to be right.
std::string ExtractCnpj(std::string_view text, int n);
std::string ExtractCei(std::string_view text, int n);
std::string ExtractNit(std::string_view text, int n);
std::string ExtractCpf(std::string_view text, int n);
std::string ExtractDate(std::string_view text, int n);
// An amount with 1 or 2 decimals, including the one character that follows
// the decimals ("1.234,56 "); a non-empty pattern replaces the built-in one.
std::string ExtractValue(std::string_view text, int n, std::string_view pattern = {});

// A number that a parse routine takes as a CNPJ or CPF taxpayer, given as
// found (punctuated or digits only): unchanged when its digits are fourteen
// with valid CNPJ check digits or eleven with valid CPF check digits, empty
// when they are fourteen or eleven and the check fails. Any other number
// passes unchanged: it is no CNPJ or CPF, and other registrations have check
// rules of their own. A wrong taxpayer is worse than none: an empty number
// leaves the record incomplete, so the engine reads the page again.
std::string CheckedTaxpayer(const std::string& number);

// The built-in shapes (for parsers that join them into longer patterns).
extern const char* const CnpjPattern;
extern const char* const CeiPattern;
extern const char* const NitPattern;
extern const char* const CpfPattern;
extern const char* const DatePattern;
extern const char* const AmountPattern;

// A string of digits read as cents ("123456" is 1,234.56), in 64 bits;
// 0 when it is not a whole number or does not fit.
Currency AmountOfDigits(std::string_view digits);
// An amount as found by ExtractValue (or any text holding one): its digits as
// cents, except that one decimal after the last "," or "." counts as tenths
// ("12,5" is 12.50).
Currency AmountOfValue(std::string_view text);

// Score of a keyword list against a text: +2 for a "\pattern" keyword whose
// match is not blank, +1 for a keyword found in the upper-cased text, else +1
// when its OCR-tolerant pattern (with variants) matches something not blank.
int KeywordScore(const std::vector<std::string>& keywords, std::string_view text);
