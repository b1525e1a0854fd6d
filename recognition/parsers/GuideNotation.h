#pragma once
// The shared vocabulary of the payment-guide parse routines: the common start
// of every routine, the texts a step reads (the text, the joined text, the
// squeezed text), OCR-tolerant literals, matches and groups, look-alike
// repair, and the date, month and amount conversions. Nothing here throws:
// a missing match is an empty text, a date or amount that cannot be formed
// is 0.
//
// The number shapes shared with the field primitives (CnpjPattern,
// CeiPattern, NitPattern, CpfPattern, DatePattern, AmountPattern) come from
// ground/FieldPrimitives.h, included here; MonthYearPattern is added below.
#include <string>
#include <string_view>

#include "KivDate.h"
#include "KivTypes.h"
#include "ground/FieldPrimitives.h"
#include "ground/RecognitionTypes.h"

// mm?yyyy with look-alike digits, 3 groups: "([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4})"
// (defined with the declaration steps, which share it).
extern const char* const MonthYearPattern;

namespace guide {

// Every guide routine starts here: the record cleared, its kind set.
void StartGuide(TGuia& guia, uint8_t kind);

// The text with every line feed and then every carriage return removed.
std::string Joined(std::string_view text);
// The joined text with every blank (code 32) removed as well.
std::string Squeezed(std::string_view text);

// The OCR-tolerant pattern of a literal (no wildcard position, no variants);
// "(", "|", "/", ":" pass through, so Ocr("(Totais)") is one group.
std::string Ocr(std::string_view literal);

// Group n of the k-th match (k from 1) of pattern in text; empty when there
// are fewer than k matches, the group took no part or the pattern is unusable.
std::string Group(std::string_view pattern, std::string_view text, int n, int k = 1);
// The whole k-th match (group 0).
std::string Whole(std::string_view pattern, std::string_view text, int k = 1);

// Look-alike letters turned into digits (OcrLettersToDigits, letters not kept).
std::string Repaired(std::string_view s);
// The digits of s only (OnlyDigits); no repair.
std::string Digits(std::string_view s);
// Characters index..index+count-1 (1-based) read as an integer; 0 when empty,
// not numeric or beyond the 32-bit range.
int NumberAt(std::string_view s, int index, int count);

// A date, or 0 when day, month or year is out of range.
TDateTime DateOrZero(int year, int month, int day);
// ddmmyyyy: day = characters 1-2, month 3-4, year 5-8.
TDateTime DateOfDigits(std::string_view s);
// dd?mm?yyyy with any separators: day = characters 1-2, month 4-5, year 7-10.
TDateTime DateByPositions(std::string_view s);
// The last day of the month, or 0 when the month does not exist.
TDateTime MonthEnd(int year, int month);
// mmyyyy: month = characters 1-2, year 3-6.
TDateTime MonthEndOfDigits(std::string_view s);
// mm?yyyy: month = characters 1-2, year 4-7.
TDateTime MonthEndByPositions(std::string_view s);
// The last day of the month before the one of a ddmmyyyy digit string
// (month = characters 3-4, year 5-8); 0 when that month does not exist.
TDateTime PreviousMonthEndOfDigits(std::string_view s);

// A digit string read as cents ("123456" is 1,234.56), 64-bit; 0 when it is
// empty or not all digits.
Currency AmountOfDigitText(std::string_view s);
// The n-th (from 0) amount-shaped piece of text (ExtractValue, with the
// caller's pattern when given) read by AmountOfValue: its digits as cents,
// except that a single decimal counts as tenths ("12,5" is 12.50).
Currency NthAmount(std::string_view text, int n, std::string_view pattern = {});

// The month-name look-up: the number (1-12) of the first long month name
// that, upper-cased, equals the beginning of s after symbol look-alikes are
// turned into letters (digits not kept) and upper-casing. With chars > 0 only
// the first `chars` characters of the name and of s are compared. 0 when no
// name is equal.
int MonthOfName(std::string_view s, int chars = 0);

// Taxpayer numbers as read: x itself when its CNPJ (CPF) check digits are
// right, else empty; the empty text stays empty.
std::string CheckedCnpj(const std::string& x);
std::string CheckedCpf(const std::string& x);
// Empty when the number's digits are all zero (such a number names nobody),
// else the number as it stands.
std::string NotAllZero(const std::string& number);

}  // namespace guide
