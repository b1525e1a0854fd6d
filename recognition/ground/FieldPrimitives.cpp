#include "ground/FieldPrimitives.h"

#include "ground/OcrPatterns.h"
#include "regex/WkRegExpr.h"

#include "KivText.h"
#include "KivUtils.h"

#include <limits>

const char* const CnpjPattern =
    "([0-9oO°l|TiI]{2}(\\.|\\,| )?)([0-9oO°l|TiI]{3}(\\.|\\,| )?)([0-9oO°l|TiI]{3}([^a-zA-Z0-9TiI]{1,2})?)([0-9oO°l|TiI]{4}([^a-eg-zA-Z0-9TiI])?)([0-9oO°l|TiI]{2})";
const char* const CeiPattern =
    "([0-9oO°l|]{2}[\\.|\\,]{0,1}[0-9oO°l|]{3}[\\.|\\,]{0,1}[0-9oO°l|]{5}[^a-zA-Z0-9]{0,1}[0-9oO°l|]{2})";
const char* const NitPattern =
    "([0-9oO°l|TiI]{3}[\\.|\\,]{0,1}[0-9oO°l|TiI]{5}[\\.|\\,]{0,1}[0-9oO°l|TiI]{2}[^a-zA-Z0-9]{0,1}[0-9oO°l|TiI]{1})";
const char* const CpfPattern =
    "([0-9oO°l|]{3}(\\.|\\,)?)+([0-9oO°l|]{3}(\\.|\\,)?)+([0-9oO°l|]{3}([^a-zA-Z0-9]))([0-9oO°l|]{2})";
const char* const DatePattern =
    "([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4})";
const char* const AmountPattern =
    "([0-9oO°l|]{1,3}([\\.\\,][0-9oO°l|]{3})*|[0-9oO°l|]+)([,.][0-9oO°l|]{1,2}[^0-9oO°l|])";

std::string RegexGroup(std::string_view regex, std::string_view text, int occurrence, int group) {
    return RegExprMatch(regex, text, occurrence, group);
}

namespace {

std::string ExtractShape(const char* pattern, std::string_view text, int n) {
    return OcrLettersToDigits(RegExprMatch(pattern, text, n, 0), false);
}

}  // namespace

std::string ExtractCnpj(std::string_view text, int n) {
    std::string found = ExtractShape(CnpjPattern, text, n);
    const std::string digits = OnlyDigits(found);
    std::string rebuilt;
    if (digits.empty() || !CheckCNPJ(digits, rebuilt)) return {};
    return found;
}

std::string ExtractCei(std::string_view text, int n) { return ExtractShape(CeiPattern, text, n); }
std::string ExtractNit(std::string_view text, int n) { return ExtractShape(NitPattern, text, n); }
std::string ExtractCpf(std::string_view text, int n) { return ExtractShape(CpfPattern, text, n); }
std::string ExtractDate(std::string_view text, int n) { return ExtractShape(DatePattern, text, n); }

std::string ExtractValue(std::string_view text, int n, std::string_view pattern) {
    const std::string own = pattern.empty() ? std::string(AmountPattern) : std::string(pattern);
    return OcrLettersToDigits(RegExprMatch(own, text, n, 0), false);
}

Currency AmountOfDigits(std::string_view digits) {
    if (digits.empty() || digits.size() > 18) return 0;
    int64_t cents = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        cents = cents * 10 + (c - '0');
    }
    if (cents > std::numeric_limits<int64_t>::max() / 100) return 0;
    return cents * 100;
}

Currency AmountOfValue(std::string_view text) {
    std::string digits = OnlyDigits(std::string(text));
    const size_t lastDigit = text.find_last_of("0123456789");
    if (lastDigit != std::string_view::npos && lastDigit >= 2) {
        const char sep = text[lastDigit - 1];
        const char before = text[lastDigit - 2];
        if ((sep == ',' || sep == '.') && before >= '0' && before <= '9') digits += '0';
    }
    return AmountOfDigits(digits);
}

namespace {

// Whether every character of word becomes exactly one piece of its
// OCR-tolerant pattern (a class, or one literal byte) and at least two are
// not blanks, for a word that gets variants. Then every match of the pattern
// holds a non-blank byte, so only whether a match exists counts.
bool IsPlainOcrWord(std::string_view word) {
    if (word.size() < 5 || word.size() > 44) return false;
    int nonBlank = 0;
    for (char c : word) {
        const bool onePiece = IsAsciiAlphaNum(c) || static_cast<unsigned char>(c) >= 0x80 ||
                              std::string_view(" -/,:;'\"=<>!@#%&_~`").find(c) != std::string_view::npos;
        if (!onePiece) return false;
        if (c != ' ') ++nonBlank;
    }
    return nonBlank >= 2;
}

// Whether BuildOcrRegex(word, 0, true) matches somewhere in text, for a plain
// word, decided by scans that can skip most of the text:
// - a variant changes one piece only, so every match holds an untouched first
//   or second half of the word: when neither half matches, nothing does;
// - the variant with the first character wild matches exactly where the rest
//   of the word matches after the first byte of the text; the whole word and
//   the other variants all begin with the first character's class.
bool PlainOcrWordFound(std::string_view word, std::string_view text) {
    const size_t half = word.size() / 2;
    const std::string halves = "(?:" + BuildOcrRegex(word.substr(0, half), 0, false) + ")|(?:" +
                               BuildOcrRegex(word.substr(half), 0, false) + ")";
    if (!ExecRegExpr(halves, text)) return false;
    std::string others = BuildOcrRegex(word, 0, false);
    for (int j = 2; j <= static_cast<int>(word.size()); ++j) {
        others += '|';
        others += BuildOcrRegex(word, j, false);
    }
    if (ExecRegExpr(others, text)) return true;
    return text.size() > 1 && ExecRegExpr(BuildOcrRegex(word.substr(1), 0, false), text.substr(1));
}

// The upper case of the text, kept per thread for the next call: the
// classifier scores many keyword lists against the same text in a row.
const std::string& UpperCaseOf(std::string_view text) {
    struct Memo {
        std::string text;
        std::string upper;
    };
    thread_local Memo memo;
    if (memo.text.size() != text.size() || memo.text != text || memo.upper.size() != text.size()) {
        memo.text.assign(text);
        memo.upper = AnsiUpperCase(text);
    }
    return memo.upper;
}

}  // namespace

int KeywordScore(const std::vector<std::string>& keywords, std::string_view text) {
    int score = 0;
    const std::string* upper = nullptr;
    for (const std::string& k : keywords) {
        if (k.empty()) continue;
        if (k.front() == '\\') {
            if (!Trim(RegExprMatch(std::string_view(k).substr(1), text, 0, 0)).empty()) score += 2;
            continue;
        }
        if (!upper) upper = &UpperCaseOf(text);
        if (upper->find(k) != std::string::npos) {
            score += 1;
        } else if (IsPlainOcrWord(k) ? PlainOcrWordFound(k, text)
                                     : !Trim(RegExprMatch(BuildOcrRegex(k, 0, true), text, 0, 0)).empty()) {
            score += 1;
        }
    }
    return score;
}
