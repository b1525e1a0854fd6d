// Parse routines of the municipal closing reports of services taken (kind 47)
// and provided (kind 48). Besides the closing term of the service-tax
// bookkeeping the classifier gives these kinds to several related municipal
// documents; each of the three steps (number, period, stamp) tells them apart
// again by tests on the text and reads the variant found. Nothing here raises.
#include <functional>
#include <string>
#include <vector>

#include "KivText.h"
#include "KivTypes.h"
#include "KivUtils.h"
#include "engine/Reconhecimento.h"
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"
#include "parsers/DeclarationSteps.h"
#include "parsers/FederalParsers.h"
#include "parsers/ParseRoutines.h"
#include "parsers/ParserHelpers.h"
#include "stamps/ReceiptStamps.h"

namespace {

const char* const MonthNamesPattern =
    "(Janeiro|Fevereiro|Março|Abril|Maio|Junho|Julho|Agosto|Setembro|Outubro|Novembro|Dezembro)";

// The first date followed anywhere by a time without seconds (group 1 the
// date, group 5 the time).
const char* const StampDateMinutePattern =
    "([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{4})(.*?)"
    "([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2})";

using declhelp::Ocr;
using declhelp::Repaired;
using declhelp::Group;

std::string RepairedDigits(const std::string& s) { return OnlyDigits(Repaired(s)); }

std::string PaddedTo(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), '0') + s;
}
std::string PaddedCnpj(const std::string& digits) { return digits.empty() ? digits : PaddedTo(digits, 14); }

// A month-and-year text mm?yyyy, after digits.
TDateTime MonthEndOf(const std::string& monthYear) {
    const std::string d = OnlyDigits(monthYear);
    return MonthEnd(StrToIntDef(Copy(d, 3, 4), 0), StrToIntDef(Copy(d, 1, 2), 0));
}

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// ---- variants ----

// Which document the text is, as far as every step tells it apart. The
// invoice-list test has its own keyword list per step and is kept apart.
struct TVariant {
    bool Negative = false;       // negative declaration of service invoices, with its receipt
    bool NotaControl = false;    // report of the Nota Control system
    bool Term = false;           // closing term of Tatuí or São Lourenço da Serra
    bool Cotia = false;
    bool PortoAlegre = false;    // kind 48 only
    bool Movement = false;       // movement report (the classifier's score)
};

TVariant VariantOf(const TReconhecimento& engine, uint8_t kind, const std::string& text) {
    TVariant v;
    v.Negative = KeywordScore({"NFS-e", "Declaração", "Negativa", "Secretaria", "Finanças", "Divisão", "Supervisão",
                               "Fiscal", "REST", "RECEBIDA", "COM SUCESSO"},
                              text) >= 7;
    v.NotaControl = !Group(Ocr("(NOTA CONTROL)"), text, 0).empty();
    const std::string folded = AnsiUpperCase(RemoveAccents(text));
    v.Term = (Contains(folded, "TATUI") && Contains(folded, "TERMO")) ||
             (Contains(folded, "SAO") && Contains(folded, "LOURENCO") && Contains(folded, "SERRA"));
    const std::string upper = AnsiUpperCase(text);
    v.Cotia = Contains(upper, "COTIA");
    v.PortoAlegre = kind == 48 && Contains(upper, "PORTO ALEGRE");
    v.Movement = engine.ScratchScores[kind == 47 ? 3 : 2] >= 9;
    return v;
}

const std::vector<std::string>& InvoiceListWords(uint8_t kind, bool numberStep) {
    static const std::vector<std::string> taken = {"RELAÇÃO DE NOTAS FISCAIS DE SERVIÇOS ELETRÔNICAS", "CPF/CNPJ",
                                                   "Reg Tributação", "Usuario Logado",
                                                   "EMITIDAS PARA O TOMADOR ABAIXO"};
    static const std::vector<std::string> providedNumber = {"RELAÇÃO DE NOTAS FISCAIS DE SERVIÇOS ELETRÔNICAS",
                                                            "CPF/CNPJ", "Reg Tributação", "Usuario Logado",
                                                            "Impresso em"};
    static const std::vector<std::string> provided = {"RELAÇÃO DE NOTAS FISCAIS DE SERVIÇOS ELETRÔNICAS", "CPF/CNPJ",
                                                      "Reg Tributação"};
    if (kind == 47) return taken;
    return numberStep ? providedNumber : provided;
}

