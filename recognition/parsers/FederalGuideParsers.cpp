// Parse routines of the federal payment guides: kinds 1 GPS, 2 Simples
// Nacional, 3 FGTS, 4 FGTS of a rescission and 5 DARF. Each fills the payer's
// number, the period, the due date, the amount and the parameter list from
// the text of page 1; nothing here raises.
#include "KivText.h"
#include "KivUtils.h"
#include "parsers/GuideNotation.h"
#include "parsers/ParseRoutines.h"

using namespace guide;

namespace {

// ---- kind 1, GPS ----

// Label "codig" or "pag ament", then four digit-like characters. The blank
// between "pa" and "gament" is required.
const char* const GpsCodeLabel =
    R"re((([cCçÇ][\s]?[oO°óÓôÔ0][\s]?[dD][\s]?[iIíÍl|1][\s]?[gG])|([pP][\s]?[aAáÁâÂ][\s][gG][\s]?[aAáÁâÂ][\s]?[mM][eEéÉêÊ][\s]?[nN][\s]?[tTrR]))(.*?)([0-9oO°l|]{4}))re";
// Label "identificad", then anything.
const char* const GpsIdLabel =
    R"re(([iIíÍl|1][\s]?[dD][\s]?[eEéÉêÊ][\s]?[nN][\s]?[tTrR][\s]?[iIíÍl|1][\s]?[fF][\s]?[iIíÍl|1][\s]?[cCçÇ][\s]?[aAáÁâÂ][\s]?[dD])(.*?))re";
// Label "compet" with OCR look-alikes, then anything; ParseGPS follows it with MonthYearPattern
// and keeps only the month-year part of the match.
const char* const GpsCompetLabel = R"re(([cCçÇ][\s]?[oO°óÓôÔ0][\s]?[mM][\s]?[pP][\s]?[eEéÉêÊ][\s]?[tTrR])(.*?))re";
const char* const GpsDueLabel =
    R"re(([vV][\s]?[eEéÉêÊ][\s]?[nN][\s]?[cCçÇ][\s]?[iIíÍlL1|][\s]?[mM][eEéÉêÊ][\s]?[nN][\s]?[tTrR])(.*?))re";
// Two characters that read as "1" or "l", a dot, comma or backtick, then "to"; the first total
// label tried by GpsValor, followed by AmountPattern.
const char* const GpsTotalLabelDot = R"re(([iIíÍlL1|][\s]?[iIíÍlL1|][\s]?[.,`][\s]?[tTrR][\s]?[oO°óÓ0])(.*?))re";
// The same label with a dot, comma, underscore or dash as separator; GpsValor reads it with
// GpsLooseAmount, so it can take amounts that AmountPattern rejects.
const char* const GpsTotalLabelDash = R"re(([iIíÍlL1|][\s]?[iIíÍlL1|][\s]?[.,_-][\s]?[tTrR][\s]?[oO°óÓ0])(.*?))re";
// An amount whose separators may also be underscores, without the character after it.
const char* const GpsLooseAmount = R"re(([0-9oO°l|]{1,3}([,._][0-9oO°l|]{3})*|[0-9oO°l|]+)([,._][0-9oO°l|]{1,2}))re";
// "11", a dash or underscore and a blank, then anything up to "dado"; the third and last amount
// label GpsValor tries.
const char* const GpsFieldElevenDado = R"re(([1][\s]?[1][\s]?[-_][\s])(.+?)([dD][aA][dD][oO])(.*?))re";

// Tried in order, and each empty result passes to the next: a CNPJ after the identifier label in
// the joined text, a CEI anywhere, twelve plain digits after the label (group 3), then a NIT
// anywhere.
std::string GpsDocumento(const std::string& text) {
    const std::string joined = Joined(text);
    std::string doc = Digits(ExtractCnpj(Whole(std::string(GpsIdLabel) + CnpjPattern, joined), 0));
    if (doc.empty()) doc = Digits(ExtractCei(text, 0));
    if (doc.empty()) doc = Group(std::string(GpsIdLabel) + "([0-9]{12})", joined, 3);
    if (doc.empty()) doc = Digits(ExtractNit(text, 0));
    return doc;
}

// A reading counts only when it has a digit. The loose amount is taken again from inside the whole
// label match, so the label's own digits never become the amount.
Currency GpsValor(const std::string& text) {
    std::string v = ExtractValue(Whole(std::string(GpsTotalLabelDot) + AmountPattern, text), 0);
    if (Digits(v).empty()) v = Whole(GpsLooseAmount, Whole(std::string(GpsTotalLabelDash) + GpsLooseAmount, text));
    if (Digits(v).empty()) v = ExtractValue(Whole(std::string(GpsFieldElevenDado) + AmountPattern, text), 0);
    return AmountOfValue(v);
}

// ---- kind 2, Simples Nacional ----

const char* const SnObsToTotal =
    R"re(([oO°óÓôÔ0][\s]?[bB8][\s]?[sS5])(.*?)([vV][\s]?[aAáÁâÂ][\s]?[lLiI1íÍ][\s]?[oO°óÓôÔ0][\s]?[rRtT][\s]?[tTrR][\s]?[oO°óÓôÔ0][\s]?[tTrR][\s]?[aAáÁâÂ][\s]?[lLiI1íÍ]))re";
// "valortotal", with blanks allowed between the letters.
const char* const SnValorTotalLabel =
    R"re(([vV][\s]?[aAáÁâÂ][\s]?[lLiI1íÍ][\s]?[oO°óÓôÔ0][\s]?[rRtT][\s]?[tTrR][\s]?[oO°óÓôÔ0][\s]?[tTrR][\s]?[aAáÁâÂ][\s]?[lLiI1íÍ])(.*?))re";
const char* const SnCompetLabel = R"re(([cCçC][\s]?[oO°óÓ0][\s]?[mM][\s]?[pP][\s]?[eEéÉêÊ][\s]?[tTrR])(.*?))re";
// "datadevenci" with look-alikes; the date after it is searched in the squeezed text.
const char* const SnDueLabel =
    R"re(([dD][\s]?[aAáÁ][\s]?[tTrR][\s]?[aAáÁ][\s]?[dD][\s]?[eEéÉêÊ][\s]?[vV][\s]?[eEéÉêÊ][\s]?[nN][\s]?[cCçÇ][\s]?[iIíÍl1|][\s]?)(.*?))re";
// Comma-decimal amount, with the character after it.
const char* const SnCommaAmount = R"re(([0-9oO°l|]{1,3}([\.][0-9oO°l|]{3})*|[0-9oO°l|]+)([,][0-9oO°l|]{1,2}[^0-9oO°l|]))re";
// Bare alternatives; SnPeriodo wraps them in Ocr and in a group of its own.
const char* const MonthNames = "Janeiro|Fevereiro|Março|Abril|Maio|Junho|Julho|Agosto|Setembro|Outubro|Novembro|Dezembro";
// A month name directly followed by "/" marks the layout whose due date and amount follow the
// plain labels "vencimento" and "Valor:".
const char* const MonthNamesSlash =
    "Janeiro/|Fevereiro/|Março/|Abril/|Maio/|Junho/|Julho/|Agosto/|Setembro/|Outubro/|Novembro/|Dezembro/";

// The observations span from "obs" to "valor total" decides first: PARCSN, PARCELA or DAU give the
// instalment item, and PGFN gives its own item. Both end in "#NB" and return before the
// composition check.
std::string SnDescricao(const std::string& text) {
    const std::string obs = AnsiUpperCase(Whole(SnObsToTotal, text));
    std::string d;
    if (Pos("PARCSN", obs) > 0 || Pos("PARCELA", obs) > 0 || Pos("DAU", obs) > 0)
        d = "PARCELAMENTO=SIM;#NB";
    else if (Pos("PGFN", obs) > 0)
        d = "PGFN=SIM;#NB";
    if (Pos("#NB", d) > 0) return d;

    // The four totals of the composition: the fourth equal to the sum of the others.
    std::string c = Whole(Ocr("(Composição)") + "(.*?)" + Ocr("(Totais)") + "(.*?)" + Ocr("(Autenticação)"), text);
    c = Whole(Ocr("(Totais)") + "(.*?)" + Ocr("(Autenticação)"), c);
    if (c.empty()) return d;
    // The first total must be positive or nothing more is added. For example, 100,00, 20,00, 0,00
    // and 120,00 give "#NB", because 120 equals 100 + 20 + 0 and the second total is positive.
    const Currency a1 = NthAmount(c, 0);
    if (a1 <= 0) return d;
    const Currency a2 = NthAmount(c, 1), a3 = NthAmount(c, 2), a4 = NthAmount(c, 3);
    if (a4 > 0 && (a2 > 0 || a3 > 0) && a4 == a1 + a2 + a3) d = "#NB";
    return d;
}

// The full date at the end of the line of "pagar este documento até".
TDateTime SnPayUntil(const std::string& text) {
    // The date must end its line: the newline or carriage return after it is part of the match.
    return DateOfDigits(Digits(Repaired(
        Group("(" + Ocr("pagar este documento até") + ")(.*?)(" + DatePattern + ")(\\n|\\r)", text, 3))));
}

bool SnMonthNameLayout(const std::string& text) {
    return !Group("(" + Ocr(MonthNamesSlash) + ")", text, 1).empty();
}

// It reads the mm?yyyy after the compet label first, else a month name with "/yyyy". For example,
// "Maio/2024" gives a slash at position 5, the name "Maio", month 5, and so "052024". If the name
// is not found as a month, r keeps the raw text.
TDateTime SnPeriodo(const std::string& text) {
    std::string r = Digits(Repaired(Whole(MonthYearPattern, Whole(std::string(SnCompetLabel) + MonthYearPattern, text))));
    if (r.empty()) {
        r = Trim(Whole("(" + Ocr(MonthNames) + ")" + "([/])([0-9]{4})", text));
        if (!r.empty()) {
            const int slash = Pos("/", r);
            const int month = MonthOfName(Copy(r, 1, slash - 1));
            if (month > 0) r = Format("%2.2d", {month}) + Copy(r, slash + 1, 4);
        }
    }
    return MonthEndOfDigits(r);
}

// The month-name layout takes the first date after "vencimento". The other layout takes the date
// after the "data de venci" label in the squeezed text.
TDateTime SnVencimento(const std::string& text) {
    if (SnMonthNameLayout(text))
        return DateOfDigits(Digits(Group("(" + Ocr("vencimento") + ")(.*?)(" + DatePattern + ")", text, 3)));
    return DateOfDigits(Digits(ExtractDate(Whole(std::string(SnDueLabel) + DatePattern, Squeezed(text)), 0)));
}

// SnCommaAmount needs comma decimals and a non-digit after them, so an amount that ends the text
// is not read.
Currency SnValor(const std::string& text) {
    const std::string r = SnMonthNameLayout(text)
                              ? Whole(Ocr("Valor:") + "(.*?)" + SnCommaAmount, text)
                              : Whole(std::string(SnValorTotalLabel) + SnCommaAmount, text);
    return NthAmount(r, 0, SnCommaAmount);
}

// ---- kinds 3 and 4, FGTS ----

// The first two labels of the FGTS Digital system's host name, as its guide prints it.
const char* const FgtsDigitalHost = "(fgtsdigital.sistema)";
// A CNPJ root printed as 2, 3 and 3 digits joined by "/" or ".", with a blank after it; no branch
// or check digits.
const char* const FgtsCnpjRoot = R"re(([0-9oO°l|TiI]{2}[/.][0-9oO°l|TiI]{3}[/.][0-9oO°l|TiI]{3}[\s]))re";
// A month part of two or three digits, so a seven-digit reading such as "1302023" can reach
// FgtsDigitalPeriodo.
const char* const FgtsWideMonthYear = "([0-9oO°l|TiI]{2,3}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|TiI]{4})";
// One or more DATA or VALIDADE, then anything; a CNPJ, CEI or date is taken from the span up to
// the date after it.
const char* const FgtsDateLabel = "(DATA|VALIDADE)+(.*?)";

// It is the Digital guide when "GFD", "Guia do FGTS", "Digital" and "Valor a recolher" appear in
// that order, or when "GFD", "Digital", "Valor a recolher" and the system's host name do.
bool IsFgtsDigital(const std::string& text) {
    if (!Whole(Ocr("(GFD)") + "(.*?)" + Ocr("(Guia do FGTS)") + "(.*?)" + Ocr("(Digital)") + "(.*?)" +
                   Ocr("(Valor a recolher)"),
               text)
             .empty())
        return true;
    return !Whole(Ocr("(GFD)") + "(.*?)" + Ocr("(Digital)") + "(.*?)" + Ocr("(Valor a recolher)") + "(.*?)" +
                      Ocr(FgtsDigitalHost),
                  text)
                .empty();
}

// The span runs from CPF or CNPJ to "pagar este documento", else to "valor a recolher". A root
// "12.345.678 " becomes "12345678000100", and CheckCNPJ rebuilds it with its check digits. The
// value "000100" alone means no root was found. After that come a full CNPJ, a checked CPF, then a
// CEI.
std::string FgtsDigitalDocumento(const std::string& text) {
    std::string r = Whole("(CPF|CNPJ)(.*?)(" + Ocr("pagar este documento") + ")", text);
    if (r.empty()) r = Whole("(CPF|CNPJ)(.*?)(" + Ocr("valor a recolher") + ")", text);
    // Only the root printed: branch 0001 with its check digits.
    const std::string x = Digits(Repaired(Whole(FgtsCnpjRoot, r))) + "000100";
    std::string doc;
    if (x != "000100") {
        std::string rebuilt;
        CheckCNPJ(x, rebuilt);
        doc = Digits(rebuilt);
    }
    if (doc.empty()) doc = Digits(ExtractCnpj(r, 0));
    if (doc.empty()) doc = CheckedTaxpayer(Digits(ExtractCpf(r, 0)));
    if (doc.empty()) doc = Digits(ExtractCei(r, 0));
    return doc;
}

std::string FgtsOlderDocumento(const std::string& text) {
    const std::string r = Whole(std::string(FgtsDateLabel) + DatePattern, text);
    std::string doc = Digits(ExtractCnpj(r, 0));
    if (doc.empty()) doc = Digits(ExtractCei(r, 0));
    return doc;
}

// Group 3 is the month-year between "Competencia" and the totals label. Six digits are read as
// mmyyyy. Seven digits that start with "130" give 31 December of the year at positions 4 to 7.
// Anything else gives 0.
TDateTime FgtsDigitalPeriodo(const std::string& text) {
    const std::string s = Digits(Repaired(Group("(" + Ocr("Competencia") + ")(.*?)(" + FgtsWideMonthYear + ")(.*?)(" +
                                                    Ocr("Total Geral|Total FGTS") + ")",
                                                text, 3)));
    if (s.size() == 6) return MonthEndOfDigits(s);
    if (s.size() == 7 && Copy(s, 1, 3) == "130") return DateOrZero(NumberAt(s, 4, 4), 12, 31);
    return 0;
}

// The first month-year anywhere, read by positions. Failing that, the month end before the date
// after a DATA or VALIDADE label.
TDateTime FgtsOlderPeriodo(const std::string& text) {
    const TDateTime p = MonthEndByPositions(Trim(Whole(FgtsWideMonthYear, text)));
    if (p != 0) return p;
    return PreviousMonthEndOfDigits(Digits(ExtractDate(Whole(std::string(FgtsDateLabel) + DatePattern, text), 0)));
}

// The due date is looked for only between "pagar este documento" and "valor a recolher"; when that
// span is missing, the result is 0.
TDateTime FgtsDigitalVencimento(const std::string& text) {
    const std::string r = Whole("(" + Ocr("pagar este documento") + ")(.*?)(" + Ocr("valor a recolher") + ")", text);
    if (r.empty()) return 0;
    // The date that follows a first date or the word MENSAL; else the first date.
    std::string s = Digits(Repaired(
        Group("(" + std::string(DatePattern) + "|" + Ocr("MENSAL") + ")(.*?)(" + DatePattern + ")", r, 8)));
    // No date follows a date or MENSAL, so the first date of the span is taken.
    if (s.empty()) s = Digits(Repaired(Group("(" + std::string(DatePattern) + ")", r, 1)));
    return DateOfDigits(s);
}

TDateTime FgtsOlderVencimento(const std::string& text) {
    return DateOfDigits(Digits(ExtractDate(Whole(std::string(FgtsDateLabel) + DatePattern, Squeezed(text)), 0)));
}

// ---- kind 4 ----

const char* const RescGeradaLabel =
    R"re(([gG][\s]?[eEéÉêÊ][\s]?[tTrR][\s]?[aAáÁâÂ][\s]?[dD][\s]?[aAáÁâÂ])(.*?))re";
// "validade", then "=" with up to four blanks or dots on each side.
const char* const RescValidadeLabel =
    R"re((([vV][\s]?[aAáÁâÂ][\s]?[lLíÍ1|][\s]?[iIíÍl1|][\s]?[dD][\s]?[aAáÁâÂ][\s]?[dD][\s]?[eEêÊéÉ]))([\s\.]{0,4}?[=][\s\.]{0,4}?))re";
// Either "total" or "recolher"; the first amount after it is the rescission guide's amount.
const char* const RescTotalLabel =
    R"re((([tTrR][\s]?[oO°óÓôÔ0][\s]?[tTrR][aAáÁâÂ][\s]?[lLíÍ1|])|([rRtT][\s]?[eEéÉêÊ][\s]?[cCçÇ][\s]?[oO°óÓôÔ0][\s]?[lLíÍ1|][\s]?[hH][\s]?[eEéÉêÊ][\s]?[rRtT]))(.*?))re";

// ---- kind 5, DARF ----

const char* const DarfCodeLabel =
    R"re(([gGcCçÇ][oO°óÓôÔ0][\s]?[dD][aA][\s]?[rR][\s]?[eE][\s]?[cC][\s]?[eE][\s]?[iíIÍl|1][\s]?)(.*?)([\s][0-9oO°lIií|]{4}[\s]))re";
// "apuracao" with look-alikes; DarfPeriodo uses it twice to narrow the text.
const char* const DarfApuracaoLabel =
    R"re(([aA][\s]?[pP][\s]?[uUúÚ][\s]?[rRtT][\s]?[aA][\s]?[cCçÇ][\s]?[aAãÃ][\s]?[oO°óÓôÔ0]))re";
const char* const DarfDataOrDueLabel =
    R"re((([dD][\s]?[aAáÁâÂ][\s]?[tTrR][\s]?[aAáÁâÂ])|([vV][\s]?[eEéÉ][\s]?[nN][\s]?[cCçÇ][\s]?[iIíÍ|1|][\s]?[mM][\s]?[eEéÉ][\s]?[nN][\s]?[tTrR][\s]?[oO°óÓôÔ0])))re";
// "valortotal", up to seventy word characters, dots, plus signs or blanks, then anything before
// the amount.
const char* const DarfValorTotal =
    R"re(([vV][\s]?[aAáÁ][\s]?[lLiIíÍ1|][\s]?[oO°óÓôÔ0][\s]?[rRtT][\s]?[tTrR][\s]?[oO°óÓôÔ0][\s]?[tTrR][\s]?[aAáÁ][\s]?[lLiIíÍ1|])([\w.+\s]{0,70})(.*?))re";
const char* const DarfEncargos =
    R"re(([eE][\s]?[nNmM][\s]?[cCçÇ][\s]?[aAáÁ][\s]?[rRtT][\s]?[gG][\s]?[oO°óÓôÔ0][\s]?[sS5])([\w.+\s]{0,70})(.*?))re";
const char* const DarfPrincipal =
    R"re(([pP][\s]?[rRtT][\s]?[iIíÍl|1][\s]?[nN][\s]?[cCçÇ][\s]?[iIíÍl|1][\s]?[pP][\s]?[aAáÁâÂ][\s]?[iIíÍlL1|])(.*?)(.*?))re";
const char* const DarfNoticeLabel =
    R"re((([aAáÁâÂãÃ][\s]?[tTrR][\s]?[eEéÉêÊ][\s]?[nN][\s]?[cCçÇ][\s]?[aAáÁâÂãÃ][\s]?[oO°óÓôÔ0])|([vV][\s]?[eEéÉêÊ][\s]?[dD][\s]?[aAáÁâÂãÃ][\s]?[dD][\s]?[oO°óÓôÔ0]))(.*?))re";
const char* const DarfSocio = R"re(([sS][\s]?[oO°óÓôÔ0][\s]?[cCçÇ][\s]?[iIíÍlL1|][\s]?[oO°óÓôÔ0]))re";
const char* const DarfLabore = R"re(([iIíÍlL1|][\s]?[aAáÁâÂãÃ][\s]?[bB][\s]?[oO°óÓôÔ0][\s]?[rRtT][\s]?[eEéÉêÊ]))re";

// The first search cuts the text from the apuração label to a data or vencimento label. The second
// takes the first date after apuração inside that span.
TDateTime DarfPeriodo(const std::string& text) {
    std::string r = Whole(std::string(DarfApuracaoLabel) + "(.*?)(.*?)" + DarfDataOrDueLabel, text);
    r = Whole(std::string(DarfApuracaoLabel) + "(.*?)" + DatePattern, r);
    return DateOfDigits(Digits(ExtractDate(r, 0)));
}

std::string DarfAmountText(const char* label, const std::string& text, int k) {
    return ExtractValue(Whole(std::string(label) + AmountPattern, text, k), 0);
}

// A first reading of 10,00 is checked again with the reading numbered 2. If that is also 10,00,
// the amount after "encargos" is used. If it has no digits, 10,00 stays. Any other value replaces
// it. A result still without digits falls back to the amount after "principal".
Currency DarfValor(const std::string& text) {
    std::string v = DarfAmountText(DarfValorTotal, text, 1);
    if (Digits(v) == "1000") {   // a total of 10,00 is also printed on guides of no amount: look further
        v = DarfAmountText(DarfValorTotal, text, 2);
        if (Digits(v) == "1000")
            v = DarfAmountText(DarfEncargos, text, 2);
        else if (Digits(v).empty())
            v = "10,00";
    }
    if (Digits(v).empty()) v = DarfAmountText(DarfPrincipal, text, 1);
    return AmountOfValue(v);
}

// A notice (atenção or vedado) that goes on to name the word of `what`.
bool DarfNoticeMentions(const std::string& text, const char* what) {
    const std::string m = Whole(std::string(DarfNoticeLabel) + what, text);
    return !m.empty() && !Whole(what, m).empty();
}

}  // namespace

