/*
 * Builds regexes that tolerate OCR misreadings of a word, and repairs text the other way by
 * mapping look-alike glyphs to digits or letters. LetterClass and DigitClass give each character's
 * class, which BuildOcrRegex joins with an optional white-space suffix and, for words of 5 to 44
 * characters, one-wildcard alternatives. TOcrTextIndex's class table parses these same class
 * texts, so the regex search and the bit index agree. The remaining helpers judge whether OCR
 * output reads as plain text and normalise names.
 */
#include "ground/OcrPatterns.h"

#include "KivText.h"
#include "KivUtils.h"

namespace {

// Pattern class of a letter, by its upper-case form.
std::string LetterClass(char upper) {
    // TOcrTextIndex's table reads membership up to the first unescaped ']' and one digit after the
    // comma as the repeat count, so every entry must keep the "[...]" or "[...]{1,n}" shape with n
    // below 10.
    switch (upper) {
        case 'A': return "[aAáÁâÂãÃäàÀåÅ]";
        case 'B': return "[8EIiIíÍlL1|:›bBß]{1,3}";
        case 'C': return "[cCçÇ¢]";
        case 'D': return "[dDÐ]";
        case 'E': return "[eEéÉêÊèÈëË]";
        case 'F': return "[fF|=ÍI]{1,2}";
        case 'H': return "[hHIiIíÍlL1|-]{1,3}";
        case 'I': return "[iIíÍlL1|¡ìÌîÎïÏ]";
        case 'J': return "[jJ\\]]";
        case 'K': return "[kKlI|<‹]{1,2}";
        case 'L': return "[iIíÍlL1|_]{1,2}";
        case 'M': return "[mM|vV|I]{1,3}";
        case 'N': return "[rnNñÑI|1\\\\]{1,3}";
        case 'O': return "[oO°óÓòÒôÔõÕ0QøðØöÖ]";
        case 'P': return "[pPF']{1,2}";
        case 'S': return "[sS5]";
        case 'T': return "[tTrR]";
        case 'U': return "[uUúÚùÙûÛüÜ]";
        case 'V': return "[vV\\/]{1,2}";
        case 'X': return "[xX><×)(]{1,2}";
        case 'Y': return "[yYýÝ]";
        // Letters with no entry (G, Q, R, W, Z) match just their two cases; for example 'G' gives
        // "[gG]".
        default: return std::string{'[', static_cast<char>(upper - 'A' + 'a'), upper, ']'};
    }
}

std::string DigitClass(char d) {
    // Only 0, 1, 5 and 8 are widened; any other digit is a one-member class.
    switch (d) {
        case '0': return "[oO°óÓôÔõÕ0Qø]";
        case '1': return "[iIíÍlL1|]";
        case '5': return "[sS5]";
        case '8': return "[bB8]";
        default: return std::string{'[', d, ']'};
    }
}

// Appended after every piece, blanks of the word included, so one stray space or line break
// between glyphs still matches.
constexpr const char* kBlankSuffix = "[\\s]?";

}  // namespace

std::string OcrCharClass(char c) {
    if (c >= 'a' && c <= 'z') return LetterClass(static_cast<char>(c - 'a' + 'A'));
    if (c >= 'A' && c <= 'Z') return LetterClass(c);
    if (c >= '0' && c <= '9') return DigitClass(c);
    return {};
}

// Kept parallel to OcrLookAlikeLetters, index by index. Every sequence is replaced across the
// whole text before single symbols are mapped, so a '|' inside "|V|" becomes part of 'm', not 'l'.
const char* const OcrLookAlikes[OcrLookAlikeCount] = {
    "\\/", "l<", "I<", "|<", "|‹", "|-l", "l-|", "l-l", "|-|", "|=",
    "|v|", "|V|", "lVl", "lVI", "IVl", "|VI", "IV|", "lV|", "|Vl", "|_",
    "I_", "|1", "I1", "|\\|", "><", ")(", "l:›", "I›", "F'",
};
const char OcrLookAlikeLetters[OcrLookAlikeCount] = {
    'v', 'k', 'k', 'k', 'k', 'h', 'h', 'h', 'h', 'f',
    'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 'm', 'l',
    'l', 'n', 'n', 'n', 'x', 'x', 'b', 'b', 'P',
};

