/*
 * Byte-string utilities for Windows-1252 text. Case mapping and comparison read one set of tables
 * built on first use. The float formatters share one path: ToDecimal rounds a value to significant
 * digits, then FixedDigits or the general and exponent layouts place those digits. Format parses
 * %-directives and hands each argument to those formatters or to integer conversion. Converters
 * between Windows-1252, UTF-8 and UTF-16 share the strict DecodeUtf8 and the table for bytes
 * 0x80–0x9F. TStringList is a string list without objects, with a sorted mode, name=value lines
 * and delimited text, and SaveBytesToFile writes any bytes to a file.
 */
#include "KivText.h"

#include "KivTypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <limits>

// Default-constructed settings; Format reads their decimal and thousand separators on every float
// directive.
const TFormatSettings FormatSettings{};

namespace {

// Bytes 0x80–0xFF must index the tables as 128–255; a plain char may be signed and would index
// negatively.
inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

// ---- Windows-1252 case tables ----
struct CaseTables {
    // Byte-to-byte maps indexed by the unsigned byte; a byte without a case partner maps to
    // itself.
    unsigned char upper[256];
    unsigned char lower[256];
    // Primary sort weight: upper case with the accent folded away, so that
    // "á" sorts beside "a" as the system's linguistic compare does.
    unsigned char weight[256];
    // Starts from identity, then pairs the ASCII letters and the 0xE0–0xFE range (one code
    // skipped) with the codes 32 below, and adds the four pairs listed. weight is then copied from
    // upper, and bytes whose upper form falls in a fold range take that range's base letter.
    CaseTables() {
        for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
        for (int c = 'a'; c <= 'z'; ++c) { upper[c] = c - 32; lower[c - 32] = c; }
        for (int c = 0xE0; c <= 0xFE; ++c) {
            if (c == 0xF7) continue;
            upper[c] = c - 32;
            lower[c - 32] = c;
        }
        const int pairs[][2] = {{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
        for (auto& p : pairs) { upper[p[0]] = p[1]; lower[p[1]] = p[0]; }
        for (int i = 0; i < 256; ++i) weight[i] = upper[i];
        const struct { int from, to; char base; } folds[] = {
            {0xC0, 0xC5, 'A'}, {0xC7, 0xC7, 'C'}, {0xC8, 0xCB, 'E'}, {0xCC, 0xCF, 'I'},
            {0xD1, 0xD1, 'N'}, {0xD2, 0xD6, 'O'}, {0xD9, 0xDC, 'U'}, {0xDD, 0xDD, 'Y'},
            {0x8A, 0x8A, 'S'}, {0x8E, 0x8E, 'Z'}, {0x9F, 0x9F, 'Y'}};
        for (int i = 0; i < 256; ++i) {
            unsigned char u = upper[i];
            for (auto& f : folds)
                if (u >= f.from && u <= f.to) weight[i] = static_cast<unsigned char>(f.base);
        }
    }
};
// Function-local static: built once, on first use, with an initialization that C++ makes
// thread-safe.
const CaseTables& Tables() {
    static const CaseTables t;
    return t;
}

// ASCII letters only; bytes from 0x80 up are left as they are.
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

int Sign(int v) { return (v > 0) - (v < 0); }

// ---- Windows-1252 0x80-0x9F ----
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// ---- Decimal digits of a double ----
// The value's decimal form rounded to `precision` significant digits:
// digits without dot, and the exponent E such that value = 0.d1d2... * 10^E.
struct Decimal {
    bool negative = false;
    std::string digits;   // no leading zeros; "0" for zero
    int exponent = 0;
    // True until ToDecimal sees a nonzero value; FixedDigits and the formatters test this flag,
    // not digits.
    bool zero = true;
};

// Relies on to_chars in scientific form with precision-1 fraction digits, rounded to nearest, so
// precision must be at least 1. Example: 1234.5 at precision 3 prints "1.23e+03", giving digits
// "123" and exponent 4, as 1234.5 is about 0.123 × 10^4.
Decimal ToDecimal(double v, int precision) {
    Decimal d;
    // Negative zero is reported as not negative, so no "-0" appears.
    d.negative = std::signbit(v) && v != 0;
    v = std::fabs(v);
    if (v == 0) { d.digits = "0"; return d; }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    int exp10 = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    d.digits = digits;
    // Converts d.ddd × 10^x into 0.ddd × 10^(x+1).
    d.exponent = exp10 + 1;
    d.zero = false;
    return d;
}

// Rounds the decimal digits (half away from zero) so that `decimals` places
// remain after the point; returns integer part and fraction digits.
void FixedDigits(const Decimal& d, int decimals, std::string& intPart, std::string& frac) {
    if (d.zero) { intPart = "0"; frac.assign(decimals, '0'); return; }
    // Place the digits on a grid: position p (0-based) has weight 10^(E-1-p).
    std::string all = d.digits;
    int e = d.exponent;
    // Prepend zeros so that the integer part has at least one digit.
    if (e <= 0) { all.insert(0, static_cast<size_t>(-e + 1), '0'); e = 1; }
    int keep = e + decimals;   // digits kept
    if (static_cast<int>(all.size()) < keep) all.append(keep - all.size(), '0');
    // Only the first dropped digit decides; digits beyond the precision given to ToDecimal were
    // already rounded there.
    bool roundUp = static_cast<int>(all.size()) > keep && all[keep] >= '5';
    all.resize(keep);
    if (roundUp) {
        // The carry ripples left through nines. Example: "99" kept from 9.99 with 1 decimal
        // becomes "00" and the carry falls off the front, so "1" is prepended and E grows, giving
        // intPart "10" and frac "0".
        int i = keep - 1;
        while (i >= 0) {
            if (all[i] == '9') { all[i] = '0'; --i; }
            else { ++all[i]; break; }
        }
        if (i < 0) { all.insert(0, 1, '1'); ++e; }
    }
    intPart = all.substr(0, e);
    frac = all.substr(e);
    // Zeros before the first significant digit are stripped, leaving "0" when none remain.
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
}

// Precision is clamped to 1..17 and trailing zeros are trimmed. Plain notation is kept while the
// exponent E satisfies -3 ≤ E ≤ precision; otherwise the result has one digit before the separator
// and an 'E' exponent. Examples at precision 3: 1234567 gives "1.23E6", 0.00012 (E = -3) gives
// "0.00012" and 0.000012 (E = -4) gives "1.2E-5".
std::string GeneralFloat(double v, int precision, char sep) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    Decimal d = ToDecimal(v, precision);
    if (d.zero) return "0";
    std::string digits = d.digits;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = d.negative ? "-" : "";
    int e = d.exponent;
    if (e > precision || e < -3) {
        out += digits[0];
        if (digits.size() > 1) { out += sep; out += digits.substr(1); }
        out += 'E';
        out += std::to_string(e - 1);
        return out;
    }
    if (e <= 0) {
        out += '0';
        out += sep;
        out.append(static_cast<size_t>(-e), '0');
        out += digits;
        return out;
    }
    // Digits fewer than E are padded with zeros: 1200 at precision 15 has digits "12" and E = 4,
    // giving "1200".
    if (static_cast<int>(digits.size()) <= e) {
        out += digits;
        out.append(e - digits.size(), '0');
    } else {
        out += digits.substr(0, e);
        out += sep;
        out += digits.substr(e);
    }
    return out;
}

std::string FixedFloat(double v, int decimals, char sep, char thousands) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    // Values of magnitude 1e18 or more go to GeneralFloat with 15 digits, which writes them with
    // an exponent.
    if (std::fabs(v) >= 1e18) return GeneralFloat(v, 15, sep);
    Decimal d = ToDecimal(v, 15);
    std::string ip, fr;
    FixedDigits(d, decimals, ip, fr);
    if (thousands) {
        std::string g;
        int n = static_cast<int>(ip.size());
        for (int i = 0; i < n; ++i) {
            // A separator goes before each digit that has a multiple of three digits after it:
            // with '.' as separator, "1234567" becomes "1.234.567".
            if (i > 0 && (n - i) % 3 == 0) g += thousands;
            g += ip[i];
        }
        ip = g;
    }
    // A value that rounds to all zeros loses its minus sign: -0.001 with 2 decimals gives "0.00".
    bool allZero = ip.find_first_not_of("0.") == std::string::npos &&
                   fr.find_first_not_of('0') == std::string::npos;
    std::string out = (d.negative && !allZero) ? "-" : "";
    out += ip;
    if (decimals > 0) { out += sep; out += fr; }
    return out;
}

// Always one digit, then the separator when precision exceeds 1, then 'E', a sign and at least
// three exponent digits. Examples with '.': 1234.56 at precision 4 gives "1.235E+003", and zero at
// precision 4 gives "0.000E+000".
std::string ExponentFloat(double v, int precision, char sep) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    Decimal d = ToDecimal(v, precision);
    std::string digits = d.zero ? std::string(precision, '0') : d.digits;
    int e = d.zero ? 0 : d.exponent - 1;
    std::string out = d.negative ? "-" : "";
    out += digits[0];
    if (precision > 1) { out += sep; out += digits.substr(1); }
    out += 'E';
    out += e < 0 ? '-' : '+';
    std::string ex = std::to_string(std::abs(e));
    if (ex.size() < 3) ex.insert(0, 3 - ex.size(), '0');
    out += ex;
    return out;
}