bool IsInvoiceList(uint8_t kind, bool numberStep, const std::string& text) {
    const int threshold = kind == 47 ? 5 : numberStep ? 4 : 3;
    return KeywordScore(InvoiceListWords(kind, numberStep), text) >= threshold;
}

// ---- number step ----

// The thirteen-digit registration of a Nota Control report; kept only when,
// with a leading zero, it is a CNPJ with the right check digits.
std::string NotaControlRegistration(const std::string& text) {
    std::string found;
    for (const char* label : {"INSCRIÇÃO MUNICIPAL", "INSC. MUNICIPAL"}) {
        const std::string head = "(" + Ocr(label) + ")(.*?)(";
        found = RepairedDigits(Group(head + "[|]{1})([0-9oO°l|]{13})([|]{1})", text, 4));
        if (found.empty()) found = RepairedDigits(Group(head + "[0-9oO°l|]{13})", text, 3));
        if (!found.empty()) break;
    }
    if (found.empty()) return found;
    found = PaddedTo(found, 13);
    const std::string asCnpj = PaddedTo(found, 14);
    std::string rebuilt;
    CheckCNPJ(asCnpj, rebuilt);
    return Copy(asCnpj, 13, 2) == Copy(rebuilt, 13, 2) ? found : std::string();
}

std::string MovementRegistration(uint8_t kind, const std::string& text) {
    const std::string party = "(" + Ocr(kind == 47 ? "PRESTADORES" : "TOMADOR") + ")";
    std::string found = RepairedDigits(
        Group("([\\s]{1}[0-9]{4,7}[\\s]{1,4})([0-9]{2}\\/[0-9]{4})(.*?)" + party, text, 1));
    if (found.empty())
        found = RepairedDigits(Group(party + "(.*?)([\\s]{1}[0-9]{4,7}[\\s]{1,4})([0-9]{2}\\/[0-9]{4})", text, 3));
    return found;
}

// The digits of a taxpayer number as found after its label. Text without a
// real digit (a word such as "não informado" or "Nulo", a rule of bars) is
// no number: the record is then left without a document instead of carrying
// a wrong taxpayer.
std::string TaxpayerDigits(const std::string& found) {
    if (found.find_first_of("0123456789") == std::string::npos) return {};
    return RepairedDigits(found);
}

// A CNPJ or CPF, punctuated or not, that is the first number after the first
// label (nothing digit-like between them), read whole. A later label (the
// city hall's own CNPJ in a footer) is never looked at here.
std::string NumberRightAfter(const std::string& label, const std::string& text) {
    const std::string after = Group("(" + label + ")(.*)", text, 2);
    return Group("^([^0-9oO°l|TiI]*?)(" + std::string(CnpjPattern) + "|" + CpfPattern + ")", after, 2);
}

std::string TermCnpj(const std::string& text) {
    const std::string label = Ocr("CNPJ");
    std::string found = NumberRightAfter(label, text);
    if (found.empty()) found = Group("(" + label + ")(.*?)([0-9oO°l|]{1,14})", text, 3);
    return PaddedCnpj(CheckedTaxpayer(TaxpayerDigits(found)));
}

// The first of the three readings that finds a number; a CNPJ or CPF whose
// check digits fail passes the turn to the next reading.
std::string PlainCnpj(const std::string& text) {
    const std::function<std::string()> readings[] = {
        [&] { return NumberRightAfter("CNPJ", text); },
        [&] { return Group("(CNPJ)(.*?)([0-9oO°l|]{11,14})", text, 3); },
        [&] { return Group(std::string("(CNPJ)(.*?)(") + CnpjPattern + ")", text, 3); },
    };
    for (const auto& reading : readings) {
        const std::string found = reading();
        if (found.empty()) continue;
        const std::string digits = TaxpayerDigits(found);
        if (!digits.empty() && CheckedTaxpayer(digits).empty()) continue;
        return PaddedCnpj(digits);
    }
    return {};
}

