// Parse routines of the state ICMS payment guides on synthetic page texts:
// Windows-1252, CR LF lines as the page-text layout gives them.
#include <gtest/gtest.h>

#include <memory>

#include "FakePageSource.h"
#include "KivDate.h"
#include "engine/Reconhecimento.h"

namespace {

// A zero date formats as an empty string, so "" in a case means the routine left that date unset.
// Any other date is compared as dd/mm/yyyy.
std::string DateText(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("dd/mm/yyyy", d); }

// The OCR engine defaults to oeNone, so only cases that name an engine (here oeLumetra) are parsed
// as that program's text.
struct IcmsCase {
    const char* name;
    uint8_t kind;
    const char* text;
    const char* documento;
    const char* identificacao;
    const char* periodo;   // dd/mm/yyyy, "" for 0
    const char* vencimento;
    int64_t cents;
    const char* descricao;
    uint8_t ocrEngine = oeNone;
};

// The record is preloaded with non-empty strings and non-zero dates and value. An expected empty
// or zero field therefore proves the routine cleared it rather than left it untouched.
// CodigoPagamento is also preset to "old" but is expected empty in every case.
TGuia Parse(TReconhecimento& e, uint8_t kind, const std::string& text) {
    TGuia g;   // stale values that the routine must clear
    g.Documento = "old";
    g.Identificacao = "old";
    g.CodigoPagamento = "old";
    g.Descricao = "old";
    g.Periodo = 1;
    g.Vencimento = 1;
    g.Valor = 5;
    ParseRoutineOf(kind)(e, text, g);
    return g;
}

// ---- São Paulo, the GARE form ----
#define SP(doc, multa, total)                                                                                   \
    "GARE - ICMS SECRETARIA DA FAZENDA ESTADO DE SÃO PAULO\r\nCNPJ ou CPF " doc "\r\nCódigo da Receita 046-2\r\n" \
    "Referência 05/2021\r\nData de Vencimento 20/06/2021\r\nValor da Receita 100,00 \r\nEndereço RUA X\r\n"      \
    "Juros de Mora 0,00 \r\nObservações\r\nMulta de Mora " multa " Valor Total " total " \r\n"
// ---- São Paulo, the DARE form ----
#define DARE(doc, ref)                                                                                        \
    "DARE-SP Documento de Arrecadação de Receitas Estaduais\r\nCNPJ ou CPF " doc "\r\nEndereço RUA X\r\n"     \
    "Inscrição Estadual 123.456.789.012 " ref " \r\n17- Observações\r\nEmissão 10/06/2021\r\n"               \
    "Data de Vencimento 20/06/2021\r\nRegime Periódico 046-2 \r\nReferência\r\nValor Total 120,00 \r\nDARE_ICMS_SP"
// ---- Minas Gerais ----
#define MG_DAE                                                                                                 \
    "DOCUMENTO DE ARRECADAÇÃO ESTADUAL - DAE\r\nMINAS GERAIS\r\nInscrição Estadual 062123456.0012\r\n"        \
    "Receita 121-2\r\nReferência 05/2021\r\nVencimento 20/06/2021\r\nValor Total 1.234,56 \r\n"
// The extra slot carries the line that decides the period: the period-total line, a parcela line,
// or the fire-brigade fee line.
#define MG_MOD06(doc, extra)                                                                                  \
    "MOD.06.01.11 DAE\r\nNúmero " doc "\r\nReceita 1210-2 ICMS\r\n" extra "Validade 20/06/2021\r\n"           \
    "TOTAL R$ 1.234,56 \r\n"
// Spans the whole of May 2021. The cases using it expect the period 31/05/2021, the last day of
// that span.
#define MG_TOTAL_LINE "Total do período de 01/05/2021 a 31/05/2021\r\n"
// ---- the others ----
#define RJ "DARJ ICMS\r\nCNPJ 11.222.333/0001-81\r\nData de Vencimento 10/02/2021\r\nTotal a Pagar 1.234,56 \r\n"
// Shared by kinds 10 and 11, so both routines must read the same text the same way.
#define RR_PI                                                                                                  \
    "DARE\r\nCNPJ 11.222.333/0001-81\r\nCódigo do Tributo 1234\r\nReferência 05/2021\r\n"                     \
    "Vencimento 20/06/2021\r\nTotal 1.234,56 \r\n"
// The month 05/2021 sits after a "Valor Total" label. The amount is read from "Valor a Recolher"
// instead: 1.234,56 gives 123456 cents.
#define MA                                                                                                     \
    "DAREWEB MARANHÃO\r\nCNPJ 11.222.333/0001-81\r\nCódigo do Tributo 0308\r\nValor Total 05/2021\r\n"       \
    "Vencimento 20/06/2021\r\nValor a Recolher 1.234,56  Autenticação\r\n"
// The total text is a parameter. "12,5 " checks that a single decimal digit is read as tenths,
// giving 1250 cents.
#define MT(total)                                                                                              \
    "DAR MATO GROSSO\r\nCNPJ 11.222.333/0001-81\r\nCódigo 1112 ICMS\r\nPeríodo de Referência 05/2021\r\n"     \
    "Vencto 20/06/2021\r\nTotal " total "\r\n"
// The due-date line. PR prints it once, and the copies argument can print it again. The due date
// is expected only when both printings agree (20/06/2021). A single printing leaves it empty.
#define PR_COPY "Guia de Recolhimento Vencimento 20/06/2021\r\n"
#define PR(doc, copies)                                                                                        \
    "GRPR - SECRETARIA DA FAZENDA DO PARANÁ\r\nCódigo da Receita 1015 Regime Normal\r\n" PR_COPY             \
    "Contribuinte " doc " Referência 05/2021\r\nDocumento 09 1.234,56 \r\n" copies
// The document is a parameter, but every case here passes the same valid CNPJ.
#define ES(doc)                                                                                                \
    "DUA ESPIRITO SANTO\r\nCNPJ " doc "\r\nReceita 138-4 ICMS\r\nReferência 05/2021 \r\n"                    \
    "Vencimento 20/06/2021\r\nTotal 1.234,56 \r\n"
// The TOTAL line holds two amounts. With the default engine the first, 100,00, is expected (10000
// cents). With oeLumetra the second, 1.234,56, is expected (123456 cents).
#define BA                                                                                                     \
    "DAE BAHIA\r\nCNPJ 11.222.333/0001-81\r\nCódigo do Tributo 1145\r\nReferência 05/2021\r\n"               \
    "Vencimento 20/06/2021\r\nTOTAL 100,00 1.234,56 \r\n"

const IcmsCase kCases[] = {
    // São Paulo
    {"sp gare, total of revenue and fine", 7, SP("11.222.333/0001-81", "20,00", "120,00"), "11222333000181", "046-2",
     "31/05/2021", "20/06/2021", 12000, "#NB"},
    {"sp gare, total not the sum", 7, SP("11.222.333/0001-81", "20,00", "121,00"), "11222333000181", "046-2",
     "31/05/2021", "20/06/2021", 12100, ""},
    {"sp gare, neither fine nor interest", 7, SP("11.222.333/0001-81", "0,00", "100,00"), "11222333000181", "046-2",
     "31/05/2021", "20/06/2021", 10000, ""},
    {"sp gare, one decimal is tenths", 7, SP("11.222.333/0001-81", "20,5", "120,5"), "11222333000181", "046-2",
     "31/05/2021", "20/06/2021", 12050, "#NB"},
    {"sp gare cnpj of zeros", 7, SP("00.000.000/0000-00", "0,00", "100,00"), "", "046-2", "31/05/2021", "20/06/2021",
     10000, ""},
    {"sp dare on the second OCR program's text", 7, DARE("11.222.333/0001-81", "Referência 05/2021"),
     "11222333000181", "046-2", "31/05/2021", "20/06/2021", 12000, "", oeLumetra},
    {"sp dare cnpj of zeros falls back to the cpf", 7,
     DARE("00.000.000/0000-00 CPF 529.982.247-25", "Referência 05/2021"), "52998224725", "046-2", "31/05/2021",
     "20/06/2021", 12000, "", oeLumetra},
    {"sp dare cnpj with wrong check digits falls back to the cpf", 7,
     DARE("11.222.333/0001-82 CPF 529.982.247-25", "Referência 05/2021"), "52998224725", "046-2", "31/05/2021",
     "20/06/2021", 12000, "", oeLumetra},
    {"sp dare with only the cnpj root gives no number", 7, DARE("Base 11.222.333", "Referência 05/2021"), "",
     "046-2", "31/05/2021", "20/06/2021", 12000, "", oeLumetra},
    {"sp dare without reference month takes the issue date", 7, DARE("11.222.333/0001-81", ""), "11222333000181",
     "046-2", "10/06/2021", "20/06/2021", 12000, "", oeLumetra},

    // Minas Gerais
    {"mg dae", 8, MG_DAE, "0621234560012", "121-2", "31/05/2021", "20/06/2021", 123456, ""},
    {"mg mod.06 cnpj", 8, MG_MOD06("11.222.333/0001-81", MG_TOTAL_LINE), "11222333000181", "1210-2 ",
     "31/05/2021", "20/06/2021", 123456, ""},
    {"mg mod.06 masked cnpj", 8, MG_MOD06("11.***.333/****-**", MG_TOTAL_LINE), "11.***.333/****-**", "1210-2 ",
     "31/05/2021", "20/06/2021", 123456, ""},
    {"mg mod.06 state registration", 8, MG_MOD06("062123456.00-12", MG_TOTAL_LINE), "0621234560012", "1210-2 ",
     "31/05/2021", "20/06/2021", 123456, ""},
    {"mg mod.06 instalment named only as parcela", 8, MG_MOD06("11.222.333/0001-81", "PARCELA 2 VENCIMENTO 15/06/2021\r\n"),
     "11222333000181", "1210-2 ", "", "20/06/2021", 123456, ""},
    {"mg mod.06 instalment of a parcelamento", 8,
     MG_MOD06("11.222.333/0001-81", "PARCELAMENTO PARCELA 2 VENCIMENTO 15/06/2021\r\n"), "11222333000181",
     "1210-2 ", "15/06/2021", "20/06/2021", 123456, ""},

    // the others
    {"rj period is the month before the due date", 9, RJ, "11222333000181", "", "31/01/2021", "10/02/2021", 123456, ""},
    {"rr", 10, RR_PI, "11222333000181", "1234", "31/05/2021", "20/06/2021", 123456, ""},
    {"pi", 11, RR_PI, "11222333000181", "1234", "31/05/2021", "20/06/2021", 123456, ""},
    {"ma", 12, MA, "11222333000181", "0308", "31/05/2021", "20/06/2021", 123456, ""},
    {"mt", 13, MT("1.234,56 "), "11222333000181", "1112", "31/05/2021", "20/06/2021", 123456, ""},
    {"mt one decimal is tenths", 13, MT("12,5 "), "11222333000181", "1112", "31/05/2021", "20/06/2021", 1250, ""},
    {"pr date printed twice alike", 14, PR("11.222.333/0001-81", PR_COPY), "11222333000181", "1015", "31/05/2021",
     "20/06/2021", 123456, ""},
    {"pr date printed once", 14, PR("11.222.333/0001-81", ""), "11222333000181", "1015", "31/05/2021", "", 123456,
     ""},
    {"pr cnpj shape with wrong check digits is no taxpayer", 14, PR("11.222.333/0001-82", ""), "", "1015", "31/05/2021", "",
     123456, ""},
    {"es", 15, ES("11.222.333/0001-81"), "11222333000181", "1384", "31/05/2021", "20/06/2021", 123456, ""},
    {"ba first amount after the total", 22, BA, "11222333000181", "1145", "31/05/2021", "20/06/2021", 10000, ""},
    {"ba second OCR program takes the second amount", 22, BA, "11222333000181", "1145", "31/05/2021", "20/06/2021",
     123456, "", oeLumetra},
};

// Each case gets a new engine with an empty fake page source, so no case sees state left by
// another. None of these cases may set ForceLumetra.
TEST(IcmsGuideParsers, EachCaseFillsTheRecord) {
    for (const IcmsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TReconhecimento e("/nonexistent/guide.pdf");
        e.PageSource = std::make_shared<TFakePageSource>();
        e.OcrEngine = c.ocrEngine;
        const TGuia g = Parse(e, c.kind, c.text);
        EXPECT_EQ(g.TipoGuia, c.kind);
        EXPECT_EQ(g.Documento, c.documento);
        EXPECT_EQ(g.Identificacao, c.identificacao);
        EXPECT_EQ(g.CodigoPagamento, "");
        EXPECT_EQ(DateText(g.Periodo), c.periodo);
        EXPECT_EQ(DateText(g.Vencimento), c.vencimento);
        EXPECT_EQ(g.Valor, c.cents * 100);
        EXPECT_EQ(g.Descricao, c.descricao);
        EXPECT_FALSE(e.ForceLumetra);
    }
}

// For the DARE form read by oeNone or oePdf2TxtOcr, the routine sets ForceLumetra and leaves
// Documento empty. It still reads the code 046-2 from the given text.
TEST(IcmsGuideParsers, DareOutsideTheSecondOcrProgramAsksForItAndLeavesThePayerEmpty) {
    for (uint8_t engine : {oeNone, oePdf2TxtOcr}) {
        TReconhecimento e("/nonexistent/guide.pdf");
        e.PageSource = std::make_shared<TFakePageSource>();
        e.OcrEngine = engine;
        const TGuia g = Parse(e, 7, DARE("11.222.333/0001-81", "Referência 05/2021"));
        EXPECT_EQ(g.Documento, "");
        EXPECT_TRUE(e.ForceLumetra);
        EXPECT_EQ(g.Identificacao, "046-2");
    }
}

// With oeLumetra text forced, TextSource 2 and a two-page document, the code comes from page 2's
// text (063-2), not the 046-2 in the page text passed in. The fake source must record exactly one
// request, for page 2, with Store false.
TEST(IcmsGuideParsers, DareReadsItsCodeFromPageTwo) {
    auto source = std::make_shared<TFakePageSource>();
    source->Lumetra[2] = "Documento Regime Periódico 063-2 \r\nReferência\r\n";
    source->LumetraPresent = true;
    TReconhecimento e("/nonexistent/guide.pdf");
    e.PageSource = source;
    e.OcrEngine = oeLumetra;
    e.ForceLumetra = true;
    e.TextSource = 2;
    e.PageCount = 2;
    const TGuia g = Parse(e, 7, DARE("11.222.333/0001-81", "Referência 05/2021"));
    EXPECT_EQ(g.Identificacao, "063-2");
    ASSERT_EQ(source->Requests.size(), 1u);
    EXPECT_EQ(source->Requests[0].Page, 2);
    EXPECT_FALSE(source->Requests[0].Store);
}

// The clock is fixed at noon on 3 July 2021. The fee's period must equal that instant exactly,
// half-day fraction included, not a date read from the text. The clock is reset before the
// expectations so later tests see the real clock.
TEST(IcmsGuideParsers, MinasFireBrigadeFeeIsDatedAtRecognition) {
    const TDateTime now = EncodeDate(2021, 7, 3) + 0.5;
    Clock::SetFixed(now);
    TReconhecimento e("/nonexistent/guide.pdf");
    e.PageSource = std::make_shared<TFakePageSource>();
    const TGuia g = Parse(e, 8, MG_MOD06("11.222.333/0001-81", "Taxa de Utilização Potencial do Serviço de Extinção de Incêndio\r\n"));
    Clock::Reset();
    EXPECT_EQ(g.Identificacao, "TAXA");
    EXPECT_EQ(g.Periodo, now);
    EXPECT_EQ(DateText(g.Vencimento), "20/06/2021");
}

}  // namespace
