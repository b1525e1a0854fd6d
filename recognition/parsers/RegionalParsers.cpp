// Parse routines of the regional declarations and their delivery receipts:
// kinds 41 GIA-ST (the substitution-tax GIA of several states), 58 DMA and
// 62 DMD (Bahia), 59 DAM and 61 GI/ICMS (Amazonas), 60 DAME (Praia Grande),
// 63 DIF and 64 GIAM (Tocantins), 65 DIEF (Pará), 66 DIEF (Maranhão) and
// 69 DAI (city of São Paulo). Each fills the taxpayer number, the period and
// the parameter list from the text the engine hands it; nothing here raises.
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

const char* const Digit = "[0-9oO°l|]";

using declhelp::Ocr;
using declhelp::Repaired;
using declhelp::DigitsOf;
using declhelp::Group;
using declhelp::MonthEndOfMmYyyy;
using declhelp::Contains;
using declhelp::ValueOf;
using declhelp::WholeNumberGroup;

void Begin(TGuia& guia, uint8_t kind) {
    ClearGuia(guia);
    guia.TipoGuia = kind;
}

// mmyyyy digits as the month's last day, only for the years 2021 to 2100:
// an older or garbled year gives 0.
TDateTime RecentMonthEnd(const std::string& s) {
    const int year = ValueOf(Copy(s, 3, 4));
    return year > 2020 && year <= 2100 ? MonthEnd(year, ValueOf(Copy(s, 1, 2))) : 0;
}

// The last day of the month of a ddmmyyyy date; 0 when the date does not exist.
TDateTime MonthEndOfDdMmYyyy(const std::string& s) {
    TDateTime day = 0;
    if (s.empty() || !TryEncodeDate(ValueOf(Copy(s, 5, 4)), ValueOf(Copy(s, 3, 2)), ValueOf(Copy(s, 1, 2)), day))
        return 0;
    return LastDayOfMonth(day);
}

// A date and time after one label k: the date is group 3, the time group 7.
std::string LabelledDateTime(std::string_view k, std::string_view after = {}) {
    return "(" + Ocr(k) + std::string(after) + ")(.*?)" + StampDateTimePattern;
}

// The delivery stamp of the date and time after one label, else of the first
// date followed anywhere by a time.
std::string LabelledStamp(const std::string& text, const std::string& pattern, TDateTime periodo,
                          const TStampItems& items = {}) {
    const TStampTexts t = StampTexts(text, pattern, 3, 7);
    return DeliveryStamp(t.Date, t.Time, periodo, items);
}

// The registration or CNPJ after the label "CNPJ", else the first CNPJ of the
// page whose check digits hold.
std::string TocantinsDocument(const std::string& text) {
    const std::string d = CheckedTaxpayer(DigitsOf(Group("(" + Ocr("CNPJ") + ")(.*?)(" + CnpjPattern + ")", text, 3)));
    return d.empty() ? OnlyDigits(ExtractCnpj(text, 0)) : d;
}

// The stamp of the Tocantins, Pará and Maranhão receipts: "entrega:" then a
// date and a time.
std::string EntregaStamp(const std::string& text, TDateTime periodo) {
    return LabelledStamp(text, LabelledDateTime("entrega", ":"), periodo);
}

// mm?yyyy after "Período" and before the label `until`.
std::string PeriodBefore(const std::string& text, std::string_view until) {
    return DigitsOf(Group("(" + Ocr("Período") + "[^a-zA-Z0-9])(.*?)(" + MonthYearPattern + ")(.*?)(" + Ocr(until) + ")",
                          text, 3));
}

// mm?yyyy (one or two separators) after the label, digits only; nothing when
// the stretch before it holds a digit or an unread place (the month and year
// after the label were damaged, and what follows is a later date of the
// page: "Periodo ODAS ... recibo: 12345678 ... em 10/06/2024").
std::string MonthYearAfter(const std::string& text, std::string_view label, bool blankBefore = false) {
    return DigitsOf(declhelp::GroupPastIntactGaps("(" + Ocr(label) + ")(.*?)(" + (blankBefore ? "[\\s]" : "") +
                                                      Digit + "{2}[^a-zA-Z0-9 ]{1,2}" + Digit + "{4})",
                                                  text, 3, {2}, declhelp::SkippedNumber));
}

