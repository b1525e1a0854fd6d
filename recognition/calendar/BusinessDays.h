#pragma once
// Business-day calendar: Easter, the movable feasts, the national holidays of
// Brazil, an optional list of local holidays and the next-business-day search.
#include <cstdint>
#include <string>
#include <vector>

#include "KivDate.h"

// Location handed to the calendar; only the state code and city are read.
struct TInfoImportMov {
    std::string Uf;       // state code
    std::string Cidade;   // city name
};

// A local holiday: scope 1 = a state, 2 = a city, 3 = everywhere.
struct TLocalHoliday {
    TDateTime Date = 0;
    uint8_t Scope = 0;
    std::string Uf;
    std::string Cidade;
};

TDateTime EasterDate(int year);
// Offsets from Easter: 1 = -50, 2 = -46 (Ash Wednesday), 3 = -2 (Good Friday),
// 4 = +60 (Corpus Christi); any other kind = Easter itself.
TDateTime MovableFeastDate(int year, uint8_t kind);
bool SameCalendarDay(TDateTime a, TDateTime b);
bool IsHoliday(const TInfoImportMov& location, TDateTime date);
TDateTime NextBusinessDay(const TInfoImportMov& location, TDateTime date);

// The process-wide local-holiday list. Nothing in the agent fills it; it
// exists only once something adds to it.
void AddLocalHoliday(const TLocalHoliday& holiday);
void FreeLocalHolidays();