std::string NumberOfVariant(uint8_t kind, const TVariant& v, const std::string& text) {
    const std::string inscricao = "(" + Ocr("INSCRIÇÃO") + ")(.*?)(";
    const std::string cnpj = "(" + Ocr("CNPJ") + ")(.*?)(";
    if (v.Negative) {
        if (kind == 47)
            return RepairedDigits(Group(
                inscricao + "[0-9oO°l|]{3}[^a-zA-Z0-9 ]{1}[0-9oO°l|]{3}[^a-zA-Z0-9 ]{1}[0-9oO°l|]{1})", text, 3));
        return RepairedDigits(Group(inscricao + "[0-9oO°l|]{7})", text, 3));
    }
    if (v.NotaControl) return NotaControlRegistration(text);
    if (v.Term) return TermCnpj(text);
    if (v.Cotia) {
        if (kind == 47) return {};
        return PaddedCnpj(CheckedTaxpayer(RepairedDigits(Group(cnpj + CnpjPattern + ")", text, 3))));
    }
    if (v.PortoAlegre)
        return RepairedDigits(Group(inscricao +
                                        "([0-9oO°l|]{3}[^\\w_]{0,1}[0-9oO°l|]{3}[^\\w_]{0,1}[0-9oO°l|]{1}[^\\w_]{1}"
                                        "[0-9oO°l|]{1}[^\\w_]{1}))",
                                    text, 3));
    if (v.Movement) return MovementRegistration(kind, text);
    if (IsInvoiceList(kind, true, text))
        return CheckedTaxpayer(
            OnlyDigits(Group("(" + Ocr("Dados do Contribuinte") + ")(.*?)(" + CnpjPattern + ")", text, 3)));
    return PlainCnpj(text);
}

// A number made only of zeros (a blank form's field) is no taxpayer, in any
// variant.
std::string NumberStep(uint8_t kind, const TVariant& v, const std::string& text) {
    const std::string found = NumberOfVariant(kind, v, text);
    return found.find_first_not_of('0') == std::string::npos ? std::string() : found;
}

// ---- period step ----

// A month name and the year after it, as mm followed by yyyy. The prefix
// (empty or a label followed by "(.*?)") moves the groups: monthGroup and
// yearGroup. Empty when no month name is found; a name that is no month of
// the locale gives month "00".
std::string MonthNameAndYear(const std::string& text, const std::string& prefix, int monthGroup, int yearGroup) {
    const std::string pattern = prefix + Ocr(MonthNamesPattern) + "(.*?)([0-9]{4})";
    const std::string name = Trim(Group(pattern, text, monthGroup));
    if (name.empty()) return name;
    const std::string wanted = AnsiUpperCase(OcrSymbolsToLetters(name, false));
    int month = 0;
    for (int i = 1; i <= 12 && month == 0; ++i)
        if (AnsiUpperCase(LongMonthNames[i]) == wanted) month = i;
    return Format("%2.2d", {month}) + Trim(Group(pattern, text, yearGroup));
}

// "label 3 DE 2020": the month and year after a label.
TDateTime NumericMonthAfter(const char* label, const std::string& text) {
    const std::string pattern = "(" + Ocr(label) + "[\\s]{1,2})([0-9oO°l|]{1,2}[\\s]{1,2})(" + Ocr("DE") +
                                "[\\s]{1,2})([0-9oO°l|]{4})";
    return MonthEnd(StrToIntDef(RepairedDigits(Group(pattern, text, 4)), 0),
                    StrToIntDef(RepairedDigits(Group(pattern, text, 2)), 0));
}

// "MAR/2020 ": a three-letter month abbreviation and the year.
TDateTime AbbreviatedMonthAndYear(const std::string& text) {
    const std::string s = Group(
        "([jJaAáÁâÂãÃnNFfeEéÉêÊvVMmrRtTbBiIíÍlL1oOôÔóÓ0uUgGsSdDzZ]{3}[\\s]?[^02-9]{1,2}[\\s]?[0-9oO°l|]{4}[\\s])", text,
        0);
    if (s.size() <= 2) return 0;
    const int month = MonthFromAbbrev(s);
    const int year = StrToIntDef(RepairedDigits(Group("([0-9oO°l|]{4}[\\s])", s, 0)), 0);
    return year > 0 ? MonthEnd(year, month) : 0;
}

