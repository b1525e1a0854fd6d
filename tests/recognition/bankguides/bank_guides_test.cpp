// Parse routines of the bank bill, the social-security and domestic DARFs and
// the GNRE on synthetic page texts: Windows-1252, CR LF lines as the
// page-text layout gives them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakePageSource.h"
#include "KivDate.h"
#include "engine/Reconhecimento.h"

namespace {

// Formats a record date as dd/mm/yyyy so rows can give dates as text. A date of 0 formats as
// empty, so "" in a row means the routine left the date unset.
std::string DateText(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("dd/mm/yyyy", d); }

// One page text and the record its parse routine must produce. kind picks the routine through
// ParseRoutineOf and must come back in TipoGuia. documento and identificacao are digits only, and
// cents is the amount in hundredths.
struct BankCase {
    const char* name;
    uint8_t kind;
    const char* text;
    const char* documento;
    const char* identificacao;
    const char* periodo;   // dd/mm/yyyy, "" for 0
    const char* vencimento;
    int64_t cents;
    const char* descricao;
    // Copied to the engine's OcrEngine before parsing. For a bill without a typing line, the
    // default engine reads only a Valor Cobrado label and otherwise gives 0, while the second
    // engine falls back to Valor do documento.
    uint8_t ocrEngine = oeNone;
};

// Every field starts stale: text "old", both dates 1 and the amount 5. A routine that wrote only
// what it found would leave these behind. So each empty or zero expectation in a row checks that
// the routine clears that field.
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

// ---- bank bill ----
#define BILL_LINE "BANCO EXEMPLO S.A. | 341-7 | 34191.79001 01043.510047 91020.150008 1 8654"
// The lines after the typing line, each closed by CR LF. Arguments are pasted in as literals, so
// an empty datadoc leaves its label bare. The row built that way expects the period to fall back
// to the due date: 05/03/2021, read from the one-digit day in 5/03/2021.
#define BILL_BODY(due, benef, datadoc, payer)                                                                 \
    "\r\nLocal de pagamento PAGÁVEL EM QUALQUER BANCO Vencimento " due "\r\n"                               \
    "Beneficiário EMPRESA BENEFICIARIA LTDA " benef " Agência/Código do Beneficiário\r\n"                   \
    "Data do documento " datadoc " Nº documento 123 Espécie DM Aceite N\r\n"                               \
    "Uso do banco Carteira 109 Data processamento 01/03/2021 Valor (=) Valor do documento 123,45\r\n"     \
    "Instruções: após o vencimento cobrar multa de 2%\r\nPagador CLIENTE EXEMPLO " payer "\r\n"
// The amount argument is pasted right after the 8654 that ends BILL_LINE, so its ten digits close
// the typing line and are read as cents. "0000012345" gives 12345. "2147483648" is one past the
// 32-bit signed maximum and must come through whole, even though the body still says 123,45.
#define BILL(amount, due, benef, datadoc, payer) BILL_LINE amount BILL_BODY(due, benef, datadoc, payer)
// The default bill. The payer's CNPJ becomes Documento and the beneficiary's becomes
// Identificacao, both as digits only. Periodo takes the document date and Vencimento the due date.
#define BILL_STD BILL("0000012345", "15/03/2021", "11.222.333/0001-81", "01/03/2021", "CNPJ 12.345.678/0001-95")
// A typing line cut short: the amount comes from the labels.
#define BILL_NO_LINE(tail) "BANCO EXEMPLO | 341-7 | 34191.79001\r\n" BILL_BODY("15/03/2021", "11.222.333/0001-81", "01/03/2021", "CNPJ 12.345.678/0001-95") tail

// ---- social-security DARF ----
#define PREV(head, codes, obs, page, tail)                                                                      \
    "RECEITA FEDERAL DO BRASIL\r\nDocumento de Arrecadação de Receitas Federais\r\nCNPJ Razão Social\r\n"   \
    head "Período de Apuração Data de Vencimento Número do Documento\r\nMaio/2021 18/06/2021 0718\r\n"      \
    "Observações " obs "\r\nPagar este documento até 18/06/2021 Valor Total do Documento 1.234,56\r\n"      \
    "Composição do Documento de Arrecadação\r\nCódigo Denominação Principal Multa Juros Total\r\n" codes     \
    "Totais 1.234,56\r\nSENDA v1.0 " page " 10/06/2021 10:00\r\nAutenticação Mecânica\r\nValor: 1.234,56 \r\n" tail
// The payer line under the CNPJ Razão Social header. Rows swap it for a line of zeros, which must
// leave Documento empty, or for a CPF, which is kept as its 11 digits.
#define PREV_PAYER "11.222.333/0001-81 EMPRESA EXEMPLO LTDA\r\n"
// Denominations that start with CP. With these, the rows expect Identificacao to begin with
// DARF_PREV and Descricao to be a bare ";".
#define PREV_SOCIAL_CODES "1082 CP SEGURADOS 1.000,00\r\n1099 CP PATRONAL 234,56\r\n"
// The same codes under other denominations. Identificacao is just the codes joined by comma and
// space, and Descricao starts with DCTFWEB=SIM;. Further rows expect SAL13=SIM; for a 13th-salary
// line, PGFN=SIM; for PGFN in the observations, and #NB for a pay-by date later than the due date.
#define PREV_PLAIN_CODES "1082 CONTRIBUICAO A 1.000,00\r\n1099 CONTRIBUICAO B 234,56\r\n"
// The period as a full date or as a year, with no month name.
#define PREV_DATED(period)                                                                                    \
    "RECEITA FEDERAL\r\nDocumento de Arrecadação de Receitas Federais\r\nCNPJ 11.222.333/0001-81\r\n"       \
    "Período de Apuração " period " Data de Vencimento 20/05/2021 Valor Total 50,00\r\n"

// ---- domestic DARF ----
#define DOMESTIC(cpf, period, due, amount)                                                                     \
    "eSocial - Documento de Arrecadação do eSocial\r\nCPF " cpf " EMPREGADOR DOMESTICO\r\n"                  \
    "Período de Apuração " period "\r\nData de Vencimento " due "\r\nValor Total " amount "\r\n"

// ---- GNRE ----
#define GNRE(state, doc, ref, amount)                                                                          \
    "GNRE - Guia Nacional de Recolhimento de Tributos Estaduais\r\nUF Favorecida " state " Código 100099\r\n" \
    "Razão Social EMPRESA EXEMPLO LTDA CNPJ/CPF/Insc. Est.: " doc " \r\nEndereço RUA EXEMPLO 100\r\n"        \
    ref "\r\nData de Vencimento 10/06/2021\r\nValor Principal " amount "\r\n"

// Amounts are in cents, so a one-decimal 12,5 is tenths: 1250. A month period is expected as that
// month's last day, so Maio/2021 is 31/05/2021, and a bare year 2021 is 31/12/2021. When the
// beneficiary's CNPJ equals the payer's, the routine takes another valid CNPJ in the text, here
// the Sacador one, and keeps the payer's when there is none. A payer CNPJ with a zero root gives
// way to the CPF after it.
const BankCase kCases[] = {
    // bank bill
    {"bill", 20, BILL_STD, "12345678000195", "11222333000181", "01/03/2021", "15/03/2021", 12345, ""},
    {"bill amount of 32 bits or more", 20,
     BILL("2147483648", "15/03/2021", "11.222.333/0001-81", "01/03/2021", "CNPJ 12.345.678/0001-95"),
     "12345678000195", "11222333000181", "01/03/2021", "15/03/2021", 2147483648LL, ""},
    {"bill one-digit day, no document date", 20,
     BILL("0000012345", "5/03/2021", "11.222.333/0001-81", "", "CNPJ 12.345.678/0001-95"), "12345678000195",
     "11222333000181", "05/03/2021", "05/03/2021", 12345, ""},
    {"bill beneficiary equal to the payer takes the next valid cnpj", 20,
     "Sacador 99.888.777/0001-00\r\n" BILL("0000012345", "15/03/2021", "12.345.678/0001-95", "01/03/2021",
                                           "CNPJ 12.345.678/0001-95"),
     "12345678000195", "99888777000100", "01/03/2021", "15/03/2021", 12345, ""},
    {"bill beneficiary equal to the payer with no other cnpj keeps it", 20,
     BILL("0000012345", "15/03/2021", "12.345.678/0001-95", "01/03/2021", "CNPJ 12.345.678/0001-95"),
     "12345678000195", "12345678000195", "01/03/2021", "15/03/2021", 12345, ""},
    {"bill without any number", 20, BILL("0000012345", "15/03/2021", "", "01/03/2021", "SEM DOCUMENTO"), "", "",
     "01/03/2021", "15/03/2021", 12345, ""},
    {"bill payer cnpj of a zero root falls back to the cpf", 20,
     BILL("0000012345", "15/03/2021", "11.222.333/0001-81", "01/03/2021",
          "CNPJ 00.000.000/0001-91 CPF 529.982.247-25"),
     "52998224725", "11222333000181", "01/03/2021", "15/03/2021", 12345, ""},
    {"bill payer cpf of zeros is no payer", 20,
     BILL("0000012345", "15/03/2021", "11.222.333/0001-81", "01/03/2021", "CPF 000.000.000-00"), "",
     "11222333000181", "01/03/2021", "15/03/2021", 12345, ""},
    {"bill without typing line, label after the payment place", 20, BILL_NO_LINE("Valor Cobrado 200,50 \r\n"),
     "12345678000195", "11222333000181", "01/03/2021", "15/03/2021", 20050, ""},
    {"bill without typing line, one decimal is tenths", 20, BILL_NO_LINE("Valor Cobrado 12,5 \r\n"),
     "12345678000195", "11222333000181", "01/03/2021", "15/03/2021", 1250, ""},
    {"bill without typing line, only the document amount", 20, BILL_NO_LINE(""), "12345678000195",
     "11222333000181", "01/03/2021", "15/03/2021", 0, ""},
    {"bill without typing line from the second OCR program", 20, BILL_NO_LINE(""), "12345678000195",
     "11222333000181", "01/03/2021", "15/03/2021", 12345, "", oeLumetra},
    {"bill second OCR program prefers the total", 20, "Valor Cobrado 99,00 \r\n" BILL_NO_LINE(""),
     "12345678000195", "11222333000181", "01/03/2021", "15/03/2021", 9900, "", oeLumetra},

    // social-security DARF
    {"prev social-security codes", 21, PREV(PREV_PAYER, PREV_SOCIAL_CODES, "", "Página 1 de 1", ""),
     "11222333000181", "DARF_PREV, 1082, 1099", "31/05/2021", "18/06/2021", 123456, ";"},
    {"prev several codes on another darf", 21, PREV(PREV_PAYER, PREV_PLAIN_CODES, "", "Página 1 de 1", ""),
     "11222333000181", "1082, 1099", "31/05/2021", "18/06/2021", 123456, "DCTFWEB=SIM;"},
    {"prev 13th salary and pgfn", 21,
     PREV(PREV_PAYER, "1082 CONTRIBUICAO 13 SALÁRIO 1.000,00\r\n", "DEBITO PGFN", "Página 1 de 1", ""),
     "11222333000181", "1082", "31/05/2021", "18/06/2021", 123456, ";SAL13=SIM;PGFN=SIM;#NB"},
    {"prev pay-by date after the due date", 21,
     PREV(PREV_PAYER, PREV_PLAIN_CODES, "", "Página 1 de 1", "Pagar até 30/06/2021 Valor\r\n"),
     "11222333000181", "1082, 1099", "31/05/2021", "18/06/2021", 123456, "DCTFWEB=SIM;#NB"},
    {"prev cnpj of zeros is no payer", 21,
     PREV("00.000.000/0000-00 EMPRESA\r\n", PREV_PLAIN_CODES, "", "Página 1 de 1", ""), "", "1082, 1099",
     "31/05/2021", "18/06/2021", 123456, "DCTFWEB=SIM;"},
    {"prev cpf payer", 21, PREV("529.982.247-25 FULANO\r\n", PREV_PLAIN_CODES, "", "Página 1 de 1", ""),
     "52998224725", "1082, 1099", "31/05/2021", "18/06/2021", 123456, "DCTFWEB=SIM;"},
    {"prev period as a full date", 21, PREV_DATED("30/04/2021"), "11222333000181", "", "30/04/2021", "20/05/2021",
     0, ";"},
    {"prev period as a year", 21, PREV_DATED("2021"), "11222333000181", "", "31/12/2021", "20/05/2021", 0, ";"},

    // domestic DARF
    {"domestic", 23, DOMESTIC("529.982.247-25", "Maio/2021", "07/06/2021", "1.234,56 "), "52998224725", "",
     "31/05/2021", "07/06/2021", 123456, ""},
    {"domestic look-alike date and one decimal", 23, DOMESTIC("529.982.247-25", "Dezembro 2020", "O1/O2/2021", "12,5 "),
     "52998224725", "", "31/12/2020", "", 1250, ""},
    {"domestic period without month name", 23, DOMESTIC("529.982.247-25", "05/2021", "07/06/2021", "10,00 "),
     "52998224725", "", "", "07/06/2021", 1000, ""},

    // GNRE
    {"gnre", 24, GNRE("PR", "11222333000181", "Referência: 05/2021", "1.234,56 "), "11222333000181", "",
     "31/05/2021", "10/06/2021", 123456, "ESTADO=PR"},
    {"gnre twelve digits pass unchecked", 24, GNRE("SP", "112223330001", "Referência: 05/2021", "10,00 "),
     "112223330001", "", "31/05/2021", "10/06/2021", 1000, "ESTADO=SP"},
    {"gnre cnpj with wrong check digits", 24, GNRE("SP", "11222333000182", "Referência: 05/2021", "10,00 "), "", "",
     "31/05/2021", "10/06/2021", 1000, "ESTADO=SP"},
    {"gnre cnpj of zeros", 24, GNRE("SP", "00000000000000", "Referência: 05/2021", "10,00 "), "", "", "31/05/2021",
     "10/06/2021", 1000, "ESTADO=SP"},
    {"gnre state code at the end of a word", 24, GNRE("CAPA SP", "11222333000181", "Referência 05/2021", "12,5 "),
     "11222333000181", "", "31/05/2021", "10/06/2021", 1250, "ESTADO=PA"},
};

// Each case gets a fresh engine on a path that does not exist, with an empty fake page source. In
// the domestic DARF, look-alike letters in O1/O2/2021 leave Vencimento unset, and 05/2021 with no
// month name leaves Periodo unset. In the GNRE, twelve digits pass without a check-digit test, and
// a CNPJ of zeros or with wrong check digits is dropped. The state is taken from two letters that
// end a word, so CAPA SP gives ESTADO=PA.
TEST(BankGuideParsers, EachCaseFillsTheRecord) {
    for (const BankCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TReconhecimento e("/nonexistent/guide.pdf");
        e.PageSource = std::make_shared<TFakePageSource>();
        e.OcrEngine = c.ocrEngine;
        const TGuia g = Parse(e, c.kind, c.text);
        EXPECT_EQ(g.TipoGuia, c.kind);
        EXPECT_EQ(g.Documento, c.documento);
        EXPECT_EQ(g.Identificacao, c.identificacao);
        // No routine here fills CodigoPagamento, so the stale "old" must be cleared in every case.
        EXPECT_EQ(g.CodigoPagamento, "");
        EXPECT_EQ(DateText(g.Periodo), c.periodo);
        EXPECT_EQ(DateText(g.Vencimento), c.vencimento);
        // Valor keeps four decimals: 123,45 is 12345 cents and 1234500 in Valor.
        EXPECT_EQ(g.Valor, c.cents * 100);
        EXPECT_EQ(g.Descricao, c.descricao);
    }
}

// Pages 2 up to the lower of the announced count and PageCount are requested, and each adds its
// codes to Identificacao in page order. Announced 3 with 2 pages asks for page 2 only and appends
// 1138. A PageCount of 0 asks for nothing.
TEST(BankGuideParsers, SocialSecurityDarfReadsTheFurtherPagesItsPageLineAnnounces) {
    // The page line is printed text: pages past the document's own count are
    // never asked for (a one-page guide saying "Página 1 de 99" made 98
    // failing OCR runs).
    const struct {
        const char* pageLine;
        int pageCount;             // the document's
        // The page numbers the fake source must record, in order; empty when no further page may
        // be read.
        std::vector<int> requested;
        const char* identificacao;
    } cases[] = {
        {"Página 1 de 1", 3, {}, "DARF_PREV, 1082, 1099"},
        {"Página 1 de 3", 3, {2, 3}, "DARF_PREV, 1082, 1099, 1138, 1141"},
        {"Página 1 de 99", 1, {}, "DARF_PREV, 1082, 1099"},
        {"Página 1 de 99", 3, {2, 3}, "DARF_PREV, 1082, 1099, 1138, 1141"},
        {"Página 1 de 3", 2, {2}, "DARF_PREV, 1082, 1099, 1138"},
        {"Página 1 de 3", 0, {}, "DARF_PREV, 1082, 1099"},   // a document that did not load
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pageLine) + ", " + std::to_string(c.pageCount) + " pages");
        // Pages is the count the fake source reports. Ocr holds the text it returns for pages 2
        // and 3, and Requests records each page asked for.
        auto source = std::make_shared<TFakePageSource>();
        source->Pages = c.pageCount;
        source->Ocr[2] = "1138 CP DESCONTADA 10,00\r\n";
        source->Ocr[3] = "1141 CP TERCEIROS 20,00\r\n";
        TReconhecimento e("/nonexistent/guide.pdf");
        e.PageSource = source;
        e.PageCount = c.pageCount;   // read with the text layer of page 1
        e.TextSource = 2;   // the text under analysis came from OCR: further pages too
        // The page line differs per case but PREV takes only literals, so a placeholder is spliced
        // in and then replaced; 6 is the length of "@PAGE@".
        std::string text = PREV(PREV_PAYER, PREV_SOCIAL_CODES, "", "@PAGE@", "");
        text.replace(text.find("@PAGE@"), 6, c.pageLine);
        const TGuia g = Parse(e, 21, text);
        std::vector<int> requested;
        // Every request must ask for source 2, the same as TextSource, with Store left false.
        for (const auto& r : source->Requests) {
            requested.push_back(r.Page);
            EXPECT_EQ(r.Source, 2);
            EXPECT_FALSE(r.Store);
        }
        EXPECT_EQ(requested, c.requested);
        EXPECT_EQ(g.Identificacao, c.identificacao);
    }
}

}  // namespace
