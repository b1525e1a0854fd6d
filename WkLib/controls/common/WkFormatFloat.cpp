/*
 * Formats a number with a mask of up to three ";"-separated sections for positive, negative and
 * zero values. Sections splits the mask, and Analyse counts its integer and decimal placeholders.
 * RoundedDigits rounds the absolute value to the mask's decimals as digit strings. FormatFloat
 * then walks the mask, writing digits, separators and literal text. A negative or zero value uses
 * the second or third section when present, and then writes no minus sign.
 */
#include "common/WkFormatFloat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The mask split at ";" outside quotes.
std::vector<std::string_view> Sections(std::string_view format) {
    std::vector<std::string_view> out;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';' && out.size() < 2) {
            out.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(format.substr(start));
    return out;
}

// For example, the mask "#,##0.0#" gives intPlaces 4, minInt 1, decPlaces 2, minDec 1 and
// thousands true.
struct MaskShape {
    int intPlaces = 0;      // "0"/"#" before the decimal point
    int minInt = 0;         // from the first "0" of the integer part to its end
    int decPlaces = 0;      // placeholders after the decimal point
    int minDec = 0;         // up to the last "0" after the decimal point
    bool thousands = false;
    bool hasPoint = false;
};

MaskShape Analyse(std::string_view mask) {
    MaskShape s;
    char quote = 0;
    bool zeroSeen = false;
    for (char c : mask) {
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        switch (c) {
        case '"': case '\'': quote = c; break;
        case ',': s.thousands = true; break;
        case '.': s.hasPoint = true; break;
        case '0': case '#':
            if (!s.hasPoint) {
                ++s.intPlaces;
                if (c == '0') zeroSeen = true;
                // Once a 0 appears, every later integer placeholder is mandatory too: "#0#" gives
                // minInt 2.
                if (zeroSeen) ++s.minInt;
            } else {
                ++s.decPlaces;
                if (c == '0') s.minDec = s.decPlaces;
            }
            break;
        default: break;
        }
    }
    return s;
}

// |value| rounded half away from zero to `decimals` places, as integer
// digits (no leading zeros; empty for 0) and exactly `decimals` fraction digits.
void RoundedDigits(double value, int decimals, std::string& intDigits, std::string& fracDigits) {
    char buf[64];
    // %.17e writes a d.ddd…e±xx form. The loop keeps only the digits, so the mantissa reads as
    // 0.digits × 10^(exp+1).
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    // The value is 0.digits x 10^(exp + 1): keep the digits down to the last decimal.
    const long keep = static_cast<long>(exp) + 1 + decimals;
    std::string kept;
    if (keep > 0) {
        kept = digits.substr(0, static_cast<size_t>(std::min<long>(keep, static_cast<long>(digits.size()))));
        if (static_cast<long>(kept.size()) < keep) kept.append(static_cast<size_t>(keep) - kept.size(), '0');
    }
    // A negative keep means the value is below half a unit of the last decimal, so it rounds to
    // zero.
    const bool roundUp = keep >= 0 && keep < static_cast<long>(digits.size()) && digits[static_cast<size_t>(keep)] >= '5';
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        // The carry runs through trailing 9s, and an all-9 run gains a leading 1. For example,
        // 9.96 at one decimal turns "99" into "100", read as 10.0.
        for (; i >= 0 && kept[static_cast<size_t>(i)] == '9'; --i) kept[static_cast<size_t>(i)] = '0';
        if (i >= 0) ++kept[static_cast<size_t>(i)];
        else kept.insert(kept.begin(), '1');
    }
    // Padding to decimals+1 digits guarantees an integer digit before the split. Stripping leading
    // zeros then makes 0 an empty integer part, so 0.004 at two decimals gives "" and "00".
    if (static_cast<int>(kept.size()) < decimals + 1) kept.insert(0, static_cast<size_t>(decimals + 1) - kept.size(), '0');
    intDigits = kept.substr(0, kept.size() - static_cast<size_t>(decimals));
    fracDigits = kept.substr(kept.size() - static_cast<size_t>(decimals));
    const size_t nz = intDigits.find_first_not_of('0');
    intDigits = nz == std::string::npos ? std::string() : intDigits.substr(nz);
}