// ---- kind 41 ----

// The state forms of the GIA-ST receipt, told by the classifier's tag.
enum class TGiaStForm { None, Transmission, Parana, SantaCatarina };

TGiaStForm GiaStForm(const std::string& text) {
    // Rio Grande do Norte prints the same transmission receipt as Pernambuco
    // and Bahia, so it is read as they are.
    for (const char* tag : {"GIA_ST_RIO_DE_JANEIRO", "GIA_ST_RIO_GRANDE_DO_SUL", "GIA_ST_MINAS_GERAIS",
                            "GIA_ST_BAHIA", "GIA_ST_PERNAMBUCO", "GIA_ST_RIO_GRANDE_DO_NORTE"})
        if (Contains(text, tag)) return TGiaStForm::Transmission;
    if (Contains(text, "GIA_ST_PARANA")) return TGiaStForm::Parana;
    if (Contains(text, "GIA_ST_SANTA_CATARINA")) return TGiaStForm::SantaCatarina;
    return TGiaStForm::None;
}

const char* const Separator = "([^a-zA-Z0-9 ]{1,2})";

std::string GiaStDocument(TGiaStForm form, const std::string& text) {
    const std::string d = Digit;
    switch (form) {
        case TGiaStForm::Transmission: {
            // a registration of 6 to 13 digits followed later by mm/yyyy;
            // one with an unread place gives none, not the protocol further on
            const std::string pattern =
                "(" + Ocr("Inscricao") + ")(.*?)([0-9]{6,13})(.*?)((" + d + "{2}" + Separator + ")(" + d + "{4}))";
            if (declhelp::GroupPastIntactGaps(pattern, text, 3, {2}, declhelp::HasUnread).empty()) return {};
            return DigitsOf(declhelp::UncutNumberGroup(pattern, text, 3));
        }
        case TGiaStForm::Parana: return OnlyDigits(ExtractCnpj(text, 0));
        case TGiaStForm::SantaCatarina:
            // 2-3-3-1 digits with separators
            return DigitsOf(Group("(" + Ocr("Inscricao") + ")(.*?)((" + d + "{2}" + Separator + ")(" + d + "{3}" +
                                      Separator + ")(" + d + "{3}" + Separator + ")(" + d + "{1}))",
                                  text, 3));
        case TGiaStForm::None: break;
    }
    return {};
}

TDateTime GiaStPeriod(TGiaStForm form, const std::string& text) {
    switch (form) {
        case TGiaStForm::Transmission: return MonthEndOfMmYyyy(MonthYearAfter(text, "REFERENCIA"));
        case TGiaStForm::Parana: return MonthEndOfMmYyyy(MonthYearAfter(text, "REFERENCIA", true));
        case TGiaStForm::SantaCatarina: return MonthEndOfMmYyyy(MonthYearAfter(text, "PERIODO", true));
        case TGiaStForm::None: break;
    }
    return 0;
}

std::string GiaStStamp(TReconhecimento& engine, TGiaStForm form, const std::string& text, TDateTime periodo) {
    // The state as the classifier's own tag names it.
    const std::string state = "ESTADO=" + ParamValue(StringReplace(engine.ExtraText, "GIA_ST_", "", rfReplaceAll));
    switch (form) {
        case TGiaStForm::Transmission: {
            const std::string number =
                Group("(" + Ocr("protocolo") + ")(.*?)(" + Ocr("ted") + ")(.*?)(" + Digit + "{6,10})", text, 5);
            return AnchoredStamp(text, "protocolo", "data", periodo, StampItems(number, true, state));
        }
        case TGiaStForm::Parana: {
            const std::string d = Digit;
            const std::string number = Group("(" + Ocr("numero") + ")(.*?)(" + Ocr("controle") + ")(.*?)(" + d +
                                                 "{8}[^w]{1}" + d + "{1}[^w]{1}" + d + "{6})",
                                             text, 5);
            return AnchoredStamp(text, "local", "entrega", periodo, StampItems(number, true, state));
        }
        case TGiaStForm::SantaCatarina:
            return AnchoredStamp(text, "data", "transmissao", periodo, StampItems({}, false, state));
        case TGiaStForm::None: break;
    }
    return {};
}

}  // namespace

