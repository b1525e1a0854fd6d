// Generated SEFIP PDFs through the whole engine: page-text layout, the
// classifier's two list scores, the parse routine's own reads of further
// pages and the completeness check that spares the OCR pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KivDate.h"
#include "TestPdf.h"
#include "TestTempDir.h"
#include "engine/Reconhecimento.h"

namespace {

using Lines = std::vector<std::string>;

// A 48-character protocol code; the expected description carries it after RECIBO=.
const char* const Code48 = "ABCDEFGHJKMNPQRSUVWXYZABCDEFGHJKMNPQRSUVWXYZ2468";

// Receipt page. Its storage stamp, 15/01/2020 at 14:15:16, is what DATA_BAIXA and HORA_BAIXA must
// repeat, and its CNPJ comes back as the 14 digits alone.
Lines ReceiptPage(const std::string& control, const std::string& competence) {
    return {"CAIXA ECONÔMICA FEDERAL",
            "CONECTIVIDADE SOCIAL - PROTOCOLO DE ENVIO DE ARQUIVOS",
            "O arquivo foi recebido e armazenado devidamente, sem ocorrências impeditivas.",
            "Procuração eletrônica: não",
            "CNPJ: 11.222.333/0001-81",
            "Competência: " + competence,
            "NRA: " + control,
            "Seu arquivo foi armazenado em 15/01/2020 às 14:15:16",
            std::string("Protocolo do arquivo: ") + Code48};
}

Lines ReportPage(const std::string& control, const std::string& competence) {
    return {"MINISTÉRIO DO TRABALHO E EMPREGO - MTE",
            "SEFIP - RELAÇÃO DE TRABALHADORES CONSTANTES NO ARQUIVO - Pág: 1",
            "Empresa: ACME COMÉRCIO LTDA - Inscrição: 11.222.333/0001-81",
            "COD GPS: 2100 - FPAS: 515 - Competência: " + competence,
            "Nº Controle: " + control,
            "Tabelas: INSS 2019"};
}

// A page with neither control number, used to push the report further from page 1.
Lines FillerPage() { return {"Relação de trabalhadores", "Nome do trabalhador - PIS - remuneração"}; }

// Kind 0 with empty strings is the expectation for a file left unrecognized.
struct FileCase {
    const char* Name;
    std::vector<Lines> Pages;
    int Kind;
    const char* Periodo;   // yyyy-mm-dd
    std::string Descricao;
};

TEST(SefipFiles, ThroughTheEngine) {
    // The receipt's and the report's forms of one control number; the report's has a hyphen before
    // its last digit. Pairing these gives kind 50, while other_file pairs the receipt with a
    // different report number and expects nothing.
    const std::string rc = "nZ1mQk8HxgV00002", rp = "nZ1mQk8HxgV0000-2";
    const std::string params = std::string("DATA_BAIXA=15/01/2020;HORA_BAIXA=14:15:16;RECIBO=") + Code48;
    // thirteenth keeps the period 2019-12-31 for competence 13/2019 and prefixes 13=SIM;
    // report_first puts the report on page 1 and the receipt after it.
    const FileCase cases[] = {
        {"receipt_first.pdf", {ReceiptPage(rc, "12/2019"), FillerPage(), ReportPage(rp, "12/2019")}, 50, "2019-12-31",
         params},
        {"thirteenth.pdf", {ReceiptPage(rc, "13/2019"), FillerPage(), FillerPage(), ReportPage(rp, "13/2019")}, 50,
         "2019-12-31", "13=SIM;" + params},
        {"report_first.pdf", {ReportPage(rp, "12/2019"), ReceiptPage(rc, "12/2019")}, 50, "2019-12-31", params},
        {"other_file.pdf", {ReceiptPage(rc, "12/2019"), FillerPage(), ReportPage("BcDfGhJpSuW0000-9", "12/2019")}, 0,
         "", ""},
    };
    TTestTempDir dir;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.File(c.Name);
        std::vector<TTestPdfPage> pages;
        for (const Lines& l : c.Pages) pages.push_back(TextLinesPage(l));
        WriteTestPdf(path, pages);
        TReconhecimento e(path);
        e.SetOptions(ooDeclarations);
        e.Execute();
        // The kind-50 score is printed so that a classification miss can be told from a parse
        // miss.
        EXPECT_EQ(e.Guia.TipoGuia, c.Kind) << "score " << e.Scores[50];
        EXPECT_EQ(e.Guia.Documento, c.Kind ? "11222333000181" : "");
        // A Periodo of 0 means unset and is compared as an empty string.
        EXPECT_EQ(e.Guia.Periodo == 0 ? std::string() : FormatDateTime("yyyy-mm-dd", e.Guia.Periodo), c.Periodo);
        EXPECT_EQ(e.Guia.Descricao, c.Descricao);
        if (c.Kind) {
            EXPECT_TRUE(e.DeclarationComplete(e.Guia));
            // A text the declaration check finds complete must leave OcrEngine at 0.
            EXPECT_EQ(e.OcrEngine, 0) << "a complete text runs no OCR";
        }
    }
}

}  // namespace