// Accepts leading spaces, an optional sign, then decimal digits, or hexadecimal digits after '$'
// or "0x"; trailing spaces or any other character fail. Each step checks acc against the unsigned
// maximum before multiplying, so "4294967296" fails for int32_t at its last digit.
template <typename T>
bool ParseInteger(std::string_view s, T& value) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;   // leading blanks are skipped (trailing ones are not)
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
    bool hex = false;
    if (i < s.size() && s[i] == '$') { hex = true; ++i; }
    else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { hex = true; i += 2; }
    // An empty digit part, as in "-", "$" or "0x", fails.
    if (i >= s.size()) return false;
    using UT = std::make_unsigned_t<T>;
    UT acc = 0;
    const UT umax = std::numeric_limits<UT>::max();
    for (; i < s.size(); ++i) {
        char c = s[i];
        unsigned dgt;
        if (c >= '0' && c <= '9') dgt = c - '0';
        else if (hex && c >= 'a' && c <= 'f') dgt = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') dgt = c - 'A' + 10;
        else return false;
        unsigned base = hex ? 16 : 10;
        if (acc > (umax - dgt) / base) return false;
        acc = acc * base + dgt;
    }
    if (hex) {
        // Hexadecimal texts fill the whole width (as "$FFFFFFFF" = -1).
        T v = static_cast<T>(acc);
        value = neg ? static_cast<T>(UT(0) - static_cast<UT>(v)) : v;
        return true;
    }
    // Decimal texts allow one more in magnitude when negative, so "-2147483648" is accepted for
    // int32_t while "2147483648" fails.
    const UT limit = static_cast<UT>(std::numeric_limits<T>::max()) + (neg ? 1 : 0);
    if (acc > limit) return false;
    value = neg ? static_cast<T>(UT(0) - acc) : static_cast<T>(acc);
    return true;
}

}  // namespace

