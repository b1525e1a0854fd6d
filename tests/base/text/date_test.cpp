/*
 * Pins the serial date helpers, where day 0 is 1899-12-30 and the fraction is the time of day. It
 * covers validation, month and day arithmetic, pattern formatting with Portuguese names,
 * day/month/year parsing and a replaceable clock. ClockGuard resets the clock when it leaves
 * scope, so a fixed time cannot leak into later tests.
 */
#include "KivDate.h"
#include "KivTypes.h"

#include <gtest/gtest.h>

namespace {
struct ClockGuard {
    ~ClockGuard() { Clock::Reset(); }
};
}  // namespace

TEST(DateEncode, SerialNumbersAndValidation) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2024, 3, 25), 45376.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    // 18:00 is 18/24 = 0.75 of a day, added to serial 45376.
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 3, 25, 18, 0, 0, 0), 45376.75);
    // Before 1899-12-30 the fraction is still the time of day.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    // Decoding -1.25 gives day -1, which is 1899-12-29, and reads the fraction's magnitude, 0.25,
    // as 06:00.
    int y, m, d, h, n, s, z;
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{1899, 12, 29, 6, 0, 0, 0}));
    DecodeDate(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999), y, m, d);
    DecodeTime(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999), h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{2024, 2, 29, 23, 59, 59, 999}));

    // 123 is a sentinel that must still be 123 after every failed TryEncodeDate, so failures leave
    // the output untouched.
    TDateTime out = 123;
    struct Bad { int y, m, d; };
    // Each entry breaks one rule: February 29 in a common year or in 1900, a century year not
    // divisible by 400; a month outside 1..12; April 31; a year outside 1..9999; day 0.
    for (Bad b : {Bad{2023, 2, 29}, Bad{1900, 2, 29}, Bad{2024, 13, 1}, Bad{2024, 0, 1}, Bad{2024, 4, 31},
                  Bad{0, 1, 1}, Bad{10000, 1, 1}, Bad{2024, 1, 0}}) {
        EXPECT_FALSE(TryEncodeDate(b.y, b.m, b.d, out)) << b.y << "-" << b.m << "-" << b.d;
    }
    EXPECT_EQ(out, 123);
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, out));
    // Hour 24, minute 60 and millisecond 1000 are each one past the last valid value.
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, out));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, out));
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
}

TEST(DateArithmetic, IncMonthDayOfWeek) {
    const TDateTime t = EncodeTime(15, 30, 0, 0);
    // With no count IncMonth adds one month, clamps day 31 to February's last day and keeps the
    // time of day.
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 1, 31) + t), EncodeDate(2024, 2, 29) + t);
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2023, 1, 31), 1), EncodeDate(2023, 2, 28));
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 12, 15), 1), EncodeDate(2025, 1, 15));
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 3, 31), -1), EncodeDate(2024, 2, 29));
    // Going back 13 months from January 2024 borrows a year and lands on December 2022.
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 1, 10), -13), EncodeDate(2022, 12, 10));
    EXPECT_DOUBLE_EQ(IncDay(EncodeDate(2024, 2, 28), 2), EncodeDate(2024, 3, 1));
    // Sunday is 1 and Saturday is 7; 1899-12-24, serial -6, still lands on Sunday.
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);   // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 24) + t), 1);   // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 25)), 2);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);
    EXPECT_DOUBLE_EQ(DateOf(EncodeDate(2024, 3, 25) + t), EncodeDate(2024, 3, 25));
    EXPECT_DOUBLE_EQ(TimeOf(EncodeDate(2024, 3, 25) + t), t);
    EXPECT_EQ(YearOf(45376.5), 2024);
    EXPECT_EQ(MonthOf(45376.5), 3);
    EXPECT_EQ(DayOf(45376.5), 25);
    EXPECT_EQ(DaysInAMonth(2100, 2), 28);
    EXPECT_EQ(DaysInAMonth(2000, 2), 29);
}

TEST(DateFormat, PatternTable) {
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 4, 7, 9, 42);
    struct Case { const char* pattern; const char* expected; };
    // After hh, mm means minutes; elsewhere it means the month. zzzz prints the same three digits
    // as zzz, and [h] keeps its brackets instead of counting elapsed hours. Quoted text is copied,
    // and unknown characters pass through.
    const Case cases[] = {
        {"dd/mm/yyyy - hh:nn:ss:zzz", "05/03/2024 - 04:07:09:042"},
        {"dd/mm/yy hh:mm:ss:zzzz", "05/03/24 04:07:09:042"},
        {"d/m/yy h:n:s.z", "5/3/24 4:7:9.42"},
        {"yyyy-mm", "2024-03"},
        {"mmddyyhhnnsszzz", "030524040709042"},
        {"hh:mm dd/mm", "04:07 05/03"},
        {"[h]:nn:ss.zzz", "[4]:07:09.042"},
        {"yyyymmdd", "20240305"},
        {"dd 'de' mmmm 'de' yyyy", "05 de Março de 2024"},
        {"\"h\"hh", "h04"},
        {"mmm/yyyy", "mar/2024"},
        {"dddd", "terça-feira"},
        {"y", "24"},
        {"x#", "x#"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, dt), c.expected) << c.pattern;
    EXPECT_EQ(FormatDateTime("[h]:nn:ss.zzz", 1.5 / 24), "[1]:30:00.000");
    EXPECT_EQ(DateToStr(dt), "05/03/2024");
    EXPECT_EQ(DateTimeToStr(dt), "05/03/2024 04:07:09");
    // A zero fraction makes DateTimeToStr drop the time part.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
    EXPECT_STREQ(LongMonthNames[3], "Março");
    EXPECT_STREQ(ShortMonthNames[12], "dez");
}

