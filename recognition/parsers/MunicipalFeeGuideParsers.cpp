// Parse routines of the municipal fee and debt guides: kinds 16 and 18 (the
// TFLF and TFEP fees of Belo Horizonte), 17 (the TFLF fee of Contagem), 19
// (a TFE fee guide with a CCM registration) and 25 (a municipal tax-debt
// guide of the city of São Paulo). Nothing here raises.
#include "KivText.h"
#include "KivUtils.h"
#include "parsers/GuideNotation.h"
#include "parsers/ParseRoutines.h"

using namespace guide;

namespace {

#define DC "0-9oO°l|TiI"

// ---- kinds 16 and 18, Belo Horizonte ----

TDateTime BhReferenceMonth(const std::string& text) {
    return MonthEndByPositions(Trim(Group("(" + Ocr("REFERÊNCIA") + R"re()(.*?)([\s][0-9]{2}[\/][0-9]{4}[\s]))re", text, 3)));
}

// The date of the second VENCIMENTO label.
TDateTime BhDueDate(const std::string& text) {
    return DateByPositions(
        Trim(Group("(" + Ocr("VENCIMENTO") + R"re()(.*?)([\s][0-9]{2}[\/][0-9]{2}[\/][0-9]{4}[\s]))re", text, 3, 2)));
}

Currency BhTotal(const std::string& text) {
    return AmountOfValue(Group("(TOTAL A PAGAR|" + Ocr("Valor Total") + ")(.*?)(" + AmountPattern + ")", text, 3));
}

void ParseBeloHorizonteFee(const std::string& text, TGuia& guia, bool checkedCnpj) {
    if (checkedCnpj) {
        guia.Documento = Digits(ExtractCnpj(Whole("(CNPJ)(.*?)(" + std::string(CnpjPattern) + ")", text), 0));
        if (Trim(guia.Documento).empty())
            guia.Documento =
                CheckedTaxpayer(Digits(ExtractCpf(Whole("(CNPJ)(.*?)(" + std::string(CpfPattern) + ")", text), 0)));
    } else {
        guia.Documento = CheckedTaxpayer(Digits(Group("(CNPJ)(.*?)(" + std::string(CnpjPattern) + ")", text, 3)));
        if (Trim(guia.Documento).empty())
            guia.Documento = CheckedTaxpayer(Digits(Group("(CNPJ)(.*?)(" + std::string(CpfPattern) + ")", text, 3)));
    }
    guia.Documento = NotAllZero(guia.Documento);
    guia.Periodo = BhReferenceMonth(text);
    guia.Vencimento = BhDueDate(text);
    guia.Valor = BhTotal(text);
}

// ---- kind 17, Contagem ----

// A dd?mm?yyyy date whose digit runs may hold blanks.
#define SPACED_DATE R"re((([0-9oO°l| ]{2,3}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l| ]{2,3}([^a-zA-Z0-9 ]{1,2}))([0-9oO°l| ]{4,5})))re"
// After the label: a four-character year or code between blanks, then a date.
#define AFTER_CODE_DATE R"re()(.*?)([ ]{0,1})([0-9oO°l| ]{4})([ ]{1})(.*?))re" SPACED_DATE

TDateTime SpacedDate(const std::string& s) { return DateOfDigits(Trim(Digits(Repaired(s)))); }

}  // namespace

void ParseTFLFMunBeloHorizonte(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 16);
    ParseBeloHorizonteFee(text, guia, false);
}

void ParseTFEPMunBeloHorizonte(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 18);
    ParseBeloHorizonteFee(text, guia, true);
}

void ParseTFLFMunContagem(TReconhecimento& engine, const std::string& text, TGuia& guia) {
    StartGuide(guia, 17);
    // The first of the first three CNPJ-shaped numbers whose check digits are right, punctuation kept.
    for (int n = 0; n < 3 && guia.Documento.empty(); ++n) guia.Documento = NotAllZero(ExtractCnpj(text, n));
    guia.Periodo = SpacedDate(Group(SPACED_DATE, text, 1));
    const char* const label = engine.OcrEngine == oeLumetra ? "vencimento" : "TFLF";
    guia.Vencimento = SpacedDate(Group("(" + Ocr(label) + AFTER_CODE_DATE, text, 7));
    guia.Valor = AmountOfValue(Repaired(
        Group("(" + Ocr("TFLF") + R"re()(.*?)([ ]{1})([0-9oO°l| ]{4})([ ]{1})(.*?)()re" + AmountPattern + ")", text, 7)));
}