// Writes one code point as 1 to 4 bytes by its range. Example: 0xE9 gives C3 A9, that is 0xC0 |
// 0x03 and 0x80 | 0x29.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one strict UTF-8 sequence at s[i]; returns its length or 0 when invalid.
int DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    unsigned char c = U(s[i]);
    if (c < 0x80) { cp = c; return 1; }
    int len;
    char32_t min;
    // Lead bytes 0xC0, 0xC1 and 0xF5 upward are rejected here; the minimum checked below rejects
    // the longer overlong forms.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut short by the end of s is invalid.
    if (i + len > s.size()) return 0;
    for (int k = 1; k < len; ++k) {
        unsigned char d = U(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, below the 3-byte minimum 0x800, so it is rejected;
    // surrogates and values past 0x10FFFF fail as well.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// ---- Case ----
char AnsiUpperChar(char c) { return static_cast<char>(Tables().upper[U(c)]); }
char AnsiLowerChar(char c) { return static_cast<char>(Tables().lower[U(c)]); }

// Maps byte for byte, so the result has the length of s; StringReplace relies on that to map
// positions.
std::string AnsiUpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = AnsiUpperChar(c);
    return r;
}
std::string AnsiLowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = AnsiLowerChar(c);
    return r;
}
// UpperCase and LowerCase change ASCII letters only.
std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = AsciiUpper(c);
    return r;
}
std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = AsciiLower(c);
    return r;
}

// Compares ASCII-uppercased bytes, then lengths: "abc" against "ABD" gives -1, "ab" against "AB"
// gives 0, and "ab" against "abc" gives -1.
int CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = U(AsciiUpper(a[i])) - U(AsciiUpper(b[i]));
        if (d) return Sign(d);
    }
    return Sign(static_cast<int>(a.size()) - static_cast<int>(b.size()));
}

// Two passes. The first compares weights, which ignore case and fold accented letters onto their
// base letter. Only on a tie at equal length does the second pass compare upper-case codes, which
// ranks accented letters apart from their base. Returns only -1, 0 or 1.
int AnsiCompareText(std::string_view a, std::string_view b) {
    const CaseTables& t = Tables();
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int d = t.weight[U(a[i])] - t.weight[U(b[i])];
        if (d) return Sign(d);
    }
    // Length is decided before accents: when one text is a prefix of the other by weight, the
    // shorter ranks first whatever its accents.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < n; ++i) {
        int d = t.upper[U(a[i])] - t.upper[U(b[i])];
        if (d) return Sign(d);
    }
    return 0;
}