std::string BuildOcrRegex(std::string_view word, int pos, bool variants) {
    std::string result(word);
    std::string w = RemoveAccents(std::string(word));
    // pos marks a character of the accent-folded copy; values outside 1..size are ignored.
    if (pos > 0 && pos <= static_cast<int>(w.size())) w[pos - 1] = '.';
    std::string p;
    p.reserve(w.size() * 20);
    for (char c : w) {
        if (IsAsciiAlphaNum(c)) {
            p += OcrCharClass(c);
        } else if (c != ' ') {
            p += c;
        }
        p += kBlankSuffix;
    }
    // An empty word leaves p empty, so the result is the empty word itself.
    if (!p.empty()) result = std::move(p);
    const int len = static_cast<int>(word.size());
    // Only the top-level call (pos 0) adds variants, and the recursive calls pass false, so
    // alternatives are never nested. Example: a 5-letter word yields itself plus five
    // alternatives, each with one '.' in turn.
    if (pos == 0 && variants && len >= 5 && len <= 44) {
        for (int j = 1; j <= len; ++j) {
            result += '|';
            result += BuildOcrRegex(word, j, false);
        }
    }
    return result;
}

std::string OcrLettersToDigits(std::string_view text, bool keepLetters) {
    std::string out(text);
    for (char& c : out) {
        switch (c) {
            // These four glyphs become digits even with keepLetters; the letters below are
            // converted only without it.
            case '|': case 'í': c = '1'; break;
            case '°': case 'ø': c = '0'; break;
            default:
                if (keepLetters) break;
                switch (c) {
                    case 'I': case 'i': case 'l': c = '1'; break;
                    case 'O': case 'o': c = '0'; break;
                    case 'T': c = '7'; break;
                    case 'z': c = '2'; break;
                    default: break;
                }
        }
    }
    return out;
}

std::string OcrSymbolsToLetters(std::string_view text, bool keepDigits) {
    std::string out(text);
    // Sequences are replaced first, in table order, over the whole text; only then are single
    // symbols and digits mapped.
    for (int k = 0; k < OcrLookAlikeCount; ++k) {
        out = StringReplace(out, OcrLookAlikes[k], std::string(1, OcrLookAlikeLetters[k]), rfReplaceAll);
    }
    for (char& c : out) {
        switch (c) {
            case ']': case '¡': c = 'j'; break;
            case '|': c = 'l'; break;
            case '¢': c = 'c'; break;
            case '×': c = 'x'; break;
            default:
                if (keepDigits) break;
                switch (c) {
                    case '0': c = 'o'; break;
                    case '1': c = 'l'; break;
                    case '2': c = 'z'; break;
                    case '5': c = 's'; break;
                    case '7': case '?': c = 'T'; break;
                    default: break;
                }
        }
    }
    return out;
}

bool IsAsciiAlphaNum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsPlainTextChar(char c) {
    if (IsAsciiAlphaNum(c)) return true;
    switch (c) {
        case ' ': case '.': case ',': case ';': case ':': case '-': case '/': case '(': case ')': return true;
        default: return false;
    }
}

bool HasStopWord(std::string_view s) {
    const std::string lower = LowerCase(s);
    // Stop words count only with a blank on each side, so one at the very start or end of s is not
    // found.
    for (const char* stop : {" de ", " da ", " em ", " para ", " com "}) {
        if (lower.find(stop) != std::string::npos) return true;
    }
    return false;
}

bool HasPlainCharacters(std::string_view s) {
    if (s.empty()) return false;
    size_t plain = 0;
    for (char c : s) plain += IsPlainTextChar(c) ? 1 : 0;
    // other is everything not plain, so the 30% cap is the stricter test: 7 plain characters of 10
    // pass, but 6 of 10 fail (other 40 > 30).
    const size_t other = s.size() - plain;
    // plain / length >= 0.6 and other / length <= 0.3, in exact integer arithmetic
    return plain * 10 >= s.size() * 6 && other * 10 <= s.size() * 3;
}

// Either failing test marks the text garbled, so a short clean line with no stop word counts as
// garbled too.
bool IsGarbledText(std::string_view s) { return !HasPlainCharacters(s) || !HasStopWord(s); }

std::string FoldAccents(std::string_view s) { return RemoveAccents(std::string(s)); }

// Gives one form for comparing names regardless of case, surrounding blanks and accents.
std::string NormalizeName(std::string_view s) { return FoldAccents(Trim(AnsiUpperCase(s))); }