// The payment code is the first four digit-like characters inside the code label's match, with
// look-alikes repaired.
void ParseGPS(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 1);
    guia.CodigoPagamento = Digits(Repaired(Whole("([0-9oO°l|]{4})", Whole(GpsCodeLabel, text))));
    guia.Documento = GpsDocumento(text);

    const std::string r =
        Digits(Repaired(Whole(MonthYearPattern, Joined(Whole(std::string(GpsCompetLabel) + MonthYearPattern, text)))));
    // Month "13" is read as the 13th salary. For example, "132023" gives 1 December 2023 and the
    // item "GPS13SAL=SIM", instead of a month end.
    if (r.size() >= 3 && Copy(r, 1, 2) == "13") {   // 13th salary: December of the year
        guia.Periodo = DateOrZero(NumberAt(r, 3, 4), 12, 1);
        guia.Descricao = "GPS13SAL=SIM";
    } else {
        guia.Periodo = MonthEndOfDigits(r);
    }

    const std::string due = Whole(std::string(GpsDueLabel) + DatePattern, text);
    // A match longer than 100 characters means the date lies far from the label, so no due date is
    // kept.
    guia.Vencimento = due.size() > 100 ? 0 : DateOfDigits(Digits(ExtractDate(due, 0)));
    guia.Valor = GpsValor(text);
}