// ---- the routines ----

void ParseGIAST(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    Begin(guia, 41);
    const TGiaStForm form = GiaStForm(text);
    guia.Documento = GiaStDocument(form, text);
    guia.Periodo = GiaStPeriod(form, text);
    guia.Descricao = GiaStStamp(engine, form, text, guia.Periodo);
}

void ParseDMA_BAHIA(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 58);
    // A registration glued to a mark the OCR writes for a lost 1 or 7
    // ("[2345678", "+2345678") was cut short: none.
    guia.Documento = declhelp::UncutNumberGroup(
        "(" + Ocr("Inscricao") + ")(.*?)([0-9]{7,11})(.*?)(" + Ocr("retificadora") + ")", text, 3);
    guia.Periodo = MonthEndOfMmYyyy(MonthYearAfter(text, "REFERENCIA"));
    const std::string number =
        Group("(" + Ocr("protocolo") + ")(.*?)(" + Ocr("interno") + ")(.*?)(" + Digit + "{6,10})", text, 5);
    guia.Descricao = AnchoredStamp(text, "recep", "internet", guia.Periodo, StampItems(number));
}

void ParseDAM_AMAZONAS(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 59);
    guia.Documento = Group("(" + Ocr("Inscricao") + ")(.*?)([0-9]{9})(.*?)(-)", text, 3);
    guia.Periodo = MonthEndOfMmYyyy(MonthYearAfter(text, "PERIODO"));
    const std::string number = WholeNumberGroup("(" + Ocr("numero do recibo") + ")(.*?)(" + Digit + "{6,10})", text, 3);
    guia.Descricao = LabelledStamp(text, LabelledDateTime("entregue em"), guia.Periodo, StampItems(number));
}

void ParseDAMEMunPraiaGrande(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 60);
    const std::string d = Digit;
    // A registration glued to a mark the OCR writes for a lost 1 or 7
    // ("[2345-6") was cut short: none.
    guia.Documento = DigitsOf(
        declhelp::UncutNumberGroup("(" + Ocr("Inscricao") + ")(.*?)((" + d + "{3,5})(.)(" + d + "{1}))", text, 3));
    // The base year: its 31 December. A year damaged by the scan ("Z023")
    // gives none, not a later number of the page (the receipt's "0123...").
    const std::string year = DigitsOf(declhelp::GroupPastIntactGaps("(" + Ocr("ANO BASE") + ")(.*?)(" + d + "{4})",
                                                                    text, 3, {2}, declhelp::SkippedNumber));
    if (!year.empty()) guia.Periodo = MonthEnd(ValueOf(year), 12);
    const std::string number = Group("(" + Ocr("numero do recibo") + ")(.*?)([0-9oO°l|a-g]{32,36})", text, 3);
    guia.Descricao = LabelledStamp(text, LabelledDateTime("declaração recebida via internet"), guia.Periodo,
                                   StampItems(number));
}

void ParseGIICMS_AMAZONAS(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 61);
    const std::string d = Digit;
    guia.Documento = DigitsOf(Group("(" + Ocr("Inscricao") + ")(.*?)((" + d + "{2})(.)(" + d + "{3})(.)(" + d +
                                        "{3})(.)(" + d + "{1}))",
                                    text, 3));
    // A final date damaged by the scan ("31?320?4") gives no period, not the
    // receipt's date after it.
    guia.Periodo = MonthEndOfDdMmYyyy(DigitsOf(declhelp::GroupPastIntactGaps(
        "(" + Ocr("Data Final") + ")(.*?)(" + DatePattern + ")", text, 3, {2}, declhelp::SkippedNumber)));
    guia.Descricao = LabelledStamp(text, LabelledDateTime("recebido em"), guia.Periodo);
}

void ParseDMD_BAHIA(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 62);
    const std::string d = Digit;
    guia.Documento =
        DigitsOf(Group("(" + Ocr("Inscricao") + ")(.*?)(" + d + "{9})(.*?)(" + Ocr("municipio") + ")", text, 3));
    // The group runs from the month up to the next registration label, so its
    // digits begin with mmyyyy.
    guia.Periodo = MonthEndOfMmYyyy(DigitsOf(Group("(" + Ocr("referencia") + ")(.*?)((" + d + "{2}" +
                                                       Separator + ")(" + d + "{4})(.*?)(" +
                                                       Ocr("inscricao") + "))",
                                                   text, 3)));
    guia.Descricao = LabelledStamp(text, LabelledDateTime("Emissao"), guia.Periodo);
}