bool AllZero(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

}  // namespace

std::string FormatFloat(std::string_view format, double value, char decimalSeparator, char thousandSeparator) {
    // An empty mask, NaN or infinity falls back to plain FloatToStr.
    if (format.empty() || !std::isfinite(value)) return FloatToStr(value, decimalSeparator);
    const std::vector<std::string_view> sections = Sections(format);
    std::string_view mask = sections[0];
    MaskShape shape = Analyse(mask);
    std::string intDigits, fracDigits;
    RoundedDigits(value, shape.decPlaces, intDigits, fracDigits);
    // Zero is judged after rounding, so -0.004 under "0.00" counts as zero and gets no minus sign.
    const bool zero = intDigits.empty() && AllZero(fracDigits);
    bool sign = value < 0 && !zero;
    auto useSection = [&](size_t i) {
        // An empty or absent section keeps the first one along with its sign.
        if (sections.size() <= i || sections[i].empty()) return;
        mask = sections[i];
        shape = Analyse(mask);
        RoundedDigits(value, shape.decPlaces, intDigits, fracDigits);
        sign = false;
    };
    if (zero) useSection(2);
    else if (value < 0) useSection(1);

    std::string digits = intDigits;   // integer digits, padded to the "0" placeholders
    // For example, the digits "5" with minInt 3 (mask "000") become "005".
    if (static_cast<int>(digits.size()) < shape.minInt) digits.insert(0, static_cast<size_t>(shape.minInt) - digits.size(), '0');
    std::string frac = fracDigits;     // decimals shown: trailing zeros dropped down to the "0" placeholders
    while (static_cast<int>(frac.size()) > shape.minDec && frac.back() == '0') frac.pop_back();

    std::string out = sign ? "-" : "";
    const int len = static_cast<int>(digits.size());
    // Writes the integer digit at place r (1 = units), with its thousands separator.
    auto putDigit = [&](int r) {
        out += digits[static_cast<size_t>(len - r)];
        // A separator follows places 4, 7, 10 and so on, so 1234567 under a thousands mask writes
        // 1,234,567.
        if (shape.thousands && r > 1 && (r - 1) % 3 == 0) out += thousandSeparator;
    };
    auto putExcess = [&](int fromPlace) {   // every place above the mask's own
        for (int r = len; r > fromPlace; --r) putDigit(r);
    };
    // Placeholders are filled from the highest place down. Digits beyond the mask all come out at
    // the first integer placeholder, so 12345 under "0" prints 12345.
    int place = shape.intPlaces;   // place of the next integer placeholder
    int decIndex = 0;
    bool inDecimals = false;
    char quote = 0;
    for (char c : mask) {
        if (quote) {
            if (c == quote) quote = 0;
            else out += c;
            continue;
        }
        switch (c) {
        case '"': case '\'': quote = c; break;
        case ',': break;
        case '.':
            if (!inDecimals) {
                // A mask without integer placeholders still writes any integer digits just before
                // the point.
                if (shape.intPlaces == 0) putExcess(0);
                inDecimals = true;
                // The separator is left out when trimming removed every decimal, so 2 under "0.##"
                // gives "2".
                if (!frac.empty()) out += decimalSeparator;
            }
            break;
        case '0': case '#':
            if (!inDecimals) {
                if (place == shape.intPlaces) putExcess(place);
                // A place beyond the number's digits writes nothing; mandatory places were already
                // covered by the zero padding.
                if (place <= len) putDigit(place);
                --place;
            } else {
                // Decimals dropped by trimming leave the later # placeholders empty.
                if (decIndex < static_cast<int>(frac.size())) out += frac[static_cast<size_t>(decIndex)];
                ++decIndex;
            }
            break;
        // Any other character is copied as literal text.
        default: out += c; break;
        }
    }
    // A mask with neither a point nor integer placeholders still writes the integer digits at its
    // end.
    if (!inDecimals && shape.intPlaces == 0) putExcess(0);
    return out;
}
