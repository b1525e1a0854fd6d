// Parse routines of the state and municipal declarations and their delivery
// receipts: kinds 38 DeSTDA, 39 DIME (Santa Catarina), 40 GIA (São Paulo),
// 42 DIPAM (São Paulo, Guarulhos, Itaquaquecetuba), 43 DECLAN-IPM (Rio de
// Janeiro), 44 DAPI (Minas Gerais), 45 DES (Belo Horizonte, Barueri,
// Rondonópolis) and 46 VAF (Minas Gerais). Each fills the taxpayer number,
// the period and the parameter list from the text the engine hands it;
// nothing here raises.
#include "KivText.h"
#include "KivUtils.h"
#include "engine/Reconhecimento.h"
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"
#include "parsers/DeclarationSteps.h"
#include "parsers/ParseRoutines.h"
#include "parsers/ParserHelpers.h"
#include "stamps/ReceiptStamps.h"

namespace {

// Letters a month abbreviation may be read as, accents and look-alikes included.
const char* const MonthLetters = "[jJaAáÁâÂãÃnNFfeEéÉêÊvVMmrRtTbBiIíÍlL1oOôÔóÓ0uUgGsSdDzZ]{3}";
const char* const StampTime = "[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}";
const char* const StampDate = "[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{4}";

using declhelp::Ocr;
using declhelp::Repaired;
using declhelp::DigitsOf;
using declhelp::Group;
using declhelp::MonthEndOfMmYyyy;
using declhelp::SpacesRemoved;
using declhelp::Contains;
using declhelp::ValueOf;
using declhelp::HasUnread;
using declhelp::SkippedNumber;
using declhelp::UncutNumberGroup;

void Begin(TGuia& guia, uint8_t kind) {
    ClearGuia(guia);
    guia.TipoGuia = kind;
}

// ---- kind 38 ----

TDateTime DeStdaPeriod(const std::string& text) {
    const std::string p = "(" + Ocr("EXERC") + "|" + Ocr("PERI") + ")(.*?)(" + MonthLetters +
                          "[\\s]?[^02-9^a-z^A-Z]{1,2}[\\s]?[0-9oO°l|zø]{4}[\\s])";
    std::string s = Group(p, text, 3);
    int month = MonthFromAbbrev(s);
    if (month == 0) {
        s = Group(p, text, 3, 1);
        month = MonthFromAbbrev(s);
        if (month == 0) return 0;
    }
    int year = ValueOf(DigitsOf(Group("([0-9oO°l|zø]{4}[\\s])", s, 0)));
    // A year misread by OCR keeps only its last two digits.
    if (year < 2015 || year > YearOf(Now())) year = 2000 + ValueOf(Copy(IntToStr(year), 3, 2));
    return MonthEnd(year, month);
}

// ---- kind 40 ----

TDateTime GiaPeriod(const std::string& text) {
    const std::string six = "((\\b)[0-9oO°l|]{6}(\\b))";
    std::string s = DigitsOf(Group(Ocr("(Referência)") + "(.*?)" + six + "(.*?)(" + Ocr("chave") + ")", text, 3));
    if (s.empty()) s = DigitsOf(Group(Ocr("(Aviso:)") + "(.*?)" + six + "(\\r\\n)", text, 3));
    if (s.empty()) {
        s = DigitsOf(Group(Ocr("(Referência)") +
                               "(.*?)((\\b)([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4})(\\b))(.*?)(" +
                               Ocr("chave") + ")",
                           text, 3));
        s = Copy(s, 3, 4) + Copy(s, 1, 2);
    }
    return MonthEnd(ValueOf(Copy(s, 1, 4)), ValueOf(Copy(s, 5, 2)));
}

std::string GiaDocument(const std::string& text) {
    const bool layout4 =
        !Repaired(Group("(" + Ocr("Versão") + ")(.*?)([\\s]{1,3})([3-9].)", text, 4)).empty();
    if (layout4) {
        // The pattern lets a separator follow each group of digits; after
        // the last one it is the sentence's stop or a speck read as one,
        // never the registration's.
        std::string doc = Repaired(Group("(" + Ocr("IE") + "[:;.][\\s]?|" + Ocr("Inscrição") + ")(.*?)(" +
                                             IeSaoPauloPattern + ")([\\s])",
                                         text, 3));
        while (!doc.empty() && (doc.back() == '.' || doc.back() == ',')) doc.pop_back();
        return doc;
    }
    std::string doc = DigitsOf(Group(std::string("(IE:)(.*?)(") + IeSaoPauloPattern + ")", text, 3));
    if (doc.empty()) doc = Repaired(Group(IeSaoPauloPattern, text, 0, 1));
    return doc;
}

// The protocol number; none when an unread place stands in it or beside it
// ("123?567890" would give its last six digits).
std::string GiaNumber(const std::string& text) {
    return UncutNumberGroup("(" + Ocr("protocolo") + ")(.*?)([0-9oO°l|]{4,20})", text, 3);
}

// A receipt line "enviado ... 15 JUL 2019 ... 10:11:12" read with the
// Portuguese month abbreviations.
std::string GiaSentLineStamp(const std::string& text, TDateTime periodo) {
    const std::string p1 = "(" + Ocr("protocolo") + ")(.*?)(" + Ocr("enviado") + ")(.*?)(([0-9oO°l|]{2})[\\s]{1}(" +
                           MonthLetters + ")[\\s]{1}([0-9oO°l|]{4}))(.*?)(" + StampTime + ")";
    const std::string dayText = Repaired(Group(p1, text, 6));
    std::string monthText = Repaired(Group(p1, text, 7));
    const std::string yearText = Repaired(Group(p1, text, 8));
    const std::string timeText = Repaired(Group(p1, text, 10));
    if (monthText.empty()) return {};
    const std::string abbrev = UpperCase(OcrSymbolsToLetters(Copy(Trim(monthText), 1, 3), false));
    for (int n = 1; n <= 12; ++n)
        if (abbrev == MonthAbbrevs[n - 1]) {
            monthText = IntToStr(n);
            break;
        }
    const TStampDate date{ValueOf(Trim(yearText)), ValueOf(Trim(monthText)), ValueOf(Trim(dayText))};
    return DeliveryStamp(date, timeText, periodo, StampItems(GiaNumber(text)));
}

std::string GiaStamp(const std::string& text, TDateTime periodo) {
    std::string params = GiaSentLineStamp(text, periodo);
    if (!params.empty()) return params;

    TStampTexts t{Repaired(Group(AnchoredDateTime("data", "entrega"), text, 5)),
                  Repaired(Group(AnchoredDateTime("data", "entrega"), text, 9))};
    if (t.Date.empty()) {
        // The day and the month's name may stand apart by a speck read as a
        // stop or a comma glued to the name ("15 .ABR 2024").
        const std::string p3 =
            "(" + Ocr("enviad") + ")(.*?)(([0-9oO°l|]{2})([ ]{1,2}[.,]?)"
            "([JjAaNn]{3}|[FfEeVvBb]{3}|[MmAaRr]{3}|[AaBbRrPp]{3}|[MmAaIiYy]{3}|[JjUuNn]{3}|[JjUuLl]{3}|"
            "[AaGgOoUu]{3}|[SsEeTtPp]{3}|[OoUuTtCc]{3}|[NnOoVv]{3}|[DdEeZzCc]{3})([ ]{1,2})([0-9oO°l|]{4}))(.*?)(" +
            std::string(StampTime) + ")";
        std::string date = Group(p3, text, 3);
        for (int n = 1; n <= 12; ++n) {
            const std::string nn = Format("%2.2d", {n});
            date = StringReplace(AnsiUpperCase(date), MonthAbbrevs[n - 1], nn, rfReplaceAll);
            date = StringReplace(AnsiUpperCase(date), MonthAbbrevsEn[n - 1], nn, rfReplaceAll);
        }
        // ddmmyyyy written as dd/mm/yyyy; "/" only before characters there are.
        const std::string digits = OnlyDigits(date);
        t.Date = Copy(digits, 1, 2);
        if (digits.size() >= 3) t.Date += "/" + Copy(digits, 3, 2);
        if (digits.size() >= 5) t.Date += "/" + Copy(digits, 5, static_cast<int>(digits.size()));
        t.Time = Repaired(Group(p3, text, 10));
    }
    if (t.Date.empty()) t = FirstStampTexts(text);
    return DeliveryStamp(t.Date, t.Time, periodo, StampItems(GiaNumber(text)));
}

// ---- kind 42 ----

enum class TDipamCity { SaoPaulo, Guarulhos, Itaquaquecetuba };

TDipamCity DipamCity(const std::string& text) {
    if (Contains(text, "DIPAM_GUARULHOS")) return TDipamCity::Guarulhos;
    if (Contains(text, "DIPAM_ITAQUAQUECETUBA")) return TDipamCity::Itaquaquecetuba;
    return TDipamCity::SaoPaulo;
}

std::string CnpjRebuilt(const std::string& digits) {
    std::string rebuilt;
    CheckCNPJ(digits, rebuilt);
    return OnlyDigits(rebuilt);
}

std::string GuarulhosDocument(const std::string& text) {
    std::string d = DigitsOf(Group("(CNPJ)(.*?)([\\s][0-9]{14}[\\s])", text, 3));
    if (d.empty()) d = DigitsOf(Group(std::string("(CNPJ)(.*?)(") + CnpjPattern + ")", text, 3));
    if (d.empty()) {
        // Root and branch only: the check digits are computed.
        d = DigitsOf(Group("([0-9oO°l|TiI]{2}(\\.|\\,| )?)([0-9oO°l|TiI]{3}(\\.|\\,| )?)"
                           "([0-9oO°l|TiI]{3}([^a-zA-Z0-9TiI]{1,2})?)([0-9oO°l|TiI]{4}([^a-eg-zA-Z0-9TiI])?)",
                           text, 0));
        if (d.size() == 12) d += "00";
        d = CnpjRebuilt(OnlyDigits(d));
    }
    return OnlyDigits(d) == CnpjRebuilt(OnlyDigits(d)) ? d : std::string();
}

TDateTime ItaquaquecetubaPeriod(const std::string& text) {
    // The latest month cannot be told when one of them holds an unread digit
    // or shows a single place for its month: the page prints two, so one of
    // them was lost ("01/2024 e 2/2024" may be February or December).
    const std::string d = declhelp::DigitOrUnread;
    const std::string unread = "([^0-9/?]{1})(" + d + "{1,2})([^a-zA-Z0-9?]{1,3})(" + d + "{4})";
    for (int k = 0; k < 12; ++k) {
        const std::string month = Group(unread, text, 2, k);
        if (HasUnread(month) || month.size() == 1 || HasUnread(Group(unread, text, 4, k))) return 0;
    }
    const std::string p = "([^0-9/]{1})([0-9oO°l|]{2})([^a-zA-Z0-9]{1,3})([0-9oO°l|]{4})";
    int month = 0, year = 0;
    for (int k = 0; k < 12; ++k) {
        const int m = ValueOf(Repaired(Trim(Group(p, text, 2, k))));
        const int y = ValueOf(Repaired(Trim(Group(p, text, 4, k))));
        if (m > month) {
            month = m;
            year = y;
        }
    }
    return month > 0 && year > 0 ? MonthEnd(year, month) : 0;
}

TDateTime SaoPauloDipamPeriod(const std::string& text) {
    const std::string s = Trim(Group("(" + Ocr("MESES") + ")(.*?)(" + MonthLetters +
                                         "[\\s]?[^02-9]{1,6}[\\s]?[0-9oO°l|]{4}[\\s])",
                                     text, 3));
    const int month = MonthFromAbbrev(s);
    if (month == 0) return 0;
    const int year = ValueOf(DigitsOf(Group("([0-9oO°l|]{4})", s, 0)));
    return year > 0 ? MonthEnd(year, month) : 0;
}

std::string GuarulhosStamp(const std::string& text, TDateTime periodo) {
    const TStampItems items = StampItems(Trim(Group("([0-9a-f]{32})", text, 1)), true, "MUNICIPIO=GUARULHOS");
    const std::string time = std::string("(") + StampTime + ")";
    // 1. yyyy?mm?dd after "data", then a time.
    const std::string p1 = "(" + Ocr("data") +
                           ")(.*?)([0-9oO°l|]{4}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2})(.*?)" +
                           time;
    TRegExpr first(p1);
    std::string date = first.Exec(text) ? Repaired(first.Match(3)) : std::string();
    if (!date.empty()) {
        // A digit or unread place between the date and the time taken: the
        // time after the date was damaged ("10:1?:12") and the one taken is a
        // later number of the page (an address "200.100.50.25"). No stamp,
        // as when a date or time does not encode.
        if (declhelp::SkippedNumber(first.Match(6))) return {};
        const TStampDate d{ValueOf(Copy(date, 1, 4)), ValueOf(Copy(date, 6, 2)), ValueOf(Copy(date, 9, 2))};
        return DeliveryStamp(d, Repaired(first.Match(7)), periodo, items);
    }
    // 2. the first date followed by a time without "/".
    date = Repaired(Group(StampDateTimePattern, text, 1));
    if (!date.empty()) {
        const std::string noSlash = std::string("(") + StampDate +
                                    ")(.*?)([0-9oO°l|]{2}([^a-zA-Z0-9/ ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9/ ]{1,2})"
                                    "[0-9oO°l|]{2})";
        return DeliveryStamp(date, Repaired(Group(noSlash, text, 5)), periodo, items);
    }
    // 3. a date after "data", at midnight.
    date = Repaired(Group("(" + Ocr("data") + ")(.*?)(" + DatePattern + ")", text, 3));
    if (!date.empty()) return DeliveryStamp(date, "00:00:00", periodo, items);
    // 4. the first date, and a time anywhere after it.
    date = Repaired(Group(std::string("(") + DatePattern + ")", text, 1));
    return DeliveryStamp(date, Repaired(Group(std::string("(") + DatePattern + ")(.*?)" + time, text, 8)), periodo,
                         items);
}

std::string SaoPauloDipamStamp(const std::string& text, TDateTime periodo) {
    const TStampTexts t = StampTexts(text,
                                     "(" + Ocr("agradecemos") + ")(.*?)(" + StampDate + ")(.*?)(" + StampTime +
                                         ")(.*?)(" + Ocr("recebemos") + ")",
                                     3, 7);
    const std::string number = Trim(
        Group("(" + Ocr("comprovante") + "[\\s]{1,3}" + Ocr("numero") + ")(.*?)([0-9oO°l|]{10,16})", text, 3));
    return DeliveryStamp(t.Date, t.Time, periodo, StampItems(number, true, "MUNICIPIO=SAO PAULO"));
}

// ---- kind 45 ----

enum class TDesCity { BeloHorizonte, Barueri, Rondonopolis };

TDesCity DesCity(const std::string& text) {
    if (Contains(text, "DES_BARUERI")) return TDesCity::Barueri;
    if (Contains(text, "DES_RONDONOPOLIS")) return TDesCity::Rondonopolis;
    return TDesCity::BeloHorizonte;
}

// The period from the first long month name (in month order) followed by one
// character and a year.
TDateTime DesMonthNamePeriod(const std::string& text) {
    std::string s;
    for (int n = 1; n <= 12; ++n) {
        s = Trim(Group("(" + Ocr(LongMonthNames[n]) + ")(.)([0-9]{4})", text, 0));
        if (!s.empty()) {
            s = Format("%2.2d", {n}) + Group("([0-9]{4})", s, 0);
            break;
        }
    }
    return MonthEndOfMmYyyy(s);
}

std::string RondonopolisStamp(const std::string& text) {
    const std::string p = "(" + Ocr("Encerrada em") + ")(.*?)(" + DatePattern + ")(.*?)(" + StampTime + ")";
    const std::string d = ParamValue(Repaired(Group(p, text, 3)));
    const std::string h = ParamValue(Repaired(Group(p, text, 10)));
    return d.empty() ? std::string() : "DATA_BAIXA=" + d + ";HORA_BAIXA=" + h + ";";
}

}  // namespace

