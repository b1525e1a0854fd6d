// Parse routines of the state ICMS payment guides: kinds 7 São Paulo (with
// its DARE form), 8 Minas Gerais, 9 Rio de Janeiro, 10 Roraima, 11 Piauí,
// 12 Maranhão, 13 Mato Grosso, 14 Paraná, 15 Espírito Santo and 22 Bahia.
// Each fills the payer's number, the revenue code, the period, the due date
// and the amount from the text of page 1; nothing here raises but a PDF error
// while the DARE's second page is read.
#include "KivDate.h"
#include "KivText.h"
#include "KivUtils.h"
#include "engine/Reconhecimento.h"
#include "parsers/GuideNotation.h"
#include "parsers/ParseRoutines.h"

using namespace guide;

namespace {

// A data or vencimen label, then a date.
const char* const DueLabelDatePattern =
    R"re((([dD][aAáÁâÂ][tTrR][aAáÁâÂ])|([vV][\s]?[eEéÉêÊ][\s]?[nN][\s]?[cCçÇ][\s]?[iIlL1|][\s]?[mM][\s]?[eEéÉêÊ][\s]?[nN]))(.*?)([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))re";
// A referencia label, then a month.
const char* const ReferenciaMonthPattern =
    R"re(([rRtT][\s]?[eEéÉêÊ][\s]?[fF][\s]?[eEéÉêÊ][\s]?[rRtT][\s]?[eEéÉêÊ][\s]?[nN][\s]?[cCçÇ][\s]?[iIíÍlL1|][\s]?[aAáÁâÂ])(.*?)([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))re";
// A valor total label, then an amount.
const char* const ValorTotalPattern =
    R"re(([vV][\s]?[aAáÁ][\s]?[lLiIíÍ1|][\s]?[oO°óÓôÔ0][\s]?[rRtT][\s]?[tTrR][\s]?[oO°óÓôÔ0][\s]?[tTrR][\s]?[aAáÁ][\s]?[lLiIíÍ1|])(.*?)([0-9oO°l|]{1,3}([\.\,][0-9oO°l|]{3})*|[0-9oO°l|]+)([,.][0-9oO°l|]{1,2}[^0-9oO°l|]))re";
// A pagar or total label, then an amount.
const char* const PagarTotalPattern =
    R"re((([pP][\s]?[aAáÁâÂãÃ][\s]?[gG][\s]?[aAáÁâÂãÃ][\s]?[tTrR])|([tTrR][\s]?[oO°óÓôÔ0][\s]?[tTrR][\s]?[aAáÁ][\s]?[lLiIíÍ1|]))(.*?)([0-9oO°l|]{1,3}([\.\,][0-9oO°l|]{3})*|[0-9oO°l|]+)([,.][0-9oO°l|]{1,2}[^0-9oO°l|]))re";
// A do tributo label, then four digit-like characters.
const char* const DoTributoPattern =
    R"re(([dD][\s]?[oOóÓ0][\s]?[rRtT][\s]?[rR][\s]?[iIlLíÍ1|][\s]?[bB][\s]?[uUúÚ][\s]?[tTrR][\s]?[oOóÓ0])(.*?)([0-9oO°l|]{4}))re";
// A referencia label followed by a blank, then a month.
const char* const ReferenciaBlankPattern =
    R"re(([rRtT][\s]?[eEéÉêÊ][\s]?[fF][\s]?[eEéÉêÊ][\s]?[rRtT][\s]?[eEéÉêÊ][\s]?[nNmM][\s]?[cCçÇ][\s]?[iIlL1|][\s]?[aAáÁâÂ][\s])(.*?)([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))re";
// A CNPJ shape without check-digit test and with any separators.
const char* const LooseCnpjPattern =
    R"re(([0-9oO°l|]{2}(.)?)([0-9oO°l|]{3}(.)?)([0-9oO°l|]{3}([^a-zA-Z0-9]{1,2}))([0-9oO°l|]{4}([^a-eg-zA-Z0-9]))([0-9oO°l|]{2}))re";
// A receita label, then a code of groups of 2-3 digits and a final digit.
const char* const ReceitaCodeLabel = R"re(([rRtT][\s]?[eEéÉêÊ][\s]?[cCçÇ][\s]?[eEéÉêÊ][\s]?[iIlLíÍ1|][\s]?[tTrR][\s]?[aAáÁâÂ])(.*?))re";
// mm, one separator (a digit, "-", "_" or "=" is none), yyyy.
const char* const SeparatedMonthYear = R"re((([0-9oO°l|]{2})([^\d\-_=])([0-9oO°l|]{4})))re";

// A payer's number read as all zeros is no number: the guide gets none.
std::string NoZeroNumber(const std::string& x) { return IsZeroOrEmpty(x) ? std::string() : x; }

std::string FirstCnpj(const std::string& text) { return NoZeroNumber(Digits(ExtractCnpj(text, 0))); }

// The first CNPJ, else the first number of a looser CNPJ shape, still only
// when its check digits hold.
std::string CnpjOrShape(const std::string& text) {
    std::string doc = FirstCnpj(text);
    if (doc.empty()) doc = NoZeroNumber(CheckedTaxpayer(Digits(Repaired(Whole(LooseCnpjPattern, text)))));
    return doc;
}

std::string TributoCode(const std::string& text) {
    return Repaired(Whole("([0-9oO°l|]{4})", Whole(DoTributoPattern, text)));
}

// The due date after a data or vencimen label of the squeezed text.
std::string DueDigits(const std::string& text) {
    return Digits(ExtractDate(Whole(DueLabelDatePattern, Squeezed(text)), 0));
}

Currency PagarTotalAmount(const std::string& text) { return NthAmount(Whole(PagarTotalPattern, text), 0); }
Currency ValorTotalAmount(const std::string& text) { return NthAmount(Whole(ValorTotalPattern, text), 0); }

// An amount group read by AmountOfValue: one decimal counts as tenths.
Currency AmountOfGroup(const std::string& s) { return AmountOfValue(Repaired(s)); }

// ---- kind 7 ----

const char* const DareTag = "DARE_ICMS_SP";

std::string DareDocumento(TReconhecimento& engine, const std::string& text) {
    if (engine.OcrEngine != oeLumetra) {   // only the second OCR program's text holds the number in reading order
        engine.SetForceLumetra();
        return {};
    }
    const std::string tail = ")(.*?)" + Ocr("(endereço)");
    std::string n = Digits(Repaired(Group("(" + Ocr("CNPJ ou CPF") + ")(.*?)(" + CnpjPattern + tail, text, 3)));
    n = std::string(n.size() < 14 ? 14 - n.size() : 0, '0') + n;
    std::string r;
    if (!CheckCNPJ(n, r) || IsZeroOrEmpty(Copy(n, 1, 8))) n.clear();
    if (n.empty()) {
        n = Digits(Repaired(Group("(" + Ocr("CNPJ ou CPF") + ")(.*?)(" + CpfPattern + tail, text, 3)));
        n = std::string(n.size() < 11 ? 11 - n.size() : 0, '0') + n;
        if (!CheckCPF(n, r) || IsZeroOrEmpty(Copy(n, 1, 8))) n.clear();
    }
    // A form that prints only the eight-digit CNPJ root gives no number: the
    // branch is not on it, and a head-office number made up from the root
    // could name another taxpayer.
    return n;
}

std::string DareIdentificacao(TReconhecimento& engine, const std::string& text) {
    const std::string t = engine.PageCount >= 2 ? engine.GetText(2, engine.TextSource, false) : text;
    return Group("(" + Ocr("documento|regime|periodico") + ")(.*?)([0-9]{3}[-_]{1}[0-9]{1})([\\s|\\n|\\r]{1})(.*?)(" +
                     Ocr("referencia") + ")",
                 t, 3);
}

std::string SpIdentificacao(const std::string& text) {
    const char* const code = R"re(([0-9oO°l|]{2,3}([\s]?[^a-zA-Z0-9][\s]?))+([0-9oO°l|]{1}))re";
    std::string id = Repaired(Whole(code, Whole(std::string(ReceitaCodeLabel) + code, text)));
    std::erase(id, ' ');
    return id;
}

TDateTime SpPeriodo(const std::string& text) {
    std::string r = Whole(ReferenciaMonthPattern, Squeezed(text));
    if (r.empty())
        r = Whole(std::string(R"re(([rRtT][\s]?[eEéÉêÊ][\s]?[fF][\s]?[eEéÉêÊ][\s]?[rRtT])(.*?))re") + MonthYearPattern,
                  text);
    return MonthEndOfDigits(Digits(Repaired(Whole(MonthYearPattern, r))));
}

TDateTime DarePeriodo(const std::string& text) {
    const std::string m = Digits(Trim(Group("(" + Ocr("inscrição estadual") + "|" + Ocr("referencia") +
                                                ")(.*?)([\\s][0-9]{2}[/|li][0-9]{4}[\\s])(.*?)(" +
                                                Ocr("17- Observacoes") + ")",
                                            text, 3)));
    if (!m.empty()) return MonthEndOfDigits(m);
    return DateOfDigits(Digits(Trim(Group("(" + Ocr("Emissão") + ")(.*?)(" + DatePattern + ")", text, 3))));
}

TDateTime SpVencimento(const std::string& text) {
    if (!Whole(DueLabelDatePattern, Squeezed(text)).empty()) return DateOfDigits(DueDigits(text));
    // Separators of 1 to 4 characters other than digits and the letters a-s, A-H.
    const char* const wideDate =
        "([0-9oO°l|]{2}([^a-sA-H0-9]{1,4}))([0-9oO°l|]{2}([^a-sA-H0-9]{1,4}))([0-9oO°l|]{4})";
    const std::string r = Whole(
        std::string(R"re((([dD][aAáÁâÂ][tTrR][aAáÁâÂ])|([vV][\s]?[eEéÉêÊ][\s]?[nN][\s]?[cCçÇ][\s]?[iIlL1|][\s]?[mM][\s]?[eEéÉêÊ][\s]?[nN]))(.*?))re") +
            wideDate,
        text);
    return DateOfDigits(Digits(Whole(wideDate, r)));
}

TDateTime DareVencimento(const std::string& text) {
    const std::string d = Group("(" + Ocr("vencimento") + ")(.*?)(" + DatePattern + ")", text, 3);
    return d.empty() ? 0 : DateOfDigits(Digits(d));
}

// "#NB" when the total is the revenue plus a fine or interest, exactly.
std::string SpDescricao(const std::string& text) {
    const std::string amount = "(" + std::string(AmountPattern) + ")";
    const Currency a1 =
        AmountOfGroup(Group(Ocr("(Valor da Receita)") + "(.*?)" + amount + "(.*?)" + Ocr("(Endereço)"), text, 3));
    if (a1 <= 0) return {};
    const Currency a2 =
        AmountOfGroup(Group(Ocr("(Juros de Mora)") + "(.*?)" + amount + "(.*?)" + Ocr("(Observações)"), text, 3));
    const std::string fine = Ocr("(Multa de Mora)") + "(.*?)" + amount + "(.*?)" + amount;
    const Currency a3 = AmountOfGroup(Group(fine, text, 3));
    const Currency a4 = NthAmount(Whole(fine, text), 1);
    return a4 > 0 && (a3 > 0 || a2 > 0) && a4 == a1 + a3 + a2 ? "#NB" : "";
}

// ---- kind 8 ----

struct TMgForm {
    bool F88 = false;   // MOD.06.01.88
    bool F06 = false;   // MOD.06.
    bool Fee = false;   // the fire-brigade fee
};

std::string MgDocumento(const std::string& text, const TMgForm& form) {
    if (!form.F06) return NoZeroNumber(Digits(Repaired(Whole("([0-9oO°l|]{9}([^a-zA-Z0-9]))+([0-9oO°l|]{4})", text))));
    const std::string label = "(" + Ocr("numero") + ")(.*?)";
    std::string doc = NoZeroNumber(CheckedTaxpayer(Digits(Group(label + "(" + CnpjPattern + ")", text, 3))));
    if (doc.empty())   // a CNPJ with its middle and end masked by "*", as printed
        doc = Group(label +
                        R"re((([0-9oO°l|TiI]{2}(\.|\,| )?)([*]{3}(\.|\,| )?)([0-9oO°l|TiI]{3}([^a-zA-Z0-9TiI]{1,2})?)([*]{4}([^a-eg-zA-Z0-9TiI])?)([*]{2})))re",
                    text, 3);
    if (doc.empty())
        doc = NoZeroNumber(Digits(Group(
            label + "(([0-9oO°l|TiI]{8,9})(.)([0-9oO°l|TiI]{2})(-)([0-9oO°l|TiI]{2}))", text, 3)));
    if (doc.empty())
        doc = NoZeroNumber(form.F88 ? Digits(Group(label + "(\\n)", text, 2))
                                    : Digits(Group(label + "([0-9]{1})(.*?)(\\n)", text, 4)));
    return doc;
}

std::string MgIdentificacao(const std::string& text, const TMgForm& form) {
    if (form.F06 && form.Fee) return "TAXA";
    if (form.F06) return Group("(Receita)(.*?)([0-9]{4}[-][0-9]{1}[\\s])", text, 3);
    const char* const code = "([0-9oO°l|]{2,3}([^a-zA-Z0-9]))+([0-9oO°l|]{1})";
    return Repaired(Whole(code, Whole(std::string(ReceitaCodeLabel) + code, Squeezed(text))));
}

TDateTime MgPeriodo(const std::string& text, const TMgForm& form) {
    if (form.F06 && form.Fee) return Now();
    if (form.F06) {
        const std::string p = Group("(Total)(.*?)([0-9]{2})(.*?)([a])(.*?)([0-9]{2}/[0-9]{2}/[0-9]{4})", text, 7);
        if (!p.empty()) return MonthEnd(NumberAt(p, 7, 4), NumberAt(p, 4, 2));
        if (KeywordScore({"PARCELAMENTO", "PARCELA"}, text) == 2)   // the instalment's due date
            return DateByPositions(Group("(" + Ocr("PARCELA") + ")(.*?)(" + Ocr("VENCIMENTO") + ")(.*?)(" +
                                             DatePattern + ")",
                                         text, 5));
        return 0;
    }
    const std::string r = Whole(ReferenciaMonthPattern, Squeezed(text));
    return MonthEndOfDigits(Digits(Repaired(Whole(MonthYearPattern, r))));
}

TDateTime MgVencimento(const std::string& text, const TMgForm& form) {
    if (!form.F06) return DateOfDigits(DueDigits(text));
    std::string d = Group("(Validade)(.*?)([0-9]{2}/[0-9]{2}/[0-9]{4})", text, 3);
    if (d.empty())
        d = Group(
            "(Vencimento)(.*?)(([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))",
            text, 3);
    return DateByPositions(d);
}

Currency MgValor(const std::string& text, const TMgForm& form) {
    if (!form.F06) return ValorTotalAmount(text);
    return AmountOfValue(Group(
        R"re((TOTAL)(.*?)(R\$)(.*?)(([0-9oO°l|]{1,3}([\.\,][0-9oO°l|]{3})*|[0-9oO°l|]+)([,.][0-9oO°l|]{1,2}[^0-9oO°l|])))re",
        text, 5));
}

// ---- kind 14 ----

TDateTime PrVencimento(const std::string& text) {
    // The guide prints its date twice; one reading alone is not trusted.
    const std::string p = "(" + Ocr("GUIA") + ")(.*?)(" + Ocr("RECO") + ")(.*?)(" + DatePattern + ")";
    const std::string d1 = Digits(Repaired(Group(p, text, 5, 1)));
    const std::string d2 = Digits(Repaired(Group(p, text, 5, 2)));
    return d1 == d2 ? DateOfDigits(d1) : 0;
}

Currency PrValor(const std::string& text) {
    const std::string q = "(" + Ocr("DOCU") + ")(.*?)([0oO]{1}[9 ]{2})(.*?)(" + AmountPattern + ")";
    const std::string between = Digits(Repaired(Group(q, text, 4)));
    const std::string amount = Repaired(Group(q, text, 5));
    if (!(between + Digits(amount)).empty()) return AmountOfValue(between + amount);
    std::string r = Whole("(" + Ocr("DOCU") + ")(.*?)" + std::string(AmountPattern), text);
    std::erase(r, ' ');
    return AmountOfGroup(Group("(" + Ocr("DOCU") + ")(.*?)(" + AmountPattern + ")", r, 3));
}

}  // namespace

