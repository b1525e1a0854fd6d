// Parse routines of the federal declarations and their delivery receipts:
// kinds 26 DCTF to 37 DCTFWeb, 70 DIRBI and 71 to 73 (the IVA returns).
// Each routine fills the taxpayer number, the period and the parameter list
// from the text the engine hands it; nothing here raises.
#include "parsers/FederalParsers.h"

#include "KivText.h"
#include "KivTypes.h"
#include "KivUtils.h"
#include "engine/Reconhecimento.h"
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"
#include "pagetext/PageText.h"
#include "parsers/DeclarationSteps.h"
#include "parsers/GuideNotation.h"
#include "parsers/ParseRoutines.h"
#include "parsers/ParserHelpers.h"
#include "pdf/WkPdfDocument.h"
#include "stamps/ReceiptStamps.h"

const char* const PeriodSpanPattern =
    "([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4})(.*?)"
    "(([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))";

namespace {

// Date and time shapes of the delivery stamps.
const char* const StampDate = "[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{4}";
const char* const StampTimeHms = "[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}";
const char* const StampTimeHm = "[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}";
// Digits with their look-alikes, letters T, i and I included.
const char* const WideDigit = "0-9oO°l|TiI";

using declhelp::Ocr;
using declhelp::Repaired;
using declhelp::Group;
using declhelp::SpacesRemoved;
using declhelp::SkippedNumber;
using guide::DateOrZero;

// dd?mm?yyyy read by positions; 0 when it is no date.
TDateTime DateByPositions(const std::string& s) {
    return DateOrZero(StrToIntDef(Copy(s, 7, 4), 0), StrToIntDef(Copy(s, 4, 2), 0), StrToIntDef(Copy(s, 1, 2), 0));
}

TDateTime YearEnd(const std::string& year) { return DateOrZero(StrToIntDef(year, 0), 12, 31); }

std::string PadLeftZeros(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), '0') + s;
}

// The label "Ano-calendário" cut after `rest` of its second word, as one
// group, its hyphen read or lost: the scan often keeps only the blank
// beside it ("Ano calendario: 2023").
std::string CalendarYearLabel(std::string_view rest = "calendário") {
    return "(" + Ocr("Ano") + "-?[\\s]?" + Ocr(rest) + ")";
}

// The year group of the first match of pattern, or nothing when a lazy gap
// before it (gaps) went past a year the OCR damaged ("?023", "023"): the year
// found then is a later one of the page, such as the stamp's.
std::string YearAfterLabel(const std::string& pattern, const std::string& text, int year,
                           std::initializer_list<int> gaps) {
    return declhelp::GroupPastIntactGaps(pattern, text, year, gaps, SkippedNumber);
}

// ---- shared number steps ----

// The CNPJ on the line of the label "CNPJ", look-alikes repaired.
std::string StandardCnpjLine(const std::string& text) {
    return ExtractCnpj(SpacesRemoved(Repaired(Group("(CNPJ)(.*?)([\\n])", text, 0))), 0);
}

// ECD and ECF: the partnership's fourteen-character number when the document
// names an SCP before the period label, else the first valid CNPJ.
std::string ScpOrFirstCnpj(const std::string& text) {
    const std::string scp =
        Repaired(Group("(SCP)(.*?)([0-9oO°l|]{14})(.*?)(" + Ocr("PERIODO") + ")", text, 3));
    if (!scp.empty()) return CheckedTaxpayer(OnlyDigits(Repaired(Group("([0-9oO°l|]{14})", text, 0))));
    return ExtractCnpj(SpacesRemoved(Repaired(Group(CnpjPattern, text, 0))), 0);
}

// DIRBI and IVA: the digits of the number after the label, padded to 14.
std::string LabelledCnpjDigits(const std::string& text) {
    const std::string digits =
        OnlyDigits(Repaired(Group("(" + Ocr("CNPJ") + ")(.*?)(" + CnpjPattern + ")", text, 3)));
    return digits.empty() ? digits : CheckedTaxpayer(PadLeftZeros(digits, 14));
}

// The span's dates, unread places ("?") allowed: when the span so found holds
// one, a date of it was damaged, and the span of clean dates lies elsewhere
// (its end a later date of the document, the stamp's).
bool SpanUnread(const std::string& text) {
    const std::string d = declhelp::DigitOrUnread;
    const std::string date = d + "{2}[^a-zA-Z0-9 ]{1,2}" + d + "{2}[^a-zA-Z0-9 ]{1,2}" + d + "{4}";
    const std::string span = "(" + date + ")(.*?)(" + date + ")";
    return declhelp::HasUnread(Group(span, text, 1)) || declhelp::HasUnread(Group(span, text, 3));
}

