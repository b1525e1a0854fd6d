// Parse routines of the regional declarations and receipts on synthetic page
// texts (Windows-1252, CR LF lines as the page-text layout gives them). The
// GIA-ST routine is handed the text followed by the classifier's state tag,
// which also stands in the engine's ExtraText, as the engine does.
#include <gtest/gtest.h>

#include <memory>

#include "FakePageSource.h"
#include "KivDate.h"
#include "engine/Reconhecimento.h"

namespace {

struct ParseCase {
    const char* name;
    uint8_t kind;
    const char* text;
    const char* extra;     // the classifier's tag or fetched page
    const char* documento;
    const char* periodo;   // dd/mm/yyyy, "" for 0
    const char* descricao;
};

std::string DateText(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("dd/mm/yyyy", d); }

TGuia Parse(uint8_t kind, const std::string& text, const std::string& extra) {
    TReconhecimento e("/nonexistent/doc.pdf");
    e.PageSource = std::make_shared<TFakePageSource>();
    e.ExtraText = extra;
    TGuia g;
    g.Identificacao = "old";
    g.CodigoPagamento = "old";
    g.Valor = 5;
    g.Vencimento = 3;
    ParseRoutineOf(kind)(e, text + extra, g);
    return g;
}

// A transmission receipt of the GIA-ST as most states print it.
#define GIAST_HEAD "COMPROVANTE DE TRANSMISSÃO - GIA-ST\r\nInscrição Estadual: 123456789  Referência: 03/2021\r\n"
#define GIAST_TED "Protocolo: 987654  TED: 1234567\r\n"
#define GIAST_DATA "Data: 10/04/2021 10:11:12\r\n"
#define GIAST_STAMP "DATA_BAIXA=10/04/2021;HORA_BAIXA=10:11:12;"
#define GIAST_PR                                                                              \
    "GIA-ST - ReceitaPR\r\nCNPJ: 11.222.333/0001-81\r\nReferência: 03/2021\r\n"           \
    "Número de controle: 12345678-9-123456\r\nLocal e data da entrega: Curitiba, 10/04/2021 10:11:12\r\n"
#define GIAST_SC                                                                                \
    "GIA ST - SANTA CATARINA\r\nInscrição Estadual: 25.123.456-7\r\nPeríodo: 03/2021\r\n"     \
    "Protocolo: 555\r\nData da transmissão: 10/04/2021 10:11:12\r\n"
#define HEX32 "0123456789abcdef0123456789abcdef"

const ParseCase kCases[] = {
    // GIA-ST, the transmission receipt of Rio de Janeiro, Rio Grande do Sul,
    // Minas Gerais, Bahia and Pernambuco
    {"giast pernambuco", 41, GIAST_HEAD GIAST_TED GIAST_DATA, "GIA_ST_PERNAMBUCO", "123456789", "31/03/2021",
     GIAST_STAMP "RECIBO=1234567;ESTADO=PERNAMBUCO"},
    {"giast pernambuco without ted number", 41, GIAST_HEAD "Protocolo: 987654\r\n" GIAST_DATA, "GIA_ST_PERNAMBUCO",
     "123456789", "31/03/2021", GIAST_STAMP "ESTADO=PERNAMBUCO"},
    {"giast rio de janeiro", 41, GIAST_HEAD GIAST_TED GIAST_DATA, "GIA_ST_RIO_DE_JANEIRO", "123456789", "31/03/2021",
     GIAST_STAMP "RECIBO=1234567;ESTADO=RIO_DE_JANEIRO"},
    {"giast rio grande do sul", 41, GIAST_HEAD GIAST_TED GIAST_DATA, "GIA_ST_RIO_GRANDE_DO_SUL", "123456789",
     "31/03/2021", GIAST_STAMP "RECIBO=1234567;ESTADO=RIO_GRANDE_DO_SUL"},
    {"giast minas gerais", 41, GIAST_HEAD GIAST_TED GIAST_DATA, "GIA_ST_MINAS_GERAIS", "123456789", "31/03/2021",
     GIAST_STAMP "RECIBO=1234567;ESTADO=MINAS_GERAIS"},
    {"giast bahia", 41, GIAST_HEAD GIAST_TED GIAST_DATA, "GIA_ST_BAHIA", "123456789", "31/03/2021",
     GIAST_STAMP "RECIBO=1234567;ESTADO=BAHIA"},
    // Rio Grande do Norte prints the same receipt and is read the same way.
    {"giast rio grande do norte", 41, GIAST_HEAD GIAST_TED GIAST_DATA, "GIA_ST_RIO_GRANDE_DO_NORTE", "123456789",
     "31/03/2021", GIAST_STAMP "RECIBO=1234567;ESTADO=RIO_GRANDE_DO_NORTE"},
    {"giast registration with an unread place", 41,
     "Inscrição Estadual: 12?456789  Referência: 03/2021\r\n", "GIA_ST_BAHIA", "", "31/03/2021", ""},
    // ... and not the protocol further on, which a later date also follows.
    {"giast registration unread twice", 41,
     "Inscrição Estadual: 12?4567?9  Referência: 03/2021\r\n" GIAST_TED GIAST_DATA, "GIA_ST_MINAS_GERAIS", "",
     "31/03/2021", GIAST_STAMP "RECIBO=1234567;ESTADO=MINAS_GERAIS"},
    {"giast registration needs a month after it", 41, "Inscrição Estadual: 123456789\r\n", "GIA_ST_BAHIA", "", "",
     ""},
    {"giast stamp equal to the period keeps number and state", 41,
     GIAST_HEAD GIAST_TED "Data: 31/03/2021 00:00:00\r\n", "GIA_ST_BAHIA", "123456789", "31/03/2021",
     "RECIBO=1234567;ESTADO=BAHIA"},
    {"giast impossible stamp drops number and state", 41, GIAST_HEAD GIAST_TED "Data: 31/02/2021 10:11:12\r\n",
     "GIA_ST_BAHIA", "123456789", "31/03/2021", ""},
    {"giast state never breaks the list", 41, GIAST_HEAD GIAST_DATA, "GIA_ST_BAHIA;\r\n", "123456789", "31/03/2021",
     GIAST_STAMP "ESTADO=BAHIA"},
    // GIA-ST of Paraná and Santa Catarina
    {"giast parana", 41, GIAST_PR, "GIA_ST_PARANA", "11222333000181", "31/03/2021",
     GIAST_STAMP "RECIBO=12345678-9-123456;ESTADO=PARANA"},
    {"giast parana month needs a blank before it", 41, "Referência:03/2021\r\n", "GIA_ST_PARANA", "", "", ""},
    {"giast parana wrong check digits", 41, "CNPJ: 11.222.333/0001-82\r\n", "GIA_ST_PARANA", "", "", ""},
    {"giast santa catarina has no number", 41, GIAST_SC, "GIA_ST_SANTA_CATARINA", "251234567", "31/03/2021",
     GIAST_STAMP "ESTADO=SANTA_CATARINA"},
    {"giast without a state tag", 41, GIAST_HEAD GIAST_TED GIAST_DATA, "", "", "", ""},
    {"giast with another kind's tag", 41, GIAST_HEAD GIAST_TED GIAST_DATA, "DIPAM_GUARULHOS", "", "", ""},
    // DMA Bahia
    {"dma", 58,
     "Inscrição Estadual: 012345678  Retificadora: NAO\r\nMês de Referência: 05/2021\r\n"
     "Protocolo interno: 1234567\r\nRecepção via Internet em 10/06/2021 08:09:10\r\n",
     "", "012345678", "31/05/2021", "DATA_BAIXA=10/06/2021;HORA_BAIXA=08:09:10;RECIBO=1234567"},
    {"dma registration as matched", 58, "Inscrição Estadual: 98765432109876 Retificadora\r\n", "", "98765432109",
     "", ""},
    {"dma registration too short", 58, "Inscrição Estadual: 123456 Retificadora\r\n", "", "", "", ""},
    {"dma registration glued to a bracket", 58, "Inscrição Estadual: [12345678 Retificadora\r\n", "", "", "", ""},
    {"dma registration glued to a plus", 58, "Inscrição Estadual: +2345678 Retificadora\r\n", "", "", "", ""},
    {"dma registration with an unread place", 58, "Inscrição Estadual: ?12345678 Retificadora\r\n", "", "", "", ""},
    // A month and year with an unread place give no period, not the stamp's.
    {"dma period unread", 58,
     "Inscrição Estadual: 012345678  Retificadora: NAO\r\nMês de Referência: 0?/202?\r\n"
     "Protocolo interno: 1234567\r\nRecepção via Internet em 10/06/2021 08:09:10\r\n",
     "", "012345678", "", "DATA_BAIXA=10/06/2021;HORA_BAIXA=08:09:10;RECIBO=1234567"},
    // DAM Amazonas
    {"dam", 59,
     "Inscrição Estadual: 041234567 - ACME LTDA\r\nPeríodo: 05/2021\r\nNúmero do recibo: 12345678\r\n"
     "Entregue em 10/06/2021 às 08:09:10\r\n",
     "", "041234567", "31/05/2021", "DATA_BAIXA=10/06/2021;HORA_BAIXA=08:09:10;RECIBO=12345678"},
    // A period the OCR could not read ("Periodo ODAS") is none, not the month
    // of the stamp's date further down.
    {"dam period unread, the stamp's date after it", 59,
     "Periodo ODAS\r\nNúmero do recibo: 12345678 o,\r\nEmiregue em 10/06/2024 às 08:09:10\r\n", "", "", "",
     "DATA_BAIXA=10/06/2024;HORA_BAIXA=08:09:10;RECIBO=12345678"},
    // A receipt the OCR left its first or last place of unread is no
    // shorter number.
    {"dam receipt's first place unread", 59, "Número do recibo: ?2345678\r\nEntregue em 10/06/2024 às 08:09:10\r\n",
     "", "", "", "DATA_BAIXA=10/06/2024;HORA_BAIXA=08:09:10;"},
    {"dam receipt's last place unread", 59, "Número do recibo: 1234567?\r\nEntregue em 10/06/2024 às 08:09:10\r\n",
     "", "", "", "DATA_BAIXA=10/06/2024;HORA_BAIXA=08:09:10;"},
    {"dam stamp without its label", 59, "Período: 05/2021\r\nRecebido 11/06/2021 08:09:10\r\n", "", "", "31/05/2021",
     "DATA_BAIXA=11/06/2021;HORA_BAIXA=08:09:10;"},
    // DAME Praia Grande
    {"dame", 60,
     "Inscrição Municipal: 12345-6\r\nAno Base: 2020\r\nNúmero do recibo: " HEX32 "\r\n"
     "Declaração recebida via internet em 15/03/2021 10:11:12\r\n",
     "", "123456", "31/12/2020", "DATA_BAIXA=15/03/2021;HORA_BAIXA=10:11:12;RECIBO=" HEX32},
    {"dame old base year has no window", 60, "Ano Base: 2012\r\n", "", "", "31/12/2012", ""},
    {"dame base year damaged, the receipt's digits after it", 60,
     "Ano Base: Z023\r\nNúmero do recibo: 0123?56789abc\r\n", "", "", "", ""},
    // A registration the OCR left a place of unread ("?") is no shorter number.
    {"dame last place unread", 60, "Inscrição Municipal: 12345- ?\r\nAno Base: 2020\r\n", "", "", "31/12/2020", ""},
    {"dame inner place unread", 60, "Inscrição Municipal: 123?5-6\r\n", "", "", "", ""},
    {"dame first place unread", 60, "Inscrição Municipal: ?2345-6\r\n", "", "", "", ""},
    {"dame first place read as a bracket", 60, "Inscrição Municipal: [2345-6 . '\r\n", "", "", "", ""},
    // GI/ICMS Amazonas
    {"gi icms", 61,
     "Inscrição Estadual: 04.123.456-7\r\nData Inicial: 01/03/2021  Data Final: 15/03/2021\r\n"
     "Recebido em 10/04/2021 às 09:10:11\r\n",
     "", "041234567", "31/03/2021", "DATA_BAIXA=10/04/2021;HORA_BAIXA=09:10:11;"},
    {"gi icms impossible final date", 61, "Data Final: 31/13/2021\r\n", "", "", "", ""},
    {"gi icms final date unread, the receipt's date after it", 61,
     "Data Inicial: 01/03/2024 Data Final: 31?320?4\r\nRecebido em 10/04/2024 às 09:10:11\r\n", "", "", "",
     "DATA_BAIXA=10/04/2024;HORA_BAIXA=09:10:11;"},
    // A stamp label the scan damaged: the first date of the page followed by a
    // time is the period's start or end, and the stamp's date stands between
    // them. The date read whole right before the time is the stamp's; one
    // with other words between, or behind a digit left unread, gives none.
    {"gi icms stamp label damaged, final date unread", 61,
     "Data Inicial: 01/03/2024 Data Final: 31/03/20?4\r\nRecebido.em 10/04/2024 às 09:10:11\r\n", "", "", "", ""},
    {"gi icms stamp label damaged", 61, "Data Final: 31/03/2024\r\nRecebido.em 10/04/2024 às 09:10:11\r\n", "", "",
     "31/03/2024", "DATA_BAIXA=10/04/2024;HORA_BAIXA=09:10:11;"},
    {"gi icms stamp label misread", 61,
     "Data Inicial: 01/03/2024 Data Final:- 31/03/2024 a o \"o . \"o Recebado em 10/04/2024 às 09:10:11. .\r\n", "",
     "", "31/03/2024", "DATA_BAIXA=10/04/2024;HORA_BAIXA=09:10:11;"},
    {"gi icms stamp label damaged, the joining word read as", 61,
     "Data Final: 31/03/2024\r\nRecebido «em 10/04/2024 as 09:10:11\r\n", "", "", "31/03/2024",
     "DATA_BAIXA=10/04/2024;HORA_BAIXA=09:10:11;"},
    {"gi icms stamp label damaged, words between date and time", 61,
     "Data Final: 31/03/2024\r\nRecebido.em 10/04/2024 pelo sistema às 09:10:11\r\n", "", "", "31/03/2024", ""},
    {"gi icms stamp label damaged, a digit unread before the date", 61,
     "Data Final: 31/03/2024 Doc 1?\r\nRecebido.em 10/04/2024 às 09:10:11\r\n", "", "", "31/03/2024", ""},
    {"gi icms stamp label damaged, a digit glued before the date", 61,
     "Data Final: 31/03/2024\r\nRecebido.em 310/04/2024 às 09:10:11\r\n", "", "", "31/03/2024", ""},
    {"gi icms stamp date damaged", 61,
     "Data Inicial 01/0?/2024 Data Final. 31/03/2024.\r\nRecebido em 10/0-H2024 às 09:10:11\r\n", "", "",
     "31/03/2024", ""},
    {"dam stamp label damaged, date and time together", 59,
     "Período: 05/2021\r\nRecebid.o 11/06/2021 08:09:10\r\n", "", "", "31/05/2021",
     "DATA_BAIXA=11/06/2021;HORA_BAIXA=08:09:10;"},
    {"gi icms final date lost a separator", 61, "Data Final: 31/03 2024\r\nRecebido em 10/04/2024 às 09:10:11\r\n",
     "", "", "", "DATA_BAIXA=10/04/2024;HORA_BAIXA=09:10:11;"},
    // DMD Bahia
    {"dmd", 62,
     "Referência: 05/2021\r\nInscrição Estadual: 123456789  Município: Salvador\r\nEmissão: 10/06/2021 08:09:10\r\n",
     "", "123456789", "31/05/2021", "DATA_BAIXA=10/06/2021;HORA_BAIXA=08:09:10;"},
    {"dmd reference after the registration", 62, "Inscrição Estadual: 123456789 Município\r\nReferência: 05/2021\r\n",
     "", "123456789", "", ""},
    // DIF Tocantins
    {"dif", 63, "CNPJ: 11.222.333/0001-81\r\nAno Base: 2021  Controle: 456\r\nData de entrega: 15/03/2022 10:11:12\r\n",
     "", "11222333000181", "31/12/2021", "DATA_BAIXA=15/03/2022;HORA_BAIXA=10:11:12;"},
    {"dif base year 2019", 63, "Ano Base: 2019 Controle\r\n", "", "", "", ""},
    {"dif base year 2101", 63, "Ano Base: 2101 Controle\r\n", "", "", "", ""},
    {"dif number with wrong check digits is no taxpayer", 63, "CNPJ: 11.222.333/0001-82\r\n", "", "", "", ""},
    {"dif number without its label", 63, "Contribuinte 11.222.333/0001-81\r\n", "", "11222333000181", "", ""},
    {"dif labelled stamp before an earlier date", 63,
     "Impresso em 01/05/2022 08:00:00\r\nAno Base: 2021 Controle\r\nData de entrega: 15/03/2022 10:11:12\r\n", "",
     "", "31/12/2021", "DATA_BAIXA=15/03/2022;HORA_BAIXA=10:11:12;"},
    // GIAM Tocantins
    {"giam", 64, "CNPJ: 11.222.333/0001-81\r\nPeríodo: 03/2022\r\nObservações\r\nData de entrega: 15/04/2022 10:11:12\r\n",
     "", "11222333000181", "31/03/2022", "DATA_BAIXA=15/04/2022;HORA_BAIXA=10:11:12;"},
    {"giam year 2020", 64, "Período: 12/2020 Observações\r\n", "", "", "", ""},
    // DIEF Pará: the stamp may stand on page 2, handed after page 1
    {"dief para", 65, "Inscrição Estadual: 15.123.456-7\r\nPeríodo: 03/2022  Tipo de declaração: Normal\r\n",
     "\r\nData de entrega: 10/04/2022 10:11:12\r\n", "151234567", "31/03/2022",
     "DATA_BAIXA=10/04/2022;HORA_BAIXA=10:11:12;"},
    {"dief para registration without label", 65, "IE 15.123.456-7\r\n", "", "151234567", "", ""},
    {"dief para year 2020", 65, "Período: 03/2020 declaração\r\n", "", "", "", ""},
    // DIEF Maranhão
    {"dief maranhao", 66,
     "CNPJ: 11.222.333/0001-81\r\nPeríodo da DIEF: 202103 Tipo de declaração\r\n"
     "Data de entrega: 10/04/2021 10:11:12\r\n",
     "", "11222333000181", "31/03/2021", "DATA_BAIXA=10/04/2021;HORA_BAIXA=10:11:12;"},
    {"dief maranhao one-digit first block", 66, "CNPJ: 1.234.567/0001-95\r\n", "", "01234567000195", "", ""},
    {"dief maranhao one-digit first block with wrong check digits", 66, "CNPJ: 1.234.567/0001-89\r\n", "", "", "",
     ""},
    // A misread CNPJ lets the lazy pattern run on to the protocol number
    // below: a number that is no CNPJ is no taxpayer.
    {"dief maranhao protocol number is no taxpayer", 66,
     "CNPJ: 11.222.333/0001 -8l\r\nProtocolo: 20210312345678\r\n"
     "Período da DIEF: 202103 Tipo de declaração\r\n",
     "", "", "31/03/2021", ""},
    {"dief maranhao period 201912", 66, "Período da DIEF: 201912 declaração\r\n", "", "", "", ""},
    {"dief maranhao period without blanks", 66, "Período da DIEF:202103 declaração\r\n", "", "", "", ""},
    // DAI São Paulo
    {"dai", 69,
     "CNPJ: 11.222.333/0001-81\r\nAno de Competência: 12/2021\r\n"
     "Declaração recebida via internet em 15/01/2022 10:11:12\r\n",
     "", "11222333000181", "31/12/2021", "DATA_BAIXA=15/01/2022;HORA_BAIXA=10:11:12;"},
    {"dai number with wrong check digits is no taxpayer", 69, "CNPJ: 11.222.333/0001-82\r\n", "", "", "", ""},
    // No number after the label is no taxpayer, not fourteen zeros.
    {"dai without cnpj", 69, "Ano de Competência: 12/2021\r\n", "", "", "31/12/2021", ""},
    {"dai zeros are no taxpayer", 69, "CNPJ: 00.000.000/0000-00\r\n", "", "", "", ""},
    {"dai year 2020", 69, "Ano de Competência: 12/2020\r\n", "", "", "", ""},
};

TEST(RegionalParsers, Table) {
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const TGuia g = Parse(c.kind, c.text, c.extra);
        EXPECT_EQ(g.TipoGuia, c.kind);
        EXPECT_EQ(g.Documento, c.documento);
        EXPECT_EQ(DateText(g.Periodo), c.periodo);
        EXPECT_EQ(g.Descricao, c.descricao);
        EXPECT_TRUE(g.Identificacao.empty());
        EXPECT_TRUE(g.CodigoPagamento.empty());
        EXPECT_EQ(g.Valor, 0);
        EXPECT_EQ(g.Vencimento, 0);
    }
}

// Each field step tells the state for itself from the text: the tag may
// stand anywhere in it.
TEST(RegionalParsers, GiaStStateTagAnywhereInTheText) {
    TReconhecimento e("/nonexistent/doc.pdf");
    e.ExtraText = "GIA_ST_MINAS_GERAIS";
    TGuia g;
    ParseRoutineOf(41)(e, "GIA_ST_MINAS_GERAIS\r\n" GIAST_HEAD GIAST_TED GIAST_DATA, g);
    EXPECT_EQ(g.Documento, "123456789");
    EXPECT_EQ(g.Descricao, GIAST_STAMP "RECIBO=1234567;ESTADO=MINAS_GERAIS");
}

}  // namespace
