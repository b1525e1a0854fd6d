// Parse routine of kind 6, the municipal service-tax (ISS) guides of many
// cities. The city's layout is told apart by fixed tests on the text; each
// field step then reads the field the way that layout prints it, falling back
// to generic searches. Nothing here raises.
#include "KivText.h"
#include "KivUtils.h"
#include "ground/OcrPatterns.h"
#include "parsers/GuideNotation.h"
#include "parsers/ParseRoutines.h"

using namespace guide;

namespace {

// Digit-like characters of a registration or month run.
#define DC "0-9oO°l|TiI"

// The e-mail address of Mairiporã's tax office (nota fiscal and ISS) as its
// guide prints it; the guide classifier accepts any mailbox of that domain.
const char* const MairiporaTaxOfficeEmail = "nfe@mairipora.sp.gov.br";

// Found is true when the pattern matches anywhere in the text, judged by the whole match being
// non-empty.
bool Found(const std::string& pattern, const std::string& text) { return !Whole(pattern, text).empty(); }
// Pos is case-sensitive, so most callers pass the upper-cased copy. The Guarulhos test at 167
// passes the raw text, so it only matches upper-case print.
bool Has(const std::string& text, const char* what) { return Pos(what, text) > 0; }
std::string Labelled(const char* literal) { return "(" + Ocr(literal) + ")"; }

// Which cities' layouts the text shows; several can hold at once.
struct TIssLayout {
    // Each flag is set on its own, so a text can raise several. The readers below settle which one
    // wins in different ways: IssDocumento and IssPeriodo let a later flag overwrite an earlier
    // one, while IssVencimento, IssAmountText and IssDescricao take the first flag in their own
    // order.
    bool SaoPaulo, BeloHorizonte, Rio, Florianopolis, Brumadinho, Campinas, Contagem, Guarulhos, Giss,
        SaoJoseCampos, Osasco, Santana, Atibaia, Aruja, Mairipora, Maua, DocArrecadacao;
};

// Each Iss* reader calls this again on the same text, and all get the same flags. IssValor calls
// it before it strips blanks.
TIssLayout LayoutOf(const std::string& text) {
    const std::string up = AnsiUpperCase(text);
    // Value-initialised, so every flag not set below stays false.
    TIssLayout l{};
    l.SaoPaulo = Found(Labelled("MUNICIPIO DE SÃO"), text) && Found(Labelled("SÃO PAULO"), text);
    l.BeloHorizonte = Has(up, "HORIZ") && Has(up, "BELO");
    l.Rio = Has(up, "JANEIRO");
    l.Florianopolis =
        Has(up, "DATM") &&
        (Has(up, "FLORIANO") ||
         Found(R"re(([fF][\s]?[lLiI1|][\s]?[oOóÓôÔ0][\s]?[rRtT][\s]?[iIíÍlL1|][\s]?[aAáÁâÂãÃ][nN][\s]?[oOóÓôÔ0])(.*?))re", text));
    l.Brumadinho = Has(up, "BRUMADINHO");
    l.Campinas = Has(up, "CAMPINAS");
    l.Contagem = Has(up, "CONTAGEM");
    l.Guarulhos = Has(text, "GUARULHOS") && Has(text, "FIXO");
    // Compares a trimmed whole match rather than using Found, so a match made only of blanks does
    // not count.
    l.Giss = !Trim(Whole(Ocr("(GISS)") + "(.*?)" + Ocr("(ONLINE)"), text)).empty();
    l.SaoJoseCampos = Found(Labelled("SÃO JOSÉ DOS CAMPOS"), text);
    l.Osasco = Found(Labelled("MUNICIPIO DE OSASCO"), text);
    l.Santana = Found(Labelled("MUNICIPIO DE SANTANA"), text) && Found(Labelled("SANTANA DE PARNAIBA"), text);
    l.Atibaia = Found(Labelled("PREFEITURA DA ESTANCIA"), text) && Found(Labelled("ESTANCIA DE ATIBAIA"), text);
    l.Aruja = Found(Labelled("PREFEITURA DO MUNICIPIO"), text) && Found(Labelled("MUNICIPIO DE ARUJA"), text);
    l.Mairipora = Found(Labelled(MairiporaTaxOfficeEmail), text) && Found(Labelled("MAIRIPORA - SP"), text);
    l.Maua = Found(Labelled("Municipio De Maua"), text) && Found(Ocr("(DARM)") + "(.*?)" + Ocr("(MAUA)"), text);
    l.DocArrecadacao = Found(Labelled("Documento de Arrecadação"), text) &&
                       Found(Ocr("(Inscrição)") + "(.*?)" + Ocr("(Modalidade)") + "(.*?)" + Ocr("(Tomador|Prestador)"), text);
    return l;
}

// A taxpayer label ("cpf" or "cnpj" with look-alikes), then anything.
const char* const TaxpayerLabel =
    R"re((([cCçÇ][^0-9]?[pPfF][^0-9]?[fF])|([cC][^0-9]?[nN][^0-9]?[pPfF][^0-9]?[jJ]))(.*?))re";
// Each part of the CNPJ shape may repeat, and it takes T as well as o, O, ° and l as digit
// look-alikes. It is tried at 259 only when the strict CnpjPattern finds nothing after a taxpayer
// label.
const char* const LooseCnpj =
    R"re(([0-9oO°l|T]{2}(\.|\,)?)+([0-9oO°l|T]{3}(\.|\,)?)+([0-9oO°l|T]{3}([^a-zA-Z0-9T]{1,2})?)+([0-9oO°l|T]{4}([^a-zA-Z0-9T])?)+([0-9oO°l|T]{2}))re";
// Belo Horizonte: a "cartao", "civil" or "cpf" label, then anything.
const char* const BhCnpjLabel =
    R"re((([cCçÇ][\s]?[aAáÁâÂãÃ][\s]?[rRtT][\s]?[tTrR][\s]?[oOóÓôÔ0])|([cC][\s]?[iIíÍlL1|][\s]?[vV][\s]?[iIíÍlL1|])|([cCçÇ][pP][fF]))(.*?))re";
// Matches the same labels as BhCnpjLabel. It is only read through Whole, so the different grouping
// does not matter.
const char* const BhCpfLabel =
    R"re((([cCçÇ][\s]?[aAáÁâÂãÃ][\s]?[rRtT][\s]?[tTrR][\s]?[oOóÓôÔ0])|([cC][\s]?[iIíÍlL1|][\s]?[vV][\s]?[iIíÍlL1|]|([cCçÇ][pP][fF])))(.*?))re";

// The layout blocks run in order, and each block whose flag is set replaces doc, even with an
// empty result. When Osasco and Contagem both hold, Contagem's value is kept. Only an empty result
// after NotAllZero reaches the generic taxpayer-label search at the end.
std::string IssDocumento(TReconhecimento& engine, const std::string& text) {
    const TIssLayout l = LayoutOf(text);
    // Nothing else is tried here, so Documento stays empty on this pass once the engine has been
    // told to force the second OCR program.
    if (l.SaoPaulo && engine.OcrEngine != oeLumetra) {
        // This city's guide prints the payer legibly only for the second OCR program.
        engine.SetForceLumetra();
        return {};
    }
    const std::string up = AnsiUpperCase(text);
    // Group n of label + "(.*?)(" + shape + ")" with the CNPJ shape, else with the CPF shape.
    // A CNPJ or CPF whose check digits fail is passed over.
    auto cnpjElseCpf = [&](const std::string& label, int n) {
        // Group 3 here is the shape only when the label adds a single group. Callers pass n to
        // match their own labels.
        std::string x = CheckedTaxpayer(Repaired(Group(label + "(.*?)(" + CnpjPattern + ")", text, n)));
        if (x.empty()) x = CheckedTaxpayer(Repaired(Group(label + "(.*?)(" + CpfPattern + ")", text, n)));
        return x;
    };
    std::string doc;
    if (l.Osasco) {
        const std::string label = "(" + Ocr("CNPJ") + "[/?]" + Ocr("CPF") + ")";
        doc = CheckedTaxpayer(Digits(Group(label + "(.*?)(" + CnpjPattern + ")", text, 3)));
        if (doc.empty()) doc = CheckedTaxpayer(Digits(Group(label + "(.*?)(" + CpfPattern + ")", text, 3)));
    }
    if (l.BeloHorizonte) {
        if (Has(up, "ATENDIMENTO") && Has(up, "CIDAD")) {
            // Only a run of 12 to 14 plain digits counts, between a blank and a carriage return.
            // Group 4 is the run.
            doc = CheckedTaxpayer(Digits(Group(R"re((CNPJ/CPF:)(.*?)([\s])([0-9]{12,14})(\r))re", text, 4)));
        } else {
            // ExtractCnpj reads the first CNPJ inside the whole label-and-number match. That CNPJ
            // is not passed through CheckedTaxpayer, unlike the CPF on the next line.
            doc = Digits(ExtractCnpj(Whole(std::string(BhCnpjLabel) + CnpjPattern, text), 0));
            if (doc.empty())
                doc = CheckedTaxpayer(Digits(ExtractCpf(Whole(std::string(BhCpfLabel) + CpfPattern, text), 0)));
        }
    }
    // The registration is kept as repaired text, with no digit filtering or check-digit test.
    if (l.Guarulhos) doc = Repaired(Group(Ocr("(INSCRIÇÃO)") + "(.*?)([0-9oO°l|]{4,8})", text, 3));
    if (l.Giss) doc = Digits(Repaired(Group(Ocr("(INSCRIÇÃO)") + "(.*?)([0-9oO°l|]{4,12})", text, 3)));
    if (l.Contagem) {
        doc = CheckedCnpj(Digits(Group(Labelled("CNPJ") + "(.*?)(" + CnpjPattern + ")", text, 3)));
        if (doc.empty()) doc = CheckedCpf(Digits(Group(Labelled("CPF") + "(.*?)(" + CpfPattern + ")", text, 3)));
        // The last resort takes a raw 6 to 11 digit number after NATUREZA, with no check.
        if (doc.empty()) doc = Group(Labelled("NATUREZA") + "(.*?)([0-9]{6,11})", text, 3);
    }
    if (l.SaoJoseCampos)
        doc = Repaired(Group(Labelled("REF:") + "(.*?)(" + Ocr("IM:") + ")(.*?)([" DC "]{5,7})", text, 5));
    // Group 5 works out as follows: the label brings three groups (Inscrição, the gap, CNPJ), the
    // lambda adds its gap as group 4, and the shape is group 5.
    if (l.Santana) doc = Repaired(cnpjElseCpf("(Inscrição)(.*?)(" + Ocr("CNPJ") + ")", 5));
    if (l.Atibaia) doc = Repaired(cnpjElseCpf(Labelled("valor cobrado") + "(.*?)(" + Ocr("CNPJ") + ")", 5));
    // Labelled gives the label one group, so the shape is group 3.
    if (l.Aruja) doc = Repaired(cnpjElseCpf(Labelled("CNPJ / CPF"), 3));
    if (l.Mairipora) {
        doc = CheckedTaxpayer(Repaired(Group(Labelled("CNPJ") + "(.*?)(" + CnpjPattern + ")", text, 3)));
        if (doc.empty()) doc = CheckedTaxpayer(Repaired(Group(Labelled("CPF") + "(.*?)(" + CpfPattern + ")", text, 3)));
    }
    if (l.Maua) {
        // The character class is left open so each call can close it with its own count. Group 5
        // is that run, after mecanica, a gap, pagador and a second gap.
        const std::string head = Ocr("(mecanica)") + "(.*?)" + Ocr("(pagador)") + "(.*?)([" DC "]";
        doc = CheckedTaxpayer(Digits(Repaired(Group(head + "{14})", text, 5))));
        if (doc.empty()) doc = CheckedTaxpayer(Digits(Repaired(Group(head + "{11})", text, 5))));
    }
    if (l.DocArrecadacao) {
        // Left-pads the digits with zeros to the given width. For example, 12 digits read with
        // width 14 become "00" followed by those digits.
        auto padded = [&](const char* run, size_t width) {
            std::string x = Digits(Repaired(
                Group(Ocr("(mecanica)") + "(.*?)" + "([" DC "]" + run + ")(.*?)" + Ocr("(modalidade)"), text, 3)));
            if (!x.empty() && x.size() < width) x.insert(0, width - x.size(), '0');
            return x;
        };
        std::string x = padded("{11,14}", 14);
        // An empty result is left alone. After the check, an empty value is taken as a failed
        // CNPJ, and the CPF reading is tried next.
        x = x.empty() ? x : CheckedCnpj(x);
        if (x.empty()) x = CheckedCpf(padded("{11}", 11));
        doc = x;
    }
    doc = NotAllZero(doc);
    if (!doc.empty()) return doc;

    // Fall-back: a taxpayer label followed by a strict CNPJ, then by the loose CNPJ shape, and
    // finally by a CPF.
    std::string r = Whole(std::string(TaxpayerLabel) + CnpjPattern, text);
    if (r.empty()) r = Whole(std::string(TaxpayerLabel) + LooseCnpj, text);
    doc = Digits(ExtractCnpj(r, 0));
    if (doc.empty()) doc = CheckedTaxpayer(Digits(ExtractCpf(Whole(std::string(TaxpayerLabel) + CpfPattern, text), 0)));
    return NotAllZero(doc);
}


// The period as the layouts' blocks leave it: each block that runs writes it,
// and one whose date could be formed marks it found.
struct TIssPeriod {
    // Each Set overwrites the value, even with zero.
    TDateTime Value = 0;
    // Stays true once set. A later block that sets zero leaves Value at 0, and the fall-back at
    // the end of IssPeriodo still does not run.
    bool Found = false;
    void Set(TDateTime d) {
        Value = d;
        if (d != 0) Found = true;
    }
};

// mmyyyy from a 5- or 6-character m?yyyy digit string.
TDateTime MonthEndOfShortDigits(std::string s) {
    // For example, "52021" becomes "052021" before being read as mmyyyy. A 6-character string is
    // passed on as it is.
    if (s.size() == 5) s.insert(0, "0");
    return MonthEndOfDigits(s);
}

// The part of the first match of pattern that starts at group `from`'s
// opening: the whole match less the text of the groups before it (which must
// be the consecutive groups 1..from-1 covering the start of the match).
std::string MatchFromGroup(const std::string& pattern, const std::string& text, int from) {
    // For example, with "Periodo Incidência: Maio/2021", groups 1 and 2 are "Periodo Incidência"
    // and ": ". Skipping their 20 characters leaves "Maio/2021".
    const std::string whole = Whole(pattern, text);
    size_t skip = 0;
    for (int g = 1; g < from; ++g) skip += Group(pattern, text, g).size();
    // If the skipped groups are longer than the match, the result is empty.
    return skip <= whole.size() ? whole.substr(skip) : std::string();
}

// A month name or abbreviation then "/yyyy": the month's number and the
// year, as mmyyyy; R unchanged when the name is not a month.
std::string MonthNameToDigits(std::string r) {
    r = Trim(r);
    const int month = MonthOfName(r, 3);
    // For example, "Maio/2021" gives month 5, which becomes "05", and the first four-digit run is
    // appended: "052021". The result goes to MonthEndOfDigits.
    if (month > 0) r = Format("%2.2d", {month}) + Repaired(Whole("([0-9]{4})", r));
    return r;
}

// Passed through Ocr as one alternation, so the Santana period can match any of the twelve names
// with look-alikes.
const char* const MonthNames = "Janeiro|Fevereiro|Março|Abril|Maio|Junho|Julho|Agosto|Setembro|Outubro|Novembro|Dezembro";

// Each block whose flag is set records a period, and the last one run wins. When no block formed a
// date, the result is the month end before the first date of the joined text.
TDateTime IssPeriodo(const std::string& text) {
    const TIssLayout l = LayoutOf(text);
    const std::string up = AnsiUpperCase(text);
    TIssPeriod p;
    if (l.Osasco)
        p.Set(MonthEndOfShortDigits(Digits(Repaired(Group(Labelled("vencimento") + "(.*?)(" + Ocr("parcela") +
                                                              ")(.*?)([" DC "]{1,2}[/?]{1}[" DC "]{4})",
                                                          text, 5)))));
    if (l.Rio) {
        // The span runs from the competence-style label to the valor label. The second month/year
        // inside that span is the one read.
        const std::string r = Whole(
            R"re((([cCçÇ][\s]?[oOóÓôÔ0][\s]?[mM][\s]?[pP])|([nN][\s]?[cCçÇ][\s]?[iIíÍlL1|][\s]?[aAáÁâÂãÃ]))(.*?)([vV][\s]?[aAáÁâÂãÃ][\s]?[iIíÍlL1|][\s]?[oOóÓôÔ0][\s]?[rRtT]))re",
            text);
        p.Set(MonthEndOfDigits(Digits(Repaired(
            Whole(R"re((([0-9oO°lzZ|]{2}([\s]?[^a-zA-Z0-9 ]{1,2}[\s]?))([0-9oO°lzZ|]{4})))re", r, 2)))));
    }
    if (l.BeloHorizonte) {
        // Belo Horizonte has three variants. The ATENDIMENTO/CIDAD one reads the month after the
        // colon that follows Compet. Text without DRAM reads the month/year after the label in the
        // first group. The DRAM variant reads straight after Compet.
        if (Has(up, "ATENDIMENTO") && Has(up, "CIDAD")) {
            p.Set(MonthEndOfShortDigits(Digits(Group(
                Ocr("(Compet)") + "(.*?)([:])(.*?)([0-9oO°l|]{1,2}[^a-zA-Z0-9]{1}[0-9oO°l|]{4})", text, 5))));
        } else if (!Has(up, "DRAM")) {
            const char* const monthYear = R"re((([0-9oO°lzZ|]{2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°lzZ|]{4})))re";
            const std::string r = Whole(
                std::string(R"re(([rRtT][oOóÓôÔ0][\s]?[dD][aAáÁâÂãÃ][\s]?[gG][uU][iIíÍlL1|][aAáÁâÂãÃ])(.*?))re") + monthYear,
                text);
            p.Set(MonthEndOfDigits(Digits(Repaired(Whole(monthYear, r)))));
        } else {
            p.Set(MonthEndOfShortDigits(
                Digits(Group(Ocr("(Compet)") + "(.*?)([0-9oO°l|]{1,2}[^a-zA-Z0-9]{1}[0-9oO°l|]{4})", text, 3))));
        }
    }
    if (l.SaoPaulo) {
        // A month abbreviation, a separator and a year ("MAI/2021 ").
        const std::string r = Whole(
            R"re(([jJaAáÁâÂãÃnNFfeEéÉêÊvVMmrRtTbBiIíÍlL1oOôÔóÓ0uUgGsSdDzZ]{3}[\s]?[^02-9]{1,2}[\s]?[0-9oO°l|]{4}[\s]))re", text);
        if (r.size() >= 3) {
            // The three characters are turned from look-alike symbols into letters and upper-cased
            // before being compared with the twelve abbreviations.
            const std::string abbrev = AnsiUpperCase(OcrSymbolsToLetters(Copy(r, 1, 3), false));
            int month = 0;
            for (int i = 0; i < 12 && month == 0; ++i)
                if (abbrev == MonthAbbrevs[i]) month = i + 1;
            if (month > 0) {
                const int year = StrToIntDef(Digits(Repaired(Whole(R"re(([0-9oO°l|]{4}[\s]))re", r))), 0);
                // A period is set only when both the month and the year are positive. Otherwise
                // any earlier value stays.
                if (year > 0) p.Set(MonthEnd(year, month));
            }
        }
    }
    // Found is left unchanged. If an earlier block had found a date, the result stays 0 unless a
    // later block sets one.
    if (l.Florianopolis) p.Value = 0;   // its period comes from the fall-back below
    if (l.Brumadinho) {
        const char* const pat = R"re((competencia )([0-9]{2})( ano )([0-9]{4})( \(Serviço Prestado\)))re";
        // Group 4 is the year and group 2 the month. A missing match turns into 0 through
        // StrToIntDef, and Set then leaves Found untouched.
        p.Set(MonthEnd(StrToIntDef(Group(pat, text, 4), 0), StrToIntDef(Group(pat, text, 2), 0)));
    }
    if (l.Contagem) {
        std::string s = Group("(05 - COMPETÊNCIA)(.*?)([0-9]{1,2}[/][0-9]{4})", text, 3);
        // For example, "5/2021" becomes "05/2021", while "12/2021" (7 characters) is left as it
        // is. An empty match also becomes "0".
        if (s.size() <= 6) s.insert(0, "0");
        p.Set(MonthEndByPositions(s));
    }
    if (l.Guarulhos)
        p.Set(DateOfDigits(Digits(Repaired(Group(Ocr("(PREFE)") + "(.*?)(" + DatePattern + ")", text, 3)))));
    if (l.Giss) {
        // The groups are COMPET, the gap, the whole date, the month with its separator (group 4)
        // and the year (group 6). For example, "05/2021" gives month 5 and year 2021.
        const std::string pat = Ocr("(COMPET)") + "(.*?)(([0-9oO°l|]{1,2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))";
        p.Set(MonthEnd(StrToIntDef(Digits(Repaired(Group(pat, text, 6))), 0),
                       StrToIntDef(Digits(Repaired(Group(pat, text, 4))), 0)));
    }
    if (l.SaoJoseCampos)
        p.Set(MonthEndOfDigits(Digits(Repaired(Group(Labelled("REF:") + "(.*?)(([0-9oO°l|]{1,2}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l|]{4}))(.*?)(" +
                                                         Ocr("IM:") + ")(.*?)([" DC "]{5,7})",
                                                     text, 3)))));
    if (l.Santana)
        p.Set(MonthEndOfDigits(MonthNameToDigits(
            MatchFromGroup("(Periodo Incidência)(.*?)(" + Ocr(MonthNames) + ")([/])([0-9]{4})", text, 3))));
    if (l.Atibaia)
        p.Set(MonthEndOfDigits(MonthNameToDigits(MatchFromGroup(
            Ocr("(Competencia)") + "(.*?)(" + Ocr("(JAN|FEV|MAR|ABR|MAI|JUN|JUL|AGO|SET|OUT|NOV|DEZ)") + ")([/])([0-9]{4})",
            text, 3))));
    if (l.Aruja)
        p.Set(MonthEndOfShortDigits(
            Digits(Repaired(Group(Ocr("(Referencia)") + "(.*?)([" DC "]{1,2}[/]{1}[" DC "]{4})", text, 3)))));
    if (l.Mairipora)
        p.Set(MonthEndOfShortDigits(Digits(Repaired(Group(Ocr("(contribuinte)") + "(.*?)" + Ocr("(CNPJ)") + "(.*?)" +
                                                              Ocr("(Ref.)") + "(.*?)([" DC "]{1,2}[/ ]{1,3}[" DC "]{4})",
                                                          text, 7)))));
    // Takes the month/year that comes just before the vencimento label, searching from the given
    // label.
    auto beforeDue = [&](const char* label) {
        return MonthEndOfShortDigits(Digits(Repaired(
            Group(Ocr(label) + "(.*?)([" DC "]{1,2}[/ ]{1,3}[" DC "]{4})" + Ocr("(vencimento)"), text, 3))));
    };
    if (l.Maua) p.Set(beforeDue("(natureza)"));
    if (l.DocArrecadacao) p.Set(beforeDue("(Competencia)"));
    if (!p.Found) p.Value = PreviousMonthEndOfDigits(Digits(ExtractDate(Joined(text), 0)));
    return p.Value;
}

// A vencimento label, then the first date.
const char* const DueLabel =
    R"re(([vV][\s]?[eEéÉêÊ][\s]?[nN][\s]?[cCçÇ][\s]?[iIíÍlL1|][\s]?[mM][eEéÉêÊ][\s]?[nN][\s]?[tTrR])(.*?))re";

// Unlike the other readers, this is a first-match chain: only the first layout in this order is
// used. When that yields nothing, the first dd?mm?yyyy run with look-alikes is taken.
TDateTime IssVencimento(const std::string& text) {
    const TIssLayout l = LayoutOf(text);
    const std::string vp = std::string(DueLabel) + DatePattern;
    std::string s;
    if (l.Osasco) {
        // Index 1 is the second date found in the span from the tipo dam label to the base de
        // calculo label.
        s = Digits(ExtractDate(Repaired(Whole(Labelled("tipo dam") + "(.*?)(" + Ocr("base de calculo") + ")", text)), 1));
    } else if (l.SaoPaulo) {
        // Searches the squeezed text, so the label and the date may be split differently than in
        // the raw text.
        s = Digits(ExtractDate(Whole(vp, Squeezed(text)), 0));
    } else if (l.BeloHorizonte) {
        // A Belo Horizonte text without DRAM sets nothing here and goes to the fall-back below.
        if (Has(AnsiUpperCase(text), "DRAM")) s = Digits(ExtractDate(Whole(vp, text), 0));
    } else if (l.Guarulhos) {
        // The last argument selects the second match after the PREFE label.
        s = Digits(Repaired(Group(Ocr("(PREFE)") + "(.*?)(" + DatePattern + ")", text, 3, 2)));
    } else if (l.Giss) {
        // The second date anywhere in the text.
        s = Digits(Repaired(Whole(DatePattern, text, 2)));
    } else if (l.Florianopolis) {
        s = Digits(Repaired(Whole(DatePattern, Whole(vp, text))));
    } else if (l.Brumadinho) {
        s = Digits(Group("(Vencimento)(.*?)(" + std::string(DatePattern) + ")", text, 3));
    } else if (l.Contagem) {
        // Group 9 is the date after the first date that follows the label. The groups inside
        // DatePattern fill the numbering in between.
        s = Digits(Group("(08 - VENCIMENTO)(.*?)" + std::string(DatePattern) + "(.*?)(" + DatePattern + ")", text, 9));
    } else {
        // The second date after two labels.
        auto lv = [&](const char* a, const char* b) {
            // Group 5 is the date, and the last argument takes the second such match.
            return Digits(Repaired(Group(Labelled(a) + "(.*?)(" + Ocr(b) + ")(.*?)(" + DatePattern + ")", text, 5, 2)));
        };
        if (l.SaoJoseCampos) s = lv("EMITENTE", "VENCIMENTO");
        else if (l.Santana) s = lv("Incidência", "VENCIMENTO");
        else if (l.Atibaia) s = lv("local de pagame", "VENCIMENTO");
        else if (l.Aruja) s = lv("CCM", "VENCIMENTO");
        else if (l.Mairipora) s = lv("vencimento", "guia");
        else if (l.Maua || l.DocArrecadacao) s = lv("pagador", "vencimento");
        else s = Digits(ExtractDate(Joined(text), 0));
    }
    if (s.empty())
        s = Digits(Whole(R"re(([0-9oO°l|]{2}([^0-9]{1,2}))([0-9oO°l|]{2}([^0-9]{1,2}))([0-9oO°l|]{4}[\s]))re", text));
    return DateOfDigits(s);
}

// An amount with separators that may carry blanks beside them ("1. 234 ,56").
#define SPACED_AMOUNT R"re(([0-9oO°l|]{1,3}((\.\s|\s\.|\.)[0-9oO°l|]{3})*|[0-9oO°l|]+)((\s,|\s\.|,\s|.\s|,|\.)[0-9oO°l|]{1,2}))re"
// A comma-decimal amount with the character after it.
#define COMMA_AMOUNT R"re(([0-9oO°l|]{1,3}([\.][0-9oO°l|]{3})*|[0-9oO°l|]+)([,][0-9oO°l|]{1,2}[^0-9oO°l|]))re"
// The decimal separator may be a comma, a dot or a slash, followed by a non-digit-like character
// and then a non-digit.
#define SLASH_AMOUNT R"re(([0-9oO°l|]{1,3}([\.\,][0-9oO°l|]{3})*|[0-9oO°l|]+)([,./][0-9oO°l|]{1,2}[^0-9oO°l|])[^0-9])re"

// The amount text of the layout's block (look-alikes repaired where the
// layout reads them so); read by AmountOfValue, so one decimal is tenths.
std::string IssAmountText(const TIssLayout& l, const std::string& text) {
    // Each layout returns early, so the first flag in this order decides which block is read.
    const std::string amount = AmountPattern;
    if (l.Osasco)
        return ExtractValue(Repaired(Whole(Labelled("Valor a Recolher") + "(.*?)(" + Ocr("ISSQN") + ")", text)), 0);
    if (l.Campinas)
        return ExtractValue(
            Whole(R"re(([dD][\s]?[oO°óÓôÔ0][\s]?[dD][\s]?[oO°óÓôÔ0][\s]?[cCçÇ])(.*?))re" + amount, text), 0);
    if (l.Guarulhos) return Repaired(Group(Ocr("(Desconto)") + "(.*?)(" + amount + ")", text, 3));
    if (l.Giss)
        return Repaired(Group(Ocr("(TOTAL A P|A PAGAR)") +
                                  R"re((.*?)(([0-9oO°l|]{1,3}([\.][0-9oO°l|]{3})*|[0-9oO°l|]+)([ ,]{1,3}[0-9oO°l|]{1,2}[^0-9oO°l|]))(.*?)()re" +
                                  Ocr("autenticação") + ")",
                              text, 3));
    if (l.Rio || l.BeloHorizonte) {
        const std::string r = Whole(
            R"re(([tTrR][\s]?[oO°óÓôÔ0][\s]?[tTrR][\s]?[aAáÁâÂ][\s]?[lLiIíÍ1|])(.*?))re" SPACED_AMOUNT "(.*?)(" +
                Ocr("autenticação") + ")",
            text);
        // Reads the first spaced amount inside the span that starts at the total label and ends at
        // autenticação.
        return Repaired(Whole(SPACED_AMOUNT, r));
    }
    if (l.Florianopolis) {
        const std::string r =
            Whole(R"re(([rRtT][\s]?[oO°óÓôÔ0][\s]?[rRtT][\s]?[aAáÁâÂ][\s]?[lLiIíÍ1|])(.*?))re" SLASH_AMOUNT, text);
        return Repaired(Whole(SLASH_AMOUNT, r));
    }
    if (l.Contagem) return Group("(18 - TOTAL)(.*?)(" COMMA_AMOUNT ")", text, 3);
    if (l.SaoJoseCampos) return Group(Labelled("VALOR TOTAL") + "(.*?)(" COMMA_AMOUNT ")", text, 3);
    if (l.Santana) return Group(Labelled("VALOR DO DOCMENTO") + "(.*?)(" COMMA_AMOUNT ")", text, 3);
    auto secondBetween = [&](const char* from, const char* to) {
        // Group 2 is the text between the two labels, and the second amount inside it is returned.
        const std::string r = Group(Labelled(from) + "(.*?)(" + Ocr(to) + ")", text, 2);
        return Whole("(" + amount + ")", r, 2);
    };
    if (l.Atibaia) return secondBetween("VALOR DO DOCUMENTO", "instruções");
    if (l.Aruja) return secondBetween("VALOR DO IMPOSTO", "CNPJ");
    if (l.Mairipora) return Repaired(Group(Labelled("VALOR A PAGAR") + "(.*?)(" + amount + ")", text, 3));
    if (l.Maua) return Repaired(Group(Labelled("VALOR DO DOCUMENTO") + "(.*?)(" + amount + ")", text, 3));
    if (l.DocArrecadacao) {
        // The last ten digits of the bank typing line are the amount in cents.
        std::string s = Copy(
            Digits(Group(R"re(([^0-9]{1})([0-9]{3}[-_]{1}[0-9]{1})([^0-9]{1})(.*?)([0-9]{5}[.]{0,1}[0-9]{5}[\s]{1,3}[0-9]{5}[.]{0,1}[0-9]{6}[\s]{1,3}[0-9]{5}[.]{0,1}[0-9]{6}[\s]{1,3}[0-9]{1}[\s]{1,3}[0-9]{14}))re",
                         text, 5)),
            38, 10);
        // When the typing line is not found, the Valor Total or Valor Cobrado label is tried, then
        // the document-value labels.
        if (s.empty()) s = Group(Ocr("(Valor Total|Valor Cobrado)") + "(.*?)(" + amount + ")", text, 3);
        if (s.empty())
            s = Group(Ocr("(Valor do documento|Valor Documento|valordodocumento)") + "(.*?)(" + amount + ")", text, 3);
        return s;
    }
    // The encargos label; else an amount alone on the line before a VIA line.
    const std::string r = Whole(
        R"re(([eEéÉêÊ][\s]?[nNmM][\s]?[cCçÇ][\s]?[aAáÁâÂ][\s]?[tTrR][\s]?[gG][\s]?[oOóÓôÔ][\s]?[sS5])(.*?))re" + amount +
            "[^0-9]",
        text);
    std::string s = Repaired(Whole(amount + "[^0-9]", r));
    // An amount with no digits, or one that reads as zero, gives way to an amount alone on the
    // line just before the VIA line.
    if (Digits(s).empty() || AmountOfValue(s) == 0)
        s = Group("([\\n])(" + amount + ")([\\n])(" + Ocr("VIA") + ")", text, 2);
    return s;
}

// For Belo Horizonte, blanks are removed before the search, while the layout was judged on the
// original text. When the layout block yields no digits, the first value of the whole text is
// used.
Currency IssValor(const std::string& original) {
    const TIssLayout l = LayoutOf(original);
    std::string text = original;
    if (l.BeloHorizonte) std::erase(text, ' ');
    std::string s = IssAmountText(l, text);
    if (Digits(s).empty()) s = ExtractValue(text, 0);
    return AmountOfValue(s);
}

// The text between two labels, upper-cased and trimmed, is exactly `word`.
bool LabelReads(const std::string& pattern, const std::string& text, int group, const char* word) {
    // The match must read exactly the word after trimming and upper-casing. A look-alike spelling
    // accepted by the Ocr pattern gives false.
    return Trim(AnsiUpperCase(Group(pattern, text, group))) == word;
}

// The first layout in this order decides. Guarulhos always gets its fixed marker, and a text with
// no listed layout gets an empty description.
std::string IssDescricao(const std::string& text) {
    const TIssLayout l = LayoutOf(text);
    const char* const withheld = "RETIDO=SIM";
    auto tomadorAfter = [&](const char* label) {
        return LabelReads(Labelled(label) + "(.*?)(" + Ocr("TOMADOR") + ")", text, 3, "TOMADOR");
    };
    if (l.BeloHorizonte)
        return LabelReads(Labelled("ISSQN Retido") + "(.*?)(" + Ocr("Inscrição Municipal") + ")", text, 1, "ISSQN RETIDO")
                   ? withheld
                   : "";
    if (l.Guarulhos) return "GUARULHOS_ISS_FIXO=SIM";
    auto tomadorBefore = [&](const char* city) {
        // Group 3 is the TOMADOR between the autenticação mecanica label and the city name.
        return LabelReads(Labelled("autenticação mecanica") + "(.*?)(" + Ocr("TOMADOR") + ")(.*?)(" + Ocr(city) + ")",
                          text, 3, "TOMADOR");
    };
    if (l.Contagem) return tomadorBefore("Contagem") ? withheld : "";
    if (l.Giss) return tomadorBefore("GISS ONLINE") ? withheld : "";
    if (l.SaoPaulo) {
        // A service code of the withheld group (09...) among the other information.
        const std::string c = Trim(AnsiUpperCase(
            Group(Labelled("outras informa") + "(.*?)(" + Ocr("VIA DO CONTRIB") + ")", text, 2)));
        // Takes the first five-character run in that block, repairs it and keeps only its digits.
        // The withheld marker depends on its first two digits.
        const std::string k = Digits(Repaired(Group("([0-9oO°l|TiISs]{5})", c, 1)));
        return Copy(k, 1, 2) == "09" ? withheld : "";
    }
    if (l.Santana) return tomadorAfter("Sobre Serviços") ? withheld : "";
    if (l.Maua || l.DocArrecadacao) return tomadorAfter("Modalidade") ? withheld : "";
    return {};
}

}  // namespace

// IssDocumento runs first, since for the São Paulo layout it may switch the engine to the second
// OCR program and leave Documento empty. Each later reader judges the layout again on the same
// text.
void ParseISSSaoPaulo(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    StartGuide(guia, 6);
    guia.Documento = IssDocumento(engine, text);
    guia.Periodo = IssPeriodo(text);
    guia.Vencimento = IssVencimento(text);
    guia.Valor = IssValor(text);
    guia.Descricao = IssDescricao(text);
}
