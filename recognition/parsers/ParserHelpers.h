#pragma once
// Small text helpers shared by the declaration parse routines (federal,
// state, payroll, regional, closing report, SEFIP). A routine file brings
// them into its own anonymous namespace with using-declarations, so they
// hide any same-named helper of another area.
#include <initializer_list>
#include <string>
#include <string_view>

#include "KivDate.h"
#include "KivText.h"
#include "KivUtils.h"
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"
#include "parsers/DeclarationSteps.h"
#include "regex/WkRegExpr.h"

namespace declhelp {

// The OCR-tolerant pattern of a literal (no wildcard position, no variants).
inline std::string Ocr(std::string_view w) { return BuildOcrRegex(w, 0, false); }
// Look-alike letters turned into digits, letters not kept.
inline std::string Repaired(std::string_view s) { return OcrLettersToDigits(s, false); }
// The digits of s after look-alike repair.
inline std::string DigitsOf(std::string_view s) { return OnlyDigits(Repaired(s)); }
// Group `group` of the match number `occurrence` (RegexGroup's counting).
inline std::string Group(const std::string& pattern, const std::string& text, int group, int occurrence = 0) {
    return RegexGroup(pattern, text, occurrence, group);
}
// s read as an integer, 0 when it is not one.
inline int ValueOf(const std::string& s) { return StrToIntDef(s, 0); }
inline bool Contains(const std::string& text, const char* tag) { return text.find(tag) != std::string::npos; }
inline std::string SpacesRemoved(std::string s) {
    std::erase(s, ' ');
    return s;
}
// mmyyyy digits as the month's last day (0 when that month does not exist).
inline TDateTime MonthEndOfMmYyyy(const std::string& s) { return MonthEnd(ValueOf(Copy(s, 3, 4)), ValueOf(Copy(s, 1, 2))); }

// A digit, a look-alike, or a digit the OCR could not read, which it writes
// as "?". A period rule that finds its place holding an unread digit gives
// no period rather than falling back to another reading.
inline constexpr const char* DigitOrUnread = "[0-9oO°l|?]";
using ::HasUnread;

// Group `group` of the first match of `pattern`, given only when no unread
// place lies in it or beside it (across up to two blanks or separators):
// "12345- ?" is a registration with its last place unread, and the shorter
// run the pattern finds in it ("123" "4" "5") is no number of the document.
// Empty when there is no match or the number is cut short.
inline std::string WholeNumberGroup(const std::string& pattern, const std::string& text, int group) {
    TRegExpr r(pattern);
    if (!r.Exec(text) || r.MatchPos(group) < 1) return {};
    const std::string number = r.Match(group);
    if (HasUnread(number)) return {};
    const std::string& in = r.InputString();
    const auto unreadWithin2 = [&in](size_t at, int step) {
        for (int k = 0; k < 3 && at < in.size(); ++k, at += step) {
            if (in[at] == '?') return true;
            if (std::string_view(" -./,").find(in[at]) == std::string_view::npos) return false;
        }
        return false;
    };
    const size_t begin = static_cast<size_t>(r.MatchPos(group) - 1);
    const size_t end = begin + number.size();
    if (unreadWithin2(end, 1) || (begin > 0 && unreadWithin2(begin - 1, -1))) return {};
    return number;
}

// True when the stretch a pattern's lazy gap passed over, between a label and
// the field it wanted, holds a digit or an unread place: the field was there
// but damaged ("?023", "042024" for "04/2024", "25 123.456-7"), and the match
// went on to a later number of the document.
inline bool SkippedNumber(std::string_view gap) { return gap.find_first_of("0123456789?") != std::string_view::npos; }

// Group `group` of the first match of `pattern`, or nothing when one of its
// lazy gaps (groups `gaps`) holds what `damaged` finds there (SkippedNumber,
// HasUnread): the field after the label was printed but damaged, and the
// match went on to a later number of the page.
template <class Damaged>
std::string GroupPastIntactGaps(const std::string& pattern, const std::string& text, int group,
                                std::initializer_list<int> gaps, Damaged damaged) {
    TRegExpr r(pattern);
    if (!r.Exec(text)) return {};
    for (const int gap : gaps)
        if (damaged(r.Match(gap))) return {};
    return r.Match(group);
}

// WholeNumberGroup, also empty when the number is glued to a mark the OCR
// writes for a lost 1 or 7 ("[23456789" for "123456789"; "+" for a 1 crossed
// by a speck): such a number was cut short.
inline std::string UncutNumberGroup(const std::string& pattern, const std::string& text, int group) {
    const std::string number = WholeNumberGroup(pattern, text, group);
    if (number.empty()) return {};
    TRegExpr r(pattern);
    r.Exec(text);
    const std::string& in = r.InputString();
    const size_t begin = static_cast<size_t>(r.MatchPos(group) - 1);
    const size_t end = begin + number.size();
    constexpr std::string_view standIns = "[]{}!\\+";
    if ((begin > 0 && standIns.find(in[begin - 1]) != std::string_view::npos) ||
        (end < in.size() && standIns.find(in[end]) != std::string_view::npos))
        return {};
    return number;
}

}  // namespace declhelp