// Folds ASCII case only, unlike AnsiCompareText.
bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// ---- Copy / Pos / Trim ----
std::string Copy(std::string_view s, int index, int count) {
    // Index is 1-based and clamped, and a count past the end is cut. Example: Copy("abcdef", 3, 2)
    // gives "cd"; an index past the length, or a count of zero or less, gives "".
    int len = static_cast<int>(s.size());
    int start = index < 1 ? 0 : std::min(index - 1, len);
    if (count <= 0) return {};
    int n = std::min(count, len - start);
    return std::string(s.substr(start, n));
}

int Pos(std::string_view sub, std::string_view s) { return PosEx(sub, s, 1); }

// The offset and the result are 1-based. Returns 0 for an empty sub, an offset outside 1..size, or
// no match. Example: PosEx("b", "abcb", 3) searches from index 2 and returns 4.
int PosEx(std::string_view sub, std::string_view s, int offset) {
    if (sub.empty() || offset < 1 || offset > static_cast<int>(s.size())) return 0;
    size_t p = s.find(sub, offset - 1);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }
std::string TrimLeft(std::string_view s) {
    // Every byte up to 0x20 counts as blank, control bytes and NUL included.
    size_t i = 0;
    while (i < s.size() && U(s[i]) <= 0x20) ++i;
    return std::string(s.substr(i));
}
std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && U(s[n - 1]) <= 0x20) --n;
    return std::string(s.substr(0, n));
}

// A count of zero or less gives an empty string.
std::string StringOfChar(char c, int count) { return count > 0 ? std::string(count, c) : std::string(); }

// 1-based; an out-of-range index or a count of zero or less returns s unchanged. Example:
// Delete("abcdef", 2, 3) gives "aef".
std::string Delete(std::string_view s, int index, int count) {
    int len = static_cast<int>(s.size());
    if (index < 1 || index > len || count <= 0) return std::string(s);
    int n = std::min(count, len - index + 1);
    std::string r(s);
    r.erase(index - 1, n);
    return r;
}

std::string Insert(std::string_view sub, std::string_view s, int index) {
    int len = static_cast<int>(s.size());
    // Index is clamped, so 0 or less inserts at the front and anything past the end appends.
    int at = std::clamp(index, 1, len + 1) - 1;
    std::string r(s);
    r.insert(at, sub);
    return r;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern,
                          std::string_view newPattern, unsigned flags) {
    // An empty pattern would match everywhere, so s is returned as it is.
    if (oldPattern.empty()) return std::string(s);
    std::string hay, pat;
    std::string_view searchIn = s, searchFor = oldPattern;
    // The uppercased copies keep every byte position, so matches found in them are cut from s, and
    // the untouched text keeps its case.
    if (flags & rfIgnoreCase) {
        hay = AnsiUpperCase(s);
        pat = AnsiUpperCase(oldPattern);
        searchIn = hay;
        searchFor = pat;
    }
    std::string out;
    size_t from = 0;
    while (true) {
        size_t p = searchIn.find(searchFor, from);
        if (p == std::string_view::npos) break;
        out.append(s.substr(from, p - from));
        out.append(newPattern);
        // The search resumes after the match, so replacements never overlap and newPattern is
        // never searched; without rfReplaceAll only the first match is replaced.
        from = p + searchFor.size();
        if (!(flags & rfReplaceAll)) break;
    }
    out.append(s.substr(from));
    return out;
}

// ---- Integers ----
bool TryStrToInt(std::string_view s, int& value) {
    // Uses ParseInteger's grammar within int32_t range.
    int32_t v;
    if (!ParseInteger<int32_t>(s, v)) return false;
    value = v;
    return true;
}
int StrToIntDef(std::string_view s, int def) {
    int v;
    return TryStrToInt(s, v) ? v : def;
}
int StrToInt(std::string_view s) {
    int v;
    if (!TryStrToInt(s, v))
        throw EConvertError("'" + std::string(s) + "' não é um valor inteiro válido");
    return v;
}
// Same grammar as StrToInt, within the 64-bit range.
int64_t StrToInt64Def(std::string_view s, int64_t def) {
    int64_t v;
    return ParseInteger<int64_t>(s, v) ? v : def;
}
std::string IntToStr(int64_t v) { return std::to_string(v); }

// ---- Floats ----
std::string FloatToStr(double v, char decimalSeparator) { return GeneralFloat(v, 15, decimalSeparator); }

