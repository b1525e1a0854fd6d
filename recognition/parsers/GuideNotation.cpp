/*
 * Thin wrappers over the text, regex and date utilities that turn every failure into an empty text
 * or 0 instead of an exception. The date readers take fixed 1-based positions out of a string and
 * pass the numbers to DateOrZero, so any missing or malformed part yields 0; the month-end readers
 * go through MonthEnd the same way.
 */
#include "parsers/GuideNotation.h"

#include "KivText.h"
#include "KivUtils.h"
#include "ground/OcrPatterns.h"

namespace guide {

void StartGuide(TGuia& guia, uint8_t kind) {
    ClearGuia(guia);
    guia.TipoGuia = kind;
}

std::string Joined(std::string_view text) {
    std::string s(text);
    std::erase(s, '\n');
    std::erase(s, '\r');
    return s;
}

std::string Squeezed(std::string_view text) {
    std::string s = Joined(text);
    std::erase(s, ' ');
    return s;
}

std::string Ocr(std::string_view literal) { return BuildOcrRegex(literal, 0, false); }

std::string Group(std::string_view pattern, std::string_view text, int n, int k) {
    // RegexGroup counts matches from 0, hence k - 1; a k below 1 is rejected here first.
    if (k < 1) return {};
    return RegexGroup(pattern, text, k - 1, n);
}

std::string Whole(std::string_view pattern, std::string_view text, int k) { return Group(pattern, text, 0, k); }

std::string Repaired(std::string_view s) { return OcrLettersToDigits(s, false); }

std::string Digits(std::string_view s) { return OnlyDigits(s); }

int NumberAt(std::string_view s, int index, int count) { return StrToIntDef(Copy(s, index, count), 0); }

TDateTime DateOrZero(int year, int month, int day) {
    // When TryEncodeDate fails, 0 is returned, not whatever it left in d.
    TDateTime d = 0;
    return TryEncodeDate(year, month, day, d) ? d : 0;
}

// "25122023" gives day 25, month 12, year 2023.
TDateTime DateOfDigits(std::string_view s) { return DateOrZero(NumberAt(s, 5, 4), NumberAt(s, 3, 2), NumberAt(s, 1, 2)); }

TDateTime DateByPositions(std::string_view s) {
    // "25/12/2023" reads 25 at 1-2, 12 at 4-5 and 2023 at 7-10; the separators are skipped,
    // whatever they are.
    return DateOrZero(NumberAt(s, 7, 4), NumberAt(s, 4, 2), NumberAt(s, 1, 2));
}

TDateTime MonthEnd(int year, int month) {
    const TDateTime first = DateOrZero(year, month, 1);
    return first == 0 ? 0 : LastDayOfMonth(first);
}

TDateTime MonthEndOfDigits(std::string_view s) { return MonthEnd(NumberAt(s, 3, 4), NumberAt(s, 1, 2)); }

TDateTime MonthEndByPositions(std::string_view s) { return MonthEnd(NumberAt(s, 4, 4), NumberAt(s, 1, 2)); }

TDateTime PreviousMonthEndOfDigits(std::string_view s) {
    const int year = NumberAt(s, 5, 4);
    const int month = NumberAt(s, 3, 2);
    if (DateOrZero(year, month, 1) == 0 || (year == 1 && month == 1)) return 0;   // no month before January of year 1
    // "15032024" steps from 1 March 2024 back one month and returns 29 February 2024.
    return LastDayOfMonth(IncMonth(DateOrZero(year, month, 1), -1));
}

Currency AmountOfDigitText(std::string_view s) { return AmountOfDigits(s); }

Currency NthAmount(std::string_view text, int n, std::string_view pattern) {
    return AmountOfValue(ExtractValue(text, n, pattern));
}

int MonthOfName(std::string_view s, int chars) {
    const std::string subject = AnsiUpperCase(OcrSymbolsToLetters(s, false));
    for (int i = 1; i <= 12; ++i) {
        std::string name = AnsiUpperCase(LongMonthNames[i]);
        if (chars > 0) name = Copy(name, 1, chars);
        // The first name that matches wins. A name longer than the subject never matches, because
        // Copy then returns fewer characters.
        if (Copy(subject, 1, static_cast<int>(name.size())) == name) return i;
    }
    return 0;
}

std::string CheckedCnpj(const std::string& x) {
    std::string again;
    CheckCNPJ(x, again);
    // x is kept only when the digits CheckCNPJ writes back equal x.
    return Digits(again) == x ? x : std::string();
}

std::string CheckedCpf(const std::string& x) {
    std::string again;
    CheckCPF(x, again);
    return Digits(again) == x ? x : std::string();
}

std::string NotAllZero(const std::string& number) {
    // An empty or digitless number also finds no non-zero digit, so it gives empty.
    return Digits(number).find_first_not_of('0') == std::string::npos ? std::string() : number;
}

}  // namespace guide
