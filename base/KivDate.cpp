/*
 * Represents a date-time as a double counting days from 1899-12-30, with the time of day as the
 * fraction. It converts through whole-day counts from 1970-01-01 using proleptic Gregorian
 * civil-date arithmetic. Split and Join carry the sign rule for values before the epoch: decoding
 * rounds to the millisecond and keeps the fraction as time of day, and encoding subtracts the time
 * from negative dates. Every "now" goes through a replaceable clock source. FormatDateTime and the
 * Scanner-based parsers convert between these values and dd/mm/yyyy texts with fixed Portuguese
 * names.
 */
#include "KivDate.h"

#include "KivText.h"
#include "KivTypes.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>
#include <sys/time.h>

// Index 0 is empty so months 1..12 index directly, and FormatDateTime maps an undecodable month 0
// to "".
const char* const LongMonthNames[13] = {"",      "Janeiro",  "Fevereiro", "Março",   "Abril",
                                        "Maio",  "Junho",    "Julho",     "Agosto",  "Setembro",
                                        "Outubro", "Novembro", "Dezembro"};
const char* const ShortMonthNames[13] = {"",    "jan", "fev", "mar", "abr", "mai", "jun",
                                         "jul", "ago", "set", "out", "nov", "dez"};

namespace {

// Indexed by DayOfWeek, from 1 for Sunday to 7 for Saturday.
const char* const kLongDayNames[8] = {"",            "domingo",     "segunda-feira", "terça-feira",
                                      "quarta-feira", "quinta-feira", "sexta-feira",  "sábado"};
const char* const kShortDayNames[8] = {"", "dom", "seg", "ter", "qua", "qui", "sex", "sáb"};

constexpr int64_t kMSecsPerDay = 86400000;
// A two-digit year is placed in the hundred years starting this many years before the current
// year; see ScanDate.
constexpr int kTwoDigitYearCenturyWindow = 50;

// Days from 1970-01-01 for a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that a leap day falls at the end of the year. January and
    // February therefore move to the previous year. As a check, 1970-01-01 gives 0.
    y -= m <= 2;
    // This is floor division, so negative years still land in the right 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // This undoes the March-based year shift for January and February.
    y = static_cast<int>(yy + (m <= 2));
}

// Subtracting this count makes 1899-12-30 zero, so 1900-01-01 encodes as 2.
const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);   // 1899-12-30 relative to 1970-01-01

// Splits a date-time into whole days since 1899-12-30 and milliseconds of the
// day: the value is rounded to the millisecond, the day counts toward zero
// and the fraction is the time of day also for dates before 1899-12-30.
void Split(TDateTime dt, int64_t& days, int64_t& msec) {
    // Example: -1.25 gives total -108000000, so days is -1 (truncated toward zero) and msec is
    // 21600000, which is 06:00.
    int64_t total = std::llround(dt * MSecsPerDay);
    days = total / kMSecsPerDay;
    msec = std::llabs(total) % kMSecsPerDay;
}

// Joins a date and a time of day the way Delphi does for dates before the epoch.
TDateTime Join(TDateTime date, TDateTime time) {
    // Example: date -1 with time 0.25 gives -1.25, which Split reads back as day -1 at 06:00.
    // Adding instead would give -0.75, which reads back as day 0 at 18:00.
    return date < 0 ? date - time : date + time;
}

// This guards gClockSource. An empty source means the system clock is used.
std::mutex gClockMutex;
std::function<TDateTime()> gClockSource;

TDateTime SystemNow() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t t = tv.tv_sec;
    struct tm lt;
    localtime_r(&t, &lt);
    TDateTime d;
    TryEncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, d);
    TDateTime tm;
    // tm_sec can be 60 during a leap second, which TryEncodeTime rejects, so it is clamped to 59.
    TryEncodeTime(lt.tm_hour, lt.tm_min, std::min(lt.tm_sec, 59), static_cast<int>(tv.tv_usec / 1000), tm);
    return Join(d, tm);
}

