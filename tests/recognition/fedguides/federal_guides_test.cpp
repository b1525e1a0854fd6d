// Parse routines of the federal payment guides (GPS, Simples Nacional, FGTS,
// FGTS of a rescission, DARF) on synthetic page texts: Windows-1252, CR LF
// lines as the page-text layout gives them.
#include <gtest/gtest.h>

#include <memory>

#include "FakePageSource.h"
#include "KivDate.h"
#include "engine/Reconhecimento.h"
#include "parsers/GuideNotation.h"

namespace {

// A zero date gives the empty string, so an empty period or due date in the table means the
// routine left that date at 0; any other date is written as dd/mm/yyyy.
std::string DateText(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("dd/mm/yyyy", d); }

// Runs a kind's parse routine on an engine whose file does not exist and whose pages come from a
// fake source, so only the text passed in is read.
TGuia Parse(uint8_t kind, const std::string& text) {
    TReconhecimento e("/nonexistent/guide.pdf");
    e.PageSource = std::make_shared<TFakePageSource>();
    // Every field starts with a non-empty or non-zero value, so a case whose expectation is empty
    // or 0 fails if the routine leaves a field untouched instead of clearing it.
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

// One table row: the text, the routine to run, and the record that routine is expected to give.
struct GuideCase {
    const char* name;
    // Can differ from kind: the FGTS Digital text with totals "0,00 1.500,00" runs routine 3 and
    // is expected as kind 4.
    uint8_t routine;       // kind whose routine runs
    const char* text;
    uint8_t kind;          // TipoGuia expected
    const char* documento;
    // Checked against CodigoPagamento only when kind is 1 and against Identificacao only when kind
    // is 5; for every other kind both fields must come out empty.
    const char* code;      // CodigoPagamento (kind 1) or Identificacao (kind 5)
    const char* periodo;   // dd/mm/yyyy, "" for 0
    const char* vencimento;
    // Expected amount in cents; the test multiplies it by 100 because Valor holds ten-thousandths.
    int64_t cents;
    const char* descricao;
};

// ---- GPS ----
#define GPS_HEAD "GUIA DA PREVIDÊNCIA SOCIAL - GPS\r\n3 - CÓDIGO DE PAGAMENTO 2100\r\n"
// The GPS pieces are split so a case can put its own identifier, competence or total between them;
// GPS_NO_ID_TAIL holds everything after the identifier.
#define GPS_ID "5 - IDENTIFICADOR 11.222.333/0001-81\r\n"
#define GPS_DUE "VENCIMENTO 20/06/2021\r\n"
// Field 6 says 1.000,00 and field 11 says 1.234,56; cases built on this expect 123456 cents, so
// the total of field 11 is the amount read, not the INSS value.
#define GPS_TOTAL "6 - VALOR DO INSS 1.000,00\r\n11 - TOTAL 1.234,56 \r\n"
#define GPS_NO_ID_TAIL "4 - COMPETÊNCIA 05/2021\r\n" GPS_DUE GPS_TOTAL

// ---- Simples Nacional ----
// The layout with the period as a month name.
#define SN_MONTHNAME(period, totals)                                                                    \
    "Documento de Arrecadação do Simples Nacional\r\nCNPJ: 11.222.333/0001-81\r\n"                    \
    "Período de Apuração: " period "\r\nVencimento: 21/06/2021\r\nObservações\r\n"                    \
    "Valor Total do Documento\r\nValor: 103,00\r\nComposição do Documento de Arrecadação\r\n"         \
    "Código Principal Multa Juros Total\r\nTotais " totals "\r\nAutenticação Mecânica\r\n"
// The layout with the competence label and "Data de Vencimento".
#define SN_COMPET(obs)                                                                                 \
    "DAS - Documento de Arrecadação do Simples Nacional\r\nCNPJ 11.222.333/0001-81\r\n"               \
    "Competência 05/2021\r\nData de Vencimento 21/06/2021\r\nObservações: " obs "\r\n"                \
    "Pagar este documento até 30/06/2021\r\nValor Total 1.234,56\r\n"

// ---- FGTS Digital ----
#define FGTS_DIGITAL(doc, compet, totals, pay, nb)                                                     \
    "GFD - Guia do FGTS Digital\r\nEmpregador " doc " EMPRESA EXEMPLO LTDA\r\n"                       \
    "Competência " compet "\r\nTotal Geral " totals "\r\nPagar este documento até " pay "\r\n"        \
    "Valor a recolher 1.000,00\r\nData de geração 10/06/2021\r\nTotal FGTS " nb "\r\nObservações\r\n"

// ---- GRF, the older FGTS layout ----
#define GRF(doc)                                                                                       \
    "GRF - GUIA DE RECOLHIMENTO DO FGTS\r\nDATA DE VALIDADE INSCRIÇÃO CNPJ/CEI " doc "\r\n"           \
    "07/06/2021\r\nTOTAL A RECOLHER 1.000,00 50,00 1.050,00 \r\nVALOR\r\n"

// ---- GRRF ----
#define GRRF(doc, validade)                                                                            \
    "GRRF - GUIA DE RECOLHIMENTO RESCISÓRIO DO FGTS\r\nCNPJ/CEI " doc "\r\nGerada em 05/06/2021\r\n" \
    validade "\r\nTOTAL A RECOLHER 2.345,67 \r\n"

// ---- DARF ----
#define DARF_HEAD(code)                                                                                \
    "Documento de Arrecadação de Receitas Federais - DARF\r\n02 PERÍODO DE APURAÇÃO 30/04/2021\r\n"   \
    "03 NÚMERO DO CPF OU CNPJ 11.222.333/0001-81\r\n04 CÓDIGO DA RECEITA " code "\r\n"               \
    "06 DATA DE VENCIMENTO 20/05/2021\r\n07 VALOR DO PRINCIPAL 1.500,00 \r\n"
// One copy of the DARF's charges and total; the DARF cases append it once or twice to test which
// copy's value is kept.
#define DARF_COPY(encargos, total) "09 JUROS E/OU ENCARGOS " encargos " \r\n10 VALOR TOTAL " total " \r\n"

// Cases that stand out: competence 13/2021 gives period 01/12/2021 and GPS13SAL=SIM, while 13/0000
// gives no period but keeps the mark. A GPS identifier with wrong check digits (-82) falls back to
// the MATRÍCULA 12.345.12345/67, read as 123451234567. In the Simples month-name layout, #NB is
// set only when the totals add up, 100,00+2,00+1,00=103,00, and not for 104,00 or for a total
// without fine or interest. An instalment moves both the period and the due date to the "Pagar
// este documento até" date, 30/06/2021. A DARF whose first total is 10,00 takes the second copy's
// total.
const GuideCase kCases[] = {
    // GPS
    {"gps", 1, GPS_HEAD GPS_ID GPS_NO_ID_TAIL, 1, "11222333000181", "2100", "31/05/2021", "20/06/2021", 123456, ""},
    {"gps 13th salary", 1, GPS_HEAD "4 - COMPETÊNCIA 13/2021\r\n" GPS_ID GPS_DUE GPS_TOTAL, 1, "11222333000181",
     "2100", "01/12/2021", "20/06/2021", 123456, "GPS13SAL=SIM"},
    {"gps 13th salary of a year that reads no date", 1, GPS_HEAD "4 - COMPETÊNCIA 13/0000\r\n" GPS_ID, 1,
     "11222333000181", "2100", "", "", 0, "GPS13SAL=SIM"},
    {"gps code after the pag ament label, look-alike letters", 1,
     "GPS\r\nPA GAMENTO: 2l0O\r\n" GPS_ID GPS_NO_ID_TAIL, 1, "11222333000181", "2100", "31/05/2021", "20/06/2021",
     123456, ""},
    {"gps due date too far from its label", 1,
     GPS_HEAD GPS_ID "4 - COMPETÊNCIA 05/2021\r\nVENCIMENTO (uso exclusivo do INSS, data limite para o pagamento "
                     "sem acréscimos legais conforme a legislação em vigor) 20/06/2021\r\n" GPS_TOTAL,
     1, "11222333000181", "2100", "31/05/2021", "", 123456, ""},
    {"gps wrong check digits fall back to a cei", 1,
     GPS_HEAD "5 - IDENTIFICADOR 11.222.333/0001-82\r\nMATRÍCULA 12.345.12345/67\r\n" GPS_NO_ID_TAIL, 1,
     "123451234567", "2100", "31/05/2021", "20/06/2021", 123456, ""},
    {"gps twelve digits split over two lines", 1, GPS_HEAD "5 - IDENTIFICADOR 123456\r\n789012\r\n" GPS_NO_ID_TAIL,
     1, "123456789012", "2100", "31/05/2021", "20/06/2021", 123456, ""},
    {"gps nit", 1, GPS_HEAD "5 - IDENTIFICADOR 123.45678.90-1\r\n" GPS_NO_ID_TAIL, 1, "12345678901", "2100",
     "31/05/2021", "20/06/2021", 123456, ""},
    {"gps total with a dot after the field number", 1,
     GPS_HEAD GPS_ID "4 - COMPETÊNCIA 05/2021\r\n" GPS_DUE "11.TOTAL R$ 987,65 \r\n", 1, "11222333000181", "2100",
     "31/05/2021", "20/06/2021", 98765, ""},
    {"gps total with underscores for separators", 1,
     GPS_HEAD GPS_ID "4 - COMPETÊNCIA 05/2021\r\n" GPS_DUE "11 - TOTAL 1_234_56\r\n", 1, "11222333000181", "2100",
     "31/05/2021", "20/06/2021", 123456, ""},
    {"gps amount of field eleven after its dado label", 1,
     GPS_HEAD GPS_ID "4 - COMPETÊNCIA 05/2021\r\n" GPS_DUE "11 - VALOR ARRECADADO 987,65 \r\n", 1,
     "11222333000181", "2100", "31/05/2021", "20/06/2021", 98765, ""},

    // Simples Nacional
    {"simples month name layout", 2, SN_MONTHNAME("Maio/2021", "100,00 2,00 1,00 104,00"), 2, "11222333000181", "",
     "31/05/2021", "21/06/2021", 10300, ""},
    {"simples totals that add up", 2, SN_MONTHNAME("Maio/2021", "100,00 2,00 1,00 103,00"), 2, "11222333000181", "",
     "31/05/2021", "21/06/2021", 10300, "#NB"},
    {"simples totals without fine or interest", 2, SN_MONTHNAME("Maio/2021", "100,00 0,00 0,00 100,00"), 2,
     "11222333000181", "", "31/05/2021", "21/06/2021", 10300, ""},
    {"simples month name with a cedilla", 2, SN_MONTHNAME("Março/2021", "1,00"), 2, "11222333000181", "",
     "31/03/2021", "21/06/2021", 10300, ""},
    {"simples competence layout", 2, SN_COMPET("nada consta"), 2, "11222333000181", "", "31/05/2021", "21/06/2021",
     123456, ""},
    {"simples instalment", 2, SN_COMPET("PARCSN 123/2021"), 2, "11222333000181", "", "30/06/2021", "30/06/2021",
     123456, "PARCELAMENTO=SIM;#NB"},
    {"simples instalment named in lower case", 2, SN_COMPET("parcela 3 de 60"), 2, "11222333000181", "",
     "30/06/2021", "30/06/2021", 123456, "PARCELAMENTO=SIM;#NB"},
    {"simples debt with the attorney's office", 2, SN_COMPET("inscrição em PGFN"), 2, "11222333000181", "",
     "31/05/2021", "21/06/2021", 123456, "PGFN=SIM;#NB"},

    // FGTS Digital
    {"fgts digital, only the cnpj root", 3, FGTS_DIGITAL("CNPJ 12.345.678", "05/2021", "1.000,00", "20/06/2021", "1.000,00"),
     3, "12345678000195", "", "31/05/2021", "20/06/2021", 100000, ""},
    {"fgts digital, full cnpj", 3,
     FGTS_DIGITAL("CNPJ 11.222.333/0001-81", "05/2021", "1.000,00", "20/06/2021", "1.000,00"), 3, "11222333000181",
     "", "31/05/2021", "20/06/2021", 100000, ""},
    {"fgts digital, cpf", 3, FGTS_DIGITAL("CPF 123.456.789-09", "05/2021", "1.000,00", "20/06/2021", "1.000,00"), 3,
     "12345678909", "", "31/05/2021", "20/06/2021", 100000, ""},
    {"fgts digital, due date after the word mensal", 3,
     FGTS_DIGITAL("CNPJ 12.345.678", "05/2021", "1.000,00", "MENSAL 07/07/2021", "1.000,00"), 3, "12345678000195",
     "", "31/05/2021", "07/07/2021", 100000, ""},
    {"fgts digital, 13th salary competence", 3,
     FGTS_DIGITAL("CNPJ 12.345.678", "130/2021", "1.000,00", "20/01/2022", "1.000,00"), 3, "12345678000195", "",
     "31/12/2021", "20/01/2022", 100000, ""},
    {"fgts digital, competence month 13", 3,
     FGTS_DIGITAL("CNPJ 12.345.678", "13/2021", "1.000,00", "20/01/2022", "1.000,00"), 3, "12345678000195", "", "",
     "20/01/2022", 100000, ""},
    {"fgts digital, rescission", 3,
     FGTS_DIGITAL("CNPJ 12.345.678", "05/2021", "0,00 1.500,00", "20/06/2021", "100,00 0,00 0,00 50,00 150,00"), 4,
     "12345678000195", "", "20/06/2021", "20/06/2021", 100000, ""},
    {"fgts digital, later items above the first", 3,
     FGTS_DIGITAL("CNPJ 12.345.678", "05/2021", "1.000,00", "20/06/2021", "100,00 0,00 0,00 50,00 150,00"), 3,
     "12345678000195", "", "31/05/2021", "20/06/2021", 100000, "#NB"},
    {"fgts digital, fifth item not above the first", 3,
     FGTS_DIGITAL("CNPJ 12.345.678", "05/2021", "1.000,00", "20/06/2021", "100,00 0,00 0,00 50,00 100,00"), 3,
     "12345678000195", "", "31/05/2021", "20/06/2021", 100000, ""},
    {"fgts digital told by the host name", 3,
     "GFD\r\nFGTS Digital\r\nEmpregador CNPJ 12.345.678\r\nValor a recolher 1.000,00\r\nData de geração 10/06/2021\r\n"
     "https://fgtsdigital.sistema.gov.br\r\n",
     3, "12345678000195", "", "", "", 100000, ""},
    // GRF
    {"grf", 3, GRF("11.222.333/0001-81"), 3, "11222333000181", "", "31/05/2021", "07/06/2021", 105000, ""},
    {"grf with a cei", 3, GRF("12.345.12345/67"), 3, "123451234567", "", "31/05/2021", "07/06/2021", 105000, ""},
    {"grf competence before the number", 3, "COMPETÊNCIA 04/2021\r\n" GRF("11.222.333/0001-81"), 3,
     "11222333000181", "", "30/04/2021", "07/06/2021", 105000, ""},

    // GRRF
    {"grrf", 4, GRRF("11.222.333/0001-81", "VALIDADE = 15/06/2021"), 4, "11222333000181", "", "05/06/2021",
     "15/06/2021", 234567, ""},
    {"grrf with a cei", 4, GRRF("12.345.12345/67", "VALIDADE. = .15/06/2021"), 4, "123451234567", "", "05/06/2021",
     "15/06/2021", 234567, ""},
    {"grrf validity without its equals sign", 4, GRRF("11.222.333/0001-81", "VALIDADE: 15/06/2021"), 4,
     "11222333000181", "", "05/06/2021", "", 234567, ""},

    // DARF
    {"darf", 5, DARF_HEAD("2089") DARF_COPY("3,00", "1.503,00"), 5, "11222333000181", "2089", "30/04/2021",
     "20/05/2021", 150300, ""},
    {"darf of a person", 5,
     "DARF\r\n02 PERÍODO DE APURAÇÃO 31/12/2020\r\n03 CPF 123.456.789-09\r\n04 CÓDIGO DA RECEITA 0211\r\n"
     "06 DATA DE VENCIMENTO 30/04/2021\r\n10 VALOR TOTAL 250,00 \r\n",
     5, "12345678909", "0211", "31/12/2020", "30/04/2021", 25000, ""},
    {"darf first total 10,00 takes the second", 5, DARF_HEAD("2089") DARF_COPY("3,00", "10,00") DARF_COPY("4,00", "25,00"),
     5, "11222333000181", "2089", "30/04/2021", "20/05/2021", 2500, ""},
    {"darf both totals 10,00 take the second encargos", 5,
     DARF_HEAD("2089") DARF_COPY("3,00", "10,00") DARF_COPY("4,00", "10,00"), 5, "11222333000181", "2089",
     "30/04/2021", "20/05/2021", 400, ""},
    {"darf one total of 10,00 keeps it", 5, DARF_HEAD("2089") DARF_COPY("3,00", "10,00"), 5, "11222333000181", "2089",
     "30/04/2021", "20/05/2021", 1000, ""},
    {"darf without a total takes the principal", 5, DARF_HEAD("2089"), 5, "11222333000181", "2089", "30/04/2021",
     "20/05/2021", 150000, ""},
    {"darf amount beyond 32 bits of cents", 5, DARF_HEAD("2089") DARF_COPY("3,00", "21.474.836,48"), 5,
     "11222333000181", "2089", "30/04/2021", "20/05/2021", 2147483648LL, ""},
    {"darf amount with one decimal", 5, DARF_HEAD("2089") DARF_COPY("3,00", "1.512,5"), 5, "11222333000181", "2089",
     "30/04/2021", "20/05/2021", 151250, ""},
    {"darf pro-labore, vedado then socio", 5,
     DARF_HEAD("0561") DARF_COPY("3,00", "1.503,00") "É vedado o pagamento por sócio\r\n", 5, "11222333000181",
     "0561", "30/04/2021", "20/05/2021", 150300, "PROLABORE=SIM"},
    {"darf pro-labore, atencao then labore", 5,
     DARF_HEAD("0561") DARF_COPY("3,00", "1.503,00") "ATENÇÃO: retenção sobre pró-labore\r\n", 5, "11222333000181",
     "0561", "30/04/2021", "20/05/2021", 150300, "PROLABORE=SIM"},
    {"darf socio under another revenue code", 5,
     DARF_HEAD("2089") DARF_COPY("3,00", "1.503,00") "É vedado o pagamento por sócio\r\n", 5, "11222333000181",
     "2089", "30/04/2021", "20/05/2021", 150300, ""},
    {"darf 0561 without a notice", 5, DARF_HEAD("0561") DARF_COPY("3,00", "1.503,00"), 5, "11222333000181", "0561",
     "30/04/2021", "20/05/2021", 150300, ""},
    {"darf revenue code with look-alike letters", 5, DARF_HEAD("O5lI") DARF_COPY("3,00", "1.503,00"), 5,
     "11222333000181", "0511", "30/04/2021", "20/05/2021", 150300, ""},
};

// Lets gtest print a failing parameter by its case name instead of its bytes.
void PrintTo(const GuideCase& c, std::ostream* os) { *os << c.name; }

class FederalGuideCases : public ::testing::TestWithParam<GuideCase> {};

// All fields are checked on each case, so a routine that sets an unexpected field fails even when
// the fields under test are right.
TEST_P(FederalGuideCases, FieldsAsRead) {
    const GuideCase& c = GetParam();
    const TGuia g = Parse(c.routine, c.text);
    EXPECT_EQ(g.TipoGuia, c.kind);
    EXPECT_EQ(g.Documento, c.documento);
    EXPECT_EQ(g.CodigoPagamento, c.kind == 1 ? c.code : "");
    EXPECT_EQ(g.Identificacao, c.kind == 5 ? c.code : "");
    EXPECT_EQ(DateText(g.Periodo), c.periodo);
    EXPECT_EQ(DateText(g.Vencimento), c.vencimento);
    // The GRF total line "1.000,00 50,00 1.050,00" is expected as 105000 cents, the last of its
    // three values, times 100 here.
    EXPECT_EQ(g.Valor, c.cents * 100) << "amount in ten-thousandths";
    EXPECT_EQ(g.Descricao, c.descricao);
    // The description must never carry a line break from the CR LF page text.
    EXPECT_EQ(g.Descricao.find_first_of("\r\n"), std::string::npos);
}

// Test names may hold only letters, digits and underscores, so every other character of a case
// name becomes '_'. For example, "gps 13th salary" becomes gps_13th_salary. Names must stay
// distinct after this substitution.
INSTANTIATE_TEST_SUITE_P(Guides, FederalGuideCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GuideCase>& info) {
                             std::string n;
                             // The cast to unsigned char keeps std::isalnum defined for bytes
                             // above 127.
                             for (const char* p = info.param.name; *p; ++p)
                                 n += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return n;
                         });

// Text that holds nothing of a guide, or whose patterns run into odd bytes,
// gives the cleared record with the kind set; nothing escapes.
TEST(FederalGuides, TextWithoutAGuideGivesTheClearedRecord) {
    // The inputs are an empty text, a lone CR LF, seven bytes with an embedded NUL, 0xff and regex
    // metacharacters, 20000 digits, and a line whose dates cannot exist. The explicit length 7
    // keeps the bytes after the NUL.
    const std::string texts[] = {"", "\r\n", std::string("\0\xff(\\[|", 7), std::string(20000, '1'),
                                 "Competência 99/9999 Vencimento 99/99/9999 Valor Total 1,0"};
    // Runs each of the five guide routines on each text.
    for (uint8_t kind = 1; kind <= 5; ++kind)
        for (const std::string& t : texts) {
            SCOPED_TRACE(int(kind));
            // Documento and Valor are not checked here; only the kind, identification, dates and
            // description must come out cleared.
            const TGuia g = Parse(kind, t);
            EXPECT_EQ(g.TipoGuia, kind);
            EXPECT_EQ(g.Identificacao, "");
            EXPECT_EQ(g.Periodo, 0);
            EXPECT_EQ(g.Vencimento, 0);
            EXPECT_EQ(g.Descricao, "");
        }
}

// The conversions the later guide routines share.
TEST(GuideNotation, Conversions) {
    using namespace guide;
    // 29/02 reads in the leap year 2020, but 29022021 is no date and gives 0, as does an empty
    // text.
    EXPECT_EQ(DateText(DateOfDigits("29022020")), "29/02/2020");
    EXPECT_EQ(DateOfDigits("29022021"), 0);
    EXPECT_EQ(DateOfDigits(""), 0);
    // Reads day, month and year by position, so the '.' and '-' separators make no difference.
    EXPECT_EQ(DateText(DateByPositions("05.06-2021")), "05/06/2021");
    // The month end follows leap years: 02/2024 ends on the 29th, and month 13 gives 0.
    EXPECT_EQ(DateText(MonthEndOfDigits("022024")), "29/02/2024");
    EXPECT_EQ(MonthEndOfDigits("132021"), 0);
    EXPECT_EQ(DateText(MonthEndByPositions("04/2021")), "30/04/2021");
    // Steps back across the year: 15/01/2021 gives 31/12/2020, and an impossible month still gives
    // 0.
    EXPECT_EQ(DateText(PreviousMonthEndOfDigits("15012021")), "31/12/2020");
    EXPECT_EQ(PreviousMonthEndOfDigits("15132021"), 0);
    EXPECT_EQ(NumberAt("12 4", 2, 3), 0) << "a piece that is not a whole number reads 0";
    // 2147483648 does not fit in 32 bits yet is kept whole, scaled by 100; a trailing letter makes
    // the whole text read 0.
    EXPECT_EQ(AmountOfDigitText("2147483648"), 2147483648LL * 100);
    EXPECT_EQ(AmountOfDigitText("12a"), 0);
    // The index counts from zero, so 1 picks the second amount, "7,5", read as 7,50 and thus 750
    // cents times 100.
    EXPECT_EQ(NthAmount("a 1.234,56 b 7,5 c", 1), 750 * 100);
    // Joined drops only the CR LF, while Squeezed also drops the blank, so "a\r\nb c" gives "ab c"
    // and "abc".
    EXPECT_EQ(Joined("a\r\nb c"), "ab c");
    EXPECT_EQ(Squeezed("a\r\nb c"), "abc");
    // Group gives "b" from "xabyab", and Whole gives nothing from "xab" though the pattern occurs
    // in it.
    EXPECT_EQ(Group("(a)(b)", "xabyab", 2, 2), "b");
    EXPECT_EQ(Whole("(a)(b)", "xab", 2), "");
}

TEST(GuideNotation, MonthNameLookUp) {
    using namespace guide;
    // Chars 0 asks for the full month name; 3 reads a three-letter abbreviation at the start of
    // the text.
    struct Case {
        const char* s;
        int chars;
        int month;
    } cases[] = {
        {"Março", 0, 3},   {"MARÇO ", 0, 3}, {"Marco", 0, 0},   {"Mar/2021", 3, 3},
        {"Ma", 3, 0},      {"Dezembro", 0, 12}, {"0utubro", 0, 10}, {"Janei", 0, 0},
    };
    // "Marco" without its cedilla and the cut "Janei" give 0, and "Ma" is too short for three
    // letters. "0utubro" with a zero in place of the O still gives October.
    for (const Case& c : cases) EXPECT_EQ(MonthOfName(c.s, c.chars), c.month) << c.s;
}

}  // namespace