// Descricao is filled first, because its instalment item chooses how the period and due date are
// read. Instalment guides use the pay-until date for both.
void ParseSimplesNacional(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 2);
    guia.Descricao = SnDescricao(text);
    guia.Documento = Digits(ExtractCnpj(text, 0));
    if (GetParamValue(guia.Descricao, "PARCELAMENTO") == "SIM") {
        guia.Periodo = SnPayUntil(text);
        guia.Vencimento = guia.Periodo;
    } else {
        guia.Periodo = SnPeriodo(text);
        guia.Vencimento = SnVencimento(text);
    }
    guia.Valor = SnValor(text);
}

// The Digital test picks the reading for the number, period, due date and amount.
void ParseFGTS(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 3);
    const bool digital = IsFgtsDigital(text);
    guia.Documento = digital ? FgtsDigitalDocumento(text) : FgtsOlderDocumento(text);
    guia.Periodo = digital ? FgtsDigitalPeriodo(text) : FgtsOlderPeriodo(text);
    guia.Vencimento = digital ? FgtsDigitalVencimento(text) : FgtsOlderVencimento(text);

    bool rescission = false;
    if (digital) {
        const std::string totals = Whole("(" + Ocr("total geral|total fgts") + ")(.*?)(" + Ocr("data de geração") + ")", text);
        // A zero first total with a positive second one, between the totals label and "data de
        // geração", marks a rescission guide.
        rescission = NthAmount(totals, 0) == 0 && NthAmount(totals, 1) > 0;
        guia.Valor = NthAmount(Whole("(" + Ocr("recolher") + ")(.*?)(" + Ocr("data de geração") + ")", text), 0);
    } else {
        // Older guides take the third amount (index 2) of the span that starts at TOTAL or
        // RECOLHER and ends at VALOR.
        guia.Valor = NthAmount(Whole("(TOTAL|RECOLHER)+(.*?)" + std::string(AmountPattern) + "(.*?)(VALOR)", text), 2);
    }

    // A rescission becomes kind 4 with its due date as its period, and returns before the "#NB"
    // check.
    if (rescission) {
        guia.TipoGuia = 4;
        guia.Periodo = guia.Vencimento;
        return;
    }
    const std::string r = Whole(Ocr("(Total FGTS)") + "(.*?)" + Ocr("(observa)"), text);
    // "#NB" is set when the fourth amount after "Total FGTS" is positive and the fifth exceeds the
    // first.
    const Currency a1 = NthAmount(r, 0), a4 = NthAmount(r, 3), a5 = NthAmount(r, 4);
    if (a4 > 0 && a5 > a1) guia.Descricao = "#NB";
}