std::string Pad(int v, int digits) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < digits) s.insert(0, digits - s.size(), '0');
    return s;
}

}  // namespace

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
    static const int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month yields 0 days, so TryEncodeDate rejects every day for it.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    // Years are limited to 1..9999, which is also the range DecodeDate accepts back.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    out = static_cast<double>(DaysFromCivil(year, month, day) - kEpochOffset);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Data inválida");
    return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // Example: 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    out = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime r;
    if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Hora inválida");
    return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    return Join(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    int64_t days, msec;
    Split(dt, days, msec);
    CivilFromDays(days + kEpochOffset, year, month, day);
    // A value outside years 1..9999 decodes to all zeros rather than an out-of-range date.
    if (year < 1 || year > 9999) year = month = day = 0;
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
    int64_t days, ms;
    Split(dt, days, ms);
    // Split always gives a non-negative ms below one day, so every field stays within its range,
    // including for negative dates.
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

int YearOf(TDateTime dt) { int y, m, d; DecodeDate(dt, y, m, d); return y; }
int MonthOf(TDateTime dt) { int y, m, d; DecodeDate(dt, y, m, d); return m; }
int DayOf(TDateTime dt) { int y, m, d; DecodeDate(dt, y, m, d); return d; }

int DayOfWeek(TDateTime dt) {
    int64_t days, ms;
    // Example: day 0 gives (0+13)%7+1 = 7, Saturday. Day -1 gives (-1+13)%7+1 = 6, Friday. The +7
    // keeps a negative remainder from going below zero.
    Split(dt, days, ms);
    // 1899-12-30 was a Saturday.
    return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

TDateTime DateOf(TDateTime dt) {
    int64_t days, ms;
    Split(dt, days, ms);
    // Days are truncated toward zero, so a negative value with a time part keeps its day number
    // and drops only the fraction.
    return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime dt) {
    int64_t days, ms;
    Split(dt, days, ms);
    return static_cast<double>(ms) / MSecsPerDay;
}

TDateTime IncMonth(TDateTime dt, int months) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    // Months are counted from year 0. For 2024-01-31 plus 1, total is 24289, which gives year 2024
    // and month 2.
    int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    // For negative totals this rounds down, so -1 gives year -1, month 12, which EncodeDate then
    // rejects.
    int ny = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
    int nm = static_cast<int>(total - static_cast<int64_t>(ny) * 12) + 1;
    // The day is clamped to the target month: 31 into a leap February becomes 29.
    int nd = std::min(d, DaysInAMonth(ny, nm));
    return Join(EncodeDate(ny, nm, nd), TimeOf(dt));
}

TDateTime IncDay(TDateTime dt, int days) { return dt + days; }

// ---- Clock ----
TDateTime Now() {
    std::function<TDateTime()> source;
    {
        std::lock_guard<std::mutex> lock(gClockMutex);
        source = gClockSource;
    }
    // The source was copied under the lock and is called after releasing it, so a source that
    // itself calls Clock::Set does not deadlock.
    return source ? source() : SystemNow();
}
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

namespace Clock {
void Set(std::function<TDateTime()> source) {
    std::lock_guard<std::mutex> lock(gClockMutex);
    gClockSource = std::move(source);
}
void SetFixed(TDateTime value) {
    // The captured value makes every Now() return the same instant until Set or Reset replaces it.
    Set([value] { return value; });
}
void Reset() { Set(nullptr); }
}  // namespace Clock

// ---- Texts ----
std::string FormatDateTime(std::string_view format, TDateTime dt) {
    // Both halves are decoded once, before the pattern is scanned.
    int year, month, day, hour, minute, sec, msec;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, minute, sec, msec);
    std::string out;
    // This remembers the last letter token, so an m-run right after h becomes minutes even across
    // literals such as ":".
    char lastToken = ' ';
    size_t i = 0, n = format.size();
    while (i < n) {
        char c = format[i];
        // Quoted text is copied without its quotes. An unclosed quote copies the rest of the
        // format.
        if (c == '"' || c == '\'') {
            size_t end = format.find(c, i + 1);
            if (end == std::string_view::npos) end = n;
            out.append(format.substr(i + 1, end - i - 1));
            i = end < n ? end + 1 : n;
            continue;
        }
        // Letters are upper-cased here, so pattern letters work in either case.
        char token = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        if (token >= 'A' && token <= 'Z') {
            if (token == 'M' && lastToken == 'H') token = 'N';
            lastToken = token;
        }
        size_t count = 1;
        // countRun counts the same letter in either case, so "Dd" is a run of two.
        auto countRun = [&] {
            while (i + count < n && (format[i + count] == c || format[i + count] == (c ^ 0x20))) ++count;
        };
        switch (token) {
        case 'Y':
            countRun();
            // One or two y's print two digits; three or more print four.
            out += count <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            break;
        case 'M':
            countRun();
            if (count == 1) out += std::to_string(month);
            else if (count == 2) out += Pad(month, 2);
            else if (count == 3) out += ShortMonthNames[month < 1 ? 0 : month];
            else out += LongMonthNames[month < 1 ? 0 : month];
            break;
        case 'D':
            countRun();
            if (count == 1) out += std::to_string(day);
            else if (count == 2) out += Pad(day, 2);
            else if (count == 3) out += kShortDayNames[DayOfWeek(dt)];
            else if (count == 4) out += kLongDayNames[DayOfWeek(dt)];
            else out += Pad(day, 2) + "/" + Pad(month, 2) + "/" + Pad(year, 4);
            break;
        case 'H':
            countRun();
            out += count == 1 ? std::to_string(hour) : Pad(hour, 2);
            break;
        case 'N':
            countRun();
            out += count == 1 ? std::to_string(minute) : Pad(minute, 2);
            break;
        case 'S':
            countRun();
            out += count == 1 ? std::to_string(sec) : Pad(sec, 2);
            break;
        case 'Z':
            countRun();
            // One or two z's print the milliseconds unpadded; three or more pad them to three
            // digits.
            out += count <= 2 ? std::to_string(msec) : Pad(msec, 3);
            break;
        default:
            // Any other character is copied as it is, with count left at 1.
            out += c;
            break;
        }
        i += count;
    }
    return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime("dd/mm/yyyy", dt); }