// ---- the routines ----

void ParseDeSTDA(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 38);
    std::string joined = text;
    std::erase(joined, '\r');
    std::erase(joined, '\n');
    guia.Documento = CnpjAfterLabel(joined);
    guia.Periodo = DeStdaPeriod(text);

    const TStampTexts t = AnchoredStampTexts(text, "chancela", "ger");
    TStampDate date = StampDateOf(t.Date);
    // A year read as 2920 is 2020: the second digit was misread.
    if (date.Year >= 2100) date.Year -= 100 * ValueOf(Copy(t.Date, 8, 1));
    // A receipt number found past a damaged number after the label is no
    // number of the document (one with an unread place, "2024?23456" for
    // 2024/123456, is left out by DeliveryStamp).
    const std::string number = declhelp::GroupPastIntactGaps(
        "(" + Ocr("chancela") + ")(.*?)(" + Ocr("recibo") + ")(.*?)([0-9oO°l|]{2,6}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{5,6})",
        text, 5, {4}, SkippedNumber);
    guia.Descricao = DeliveryStamp(date, t.Time, guia.Periodo, StampItems(number));
}

void ParseDIMESantaCatarina(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 39);
    const std::string q = "(([0-9oO°l|]{2}(\\.|\\,)?)([0-9oO°l|]{3}(\\.|\\,)?)([0-9oO°l|]{3}([^\\w]?))([0-9oO°l|]{1}))";
    // The registration is the first number after its label. When the label
    // was read and that number was not (a separator lost, a place unread),
    // neither a later number nor the first registration shape elsewhere (the
    // protocol's) is taken; the shape anywhere stands for a label not read.
    const std::string label = "(" + Ocr("Inscricao") + ")";
    const std::string labelled = label + "(.*?)(" + q + ")";
    if (!Group(labelled, text, 0).empty()) {
        if (!SkippedNumber(Group(labelled, text, 2))) guia.Documento = DigitsOf(Group(labelled, text, 3));
    } else if (Group(label + "(.*?)([0-9?])", text, 0).empty()) {
        guia.Documento = DigitsOf(Group(q, text, 0));
    }

    const std::string period = Ocr("(Periodo)") + "(.*?)(" + MonthYearPattern + ")";
    if (!SkippedNumber(Group(period, text, 2))) guia.Periodo = MonthEndOfMmYyyy(DigitsOf(Group(period, text, 3)));

    const std::string number = UncutNumberGroup("(" + Ocr("protocolo") + ")(.*?)([0-9oO°l|]{4,20})", text, 3);
    guia.Descricao = AnchoredStamp(text, "protocolo", "data", guia.Periodo, StampItems(number));
}

