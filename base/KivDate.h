#pragma once
// The date layer: TDateTime as days since 1899-12-30, the time of day as
// the fraction. Fixed Portuguese names and dd/mm/yyyy; no locale is read.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);               // throws EConvertError
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
TDateTime EncodeTime(int hour, int min, int sec, int msec);        // throws EConvertError
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);
int DayOfWeek(TDateTime dt);          // 1 = Sunday ... 7 = Saturday
TDateTime DateOf(TDateTime dt);       // the day at 00:00
TDateTime TimeOf(TDateTime dt);
TDateTime IncMonth(TDateTime dt, int months = 1);   // day clamped to the target month, time kept
TDateTime IncDay(TDateTime dt, int days = 1);

// ---- Clock: everything asks it for "now"; tests can set it ----
TDateTime Now();
TDateTime Date();
TDateTime Time();
namespace Clock {
    // Replace the source of Now(); nullptr restores the system clock (local time).
    void Set(std::function<TDateTime()> source);
    void SetFixed(TDateTime value);
    void Reset();
}

// ---- Texts ----
// Patterns: d dd m mm yy yyyy h hh n nn s ss z zzz [h]; "m"/"mm" right after
// "h"/"hh" is minutes; "/" and ":" are literal; quoted text ("..." or '...')
// is copied; every other character stands for itself.
std::string FormatDateTime(std::string_view format, TDateTime dt);
std::string DateToStr(TDateTime dt);       // dd/mm/yyyy
std::string DateTimeToStr(TDateTime dt);   // dd/mm/yyyy hh:nn:ss (time omitted when 0)
// d/m/y with "/" as the classic scanner reads it: blanks before each part,
// leading zeros free, a year of 1-2 digits in the century window (3 or more
// as written), the current year when absent, one "/" allowed after the date;
// optional time h:n[:s]; the whole text must match.
bool TryStrToDate(std::string_view s, TDateTime& out);
TDateTime StrToDate(std::string_view s);    // throws EConvertError
bool TryStrToDateTime(std::string_view s, TDateTime& out);
TDateTime StrToDateTime(std::string_view s);

// Portuguese month names in Windows-1252, index 1..12 ([0] is empty).
extern const char* const LongMonthNames[13];   // "Janeiro" ... "Março" ... "Dezembro"
extern const char* const ShortMonthNames[13];  // "jan" ... "dez"