// Whether a date that lost a separator to a blank ("01:01 2023"), or lost
// one outright ("0101/2023", "01/012023"), or whose year a mark or blank
// split ("01 01 20:23"), or whose day or month a blank split ("01/0 1/2023"),
// stands before position `at` of the text. A line break is no lost
// separator.
bool DamagedDateBefore(const std::string& text, int at) {
    const std::string d = "[0-9oO°l|]";
    const std::string dd = "(?:" + d + "{2}|" + d + " " + d + ")";
    const std::string sep = "[^a-zA-Z0-9\\r\\n]{1,2}";
    TRegExpr loose("(" + dd + sep + dd + sep + d + "{4}|(?<![0-9])(?:" + d + "{4}" + sep + d + "{4}|" +
                   d + "{2}" + sep + d + "{6}|" + d + "{2}" + sep + d + "{2}" + sep + "(?:19|20)" + sep + d +
                   "{2})(?![0-9]))");
    return loose.Exec(text) && loose.MatchPos(1) < at;
}

// The span's end date as read; empty when the span was damaged: a date of
// it unread, or its first date lost a separator, so that the span found
// ("31/12.2023" to the stamp's date) is no span of the document; or a digit
// or an unread place stands between its two dates, the end date damaged
// past a date's shape ("01/01/2023 a31/1 2/2023"), so that the span found
// runs on to a later date of the page.
std::string SpanEnd(const std::string& text) {
    if (SpanUnread(text)) return {};
    TRegExpr span(PeriodSpanPattern);
    if (!span.Exec(text) || DamagedDateBefore(text, span.MatchPos(1))) return {};
    if (span.Match(6).find_first_of("0123456789?") != std::string::npos) return {};
    return span.Match(7);
}

TDateTime SecondDateOfSpan(const std::string& text) { return DateByPositions(SpanEnd(text)); }

std::string SerproStamp(TReconhecimento& engine, const std::string& text, TDateTime period) {
    std::string params;
    engine.ExtractSerproReceipt(text, params, period);
    return params;
}

// The delivery stamp with time of kinds 29 and 70 to 73: the labelled date
// and time (or the first date followed by a time), then the receipt number.
struct TTimedStamp {
    std::string Pattern;   // labelled date and time, the gap between them the group before the time's
    int DateGroup = 0;
    int TimeGroup = 0;
    bool WithSeconds = false;
    const char* TimeFormat = "hh:nn:ss";
};

std::string TimedStamp(const TTimedStamp& s, const std::string& text, TDateTime period,
                       const std::string& receiptNumber) {
    try {
        TRegExpr labelled(s.Pattern);
        const bool found = labelled.Exec(text);
        // A digit or unread place between the date and the time taken: the
        // time after the date was damaged ("4: 30" for 14:30) and the one
        // taken is a later number of the page (the next line's date
        // "10/04/2024" read as 10:04). No stamp, as when a date or time does
        // not encode.
        if (found && SkippedNumber(labelled.Match(s.TimeGroup - 1))) return {};
        std::string dt = Repaired(found ? labelled.Match(s.DateGroup) : std::string());
        std::string tm = Repaired(found ? labelled.Match(s.TimeGroup) : std::string());
        if (dt.empty()) {
            const TStampTexts t = FirstStampTexts(text);
            dt = t.Date;
            tm = t.Time;
        }
        const TDateTime stamp = ReadDeliveryStamp(dt, tm, s.WithSeconds);
        std::string params;
        if (stamp > period)
            params = "DATA_BAIXA=" + FormatDateTime("dd/mm/yyyy", stamp) + ";HORA_BAIXA=" +
                     FormatDateTime(s.TimeFormat, stamp) + ";";
        if (!receiptNumber.empty()) params += "RECIBO=" + ParamValue(receiptNumber);
        return params;
    } catch (const EConvertError&) {
        return {};
    }
}

// ---- kinds 71 to 73 ----