void ParseGIASaoPaulo(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 40);
    guia.Documento = GiaDocument(text);
    guia.Periodo = GiaPeriod(text);
    guia.Descricao = GiaStamp(text, guia.Periodo);
}

void ParseDIPAMMunSaoPaulo(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 42);
    switch (DipamCity(text)) {
        case TDipamCity::Guarulhos:
            guia.Documento = GuarulhosDocument(text);
            guia.Periodo = MonthEndOfMmYyyy(DigitsOf(Group(
                "(" + Ocr("REFERENCIA") + ")(.*?)([\\s]{1}[0-9oO°l|]{2}[^a-zA-Z0-9 ]{1,2}[0-9oO°l|]{4})", text, 3)));
            guia.Descricao = GuarulhosStamp(text, guia.Periodo);
            break;
        case TDipamCity::Itaquaquecetuba:
            guia.Documento = DigitsOf(Group(IeSaoPauloPattern, text, 0));
            guia.Periodo = ItaquaquecetubaPeriod(text);
            guia.Descricao = "MUNICIPIO=ITAQUAQUECETUBA";
            break;
        case TDipamCity::SaoPaulo:
            guia.Documento = OnlyDigits(CnpjAfterLabel(text));
            guia.Periodo = SaoPauloDipamPeriod(text);
            guia.Descricao = SaoPauloDipamStamp(text, guia.Periodo);
            break;
    }
}