// Accepts optional spaces around, a sign, digits with at most one decimalSeparator, and an
// exponent that has digits. Example with ',': " -1,5e2 " becomes "1.5e2" and yields -150.
bool TryStrToFloat(std::string_view s, double& v, char decimalSeparator) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    std::string norm;
    size_t i = b;
    bool neg = false;
    // The sign is handled here and applied last, since from_chars does not accept a leading '+'.
    if (i < e && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
    bool digits = false;
    while (i < e && s[i] >= '0' && s[i] <= '9') { norm += s[i++]; digits = true; }
    // The separator becomes '.', the only one from_chars reads, whatever the locale.
    if (i < e && s[i] == decimalSeparator) {
        norm += '.';
        ++i;
        while (i < e && s[i] >= '0' && s[i] <= '9') { norm += s[i++]; digits = true; }
    }
    // At least one digit is needed before or after the separator: with ',', "5," and ",5" pass
    // while "," fails.
    if (!digits) return false;
    if (i < e && (s[i] == 'e' || s[i] == 'E')) {
        norm += 'e';
        ++i;
        if (i < e && (s[i] == '+' || s[i] == '-')) norm += s[i++];
        bool ed = false;
        while (i < e && s[i] >= '0' && s[i] <= '9') { norm += s[i++]; ed = true; }
        if (!ed) return false;
    }
    if (i != e) return false;
    double r = 0;
    auto res = std::from_chars(norm.data(), norm.data() + norm.size(), r);
    // Out-of-range values make from_chars fail, and with it the parse.
    if (res.ec != std::errc() || res.ptr != norm.data() + norm.size()) return false;
    v = neg ? -r : r;
    return true;
}

double StrToFloat(std::string_view s, char decimalSeparator) {
    double v;
    if (!TryStrToFloat(s, v, decimalSeparator))
        throw EConvertError("'" + std::string(s) + "' não é um valor de ponto flutuante válido");
    return v;
}

// ---- Format ----
namespace {
[[noreturn]] void FormatError(std::string_view fmt) {
    throw EConvertError("Formato '" + std::string(fmt) + "' inválido ou incompatível com o argumento");
}
}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<FmtArg> args) {
    return Format(fmt, std::vector<FmtArg>(args));
}

// Each directive is % [index:] [-] [width] [.prec] type, and "%%" writes one '%'. Arguments are
// taken in order, and an index sets the position from which the following directives continue.
// Width pads with spaces, on the right when '-' is given. An unknown type, a missing argument or
// an argument of the wrong kind raises EConvertError quoting the whole format.
std::string Format(std::string_view fmt, const std::vector<FmtArg>& args) {
    std::string out;
    size_t argIndex = 0;
    auto fail = [&](const char*) { FormatError(fmt); };
    size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') { out += c; ++i; continue; }
        ++i;
        if (i < fmt.size() && fmt[i] == '%') { out += '%'; ++i; continue; }
        // [index:] [-] [width] [.prec] type
        auto readNumber = [&](int& n) -> bool {
            if (i < fmt.size() && fmt[i] == '*') {
                if (argIndex >= args.size() || args[argIndex].kind != FmtArg::kInt) fail("*");
                n = static_cast<int>(args[argIndex++].i);
                ++i;
                return true;
            }
            bool any = false;
            n = 0;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') { n = n * 10 + (fmt[i] - '0'); ++i; any = true; }
            return any;
        };
        bool left = false;
        int width = -1, prec = -1;
        {
            size_t j = i;
            size_t index = 0;
            while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') index = index * 10 + (fmt[j++] - '0');
            // Digits count as an index only when a ':' follows; otherwise they are read again
            // below as the width. Example: "%1:d" uses args[1], while "%5d" has a width of 5.
            if (j > i && j < fmt.size() && fmt[j] == ':') {
                argIndex = index;
                i = j + 1;
            }
        }
        if (i < fmt.size() && fmt[i] == '-') { left = true; ++i; }
        int w;
        if (readNumber(w)) width = w;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            int p;
            // "%.f" gives a precision of 0.
            prec = readNumber(p) ? p : 0;
        }
        if (i >= fmt.size()) fail("");
        // Type letters are case-insensitive.
        char type = AsciiLower(fmt[i++]);
        if (argIndex >= args.size()) fail("argumento ausente");
        const FmtArg& a = args[argIndex++];
        std::string piece;
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            if (a.kind != FmtArg::kInt) fail("tipo");
            int64_t v = a.i;
            bool neg = false;
            std::string digits;
            if (type == 'd') {
                neg = v < 0;
                uint64_t m = neg ? uint64_t(0) - uint64_t(v) : uint64_t(v);
                digits = std::to_string(m);
            } else {
                uint64_t m = static_cast<uint64_t>(v);
                // Negative values in the 32-bit range are shown as 32-bit for 'u' and 'x': -1
                // gives "FFFFFFFF" and "4294967295". Smaller values keep all 64 bits.
                if (v < 0 && v >= std::numeric_limits<int32_t>::min()) m &= 0xFFFFFFFFu;
                if (type == 'u') {
                    digits = std::to_string(m);
                } else {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(m));
                    digits = buf;
                }
            }
            // For integers, precision is a minimum digit count padded with zeros after the sign:
            // "%.3d" of -7 gives "-007".
            if (prec > 0 && static_cast<int>(digits.size()) < prec) digits.insert(0, prec - digits.size(), '0');
            piece = (neg ? "-" : "") + digits;
            break;
        }
        case 's':
            if (a.kind != FmtArg::kStr) fail("tipo");
            piece = a.s;
            // For 's', precision is a maximum length.
            if (prec >= 0 && static_cast<int>(piece.size()) > prec) piece.resize(prec);
            break;
        case 'f':
        case 'g':
        case 'e':
        case 'n':
        case 'm': {
            if (a.kind != FmtArg::kFloat) fail("tipo");
            const char sep = FormatSettings.DecimalSeparator;
            const char th = FormatSettings.ThousandSeparator;
            // 'f' and 'n' default to 2 decimals and are capped at 18; 'g' and 'e' default to 15
            // significant digits.
            if (type == 'f') piece = FixedFloat(a.f, prec < 0 ? 2 : std::min(prec, 18), sep, 0);
            else if (type == 'n') piece = FixedFloat(a.f, prec < 0 ? 2 : std::min(prec, 18), sep, th);
            else if (type == 'g') piece = GeneralFloat(a.f, prec < 0 ? 15 : prec, sep);
            else if (type == 'e') piece = ExponentFloat(a.f, prec < 0 ? 15 : prec, sep);
            else {
                std::string amount = FixedFloat(std::fabs(a.f), prec < 0 ? 2 : std::min(prec, 18), sep, th);
                // The 'm' amount is formatted from the magnitude with the "R$ " prefix; the minus
                // goes before the prefix, and only when the rounded amount has a nonzero digit.
                bool neg = a.f < 0 && amount.find_first_not_of("0.,") != std::string::npos;
                piece = (neg ? "-R$ " : "R$ ") + amount;
            }
            break;
        }
        default:
            FormatError(fmt);
        }
        // Width is a minimum; longer pieces are never cut.
        if (width > static_cast<int>(piece.size())) {
            if (left) piece.append(width - piece.size(), ' ');
            else piece.insert(0, width - piece.size(), ' ');
        }
        out += piece;
    }
    return out;
}

