/*
 * Reads a document of kind 68 by the run-time rule record that won the classification.
 * ParseCustomizado appends the last page's text, then fills the taxpayer number (CustomDocument),
 * the period (CustomPeriod), the due date and the rule's fixed value. The due date must follow the
 * period, because CustomDueDate derives it from that period. Numbers are found by OCR-tolerant
 * patterns placed between the rule's optional labels, and their look-alike characters are repaired
 * before the digits are kept.
 */
#include "custom/CustomKind.h"

#include "KivUtils.h"
#include "KivDate.h"
#include "KivText.h"
#include "calendar/BusinessDays.h"
#include "engine/Reconhecimento.h"
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"
#include "parsers/ParseRoutines.h"
#include "stamps/ReceiptStamps.h"

namespace {

// Text that is not a number, including an empty field, counts as 0.
int Num(const std::string& s) { return StrToIntDef(s, 0); }
std::string Repaired(const std::string& s) { return OcrLettersToDigits(s, false); }
// The repair runs before non-digits are dropped, so the repaired characters are counted as digits.
std::string Digits(const std::string& s) { return OnlyDigits(Repaired(s)); }

// Only lengthens: "12345" padded to 14 gives "00000000012345"; a longer string is returned as is.
std::string PadLeft(std::string s, size_t n) {
    if (s.size() < n) s.insert(0, n - s.size(), '0');
    return s;
}
// Also true for an empty string, since find_first_not_of then finds nothing.
bool AllZero(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

// A number searched between optional labels: B' + X + A', its value group g.
struct TLabels {
    std::string Before, After;
    // With Before the pattern is (label)(gap) + x + …, so x's outer group is group 3; without
    // Before it is groupWithoutBefore. Each x passed in therefore starts with its own capture
    // group.
    std::string Search(const std::string& x, const std::string& text, int groupWithoutBefore = 1) const {
        const std::string b = Before.empty() ? "" : "(" + BuildOcrRegex(Before, 0, false) + ")(.*?)";
        const std::string a = After.empty() ? "" : "(.*?)(" + BuildOcrRegex(After, 0, false) + ")";
        return RegexGroup(b + x + a, text, 0, Before.empty() ? groupWithoutBefore : 3);
    }
};

// Digit positions also accept the other characters in their class. The groups are 2-3-3-4-2, with
// optional separators between them.
const char* const CnpjShape =
    "([0-9oO°l|TiI]{2}(\\.|\\,| )?)([0-9oO°l|TiI]{3}(\\.|\\,| )?)([0-9oO°l|TiI]{3}([^a-zA-Z0-9TiI]{1,2})?)"
    "([0-9oO°l|TiI]{4}([^a-eg-zA-Z0-9TiI])?)([0-9oO°l|TiI]{2})";
const char* const CeiShape =
    "([0-9oO°l|]{2}[\\.|\\,]{0,1}[0-9oO°l|]{3}[\\.|\\,]{0,1}[0-9oO°l|]{5}[^a-zA-Z0-9]{0,1}[0-9oO°l|]{2})";
const char* const NitShape =
    "([0-9oO°l|TiI]{3}[\\.|\\,]{0,1}[0-9oO°l|TiI]{5}[\\.|\\,]{0,1}[0-9oO°l|TiI]{2}[^a-zA-Z0-9]{0,1}[0-9oO°l|TiI]{1})";

// Zero means "no date" here: years outside 2020..2099, a month below 1, a day outside 1..31 and
// impossible dates such as 31 April all give 0.
TDateTime SafeDate(int y, int m, int d) {
    TDateTime out = 0;
    if (y < 2020 || y > 2099 || m < 1 || d < 1 || d > 31) return 0;
    return TryEncodeDate(y, m, d, out) ? out : 0;
}
// Zero when the month or year is out of range, otherwise the month's last day; month 2 of a leap
// year gives the 29th.
TDateTime MonthEnd(int y, int m) {
    const TDateTime first = SafeDate(y, m, 1);
    return first == 0 ? 0 : LastDayOfMonth(first);
}
// Takes j - i + 1 characters from position i; callers use 1..2, 3..4 and 5..8 for dd, mm and yyyy.
// A short or empty d gives 0 through Num, and SafeDate then rejects it.
int Part(const std::string& d, int i, int j) { return Num(Copy(d, i, j - i + 1)); }

const char* const MonthList =
    "(Janeiro|Fevereiro|Março|Abril|Maio|Junho|Julho|Agosto|Setembro|Outubro|Novembro|Dezembro)";

// Matches a month name followed by four digits. The name, after symbol-to-letter repair, is
// compared with LongMonthNames in upper case. A day before "de" and the month sets the day;
// without one the month's last day is used.
TDateTime MonthNamePeriod(const TLabels& labels, const std::string& text) {
    const std::string b = labels.Before.empty() ? "" : "(" + BuildOcrRegex(labels.Before, 0, false) + ")(.*?)";
    const std::string a = labels.After.empty() ? "" : "(.*?)(" + BuildOcrRegex(labels.After, 0, false) + ")";
    const std::string months = BuildOcrRegex(MonthList, 0, false);
    const std::string p = b + months + "(.*?)([0-9]{4})" + a;
    const std::string m = Trim(OcrSymbolsToLetters(RegexGroup(p, text, 0, 3), false));
    if (m.empty()) return 0;
    int month = 0;
    for (int i = 1; i <= 12 && month == 0; ++i)
        if (AnsiUpperCase(LongMonthNames[i]) == AnsiUpperCase(m)) month = i;
    if (month == 0) return 0;
    const int y = Num(Repaired(RegexGroup(p, text, 0, 5)));
    const std::string p2 = b + "([\\s]{1,3}[0-9]{1,2}[\\s]{1,3})" + BuildOcrRegex("(de", 0, false) + "[\\s]{1,3})" +
                           months + "(.*?)([0-9]{4})" + a;
    const int dd = Num(Trim(RegexGroup(p2, text, 0, 3)));
    // A missing day reads as 0 and so falls to the month end.
    return (dd >= 1 && dd <= 31) ? SafeDate(y, month, dd) : MonthEnd(y, month);
}

}  // namespace

// Only kind 68 with ActiveFlag above 0 qualifies. Modes 1 and 2 also need DueDays above 0; modes 3
// and 4 need nothing more. Mode "1" with DueDays "" is incomplete.
bool IsCustomRuleComplete(const TGuia& g, const TRuleDeclarationRecord& r) {
    if (g.TipoGuia != 68 || Num(r.ActiveFlag) <= 0) return false;
    const int mode = Num(r.DueDateMode);
    return ((mode == 1 || mode == 2) && Num(r.DueDays) > 0) || mode == 3 || mode == 4;
}

// Empty DocumentSearch gives no number. Candidates are tried in order: CNPJ (types 0 and 2), CPF
// (1 and 2), CEI and NIT (2), then a CNPJ root (0 and 2). The first accepted one wins.
std::string CustomDocument(const TRuleDeclarationRecord& rule, const std::string& text) {
    if (rule.DocumentSearch.empty()) return {};
    const TLabels labels{rule.DocumentLabelBefore, rule.DocumentLabelAfter};
    const uint8_t type = rule.DocumentType;
    std::string result, rec;
    if (type == 0 || type == 2) {
        // Padding restores leading zeros the page dropped. A number is accepted only if its check
        // passes and rec echoes it exactly; the CNPJ and CPF steps also reject a number whose
        // first eight digits are zeros.
        const std::string v = PadLeft(Digits(labels.Search(std::string("(") + CnpjShape + ")", text)), 14);
        if (CheckCNPJ(v, rec) && rec == v && !AllZero(v.substr(0, 8))) result = v;
    }
    if (result.empty() && (type == 1 || type == 2)) {
        const std::string x =
            "(([0-9oO°l|]{3}(\\.|\\,| )?)+([0-9oO°l|]{3}(\\.|\\,| )?)+([0-9oO°l|]{3}([^a-zA-Z0-9])?)([0-9oO°l|]{2}))";
        const std::string v = PadLeft(Digits(labels.Search(x, text)), 11);
        if (CheckCPF(v, rec) && rec == v && !AllZero(v.substr(0, 8))) result = v;
    }
    if (result.empty() && type == 2) {
        const std::string v = PadLeft(Digits(labels.Search(std::string("(") + CeiShape + ")", text)), 11);
        if (CheckCEI(v, rec) && rec == v && !AllZero(v)) result = v;
    }
    if (result.empty() && type == 2) {
        const std::string v = PadLeft(Digits(labels.Search(std::string("(") + NitShape + ")", text)), 11);
        if (CheckPIS(v, rec) && rec == v && !AllZero(v)) result = v;
    }
    if (result.empty() && (type == 0 || type == 2)) {
        // A root like "12.345.678 ", ending in whitespace, gives "12345678" + "000100", and
        // CheckCNPJ's rec supplies the number kept.
        const std::string x = "(([0-9oO°l|TiI]{2}[/.][0-9oO°l|TiI]{3}[/.][0-9oO°l|TiI]{3}[\\s]))";
        const std::string digits = Digits(labels.Search(x, text));
        if (!digits.empty()) {
            const std::string v = digits + "000100";
            if (!AllZero(v.substr(0, 8))) {
                CheckCNPJ(v, rec);
                result = OnlyDigits(rec);
            }
        }
    }
    return result;
}

TDateTime CustomPeriod(const TRuleDeclarationRecord& rule, const std::string& text) {
    const TLabels labels{rule.PeriodLabelBefore, rule.PeriodLabelAfter};
    const char* const date4 =
        "(([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))";
    const char* const date2 =
        "(([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{2}))";
    // Digits strips the separators, so the Part positions below are fixed for every format.
    auto digits = [&](const std::string& x) { return Digits(labels.Search(x, text)); };
    std::string d;
    switch (rule.PeriodFormat) {
        case 0:
            d = digits("([0-9oO°l|TiI]{8})");
            // "31122030" gives day 31, month 12, year 2030.
            return SafeDate(Part(d, 5, 8), Part(d, 3, 4), Part(d, 1, 2));
        case 1:
            d = digits(date4);
            return SafeDate(Part(d, 5, 8), Part(d, 3, 4), Part(d, 1, 2));
        case 2:
            d = digits("([0-9oO°l|TiI]{6})");
            // Two-digit years are read as 20yy: "150330" is 15 March 2030.
            return SafeDate(2000 + Part(d, 5, 6), Part(d, 3, 4), Part(d, 1, 2));
        case 3:
            d = digits(date2);
            return SafeDate(2000 + Part(d, 5, 6), Part(d, 3, 4), Part(d, 1, 2));
        case 4:
            d = digits("([0-9oO°l|TiI]{6})");
            // Formats 4 to 7 and 9 give the month's last day: "022032" gives 29 February 2032.
            return MonthEnd(Part(d, 3, 6), Part(d, 1, 2));
        case 5:
            d = digits("(([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))");
            if (d.empty()) {
                d = digits("(([0-9oO°l|]{1,2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))");
                // A one-digit month such as "3/2030" leaves five digits, "32030", and is padded to
                // "032030"; any other length gives 0.
                d = d.size() == 5 ? "0" + d : std::string();
            }
            return MonthEnd(Part(d, 3, 6), Part(d, 1, 2));
        case 6:
            d = digits("([0-9oO°l|TiI]{4})");
            return MonthEnd(2000 + Part(d, 3, 4), Part(d, 1, 2));
        case 7:
            d = digits("(([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{2}))");
            return MonthEnd(2000 + Part(d, 3, 4), Part(d, 1, 2));
        case 8: return MonthNamePeriod(labels, text);
        case 9:
            d = digits("([0-9oO°l|TiI]{4})");
            return MonthEnd(Part(d, 1, 4), 12);
        // Formats 10 to 12 ignore the text and use the current clock.
        case 10: return Now();
        case 11: return NextBusinessDay(TInfoImportMov{}, FirstDayOfMonth(Date()));
        // The last day of the month before today's.
        case 12: return LastDayOfMonth(IncMonth(Date(), -1));
        default: return 0;
    }
}

// Mode 1 adds DueMonths months. Mode 2 moves DueDays times to the business day NextBusinessDay
// gives from the next day, so DueDays 0 or less returns the period. Other modes give 0.
TDateTime CustomDueDate(const TRuleDeclarationRecord& rule, TDateTime period) {
    switch (Num(rule.DueDateMode)) {
        case 1: return IncMonth(period, Num(rule.DueMonths));
        case 2: {
            TDateTime d = period;
            for (int i = Num(rule.DueDays); i > 0; --i) d = NextBusinessDay(TInfoImportMov{}, d + 1);
            return d;
        }
        case 3: return Now();
        case 4: return period;
        default: return 0;
    }
}

// The text is taken by value, so appending the last page leaves the caller's copy unchanged. With
// store false, GetText reuses the page read in this pass.
void ParseCustomizado(TReconhecimento& engine, const TRuleDeclarationRecord& rule, std::string text, TGuia& g) {
    ClearGuia(g);
    text += engine.GetText(engine.PageCount, engine.TextSource, false);
    g.TipoGuia = 68;
    g.Documento = CustomDocument(rule, text);
    g.Identificacao.clear();
    g.Periodo = CustomPeriod(rule, text);
    g.Vencimento = CustomDueDate(rule, g.Periodo);
    g.Valor = rule.FixedValue;
    try {
        // Groups: 3 is the date after "entrega:" and 7 the time after it; without them the receipt
        // stamp pattern's groups 1 and 5 are used.
        const std::string p = "(" + BuildOcrRegex("entrega", 0, false) +
                              ":)(.*?)([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})"
                              "[0-9oO°l|]{4})(.*?)([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}"
                              "([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2})";
        std::string dt = Repaired(RegexGroup(p, text, 0, 3));
        std::string tm = Repaired(RegexGroup(p, text, 0, 7));
        if (dt.empty()) {
            dt = Repaired(RegexGroup(StampDateTimePattern, text, 0, 1));
            tm = Repaired(RegexGroup(StampDateTimePattern, text, 0, 5));
        }
        g.Descricao = StampParams(dt, tm, g.Periodo);
    } catch (...) {
        g.Descricao.clear();
    }
}

void ParseCUSTOMIZADO(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    // Adapts the routine signature, feeding in the rule the classifier matched.
    ParseCustomizado(engine, engine.MatchedRule, text, guia);
}

// Resets every field except Info6, DocumentType, PeriodFormat and the six negative-keyword flags.
// Those are copied out before the record is overwritten; the negative words themselves are
// cleared.
void ClearRuleDeclaration(TRuleDeclarationRecord& r) {
    const std::string info6 = r.Info6;
    const uint8_t documentType = r.DocumentType, periodFormat = r.PeriodFormat;
    std::array<uint8_t, 6> flags{};
    for (size_t i = 0; i < 6; ++i) flags[i] = r.NegativeKeywords[i].Flag;
    r = TRuleDeclarationRecord{};
    r.Info6 = info6;
    r.DocumentType = documentType;
    r.PeriodFormat = periodFormat;
    for (size_t i = 0; i < 6; ++i) r.NegativeKeywords[i].Flag = flags[i];
}

// Replaces every field of r with the rule's data.
void CopyRuleToRecord(const TRuleDeclaration& rule, TRuleDeclarationRecord& r) { r = rule.Data; }
