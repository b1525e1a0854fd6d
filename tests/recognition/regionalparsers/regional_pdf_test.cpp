// Generated text-layer PDFs of the regional declarations through the whole
// engine: page-text layout, classifier (with the GIA-ST state tags and the
// DIEF page 2) and parse routine together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineRecord.h"
#include "TestPdf.h"
#include "TestTempDir.h"

namespace {

// One generated PDF and the record the engine must read from it. Pages holds the lines of each
// page in order, so a sample with two inner vectors, like dief_para, becomes a two-page PDF.
struct RegionalSample {
    // The declaration kind number the record must carry. Every GIA-ST variant shares 41, and the
    // kinds 58 to 69 have one sample each.
    int Kind;
    const char* Name;
    std::vector<std::vector<std::string>> Pages;   // lines of each page
    // The registration number, expected as digits only. For example, "25.123.456-7" gives
    // "251234567", and the CNPJ "1.234.567/0001-95" comes back padded to 14 digits as
    // "01234567000195".
    std::string Documento;
    // The last day of the reference period. "Referência: 03/2024" gives 2024-03-31, and "Ano Base:
    // 2023" gives 2023-12-31.
    std::string Periodo;   // yyyy-mm-dd
    // Semicolon-separated KEY=value pairs. DATA_BAIXA and HORA_BAIXA come from the delivery stamp.
    // RECIBO appears only where the sample expects a receipt number, and ESTADO only for the
    // GIA-ST.
    std::string Descricao;
};

// The transmission receipt of the GIA-ST as most states print it.
RegionalSample GiaStTransmission(const char* name, const std::string& state, const std::string& estado) {
    // The state name appears in the header line and, underscored, in ESTADO: for example "RIO
    // GRANDE DO SUL" and "RIO_GRANDE_DO_SUL". RECIBO takes the TED number 1234567, not the
    // protocol 987654. "Data: 10/04/2024 10:11:12" splits into DATA_BAIXA and HORA_BAIXA.
    return {41,
            name,
            {{"SECRETARIA DE ESTADO DE FAZENDA - " + state, "COMPROVANTE DE TRANSMISSÃO DE ARQUIVO - GIA-ST",
              "Inscrição Estadual: 123456789  Referência: 03/2024", "Protocolo: 987654  TED: 1234567",
              "Chave: A1B2C3", "Data: 10/04/2024 10:11:12"}},
            "123456789",
            "2024-03-31",
            "DATA_BAIXA=10/04/2024;HORA_BAIXA=10:11:12;RECIBO=1234567;ESTADO=" + estado};
}

const std::vector<RegionalSample>& Samples() {
    // The lambda builds the list once, on the first call. The static local keeps the vector, and
    // the reference returned below, alive for the rest of the run.
    static const std::vector<RegionalSample> s = [] {
        std::vector<RegionalSample> v;
        // These six states share the layout that GiaStTransmission prints; only the name and the
        // tag change.
        v.push_back(GiaStTransmission("giast_mg", "MINAS GERAIS", "MINAS_GERAIS"));
        v.push_back(GiaStTransmission("giast_rj", "RIO DE JANEIRO", "RIO_DE_JANEIRO"));
        v.push_back(GiaStTransmission("giast_rs", "RIO GRANDE DO SUL", "RIO_GRANDE_DO_SUL"));
        v.push_back(GiaStTransmission("giast_ba", "BAHIA", "BAHIA"));
        v.push_back(GiaStTransmission("giast_pe", "PERNAMBUCO", "PERNAMBUCO"));
        v.push_back(GiaStTransmission("giast_rn", "RIO GRANDE DO NORTE", "RIO_GRANDE_DO_NORTE"));
        // Paraná has its own layout. The document is the CNPJ digits, and RECIBO keeps the control
        // number with its dashes, "12345678-9-123456".
        v.push_back({41, "giast_pr",
                     {{"GIA-ST - ReceitaPR - CELEPAR - ESTADO DO PARANA",
                       "DECLARACAO DO ICMS SUBSTITUICAO TRIBUTARIA - FECOP A RECOLHER",
                       "arinternet - Número de controle: 12345678-9-123456", "CNPJ: 11.222.333/0001-81",
                       "Referência: 03/2024", "Local e data da entrega: Curitiba, 10/04/2024 10:11:12"}},
                     "11222333000181", "2024-03-31",
                     "DATA_BAIXA=10/04/2024;HORA_BAIXA=10:11:12;RECIBO=12345678-9-123456;ESTADO=PARANA"});
        // Santa Catarina's protocol has no receipt number, so the expected description stops at
        // ESTADO and has no RECIBO key.
        v.push_back({41, "giast_sc",
                     {{"ESTADO DE SANTA CATARINA - SECRETARIA DE ESTADO DA FAZENDA",
                       "DIRETORIA DE ADMINISTRACAO TRIBUTARIA", "GIA ST - PROTOCOLO DE ENTREGA DA DECLARACAO",
                       "Contribuinte: ACME  Inscrição Estadual: 25.123.456-7", "Período: 03/2024",
                       "Data da transmissao: 10/04/2024 10:11:12"}},
                     "251234567", "2024-03-31", "DATA_BAIXA=10/04/2024;HORA_BAIXA=10:11:12;ESTADO=SANTA_CATARINA"});
        // From here on, each kind has a single sample and no ESTADO key.
        v.push_back({58, "dma",
                     {{"DMA - DECLARACAO E APURACAO MENSAL DO ICMS - BAHIA", "CARIMBO DE RECEPCAO - CONTROLE",
                       "Inscrição Estadual: 12345678  Retificadora: NAO", "Mês de Referência: 05/2024",
                       "Protocolo interno: 1234567", "Recepção via Internet em 10/06/2024 08:09:10"}},
                     "12345678", "2024-05-31", "DATA_BAIXA=10/06/2024;HORA_BAIXA=08:09:10;RECIBO=1234567"});
        v.push_back({59, "dam",
                     {{"GOVERNO DO ESTADO DO AMAZONAS - SEFAZ", "RECIBO DE ENTREGA DA DAM - DECLARACAO SIMPLIFICADA",
                       "Sistema de entrega pela Internet", "Inscrição Estadual: 041234567 - ACME LTDA",
                       "Período: 05/2024", "Número do recibo: 12345678", "Entregue em 10/06/2024 às 08:09:10"}},
                     "041234567", "2024-05-31", "DATA_BAIXA=10/06/2024;HORA_BAIXA=08:09:10;RECIBO=12345678"});
        // The municipal registration "12345-6" is expected as "123456". The period is the end of
        // base year 2023, while DATA_BAIXA is the delivery date in 2024.
        v.push_back({60, "dame",
                     {{"PREFEITURA DA ESTANCIA BALNEARIA DE PRAIA GRANDE - SEFIN",
                       "RECIBO DE ENTREGA DAME - DECLARACAO ANUAL - MUNICIPIO", "Inscrição Municipal: 12345-6",
                       "Ano Base: 2023", "Resumo da declaração",
                       "Número do recibo: 0123456789abcdef0123456789abcdef",
                       "Declaração recebida via internet em 15/03/2024 10:11:12", "Nota Control"}},
                     "123456", "2023-12-31",
                     "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;RECIBO=0123456789abcdef0123456789abcdef"});
        // The period comes from the end of the date range, 31/03/2024. Nothing on this page is
        // expected as RECIBO.
        v.push_back({61, "gi_icms",
                     {{"GOVERNO DO ESTADO DO AMAZONAS - SECRETARIA DE ESTADO DA FAZENDA",
                       "GI/ICMS - GUIA DE INFORMACAO DAS OPERACOES INTERESTADUAIS",
                       "Inscrição Estadual: 04.123.456-7", "Data Inicial: 01/03/2024  Data Final: 31/03/2024",
                       "Recebido em 10/04/2024 às 09:10:11"}},
                     "041234567", "2024-03-31", "DATA_BAIXA=10/04/2024;HORA_BAIXA=09:10:11;"});
        // The control number 123 printed on the page is not expected in the description, which
        // ends after HORA_BAIXA.
        v.push_back({62, "dmd",
                     {{"GOVERNO DO ESTADO DA BAHIA - SECRETARIA DA FAZENDA",
                       "DMD - DECLARACAO DE MOVIMENTACAO - NUMERO DE CONTROLE: 123", "Referência: 05/2024",
                       "Inscrição Estadual: 123456789  Município: Salvador", "Emissão: 10/06/2024 08:09:10"}},
                     "123456789", "2024-05-31", "DATA_BAIXA=10/06/2024;HORA_BAIXA=08:09:10;"});
        v.push_back({63, "dif",
                     {{"GOVERNO DO ESTADO DO TOCANTINS - SECRETARIA DA FAZENDA",
                       "SUPERINTENDÊNCIA DE GESTAO TRIBUTARIA", "RECIBO DE ENTREGA DA DIF",
                       "CNPJ: 11.222.333/0001-81", "Ano Base: 2023  Controle: 456",
                       "Data de entrega: 15/03/2024 10:11:12"}},
                     "11222333000181", "2023-12-31", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;"});
        v.push_back({64, "giam",
                     {{"GOVERNO DO ESTADO DO TOCANTINS - SECRETARIA DA FAZENDA", "SUPERINTENDÊNCIA DE GESTAO",
                       "RECIBO DE ENTREGA DA GIAM - APURAÇÃO MENSAL", "CNPJ: 11.222.333/0001-81",
                       "Período: 03/2024", "Observações: nenhuma", "Data de entrega: 15/04/2024 10:11:12"}},
                     "11222333000181", "2024-03-31", "DATA_BAIXA=15/04/2024;HORA_BAIXA=10:11:12;"});
        // The delivery stamp stands on page 2, which the classifier fetches.
        v.push_back({65, "dief_para",
                     {{"SECRETARIA EXECUTIVA DE ESTADO DA FAZENDA DO PARA",
                       "COMPROVANTE DE TRANSMISSAO DE ARQUIVO - DIEF", "Inscrição Estadual: 15.123.456-7",
                       "Período: 03/2024  Tipo de declaração: Normal", "Chave: ABCDEF  Protocolo: 123456"},
                      {"Data de entrega: 10/04/2024 10:11:12"}},
                     "151234567", "2024-03-31", "DATA_BAIXA=10/04/2024;HORA_BAIXA=10:11:12;"});
        // The period is printed run together as "202403" and still gives 2024-03-31. The one-digit
        // CNPJ root is padded to "01234567000195".
        v.push_back({66, "dief_maranhao",
                     {{"SECRETARIA DE ESTADO DA FAZENDA - MARANHÃO", "DIEF - DIS - RECIBO DEFINITIVO DE PROTOCOLO",
                       "RECEPÇÃO E PROCESSAMENTO", "CNPJ: 1.234.567/0001-95",
                       "Período da DIEF: 202403 Tipo de declaração: Normal", "Data de entrega: 10/04/2024 10:11:12"}},
                     "01234567000195", "2024-03-31", "DATA_BAIXA=10/04/2024;HORA_BAIXA=10:11:12;"});
        // "Ano de Competência: 12/2023" gives 2023-12-31. The delivery a month later supplies
        // DATA_BAIXA and HORA_BAIXA.
        v.push_back({69, "dai",
                     {{"PREFEITURA DO MUNICIPIO DE SÃO PAULO - SECRETARIA DA FAZENDA",
                       "RECIBO DA DAI - DECLARAÇÃO DE ATIVIDADES IMOBILIÁRIAS", "CNPJ: 11.222.333/0001-81",
                       "Ano de Competência: 12/2023", "Declaração recebida via internet em 15/01/2024 10:11:12"}},
                     "11222333000181", "2023-12-31", "DATA_BAIXA=15/01/2024;HORA_BAIXA=10:11:12;"});
        return v;
    }();
    return s;
}

// Each sample is written to its own file in dir, named after the sample, and then read back
// through the text layer with the declaration options. SCOPED_TRACE puts the sample's name on any
// failure inside the loop.
TEST(RegionalPdfs, EachSampleIsRecognisedFromItsTextLayer) {
    TTestTempDir dir;
    for (const RegionalSample& s : Samples()) {
        SCOPED_TRACE(s.Name);
        const std::string path = dir.File(std::string(s.Name) + ".pdf");
        std::vector<TTestPdfPage> pages;
        // One PDF page per inner vector, so the order of Pages is the page order of the written
        // file.
        for (const std::vector<std::string>& lines : s.Pages) pages.push_back(TextLinesPage(lines));
        WriteTestPdf(path, pages);
        ExpectRecordFromTextLayer(path, ooDeclarations, {s.Kind, s.Documento, s.Periodo, s.Descricao});
    }
}

}  // namespace