// ---- Code pages ----
char32_t AnsiCharToUnicode(unsigned char c) {
    // Only 0x80–0x9F differ from their code points; every other byte maps to the same value.
    if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
    return c;
}

int UnicodeToAnsiChar(char32_t cp) {
    // Reverses AnsiCharToUnicode by a linear search of the table; returns -1 when no byte maps to
    // cp.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

// An empty text counts as valid.
bool IsValidUtf8(std::string_view s) {
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        int n = DecodeUtf8(s, i, cp);
        if (!n) return false;
        i += n;
    }
    return true;
}

std::string Utf8OrAnsiToAnsi(std::string_view text) {
    // Valid UTF-8 is converted, and anything else is taken as already Windows-1252; ASCII text
    // comes out unchanged either way.
    return IsValidUtf8(text) ? Utf8ToAnsi(text) : std::string(text);
}

std::string Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    char32_t cp;
    for (size_t i = 0; i < utf8.size();) {
        int n = DecodeUtf8(utf8, i, cp);
        // One invalid sequence makes the whole result empty, not a partial text.
        if (!n) return {};
        int a = UnicodeToAnsiChar(cp);
        // Characters outside Windows-1252 become '?'.
        out += a < 0 ? '?' : static_cast<char>(a);
        i += n;
    }
    return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 4);
    for (char c : ansi) AppendUtf8(out, AnsiCharToUnicode(U(c)));
    return out;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
    std::u16string out;
    out.reserve(ansi.size());
    // One 16-bit unit per byte.
    for (char c : ansi) out += static_cast<char16_t>(AnsiCharToUnicode(U(c)));
    return out;
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            ++i;   // a character beyond the basic plane: never in Windows-1252
            out += '?';
            continue;
        }
        // A lone surrogate also gives '?'.
        int a = (u >= 0xD800 && u <= 0xDFFF) ? -1 : UnicodeToAnsiChar(u);
        out += a < 0 ? '?' : static_cast<char>(a);
    }
    return out;
}

// ---- TStringList ----
namespace {
[[noreturn]] void ListIndexError(int i) {
    throw EStringListError("Índice da lista fora dos limites (" + std::to_string(i) + ")");
}
[[noreturn]] void SortedListError() {
    throw EStringListError("Operação não permitida em lista ordenada");
}
}  // namespace

