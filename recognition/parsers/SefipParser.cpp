// Parse routine of kind 50, SEFIP: the payroll return file's connectivity
// receipt joined with the pages of its report. Both carry the file's control
// number; the record is filled only when the two numbers agree. Page 1 holds
// one of the two (the classifier leaves its keyword scores for each in
// ScratchScores[0] and [1]); the other is looked for on further pages, which
// this routine reads itself.
#include <algorithm>

#include "KivText.h"
#include "KivUtils.h"
#include "engine/Reconhecimento.h"
#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"
#include "parsers/DeclarationSteps.h"
#include "parsers/ParseRoutines.h"
#include "parsers/ParserHelpers.h"
#include "regex/WkRegExpr.h"
#include "stamps/ReceiptStamps.h"

namespace {

// The characters a control number may be read as.
const std::string SefipCodeClass = "['0-9a-zA-ZÀ-ú|\\-=_><l:›‹¡×?¢)(`\\\\]";
// The same with a slash.
const std::string SefipCodeClassSlash = "['0-9a-zA-ZÀ-ú|\\-=_><l:›‹¡×?¢)(`\\\\\\\\/]";

const char* const Digitish = "[0-9oO°l|]";
const char* const FullDate = "([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1}))([0-9oO°l|]{2}([^a-zA-Z0-9 ]{1}))([0-9oO°l|]{4})";

using declhelp::Ocr;
using declhelp::Repaired;
using declhelp::DigitsOf;
using declhelp::Group;

void RemoveBlanks(std::string& s) { std::erase(s, ' '); }

// A text matched literally by a pattern.
std::string Literal(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

enum class TWhich { First, Second };

// ---- the taxpayer's number ----

// 14 digits must be a CNPJ, 11 a CPF and 12 a CEI with valid check digits;
// a number of no taxpayer shape, or of zeros only, is none.
std::string SefipValidIdentifier(const std::string& s) {
    const std::string d = OnlyDigits(s);
    if (d.empty() || d.find_first_not_of('0') == std::string::npos) return {};
    std::string r;
    switch (d.size()) {
        case 14: CheckCNPJ(d, r); break;
        case 11: CheckCPF(d, r); break;
        case 12:
            try {
                CheckCEI(d, r);
            } catch (...) {
                r.clear();
            }
            break;
        default: return {};
    }
    return d == r ? d : std::string();
}

std::string SefipDocumento(std::string t) {
    const std::string block = std::string("[\\s]") + Digitish + "{12}";
    t = ReplaceRegExpr("(" + block + block + block + block + ")", t, "", false);
    for (const char* shape : {CnpjPattern, CpfPattern, CeiPattern}) {
        const std::string candidates[] = {
            DigitsOf(Group("(" + Ocr("INSCRI") + ")(.*?)(" + shape + ")", t, 3)),
            DigitsOf(Group(std::string("(") + shape + ")", t, 1)),
        };
        for (const std::string& c : candidates) {
            const std::string v = SefipValidIdentifier(c);
            if (!v.empty()) return v;
        }
    }
    return {};
}

// ---- control numbers ----

// No run of more than five digits once "|", "í", "°" and "ø" are read as digits.
bool NoLongDigitRun(const std::string& s) {
    int run = 0;
    for (char c : OcrLettersToDigits(s, true)) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run > 5) return false;
    }
    return true;
}

// The control number's shape: letters in its head, digits in its last five.
std::string ControlShape(const std::string& n, bool checkKeepsDigits) {
    const int len = static_cast<int>(n.size());
    const std::string head = Copy(n, 1, len - 5);
    const std::string tail = Copy(n, std::max(len - 4, 1), 5);
    if (!NoLongDigitRun(OcrSymbolsToLetters(head, checkKeepsDigits))) return {};
    return OcrSymbolsToLetters(head, false) + Repaired(tail);
}

std::string SefipReceiptControl(std::string t, int depth) {
    // CNPJs and long digit runs are no control number.
    const std::string numbers =
        "((([0-9oO°l|TiI]{2}(\\.|\\,| )?)([0-9oO°l|TiI]{3}(\\.|\\,| )?)([0-9oO°l|TiI]{3}([^a-zA-Z0-9TiI]{1,2})?)"
        "([0-9oO°l|TiI]{4}([^a-eg-zA-Z0-9TiI])?)([0-9oO°l|TiI]{2}))|([0-9oO°l|]{11,14}))";
    for (;;) {
        const std::string m = Group(numbers, t, 0);
        if (m.empty()) break;
        t = StringReplace(t, m, "", rfReplaceAll);
    }

    std::string n;
    static const std::vector<std::string> receiptWords = {"CONECTIVIDADE", "SOCIAL",     "PROTOCOLO",   "ENVIO",
                                                          "ARMAZENADO",    "IMPEDITIVAS", "DEVIDAMENTE", "CAIXA",
                                                          "ECONOMICA",     "PROCURACAO"};
    if (KeywordScore(receiptWords, t) > 5) {
        RemoveBlanks(t);
        // The file's protocol code is no control number either.
        const std::string code = Repaired(Group(
            "(" + Ocr("protocolo") + ")(.*?)(" + Ocr("arquivo") + ")(.*?)([a-zA-Z0-9]{46,50})([\\s|])", t, 5));
        if (!code.empty()) t = StringReplace(t, code, "", rfReplaceAll);

        const std::string number = SefipCodeClass + "{11,16}[0-9oO°l|?]{5}";
        n = RemoveAccents(Group("(NRA:)(.*?)(" + number + ")", t, 3, depth));
        if (n.empty()) n = RemoveAccents(Group("(" + number + ")", t, 1, depth));
        n = ControlShape(n, true);
        if (Pos("0000", n) == 0)
            n = ControlShape(
                RemoveAccents(Group("(" + SefipCodeClassSlash + "{11,16}[0oO°]{4}[0-9oO°l|?]{1})", t, 1, depth)), true);
    }
    if (n.empty() && depth <= 5) n = SefipReceiptControl(t, depth + 1);
    return n;
}