void ParseDECLAN_IPMRioDeJaneiro(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 43);
    const std::string registration =
        "(([0-9oO°l|]{2}(\\.|\\,)?)([0-9oO°l|]{3}(\\.|\\,)?)([0-9oO°l|]{3}(\\.|\\,)?))";
    // A registration damaged after the label ("?2.345.678") gives none, not
    // the digits of a later number of the page (the protocol's).
    const std::string r = Repaired(
        declhelp::GroupPastIntactGaps(Ocr("(Estadual:)") + "(.*?)" + registration, text, 3, {2}, SkippedNumber));
    guia.Documento = SpacesRemoved(Group(registration, r, 0));

    // An unread digit in the first four-digit run after the label leaves
    // the year unread, rather than taking a later number; nor is the year
    // taken out of a longer number (the protocol's, a date's) when the
    // printed one was misread.
    const bool unread = HasUnread(
        Group(Ocr("(Declaração:)") + "(.*?)(" + std::string(declhelp::DigitOrUnread) + "{4})", text, 3));
    const std::string yearPattern =
        Ocr("(Declaração:)") + "(.*?)" + AloneBefore + "([0-9oO°l|]{4})" + AloneAfter;
    int year = unread ? 0 : ValueOf(DigitsOf(Group(yearPattern, text, 3)));
    // The label's colon lost ("Ano Base da Declaração 2023"): the whole
    // label then, and the year only right after it, a blank between. No
    // gap is passed over to reach a number, nor is a year with an unread
    // place taken.
    const std::string bare = Ocr("(Base da Declaração)") + "([\\s]+)";
    if (year == 0 && !unread && Group(Ocr("(Declaração:)"), text, 0).empty() &&
        !HasUnread(Group(bare + "(" + std::string(declhelp::DigitOrUnread) + "{4})", text, 3)))
        year = ValueOf(DigitsOf(Group(bare + "([0-9oO°l|]{4})" + AloneAfter, text, 3)));
    if (year > 0) guia.Periodo = MonthEnd(year, 12);

    // A protocol with an unread place in it or beside it ("9876543?1") gives
    // none, not its first digits.
    const std::string number = declhelp::UncutNumberGroup("(" + Ocr("protocolo") + ")(.*?)(" + Ocr("definitivo") +
                                                              ")(.*?)([0-9oO°l|]{4,20})(.*?)(" + Ocr("data") + ")",
                                                          text, 5);
    guia.Descricao = AnchoredStamp(text, "data", "entrega", guia.Periodo, StampItems(number));
}