// Checked access; EStringListError for an index outside 0..Count()-1.
const std::string& TStringList::operator[](int i) const {
    if (i < 0 || i >= Count()) ListIndexError(i);
    return items_[i];
}
std::string& TStringList::operator[](int i) {
    if (i < 0 || i >= Count()) ListIndexError(i);
    return items_[i];
}

void TStringList::Put(int i, const std::string& s) {
    // Sorted lists refuse in-place changes, which could break the order that Find relies on.
    if (sorted_) SortedListError();
    (*this)[i] = s;
}

// CaseSensitive compares raw bytes; otherwise AnsiCompareText's rules apply.
int TStringList::Compare(std::string_view a, std::string_view b) const {
    if (CaseSensitive) {
        int c = a.compare(b);
        return Sign(c);
    }
    return AnsiCompareText(a, b);
}

int TStringList::Add(const std::string& s) {
    if (!sorted_) {
        items_.push_back(s);
        return Count() - 1;
    }
    int index;
    // Under dupIgnore the existing index is returned and dupError raises; any other mode inserts
    // at Find's index.
    if (Find(s, index)) {
        if (Duplicates == dupIgnore) return index;
        if (Duplicates == dupError) throw EStringListError("A lista não aceita itens duplicados");
    }
    items_.insert(items_.begin() + index, s);
    return index;
}

void TStringList::Insert(int index, const std::string& s) {
    if (sorted_) SortedListError();
    if (index < 0 || index > Count()) ListIndexError(index);
    items_.insert(items_.begin() + index, s);
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) ListIndexError(index);
    items_.erase(items_.begin() + index);
}

void TStringList::Clear() { items_.clear(); }

void TStringList::Exchange(int a, int b) {
    if (a < 0 || a >= Count()) ListIndexError(a);
    if (b < 0 || b >= Count()) ListIndexError(b);
    std::swap(items_[a], items_[b]);
}

void TStringList::AddStrings(const TStringList& other) {
    std::vector<std::string> copy = other.items_;   // other may be *this
    for (const auto& s : copy) Add(s);
}

// Binary search over items that must be in Compare order; without a match, index is where s would
// go. On a match, modes other than dupAccept stop at once, while dupAccept keeps narrowing left to
// the first equal item. Example with items "b", "b", "b" and s "b": the first probe, at 1,
// matches, so dupIgnore returns 1 while dupAccept goes on and returns 0.
bool TStringList::Find(std::string_view s, int& index) const {
    bool found = false;
    int l = 0, h = Count() - 1;
    while (l <= h) {
        int i = (l + h) / 2;
        int c = Compare(items_[i], s);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                found = true;
                if (Duplicates != dupAccept) l = i;
            }
        }
    }
    index = l;
    return found;
}

