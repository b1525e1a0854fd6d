// Values of columns and parameters, and their conversions.
#include "firebird/WkFirebird.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Adding 15018 to our day number gives the server's day number, and subtracting it goes back.
// DateToFbDate and FbToDateTime are the two uses.
constexpr int kFbDateOffset = 15018;   // server day 0 is 17/11/1858, ours 30/12/1899
constexpr double kFbTimeUnitsPerDay = 864000000.0;   // 1/10000 s

// This multiplies n times, with no overflow check. Zero or a negative n gives 1.
int64_t Pow10(int n) {
    int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// Days since 30/12/1899 from a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
    // January and February are counted as months 11 and 12 of the year before, so the leap day
    // falls at the end of the year. Trace for 30/12/1899: doy 304, era 4, yoe 299, doe 109511, and
    // 584388 + 109511 - 719468 + 25569 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;   // 25569 = 1970-01-01
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    // This is the inverse of DaysFromCivil. The shift turns our day 0 into the day count from 1
    // March of year 0, which the era arithmetic expects.
    z += 719468 - 25569;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Whole days and milliseconds of the day of a TDateTime (negative values
// keep their time as the positive fraction, as the platform did).
void SplitDateTime(TDateTime dt, int64_t& days, int64_t& ms) {
    // trunc rounds toward zero. For -1.25 this gives days -1 and ms 21,600,000 (06:00). Rounding
    // to whole milliseconds can reach a full day, for example 0.9999999999, and that day is
    // carried into days.
    days = static_cast<int64_t>(std::trunc(dt));
    ms = std::llround(std::fabs(dt - static_cast<double>(days)) * 86400000.0);
    if (ms >= 86400000) { ms -= 86400000; days += dt < 0 ? -1 : 1; }
}

std::string TwoDigits(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Only the whole-day part is used, so any time of day is dropped.
std::string DateText(TDateTime dt) {
    int64_t days, ms;
    SplitDateTime(dt, days, ms);
    int y, m, d;
    CivilFromDays(days, y, m, d);
    char b[32];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d", d, m, y);
    return b;
}

std::string TimeText(TDateTime dt) {
    int64_t days, ms;
    SplitDateTime(dt, days, ms);
    const int64_t s = ms / 1000;
    return TwoDigits(static_cast<int>(s / 3600)) + ":" + TwoDigits(static_cast<int>(s / 60 % 60)) + ":" +
           TwoDigits(static_cast<int>(s % 60));
}

// NaN and the infinities get fixed words. Other values get 15 significant digits, a comma for the
// decimal point and an upper-case exponent without '+' or leading zeros. For example, 1.5e+20
// becomes "1,5E20" and 1e-05 becomes "1E-5".
std::string FloatText(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    char b[64];
    std::snprintf(b, sizeof b, "%.15g", v);
    std::string s = b;
    const auto e = s.find('e');
    std::string mant = e == std::string::npos ? s : s.substr(0, e);
    std::string expo;
    if (e != std::string::npos) {
        std::string ex = s.substr(e + 1);
        bool neg = !ex.empty() && ex[0] == '-';
        if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) ex.erase(0, 1);
        while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
        expo = std::string("E") + (neg ? "-" : "") + ex;
    }
    for (auto& c : mant)
        if (c == '.') c = ',';
    return mant + expo;
}

// A scale of zero or more multiplies the value out. A negative scale places a decimal comma and
// drops trailing zeros. For example, -1230 at scale -2 gives "-12,3", and 5 at scale -3 is padded
// to "0005" and gives "0,005".
std::string ScaledText(int64_t v, int scale) {
    if (scale >= 0) return std::to_string(v * Pow10(scale));
    const bool neg = v < 0;
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing.
    uint64_t u = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::string digits = std::to_string(u);
    const size_t places = static_cast<size_t>(-scale);
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    std::string ip = digits.substr(0, digits.size() - places);
    std::string fp = digits.substr(digits.size() - places);
    while (!fp.empty() && fp.back() == '0') fp.pop_back();
    return (neg ? "-" : "") + ip + (fp.empty() ? "" : "," + fp);
}

// Every byte up to 0x20 counts as blank, so control characters are stripped from both ends too.
std::string Trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= 0x20) --b;
    return std::string(s.substr(a, b - a));
}