void ParseIva(uint8_t kind, TReconhecimento&, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = kind;

    std::string doc = LabelledCnpjDigits(text);
    std::string rebuilt;
    CheckCNPJ(doc, rebuilt);
    guia.Documento = OnlyDigits(rebuilt) == doc ? doc : std::string();

    const std::string w = WideDigit;
    // A month and year with an unread place, or split by a blank ("03/2 024"),
    // give no period, not the stamp's.
    const std::string mmyyyy = OnlyDigits(Repaired(declhelp::GroupPastIntactGaps(
        "(" + Ocr("Competencia") + ")(.*?)(([" + w + "]{2})([^a-zA-Z0-9 ]{1,2})([" + w + "]{4}))", text, 3, {2},
        declhelp::SkippedNumber)));
    guia.Periodo = MonthEnd(StrToIntDef(Copy(mmyyyy, 3, 4), 0), StrToIntDef(Copy(mmyyyy, 1, 2), 0));

    TTimedStamp s;
    s.Pattern = "(" + Ocr("DE TRANSMISSAO") + ")(.*?)(" + StampDate + ")(.*?)(" + StampTimeHm + ")";
    s.DateGroup = 3;
    s.TimeGroup = 7;
    s.TimeFormat = "hh:nn";
    // A receipt run on past a mark into more digits ("...0123+4"), or past a
    // blank into a short run of digits that is no date or other number
    // ("...678901 234"), or with an unread place beside it, was cut short by
    // the scan: no receipt, rather than its first digits. So was one whose
    // first digits the label's gap passed over ("123-456789..."): a speck
    // read as a mark inside it.
    const std::string receipt = "(" + Ocr("NUMERO DE RECIBO") +
                                ")(.*?)([0-9]{18,30})([^\\s0-9][0-9]|[ \\t][0-9]{1,6}(?![0-9]|[^a-zA-Z0-9\\s][0-9]))?";
    std::string number = Trim(declhelp::WholeNumberGroup(receipt, text, 3));
    if (!Group(receipt, text, 4).empty() || declhelp::SkippedNumber(Group(receipt, text, 2))) number.clear();
    guia.Descricao = TimedStamp(s, text, guia.Periodo, number);
}

}  // namespace

// ---- shared helpers ----

std::string JoinFurtherPages(int pageCount, const std::function<std::string(int page)>& readPage) {
    std::string out;
    for (int page = 2; page <= pageCount; ++page) {
        try {
            std::string text = readPage(page);
            out += '\r';
            out += text;
        } catch (...) {
            // A page that cannot be read leaves the pages read so far, and the
            // document, as they are.
        }
    }
    return out;
}

std::string FurtherPdfPagesText(const std::string& fileName, std::mutex* lock) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        AnsiUpperCase(fileName.substr(dot)) != ".PDF")
        return {};
    std::unique_lock<std::mutex> guard;
    if (lock) guard = std::unique_lock<std::mutex>(*lock);
    try {
        TWkPdfDocument doc;
        doc.LoadFromFile(fileName);
        return JoinFurtherPages(doc.PageCount(), [&doc](int page) {
            doc.SelectPage(page);
            return Utf16ToAnsi(LayoutPageText(doc));
        });
    } catch (...) {
        return {};
    }
}

TDateTime ReadDeliveryStamp(const std::string& date, const std::string& time, bool withSeconds) {
    const TStampClock clock = StampClockOf(time);
    return EncodeDate(StrToIntDef(Copy(date, 7, 4), 0), StrToIntDef(Copy(date, 4, 2), 0),
                      StrToIntDef(Copy(date, 1, 2), 0)) +
           EncodeTime(clock.Hour, clock.Minute, withSeconds ? clock.Second : 0, 0);
}

// ---- the routines ----

void ParseDCTF(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 26;
    const bool lateNotice =
        KeywordScore({"MULTA", "ATRASO", "MESES EM ATRASO", "DARF", "INTIMAÇÃO", "INTIMADO"}, text) >= 5;

    guia.Documento = StandardCnpjLine(text);

    const std::string months = Ocr("(JAN|FEV|MAR|ABR|MAI|JUN|JUL|AGO|SET|OUT|NOV|DEZ)");
    const std::string monthText = Trim(Group("(" + Ocr("mes") + "|" + Ocr("ano") + ")(.*?)" + months, text, 3));
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (monthText == MonthAbbrevs[i]) month = i + 1;
    const std::string yearText =
        lateNotice ? Group(months + "(.*?)(" + Ocr("Ano") + ")(.*?)([\\s]{1,3})([0-9]{4})", text, 6)
                   : Group(months + "([\\s]{1,3})([0-9]{4})", text, 3);
    const int year = StrToIntDef(yearText, 0);
    if (year > 0) guia.Periodo = MonthEnd(year, month);

    if (!lateNotice) {
        guia.Descricao = SerproStamp(engine, text, guia.Periodo);
        return;
    }
    const TDateTime delivered = DateByPositions(Group("(" + Ocr("PRAZO") + "|" + Ocr("FINAL") + "|" + Ocr("ENTREGA") +
                                                          ")(.*?)(" + Ocr("DATA ENTREGA") + ")(.*?)(" + DatePattern +
                                                          ")",
                                                      text, 5));
    if (delivered != 0 && delivered > guia.Periodo)
        guia.Descricao = "DATA_BAIXA=" + FormatDateTime("dd/mm/yyyy", delivered) +
                         ";HORA_BAIXA=" + FormatDateTime("hh:nn:ss", delivered) + ";ENTREGUE_COM_MULTA=SIM";
}