void ParseFGTSRescisao(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 4);
    // Both readings need a blank between "CNPJ/CEI" and the number; the CEI is tried only when no
    // CNPJ is read.
    guia.Documento = Digits(ExtractCnpj(Whole("(CNPJ/CEI)(.*?)([\\s])" + std::string(CnpjPattern), text), 0));
    if (guia.Documento.empty())
        guia.Documento = Digits(ExtractCei(Whole("(CNPJ/CEI)(.*?)([\\s])" + std::string(CeiPattern), text), 0));
    guia.Periodo = DateOfDigits(Digits(ExtractDate(Whole(std::string(RescGeradaLabel) + DatePattern, text), 0)));
    guia.Vencimento = DateOfDigits(Digits(ExtractDate(Whole(std::string(RescValidadeLabel) + DatePattern, text), 0)));
    guia.Valor = NthAmount(Whole(std::string(RescTotalLabel) + AmountPattern, text), 0);
}

void ParseDARF(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 5);
    guia.Documento = Digits(ExtractCnpj(text, 0));
    if (guia.Documento.empty()) guia.Documento = CheckedTaxpayer(Digits(ExtractCpf(text, 0)));
    // The revenue code is a blank-bounded four-character group inside the code label's match,
    // repaired to digits.
    guia.Identificacao = Digits(Repaired(Whole(R"re([\s][0-9oO°lI|]{4}[\s])re", Whole(DarfCodeLabel, text))));
    guia.Periodo = DarfPeriodo(text);
    guia.Vencimento =
        DateOfDigits(Digits(ExtractDate(Whole(std::string(DarfDataOrDueLabel) + "(.*?)" + DatePattern, Squeezed(text)), 0)));
    guia.Valor = DarfValor(text);
    // Only code 0561 is checked, for a notice that names "socio" or "labore".
    if (guia.Identificacao == "0561" && (DarfNoticeMentions(text, DarfSocio) || DarfNoticeMentions(text, DarfLabore)))
        guia.Descricao = "PROLABORE=SIM";
}
