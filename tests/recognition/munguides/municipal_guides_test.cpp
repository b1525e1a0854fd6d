// Parse routines of the municipal payment guides (the ISS guides of many
// cities, the fee guides of Belo Horizonte, Contagem and São Paulo, the
// São Paulo debt guide) on synthetic page texts: Windows-1252, CR LF lines.
#include <gtest/gtest.h>

#include <memory>

#include "FakePageSource.h"
#include "KivDate.h"
#include "engine/Reconhecimento.h"

namespace {

// Zero dates become "", so an empty expected date means the routine set none.
std::string DateText(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("dd/mm/yyyy", d); }

// The engine lives only inside Parse, so its ForceLumetra flag is copied out next to the record
// before the engine goes away.
struct Parsed {
    TGuia guia;
    bool forceLumetra = false;
};

// Builds a new engine per call with an empty fake page source and the requested OCR engine. It
// presets every checked field with stale values so that empty or zero expectations prove the
// routine cleared them.
Parsed Parse(uint8_t kind, const std::string& text, uint8_t ocrEngine = oeNone) {
    TReconhecimento e("/nonexistent/guide.pdf");
    e.PageSource = std::make_shared<TFakePageSource>();
    e.OcrEngine = ocrEngine;
    Parsed p;
    p.guia.Documento = "old";   // stale values that the routine must clear
    p.guia.Identificacao = "old";
    p.guia.Descricao = "old";
    p.guia.Periodo = 1;
    p.guia.Vencimento = 1;
    p.guia.Valor = 5;
    ParseRoutineOf(kind)(e, text, p.guia);
    p.forceLumetra = e.ForceLumetra;
    return p;
}

// Unlike the ICMS cases, the engine has no default, so each case names its own.
struct GuideCase {
    const char* name;
    uint8_t kind;
    const char* text;
    uint8_t ocrEngine;
    const char* documento;
    const char* periodo;   // dd/mm/yyyy, "" for 0
    const char* vencimento;
    int64_t cents;
    const char* descricao;
};

// Identificacao and CodigoPagamento are expected empty for every municipal case, whatever the
// kind.
void Check(const GuideCase& c) {
    SCOPED_TRACE(c.name);
    const Parsed p = Parse(c.kind, c.text, c.ocrEngine);
    EXPECT_EQ(p.guia.TipoGuia, c.kind);
    EXPECT_EQ(p.guia.Documento, c.documento);
    EXPECT_EQ(p.guia.Identificacao, "");
    EXPECT_EQ(p.guia.CodigoPagamento, "");
    EXPECT_EQ(DateText(p.guia.Periodo), c.periodo);
    EXPECT_EQ(DateText(p.guia.Vencimento), c.vencimento);
    EXPECT_EQ(p.guia.Valor, c.cents * 100);
    EXPECT_EQ(p.guia.Descricao, c.descricao);
}

// ---- kind 6, ISS ----
#define SAO_PAULO                                                                                      \
    "PREFEITURA DO MUNICIPIO DE SÃO PAULO\r\nSECRETARIA MUNICIPAL DA FAZENDA\r\n"                     \
    "CNPJ 11.222.333/0001-81\r\nINCIDÊNCIA MAI/2021 \r\nDATA DE VENCIMENTO 10/06/2021\r\n"           \
    "OUTRAS INFORMAÇÕES CÓDIGO DE SERVIÇO 09999\r\nVIA DO CONTRIBUINTE\r\n1.234,56\r\nVIA DO BANCO\r\n"
// A registration of zeros ("0000") is expected to give an empty document. The period comes from
// the PREFEITURA date 15/03/2021, not from a reference month.
#define GUARULHOS(doc)                                                                                 \
    "PREFEITURA DE GUARULHOS\r\nISS FIXO ANUAL\r\nINSCRIÇÃO MUNICIPAL " doc "\r\nPREFEITURA 15/03/2021\r\n" \
    "PREFEITURA - VENCIMENTO 10/04/2021\r\nDesconto 1.234,56 \r\n"
// The competence month may lack its leading zero: 5/2021 gives 31/05/2021. The vencimento line
// holds two dates, and the second, 15/06/2021, is expected.
#define CONTAGEM(doc, compet)                                                                          \
    "PREFEITURA MUNICIPAL DE CONTAGEM\r\n" doc "\r\n05 - COMPETÊNCIA\r\n" compet "\r\n"                \
    "08 - VENCIMENTO 10/06/2021 15/06/2021\r\n18 - TOTAL 1.234,56 \r\n"                                \
    "AUTENTICAÇÃO MECÂNICA\r\nTOMADOR\r\nContagem\r\n"
// The number after the authentication label is the payer. Twelve digits are padded with leading
// zeros to a 14-digit CNPJ (000000000191 becomes 00000000000191). Eleven digits are kept as a CPF.
// Of the two payer due dates, the later printed line (10/06/2021) is expected.
#define DOC_ARRECADACAO(number)                                                                        \
    "Documento de Arrecadação\r\nInscrição 123456 Modalidade: Tomador\r\nAutenticação mecanica "       \
    number " modalidade\r\nCompetencia 05/2021Vencimento\r\nPagador Vencimento 30/06/2021\r\n"          \
    "Pagador Vencimento 10/06/2021\r\nValor Total 2.500,00 \r\n"
// A CPF and an issue date with no recognised city layout. The period falls to the end of the month
// before the issue date (31/03/2021), and the due date to the issue date itself (05/04/2021).
#define NO_LAYOUT(lines) "PREFEITURA MUNICIPAL DE ALGUMA CIDADE\r\nCPF 123.456.789-09\r\nEMISSÃO 05/04/2021\r\n" lines

// In the Osasco-plus-Rio case, COMP 13/2021 is no valid month, so period, due date and amount all
// stay empty or zero. Rio's "1. 234 ,56" and Belo Horizonte's "1 234, 5" are read with their
// blanks removed, giving 123456 and 123450 cents. 21.474.836,48 is 2147483648 cents, one past the
// largest signed 32-bit value. Mairiporã with the tax office's address keeps the CNPJ punctuation
// and takes the second due date; without it, digits only and the first date. Atibaia takes the
// second amount, 99,90.
const GuideCase kIssCases[] = {
    {"sao paulo from the text layer asks for the second ocr program", 6, SAO_PAULO, oeNone, "", "31/05/2021",
     "10/06/2021", 123456, "RETIDO=SIM"},
    {"sao paulo from the second ocr program", 6, SAO_PAULO, oeLumetra, "11222333000181", "31/05/2021", "10/06/2021",
     123456, "RETIDO=SIM"},
    {"guarulhos fixed iss", 6, GUARULHOS("123456"), oeNone, "123456", "15/03/2021", "10/04/2021", 123456,
     "GUARULHOS_ISS_FIXO=SIM"},
    {"guarulhos registration of zeros names nobody", 6, GUARULHOS("0000"), oeNone, "", "15/03/2021", "10/04/2021",
     123456, "GUARULHOS_ISS_FIXO=SIM"},
    {"contagem month written without its leading zero", 6, CONTAGEM("CNPJ 11.222.333/0001-81", "5/2021"), oeNone,
     "11222333000181", "31/05/2021", "15/06/2021", 123456, "RETIDO=SIM"},
    {"contagem wrong check digits fall to the cpf", 6,
     CONTAGEM("CNPJ 11.222.333/0001-82 CPF 123.456.789-09", "12/2021"), oeNone, "12345678909", "31/12/2021",
     "15/06/2021", 123456, "RETIDO=SIM"},
    {"documento de arrecadacao, twelve digits padded to a cnpj", 6, DOC_ARRECADACAO("000000000191"), oeNone,
     "00000000000191", "31/05/2021", "10/06/2021", 250000, "RETIDO=SIM"},
    {"documento de arrecadacao, eleven digits of a cpf", 6, DOC_ARRECADACAO("12345678909"), oeNone, "12345678909",
     "31/05/2021", "10/06/2021", 250000, "RETIDO=SIM"},
    {"florianopolis period from the month before the first date", 6,
     "PREFEITURA DE FLORIANÓPOLIS\r\nDATM - DOCUMENTO DE ARRECADAÇÃO\r\nCPF 123.456.789-09\r\n"
     "Emissão 05/04/2021\r\nVencimento 20/04/2021\r\nTotal 321,00 \r\n",
     oeNone, "12345678909", "31/03/2021", "20/04/2021", 32100, ""},
    {"rio block overrides a period osasco found", 6,
     "MUNICIPIO DE OSASCO\r\nRIO DE JANEIRO\r\nCNPJ/CPF 11.222.333/0001-81\r\nVENCIMENTO PARCELA 04/2021\r\n"
     "COMP 13/2021 VALOR\r\n",
     oeNone, "11222333000181", "", "", 0, ""},
    {"rio period from the second month after its label", 6,
     "PREFEITURA DA CIDADE DO RIO DE JANEIRO\r\nCNPJ 11.222.333/0001-81\r\nCOMP 05/2021 06/2021 VALOR\r\n"
     "VENCIMENTO 10/07/2021\r\nTOTAL 1. 234 ,56 AUTENTICAÇÃO\r\n",
     oeNone, "11222333000181", "30/06/2021", "10/07/2021", 123456, ""},
    {"belo horizonte amount read with the blanks removed", 6,
     "PREFEITURA DE BELO HORIZONTE\r\nCPF 123.456.789-09\r\nCompetência 05/2021\r\nDRAM\r\n"
     "VENCIMENTO 10/06/2021\r\nTOTAL 1 234, 5 AUTENTICAÇÃO\r\nISSQN Retido Inscrição Municipal\r\n",
     oeNone, "12345678909", "31/05/2021", "10/06/2021", 123450, "RETIDO=SIM"},
    {"no known layout takes the amount after encargos", 6, NO_LAYOUT("ENCARGOS 12,50 \r\n2,00\r\nVIA\r\n"), oeNone,
     "12345678909", "31/03/2021", "05/04/2021", 1250, ""},
    {"encargos of zero take the amount alone before via", 6, NO_LAYOUT("ENCARGOS 0,00 \r\n2,00\r\nVIA\r\n"), oeNone,
     "12345678909", "31/03/2021", "05/04/2021", 200, ""},
    {"else the first amount of the text, one decimal read as tenths", 6, NO_LAYOUT("VALOR 12,5 \r\n"), oeNone,
     "12345678909", "31/03/2021", "05/04/2021", 1250, ""},
    {"amount beyond 32 bits of cents", 6, NO_LAYOUT("ENCARGOS 21.474.836,48 \r\n"), oeNone, "12345678909",
     "31/03/2021", "05/04/2021", 2147483648LL, ""},
    {"taxpayer of zeros names nobody", 6,
     "PREFEITURA MUNICIPAL\r\nCPF 000.000.000-00\r\nEMISSÃO 05/04/2021\r\nENCARGOS 1,00 \r\n", oeNone, "",
     "31/03/2021", "05/04/2021", 100, ""},
    {"mairipora", 6,
     "PREFEITURA DE MAIRIPORÃ\r\nnfe@mairipora.sp.gov.br MAIRIPORÃ - SP\r\nContribuinte CNPJ 11.222.333/0001-81\r\n"
     "Ref. 05/2021\r\nVencimento da guia 20/06/2021\r\nVencimento da guia 21/06/2021\r\nVALOR A PAGAR 77,70 \r\n",
     oeNone, "11.222.333/0001-81", "31/05/2021", "21/06/2021", 7770, ""},
    {"mairipora without the tax office's address is no mairipora layout", 6,
     "PREFEITURA DE MAIRIPORÃ\r\nMAIRIPORÃ - SP\r\nContribuinte CNPJ 11.222.333/0001-81\r\n"
     "Ref. 05/2021\r\nVencimento da guia 20/06/2021\r\nVencimento da guia 21/06/2021\r\nVALOR A PAGAR 77,70 \r\n",
     oeNone, "11222333000181", "31/05/2021", "20/06/2021", 7770, ""},
    {"giss online", 6,
     "PREFEITURA MUNICIPAL\r\nGISS ONLINE\r\nINSCRIÇÃO MUNICIPAL 98765\r\nCOMPETÊNCIA 05/2021\r\n"
     "EMISSÃO 01/06/2021 VENCIMENTO 10/06/2021\r\nTOTAL A PAGAR 1.234,56 AUTENTICAÇÃO MECÂNICA\r\nTOMADOR\r\n"
     "GISS ONLINE\r\n",
     oeNone, "98765", "31/05/2021", "10/06/2021", 123456, "RETIDO=SIM"},
    {"santana de parnaiba, month by name", 6,
     "PREFEITURA DO MUNICIPIO DE SANTANA DE PARNAIBA\r\nImposto Sobre Serviços - TOMADOR\r\n"
     "Inscrição 1234 CNPJ 11.222.333/0001-81\r\nPeriodo Incidência Maio/2021\r\n"
     "Incidência 05/2021 VENCIMENTO 10/06/2021\r\nIncidência 05/2021 VENCIMENTO 12/06/2021\r\n"
     "VALOR DO DOCMENTO 456,78 \r\n",
     oeNone, "11.222.333/0001-81", "31/05/2021", "12/06/2021", 45678, "RETIDO=SIM"},
    {"atibaia, month by abbreviation and the second amount", 6,
     "PREFEITURA DA ESTANCIA DE ATIBAIA\r\nvalor cobrado CNPJ 11.222.333/0001-81\r\nCompetencia MAR/2021\r\n"
     "local de pagamento VENCIMENTO 01/04/2021\r\nlocal de pagamento VENCIMENTO 15/04/2021\r\n"
     "VALOR DO DOCUMENTO 10,00 99,90 instruções\r\n",
     oeNone, "11.222.333/0001-81", "31/03/2021", "15/04/2021", 9990, ""},
    {"sao jose dos campos registration", 6,
     "PREFEITURA DE SÃO JOSÉ DOS CAMPOS\r\nREF: 05/2021 IM: 123456\r\nEMITENTE VENCIMENTO 01/06/2021\r\n"
     "EMITENTE VENCIMENTO 20/06/2021\r\nVALOR TOTAL 1.000,00 \r\n",
     oeNone, "123456", "31/05/2021", "20/06/2021", 100000, ""},
    {"maua", 6,
     "Municipio De Maua\r\nDARM - MAUA\r\nAutenticação mecanica pagador 11222333000181\r\n"
     "natureza 05/2021Vencimento\r\npagador vencimento 01/06/2021\r\npagador vencimento 10/06/2021\r\n"
     "VALOR DO DOCUMENTO 250,00 \r\nModalidade TOMADOR\r\n",
     oeNone, "11222333000181", "31/05/2021", "10/06/2021", 25000, "RETIDO=SIM"},
    {"osasco", 6,
     "PREFEITURA DO MUNICIPIO DE OSASCO\r\nCNPJ/CPF 11.222.333/0001-81\r\n"
     "TIPO DAM ISS 01/06/2021 20/06/2021 BASE DE CALCULO\r\nVENCIMENTO PARCELA 5/2021\r\n"
     "Valor a Recolher 1.234,56 ISSQN\r\n",
     oeNone, "11222333000181", "31/05/2021", "20/06/2021", 123456, ""},
    {"brumadinho", 6,
     "PREFEITURA DE BRUMADINHO\r\nCNPJ 11.222.333/0001-81\r\ncompetencia 05 ano 2021 (Serviço Prestado)\r\n"
     "Vencimento 10/06/2021\r\nENCARGOS 99,00 \r\n",
     oeNone, "11222333000181", "31/05/2021", "10/06/2021", 9900, ""},
};

// Runs every ISS case through the shared Check, one trace per case name.
TEST(MunicipalIssGuide, FieldsOfEachCityLayout) {
    for (const GuideCase& c : kIssCases) Check(c);
}

// Only the São Paulo layout sets ForceLumetra, and only when the text is not already oeLumetra's.
// Guarulhos never asks for it, even under oeNone.
TEST(MunicipalIssGuide, SaoPauloOnlyAsksForTheSecondOcrProgramWhenNotAlreadyItsText) {
    EXPECT_TRUE(Parse(6, SAO_PAULO, oeNone).forceLumetra);
    EXPECT_TRUE(Parse(6, SAO_PAULO, oePdf2TxtOcr).forceLumetra);
    EXPECT_FALSE(Parse(6, SAO_PAULO, oeLumetra).forceLumetra);
    EXPECT_FALSE(Parse(6, GUARULHOS("123456"), oeNone).forceLumetra);
}


// ---- kinds 16 to 19 and 25, fees and debts ----
#define BH_FEE(fee, doc, due)                                                                          \
    "PREFEITURA DE BELO HORIZONTE\r\n" fee " - TAXA DE FISCALIZAÇÃO\r\nCNPJ " doc "\r\n"              \
    "REFERÊNCIA 05/2021 \r\nVENCIMENTO: 10/06/2021 \r\n" due "TOTAL A PAGAR 1.234,56 \r\n"
// The first CNPJ has wrong check digits and is skipped. The second is kept with its punctuation.
// "1.234,5" gives 123450 cents. Under oeLumetra the due date comes from the date after VENCIMENTO
// COTA (15/07/2021) instead of the TFLF line's 30/06/2021.
#define CONTAGEM_TFLF                                                                                  \
    "PREFEITURA MUNICIPAL DE CONTAGEM\r\nEMITIDA EM 01/06/2021\r\n"                                   \
    "CNPJ 11.222.333/0001-82 11.222.333/0001-81\r\nTFLF 2021 VENCIMENTO 30/06/2021 VALOR 1.234,5 \r\n"  \
    "VENCIMENTO COTA 0001 15/07/2021\r\n"
// The amounts slot carries the Incidencia and Total lines. An incidence amount below the total
// (50,00 against 60,00) gives "#NB". Equal amounts give no description.
#define TFE(doc, incidence, amounts)                                                                   \
    "PREFEITURA DO MUNICÍPIO DE SÃO PAULO\r\nTFE - TAXA DE FISCALIZAÇÃO DE ESTABELECIMENTOS\r\n"       \
    "CCM 1.234.567-8\r\nCPF/CNPJ " doc "\r\n" incidence "VENCIMENTO 10/06/2021\r\n" amounts
// The taxpayer code 1.234.567-8 is expected as digits only (12345678). Only the São Paulo city
// text yields a document and dates; the Santos case keeps just the amount.
#define DEBT(city, code)                                                                               \
    "PREFEITURA DA " city "\r\nPROCURADORIA GERAL DO MUNICÍPIO - DÍVIDA ATIVA\r\n"                     \
    "Cod Contribuinte " code "\r\nData de emissão 05/04/2021\r\nVENCIMENTO 30/04/2021\r\n"          \
    "Total a pagar 1.234,56 \r\n"

// When the CNPJ and CPF both have wrong check digits, the TFE falls to the CCM digits. With no
// CNPJ shape at all, or a CNPJ of zeros, the document stays empty. Without an incidence line, the
// TFE period falls to the due date 10/06/2021. The Belo Horizonte fees expect the due date only
// when a second VENCIMENTO label is printed.
const GuideCase kFeeCases[] = {
    {"belo horizonte tflf, wrong check digits are no taxpayer", 16,
     BH_FEE("TFLF", "11.222.333/0001-82", "VENCIMENTO 15/06/2021 \r\n"), oeNone, "", "31/05/2021",
     "15/06/2021", 123456, ""},
    {"belo horizonte tflf with one due-date label", 16, BH_FEE("TFLF", "11.222.333/0001-81", ""), oeNone,
     "11222333000181", "31/05/2021", "", 123456, ""},
    {"belo horizonte tfep, wrong check digits fall to the cpf", 18,
     BH_FEE("TFEP", "11.222.333/0001-82 CPF 123.456.789-09", "VENCIMENTO 15/06/2021 \r\n"), oeNone,
     "12345678909", "31/05/2021", "15/06/2021", 123456, ""},
    {"belo horizonte tfep", 18, BH_FEE("TFEP", "11.222.333/0001-81", "VENCIMENTO 15/06/2021 \r\n"), oeNone,
     "11222333000181", "31/05/2021", "15/06/2021", 123456, ""},
    {"contagem tflf keeps the punctuation of the first valid cnpj", 17, CONTAGEM_TFLF, oeNone, "11.222.333/0001-81",
     "01/06/2021", "30/06/2021", 123450, ""},
    {"contagem tflf from the second ocr program dates after vencimento", 17, CONTAGEM_TFLF, oeLumetra,
     "11.222.333/0001-81", "01/06/2021", "15/07/2021", 123450, ""},
    {"tfe with incidence amount below the total", 19,
     TFE("11.222.333/0001-81", "Incidência 05/2021 \r\n", "Incidencia Valor 50,00 \r\nEncargos Total 60,00 \r\n"),
     oeNone, "11222333000181", "31/05/2021", "10/06/2021", 6000, "#NB"},
    {"tfe with equal amounts", 19,
     TFE("11.222.333/0001-81", "Incidência 05/2021 \r\n", "Incidencia Valor 60,00 \r\nEncargos Total 60,00 \r\n"),
     oeNone, "11222333000181", "31/05/2021", "10/06/2021", 6000, ""},
    {"tfe wrong cnpj check digits take the cpf further on", 19,
     TFE("11.222.333/0001-82 CPF 123.456.789-09", "", "Encargos Total 60,00 \r\n"), oeNone, "12345678909",
     "10/06/2021", "10/06/2021", 6000, ""},
    {"tfe wrong cnpj and cpf check digits take the ccm", 19,
     "TFE\r\nCPF/CNPJ 11.222.333/0001-82 123.456.789-00\r\nCCM 1.234.567-8\r\nVENCIMENTO 10/06/2021\r\n",
     oeNone, "12345678", "10/06/2021", "10/06/2021", 0, ""},
    {"tfe without a cnpj shape keeps no number", 19, TFE("123.456.789-09", "", ""), oeNone, "", "10/06/2021",
     "10/06/2021", 0, ""},
    {"tfe cnpj of zeros names nobody", 19, TFE("00.000.000/0000-00", "", ""), oeNone, "", "10/06/2021",
     "10/06/2021", 0, ""},
    {"sao paulo debt with the taxpayer code", 25, DEBT("CIDADE DE SÃO PAULO", "1.234.567-8"), oeNone, "12345678",
     "05/04/2021", "30/04/2021", 123456, ""},
    {"sao paulo debt with a cnpj", 25, DEBT("CIDADE DE SÃO PAULO", "11.222.333/0001-81"), oeNone, "11222333000181",
     "05/04/2021", "30/04/2021", 123456, ""},
    {"debt of another city keeps only its amount", 25, DEBT("CIDADE DE SANTOS", "1.234.567-8"), oeNone, "", "", "",
     123456, ""},
};

// Runs every fee and debt case through the same Check as the ISS cases.
TEST(MunicipalFeeGuides, FieldsOfEachKind) {
    for (const GuideCase& c : kFeeCases) Check(c);
}

}  // namespace