TDateTime MovementPeriod(uint8_t kind, const std::string& text) {
    std::string found;
    if (kind == 47) {
        found = RepairedDigits(Group("(" + Ocr("PRESTADORES") +
                                         ")(.*?)([\\s]{1}[0-9]{4,7}[\\s]{1})(.*?)([0-9]{2}/[0-9]{4})",
                                     text, 5));
        if (found.empty())
            found = RepairedDigits(
                Group("([\\s]{1}[0-9]{4,7}[\\s]{1})(.*?)([0-9]{2}/[0-9]{4})(.*?)(" + Ocr("REST") + ")", text, 3));
    } else {
        found = RepairedDigits(
            Group("(" + Ocr("TOMADOR") + ")(.*?)([0-9]{4,7})(.*?)([0-9]{2}/[0-9]{4})", text, 5));
    }
    return MonthEndOf(found);
}

// The date of incidence printed before the taker's CNPJ (or CPF).
TDateTime InvoiceListPeriod(const std::string& text) {
    const std::string head = "(" + Ocr("Incidência") + ")(.*?)([0-9]{2}/[0-9]{2}/[0-9]{4})([\\s]{1,4})(";
    std::string d = Group(head + CnpjPattern + ")", text, 3);
    if (d.empty()) d = Group(head + CpfPattern + ")", text, 3);
    const std::string ddmmyyyy = RepairedDigits(Group(DatePattern, d, 0));
    return MonthEnd(StrToIntDef(Copy(ddmmyyyy, 5, 4), 0), StrToIntDef(Copy(ddmmyyyy, 3, 2), 0));
}

TDateTime PeriodStep(uint8_t kind, const TVariant& v, const std::string& text) {
    if (v.Negative)
        return MonthEndOf(RepairedDigits(
            Group("(" + Ocr("REFERENCIA") + ")(.*?)([0-9oO°l|]{2}/[0-9oO°l|]{4})", text, 3)));
    if (v.NotaControl) {
        const TDateTime p = MonthEndOf(MonthNameAndYear(text, "", 1, 3));
        return p != 0 ? p : MonthEndOf(MonthNameAndYear(text, "(" + Ocr("Declaramos") + ")(.*?)", 3, 5));
    }
    if (v.Term) return NumericMonthAfter("MÊS DE", text);
    if (v.Cotia) return kind == 47 ? 0 : NumericMonthAfter("DO MÊS", text);
    if (v.PortoAlegre) return AbbreviatedMonthAndYear(text);
    if (v.Movement) return MovementPeriod(kind, text);
    if (IsInvoiceList(kind, false, text)) return InvoiceListPeriod(text);
    return MonthEndOf(MonthNameAndYear(text, "", 1, 3));
}

// ---- stamp step ----

// The stamp after one label or two ("(label)(.*?)" before the date and time
// pattern): date group 3 or 5, time group 7 or 9. The negative declaration
// and the invoice list read their stamp as printed; the other forms repair
// look-alike letters in it.
TStampTexts LabelledStampTexts(const std::vector<const char*>& labels, const char* dateTimePattern,
                               const std::string& text, bool repaired) {
    std::string pattern;
    for (const char* label : labels) pattern += "(" + Ocr(label) + ")(.*?)";
    pattern += dateTimePattern;
    const int dateGroup = 1 + 2 * static_cast<int>(labels.size());
    TStampTexts t{Group(pattern, text, dateGroup), Group(pattern, text, dateGroup + 4)};
    if (repaired) t = {Repaired(t.Date), Repaired(t.Time)};
    return t;
}

// The delivery stamp of a time without seconds (hours and minutes by
// position, StampClockOf; seconds 0): "DATA_BAIXA=dd/mm/yyyy;HORA_BAIXA=
// hh:nn:ss;" when later than the period; empty when the stamp does not exist.
std::string MinuteStamp(const TStampTexts& t, TDateTime period) {
    try {
        const TDateTime stamp = ReadDeliveryStamp(t.Date, t.Time, false);
        if (stamp <= period) return {};
        return "DATA_BAIXA=" + FormatDateTime("dd/mm/yyyy", stamp) + ";HORA_BAIXA=" +
               FormatDateTime("hh:nn:ss", stamp) + ";";
    } catch (const EConvertError&) {
        return {};
    }
}