std::string DateTimeToStr(TDateTime dt) {
    int h, n, s, z;
    DecodeTime(dt, h, n, s, z);
    // A value at exactly midnight prints as the date alone.
    if (h == 0 && n == 0 && s == 0 && z == 0) return DateToStr(dt);
    return FormatDateTime("dd/mm/yyyy hh:nn:ss", dt);
}

namespace {

// p is the read position, and every read first skips spaces.
struct Scanner {
    std::string_view s;
    size_t p = 0;
    void Blanks() {
        while (p < s.size() && s[p] == ' ') ++p;
    }
    // Digits while the value read so far is below 1000, so leading zeros
    // never count against a number ("0005" is 5, four characters long).
    bool Number(int& v, int& digits) {
        Blanks();
        digits = 0;
        v = 0;
        // The loop stops once v reaches 1000. For "12345" it reads 1234 and leaves "5", which then
        // makes the whole parse fail.
        while (p < s.size() && s[p] >= '0' && s[p] <= '9' && v < 1000) {
            v = v * 10 + (s[p] - '0');
            ++p;
            ++digits;
        }
        return digits > 0;
    }
    bool Char(char c) {
        Blanks();
        if (p < s.size() && s[p] == c) { ++p; return true; }
        return false;
    }
    bool AtEnd() {
        Blanks();
        return p == s.size();
    }
};

bool ScanDate(Scanner& sc, TDateTime& out) {
    int d, m, y, nd, nm, ny;
    if (!sc.Number(d, nd) || !sc.Char('/') || !sc.Number(m, nm)) return false;
    // Restoring the saved position also undoes the blanks that Char skipped when no "/" follows.
    size_t save = sc.p;
    if (sc.Char('/')) {
        if (!sc.Number(y, ny)) return false;
        // Example with Now() in year 2040: centuryBase is 1990, so "30" becomes 1930, then 2030
        // because it is below 1990, while "95" stays 1995.
        if (ny <= 2) {   // one or two digits: in the century window; more: as written
            int centuryBase = YearOf(Now()) - kTwoDigitYearCenturyWindow;
            y += centuryBase / 100 * 100;
            if (y < centuryBase) y += 100;
        }
    } else {
        sc.p = save;
        // With no year given, the current year from Now() is used.
        y = YearOf(Now());
    }
    // This closing "/" only helps after a year. "5/6/" fails earlier, because Number finds no
    // digits after the second slash.
    sc.Char('/');   // one separator may close the date
    return TryEncodeDate(y, m, d, out);
}

bool ScanTime(Scanner& sc, TDateTime& out) {
    int h, n, s = 0, nd;
    if (!sc.Number(h, nd) || !sc.Char(':') || !sc.Number(n, nd)) return false;
    // Seconds are optional, but a second ":" must be followed by digits. Milliseconds are always
    // 0.
    if (sc.Char(':') && !sc.Number(s, nd)) return false;
    return TryEncodeTime(h, n, s, 0, out);
}

}  // namespace

bool TryStrToDate(std::string_view s, TDateTime& out) {
    Scanner sc{s};
    TDateTime d;
    // AtEnd skips trailing blanks, so only spaces may follow the date.
    if (!ScanDate(sc, d) || !sc.AtEnd()) return false;
    out = d;
    return true;
}

TDateTime StrToDate(std::string_view s) {
    TDateTime d;
    if (!TryStrToDate(s, d)) throw EConvertError("'" + std::string(s) + "' não é uma data válida");
    return d;
}

bool TryStrToDateTime(std::string_view s, TDateTime& out) {
    Scanner sc{s};
    TDateTime d, t = 0;
    if (!ScanDate(sc, d)) return false;
    // Text with no time part is accepted with time 0.
    if (!sc.AtEnd()) {
        if (!ScanTime(sc, t) || !sc.AtEnd()) return false;
    }
    // Join keeps the fraction as time of day for dates before 1899-12-30.
    out = Join(d, t);
    return true;
}

TDateTime StrToDateTime(std::string_view s) {
    TDateTime d;
    if (!TryStrToDateTime(s, d)) throw EConvertError("'" + std::string(s) + "' não é uma data e hora válida");
    return d;
}