void ParseICMSSaoPaulo(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    StartGuide(guia, 7);
    const bool dare = Pos(DareTag, text) > 0;
    guia.Documento = dare ? DareDocumento(engine, text) : FirstCnpj(text);
    guia.Identificacao = dare ? DareIdentificacao(engine, text) : SpIdentificacao(text);
    guia.Periodo = dare ? DarePeriodo(text) : SpPeriodo(text);
    guia.Vencimento = dare ? DareVencimento(text) : SpVencimento(text);
    guia.Valor = ValorTotalAmount(text);
    guia.Descricao = SpDescricao(text);
}

void ParseICMSMinasGerais(TReconhecimento&, const std::string& text, TGuia& guia) {
    TMgForm form;
    form.F88 = KeywordScore({"MOD.06.01.88"}, text) > 0;
    form.F06 = KeywordScore({"MOD.06."}, text) > 0;
    form.Fee = Pos("Taxa", text) > 0 && Pos("Utilização", text) > 0 && Pos("Incêndio", text) > 0;
    StartGuide(guia, 8);
    guia.Documento = MgDocumento(text, form);
    guia.Identificacao = MgIdentificacao(text, form);
    guia.Periodo = MgPeriodo(text, form);
    guia.Vencimento = MgVencimento(text, form);
    guia.Valor = MgValor(text, form);
}

