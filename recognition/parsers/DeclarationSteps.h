#pragma once
// Steps shared by the declaration parse routines of the state, municipal,
// payroll and regional kinds: the São Paulo state registration shape, the
// labelled date and time, the CNPJ after its label, a month from its
// abbreviation and the delivery stamp of a receipt. None of them raises.
#include <string>
#include <string_view>

#include "KivDate.h"

// A São Paulo state registration: 2-3 digits, then three groups of three,
// each optionally followed by "." or ","; 9 groups.
extern const char* const IeSaoPauloPattern;
// mm?yyyy with one or two separators; 3 groups.
extern const char* const MonthYearPattern;

// A date and time after two labels k1 and k2 (each OCR-tolerant): the date
// is group 5, the time group 9.
std::string AnchoredDateTime(std::string_view k1, std::string_view k2);

// The first CNPJ-shaped number after the label "CNPJ", look-alikes repaired
// and blanks removed, punctuation kept; empty unless its check digits hold.
std::string CnpjAfterLabel(const std::string& text);

// The month (1-12) whose abbreviation ("JAN" .. "DEZ") the first three
// characters of s read as once OCR symbols are turned into letters; 0 when none.
int MonthFromAbbrev(std::string_view s);

// The last day of month m of year y; 0 when that month does not exist.
TDateTime MonthEnd(int year, int month);

// ---- The delivery stamp ----

struct TStampDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
};
// Day, month and year read by positions from dd?mm?yyyy (0 where no number).
TStampDate StampDateOf(const std::string& dateText);

// What follows the stamp in the parameter list.
struct TStampItems {
    std::string Number;          // the receipt number as found (it is repaired here)
    bool NumberClosed = false;   // "RECIBO=" item ended by ";"
    std::string Further;         // a fixed item appended after the number
};
TStampItems StampItems(std::string number, bool numberClosed = false, std::string further = {});

// "DATA_BAIXA=dd/mm/yyyy;HORA_BAIXA=hh:nn:ss;" when the stamp (date plus
// timeText read as h:mm:ss by position, StampClockOf) is strictly later than periodo,
// then "RECIBO=" + number and the further item. When the date or time does
// not exist the whole result is empty.
std::string DeliveryStamp(const TStampDate& date, const std::string& timeText, TDateTime periodo,
                          const TStampItems& items = {});
std::string DeliveryStamp(const std::string& dateText, const std::string& timeText, TDateTime periodo,
                          const TStampItems& items = {});

struct TStampTexts {
    std::string Date;
    std::string Time;
};
// The first date followed anywhere by a time, both repaired. Where a number
// with a separator (another date) stands between them, the date read whole
// right before the time, only the joining word ("às") between them and no
// digit left unread before it; else empty.
TStampTexts FirstStampTexts(const std::string& text);
// Date and time texts (repaired) from the groups of a labelled pattern; when
// its date is empty, the first date followed anywhere by a time.
TStampTexts StampTexts(const std::string& text, const std::string& pattern, int dateGroup, int timeGroup);
// The usual stamp texts: AnchoredDateTime(k1, k2), else the first date and time.
TStampTexts AnchoredStampTexts(const std::string& text, std::string_view k1, std::string_view k2);
// The delivery stamp of the usual stamp texts.
std::string AnchoredStamp(const std::string& text, std::string_view k1, std::string_view k2, TDateTime periodo,
                          const TStampItems& items = {});