int TStringList::IndexOf(std::string_view s) const {
    if (sorted_) {
        int index;
        // The index Find gives, which under modes other than dupAccept need not be the first of
        // several equal items.
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (Compare(items_[i], s) == 0) return i;
    return -1;
}

void TStringList::Sort() {
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
}

void TStringList::SetSorted(bool v) {
    if (v && !sorted_) Sort();
    sorted_ = v;
}

// Splits at the first separator: with '=' as NameValueSeparator, "k=v=w" gives name "k" and value
// "v=w". A line without the separator has an empty name and an empty value.
std::string TStringList::Names(int i) const {
    const std::string& s = (*this)[i];
    size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int i) const {
    const std::string& s = (*this)[i];
    size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        size_t p = items_[i].find(NameValueSeparator);
        // Names are compared with Compare, so CaseSensitive applies, and the first match wins.
        if (p != std::string::npos && Compare(std::string_view(items_[i]).substr(0, p), name) == 0) return i;
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

// An empty value deletes the line, and a new name is added. In a sorted list an existing line is
// deleted and added again so that it lands in order; otherwise it is replaced in place.
void TStringList::SetValue(std::string_view name, std::string_view value) {
    int i = IndexOfName(name);
    std::string line = std::string(name) + NameValueSeparator + std::string(value);
    if (value.empty()) {
        if (i >= 0) Delete(i);
    } else if (i < 0) {
        Add(line);
    } else if (sorted_) {
        Delete(i);
        Add(line);
    } else {
        items_[i] = line;
    }
}

std::string TStringList::Text() const {
    std::string out;
    for (const auto& s : items_) {
        out += s;
        out += "\r\n";
    }
    return out;
}

// Splits on CR, LF and CR LF like TStrings::SetText, but keeps NUL bytes. Lines go through Add, so
// a sorted list orders them and applies its Duplicates mode.
void TStringList::SetText(std::string_view text) {
    Clear();
    size_t i = 0, n = text.size();
    while (i < n) {
        size_t start = i;
        while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
        Add(std::string(text.substr(start, i - start)));
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
    }
}

std::string TStringList::DelimitedText() const {
    // A single empty item is written as two quote chars so that it reads back as one empty item;
    // an empty text would read back as no items.
    if (Count() == 1 && items_[0].empty()) return std::string(2, QuoteChar);
    std::string out;
    for (int k = 0; k < Count(); ++k) {
        const std::string& s = items_[k];
        bool quote = false;
        for (char c : s) {
            // An item is quoted when it holds the quote char or the delimiter, or, unless
            // StrictDelimiter is set, any byte up to a space; quote chars inside are doubled.
            if (c == QuoteChar || c == Delimiter || (!StrictDelimiter && U(c) <= ' ')) { quote = true; break; }
        }
        if (quote) {
            out += QuoteChar;
            for (char c : s) {
                out += c;
                if (c == QuoteChar) out += c;
            }
            out += QuoteChar;
        } else {
            out += s;
        }
        if (k + 1 < Count()) out += Delimiter;
    }
    return out;
}

// Example with ',' and '"': `a, "b ""c""",` gives "a", `b "c"` and "", the trailing delimiter
// adding the empty last item.
void TStringList::SetDelimitedText(std::string_view text) {
    Clear();
    size_t p = 0, n = text.size();
    // NUL is not blank here, though it forces quoting in DelimitedText.
    auto blank = [&](size_t i) { return i < n && U(text[i]) >= 1 && U(text[i]) <= ' '; };
    if (!StrictDelimiter)
        while (blank(p)) ++p;
    while (p < n) {
        std::string s;
        if (text[p] == QuoteChar) {
            ++p;
            while (p < n) {
                if (text[p] == QuoteChar) {
                    if (p + 1 < n && text[p + 1] == QuoteChar) { s += QuoteChar; p += 2; continue; }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            // Unless StrictDelimiter is set, an unquoted item also ends at a space or a control
            // byte.
            size_t start = p;
            while (p < n && (StrictDelimiter || U(text[p]) > ' ') && text[p] != Delimiter) ++p;
            s.assign(text.substr(start, p - start));
        }
        Add(s);
        if (!StrictDelimiter)
            while (blank(p)) ++p;
        if (p < n && text[p] == Delimiter) {
            // A delimiter at the very end adds an empty item, as the loop ends without reading
            // another.
            if (p + 1 == n) Add(std::string());
            do {
                ++p;
            } while (!StrictDelimiter && blank(p));
        }
    }
}

// The copy is a fresh TStringList, so its default delimiter, quote char and StrictDelimiter are
// used, not this list's settings.
std::string TStringList::CommaText() const {
    TStringList copy;
    copy.items_ = items_;
    return copy.DelimitedText();
}

void TStringList::SetCommaText(std::string_view text) {
    TStringList parsed;
    parsed.SetDelimitedText(text);
    Clear();
    // Items are added through Add, so this list's Sorted and Duplicates settings still apply.
    for (const auto& s : parsed.items_) Add(s);
}

void TStringList::LoadFromFile(const std::string& fileName) {
    // Read in binary mode, so CR LF pairs reach SetText unchanged; no encoding conversion is done.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFOpenError("Não foi possível abrir o arquivo \"" + fileName + "\"");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // bad() is set only by a read failure; reaching end of file is not an error.
    if (in.bad()) throw EInOutError("Erro ao ler o arquivo \"" + fileName + "\"");
    SetText(data);
}

void TStringList::SaveToFile(const std::string& fileName) const { SaveBytesToFile(fileName, Text()); }

void SaveBytesToFile(const std::string& fileName, std::string_view data) {
    // A new file is readable by its owner only: string lists hold logs and
    // taxpayer data.
    const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The 0600 mode applies only when the file is created; an existing file keeps its mode and is
    // truncated.
    if (fd < 0)
        throw EFCreateError("Não foi possível criar o arquivo \"" + fileName + "\": " + std::strerror(errno));
    size_t done = 0;
    // write may store fewer bytes than asked, so the loop continues from the count written; a
    // write interrupted by a signal is retried.
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = errno;
            close(fd);
            throw EInOutError("Erro ao gravar o arquivo \"" + fileName + "\": " + std::strerror(err));
        }
        done += static_cast<size_t>(n);
    }
    // A failing close also raises EInOutError.
    if (close(fd) != 0)
        throw EInOutError("Erro ao gravar o arquivo \"" + fileName + "\": " + std::strerror(errno));
}