void ParseICMSRioDeJaneiro(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 9);
    guia.Documento = FirstCnpj(text);
    const std::string due = DueDigits(text);
    guia.Periodo = PreviousMonthEndOfDigits(due);   // the month before the due date's
    guia.Vencimento = DateOfDigits(due);
    guia.Valor = PagarTotalAmount(text);
}

namespace {
void ParseRoraimaOrPiaui(uint8_t kind, const std::string& text, TGuia& guia) {
    StartGuide(guia, kind);
    guia.Documento = FirstCnpj(text);
    guia.Identificacao = TributoCode(text);
    guia.Periodo = MonthEndByPositions(Whole(MonthYearPattern, Whole(ReferenciaBlankPattern, text)));
    guia.Vencimento = DateOfDigits(DueDigits(text));
    guia.Valor = PagarTotalAmount(text);
}
}  // namespace

void ParseICMSRoraima(TReconhecimento&, const std::string& text, TGuia& guia) { ParseRoraimaOrPiaui(10, text, guia); }

void ParseICMSPiaui(TReconhecimento&, const std::string& text, TGuia& guia) { ParseRoraimaOrPiaui(11, text, guia); }

void ParseICMSMaranhao(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 12);
    guia.Documento = FirstCnpj(text);
    guia.Identificacao = TributoCode(text);
    const std::string r = Whole(
        std::string(
            R"re(([vV][\s]?[aA][\s]?[lL1][\s]?[oO][\s]?[rRtT][\s]?[rRtT][\s]?[oO][\s]?[rRtT][\s]?[aA][\s]?[lL1][\s])(.*?))re") +
            MonthYearPattern,
        text);
    guia.Periodo = MonthEndByPositions(Whole(MonthYearPattern, r));
    const std::string due = Whole(
        std::string(
            R"re(([vV][\s]?[eE][\s]?[nN][\s]?[cC][\s]?[iI1|][\s]?[mM][\s]?[eE][\s]?[nN][\s]?[rRtT][\s]?[oO])(.*?))re") +
            DatePattern,
        text);
    guia.Vencimento = DateOfDigits(Digits(ExtractDate(due, 0)));
    const std::string total = Whole(
        std::string(
            R"re((([rR][\s]?[eE][\s]?[cC][\s]?[oO][\s]?[lL1])|([hH8][\s]?[eE][\s]?[tTrR]))(.*?))re") +
            AmountPattern + " ",
        text);
    guia.Valor = NthAmount(total, 0);
}