void ParseDIRF(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 27;

    const std::string line = SpacesRemoved(Repaired(Group("(CNPJ|CPF)(.*?)([\\n])", text, 0)));
    guia.Documento = ExtractCnpj(line, 0);
    if (guia.Documento.empty()) guia.Documento = CheckedTaxpayer(ExtractCpf(line, 0));

    const std::string calendarLabel = CalendarYearLabel();
    const std::string exerciseLabel = Ocr("(Exercício)");
    const std::string years =
        exerciseLabel + "(.*?)([0-9oO°l|]{4})(.*?)" + calendarLabel + "(.*?)([0-9oO°l|]{4})";
    guia.Periodo = YearEnd(Trim(YearAfterLabel(years, text, 7, {2, 6})));

    const std::string calendarYear = Trim(YearAfterLabel(calendarLabel + "(.*?)([0-9oO°l|]{4})", text, 3, {2}));
    const std::string exerciseYear = Trim(YearAfterLabel(exerciseLabel + "(.*?)([0-9oO°l|]{4})", text, 3, {2}));
    const std::string extinction = Trim(Group(Ocr("Extinção"), text, 0));
    if (!calendarYear.empty() && calendarYear == exerciseYear && !extinction.empty())
        guia.Descricao = "EXTINCAO=SIM;";
    guia.Descricao += SerproStamp(engine, text, guia.Periodo);
}

void ParseDEFIS(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 28;
    guia.Documento = CheckedTaxpayer(OnlyDigits(Group(std::string("(CNPJ)(.*?)(") + CnpjPattern + ")", text, 3)));
    guia.Periodo = SecondDateOfSpan(text);
    engine.ExtractTransmissionReceipt(text, guia.Descricao, guia.Periodo);
}

void ParseDSUPMunSaoPaulo(TReconhecimento& engine, const std::string& given, TGuia& guia) {
    ClearGuia(guia);
    const std::string text = given + FurtherPdfPagesText(engine.FileName, engine.Lock);
    guia.TipoGuia = 29;

    const std::string root = OnlyDigits(Group("(CNPJ)(.*?)([0-9]{2}[/.][0-9]{3}[/.][0-9]{3}[\\s])", text, 3));
    std::string headOffice;
    CheckCNPJ(root + "000100", headOffice);
    guia.Documento = OnlyDigits(headOffice);

    guia.Periodo = DateByPositions(
        Group(std::string("(Informações de Regularidade)(.*?)(Data/hora)(.*?)(") + DatePattern + ")", text, 5));

    TTimedStamp s;
    s.Pattern = "(" + Ocr("data") + ")(.*?)(" + Ocr("envio") + ")(.*?)(" + StampDate + ")(.*?)(" + StampTimeHms + ")";
    s.DateGroup = 5;
    s.TimeGroup = 9;
    s.WithSeconds = true;
    const std::string number =
        Repaired(Group("(" + Ocr("declaracao n") + ")(.*?)([0-9oO°l|]{4}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{6,8})", text, 3));
    guia.Descricao = TimedStamp(s, text, guia.Periodo, number);
}

void ParseDIFPapelImune(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 30;
    guia.Documento = StandardCnpjLine(text);
    const std::string half = Group(Ocr("(Semestre)") + "(.*?)([0-9oO°l|]{2}[/][0-9oO°l|]{4})", text, 3);
    const std::string h = Copy(half, 1, 2);
    const int month = h == "01" ? 6 : h == "02" ? 12 : 0;
    guia.Periodo = MonthEnd(StrToIntDef(Copy(half, 4, 5), 0), month);
    guia.Descricao = SerproStamp(engine, text, guia.Periodo);
}