// Closing terms of Tatuí and São Lourenço da Serra: the stamp after "valor"
// and "compensa", else the first date followed by a time.
std::string TermStamp(const std::string& text, TDateTime period) {
    TStampTexts t = LabelledStampTexts({"valor", "compensa"}, StampDateMinutePattern, text, true);
    if (t.Date.empty())
        t = {Repaired(Group(StampDateMinutePattern, text, 1)), Repaired(Group(StampDateMinutePattern, text, 5))};
    return MinuteStamp(t, period);
}

// Nota Control: the page's date as printed, else the day the report was
// generated when later than the period; no time.
std::string NotaControlStamp(uint8_t kind, const std::string& text, TDateTime period) {
    const std::string pageDate =
        Repaired(Group("(" + Ocr("pagina") + ")(.*?)(" + DatePattern + ")", text, 3));
    if (IsValidDateText(pageDate, 0)) return "DATA_BAIXA=" + ParamValue(pageDate);

    const std::string gerado = "(" + Ocr("gerado") + ")(.*?)";
    const std::string monthYear = MonthNameAndYear(text, gerado, 3, 5);
    int day = 0;
    if (!monthYear.empty()) {
        const std::string dayDigits = kind == 47 ? "[0-9oO°l|TiI]{1,2}" : "[0-9]{1,2}";
        const std::string dayText = Trim(Group(
            gerado + "(" + dayDigits + ")(" + Ocr(" de ") + ")" + Ocr(MonthNamesPattern) + "(.*?)([0-9]{4})", text, 3));
        day = StrToIntDef(kind == 47 ? Repaired(dayText) : dayText, 0);
    }
    TDateTime generated = 0;
    if (!TryEncodeDate(StrToIntDef(Copy(monthYear, 3, 4), 0), StrToIntDef(Copy(monthYear, 1, 2), 0), day, generated))
        generated = 0;
    if (generated != 0 && generated > period) return "DATA_BAIXA=" + FormatDateTime("dd/mm/yyyy", generated);
    return {};
}

// Porto Alegre: the stamp with seconds after "declaracao" and "recebida"
// (else the first date and time), then the authentication code: sixteen
// pairs of word characters.
std::string PortoAlegreStamp(const std::string& text, TDateTime period) {
    std::string code = "(" + Ocr("autenticacao") + ")(.*?)([\\w]{2}";
    for (int i = 1; i < 16; ++i) code += "[\\s]{1}[\\w]{2}";
    return AnchoredStamp(text, "declaracao", "recebida", period, StampItems(Group(code + ")", text, 3)));
}

std::string StampStep(TReconhecimento& engine, uint8_t kind, const TVariant& v, const std::string& text,
                      TDateTime period) {
    if (v.Negative) return MinuteStamp(LabelledStampTexts({"data"}, StampDateMinutePattern, text, false), period);
    if (v.NotaControl) return NotaControlStamp(kind, text, period);
    if (v.Term) return TermStamp(text, period);
    if (v.PortoAlegre) return PortoAlegreStamp(text, period);
    if (IsInvoiceList(kind, false, text)) {
        const TStampTexts t = LabelledStampTexts({"impresso em"}, StampDateTimePattern, text, false);
        return DeliveryStamp(t.Date, t.Time, period);
    }
    std::string entries;
    engine.ExtractWebReceipt(text, entries, period);
    return entries;
}

void ParseClosingReport(uint8_t kind, TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ClearGuia(guia);
    guia.TipoGuia = kind;
    const TVariant v = VariantOf(engine, kind, text);
    guia.Documento = NumberStep(kind, v, text);
    guia.Identificacao.clear();
    guia.Periodo = PeriodStep(kind, v, text);
    guia.Vencimento = 0;
    guia.Valor = 0;
    guia.Descricao = StampStep(engine, kind, v, text, guia.Periodo);
}

}  // namespace

void ParseEncerramentoFiscalMunSaoJoseRioPretoTomador(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    ParseClosingReport(47, engine, text, guia);
}

void ParseEncerramentoFiscalMunSaoJoseRioPretoPrestador(TReconhecimento& engine, const std::string& text,
                                                        TGuia& guia) {
    ParseClosingReport(48, engine, text, guia);
}