void ParseICMSMatoGrosso(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 13);
    guia.Documento = FirstCnpj(text);
    guia.Identificacao = Repaired(
        Whole("([0-9oO°l|]{4})", Group("(" + Ocr("CODIGO") + ")(.*?)(\\b\\b\\b)([0-9oO°l|]{4})(\\b\\b\\b)", text, 4)));
    guia.Periodo = MonthEndByPositions(
        Repaired(Group(Ocr("(PERIODO)") + "(.*?)" + "(([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))", text, 3)));
    guia.Vencimento =
        DateOfDigits(Digits(Repaired(Group(Ocr("(VENCTO)") + "(.*?)(" + DatePattern + ")", text, 3))));
    guia.Valor = AmountOfGroup(Group(Ocr("(TOTAL)") + "(.*?)(" + AmountPattern + ")", text, 3));
}

void ParseICMSParana(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 14);
    guia.Documento = CnpjOrShape(text);
    // The revenue code printed twice alike: after GRPR and before REGIME.
    const std::string c1 = Digits(Repaired(Group("(" + Ocr("GRPR") + ")(.*?)(\\s)([0-9oO°l|]{4})(\\s)", text, 4)));
    const std::string c2 = Digits(Repaired(Group("([0-9oO°l|]{4})(\\s)(.*?)(" + Ocr("REGIME") + ")", text, 1)));
    guia.Identificacao = c1 == c2 ? c1 : "";
    guia.Periodo = MonthEndOfDigits(Digits(Repaired(
        Group("(" + Ocr("CONTRI") + ")(.*?)(" + Ocr("REF") + ")(.*?)" + SeparatedMonthYear, text, 5))));
    guia.Vencimento = PrVencimento(text);
    guia.Valor = PrValor(text);
}