void ParseDAPIMinasGerais(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 44);
    guia.Documento = OnlyDigits(CnpjAfterLabel(text));

    // A date the gap after the label passed over digits to reach was not the
    // period's: the period's dates were there but damaged, and the match
    // went on to the transmission date.
    const std::string s = DigitsOf(declhelp::GroupPastIntactGaps(Ocr("REFERENCIA") + "(.*?)(" + DatePattern + ")",
                                                                 text, 2, {1}, declhelp::SkippedNumber));
    TDateTime day = 0;
    if (!s.empty() && TryEncodeDate(ValueOf(Copy(s, 5, 4)), ValueOf(Copy(s, 3, 2)), ValueOf(Copy(s, 1, 2)), day))
        guia.Periodo = LastDayOfMonth(day);

    const TStampTexts t = StampTexts(text,
                                     "(" + Ocr("TRANSMISS") + ")(.*?)(" + StampDate + ")(.*?)(" + Ocr("HORA") +
                                         ")(.*?)(" + StampTime + ")",
                                     3, 9);
    guia.Descricao = DeliveryStamp(t.Date, t.Time, guia.Periodo);
}

void ParseDESMunBeloHorizonte(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 45);
    switch (DesCity(text)) {
        case TDesCity::Barueri: {
            guia.Documento = OnlyDigits(CnpjAfterLabel(text));
            if (guia.Documento.empty())
                guia.Documento = CheckedTaxpayer(OnlyDigits(ExtractCpf(
                    SpacesRemoved(Repaired(Group(std::string("(CNPJ)(.*?)") + CpfPattern, text, 0))), 0)));
            guia.Periodo = DesMonthNamePeriod(text);
            // A protocol with an unread place gives none, not a later number.
            const std::string number = declhelp::GroupPastIntactGaps(
                "(" + Ocr("protocolo") + ")(.*?)([0-9oO°l|]{1,10}[^w]{1}[0-9oO°l|]{4})", text, 3, {2}, HasUnread);
            guia.Descricao = AnchoredStamp(text, "data", "emissão", guia.Periodo, StampItems(number));
            break;
        }
        case TDesCity::Rondonopolis: {
            guia.Documento = OnlyDigits(Group(Ocr("(Economico)") + "(.*?)(" + CnpjPattern + ")", text, 3));
            // A period that lost its slash ("32024") gives none, not the
            // month of the stamp's date after it.
            std::string s = OnlyDigits(declhelp::GroupPastIntactGaps(
                "(" + Ocr("Competencia") + ")(.*?)([0-9oO°l|TiI]{1,2}[^a-zA-Z0-9 ]{1,2}2[0-9oO°l|]{3})", text, 3,
                {2}, SkippedNumber));
            if (s.size() < 6) s.insert(0, 6 - s.size(), '0');
            guia.Periodo = MonthEndOfMmYyyy(s);
            guia.Descricao = RondonopolisStamp(text);
            break;
        }
        case TDesCity::BeloHorizonte: {
            guia.Documento = OnlyDigits(CnpjAfterLabel(text));
            guia.Periodo = DesMonthNamePeriod(text);
            // None when an unread place stands in the number or beside it
            // ("2024??1:234" would give 2024).
            const std::string number = UncutNumberGroup(
                "(" + Ocr("protocolo") + ":)(.*?)([0-9oO°l|]{4,20})(.*?)(" + Ocr("versao") + ")", text, 3);
            guia.Descricao = AnchoredStamp(text, "data", "entrega", guia.Periodo, StampItems(number));
            break;
        }
    }
}

