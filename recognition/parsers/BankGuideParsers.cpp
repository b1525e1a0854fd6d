// Parse routines of the bank bill (kind 20), the social-security DARF (21),
// the domestic-employer DARF (23) and the GNRE (24). Each fills the payer's
// number, the period, the due date, the amount and the parameter list from
// the text under analysis; the social-security DARF also reads the further
// pages its page line announces. Nothing here raises but a PDF error while
// such a page is read.
#include <vector>

#include "KivText.h"
#include "KivUtils.h"
#include "engine/Reconhecimento.h"
#include "parsers/GuideNotation.h"
#include "parsers/ParseRoutines.h"

using namespace guide;

namespace {

const char* const MonthNames =
    "(Janeiro|Fevereiro|Março|Abril|Maio|Junho|Julho|Agosto|Setembro|Outubro|Novembro|Dezembro)";

// From an obs label to a valor total label.
const char* const ObservationsSlice =
    R"re(([oO°óÓôÔ0][\s]?[bB8][\s]?[sS5])(.*?)([vV][\s]?[aAáÁâÂ][\s]?[lLiI1íÍ][\s]?[oO°óÓôÔ0][\s]?[rRtT][\s]?[tTrR][\s]?[oO°óÓôÔ0][\s]?[tTrR][\s]?[aAáÁâÂ][\s]?[lLiI1íÍ]))re";

bool ValidCnpj(const std::string& x) {
    std::string r;
    return CheckCNPJ(x, r);
}
bool ValidCpf(const std::string& x) {
    std::string r;
    return CheckCPF(x, r);
}

// A payer's number read as all zeros is no number: the guide gets none.
std::string NoZeroNumber(const std::string& x) { return IsZeroOrEmpty(x) ? std::string() : x; }

// The month name at the start of r turned into mm, followed by the first
// four-digit run of r; r unchanged when no month name is there.
std::string MonthNameToDigits(const std::string& r) {
    if (r.empty()) return r;
    const int month = MonthOfName(r, 3);
    if (month == 0) return r;
    return Format("%2.2d", {month}) + Repaired(Whole("([0-9]{4})", r));
}

// ---- kind 20, bank bill ----

// From a bank code over the "local de/do (pagamento)" label to the end of the text.
std::string BillSlice() {
    return R"re(([^0-9]{1}?[0-9oO°l|TiI]{3}[^a-zA-Z0-9]{0,1}[0-9oO°l|TiI]{0,1}[\s])(.*?)()re" + Ocr("local d(e|o)") +
           ")(.*)";
}
// The bank code nnn-n, then the 47-digit typing line (group 5).
const char* const TypingLine =
    R"re(([^0-9]{1})([0-9]{3}[-_]{1}[0-9]{1})([^0-9]{1})(.*?)([0-9]{5}[.]{0,1}[0-9]{5}[\s]{1,3}[0-9]{5}[.]{0,1}[0-9]{6}[\s]{1,3}[0-9]{5}[.]{0,1}[0-9]{6}[\s]{1,3}[0-9]{1}[\s]{1,3}[0-9]{14}))re";

std::string BillDocumento(const std::string& text) {
    const std::string a = Group(BillSlice(), text, 5);
    const std::string head = "(" + Ocr("multa|desconto") + ")(.*?)(" + Ocr("pagador|sacado") + "[\\s])(.*?)(";
    std::string x = Digits(Repaired(Group(head + CnpjPattern + ")", a, 5)));
    if (!ValidCnpj(x) || IsZeroOrEmpty(Copy(x, 1, 8))) x.clear();
    if (x.empty()) {
        x = Digits(Repaired(Group(head + CpfPattern + ")", text, 5)));
        if (!ValidCpf(x) || IsZeroOrEmpty(x)) x.clear();
    }
    return x;
}

std::string BillIdentificacao(const std::string& text, const std::string& documento) {
    const std::string a = Whole(BillSlice(), text);
    std::string i;
    for (const char* label : {"beneficiario", "cedente"})
        if (i.empty()) i = Digits(Repaired(Group("(" + Ocr(label) + ")(.*?)(" + CnpjPattern + ")", a, 3)));
    for (const char* label : {"beneficiario", "cedente"})
        if (i.empty()) i = Digits(Repaired(Group("(" + Ocr(label) + ")(.*?)(" + CpfPattern + ")", a, 3)));
    if (i.empty() || (ValidCnpj(i) && i != documento)) return i;
    // A CPF, a CNPJ with wrong check digits or the payer's own number: the
    // first other valid CNPJ among the first five of the text.
    for (int n = 0; n < 5; ++n) {
        const std::string c = Digits(ExtractCnpj(text, n));
        if (!c.empty() && c != documento && ValidCnpj(c)) return c;
    }
    return i;
}

TDateTime BillPeriodo(const std::string& text) {
    const std::string a = Whole(BillSlice(), text);
    const std::string s =
        Group("(" + Ocr("data documento|data do documento|data emissão|data da emissão") + ")(.*?)(" + DatePattern +
                  ")(.*?)(" + Ocr("carteira") + ")",
              a, 3);
    return DateOfDigits(Digits(Trim(s)));
}

TDateTime BillVencimento(const std::string& text) {
    const std::string a = Whole(BillSlice(), text);
    std::string s = Digits(Trim(Group("(" + Ocr("vencimento") + ")(.*?)(" + DatePattern +
                                          "|[0-9]{1,2}[^0-9a-zA-Z]{1}[0-9]{2}[^0-9a-zA-Z]{1}[0-9]{4})(.*?)(" +
                                          Ocr("beneficiario|cedente") + ")",
                                      a, 3)));
    if (s.size() == 7) s = "0" + s;   // a one-digit day
    return DateOfDigits(s);
}

Currency BillValor(TReconhecimento& engine, const std::string& text) {
    const std::string line = Digits(Group(TypingLine, text, 5));
    if (!line.empty()) return AmountOfDigitText(Copy(line, 38, 10));   // the line's last ten digits: the amount in cents
    std::string s;
    if (engine.OcrEngine == oeLumetra) {
        s = Group(Ocr("(Valor Total|Valor Cobrado)") + "(.*?)(" + AmountPattern + ")", text, 3);
        if (Digits(s).empty())
            s = Group(Ocr("(Valor do documento|Valor Documento|valordodocumento)") + "(.*?)(" + AmountPattern + ")",
                      text, 3);
    } else {
        s = Group(Ocr("(local de pag|Beneficiario|processamento)") + "(.*?)" + Ocr("(Valor Total|Valor Cobrado)") +
                      "(.*?)(" + AmountPattern + ")",
                  text, 5);
    }
    return Digits(s).empty() ? 0 : AmountOfValue(s);
}

// ---- kind 21, social-security DARF ----

const char* const LooseCnpj =
    R"re(([0-9oO°l|]{2}(\.|\,)?)+([0-9oO°l|]{3}(\.|\,)?)+([0-9oO°l|]{3}(.))+([0-9oO°l|]{4}([^a-eg-zA-Z0-9]))+([0-9oO°l|]{2}))re";

std::string PrevDocumento(const std::string& text) {
    std::string x = Digits(ExtractCnpj(text, 0));
    if (!ValidCnpj(x)) x.clear();
    if (x.empty()) {
        x = Digits(Repaired(Whole(LooseCnpj, text)));
        if (!ValidCnpj(x)) x.clear();
    }
    if (x.empty()) {
        x = Digits(ExtractCpf(text, 0));
        if (!ValidCpf(x)) x.clear();
    }
    return NoZeroNumber(x);
}

bool IsSocialSecurityDarf(const std::string& text) {
    if (KeywordScore({"CONTRIBUINTES", "INDIVIDUAIS", "SEGURADO", "PATRONAL", "PREV", "EMPREGADO",
                      "\\(RET DE CONTRIBUICOES)"},
                     text) >= 2)
        return true;
    return Digits(Repaired(Group(std::string("([0-9oO°l|TiI]{4}[\\s])(.*?)(") + AmountPattern + ")(.*?)" +
                                     Ocr("(totais)"),
                                 text, 1))) == "5952";
}

// The text with the further pages of its "Página x de y" line appended.
// The line is only printed on the page: no page past the document's own
// count is asked for (each would be a failing OCR run).
std::string WithFurtherPages(TReconhecimento& engine, const std::string& text) {
    const int n = StrToIntDef(Group("(" + Ocr("SENDA") + ")(.*?)(" + Ocr("Página") +
                                        ")(.*?)([0-9]{1,2})(.*?)([0-9]{1,2})(.*?)" + DatePattern,
                                    text, 7),
                              0);
    const int last = std::min(n, engine.PageCount);
    std::string all = text;
    for (int page = 2; page <= last; ++page) all += engine.GetText(page, engine.TextSource, false);
    return all;
}

// The codes listed after the codigo label, "DARF_PREV" first on a
// social-security DARF; sets dctfweb when several codes are listed on another DARF.
std::string PrevCodes(TReconhecimento& engine, const std::string& text, bool social, bool& dctfweb) {
    const std::string c = Whole("(" + Ocr("codigo") + ")(.*?)\\Z", WithFurtherPages(engine, text));
    std::vector<std::string> codes;
    for (int k = 1;; ++k) {
        const std::string code = Trim(Group(R"re((?m)^\s*([0-9]{4})([\s])(.*?)\n)re", c, 1, k));
        if (code.empty()) break;
        codes.push_back(code);
    }
    dctfweb = codes.size() > 1 && !social;
    std::string joined = social ? "DARF_PREV" : "";
    for (const std::string& code : codes) joined += (joined.empty() ? "" : ", ") + code;
    return joined;
}

void PrevPeriodAndDue(const std::string& text, TGuia& guia) {
    guia.Vencimento = 0;
    const std::string monthToObs =
        Ocr(MonthNames) + "(.*?)([0-9]{4})(.*?)(" + DatePattern + ")(.*?)(" + Ocr("Observa") + ")";
    std::string r = Trim(Whole("(" + Ocr("vencimento") + ")(.*?)" + monthToObs, text));
    r = Trim(Whole(monthToObs, r));
    if (!r.empty()) {
        guia.Periodo = MonthEndOfDigits(Digits(MonthNameToDigits(r)));
        if (guia.Periodo != 0) {
            const std::string s = Digits(Group(Ocr(MonthNames) +
                                                   R"re(([\/\|l]{1})?([0-9]{4})(.*?)([0-9]{2}[\/\|l]{1}[0-9]{2}[\/\|l]{1}[0-9]{4})(.*?)()re" +
                                                   Ocr("Observa") + ")",
                                               text, 5));
            if (!s.empty()) guia.Vencimento = DateOfDigits(s);
        }
    }

    const std::string t2 = Whole("(" + Ocr("Documento") + "|" + Ocr("arrecadação") + ")(.*?)(" + Ocr("Sicalc") + "|" +
                                     Ocr("valor total") + ")",
                                 text);
    const std::string label = "(" + Ocr("apuracao") + "|" + Ocr("arrecada") + ")";
    const std::string dueDate = "([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2})[0-9oO°l|]{4})";
    const std::string tail = "(.*?)(" + Ocr("valor total") + "|" + Ocr("obser") + ")";
    if (guia.Periodo == 0) {   // a year between blanks
        const std::string p4 = label + "(.*?)([\\s]{1}[0-9oO°l|]{4}[\\s]{1})(.*?)" + dueDate + tail;
        const std::string y = Digits(Repaired(Group(p4, t2, 3)));
        if (!y.empty()) {
            guia.Periodo = DateOrZero(NumberAt(y, 1, 4), 12, 31);
            const std::string d = Digits(Repaired(Group(p4, t2, 5)));
            if (guia.Periodo != 0 && !d.empty()) guia.Vencimento = DateOfDigits(d);
        }
    }
    if (guia.Periodo == 0) {   // a full date
        const std::string p5 = label + "(.*?)(" + DatePattern + ")(.*?)" + dueDate + tail;
        const std::string s = Digits(Repaired(Group(p5, t2, 3)));
        if (!s.empty()) {
            guia.Periodo = DateOfDigits(s);
            const std::string d = Digits(Repaired(Group(p5, t2, 10)));
            if (guia.Periodo != 0 && !d.empty()) guia.Vencimento = DateOfDigits(d);
        }
    }
}

Currency PrevValor(const std::string& text) {
    std::string r =
        Whole("(" + Ocr("autenticação") + ")(.*?)(" + Ocr("Valor") + ")(.*?)" + std::string(AmountPattern), text);
    r = Whole("(" + Ocr("Valor") + ")(.*?)" + std::string(AmountPattern), r);
    return NthAmount(r, 0);
}

std::string PrevMarkers(const std::string& text, TDateTime vencimento) {
    std::vector<std::string> items;
    if (!Whole("((" + Ocr("codigo") + ")(.*?)(13)([ ]{1,3})(" + Ocr("SALARIO") + "))", text).empty())
        items.push_back("SAL13=SIM");
    bool nb = false;
    if (Pos("PGFN", AnsiUpperCase(Whole(ObservationsSlice, text))) > 0) {
        items.push_back("PGFN=SIM");
        items.push_back("#NB");
        nb = true;
    }
    if (!nb) {
        const TDateTime payBy =
            DateByPositions(Group(Ocr("(Pagar até)") + "(.*?)(" + DatePattern + ")(.*?)" + Ocr("(Valor)"), text, 3));
        if (payBy > vencimento) items.push_back("#NB");
    }
    std::string d;
    for (const std::string& item : items) d += (d.empty() ? "" : ";") + item;
    return d;
}

}  // namespace

