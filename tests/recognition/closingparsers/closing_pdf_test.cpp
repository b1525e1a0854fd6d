// Generated text-layer PDFs of the municipal closing reports through the
// whole engine: page-text layout, classifier (with the movement-report score
// and the last page it hands over) and parse routine together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineRecord.h"
#include "TestPdf.h"
#include "TestTempDir.h"

namespace {

struct ClosingSample {
    int Kind;
    const char* Name;
    std::vector<std::vector<std::string>> Pages;   // lines of each page
    const char* Documento;
    const char* Periodo;   // yyyy-mm-dd
    const char* Descricao;
};

const std::vector<ClosingSample>& Samples() {
    static const std::vector<ClosingSample> s = {
        {47, "closing_term_taken",
         {{"PREFEITURA DE SÃO JOSÉ DO RIO PRETO", "TERMO DE ENCERRAMENTO FISCAL - SERVIÇOS TOMADOS",
           "CNPJ: 11.222.333/0001-81", "Competência: Março de 2024",
           "Procedeu-se NESTA DATA ao encerramento da ESCRITURAÇÃO FISCAL da ATIVIDADE",
           "Documentos: canceladas 0, complementares 0, valor compensado 0,00",
           "Recolhimento válido - Seu IP: 200.123.45.6 em 10/04/2024 às 14:05:09"}},
         "11222333000181", "2024-03-31", "DATA_BAIXA=10/04/2024;HORA_BAIXA=14:05:09;"},
        {48, "closing_term_provided",
         {{"PREFEITURA DE SÃO JOSÉ DO RIO PRETO", "TERMO DE ENCERRAMENTO FISCAL - SERVIÇOS PRESTADOS",
           "CNPJ: 12345678000195", "Competência: Dezembro de 2023",
           "Procedeu-se NESTA DATA ao encerramento da ESCRITURAÇÃO FISCAL da ATIVIDADE",
           "Documentos: canceladas 0, complementares 0, valor compensado 0,00",
           "VALOR DA PRESTAÇÃO: 1.000,00 - TABELA DE PRESTAÇÃO DE SERVIÇOS PRESTADOS",
           "Recolhimento válido - Seu IP: 200.123.45.6 em 10/01/2024 às 09:08:07"}},
         "12345678000195", "2023-12-31", "DATA_BAIXA=10/01/2024;HORA_BAIXA=09:08:07;"},
        // The registration and month stand on page 1; the document counts
        // that make it a movement report stand on the last page.
        {47, "movement_report_taken",
         {{"PREFEITURA DE BOTUCATU", "RELATORIO DE MOVIMENTO DA REST", "Impresso por: contador",
           "SITUACAO: encerrado   REFERENCIA: 03/2024", "STATUS DO MOVIMENTO: fechado",
           "12345 03/2024 PRESTADORES DE SERVIÇOS"},
          {"Página 2"},
          {"DOCUMENTOS EMITIDOS: 10", "DOCUMENTOS CANCELADOS: 0", "DOCUMENTOS REJEITADOS: 0",
           "DOCUMENTOS EM ANALISE: 0"}},
         "12345", "2024-03-31", ""},
    };
    return s;
}

TEST(ClosingPdfs, EachSampleIsRecognisedFromItsTextLayer) {
    TTestTempDir dir;
    for (const ClosingSample& s : Samples()) {
        SCOPED_TRACE(s.Name);
        const std::string path = dir.File(std::string(s.Name) + ".pdf");
        std::vector<TTestPdfPage> pages;
        for (const auto& lines : s.Pages) pages.push_back(TextLinesPage(lines));
        WriteTestPdf(path, pages);
        ExpectRecordFromTextLayer(path, ooDeclarations, {s.Kind, s.Documento, s.Periodo, s.Descricao});
    }
}

}  // namespace