std::string ReportPattern(const char* number) {
    return "(\\b)(([pPáÁaAgG]{3})|([0-9]{2}/[0-9]{2}/[0-9]{4}))(.*?)((" + SefipCodeClass + "{11,16})" + number +
           ")(\\b)";
}

std::string SefipReportControl(std::string t, TWhich which) {
    const std::string pa = ReportPattern("([0-9oO°l|?]{4})(.?)([0-9oO°l|?]{1})");
    const std::string pb = ReportPattern("([0-9oO°l|?]{4})(.)([0-9oO°l|?]{1})");
    const std::string pc = ReportPattern("([0oO°]{4})([.]{0,1})([0-9oO°l|?]{1})");
    const std::string pd = ReportPattern("([0oO°]{4})(.)([0-9oO°l|?]{1})");

    auto find = [&t, which](const std::string& p) {
        if (which == TWhich::First) return RemoveAccents(Group(p, t, 6));
        // The second number: the first one taken out of the text, the
        // first one found in what is left. The number is removed as written.
        const std::string m = Group(p, t, 6);
        if (!m.empty()) t = ReplaceRegExpr("(" + Literal(m) + ")", t, "", false);
        return RemoveAccents(Group(p, t, 6));
    };
    auto shaped = [](std::string n) {
        const int len = static_cast<int>(n.size());
        if (len >= 2) n = Delete(n, len - 1, 1);
        return ControlShape(n, false);
    };

    std::string n = find(pa);
    if (n.empty()) n = find(pb);
    n = shaped(n);
    if (Pos("0000", n) == 0) {
        const int occurrence = which == TWhich::First ? 0 : 1;
        std::string c = RemoveAccents(Group(pc, t, 6, occurrence));
        if (c.empty()) c = RemoveAccents(Group(pd, t, 6, occurrence));
        n = shaped(c);
    }
    return n;
}

// Whether the report's number a and the receipt's number b are the same
// control number as read (each possibly with OCR slips).
bool SefipControlsMatch(std::string a, std::string b) {
    auto sameChar = [](char x, char y) {
        return UpperCase(std::string(1, x)) == UpperCase(std::string(1, y)) ||
               Repaired(std::string(1, x)) == Repaired(std::string(1, y));
    };
    if (a.size() != b.size()) {
        const std::string& s = a.size() < b.size() ? a : b;
        const std::string& l = a.size() < b.size() ? b : a;
        std::string kept;
        for (char c : s) {
            const auto it = std::find_if(l.begin(), l.end(), [&](char x) { return sameChar(x, c); });
            if (it != l.end()) kept += *it;
        }
        const std::string shorter = s;
        a = shorter;
        b = kept;
    }

    int score = 0;
    const int len = static_cast<int>(a.size());
    if (!a.empty() && !b.empty() && len >= 6) {
        const std::string upperB = UpperCase(b), repairedB = Repaired(b);
        for (int p = 1; p <= len - 5; ++p) {
            const char ca = a[static_cast<size_t>(p - 1)];
            const bool hasB = p <= static_cast<int>(b.size());
            const char cb = hasB ? b[static_cast<size_t>(p - 1)] : '\0';
            const bool point =
                upperB.find(UpperCase(std::string(1, ca))) != std::string::npos ||
                repairedB.find(Repaired(std::string(1, ca))) != std::string::npos ||
                (hasB && (ca == 'E' || ca == 'P') && (cb == 'B' || cb == 'F')) ||
                (hasB && ExecRegExpr("(" + Ocr(std::string(1, ca)) + ")", std::string(1, cb))) ||
                (hasB && ExecRegExpr("(" + Ocr(std::string(1, cb)) + ")", std::string(1, ca)));
            if (point) ++score;
        }
    }
    const std::string ra = Repaired(a), rb = Repaired(b);
    auto beforeLast = [](const std::string& r) { return Copy(r, static_cast<int>(r.size()) - 5, 5); };
    if (beforeLast(ra) == beforeLast(rb)) score += 5;
    return score > 9;
}

// The k-th further page visited between first and last: first, last,
// first + 1, last - 1 and so on.
int SefipPageOrder(int first, int last, int k) { return k % 2 == 1 ? first + (k - 1) / 2 : last - k / 2 + 1; }