void ParseDIMOB(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 31;
    guia.Documento = StandardCnpjLine(text);
    guia.Periodo = YearEnd(Trim(YearAfterLabel(CalendarYearLabel() + "(.*?)([0-9oO°l|]{4})", text, 3, {2})));
    guia.Descricao = SerproStamp(engine, text, guia.Periodo);
}

void ParseDMED(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 32;
    std::string found = Repaired(Group("(CNPJ)(.*?)([\\n])", text, 0));
    if (Trim(found).empty()) found = Repaired(Group(std::string("(decla)(.*?)(") + CnpjPattern + ")", text, 0));
    guia.Documento = ExtractCnpj(SpacesRemoved(found), 0);

    // A year the OCR damaged after a label it read gives no period, rather
    // than a later year (the stamp's).
    const std::string full = CalendarYearLabel() + "(.*?)([0-9oO°l|]{4})";
    const std::string cut = CalendarYearLabel("calen") + "(.*?)([0-9oO°l|]{4})";
    const bool damaged = SkippedNumber(Group(full, text, 2)) ||
                         (Group(full, text, 0).empty() && SkippedNumber(Group(cut, text, 2)));
    std::string year = Trim(Group(full, text, 3));
    if (year.empty()) year = Trim(Group(cut, text, 3));
    if (!damaged) guia.Periodo = YearEnd(year);
    guia.Descricao = SerproStamp(engine, text, guia.Periodo);
}

void ParseECD(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 33;
    guia.Documento = ScpOrFirstCnpj(text);
    const std::string d = "([0-9oO°l|]{1,2}[^a-zA-Z0-9 ]{1,2})([0-9oO°l|]{1,2}[^a-zA-Z0-9 ]{1,2})([0-9oO°l|]{4})";
    guia.Periodo = DateByPositions(
        Group(Ocr("(periodo)") + "(.*?)(" + d + ")(.*?)(" + d + ")(.*?)" + Ocr("(natureza)"), text, 8));
    guia.Descricao = SerproStamp(engine, text, guia.Periodo);
}

void ParseECF(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 34;
    guia.Documento = ScpOrFirstCnpj(text);
    guia.Periodo = SecondDateOfSpan(text);
    guia.Descricao = SerproStamp(engine, text, guia.Periodo);
}

void ParseEFDContribuicoes(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 35;
    guia.Documento = ExtractCnpj(Repaired(Group("(CNPJ)(.*?)(SCP)(.*?)([\\n])", text, 4)), 0);
    if (guia.Documento.empty()) guia.Documento = ExtractCnpj(Repaired(Group("(CNPJ)(.*?)([\\n])", text, 0)), 0);
    guia.Periodo = SecondDateOfSpan(text);
    guia.Descricao = SerproStamp(engine, text, guia.Periodo);
}

void ParseEFDFiscalICMSIPISaoPaulo(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 36;
    guia.Documento =
        OnlyDigits(ExtractCnpj(SpacesRemoved(Repaired(Group(std::string("(CNPJ)(.*?)") + CnpjPattern, text, 0))), 0));
    const std::string ddmmyyyy = OnlyDigits(Repaired(SpanEnd(text)));
    guia.Periodo = DateOrZero(StrToIntDef(Copy(ddmmyyyy, 5, 4), 0), StrToIntDef(Copy(ddmmyyyy, 3, 2), 0),
                              StrToIntDef(Copy(ddmmyyyy, 1, 2), 0));
    guia.Descricao = SerproStamp(engine, text, guia.Periodo);
}

