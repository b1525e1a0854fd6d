/*
 * Pulls typed values out of OCR-prone text and scores keyword lists against it. Each extractor
 * takes the Nth whole match of a fixed shape, then turns look-alike letters into digits, and
 * ExtractCnpj also drops a match whose digits fail the check. Amounts become a 64-bit integer
 * through AmountOfDigits, with AmountOfValue padding a single trailing decimal. KeywordScore mixes
 * raw regex keywords with OCR-tolerant ones. For the OCR-tolerant ones it keeps a per-thread memo
 * of the last text, its upper-cased copy, a lazily built bit index and per-keyword answers, so
 * lists scored one after another against the same text share that work.
 */
#include "ground/FieldPrimitives.h"

#include "ground/OcrPatterns.h"
#include "ground/OcrWordSearch.h"
#include "regex/WkRegExpr.h"

#include "KivText.h"
#include "KivUtils.h"

#include <limits>
#include <unordered_map>

// Each number shape lets look-alike glyphs stand for digits and lets separators be optional or
// misread, so the match keeps OCR noise that ExtractShape repairs afterwards.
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
    // The whole match with letters turned to digits; the separators stay in what is returned, and
    // only the check works on the bare digits.
    std::string found = ExtractShape(CnpjPattern, text, n);
    const std::string digits = OnlyDigits(found);
    std::string rebuilt;
    // rebuilt is only the out-parameter CheckCNPJ needs; an empty digit string or wrong check
    // digits give no CNPJ, and no later match is tried.
    if (digits.empty() || !CheckCNPJ(digits, rebuilt)) return {};
    return found;
}

std::string ExtractCei(std::string_view text, int n) { return ExtractShape(CeiPattern, text, n); }
std::string ExtractNit(std::string_view text, int n) { return ExtractShape(NitPattern, text, n); }
std::string ExtractCpf(std::string_view text, int n) { return ExtractShape(CpfPattern, text, n); }
std::string ExtractDate(std::string_view text, int n) { return ExtractShape(DatePattern, text, n); }

std::string ExtractValue(std::string_view text, int n, std::string_view pattern) {
    // An empty pattern means the built-in amount shape, whose match ends with the one non-digit
    // character after the decimals.
    const std::string own = pattern.empty() ? std::string(AmountPattern) : std::string(pattern);
    return OcrLettersToDigits(RegExprMatch(own, text, n, 0), false);
}

std::string CheckedTaxpayer(const std::string& number) {
    const std::string digits = OnlyDigits(number);
    std::string rebuilt;
    // Only lengths 14 and 11 are checked: 14 digits failing the CNPJ check give empty, while a
    // 12-digit number passes as given.
    if (digits.size() == 14 && !CheckCNPJ(digits, rebuilt)) return {};
    if (digits.size() == 11 && !CheckCPF(digits, rebuilt)) return {};
    return number;
}

Currency AmountOfDigits(std::string_view digits) {
    // At most 18 digits, so the loop cannot overflow int64, and any non-digit gives 0. Example:
    // "123456" builds cents 123456 and returns 12345600.
    if (digits.empty() || digits.size() > 18) return 0;
    int64_t cents = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        cents = cents * 10 + (c - '0');
    }
    // Guards the final multiplication by 100.
    if (cents > std::numeric_limits<int64_t>::max() / 100) return 0;
    return cents * 100;
}

Currency AmountOfValue(std::string_view text) {
    std::string digits = OnlyDigits(std::string(text));
    // lastDigit is searched in the original text, not in digits: a ',' or '.' just before it with
    // a digit before that means one decimal, so a zero is appended. Example: "12,5" gives digits
    // 125, text[2] is ',' and text[1] a digit, so 1250; "1.234,56 " has '5' before its last digit
    // and stays 123456.
    const size_t lastDigit = text.find_last_of("0123456789");
    if (lastDigit != std::string_view::npos && lastDigit >= 2) {
        const char sep = text[lastDigit - 1];
        const char before = text[lastDigit - 2];
        if ((sep == ',' || sep == '.') && before >= '0' && before <= '9') digits += '0';
    }
    return AmountOfDigits(digits);
}