struct TSefipPeriod {
    TDateTime Periodo = 0;
    std::string Descricao;
};

TSefipPeriod SefipPeriodAndStamp(const std::string& receiptText, const std::string& reportText) {
    auto withoutDates = [](const std::string& s) { return ReplaceRegExpr(FullDate, s, "aa-aa-aaaa", false); };
    const std::string m = ReplaceRegExpr(Ocr("complem"), withoutDates(receiptText), "", false);
    const std::string c = "(" + Ocr("COMP") + ")(.*?)" +
                          "(([0-1oO°l|]{1}[\\s]?[0-9oO°l|]{1})([\\s]?/?|\\|?[\\s]?)([2]{1}[0oO°]{1}[0-9oO°l|]{2}))";
    std::string r = Trim(DigitsOf(Group(c, m, 3)));
    const std::string g = Trim(DigitsOf(Group(c, m, 2)));
    if (r.empty() || g.size() > 15) r = Trim(DigitsOf(Group(c, withoutDates(reportText), 3)));

    TSefipPeriod result;
    const int year = StrToIntDef(Copy(r, 3, 4), 0);
    if (Copy(r, 1, 2) != "13") {
        result.Periodo = MonthEnd(year, StrToIntDef(Copy(r, 1, 2), 0));
    } else {
        TDateTime d = 0;
        if (TryEncodeDate(year, 12, 31, d)) {
            result.Periodo = d;
            result.Descricao = "13=SIM;";
        }
    }

    result.Descricao += AnchoredStamp(receiptText, "seu arquivo", "armazenado", FirstDayOfMonth(result.Periodo));
    const std::string number = ParamValue(Trim(Repaired(Group(
        "(" + Ocr("protocolo") + ")(.*?)(" + Ocr("arquivo") + ")(.*?)([a-zA-Z0-9]{46,50})", receiptText, 5))));
    if (!number.empty()) result.Descricao += "RECIBO=" + number;
    return result;
}

}  // namespace

void ParseSEFIP(TReconhecimento& engine, const std::string& textIn, TGuia& guia) {
    ClearGuia(guia);
    std::string text = textIn;
    std::string receipt, report, alternative, doc, receiptText, pageText;
    const uint8_t source = engine.TextSource;
    const int pageCount = engine.PageCount;

    if (engine.ScratchScores[0] > 3) {
        // Page 1 is the receipt: the report's pages are visited from both ends.
        receipt = SefipReceiptControl(text, 0);
        receiptText = text;
        if (!receipt.empty()) {
            const int last = std::clamp(pageCount, 3, 15);
            for (int i = 3; i <= 15 && i <= pageCount && !(SefipControlsMatch(report, receipt) && !doc.empty()); ++i) {
                pageText = engine.GetText(SefipPageOrder(3, last, i - 2), source, false);
                if (doc.empty()) doc = SefipDocumento(pageText);
                if (!SefipControlsMatch(report, receipt)) {
                    report = SefipReportControl(pageText, TWhich::First);
                    if (!SefipControlsMatch(report, receipt)) report = SefipReportControl(pageText, TWhich::Second);
                }
            }
        }
    } else if (engine.ScratchScores[1] > 3) {
        // Page 1 is the report: its pages first, then the receipt at the end.
        report = SefipReportControl(text, TWhich::First);
        alternative = SefipReportControl(text, TWhich::Second);
        if (report.empty()) report = alternative;
        doc = SefipDocumento(text);
        for (int i = 3; (report.empty() || doc.empty()) && i <= 15 && i <= pageCount; ++i) {
            const std::string p = engine.GetText(i, source, false);
            if (report.empty()) {
                report = SefipReportControl(p, TWhich::First);
                alternative = SefipReportControl(p, TWhich::Second);
                if (report.empty()) report = SefipReportControl(text, TWhich::Second);
                if (!report.empty()) text += p;
            }
            if (SefipReceiptControl(p, 0).empty() && doc.empty()) doc = SefipDocumento(p);
        }
        // The receipt closes the document: its last page is read whenever
        // there is one besides page 1, also when the report's pages reached it.
        if (pageCount > 1) {
            const std::string l = engine.GetText(pageCount, source, false);
            receipt = SefipReceiptControl(l, 0);
            if (!SefipControlsMatch(report, receipt)) receipt = SefipReceiptControl(l, 1);
            if (!SefipControlsMatch(report, receipt)) {
                report = alternative;
                receipt = SefipReceiptControl(l, 0);
                if (!SefipControlsMatch(report, receipt)) receipt = SefipReceiptControl(l, 1);
            }
            receiptText = l;
        }
    }

    if (!SefipControlsMatch(report, receipt)) return;
    guia.TipoGuia = 50;
    guia.Documento = doc;
    guia.Identificacao.clear();
    const TSefipPeriod p = SefipPeriodAndStamp(receiptText, text + pageText);
    guia.Periodo = p.Periodo;
    guia.Descricao = p.Descricao;
    guia.Vencimento = 0;
    guia.Valor = 0;
}