void ParseBoleto(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    StartGuide(guia, 20);
    guia.Documento = BillDocumento(text);
    guia.Identificacao = BillIdentificacao(text, guia.Documento);
    guia.Periodo = BillPeriodo(text);
    guia.Vencimento = BillVencimento(text);
    guia.Valor = BillValor(engine, text);
    if (guia.Periodo == 0) guia.Periodo = guia.Vencimento;
}

void ParseDARFPrevidenciario(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    StartGuide(guia, 21);
    guia.Documento = PrevDocumento(text);
    const bool social = IsSocialSecurityDarf(text);
    bool dctfweb = false;
    guia.Identificacao = PrevCodes(engine, text, social, dctfweb);
    PrevPeriodAndDue(text, guia);
    guia.Valor = PrevValor(text);
    guia.Descricao = std::string(dctfweb ? "DCTFWEB=SIM" : "") + ";" + PrevMarkers(text, guia.Vencimento);
}

void ParseDARFDomestica(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 23);
    guia.Documento = NoZeroNumber(CheckedTaxpayer(Digits(ExtractCpf(text, 0))));
    const std::string r = Trim(Whole(Ocr(MonthNames) + "(.*?)([0-9]{4})", text));
    guia.Periodo = MonthEndOfDigits(Digits(MonthNameToDigits(r)));
    // The first date anywhere, its pieces read as they stand.
    const std::string date = R"re(([0-9oO°l|]{2})([^a-zA-Z0-9 ]{1,2})([0-9oO°l|]{2})([^a-zA-Z0-9 ]{1,2}|[I|LIl])([0-9oO°l|]{4}))re";
    guia.Vencimento = DateOrZero(StrToIntDef(Group(date, text, 5), 0), StrToIntDef(Group(date, text, 3), 0),
                                 StrToIntDef(Group(date, text, 1), 0));
    guia.Valor = NthAmount(Whole(Ocr("(Valor)") + "(.*?)" + std::string(AmountPattern), text), 0);
}