void ParseICMSEspiritoSanto(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 15);
    guia.Documento = CnpjOrShape(text);
    guia.Identificacao = Digits(
        Repaired(Group("(" + Ocr("RECEITA") + ")(.*?)(\\s)([0-9oO°l|]{3}-[0-9oO°l|]{1})(\\s)", text, 4)));
    guia.Periodo = MonthEndOfDigits(
        Digits(Repaired(Group("(" + Ocr("REF") + ")(.*?)(\\s)" + SeparatedMonthYear + "(\\s)", text, 4))));
    guia.Vencimento =
        DateOfDigits(Digits(Repaired(Group("(" + Ocr("VENCIMENTO") + ")(.*?)(" + DatePattern + ")", text, 3))));
    guia.Valor = AmountOfValue(Group("(" + Ocr("TOTAL") + ")(.*?)(" + AmountPattern + ")", text, 3));
}

void ParseICMSBahia(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    StartGuide(guia, 22);
    guia.Documento = FirstCnpj(text);
    guia.Identificacao = TributoCode(text);
    guia.Periodo = MonthEndByPositions(
        Repaired(Group(Ocr("(REFERÊN)") + "(.*?)" + "(([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))", text, 3)));
    guia.Vencimento =
        DateOfDigits(Digits(Repaired(Group(Ocr("(VENCIMENTO)") + "(.*?)(" + DatePattern + ")", text, 3))));
    // The second OCR program reads the total line with the amount twice.
    const std::string amount = "(" + std::string(AmountPattern) + ")";
    guia.Valor = engine.OcrEngine == oeLumetra
                     ? AmountOfGroup(Group(Ocr("(TOTAL)") + "(.*?)" + amount + "(.*?)" + amount, text, 8))
                     : AmountOfGroup(Group(Ocr("(TOTAL)") + "(.*?)" + amount, text, 3));
}
