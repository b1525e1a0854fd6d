// Generated text-layer PDFs of the state and municipal declarations through
// the whole engine: page-text layout, classifier (with its city tags) and
// parse routine together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineRecord.h"
#include "TestPdf.h"
#include "TestTempDir.h"

namespace {

// One case of the table. Kind is the expected TipoGuia, Name names both the PDF file and the
// failure trace, and Lines become the page's text lines in order. The three strings are compared
// exactly with the record, so Documento keeps the punctuation each parser gives (destda keeps
// "11.222.333/0001-81", dipam_sao_paulo strips it to digits).
struct StateSample {
    int Kind;
    const char* Name;
    std::vector<std::string> Lines;
    const char* Documento;
    const char* Periodo;   // yyyy-mm-dd
    const char* Descricao;
};

// The table is built once, on the first call, and is returned by reference.
const std::vector<StateSample>& Samples() {
    // Periodo is the last day of the reference period. "MAI/2024" gives 2024-05-31, "FEV/2024"
    // gives 2024-02-29 (a leap year), and "Ano Base 2023" or "01/2023 a 12/2023" gives 2023-12-31.
    // "01/2024 e 02/2024" takes the later month. Dates in other forms end up as dd/mm/yyyy in
    // Descricao: "15 ABR 2024" and "2024-04-15" both give 15/04/2024. The three kind 42 cases
    // differ only in their MUNICIPIO value. dapi and des_rondonopolis expect no RECIBO and a
    // trailing ";", and itaquaquecetuba expects only its city tag.
    static const std::vector<StateSample> s = {
        {38, "destda",
         {"SEDIF - SISTEMA DE DECLARAÇÕES DIGITAIS", "DeSTDA - RECIBO DE ENTREGA",
          "Software de leiaute da declaração - Contabilista responsável", "CNPJ: 11.222.333/0001-81",
          "Período: MAI/2024 ", "Chancela eletrônica gerada em 10/06/2024 às 10:11:12", "Recibo: 2024/123456",
          "Protocolo de entrega - e-Fisco"},
         "11.222.333/0001-81", "2024-05-31", "DATA_BAIXA=10/06/2024;HORA_BAIXA=10:11:12;RECIBO=2024/123456"},
        {39, "dime",
         {"ESTADO DE SANTA CATARINA - SECRETARIA DE ESTADO DA FAZENDA",
          "DIRETORIA DE ADMINISTRACAO TRIBUTARIA - DIAT", "RECEPCAO DA DIME - ICMS", "Situação: ACEITA - DECLARACAO OK",
          "Inscrição Estadual: 25.123.456-7", "Período de Referência: 04/2024",
          "Protocolo: 123456789 Data de recepção: 10/05/2024 08:09:10"},
         "251234567", "2024-04-30", "DATA_BAIXA=10/05/2024;HORA_BAIXA=08:09:10;RECIBO=123456789"},
        {40, "gia",
         {"NOVA GIA - Versão 4.0.0 - SÃO PAULO", "RECIBO DE ENVIO", "IE: 123.456.789.012 ",
          "Referência: 202403 Chave: 1A2B3C", "Protocolo: 1234567890 Arquivo enviado: SIM",
          "Enviado em 15 ABR 2024 às 10:11:12", "IMPORTANTE: artigo 225 do decreto 45.490 (RICMS) - ICMS"},
         "123.456.789.012", "2024-03-31", "DATA_BAIXA=15/04/2024;HORA_BAIXA=10:11:12;RECIBO=1234567890"},
        {42, "dipam_sao_paulo",
         {"PREFEITURA DO MUNICÍPIO DE SÃO PAULO - SECRETARIA DA FAZENDA",
          "COMPROVANTE DE RECEBIMENTO DE ARQUIVOS DE GIAS - DIPAM", "CNPJ: 11.222.333/0001-81",
          "Referente aos meses: FEV/2024 ", "Agradecemos a sua colaboração. Em 10/03/2024 às 10:11:12",
          "recebemos os arquivos relacionados.", "Comprovante número: 1234567890"},
         "11222333000181", "2024-02-29", "DATA_BAIXA=10/03/2024;HORA_BAIXA=10:11:12;RECIBO=1234567890;MUNICIPIO=SAO PAULO"},
        {42, "dipam_guarulhos",
         {"CERTIFICADO DE REMESSA - DIPAM", "Tipo: NORMAL  Lote: 123", "Valor adicionado - Inscrição estadual",
          "Razão social: ACME LTDA  CNPJ: 12.345.678/0001", "Referência: 03/2024",
          "Emitido - Data: 2024-04-15 10:11:12 - IP 200.100.50.25",
          "Autenticação: 0123456789abcdef0123456789abcdef"},
         "12345678000195", "2024-03-31",
         "DATA_BAIXA=15/04/2024;HORA_BAIXA=10:11:12;RECIBO=0123456789abcdef0123456789abcdef;MUNICIPIO=GUARULHOS"},
        {42, "dipam_itaquaquecetuba",
         {"PREFEITURA MUNICIPAL DE ITAQUAQUECETUBA", "DIVISÃO DE FISCALIZAÇÃO E CONTROLE - BASE FISCAL",
          "PROTOCOLO DE ENTREGA DE DOCUMENTOS - DIPAM", "Transmissao pela internet",
          "Inscrição: 123.456.789.012", "Competências: 01/2024 e 02/2024"},
         "123456789012", "2024-02-29", "MUNICIPIO=ITAQUAQUECETUBA"},
        {43, "declan",
         {"DECLAN-IPM - DECLARAÇÃO ANUAL", "Identificação do declarante", "Inscrição Estadual: 12.345.678",
          "Ano Base da Declaração: 2023", "Protocolo de entrega da declaração definitivo: 987654321",
          "Data da entrega: 15/03/2024 10:11:12"},
         "12.345.678", "2023-12-31", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;RECIBO=987654321"},
        {44, "dapi",
         {"SECRETARIA DE ESTADO DE FAZENDA DE MINAS GERAIS - SIARE",
          "DAPI - DECLARAÇÃO DE APURAÇÃO E INFORMAÇÃO DO ICMS", "CNPJ: 11.222.333/0001-81",
          "Período de Referência: 01/04/2024 a 30/04/2024", "Data da Transmissão: 10/05/2024 Hora: 08:09:10",
          "Recibo - Protocolo"},
         "11222333000181", "2024-04-30", "DATA_BAIXA=10/05/2024;HORA_BAIXA=08:09:10;"},
        {45, "des_belo_horizonte",
         {"PREFEITURA DE BELO HORIZONTE - SMFA - SUREM - DFAT - BH",
          "DES - Identificação do declarante", "CNPJ: 11.222.333/0001-81", "Competência: Março/2024",
          "Serviços prestados - Resumo - Observações", "Protocolo: 20240012345 Versão 1",
          "Data de entrega: 10/04/2024 11:12:13"},
         "11222333000181", "2024-03-31", "DATA_BAIXA=10/04/2024;HORA_BAIXA=11:12:13;RECIBO=20240012345"},
        {45, "des_barueri",
         {"PREFEITURA MUNICIPAL DE BARUERI - SECRETARIA DE FINANÇAS",
          "DECLARAÇÃO ELETRÔNICA DE SERVIÇOS - ISSQN DEVIDO", "Identificação do declarante",
          "CNPJ: 11.222.333/0001-81", "Competência: Abril/2024", "Protocolo: 123456/2024",
          "Data de emissão: 05/05/2024 09:00:00"},
         "11222333000181", "2024-04-30", "DATA_BAIXA=05/05/2024;HORA_BAIXA=09:00:00;RECIBO=123456/2024"},
        {45, "des_rondonopolis",
         {"PREFEITURA MUNICIPAL DE RONDONOPOLIS - MATO GROSSO", "DETALHAMENTO DO ENCERRAMENTO MENSAL",
          "Resumo com serviços intermediados", "Cadastro Econômico: 11.222.333/0001-81", "Competência: 3/2024",
          "Encerrada em 10/04/2024 às 15:16:17"},
         "11222333000181", "2024-03-31", "DATA_BAIXA=10/04/2024;HORA_BAIXA=15:16:17;"},
        {46, "vaf",
         {"RECIBO DE TRANSMISSÃO - VAF - MINAS GERAIS", "Declaração do valor adicionado fiscal - RICMS/96",
          "Inscrição Estadual: 062.123456.00-12", "Período de referência: 01/2023 a 12/2023",
          "Data e hora da transmissão: 15/03/2024 10:11:12", "Número do recibo: 123.456.789.012-3",
          "Protocolo expedido na hipótese prevista"},
         "0621234560012", "2023-12-31", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;RECIBO=123.456.789.012-3"},
    };
    return s;
}

// Each sample is written to its own one-page PDF and sent through the full engine with declaration
// options.
TEST(StatePdfs, EachSampleIsRecognisedFromItsTextLayer) {
    TTestTempDir dir;
    for (const StateSample& s : Samples()) {
        // Failures name the sample, and EXPECT failures let the loop go on to the remaining
        // samples.
        SCOPED_TRACE(s.Name);
        // File names come from Name, so two samples with the same Name would write the same file.
        const std::string path = dir.File(std::string(s.Name) + ".pdf");
        WriteTestPdf(path, {TextLinesPage(s.Lines)});
        // Identificacao, Vencimento and Valor are left unset, so they are not compared. Descricao
        // is always given, so the whole list must match, and the helper also checks that no OCR
        // ran.
        ExpectRecordFromTextLayer(path, ooDeclarations, {s.Kind, s.Documento, s.Periodo, s.Descricao});
    }
}

}  // namespace