namespace {

// Whether a blank-separated piece of s holds no digit, yet gives digits
// once its look-alikes are repaired ("|", "o", "l" standing alone).
bool HasLoneLookAlikes(const std::string& s) {
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find_first_of(" \t\r\n", start);
        if (end == std::string::npos) end = s.size();
        const std::string_view piece(s.data() + start, end - start);
        if (!piece.empty() && piece.find_first_of("0123456789") == std::string_view::npos &&
            !DigitsOf(piece).empty())
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

void ParseVAFMinasGerais(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 46);
    // The line's digits: none when a place of it was unread, which would give
    // a shorter number, nor when a piece of the line apart from the number is
    // only look-alikes of digits (a speck or rule read "|" or "o" after the
    // registration), which would give a longer one, nor when they are not the
    // thirteen of a registration of Minas Gerais (a digit the scan lost,
    // "062.1 23456.00- 2").
    const std::string registration = Group(Ocr("(Estadual:)") + "(.*?)(\\n)", text, 2);
    if (!HasUnread(registration) && !HasLoneLookAlikes(registration) && DigitsOf(registration).size() == 13)
        guia.Documento = DigitsOf(registration);
    // The period's first or last month damaged ("01/202?3", "?2/2023")
    // gives no period, not a later month of the page (the stamp's date) as
    // its last.
    guia.Periodo = MonthEndOfMmYyyy(Trim(DigitsOf(declhelp::GroupPastIntactGaps(
        Ocr("(referência)") + "(.*?)(" + MonthYearPattern + ")(.*?)(" + MonthYearPattern + ")", text, 8, {2, 7},
        declhelp::SkippedNumber))));

    const TStampTexts t = StampTexts(text,
                                     "(" + Ocr("data") + ")(.*?)(" + Ocr("transmissao") + "|" + Ocr("brasilia") +
                                         ")(.*?)" + StampDateTimePattern,
                                     5, 9);
    const std::string number =
        Group("(" + Ocr("recibo") +
                  ")(.*?)([0-9oO°l|]{3}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{3}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{3}"
                  "([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{3}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{1})",
              text, 3);
    guia.Descricao = DeliveryStamp(t.Date, t.Time, guia.Periodo, StampItems(number));
}
