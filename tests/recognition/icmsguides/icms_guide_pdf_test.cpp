// Generated text-layer PDFs of state ICMS guides through the whole engine in
// guide mode: page-text layout, the guide classifier and the kind's parse
// routine together.
#include <gtest/gtest.h>

#include <mutex>

#include "KivDate.h"
#include "EngineRecord.h"
#include "TestPdf.h"
#include "TestTempDir.h"

namespace {

// One guide sample: the lines written as a single text page, then the record the engine must
// produce from it. Periods and due dates are ISO text. The amount is in cents.
struct GuideSample {
    const char* name;
    std::vector<std::string> lines;
    uint8_t kind;
    const char* documento;
    const char* identificacao;
    const char* periodo;   // yyyy-mm-dd
    const char* vencimento;
    int64_t cents;
};

// Built once on first call and shared by every iteration of the test below. The Rio de Janeiro
// sample has no reference month, so its expected period 2023-01-31 is the end of the month before
// its 10/02/2023 due date. Espírito Santo's receita 138-4 is expected as 1384, without the hyphen.
const std::vector<GuideSample>& Samples() {
    static const std::vector<GuideSample> s = {
        {"rio de janeiro",
         {"GOVERNO DO ESTADO DO RIO DE JANEIRO", "SECRETARIA DE ESTADO DE FAZENDA", "DARJ - DOCUMENTO DE ARRECADAÇÃO",
          "RECEITA ESTADUAL ICMS", "CNPJ 11.222.333/0001-81", "Data de Vencimento 10/02/2023",
          "Total a Pagar 1.234,56"},
         9, "11222333000181", "", "2023-01-31", "2023-02-10", 123456},
        {"mato grosso",
         {"ESTADO DE MATO GROSSO", "SECRETARIA DE ESTADO DE FAZENDA", "DAR - DOCUMENTO DE ARRECADACAO",
          "MODELO 1 SEQUENCIA 2 SELO FISCAL", "CNPJ 11.222.333/0001-81", "Código 1112 ICMS",
          "Período de Referência 05/2023", "Vencto 20/06/2023", "Total 1.234,56"},
         13, "11222333000181", "1112", "2023-05-31", "2023-06-20", 123456},
        {"espirito santo",
         {"DUA - DOCUMENTO UNICO DE ARRECADACAO", "ESPIRITO SANTO SECRETARIA DA FAZENDA", "CNPJ 11.222.333/0001-81",
          "Receita 138-4 ICMS", "Referência 05/2023", "Vencimento 20/06/2023", "Total 1.234,56",
          "INTERNET AUTENTICACAO MECANICA"},
         15, "11222333000181", "1384", "2023-05-31", "2023-06-20", 123456},
    };
    return s;
}

// Each sample gets its own PDF in the temporary directory and runs through guide mode (ooGuides).
// The expected value is cents times 100, so 1.234,56 gives 123456 cents and a record value of
// 12345600. The fourth field is left empty here; the municipal test puts its description in that
// slot.
TEST(IcmsGuidePdfs, EachGuideIsRecognisedFromItsTextLayerInGuideMode) {
    TTestTempDir dir;
    for (const GuideSample& s : Samples()) {
        SCOPED_TRACE(s.name);
        const std::string path = dir.File(std::string(s.name) + ".pdf");
        WriteTestPdf(path, {TextLinesPage(s.lines)});
        // A new mutex for each sample, handed to the check by pointer.
        std::mutex lock;
        ExpectRecordFromTextLayer(
            path, ooGuides, {s.kind, s.documento, s.periodo, {}, s.identificacao, s.vencimento, s.cents * 100},
            &lock);
    }
}

}  // namespace