void ParseGNRE(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 24);
    std::string x = Digits(Repaired(Group("(" + Ocr("CNPJ") + "|" + Ocr("CPF") +
                                              R"re()(.*?)([^0-9][\s])([0-9oO°lTiI\.\/\-\s]{8,15})([\s][^0-9])(.*?))re" +
                                              Ocr("(Endereço)"),
                                          text, 4)));
    if ((x.size() == 14 && !ValidCnpj(x)) || (x.size() == 11 && !ValidCpf(x))) x.clear();
    guia.Documento = NoZeroNumber(x);

    const std::string s = Trim(Group(
        R"re(([rRtT][\s]?[eEéÉêÊ][\s]?[fF][\s]?[eEéÉêÊ][\s]?[rRtT][\s]?[eEéÉêÊ][\s]?[nN][\s]?[cCçÇ][\s]?[iIíÍlL1|][\s]?[aAáÁâÂ])(.*?)(([^\/][0-9oO°l|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4})))re",
        text, 3));
    guia.Periodo = s.empty() ? 0 : MonthEndByPositions(s);
    guia.Vencimento =
        DateByPositions(Repaired(Group("(" + Ocr("VENCIMENTO") + ")(.*?)(" + DatePattern + ")", text, 3)));
    const std::string v = Repaired(Group("(" + Ocr("Principal") + ")(.*?)(" + AmountPattern + ")", text, 3));
    guia.Valor = Digits(v).empty() ? 0 : AmountOfValue(v);
    const std::string state = Group(
        "(GNRE)(.*?)([\\s]?)(AC|AL|AP|AM|BA|CE|DF|ES|GO|MA|MT|MS|MG|PA|PB|PR|PE|PI|RJ|RN|RS|RO|RR|SC|SP|SE|TO)([\\s])",
        text, 4);
    if (!state.empty()) guia.Descricao = "ESTADO=" + state;
}