// A decimal number written with ',' or '.' (one of them), optional sign and
// exponent. Returns false for anything else.
bool ParseNumber(std::string_view text, double& out) {
    std::string s = Trimmed(text);
    if (s.empty()) return false;
    // Commas become dots so that strtod reads either one. With both present, as in "1,234.5", the
    // result is "1.234.5", where strtod stops at the second dot and the text is rejected.
    for (auto& c : s)
        if (c == ',') c = '.';
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole text must be consumed. Any x or n rules out the hexadecimal, inf and nan forms
    // that strtod would also accept.
    return end && *end == 0 && s.find_first_of("xXnN") == std::string::npos;
}

// dd/mm/yyyy [hh:nn[:ss[.zzz]]] or yyyy-mm-dd[ hh:nn[:ss]].
bool ParseDateTime(std::string_view text, TDateTime& out) {
    std::string s = Trimmed(text);
    int a = 0, b = 0, c = 0, h = 0, n = 0, sec = 0, ms = 0;
    int pos = 0;
    int y, m, d;
    // %n records how many characters the date used, so the time can be read from what follows.
    // Two-digit years are split at 50: 49 becomes 2049 and 50 becomes 1950.
    if (std::sscanf(s.c_str(), "%d/%d/%d%n", &a, &b, &c, &pos) == 3) {
        d = a; m = b; y = c;
        if (y < 100) y += y < 50 ? 2000 : 1900;
    } else if (std::sscanf(s.c_str(), "%d-%d-%d%n", &a, &b, &c, &pos) == 3) {
        y = a; m = b; d = c;
    } else {
        int p2 = 0;
        // This handles a bare time with no date. "14:30" gives 52200 / 86400, about 0.604 of a
        // day.
        if (std::sscanf(s.c_str(), "%d:%d%n", &h, &n, &p2) == 2) {
            std::string rest = s.substr(p2);
            if (!rest.empty() && std::sscanf(rest.c_str(), ":%d", &sec) != 1) return false;
            if (h > 23 || n > 59 || sec > 59 || h < 0 || n < 0 || sec < 0) return false;
            out = (h * 3600 + n * 60 + sec) / 86400.0;
            return true;
        }
        return false;
    }
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month length rule includes the leap day. 29/02/2000 passes, while 29/02/1900 fails
    // because 1900 is a century year not divisible by 400.
    if (d > dim[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
    std::string rest = Trimmed(s.substr(pos));
    if (!rest.empty()) {
        int p2 = 0;
        if (std::sscanf(rest.c_str(), "%d:%d%n", &h, &n, &p2) != 2) return false;
        std::string more = rest.substr(p2);
        if (!more.empty()) {
            if (std::sscanf(more.c_str(), ":%d.%d", &sec, &ms) < 1) return false;
        }
        if (h > 23 || n > 59 || sec > 59 || h < 0 || n < 0 || sec < 0 || ms < 0) return false;
    }
    const double t = (h * 3600000.0 + n * 60000.0 + sec * 1000.0 + ms) / 86400000.0;
    const double days = static_cast<double>(DaysFromCivil(y, m, d));
    // A negative day count has its time subtracted, keeping the fraction's size as the time, the
    // same way SplitDateTime reads it back.
    out = days >= 0 ? days + t : days - t;
    return true;
}

}  // namespace

namespace WkFb {

// The name is everything before the first '=', trimmed and lower-cased. The prefix is then removed
// if the name starts with it, so the prefix must be given in lower case. A line without '=' yields
// the whole line as the name and an empty value. For example, " Isc_Dpb_User = SYSDBA " with
// prefix "isc_dpb_" gives "user" and "SYSDBA".
void SplitParam(std::string_view line, std::string_view prefix, std::string& name, std::string& value) {
    const auto eq = line.find('=');
    std::string n = Trimmed(line.substr(0, eq));
    value = eq == std::string_view::npos ? std::string() : Trimmed(line.substr(eq + 1));
    for (auto& c : n)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (n.compare(0, prefix.size(), prefix) == 0) n.erase(0, prefix.size());
    name = n;
}

int DateToFbDate(TDateTime dt) {
    int64_t days, ms;
    SplitDateTime(dt, days, ms);
    return static_cast<int>(days + kFbDateOffset);
}

unsigned int TimeToFbTime(TDateTime dt) {
    int64_t days, ms;
    SplitDateTime(dt, days, ms);
    // Milliseconds times 10 gives server units of 1/10000 s. Noon is 43,200,000 ms, which becomes
    // 432,000,000.
    return static_cast<unsigned int>(ms * 10);
}

TDateTime FbToDateTime(int date, unsigned int time) {
    const double days = static_cast<double>(date - kFbDateOffset);
    // Integer division drops the units below a millisecond before the time becomes a fraction of a
    // day.
    const double t = (time / 10) / 86400000.0;   // whole milliseconds
    return days >= 0 ? days + t : days - t;
}

std::string FormatDate(TDateTime v) { return DateText(v); }
std::string FormatTime(TDateTime v) { return TimeText(v); }
std::string FormatDateTime(TDateTime v) {
    int64_t days, ms;
    SplitDateTime(v, days, ms);
    // The time is left out only when it falls exactly at midnight after rounding to milliseconds.
    return ms == 0 ? DateText(v) : DateText(v) + " " + TimeText(v);
}

// Text of a decimal number as an integer of 10^scale units (scale <= 0),
// rounded half away from zero; false when it is no number or does not fit.
bool TextToScaled(std::string_view text, int scale, int64_t& out) {
    std::string s = Trimmed(text);
    if (s.empty()) return false;
    bool neg = false;
    size_t i = 0;
    // The fast path accepts a sign, digits and at most one ',' or '.'. Any other character, such
    // as an exponent, a second separator or an inner blank, sends the whole text through
    // ParseNumber and double rounding instead.
    if (s[i] == '+' || s[i] == '-') { neg = s[i] == '-'; ++i; }
    std::string ip, fp;
    bool sep = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') (sep ? fp : ip) += c;
        else if ((c == ',' || c == '.') && !sep) sep = true;
        else {
            double d;
            if (!ParseNumber(s, d)) return false;   // exponent forms
            const double scaled = std::round(d * static_cast<double>(Pow10(-scale)));
            // 9.2e18 stays just below the int64 limit of about 9.223e18, so the cast cannot
            // overflow.
            if (std::fabs(scaled) > 9.2e18) return false;
            out = static_cast<int64_t>(scaled);
            return true;
        }
    }
    // A sign or separator with no digits, such as "-" or ",", is no number.
    if (ip.empty() && fp.empty()) return false;
    const size_t places = static_cast<size_t>(-scale);
    // Only the first dropped digit decides rounding. For "12,345" at scale -2, fp[2] is '5', fp
    // becomes "34", and 1234 rounds to 1235.
    bool roundUp = fp.size() > places && fp[places] >= '5';
    if (fp.size() > places) fp.resize(places);
    fp.append(places - fp.size(), '0');
    std::string digits = ip + fp;
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    // Any 18 digits fit in int64, and adding 1 for rounding still fits. Nineteen or more digits
    // are refused even when they would fit.
    if (digits.size() > 18) return false;
    int64_t v = digits.empty() ? 0 : std::stoll(digits);
    if (roundUp) ++v;
    out = neg ? -v : v;
    return true;
}

}  // namespace WkFb

