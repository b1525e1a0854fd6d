#include "parsers/DeclarationSteps.h"

#include "KivText.h"
#include "KivTypes.h"
#include "KivUtils.h"
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"
#include "ground/RecognitionTypes.h"
#include "parsers/ParserHelpers.h"
#include "regex/WkRegExpr.h"
#include "stamps/ReceiptStamps.h"

const char* const IeSaoPauloPattern =
    "(([0-9oO°l|]{2,3}(\\.|\\,)?)([0-9oO°l|]{3}(\\.|\\,)?)([0-9oO°l|]{3}(\\.|\\,)?)([0-9oO°l|]{3}(\\.|\\,)?))";
const char* const MonthYearPattern = "([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4})";

namespace {
using declhelp::Repaired;
}  // namespace

std::string AnchoredDateTime(std::string_view k1, std::string_view k2) {
    return "(" + BuildOcrRegex(k1, 0, false) + ")(.*?)(" + BuildOcrRegex(k2, 0, false) + ")(.*?)" +
           StampDateTimePattern;
}

std::string CnpjAfterLabel(const std::string& text) {
    std::string found = Repaired(RegexGroup(std::string("(CNPJ)(.*?)") + CnpjPattern, text, 0, 0));
    std::erase(found, ' ');
    return ExtractCnpj(found, 0);
}

int MonthFromAbbrev(std::string_view s) {
    const std::string abbrev = UpperCase(OcrSymbolsToLetters(Copy(s, 1, 3), false));
    for (int i = 0; i < 12; ++i)
        if (abbrev == MonthAbbrevs[i]) return i + 1;
    return 0;
}

TDateTime MonthEnd(int year, int month) {
    TDateTime first = 0;
    return TryEncodeDate(year, month, 1, first) ? LastDayOfMonth(first) : 0;
}

TStampItems StampItems(std::string number, bool numberClosed, std::string further) {
    TStampItems items;
    items.Number = std::move(number);
    items.NumberClosed = numberClosed;
    items.Further = std::move(further);
    return items;
}

TStampDate StampDateOf(const std::string& dateText) {
    return {StrToIntDef(Copy(dateText, 7, 4), 0), StrToIntDef(Copy(dateText, 4, 2), 0),
            StrToIntDef(Copy(dateText, 1, 2), 0)};
}

std::string DeliveryStamp(const TStampDate& date, const std::string& timeText, TDateTime periodo,
                          const TStampItems& items) {
    const TStampClock read = StampClockOf(timeText);
    TDateTime day = 0, clock = 0;
    if (!TryEncodeDate(date.Year, date.Month, date.Day, day) ||
        !TryEncodeTime(read.Hour, read.Minute, read.Second, 0, clock))
        return {};
    const TDateTime stamp = day + clock;
    std::string result;
    if (stamp > periodo)
        result = "DATA_BAIXA=" + FormatDateTime("dd/mm/yyyy", stamp) + ";HORA_BAIXA=" +
                 FormatDateTime("hh:nn:ss", stamp) + ";";
    // A receipt number with a place the OCR could not read ("2024/?23456")
    // is no receipt number: it is left out, the stamp kept.
    const std::string number = ParamValue(Repaired(items.Number));
    if (!number.empty() && !declhelp::HasUnread(number)) result += "RECIBO=" + number + (items.NumberClosed ? ";" : "");
    result += items.Further;
    return result;
}

std::string DeliveryStamp(const std::string& dateText, const std::string& timeText, TDateTime periodo,
                          const TStampItems& items) {
    return DeliveryStamp(StampDateOf(dateText), timeText, periodo, items);
}

namespace {

// The date printed right before a time: the text before the time ends with
// it, only blanks, stops and the word that joins a stamp's date to its time
// ("às") after it, and no digit or separated digit glued before it. Empty
// where no such date ends the text.
std::string DateRightBefore(const std::string& before) {
    static const std::string pattern =
        "(?<![0-9oO°l|]|[0-9][^a-zA-Z0-9\\s]|[0-9][^a-zA-Z0-9\\s]{2})"
        "([0-9oO°l|]{2}[^a-zA-Z0-9 ]{1,2}[0-9oO°l|]{2}[^a-zA-Z0-9 ]{1,2}[0-9oO°l|]{4})"
        "[\\s.,;:]*((às|as|ás|à)[\\s.,;:]*)?$";
    return RegexGroup(pattern, before, 0, 1);
}

}  // namespace

TStampTexts FirstStampTexts(const std::string& text) {
    TRegExpr first(StampDateTimePattern);
    if (!first.Exec(text)) return {};
    // A number with a separator between the date and the time taken, whole
    // or damaged ("31/03/20?4", "10/0-H2024"): the first date is another of
    // the page (a period's start or end) and the stamp's own date, damaged or
    // behind a damaged label, is the one before the time. That date is the
    // stamp's where it is read whole right before the time, nothing but the
    // joining word between them ("Recebado em 10/04/2024 às 09:10:11", its
    // label damaged), and no digit between the first date and it was left
    // unread (a damaged stamp of its own). No stamp rather than a date from
    // elsewhere.
    static const std::string number =
        "[0-9][^a-zA-Z0-9\\s]{1,2}[0-9oO°l|?]|[0-9oO°l|?][^a-zA-Z0-9\\s]{1,2}[0-9]";
    if (RegexGroup(number, first.Match(4), 0, 0).empty()) return {Repaired(first.Match(1)), Repaired(first.Match(5))};
    const std::string gap = first.Match(4);
    const std::string date = DateRightBefore(gap);
    if (date.empty() || gap.find('?') != std::string::npos) return {};
    return {Repaired(date), Repaired(first.Match(5))};
}

TStampTexts StampTexts(const std::string& text, const std::string& pattern, int dateGroup, int timeGroup) {
    const TStampTexts t{Repaired(RegexGroup(pattern, text, 0, dateGroup)),
                        Repaired(RegexGroup(pattern, text, 0, timeGroup))};
    return t.Date.empty() ? FirstStampTexts(text) : t;
}

TStampTexts AnchoredStampTexts(const std::string& text, std::string_view k1, std::string_view k2) {
    return StampTexts(text, AnchoredDateTime(k1, k2), 5, 9);
}

std::string AnchoredStamp(const std::string& text, std::string_view k1, std::string_view k2, TDateTime periodo,
                          const TStampItems& items) {
    const TStampTexts t = AnchoredStampTexts(text, k1, k2);
    return DeliveryStamp(t.Date, t.Time, periodo, items);
}
