/*
 * Decides whether a date is a business day. Weekends are days 1 and 7 of DayOfWeek; holidays are
 * fixed day-month dates, days at set offsets from Easter, or entries in a process-wide list.
 * AddLocalHoliday fills the list and FreeLocalHolidays drops it, both under holidaysLock, which
 * IsHoliday also takes while scanning. NextBusinessDay moves forward one day at a time until all
 * the checks pass.
 */
#include "calendar/BusinessDays.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "KivText.h"
#include "ground/OcrPatterns.h"

namespace {
std::mutex holidaysLock;
std::unique_ptr<std::vector<TLocalHoliday>> localHolidays;

bool IsBlank(const std::string& s) { return Trim(s).empty(); }
}  // namespace

// Computes Gauss's Easter formula with the constants 24 and 5, with its two April exceptions. For
// 2024: a = 10, d = 4, e = 5, so March 22 + 9 gives March 31.
TDateTime EasterDate(int year) {
    const int a = year % 19;
    const int d = (19 * a + 24) % 30;
    const int e = (2 * (year % 4) + 4 * (year % 7) + 6 * d + 5) % 7;
    TDateTime easter = EncodeDate(year, 3, 22) + d + e;
    int y, m, day;
    DecodeDate(easter, y, m, day);
    if (m == 4 && day == 25 && a > 10)
        easter = EncodeDate(year, 4, 18);
    else if (m == 4 && day == 26)
        easter = EncodeDate(year, 4, 19);
    return easter;
}

// Kinds 1 to 4 are fixed day offsets from Easter; any other kind gives Easter itself.
TDateTime MovableFeastDate(int year, uint8_t kind) {
    const TDateTime easter = EasterDate(year);
    switch (kind) {
        case 1: return easter - 50;
        case 2: return easter - 46;
        case 3: return easter - 2;
        case 4: return easter + 60;
        default: return easter;
    }
}

bool SameCalendarDay(TDateTime a, TDateTime b) {
    int ya, ma, da, yb, mb, db;
    DecodeDate(a, ya, ma, da);
    DecodeDate(b, yb, mb, db);
    return ya == yb && ma == mb && da == db;
}

bool IsHoliday(const TInfoImportMov& location, TDateTime date) {
    const int y = YearOf(date);
    const TDateTime ash = MovableFeastDate(y, 2);
    // Besides kinds 3 and 4, this checks the two days just before the kind-2 date.
    const TDateTime feasts[] = {ash - 1, ash - 2, MovableFeastDate(y, 3), MovableFeastDate(y, 4)};
    for (TDateTime f : feasts)
        if (SameCalendarDay(date, f)) return true;
    // Each pair is {day, month}, which is why EncodeDate takes dm[1] and then dm[0].
    static const int fixed[][2] = {{1, 1}, {21, 4}, {1, 5}, {7, 9}, {12, 10}, {2, 11}, {15, 11}, {25, 12}};
    for (const auto& dm : fixed)
        if (SameCalendarDay(date, EncodeDate(y, dm[1], dm[0]))) return true;

    std::lock_guard<std::mutex> guard(holidaysLock);
    if (!localHolidays) return false;
    for (const TLocalHoliday& h : *localHolidays) {
        // Compared with !=, so unlike the checks above, any time-of-day fraction must also match.
        if (h.Date != date) continue;
        // Scope 1 matches the state and scope 2 the city, by normalized name, and a blank location
        // field never matches. Scope 3 matches any location, and other scope values are skipped.
        if (h.Scope == 1 && !IsBlank(location.Uf) && NormalizeName(h.Uf) == NormalizeName(location.Uf)) return true;
        if (h.Scope == 2 && !IsBlank(location.Cidade) && NormalizeName(h.Cidade) == NormalizeName(location.Cidade))
            return true;
        if (h.Scope == 3) return true;
    }
    return false;
}

TDateTime NextBusinessDay(const TInfoImportMov& location, TDateTime date) {
    // Iterative form of "when not a business day, try the next day".
    for (;;) {
        const int dow = DayOfWeek(date);
        if (dow != 1 && dow != 7 && !IsHoliday(location, date)) return date;
        date += 1;
    }
}

void AddLocalHoliday(const TLocalHoliday& holiday) {
    std::lock_guard<std::mutex> guard(holidaysLock);
    if (!localHolidays) localHolidays = std::make_unique<std::vector<TLocalHoliday>>();
    localHolidays->push_back(holiday);
}

void FreeLocalHolidays() {
    std::lock_guard<std::mutex> guard(holidaysLock);
    localHolidays.reset();
}
