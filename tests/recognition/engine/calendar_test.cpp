/*
 * Checks the business-day calendar: Easter for a range of years, movable dates counted from it,
 * the holidays a default location sees, the step to the next business day, and local holidays
 * added by state or city. Local holidays stay registered between calls, so the last test adds
 * them, checks them, and frees them before it ends so that no other test sees them.
 */
#include <gtest/gtest.h>

#include "KivDate.h"
#include "calendar/BusinessDays.h"

namespace {

struct Ymd {
    int y, m, d;
};
// Gives midnight of the given day; tests add 0.5 for noon to show that IsHoliday ignores the time
// of day and NextBusinessDay keeps it.
TDateTime D(Ymd v) { return EncodeDate(v.y, v.m, v.d); }

TEST(BusinessDays, Easter) {
    const std::pair<int, Ymd> cases[] = {
        {2024, {2024, 3, 31}}, {1981, {1981, 4, 19}}, {1954, {1954, 4, 18}}, {2000, {2000, 4, 23}},
        {1967, {1967, 3, 26}}, {1951, {1951, 3, 25}}, {2025, {2025, 4, 20}}, {2049, {2049, 4, 18}},
    };
    for (const auto& [year, easter] : cases) EXPECT_EQ(EasterDate(year), D(easter)) << year;
}

TEST(BusinessDays, MovableFeastsAndHolidays2024) {
    EXPECT_EQ(MovableFeastDate(2024, 2), D({2024, 2, 14}));
    EXPECT_EQ(MovableFeastDate(2024, 1), D({2024, 2, 10}));
    EXPECT_EQ(MovableFeastDate(2024, 9), EasterDate(2024));
    const TInfoImportMov here;
    // Each listed date is a holiday even at noon, while 14 February and Easter Sunday, 31 March,
    // are not.
    for (Ymd h : {Ymd{2024, 2, 12}, Ymd{2024, 2, 13}, Ymd{2024, 3, 29}, Ymd{2024, 5, 30}, Ymd{2024, 1, 1},
                  Ymd{2024, 4, 21}, Ymd{2024, 11, 15}, Ymd{2024, 12, 25}})
        EXPECT_TRUE(IsHoliday(here, D(h) + 0.5)) << h.m << "/" << h.d;
    for (Ymd w : {Ymd{2024, 2, 14}, Ymd{2024, 3, 31}, Ymd{2024, 11, 20}})
        EXPECT_FALSE(IsHoliday(here, D(w))) << w.m << "/" << w.d;
}

TEST(BusinessDays, NextBusinessDay) {
    // Saturday 20 April skips Sunday 21 April, itself a holiday, to Monday 22; Friday 6 September
    // maps to itself; Saturday 10 February skips Sunday and 12 and 13 February to land on the
    // 14th.
    const std::pair<Ymd, Ymd> cases[] = {
        {{2024, 4, 20}, {2024, 4, 22}}, {{2024, 9, 6}, {2024, 9, 6}}, {{2024, 9, 7}, {2024, 9, 9}},
        {{2023, 12, 31}, {2024, 1, 2}}, {{2024, 2, 10}, {2024, 2, 14}},
    };
    for (const auto& [from, to] : cases) EXPECT_EQ(NextBusinessDay({}, D(from)), D(to)) << from.m << "/" << from.d;
    EXPECT_DOUBLE_EQ(NextBusinessDay({}, D({2024, 9, 7}) + 0.25), D({2024, 9, 9}) + 0.25);
}

TEST(BusinessDays, LocalHolidaysByScope) {
    const TDateTime day = D({2024, 7, 9});   // a Tuesday
    // The state match ignores case ("sp") but a blank state matches nothing; the city match
    // ignores case and accents.
    AddLocalHoliday({day, 1, "SP", ""});
    AddLocalHoliday({D({2024, 1, 25}), 2, "", "São Paulo"});
    EXPECT_TRUE(IsHoliday({"sp", ""}, day));
    EXPECT_FALSE(IsHoliday({"RJ", ""}, day));
    EXPECT_FALSE(IsHoliday({" ", ""}, day));
    EXPECT_TRUE(IsHoliday({"", "SAO PAULO"}, D({2024, 1, 25})));
    EXPECT_FALSE(IsHoliday({"", ""}, D({2024, 1, 25})));
    EXPECT_EQ(NextBusinessDay({"SP", ""}, day), D({2024, 7, 10}));
    FreeLocalHolidays();
    EXPECT_FALSE(IsHoliday({"SP", ""}, day));
}

}  // namespace