TEST(DateParse, DayMonthYear) {
    ClockGuard guard;
    // The fixed 2026 date supplies the year for "10/07" and sets the two-digit window, so 75
    // becomes 2075 and 76 becomes 1976.
    Clock::SetFixed(EncodeDateTime(2026, 6, 15, 10, 0, 0, 0));
    struct Case { const char* text; int y, m, d; };
    const Case good[] = {
        {"25/03/2024", 2024, 3, 25}, {"5/3/2024", 2024, 3, 5}, {" 05/03/2024 ", 2024, 3, 5},
        {"01/01/75", 2075, 1, 1}, {"01/01/76", 1976, 1, 1}, {"01/01/00", 2000, 1, 1}, {"01/01/99", 1999, 1, 1},
        {"29/02/2024", 2024, 2, 29}, {"10/07", 2026, 7, 10},
        // Numbers as the classic scanner reads them: any count of leading
        // zeros, a year of one or two digits in the century window, of three
        // taken as written, and one date separator allowed after the year.
        {"005/0003/2024", 2024, 3, 5}, {"1/1/5", 2005, 1, 1}, {"25/03/202", 202, 3, 25},
        {"25/03/2024/", 2024, 3, 25}, {"25/03/2024 / ", 2024, 3, 25},
    };
    for (const auto& c : good) {
        TDateTime out = 0;
        ASSERT_TRUE(TryStrToDate(c.text, out)) << c.text;
        EXPECT_EQ(out, EncodeDate(c.y, c.m, c.d)) << c.text;
    }
    // Rejected inputs: impossible days, month 13, other field orders and separators, trailing
    // junk, a five-digit year, two trailing separators, a separator with no year after it, empty
    // text, a missing day and a time part.
    for (const char* bad : {"31/02/2024", "29/02/2023", "00/01/2024", "1/13/2024", "2024-03-25", "25/03/2024x",
                            "25/03/20245", "25/03/2024//", "10/07/", "", "25/03/2024 10:00", "25.03.2024", "/03/2024"}) {
        TDateTime out = 0;
        EXPECT_FALSE(TryStrToDate(bad, out)) << bad;
    }
    EXPECT_THROW(StrToDate("31/02/2024"), EConvertError);

    TDateTime out = 0;
    // Seconds may be left out and a bare date is accepted; hour 24 fails, and a lone hour with no
    // minutes throws.
    ASSERT_TRUE(TryStrToDateTime("25/03/2024 14:05:09", out));
    EXPECT_DOUBLE_EQ(out, EncodeDateTime(2024, 3, 25, 14, 5, 9, 0));
    ASSERT_TRUE(TryStrToDateTime("25/03/2024 14:05", out));
    EXPECT_DOUBLE_EQ(out, EncodeDateTime(2024, 3, 25, 14, 5, 0, 0));
    ASSERT_TRUE(TryStrToDateTime("25/03/2024", out));
    EXPECT_FALSE(TryStrToDateTime("25/03/2024 24:00", out));
    EXPECT_THROW(StrToDateTime("25/03/2024 1"), EConvertError);
}

TEST(DateClock, SettableAndRestored) {
    {
        // The guard dies with this block, so the system clock is back for the checks after it.
        ClockGuard guard;
        Clock::SetFixed(EncodeDateTime(2024, 3, 25, 14, 5, 9, 42));
        EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss:zzz", Now()), "25/03/2024 14:05:09:042");
        EXPECT_EQ(Date(), EncodeDate(2024, 3, 25));
        EXPECT_DOUBLE_EQ(Time(), EncodeTime(14, 5, 9, 42));
        int calls = 0;
        // Clock::Set installs a callable that runs on every Now(), hence 101 and then 102.
        Clock::Set([&calls] { return 100.0 + ++calls; });
        EXPECT_EQ(Now(), 101.0);
        EXPECT_EQ(Now(), 102.0);
    }
    // Back on the system clock: local time of today.
    const TDateTime now = Now();
    time_t t = time(nullptr);
    struct tm lt;
    localtime_r(&t, &lt);
    EXPECT_EQ(YearOf(now), lt.tm_year + 1900);
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
}
