// Generated text-layer PDFs of the federal payment guides through the whole
// engine in guide mode: page-text layout, the guide classifier and the kind's
// parse routine together.
#include <gtest/gtest.h>

#include <mutex>

#include "KivDate.h"
#include "EngineRecord.h"
#include "TestPdf.h"
#include "TestTempDir.h"

namespace {

struct GuideSample {
    const char* name;
    std::vector<std::string> lines;
    uint8_t kind;
    const char* documento;
    const char* periodo;      // yyyy-mm-dd
    const char* vencimento;
    int64_t cents;
    const char* descricao;
};

const std::vector<GuideSample>& Samples() {
    static const std::vector<GuideSample> s = {
        {"gps",
         {"MINISTÉRIO DA PREVIDÊNCIA E ASSISTÊNCIA SOCIAL", "GUIA DA PREVIDÊNCIA SOCIAL - GPS",
          "3 - CÓDIGO DE PAGAMENTO 2100", "4 - COMPETÊNCIA 13/2023", "5 - IDENTIFICADOR 11.222.333/0001-81",
          "VENCIMENTO 19/12/2023", "6 - VALOR DO INSS 1.234,56", "9 - VALOR DE OUTRAS ENTIDADES 0,00",
          "11 - TOTAL 1.234,56", "ATENÇÃO: USO EXCLUSIVO DO INSS"},
         1, "11222333000181", "2023-12-01", "2023-12-19", 123456, "GPS13SAL=SIM"},
        {"simples",
         {"Documento de Arrecadação do Simples Nacional", "CNPJ Razão Social", "11.222.333/0001-81 EMPRESA EXEMPLO LTDA",
          "Período de Apuração: Maio/2023", "Vencimento: 20/06/2023", "Observações", "Valor Total do Documento",
          "Valor: 103,00", "Composição do Documento de Arrecadação", "Código Denominação Principal Multa Juros Total",
          "1001 IRPJ - SIMPLES NACIONAL 100,00 2,00 1,00 103,00", "Totais 100,00 2,00 1,00 103,00",
          "Autenticação Mecânica"},
         2, "11222333000181", "2023-05-31", "2023-06-20", 10300, "#NB"},
        {"fgts digital",
         {"GFD - Guia do FGTS Digital", "Empregador CNPJ 12.345.678 EMPRESA EXEMPLO LTDA", "Competência 05/2023",
          "Total Geral 1.000,00", "Pagar este documento até 20/06/2023", "Valor a recolher 1.000,00",
          "Data de geração 10/06/2023", "Total FGTS 1.000,00", "Observações", "PIX COPIA E COLA", "Detalhamento"},
         3, "12345678000195", "2023-05-31", "2023-06-20", 100000, ""},
        {"grrf",
         {"GRRF - GUIA DE RECOLHIMENTO RESCISÓRIO DO FGTS", "CNPJ/CEI 11.222.333/0001-81", "FPAS 515",
          "TRABALHADOR: FULANO DE TAL", "Gerada em 05/06/2023", "VALIDADE = 15/06/2023",
          "TOTAL A RECOLHER 2.345,67", "VALOR A RECEBER"},
         4, "11222333000181", "2023-06-05", "2023-06-15", 234567, ""},
        {"darf",
         {"MINISTÉRIO DA FAZENDA", "SECRETARIA DA RECEITA FEDERAL DO BRASIL",
          "Documento de Arrecadação de Receitas Federais - DARF", "02 PERÍODO DE APURAÇÃO 30/04/2023",
          "03 NÚMERO DO CPF OU CNPJ 11.222.333/0001-81", "04 CÓDIGO DA RECEITA 0561", "05 NÚMERO DE REFERÊNCIA",
          "06 DATA DE VENCIMENTO 19/05/2023", "07 VALOR DO PRINCIPAL 1.500,00", "10 VALOR TOTAL 1.500,00",
          "ATENÇÃO: é vedado o recolhimento em nome de sócio", "APROVADO PELA IN RFB"},
         5, "11222333000181", "2023-04-30", "2023-05-19", 150000, "PROLABORE=SIM"},
    };
    return s;
}

TEST(FederalGuidePdfs, EachGuideIsRecognisedFromItsTextLayerInGuideMode) {
    TTestTempDir dir;
    for (const GuideSample& s : Samples()) {
        SCOPED_TRACE(s.name);
        const std::string path = dir.File(std::string(s.name) + ".pdf");
        WriteTestPdf(path, {TextLinesPage(s.lines)});
        std::mutex lock;
        ExpectRecordFromTextLayer(path, ooGuides,
                                  {s.kind, s.documento, s.periodo, s.descricao, {}, s.vencimento, s.cents * 100},
                                  &lock);
    }
}

}  // namespace
