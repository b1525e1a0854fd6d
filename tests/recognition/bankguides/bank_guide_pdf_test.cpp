// Generated text-layer PDFs of the bank bill, the DARFs and the GNRE through
// the whole engine in guide mode: page-text layout, the guide classifier and
// the kind's parse routine together.
#include <gtest/gtest.h>

#include <mutex>

#include "KivDate.h"
#include "EngineRecord.h"
#include "TestPdf.h"
#include "TestTempDir.h"

namespace {

// One guide as generated PDF pages of text lines, plus the record the engine must return for it.
// cents is the amount in hundredths, and descricao is the exact description text, empty when there
// is none.
struct GuideSample {
    const char* name;
    std::vector<std::vector<std::string>> pages;
    uint8_t kind;
    const char* documento;
    const char* identificacao;
    const char* periodo;   // yyyy-mm-dd
    const char* vencimento;
    int64_t cents;
    const char* descricao;
};

// A function-local static, built on the first call and shared after it. In the three-page DARF the
// codes on pages 2 and 3 must reach the identification, so the engine must read the pages that
// "Página 1 de 3" announces. Maio/2023 is expected as the last day of that month.
const std::vector<GuideSample>& Samples() {
    static const std::vector<GuideSample> s = {
        {"bill",
         {{"BANCO EXEMPLO S.A. | 341-7 | 34191.79001 01043.510047 91020.150008 1 86540000012345",
           "Local de pagamento PAGÁVEL EM QUALQUER BANCO Vencimento 15/03/2023",
           "Beneficiário EMPRESA BENEFICIARIA LTDA 11.222.333/0001-81 Agência/Código do Beneficiário",
           "Data do documento 01/03/2023 Nº documento 123 Espécie DM Aceite N",
           "Uso do banco Carteira 109 Espécie R$ Quantidade Valor (=) Valor do documento 123,45",
           "Instruções: após o vencimento cobrar multa de 2%", "Pagador CLIENTE EXEMPLO CNPJ 12.345.678/0001-95",
           "Nosso número 109/12345678-9 Recibo do pagador Autenticação mecânica"}},
         20, "12345678000195", "11222333000181", "2023-03-01", "2023-03-15", 12345, ""},
        {"social-security darf over three pages",
         {{"MINISTÉRIO DA FAZENDA", "RECEITA FEDERAL DO BRASIL", "Documento de Arrecadação de Receitas Federais",
           "CNPJ Razão Social", "11.222.333/0001-81 EMPRESA EXEMPLO LTDA",
           "Período de Apuração Data de Vencimento Número do Documento", "Maio/2023 20/06/2023 0718",
           "Observações", "Pagar este documento até 20/06/2023 Valor Total do Documento 1.234,56",
           "Composição do Documento de Arrecadação", "Código Denominação Principal Multa Juros Total",
           "1082 CP SEGURADOS - CONTRIBUIÇÃO PREVIDENCIÁRIA 1.000,00", "SENDA v1.0 Página 1 de 3 10/06/2023 10:00",
           "Autenticação Mecânica", "Valor: 1.234,56"},
          {"1099 CP PATRONAL 134,56"},
          {"1138 CP TERCEIROS 100,00"}},
         21, "11222333000181", "DARF_PREV, 1082, 1099, 1138", "2023-05-31", "2023-06-20", 123456, ";"},
        {"domestic darf",
         {{"eSocial - Documento de Arrecadação do eSocial", "Empregador Doméstico",
           "CPF 529.982.247-25 FULANO DE TAL", "Período de Apuração Maio/2023", "Data de Vencimento 07/06/2023",
           "Composição do Documento de Arrecadação", "Código Denominação Principal",
           "Valor Total 1.234,56", "Autenticação Mecânica"}},
         23, "52998224725", "", "2023-05-31", "2023-06-07", 123456, ""},
        {"gnre",
         {{"GNRE - Guia Nacional de Recolhimento de Tributos Estaduais", "UF Favorecida PR Código da Receita 100099",
           "Dados do Contribuinte Emitente",
           "Razão Social EMPRESA EXEMPLO LTDA CNPJ/CPF/Insc. Est.: 11222333000181",
           "Endereço RUA EXEMPLO 100", "Referência: 05/2023", "Data de Vencimento 10/06/2023",
           "Valor Principal 1.234,56", "Reservado à fiscalização microfilme", "UF Origem SP"}},
         24, "11222333000181", "", "2023-05-31", "2023-06-10", 123456, "ESTADO=PR"},
    };
    return s;
}

TEST(BankGuidePdfs, EachGuideIsRecognisedFromItsTextLayerInGuideMode) {
    // Each sample is written to its own file inside the temporary directory that TTestTempDir
    // provides.
    TTestTempDir dir;
    for (const GuideSample& s : Samples()) {
        SCOPED_TRACE(s.name);
        const std::string path = dir.File(std::string(s.name) + ".pdf");
        std::vector<TTestPdfPage> pages;
        // Each inner list of lines becomes one text-layer page, in the same order.
        for (const auto& lines : s.pages) pages.push_back(TextLinesPage(lines));
        WriteTestPdf(path, pages);
        std::mutex lock;
        // The amount goes in as cents times 100, the scale of TGuia::Valor in the parser tests, so
        // 123,45 becomes 1234500.
        ExpectRecordFromTextLayer(
            path, ooGuides,
            {s.kind, s.documento, s.periodo, s.descricao, s.identificacao, s.vencimento, s.cents * 100}, &lock);
    }
}

}  // namespace
