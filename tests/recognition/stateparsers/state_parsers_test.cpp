// Parse routines of the state and municipal declarations and receipts on
// synthetic page texts (Windows-1252, CR LF lines as the page-text layout
// gives them), and the shared declaration steps.
#include <gtest/gtest.h>

#include <memory>

#include "FakePageSource.h"
#include "ParseCase.h"
#include "KivDate.h"
#include "engine/Reconhecimento.h"
#include "ground/FieldPrimitives.h"
#include "parsers/DeclarationSteps.h"

namespace {

// Runs a kind's parse routine directly on one text, with an empty fake page source standing in for
// the file. The guide starts with non-empty Identificacao, Valor and Vencimento, so the cases can
// tell what the routine sets or clears.
TGuia Parse(uint8_t kind, const std::string& text) {
    TReconhecimento e("/nonexistent/doc.pdf");
    e.PageSource = std::make_shared<TFakePageSource>();
    TGuia g;
    g.Identificacao = "old";
    g.Valor = 5;
    g.Vencimento = 3;
    // g is passed in and read back after the call, so the routine writes its results into it in
    // place.
    ParseRoutineOf(kind)(e, text, g);
    return g;
}

// The DeSTDA year check reads the clock: it stands in 2026 for these cases.
struct FixedClock {
    // Fixes the clock at 15 June 2026 for the object's lifetime; the destructor restores the real
    // clock so that later tests are not affected.
    FixedClock() { Clock::SetFixed(EncodeDate(2026, 6, 15)); }
    ~FixedClock() { Clock::Reset(); }
};

// The macros below are joined to neighbouring literals by adjacent string concatenation, building
// page texts with CR LF line ends.
#define CNPJ_LINE "CNPJ: 11.222.333/0001-81\r\n"
// Its stamp and receipt number come back as DESTDA_PARAMS: date, time and receipt, in that order,
// separated by semicolons.
#define DESTDA_STAMP "Chancela eletrônica gerada em 15/07/2019 às 10:11:12\r\nRecibo: 2019/123456\r\n"
#define DESTDA_PARAMS "DATA_BAIXA=15/07/2019;HORA_BAIXA=10:11:12;RECIBO=2019/123456"
// Registration 25.123.456-7 is expected as its digits, 251234567, and period 05/2019 as the
// month's last day, 31/05/2019.
#define DIME_HEAD "DIME\r\nInscrição Estadual: 25.123.456-7\r\nPeríodo de Referência: 05/2019\r\n"
// The sending date is day, month abbreviation and year, so 15 JUL 2019 is expected as
// DATA_BAIXA=15/07/2019. In the GIA cases, layout 4 keeps the registration's dots even when a full
// stop follows, while layout 2 returns digits only.
#define GIA_SENT "Protocolo: 1234567890 Enviado: SIM Enviado em 15 JUL 2019 às 10:11:12\r\n"
// JAN/2020 after the months label gives the period 31/01/2020.
#define DIPAM_SP "PREFEITURA DO MUNICÍPIO DE SÃO PAULO\r\n" CNPJ_LINE "Referente aos meses: JAN/2020 \r\n"
// 32 hex digits that the Guarulhos form is expected to return as RECIBO.
#define GUARULHOS_HEX "0123456789abcdef0123456789abcdef"

// Each row names a case and gives the kind, the page text, and what the registration, period and
// description are expected to read. DeSTDA reads a letter O in a year as 0 and takes 7019 and 1019
// as 2019, while 2031 stands under the fixed 2026 clock; a stamp year of 2920 becomes 2020. A
// semicolon inside a receipt number is removed, so 2019;123456 gives 2019123456 and cannot split
// the list. DIME keeps the stamp only when it is later than the period's last day: at 31/05/2019
// 00:00:00 only RECIBO stays, at 00:00:01 all three stay, and an impossible date or hour 24 keeps
// nothing.
const ParseCase kCases[] = {
    // DeSTDA
    {"destda", 38, "DeSTDA\r\n" CNPJ_LINE "Período: JUN/2019 \r\n" DESTDA_STAMP, "11.222.333/0001-81", "30/06/2019",
     DESTDA_PARAMS},
    {"destda year with the letter O", 38, "DeSTDA\r\n" CNPJ_LINE "Período: JUN/2O19 \r\n", "11.222.333/0001-81",
     "30/06/2019", ""},
    {"destda number split over lines", 38, "DeSTDA\r\nCNPJ:\r\n11.222.333/0001-81\r\nPeríodo: JUN/2019 \r\n",
     "11.222.333/0001-81", "30/06/2019", ""},
    {"destda year 7019", 38, "Período: MAR/7019 \r\n", "", "31/03/2019", ""},
    {"destda year 1019", 38, "Período: MAR/1019 \r\n", "", "31/03/2019", ""},
    {"destda future year passes", 38, "Período: MAR/2031 \r\n", "", "31/03/2031", ""},
    {"destda second match", 38, "Exercício: RET/2019 \r\nPeríodo: MAR/2020 \r\n", "", "31/03/2020", ""},
    {"destda no month", 38, "Período: RET/2019 \r\n", "", "", ""},
    {"destda stamp year 2920", 38,
     "Período: JUN/2019 \r\nChancela eletrônica gerada em 15/07/2920 às 10:11:12\r\nRecibo: 2019/123456\r\n", "",
     "30/06/2019", "DATA_BAIXA=15/07/2020;HORA_BAIXA=10:11:12;RECIBO=2019/123456"},
    {"destda number never breaks the list", 38,
     "Chancela eletrônica gerada em 15/07/2019 às 10:11:12\r\nRecibo: 2019;123456\r\n", "", "",
     "DATA_BAIXA=15/07/2019;HORA_BAIXA=10:11:12;RECIBO=2019123456"},
    {"destda wrong check digits", 38, "CNPJ: 11.222.333/0001-82\r\n", "", "", ""},
    // DIME
    {"dime", 39, DIME_HEAD "Protocolo: 123456789 Data de recepção: 10/06/2019 08:09:10\r\n", "251234567",
     "31/05/2019", "DATA_BAIXA=10/06/2019;HORA_BAIXA=08:09:10;RECIBO=123456789"},
    {"dime registration without label", 39, "DIME\r\nIE 25.123.456-7\r\n", "251234567", "", ""},
    {"dime stamp equal to the period keeps the number", 39,
     DIME_HEAD "Protocolo: 123456789 Data de recepção: 31/05/2019 00:00:00\r\n", "251234567", "31/05/2019",
     "RECIBO=123456789"},
    {"dime stamp one second later", 39, DIME_HEAD "Protocolo: 123456789 Data de recepção: 31/05/2019 00:00:01\r\n",
     "251234567", "31/05/2019", "DATA_BAIXA=31/05/2019;HORA_BAIXA=00:00:01;RECIBO=123456789"},
    {"dime impossible stamp drops the number", 39,
     DIME_HEAD "Protocolo: 123456789 Data de recepção: 31/02/2020 10:00:00\r\n", "251234567", "31/05/2019", ""},
    {"dime without any date drops the number", 39, "Protocolo: 123456789\r\n", "123456789", "", ""},
    {"dime time with dots", 39, DIME_HEAD "Protocolo: 123456789 Data de recepção: 10/06/2019 14.30.15\r\n",
     "251234567", "31/05/2019", "DATA_BAIXA=10/06/2019;HORA_BAIXA=14:30:15;RECIBO=123456789"},
    {"dime time with a dot before the seconds", 39,
     DIME_HEAD "Protocolo: 123456789 Data de recepção: 10/06/2019 14:05.09\r\n", "251234567", "31/05/2019",
     "DATA_BAIXA=10/06/2019;HORA_BAIXA=14:05:09;RECIBO=123456789"},
    {"dime hour 24", 39, DIME_HEAD "Protocolo: 123456789 Data de recepção: 10/06/2019 24:00:00\r\n", "251234567",
     "31/05/2019", ""},
    // GIA
    {"gia layout 4", 40,
     "NOVA GIA - Versão 4.0.0\r\nIE: 123.456.789.012 \r\nReferência: 201905 Chave: ABC\r\n" GIA_SENT,
     "123.456.789.012", "31/05/2019", "DATA_BAIXA=15/07/2019;HORA_BAIXA=10:11:12;RECIBO=1234567890"},
    {"gia layout 4, the registration ends the sentence", 40,
     "NOVA GIA - Versão 4.0.0\r\nIE: 123.456.789.012. \r\nReferência: 201905 Chave: ABC\r\n" GIA_SENT,
     "123.456.789.012", "31/05/2019", "DATA_BAIXA=15/07/2019;HORA_BAIXA=10:11:12;RECIBO=1234567890"},
    {"gia layout 2", 40, "GIA\r\nIE: 123.456.789.012\r\nReferência: 05/2019 chave\r\n", "123456789012", "31/05/2019",
     ""},
    {"gia layout 2 without ie label", 40,
     "Estabelecimento 111.222.333.444\r\nInscrição 555.666.777.888\r\nAviso: 201905\r\n", "555.666.777.888",
     "31/05/2019", ""},
    {"gia english month", 40,
     "GIA\r\nIE: 123.456.789.012\r\nReferência: 201905 chave\r\n"
     "Protocolo: 1234567890 Enviado: SIM Enviado em 15 AUG 2019 às 10:11:12\r\n",
     "123456789012", "31/05/2019", "DATA_BAIXA=15/08/2019;HORA_BAIXA=10:11:12;RECIBO=1234567890"},
    {"gia speck read as a stop before the month", 40,
     "GIA\r\nIE: 123.456.789.012\r\nReferência: 202403 chave\r\n"
     "Protocolo: 1234567890 Arquivo enviado: SIM Enviado em 15 .ABR 2024 às 10:11:12\r\n",
     "123456789012", "31/03/2024", "DATA_BAIXA=15/04/2024;HORA_BAIXA=10:11:12;RECIBO=1234567890"},
    {"gia speck read as a stop before letters that are no month", 40,
     "GIA\r\nIE: 123.456.789.012\r\nReferência: 202403 chave\r\n"
     "Protocolo: 1234567890 Arquivo enviado: SIM Enviado em 15 .XYZ 2024 às 10:11:12\r\n",
     "123456789012", "31/03/2024", ""},
    {"gia delivery labels", 40,
     "GIA\r\nReferência: 201905 chave\r\nProtocolo: 1234567890\r\nData de entrega: 20/06/2019 09:10:11\r\n", "",
     "31/05/2019", "DATA_BAIXA=20/06/2019;HORA_BAIXA=09:10:11;RECIBO=1234567890"},
    {"gia first date and time", 40, "GIA\r\nReferência: 201905 chave\r\nRecebido 21/06/2019 09:10:11\r\n", "",
     "31/05/2019", "DATA_BAIXA=21/06/2019;HORA_BAIXA=09:10:11;"},
    // DIPAM, São Paulo form
    {"dipam sao paulo", 42,
     DIPAM_SP "Agradecemos a colaboração em 10/02/2020 às 10:11:12, recebemos os arquivos\r\n"
              "Comprovante número: 1234567890\r\n",
     "11222333000181", "31/01/2020", "DATA_BAIXA=10/02/2020;HORA_BAIXA=10:11:12;RECIBO=1234567890;MUNICIPIO=SAO PAULO"},
    {"dipam sao paulo without number", 42, DIPAM_SP "Recebido em 10/02/2020 10:11:12\r\n", "11222333000181",
     "31/01/2020", "DATA_BAIXA=10/02/2020;HORA_BAIXA=10:11:12;MUNICIPIO=SAO PAULO"},
    {"dipam sao paulo without date loses the city", 42, DIPAM_SP "Comprovante número: 1234567890\r\n",
     "11222333000181", "31/01/2020", ""},
    // DIPAM, Guarulhos form
    {"dipam guarulhos root and branch", 42,
     "CERTIFICADO DE REMESSA\r\nCNPJ: 12.345.678/0001\r\nReferência: 03/2020\r\nData: 2020-04-15 10:11:12\r\n"
     "Autenticação: " GUARULHOS_HEX "\r\nDIPAM_GUARULHOS",
     "12345678000195", "31/03/2020",
     "DATA_BAIXA=15/04/2020;HORA_BAIXA=10:11:12;RECIBO=" GUARULHOS_HEX ";MUNICIPIO=GUARULHOS"},
    {"dipam guarulhos fourteen digits", 42,
     "CNPJ: 12345678000195 \r\nReferência: 03/2020\r\nEmitido em 15/04/2020 10:11:12\r\nDIPAM_GUARULHOS",
     "12345678000195", "31/03/2020", "DATA_BAIXA=15/04/2020;HORA_BAIXA=10:11:12;MUNICIPIO=GUARULHOS"},
    {"dipam guarulhos wrong check digits", 42, "CNPJ: 12345678000196 \r\nDIPAM_GUARULHOS", "", "", ""},
    {"dipam guarulhos dated without time", 42,
     "Referência: 03/2020\r\nData de emissão: 15/04/2020\r\nDIPAM_GUARULHOS", "", "31/03/2020",
     "DATA_BAIXA=15/04/2020;HORA_BAIXA=00:00:00;MUNICIPIO=GUARULHOS"},
    // DIPAM, Itaquaquecetuba form
    {"dipam itaquaquecetuba greatest month", 42,
     "PREFEITURA MUNICIPAL DE ITAQUAQUECETUBA\r\nInscrição: 123.456.789.012\r\nCompetências: 03/2020 e 11/2019\r\n"
     "Entregue em 10/12/2020 10:11:12\r\nDIPAM_ITAQUAQUECETUBA",
     "123456789012", "30/11/2019", "MUNICIPIO=ITAQUAQUECETUBA"},
    {"dipam itaquaquecetuba with a month unread", 42,
     "Inscrição: 123.456.789.012\r\nCompetências: 01/2024 e 0?/2024\r\nDIPAM_ITAQUAQUECETUBA",
     "123456789012", "", "MUNICIPIO=ITAQUAQUECETUBA"},
    {"dipam itaquaquecetuba with a year unread", 42,
     "Inscrição: 123.456.789.012\r\nCompetências: 11/2023 e 01/20?4\r\nDIPAM_ITAQUAQUECETUBA",
     "123456789012", "", "MUNICIPIO=ITAQUAQUECETUBA"},
    {"dipam itaquaquecetuba with a month's digit lost", 42,
     "Inscrição: 123.456.789.012\r\nCompetências: 01/2024 e 2/20?4\r\nDIPAM_ITAQUAQUECETUBA",
     "123456789012", "", "MUNICIPIO=ITAQUAQUECETUBA"},
    {"dipam itaquaquecetuba with a month of one place", 42,
     "Inscrição: 123.456.789.012\r\nCompetências: 01/2024 e 2/2024\r\nDIPAM_ITAQUAQUECETUBA",
     "123456789012", "", "MUNICIPIO=ITAQUAQUECETUBA"},
    {"dipam itaquaquecetuba no period", 42, "DIPAM_ITAQUAQUECETUBA", "", "", "MUNICIPIO=ITAQUAQUECETUBA"},
    // DECLAN-IPM
    {"declan", 43,
     "DECLAN-IPM\r\nInscrição Estadual: 12.345.678\r\nAno Base da Declaração: 2019\r\n"
     "Protocolo da Declaração Definitivo: 987654321 Data de entrega: 15/03/2020 10:11:12\r\n",
     "12.345.678", "31/12/2019", "DATA_BAIXA=15/03/2020;HORA_BAIXA=10:11:12;RECIBO=987654321"},
    {"declan year unread", 43,
     "DECLAN-IPM\r\nInscrição Estadual: 12.345.678\r\nAno Base da Declaração: 20?3\r\n"
     "Protocolo da Declaração Definitivo: 987654321 Data de entrega: 15/03/2024 10:11:12\r\n",
     "12.345.678", "", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;RECIBO=987654321"},
    {"declan year misread short", 43,
     "DECLAN-IPM\r\nInscrição Estadual: 12.345.678\r\nAno Base da Declaração: 202\r\n"
     "Protocolo da Declaração Definitivo: 987654321 Data de entrega: 15/03/2024 10:11:12\r\n",
     "12.345.678", "", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;RECIBO=987654321"},
    {"declan label's colon lost", 43,
     "DECLAN-IPM\r\nInscrição Estadual: 12.345.678\r\nAno Base da Declaração 2023' . o\r\n"
     "Protocolo de entrega da declaração definitivo. 987654321 Data da entrega 15/03/2024 10:11:12\r\n",
     "12.345.678", "31/12/2023", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;RECIBO=987654321"},
    {"declan label's colon lost, the year unread", 43,
     "DECLAN-IPM\r\nInscrição Estadual: 12.345.678\r\nAno Base da Declaração 20?3\r\n"
     "Protocolo de entrega da declaração definitivo. 987654321 Data da entrega 15/03/2024 10:11:12\r\n",
     "12.345.678", "", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;RECIBO=987654321"},
    {"declan label's colon lost, a word before the year", 43,
     "DECLAN-IPM\r\nInscrição Estadual: 12.345.678\r\nAno Base da Declaração o 2023\r\n", "12.345.678", "", ""},
    {"declan label's colon lost, the year glued to a number", 43,
     "DECLAN-IPM\r\nInscrição Estadual: 12.345.678\r\nAno Base da Declaração 2023/15\r\n", "12.345.678", "", ""},
    {"declan registration with look-alikes", 43, "Inscrição Estadual: l2.345.67O\r\nDeclaração: 2O19\r\n",
     "12.345.670", "31/12/2019", ""},
    // DAPI
    {"dapi", 44,
     "DAPI\r\n" CNPJ_LINE "Período de Referência: 01/05/2019 a 31/05/2019\r\n"
     "Data da Transmissão: 10/06/2019 Hora: 08:09:10\r\n",
     "11222333000181", "31/05/2019", "DATA_BAIXA=10/06/2019;HORA_BAIXA=08:09:10;"},
    {"dapi impossible reference", 44, "Referência: 31/13/2019\r\n", "", "", ""},
    {"dapi reference dates damaged, the transmission date after them", 44,
     "DAPI\r\n" CNPJ_LINE "Período de Referência: 01/0H2024 a 30/0/2024\r\n"
     "Data da Transmissão: 10/05/2024 Hora: 08:09:10\r\n",
     "11222333000181", "", "DATA_BAIXA=10/05/2024;HORA_BAIXA=08:09:10;"},
    // DES, Belo Horizonte form
    {"des belo horizonte", 45,
     "DES\r\n" CNPJ_LINE "Competência: Março/2020\r\nProtocolo: 20200012345 Versão 1\r\n"
     "Data de entrega: 10/04/2020 11:12:13\r\n",
     "11222333000181", "31/03/2020", "DATA_BAIXA=10/04/2020;HORA_BAIXA=11:12:13;RECIBO=20200012345"},
    {"des belo horizonte upper-case month", 45, CNPJ_LINE "Competência: DEZEMBRO/2019\r\n", "11222333000181",
     "31/12/2019", ""},
    {"des no month name", 45, CNPJ_LINE "Competência: 03/2020\r\n", "11222333000181", "", ""},
    // DES, Barueri form
    {"des barueri", 45,
     "PREFEITURA MUNICIPAL DE BARUERI\r\n" CNPJ_LINE "Competência: Abril/2020\r\nProtocolo: 123456/2020\r\n"
     "Data de emissão: 05/05/2020 09:00:00\r\nDES_BARUERI",
     "11222333000181", "30/04/2020", "DATA_BAIXA=05/05/2020;HORA_BAIXA=09:00:00;RECIBO=123456/2020"},
    {"des barueri person", 45, "CNPJ/CPF: 123.456.789-09\r\nCompetência: Abril/2020\r\nDES_BARUERI", "12345678909",
     "30/04/2020", ""},
    // DES, Rondonópolis form
    {"des rondonopolis", 45,
     "Cadastro Econômico: 11.222.333/0001-82\r\nCompetência: 3/2021\r\nEncerrada em 10/04/2021 às 15:16:17\r\n"
     "DES_RONDONOPOLIS",
     "11222333000182", "31/03/2021", "DATA_BAIXA=10/04/2021;HORA_BAIXA=15:16:17;"},
    {"des rondonopolis stamp before the period", 45,
     "Competência: 11/2021\r\nEncerrada em 10.04.2021 às 15:16:17\r\nDES_RONDONOPOLIS", "", "30/11/2021",
     "DATA_BAIXA=10.04.2021;HORA_BAIXA=15:16:17;"},
    {"des rondonopolis stamp never breaks the list", 45,
     "Encerrada em 10;04;2021 às 15:16:17\r\nDES_RONDONOPOLIS", "", "", "DATA_BAIXA=10042021;HORA_BAIXA=15:16:17;"},
    // VAF
    {"vaf", 46,
     "RECIBO DE TRANSMISSÃO - VAF\r\nInscrição Estadual: 062.123456.00-12\r\n"
     "Período de referência: 01/2019 a 12/2019\r\nData e hora da transmissão: 15/03/2020 10:11:12\r\n"
     "Número do recibo: 123.456.789.012-3\r\n",
     "0621234560012", "31/12/2019", "DATA_BAIXA=15/03/2020;HORA_BAIXA=10:11:12;RECIBO=123.456.789.012-3"},
    {"vaf single month", 46, "referência: 05/2019\r\n", "", "", ""},
};

// ExpectParsedAs compares the guide parsed from the row's text with that row's expectations.
void ExpectParsed(const ParseCase& c) { ExpectParsedAs(c, Parse(c.kind, c.text)); }

// GIA dates also accept English month abbreviations, so AUG gives 08. A speck before the month
// passes only when month letters follow: .ABR gives 04, while .XYZ drops the stamp. With no stamp
// label, the first date and time found still fill DATA_BAIXA and HORA_BAIXA. The São Paulo DIPAM
// adds MUNICIPIO=SAO PAULO only when a date is found. Guarulhos completes a root and branch with
// check digits, so 12.345.678/0001 gives 12345678000195, turns 2020-04-15 into 15/04/2020, and
// uses 00:00:00 when no time is given.
TEST(StateParsers, Table) {
    // The DeSTDA year cases depend on today's date: 2031 is accepted as a period year under this
    // 2026 clock.
    FixedClock clock;
    // DECLAN gives 31 December of the base year. An unread or short year, or a lost colon followed
    // by a word or by a year glued to a number, leaves the period empty. DAPI takes the period
    // from the reference range, and with no receipt number the description ends with a semicolon
    // after HORA_BAIXA. The Belo Horizonte DES needs a month name, so 03/2020 gives no period.
    // Rondonópolis keeps a registration whose check digits fail, and keeps a stamp dated before
    // the period in its own dotted form. VAF takes the last month of a range, and a single month
    // alone gives nothing.
    for (const ParseCase& c : kCases) ExpectParsed(c);
}

// A field the OCR damaged after its label (a digit unread or lost, a
// separator lost, a 1 read as a bracket) gives no value, never another
// number of the page.
#define DIME_STAMP "Protocolo: 123456789 Data de recepção: 10/05/2024 08:09:10\r\n"
// The description expected when DIME_STAMP reads whole; the cases that damage only the
// registration or the period still expect it.
#define DIME_PARAMS "DATA_BAIXA=10/05/2024;HORA_BAIXA=08:09:10;RECIBO=123456789"
// A damaged field yields an empty value while the rest of the page is still read. A registration
// with a space for a separator or an unread place gives no registration, and a protocol cut by a
// bracket or an unread place drops only RECIBO. DeSTDA gives no receipt when its slash, or a place
// after it, is unread, and does not take the later Protocolo 2019/654321 instead.
const ParseCase kDamagedCases[] = {
    {"dime registration lost a separator", 39,
     "DIME\r\nInscrição Estadual 25 123.456-7\r\nPeríodo de Referência: 04/2024\r\n" DIME_STAMP, "", "30/04/2024",
     DIME_PARAMS},
    {"dime registration unread place", 39,
     "DIME\r\nInscrição Estadual: 25.12?.456-7\r\nPeríodo de Referência: 04/2024\r\n" DIME_STAMP, "",
     "30/04/2024", DIME_PARAMS},
    {"dime registration with nothing after", 39, "DIME\r\n" DIME_STAMP "Inscrição Estadual: 25 12\r\n", "", "",
     "DATA_BAIXA=10/05/2024;HORA_BAIXA=08:09:10;RECIBO=123456789"},
    {"dime period lost its slash", 39,
     "DIME\r\nInscrição Estadual: 25.123.456-7\r\nPeríodo de Referência: 042024\r\n" DIME_STAMP, "251234567", "",
     DIME_PARAMS},
    {"dime period unread", 39,
     "DIME\r\nInscrição Estadual: 25.123.456-7\r\nPeríodo de Referência: 0?/2024\r\n" DIME_STAMP, "251234567", "",
     DIME_PARAMS},
    {"dime protocol cut by a bracket", 39,
     "DIME\r\nInscrição Estadual: 25.123.456-7\r\nPeríodo de Referência: 04/2024\r\n"
     "Protocolo: [23456789 Data de recepção: 10/05/2024 08:09:10\r\n",
     "251234567", "30/04/2024", "DATA_BAIXA=10/05/2024;HORA_BAIXA=08:09:10;"},
    {"dime protocol with an unread place", 39,
     "DIME\r\nInscrição Estadual: 25.123.456-7\r\nPeríodo de Referência: 04/2024\r\n"
     "Protocolo: 12345678? Data de recepção: 10/05/2024 08:09:10\r\n",
     "251234567", "30/04/2024", "DATA_BAIXA=10/05/2024;HORA_BAIXA=08:09:10;"},
    {"des barueri protocol with unread places", 45,
     "PREFEITURA MUNICIPAL DE BARUERI\r\n" CNPJ_LINE "Competência: Abril/2024\r\nProtocolo: 12?456/2??4\r\n"
     "Data de emissão: 05/05/2024 09:00:00\r\nDES_BARUERI",
     "11222333000181", "30/04/2024", "DATA_BAIXA=05/05/2024;HORA_BAIXA=09:00:00;"},
    {"destda receipt with an unread place for its slash", 38,
     "DeSTDA\r\n" CNPJ_LINE "Período: JUN/2019 \r\nChancela eletrônica gerada em 15/07/2019 às 10:11:12\r\n"
     "Recibo: 2019?23456\r\n",
     "11.222.333/0001-81", "30/06/2019", "DATA_BAIXA=15/07/2019;HORA_BAIXA=10:11:12;"},
    {"destda receipt with an unread place after its slash", 38,
     "DeSTDA\r\n" CNPJ_LINE "Período: JUN/2019 \r\n"
     "Chancela eletrônica gerada em 15/07/2019 às 10:11:12\r\nRecibo: 2019/?23456\r\n",
     "11.222.333/0001-81", "30/06/2019", "DATA_BAIXA=15/07/2019;HORA_BAIXA=10:11:12;"},
    {"destda receipt damaged, a later number of the page after it", 38,
     "DeSTDA\r\n" CNPJ_LINE "Período: JUN/2019 \r\nChancela eletrônica gerada em 15/07/2019 às 10:11:12\r\n"
     "Recibo: 2019 123456\r\nProtocolo: 2019/654321\r\n",
     "11.222.333/0001-81", "30/06/2019", "DATA_BAIXA=15/07/2019;HORA_BAIXA=10:11:12;"},
    {"gia protocol with an unread place", 40,
     "GIA\r\nIE: 123.456.789.012\r\nReferência: 201905 chave\r\n"
     "Protocolo: 123?567890 Enviado: SIM Enviado em 15 JUL 2019 às 10:11:12\r\n",
     "123456789012", "31/05/2019", "DATA_BAIXA=15/07/2019;HORA_BAIXA=10:11:12;"},
    {"des belo horizonte protocol cut by unread places", 45,
     "DES\r\n" CNPJ_LINE "Competência: Março/2020\r\nProtocolo: 2020??1:234 Versão 1\r\n"
     "Data de entrega: 10/04/2020 11:12:13\r\n",
     "11222333000181", "31/03/2020", "DATA_BAIXA=10/04/2020;HORA_BAIXA=11:12:13;"},
    {"vaf registration lost a digit", 46,
     "RECIBO DE TRANSMISSÃO - VAF\r\nInscrição Estadual: 062.1 23456.00- 2\r\n"
     "Período de referência: 01/2023 a 12/2023\r\n",
     "", "31/12/2023", ""},
    {"vaf registration with an unread place", 46,
     "RECIBO DE TRANSMISSÃO - VAF\r\nInscrição Estadual: 062.123456.?0-12\r\n"
     "Período de referência: 01/2023 a 12/2023\r\n",
     "", "31/12/2023", ""},
    {"dipam guarulhos time unread, an address after it", 42,
     "CNPJ: 12.345.678/0001\r\nReferência: 03/2020\r\nEmitido - Data: 2020-04-15 10:1?:12 - IP 200.100.50.25\r\n"
     "DIPAM_GUARULHOS",
     "12345678000195", "31/03/2020", ""},
    {"dipam guarulhos time lost a separator, an address after it", 42,
     "CNPJ: 12.345.678/0001\r\nReferência: 03/2020\r\nEmitido - Data: 2020-04-15 10:11 12 - IP 200.100.50.25\r\n"
     "DIPAM_GUARULHOS",
     "12345678000195", "31/03/2020", ""},
    {"vaf first month of the period damaged, the stamp's date later", 46,
     "RECIBO DE TRANSMISSÃO - VAF\r\nPeríodo de referência: 01/202?3 a 12/2023\r\n"
     "Data e hora da transmissão: 15/03/2024 10:11:12\r\n",
     "", "", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;"},
    {"vaf last month of the period damaged, the stamp's date later", 46,
     "RECIBO DE TRANSMISSÃO - VAF\r\nPeríodo de referência: 01/2023 a ?2/2023\r\n"
     "Data e hora da transmissão: 15/03/2024 10:11:12\r\n",
     "", "", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;"},
    {"declan registration with an unread place, the protocol later", 43,
     "DECLAN-IPM\r\nInscrição Estadual: ?2.345.678\r\nAno Base da Declaração: 2023\r\n"
     "Protocolo de entrega da declaração definitivo: 987654321\r\nData de entrega: 15/03/2024 10:11:12\r\n",
     "", "31/12/2023", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;RECIBO=987654321"},
    {"des rondonopolis period lost its slash, the stamp's date later", 45,
     "Cadastro Econômico: 11.222.333/0001-82\r\nCompetência: 32024\r\nEncerrada em 10/04/2024 às 15:16:17\r\n"
     "DES_RONDONOPOLIS",
     "11222333000182", "", "DATA_BAIXA=10/04/2024;HORA_BAIXA=15:16:17;"},
    {"declan protocol with an unread place", 43,
     "DECLAN-IPM\r\nAno Base da Declaração: 2023\r\n"
     "Protocolo de entrega da declaração definitivo: 9876543?1\r\nData de entrega: 15/03/2024 10:11:12\r\n",
     "", "31/12/2023", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;"},
    {"vaf registration followed by a mark read as a digit", 46,
     "RECIBO DE TRANSMISSÃO - VAF\r\nInscrição Estadual: 062.123456.00-12 |\r\n"
     "Período de referência: 01/2023 a 12/2023\r\n",
     "", "31/12/2023", ""},
    {"vaf registration followed by a stray letter o", 46,
     "RECIBO DE TRANSMISSÃO - VAF\r\nInscrição Estadual: 062.123456.00-12 o\r\n"
     "Período de referência: 01/2023 a 12/2023\r\n",
     "", "31/12/2023", ""},
};

// Guarulhos drops the whole stamp when its time is damaged rather than reading the IP address that
// follows. VAF gives no registration when a bar or a stray o follows it, either of which could
// pass for one more digit.
TEST(StateParsers, DamagedFieldGivesNoValue) {
    FixedClock clock;
    // A damaged DECLAN registration leaves Documento empty, but the protocol and stamp still fill
    // the description. A damaged reference range in VAF or a damaged DES competence empties the
    // period, and the later stamp's date is not taken for it.
    for (const ParseCase& c : kDamagedCases) ExpectParsed(c);
}

// The city is told by the classifier's tag wherever it stands in the text.
TEST(StateParsers, CityTagsChooseTheForm) {
    // The body carries a month name, which the Belo Horizonte form reads and the Rondonópolis form
    // does not.
    const std::string body = "CNPJ: 11.222.333/0001-81\r\nCompetência: Março/2020\r\n";
    // With no tag, kind 45 reads the body as the Belo Horizonte form, and Março/2020 gives
    // 31/03/2020.
    EXPECT_EQ(Parse(45, body).Periodo, EncodeDate(2020, 3, 31));
    EXPECT_EQ(Parse(45, body + "DES_BARUERI").Documento, "11222333000181");
    // The Rondonópolis tag switches forms, and its numeric competence finds no period in
    // Março/2020.
    EXPECT_EQ(Parse(45, body + "DES_RONDONOPOLIS").Periodo, 0);
    // A tag at the start of the text picks the form just as one at the end does.
    EXPECT_EQ(Parse(42, "DIPAM_ITAQUAQUECETUBA" + body).Descricao, "MUNICIPIO=ITAQUAQUECETUBA");
    // With both city tags present, the result names no Itaquaquecetuba municipality, so that form
    // is not the one chosen.
    EXPECT_EQ(Parse(42, "DIPAM_GUARULHOS DIPAM_ITAQUAQUECETUBA").Descricao.find("ITAQUA"), std::string::npos);
}

// Reads a month from its first three letters, in any case, taking 5 and 0 as S and O, so 5ET is 9
// and 0UT is 10. Text after the letters is ignored, so MAR2020 is 3. English AUG, two letters or
// an empty string give 0.
TEST(DeclarationSteps, MonthFromAbbrev) {
    const std::pair<const char*, int> cases[] = {{"JAN/2020", 1}, {"dez", 12}, {"5ET", 9}, {"0UT", 10},
                                                 {"AUG", 0},      {"JU", 0},   {"", 0},    {"MAR2020", 3}};
    // The input is printed with each mismatch.
    for (const auto& [s, m] : cases) EXPECT_EQ(MonthFromAbbrev(s), m) << s;
}

// Only a number after the CNPJ label is taken, so the unlabelled number before it is passed over.
// A letter O inside the number reads as 0, and the result keeps its punctuation. Wrong check
// digits or no label give an empty string.
TEST(DeclarationSteps, CnpjAfterLabel) {
    EXPECT_EQ(CnpjAfterLabel("Razão 12.345.678/0001-95\r\nCNPJ: 11.222.333/OOO1-81"), "11.222.333/0001-81");
    EXPECT_EQ(CnpjAfterLabel("CNPJ: 11.222.333/0001-82"), "");
    EXPECT_EQ(CnpjAfterLabel("11.222.333/0001-81"), "");
}

// AnchoredDateTime builds a pattern for a date and time found after the words data and entrega;
// groups 5 and 9 of that pattern hold the date and the time.
TEST(DeclarationSteps, AnchoredDateTimeGroups) {
    const std::string text = "Protocolo 99 recebido, data da entrega 01/02/2021 08:09:10";
    const std::string p = AnchoredDateTime("data", "entrega");
    const TStampTexts t = StampTexts(text, p, 5, 9);
    EXPECT_EQ(t.Date, "01/02/2021");
    EXPECT_EQ(t.Time, "08:09:10");
    // AnchoredStamp writes DATA_BAIXA and HORA_BAIXA, then the items built by StampItems, here
    // RECIBO=99 and then the extra X=1.
    EXPECT_EQ(AnchoredStamp(text, "data", "entrega", 0, StampItems("99", true, "X=1")),
              "DATA_BAIXA=01/02/2021;HORA_BAIXA=08:09:10;RECIBO=99;X=1");
}

TEST(DeclarationSteps, IeSaoPauloPattern) {
    EXPECT_EQ(RegexGroup(IeSaoPauloPattern, "IE 12.345.678.901 e 123,456,789,012", 0, 0), "12.345.678.901");
    EXPECT_EQ(RegexGroup(IeSaoPauloPattern, "IE 12.345.678.901 e 123,456,789,012", 1, 0), "123,456,789,012");
    EXPECT_EQ(RegexGroup(IeSaoPauloPattern, "IE 1.345.678.901", 0, 0), "");
}

}  // namespace