void ParseDIF_TOCANTINS(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 63);
    guia.Documento = TocantinsDocument(text);
    // The base year ("ANO BASE", its first letter often lost), 2021 to 2100.
    const int year = ValueOf(DigitsOf(Group("(" + Ocr("NO BASE") + "[^a-zA-Z0-9])(.*?)(" + Digit + "{4})(.*?)(" +
                                                Ocr("CONTROLE") + ")",
                                            text, 3)));
    if (year > 2020 && year <= 2100) guia.Periodo = MonthEnd(year, 12);
    guia.Descricao = EntregaStamp(text, guia.Periodo);
}

void ParseGIAM_TOCANTINS(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 64);
    guia.Documento = TocantinsDocument(text);
    guia.Periodo = RecentMonthEnd(PeriodBefore(text, "Observa"));
    guia.Descricao = EntregaStamp(text, guia.Periodo);
}

void ParseDIEF_PARA(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 65);
    // A state registration of 2-3-3-1 digits, after its label or anywhere.
    const std::string q = "(([0-9oO°l|]{2}(\\.|\\,)?)([0-9oO°l|]{3}(\\.|\\,)?)([0-9oO°l|]{3}([^\\w]?))([0-9oO°l|]{1}))";
    guia.Documento = DigitsOf(Group("(" + Ocr("Inscricao") + ")(.*?)(" + q + ")", text, 3));
    if (guia.Documento.empty()) guia.Documento = DigitsOf(Group(q, text, 0));
    guia.Periodo = RecentMonthEnd(PeriodBefore(text, "declaração"));
    guia.Descricao = EntregaStamp(text, guia.Periodo);
}

void ParseDIEF_MARANHAO(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 66);
    // A CNPJ whose first block may have lost a leading zero.
    std::string d = DigitsOf(Group("(" + Ocr("CNPJ") +
                                       ")(.*?)(([0-9oO°l|TiI]{1,2}(\\.|\\,| )?)([0-9oO°l|TiI]{3}(\\.|\\,| )?)"
                                       "([0-9oO°l|TiI]{3}([^a-zA-Z0-9TiI]{1,2})?)([0-9oO°l|TiI]{4}"
                                       "([^a-eg-zA-Z0-9TiI])?)([0-9oO°l|TiI]{2}))",
                                   text, 3));
    if (d.size() == 13) d.insert(0, "0");
    // A number whose check digits fail is no taxpayer (a protocol number
    // further down fits the shape too).
    guia.Documento = CheckedTaxpayer(d);
    // yyyymm between blanks.
    const std::string s = DigitsOf(Group("(" + Ocr("Período da DIEF") + "[^a-zA-Z0-9])(.*?)([ ]{1}" + Digit +
                                             "{6}[ ]{1})(.*?)(" + Ocr("declaração") + ")",
                                         text, 3));
    const int year = ValueOf(Copy(s, 1, 4));
    if (year > 2020 && year <= 2100) guia.Periodo = MonthEnd(year, ValueOf(Copy(s, 5, 2)));
    guia.Descricao = EntregaStamp(text, guia.Periodo);
}

void ParseDAIMunSaoPaulo(TReconhecimento&, const std::string& text, TGuia& guia) {
    Begin(guia, 69);
    std::string d = DigitsOf(Group("(" + Ocr("CNPJ") + ")(.*?)(" + CnpjPattern + ")", text, 3));
    if (d.size() < 14) d.insert(0, 14 - d.size(), '0');
    d = CheckedTaxpayer(d);
    // No number found is no taxpayer: fourteen zeros would pass for one.
    guia.Documento = IsZeroOrEmpty(d) ? std::string() : d;
    guia.Periodo = RecentMonthEnd(DigitsOf(
        Group("(" + Ocr("Ano de Competencia") + ")(.*?)(" + MonthYearPattern + ")", text, 3)));
    guia.Descricao = LabelledStamp(text, LabelledDateTime("via internet"), guia.Periodo);
}