namespace {

// The first match of BuildOcrRegex(k, 0, true) in text. A long word's
// pattern with all its variants can be too large for the engine to compile;
// then the alternatives are searched one by one: the first match of the whole
// is the leftmost, and among alternatives matching there the first listed.
std::string FirstOcrPatternMatch(const std::string& k, std::string_view text) {
    const std::string whole = BuildOcrRegex(k, 0, true);
    TRegExpr re(whole);
    // The whole pattern is used when it compiles, and also when the word is outside 5 to 44
    // characters, since then it carries no variants to split.
    if (re.IsValid() || k.size() < 5 || k.size() > 44) return RegExprMatch(whole, text, 0, 0);
    int bestPos = 0;
    std::string best;
    // j = 0 is the word as written and j = 1..size each one-wildcard variant, the same
    // alternatives BuildOcrRegex appends.
    for (int j = 0; j <= static_cast<int>(k.size()); ++j) {
        TRegExpr alt(BuildOcrRegex(k, j, false));
        if (!alt.IsValid()) return {};   // the word itself does not make a pattern
        if (alt.Exec(text) && (bestPos == 0 || alt.MatchPos(0) < bestPos)) {
            bestPos = alt.MatchPos(0);
            best = alt.Match(0);
        }
    }
    return best;
}

// What keyword scoring keeps about the text it last saw on this thread: the
// classifier scores many keyword lists against the same text in a row.
struct TextMemo {
    std::string text;
    std::string upper;
    TOcrTextIndex index;
    bool indexed = false;
    std::unordered_map<std::string, bool> found;   // OCR-tolerant pattern matched
};

TextMemo& MemoFor(std::string_view text) {
    // thread_local, so engines on different threads keep separate memos. The cheap size checks run
    // before the full comparison; a new text drops the index and every cached answer.
    thread_local TextMemo memo;
    if (memo.text.size() != text.size() || memo.text != text || memo.upper.size() != text.size()) {
        memo.text.assign(text);
        memo.upper = AnsiUpperCase(text);
        memo.indexed = false;
        memo.found.clear();
    }
    return memo;
}

// Whether the first match of the keyword's OCR-tolerant pattern (with its
// variants) holds more than blanks.
bool OcrPatternFound(TextMemo& memo, const std::string& k) {
    if (auto it = memo.found.find(k); it != memo.found.end()) return it->second;
    bool found;
    // Words the bit index can express are matched by it, the index being built once per text;
    // other words fall back to the regex search.
    if (TOcrTextIndex::Handles(k)) {
        if (!memo.indexed) {
            memo.index.Reset(memo.text);
            memo.indexed = true;
        }
        found = memo.index.Matches(k);
    } else {
        found = !Trim(FirstOcrPatternMatch(k, memo.text)).empty();
    }
    // Caps the cache: once it holds 4096 keywords it is emptied rather than grown.
    if (memo.found.size() >= 4096) memo.found.clear();
    memo.found.emplace(k, found);
    return found;
}

}  // namespace

int KeywordScore(const std::vector<std::string>& keywords, std::string_view text) {
    int score = 0;
    TextMemo* memo = nullptr;
    for (const std::string& k : keywords) {
        if (k.empty()) continue;
        // A leading backslash marks a raw regex keyword; it is stripped before matching and a hit
        // is worth 2.
        if (k.front() == '\\') {
            if (!Trim(RegExprMatch(std::string_view(k).substr(1), text, 0, 0)).empty()) score += 2;
            continue;
        }
        // The memo is fetched only once a plain keyword appears. k is searched in the upper-cased
        // text as given, so a direct hit needs k written in upper case; otherwise only the
        // OCR-tolerant search can count it.
        if (!memo) memo = &MemoFor(text);
        if (memo->upper.find(k) != std::string::npos || OcrPatternFound(*memo, k)) score += 1;
    }
    return score;
}