std::string TFbValue::Origin() const {
    // The name is written as quoted relation and column, or left empty when either part is
    // unknown.
    if (RelationName.empty() || SqlName.empty()) return {};
    return "\"" + RelationName + "\".\"" + SqlName + "\"";
}

// Each setter calls this first, so text, scale or number from an earlier kind never survives into
// the new one.
void TFbVariant::Clear() {
    kind_ = TFbValueKind::Null;
    text_.clear();
    int_ = 0;
    scale_ = 0;
    dbl_ = 0;
}

void TFbVariant::AsString(std::string_view v) {
    Clear();
    kind_ = TFbValueKind::Text;
    text_.assign(v);
}

void TFbVariant::SetScaled(int64_t v, int scale) {
    Clear();
    kind_ = TFbValueKind::Integer;
    int_ = v;
    scale_ = scale;
}

void TFbVariant::AsDouble(double v) {
    Clear();
    kind_ = TFbValueKind::Double;
    dbl_ = v;
}

void TFbVariant::AsDateTime(TDateTime v) {
    Clear();
    kind_ = TFbValueKind::TimeStamp;
    dbl_ = v;
}

void TFbVariant::AsDate(TDateTime v) {
    Clear();
    kind_ = TFbValueKind::Date;
    // The time of day is dropped, toward zero for negative values. AsTime below instead keeps the
    // fraction as a positive value.
    dbl_ = std::trunc(v);
}

void TFbVariant::AsTime(TDateTime v) {
    Clear();
    kind_ = TFbValueKind::Time;
    dbl_ = std::fabs(v - std::trunc(v));
}

