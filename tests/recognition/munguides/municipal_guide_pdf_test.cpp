// Generated text-layer PDFs of municipal payment guides through the whole
// engine in guide mode: page-text layout, the guide classifier and the kind's
// parse routine together.
#include <gtest/gtest.h>

#include <mutex>

#include "KivDate.h"
#include "EngineRecord.h"
#include "TestPdf.h"
#include "TestTempDir.h"

namespace {

// Like the ICMS sample, but with an expected description in place of an identification code.
struct GuideSample {
    const char* name;
    std::vector<std::string> lines;
    uint8_t kind;
    const char* documento;
    const char* periodo;   // yyyy-mm-dd
    const char* vencimento;
    int64_t cents;
    const char* descricao;
};

// Guarulhos expects the period from its issue date 15/03/2023 and the GUARULHOS_ISS_FIXO=SIM
// description. Belo Horizonte prints two due dates, and the later one, 15/06/2023, is expected.
// Contagem (kind 17) keeps the CNPJ punctuation. The São Paulo debt guide (kind 25) takes its
// period from the issue date 05/04/2023.
const std::vector<GuideSample>& Samples() {
    static const std::vector<GuideSample> s = {
        {"iss guarulhos",
         {"PREFEITURA DE GUARULHOS", "SECRETARIA MUNICIPAL DA RECEITA", "DOCUMENTO DE ARRECADAÇÃO MUNICIPAL",
          "ISS FIXO - CONTRIBUINTE", "INSCRIÇÃO MUNICIPAL 123456", "PREFEITURA EMISSÃO 15/03/2023",
          "PREFEITURA VENCIMENTO 10/04/2023", "Desconto 1.234,56", "GUIA DE RECOLHIMENTO"},
         6, "123456", "2023-03-15", "2023-04-10", 123456, "GUARULHOS_ISS_FIXO=SIM"},
        {"tflf belo horizonte",
         {"PREFEITURA DE BELO HORIZONTE", "SMAAR - GETM", "TFLF - TAXA DE FISCALIZAÇÃO DE LOCALIZAÇÃO E FUNCIONAMENTO",
          "CNPJ 11.222.333/0001-81", "REFERÊNCIA 05/2023", "VENCIMENTO: 10/06/2023", "VENCIMENTO: 15/06/2023",
          "TOTAL A PAGAR 1.234,56"},
         16, "11222333000181", "2023-05-31", "2023-06-15", 123456, ""},
        {"tflf contagem",
         {"PREFEITURA MUNICIPAL DE CONTAGEM - MG", "SECRETARIA MUNICIPAL DE FAZENDA", "GUIA DE TRIBUTOS MUNICIPAIS",
          "EMITIDA EM 01/06/2023", "CNPJ 11.222.333/0001-81", "RECEITA TFLF 2023 VENCIMENTO 30/06/2023 VALOR 1.234,56"},
         17, "11.222.333/0001-81", "2023-06-01", "2023-06-30", 123456, ""},
        {"divida ativa sao paulo",
         {"PREFEITURA DA CIDADE DE SÃO PAULO", "PROCURADORIA GERAL DO MUNICÍPIO", "DAMSP - DÍVIDA ATIVA",
          "Documento de Arrecadação do Municipio", "Cod Contribuinte 11.222.333/0001-81", "Data de emissão 05/04/2023",
          "VENCIMENTO 30/04/2023", "VALOR PRINCIPAL 1.000,00", "Total a pagar 1.234,56"},
         25, "11222333000181", "2023-04-05", "2023-04-30", 123456, ""},
    };
    return s;
}

// Each sample becomes one PDF in guide mode. The description goes in the fourth expected field,
// and the identification slot is left empty. The value is cents times 100.
TEST(MunicipalGuidePdfs, EachGuideIsRecognisedFromItsTextLayerInGuideMode) {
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