void ParseDCTFWeb(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 37;

    const std::string cnpjLabel = "([C][\\s]?[N][\\s]?[P][\\s]?[J])";
    const std::string nameLabel = "(" + Ocr("nome") + ")";
    const std::string p = cnpjLabel + "(.*?)(.*?)" + nameLabel;
    const std::string q = cnpjLabel +
                          "(.*?)(([0-9oO°l|]{3}(\\.|\\,)?)+([0-9oO°l|]{3}(\\.|\\,)?)+([0-9oO°l|]{3}([^a-zA-Z0-9]))"
                          "([0-9oO°l|]{2}))(.*?)" +
                          nameLabel;
    const std::string packed = SpacesRemoved(text);
    guia.Documento = ExtractCnpj(SpacesRemoved(Repaired(Group(p, text, 0))), 0);
    if (guia.Documento.empty()) guia.Documento = ExtractCnpj(Repaired(Group(p, packed, 0)), 0);
    if (guia.Documento.empty())
        guia.Documento = CheckedTaxpayer(ExtractCpf(SpacesRemoved(Repaired(Group(q, text, 0))), 0));
    if (guia.Documento.empty()) guia.Documento = CheckedTaxpayer(ExtractCpf(Repaired(Group(q, packed, 0)), 0));

    const std::string cnpj = "(" + Ocr("CNPJ") + ")";
    const std::string period = "(" + Ocr("Período") + ")";
    const std::string stretch = Group(cnpj + "(.*?)" + period + "(.*?)(" + Ocr("Declaração") + ")", text, 0);
    const std::string mmyyyy = OnlyDigits(Repaired(Group(
        cnpj + "(.*?)" + period + "(.*?)(([0-9oO°l|]{2})([^a-zA-Z0-9 ]{1,2})([0-9oO°l|]{4}))", stretch, 5)));
    std::string params;
    bool annual = false;
    // The first month and year, or year, after the label, unread digits
    // included: when it holds one, the year-only rule does not apply.
    const std::string d = declhelp::DigitOrUnread;
    const bool unread = mmyyyy.empty() &&
                        declhelp::HasUnread(Group(period + "(.*?)(" + d + "{2}[^a-zA-Z0-9 ]{1,2}" + d + "{4}|" + d +
                                                      "{4})",
                                                  stretch, 3));
    if (!mmyyyy.empty()) {
        guia.Periodo = MonthEnd(StrToIntDef(Copy(mmyyyy, 3, 4), 0), StrToIntDef(Copy(mmyyyy, 1, 2), 0));
    } else if (!unread) {
        const std::string year = OnlyDigits(Repaired(Group(period + "(.*?)([0-9oO°l|]{4})", stretch, 3)));
        guia.Periodo = MonthEnd(StrToIntDef(Copy(year, 1, 4), 0), 12);
        annual = guia.Periodo != 0;
        if (annual) params = "13=SIM;";
    }

    const std::string rectification = "(" + Ocr("Retificadora") + ")(.*?)(" + Ocr("sim|não") + ")(.*)([" +
                                      WideDigit + "]{5,11}[\\s]{1,3}/[\\s]{1,3})(";
    const std::pair<const char*, const char*> sources[] = {
        {"MIT", "MIT=SIM;"}, {"REINF CP|REINF RET", "REINF=SIM;"}, {"eSOCIAL", "ESOCIAL=SIM;"}};
    for (const auto& [marker, key] : sources)
        if (!Group(rectification + Ocr(marker) + ")", text, 0).empty()) params += key;

    params += SerproStamp(engine, text, annual ? FirstDayOfMonth(guia.Periodo) : guia.Periodo);
    guia.Descricao = params;
}

void ParseDIRBI(TReconhecimento&, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = 70;
    guia.Documento = LabelledCnpjDigits(text);

    const std::string label = "(" + Ocr("NUMERO DA DECLARACAO") + ")(.*?)";
    const std::string mmyy = OnlyDigits(Repaired(Group(
        label + "([0-9]{8}[\\.])([0-9]{4})([\\.][0-9]{6}[\\.][0-9]{1}[\\.][0-9]{8})", text, 4)));
    const int year = 2000 + StrToIntDef(Copy(mmyy, 3, 2), 0);
    if (year >= 2021 && year <= 2100) guia.Periodo = MonthEnd(year, StrToIntDef(Copy(mmyy, 1, 2), 0));

    TTimedStamp s;
    s.Pattern = "(" + Ocr("DATA DA TRANSMISSAO") + ")(.*?)(" + StampDate + ")(.*?)(" + StampTimeHm + ")";
    s.DateGroup = 3;
    s.TimeGroup = 7;
    s.TimeFormat = "hh:nn";
    const std::string number =
        Trim(Group(label + "([0-9]{8}[\\.][0-9]{4}[\\.][0-9]{6}[\\.][0-9]{1}[\\.][0-9]{8}[\\-][0-9]{2})", text, 3));
    guia.Descricao = TimedStamp(s, text, guia.Periodo, number);
}

void ParseIVA_EFD_ICMS_IPI(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ParseIva(71, engine, text, guia);
}
void ParseIVA_EFD_CONTRIBUICOES(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ParseIva(72, engine, text, guia);
}
void ParseIVA_ECD(TReconhecimento& engine, const std::string& text, TGuia& guia) { ParseIva(73, engine, text, guia); }