void ParseTFE(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 19);
    // A CNPJ shape that allows up to three separators between its parts.
    const char* const wideCnpj =
        R"re((CPF/CNPJ)(.*?)(([0-9oO°l|TiI]{2}([\.|\,| ]{1,3})?)([0-9oO°l|TiI]{3}([\.|\,| ]{1,3})?)([0-9oO°l|TiI]{3}([^a-zA-Z0-9TiI]{1,3})?)([0-9oO°l|TiI]{4}([^a-eg-zA-Z0-9TiI]{1,3})?)([0-9oO°l|TiI]{2})))re";
    std::string x = Digits(Repaired(Group(wideCnpj, text, 3)));
    if (CheckedCnpj(x) != x) {
        x = Digits(Repaired(Group("(CPF/CNPJ)(.*?)(" + std::string(CpfPattern) + ")", text, 3)));
        if (CheckedCpf(x) != x)
            x = Digits(Repaired(Group(
                R"re((CCM)(.*?)([0-9oO°l|TiI]{1}[.]{1}[0-9oO°l|TiI]{3}[.]{1}[0-9oO°l|TiI]{3}[-][0-9oO°l|TiI]{1}))re", text, 3)));
    }
    guia.Documento = NotAllZero(Trim(x));

    guia.Periodo = MonthEndByPositions(
        Trim(Group("(" + Ocr("Incidência") + ")(.*?)([\\s][" DC "]{2}[\\/][" DC "]{4}[\\s])", text, 3)));
    guia.Vencimento = DateByPositions(Repaired(Group("(" + Ocr("VENCIMENTO") + ")(.*?)(" + DatePattern + ")", text, 3)));
    if (guia.Periodo == 0) guia.Periodo = guia.Vencimento;
    guia.Valor = AmountOfValue(Group(
        Ocr("(Encargos)") + "(.*?)(" + Ocr("Total") + ")(.*?)(" + AmountPattern + ")", text, 5));
    // The incidence line's amount below the total: the total carries additions.
    const Currency incidence = AmountOfValue(
        Group(Ocr("(Incidencia)") + "(.*?)(" + Ocr("Valor") + ")(.*?)(" + AmountPattern + ")", text, 5));
    if (guia.Valor > 0 && incidence > 0 && incidence < guia.Valor) guia.Descricao = "#NB";
}

void ParseDividaAtivaMunicipio(TReconhecimento&, const std::string& text, TGuia& guia) {
    StartGuide(guia, 25);
    const bool saoPaulo = !Whole("(" + Ocr("cidade de sao paulo") + ")", text).empty();
    if (saoPaulo) {
        const std::string label = "(" + Ocr("cod contribuinte") + ")(.*?)(";
        std::string x = Digits(Repaired(Group(label + CnpjPattern + ")", text, 3)));
        if (CheckedCnpj(x) != x) x = CheckedCpf(Digits(Repaired(Group(label + CpfPattern + ")", text, 3))));
        if (x.empty()) x = Digits(Repaired(Group(label + R"re(\b\d\.\d{3}\.\d{3}-\d\b))re", text, 3)));
        guia.Documento = NotAllZero(x);
        guia.Periodo = DateByPositions(Trim(Group("(" + Ocr("Data de emissao") + ")(.*?)(" + DatePattern + ")", text, 3)));
        guia.Vencimento = DateByPositions(Repaired(Group("(" + Ocr("VENCIMENTO") + ")(.*?)(" + DatePattern + ")", text, 3)));
    }
    guia.Valor = AmountOfValue(Group("(" + Ocr("Total a pagar") + ")(.*?)(" + AmountPattern + ")", text, 3));
}