void TFbVariant::AsBoolean(bool v) {
    Clear();
    kind_ = TFbValueKind::Boolean;
    int_ = v ? 1 : 0;
}

std::string TFbVariant::AsString() const {
    switch (kind_) {
    case TFbValueKind::Null: return {};
    case TFbValueKind::Text: return text_;
    case TFbValueKind::Integer: return ScaledText(int_, scale_);
    case TFbValueKind::Double: return FloatText(dbl_);
    case TFbValueKind::Date: return DateText(dbl_);
    case TFbValueKind::Time: return TimeText(dbl_);
    case TFbValueKind::TimeStamp: return WkFb::FormatDateTime(dbl_);
    case TFbValueKind::Boolean: return int_ ? "True" : "False";
    }
    return {};
}

double TFbVariant::AsDouble() const {
    switch (kind_) {
    case TFbValueKind::Null: return 0;
    case TFbValueKind::Integer:
        // The scale is applied in double. For example, 12345 at scale -2 gives 123.45.
        return scale_ >= 0 ? static_cast<double>(int_) * static_cast<double>(Pow10(scale_))
                           : static_cast<double>(int_) / static_cast<double>(Pow10(-scale_));
    case TFbValueKind::Boolean: return static_cast<double>(int_);
    case TFbValueKind::Text: {
        double d;
        if (!ParseNumber(text_, d)) throw EFbError("'" + text_ + "' is not a valid number");
        return d;
    }
    // Double, Date, Time and TimeStamp all keep their value in dbl_.
    default: return dbl_;
    }
}

int64_t TFbVariant::AsInt64() const {
    // Only unscaled integers and booleans are returned exactly. Scaled integers go through
    // AsDouble and llround, so 12345 at scale -2 gives 123.
    if (kind_ == TFbValueKind::Integer && scale_ == 0) return int_;
    if (kind_ == TFbValueKind::Boolean) return int_;
    if (kind_ == TFbValueKind::Text) {
        int64_t v;
        if (WkFb::TextToScaled(text_, 0, v)) return v;
        throw EFbError("'" + text_ + "' is not a valid integer value");
    }
    return std::llround(AsDouble());
}

int TFbVariant::AsInteger() const { return static_cast<int>(AsInt64()); }

double TFbVariant::AsCurrency() const {
    // Scales 0 to -4 are divided out directly. Anything else is rounded to four places, so 1.23456
    // becomes 1.2346.
    if (kind_ == TFbValueKind::Integer && scale_ <= 0 && scale_ >= -4)
        return static_cast<double>(int_) / static_cast<double>(Pow10(-scale_));
    return std::round(AsDouble() * 10000.0) / 10000.0;
}

TDateTime TFbVariant::AsDateTime() const {
    switch (kind_) {
    case TFbValueKind::Null: return 0;
    case TFbValueKind::Text: {
        TDateTime d;
        if (!ParseDateTime(text_, d)) throw EFbError("'" + text_ + "' is not a valid date");
        return d;
    }
    // Numeric kinds are read as a day count with a fraction, through AsDouble.
    default: return AsDouble();
    }
}

bool TFbVariant::AsBoolean() const {
    switch (kind_) {
    case TFbValueKind::Null: return false;
    case TFbValueKind::Text: {
        std::string t = Trimmed(text_);
        for (auto& c : t)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Text is matched case-insensitively against TRUE, T, Y, S and 1. Any other text is false
        // and never raises an error.
        return t == "TRUE" || t == "T" || t == "Y" || t == "S" || t == "1";
    }
    default: return AsDouble() != 0;
    }
}

int TFbVariant::Compare(const TFbVariant& o) const {
    // Null sorts before every value, and two nulls compare equal.
    if (IsNull() || o.IsNull()) return IsNull() == o.IsNull() ? 0 : (IsNull() ? -1 : 1);
    auto numeric = [](TFbValueKind k) { return k != TFbValueKind::Text && k != TFbValueKind::Null; };
    if (numeric(kind_) && numeric(o.kind_)) {
        // Integers at the same scale are compared as raw integers, which avoids double rounding on
        // large values.
        if (kind_ == TFbValueKind::Integer && o.kind_ == TFbValueKind::Integer && scale_ == o.scale_)
            return int_ < o.int_ ? -1 : (int_ > o.int_ ? 1 : 0);
        const double a = AsDouble(), b = o.AsDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // When either side is text, both are compared as strings byte by byte. So the integer 10 sorts
    // before the text "9".
    const std::string a = AsString(), b = o.AsString();
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

