// Parse routines of the municipal closing reports (kinds 47 and 48) on
// synthetic page texts (Windows-1252, CR LF lines as the page-text layout
// gives them): each variant of the three steps, and the order in which the
// variants are told apart.
#include <gtest/gtest.h>

#include <memory>

#include "FakePageSource.h"
#include "engine/Reconhecimento.h"

namespace {

// One report text, the kind whose routine reads it, and the fields that routine must set.
// documento is digits only: an 11-digit number after the label is expected padded to 14 with
// leading zeros, so 12345678909 becomes 00012345678909. descricao is the exact key=value text,
// empty when nothing is recorded.
struct ClosingCase {
    const char* name;
    uint8_t kind;
    int movementScore;       // the classifier's movement-report score for the kind
    const char* text;
    const char* documento;
    const char* periodo;     // dd/mm/yyyy, "" for 0
    const char* descricao;
};

// A zero date formats as empty, so a row gives "" when no period was read.
std::string DateText(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("dd/mm/yyyy", d); }

// Each call gets a fresh engine on a path that does not exist, with an empty fake page source.
// ScratchScores is seeded with {1, 2, 0, 0}, then movementScore goes in slot 3 for kind 47 and
// slot 2 otherwise, so kind 48 with 9 gives {1, 2, 9, 0}. The rows show that a score of 9 or 12
// selects the movement-report reading and 8 does not.
TGuia Parse(uint8_t kind, const std::string& text, int movementScore = 0) {
    TReconhecimento e("/nonexistent/report.pdf");
    e.PageSource = std::make_shared<TFakePageSource>();
    e.ScratchScores = {1, 2, 0, 0};
    e.ScratchScores[kind == 47 ? 3 : 2] = movementScore;
    // These four start stale because no closing report fills them, and the table requires all four
    // cleared.
    TGuia g;
    g.Identificacao = "old";
    g.CodigoPagamento = "old";
    g.Vencimento = 5;
    g.Valor = 5;
    ParseRoutineOf(kind)(e, text, g);
    return g;
}

// The negative-declaration header. Rows add other variants' names after it and still expect this
// branch's result, so this check must come before theirs.
#define NEGATIVE "PREFEITURA MUNICIPAL\r\nSecretaria de Finanças - Divisão de Supervisão Fiscal\r\n" \
                 "NFS-e - Declaração Negativa\r\nDECLARAÇÃO RECEBIDA COM SUCESSO\r\n"
// Referência 03/2020 gives the period 31/03/2020. The stamp becomes DATA_BAIXA and HORA_BAIXA with
// the seconds dropped, so 14:35:50 gives 14:35:00. It is kept only when it falls after the period:
// under Referência 04/2020 the same 10/04/2020 stamp gives no description, and an hour of 25 drops
// the stamp too.
#define NEGATIVE_TAIL "Referência: 03/2020\r\nData: 10/04/2020 às 14:35:50\r\nIP de origem: 10.0.0.1\r\n"
// A page-footer stamp. Unlike the negative declaration, its description keeps the seconds.
#define WEB_STAMP "Seu IP: 200.100.50.25 - 10/04/2020 14:05:09\r\n"
// The description expected wherever WEB_STAMP appears. It ends in a semicolon, while the date-only
// stamps of some other variants do not.
#define WEB_PARAMS "DATA_BAIXA=10/04/2020;HORA_BAIXA=14:05:09;"
// Header of an invoice list, whose taxpayer CNPJ becomes Documento. For kind 47 the rows also need
// the EMITIDAS PARA O TOMADOR ABAIXO line; without it the number is still read but the period is
// not.
#define INVOICES "PREFEITURA MUNICIPAL\r\nRELAÇÃO DE NOTAS FISCAIS DE SERVIÇOS ELETRÔNICAS\r\nDados do Contribuinte\r\n" \
                 "CPF/CNPJ: 11.222.333/0001-81 Reg Tributação: Normal\r\nUsuario Logado: fulano\r\n"
// The period is the month of the Incidência dates, so 12/03/2020 gives 31/03/2020. The Impresso em
// stamp is recorded only when it falls after that period.
#define INVOICE_ROWS "Número Emissão Incidência Documento\r\n1 10/03/2020 12/03/2020 99.888.777/0001-66\r\n" \
                     "2 10/03/2020 13/03/2020 123.456.789-09\r\nImpresso em 05/04/2020 10:11:12\r\n"
// The month comes as a three-letter abbreviation, so MAR/2020 gives 31/03/2020, while an unknown
// one such as ANO leaves Periodo unset. The registration 123.456.7-8 is kept as its eight digits,
// and this stamp keeps its seconds.
#define PORTO_ALEGRE "PREFEITURA MUNICIPAL DE PORTO ALEGRE\r\nCompetência MAR/2020 \r\n" \
                     "Inscrição Municipal: 123.456.7-8\r\nDeclaração mensal de ISSQN recebida em 10/04/2020 às 14:05:09\r\n"
// Recorded as printed after RECIBO=. When a bare LF splits the code, the two halves are joined
// with nothing between them. A stamp on a day that does not exist, 31/04/2020, drops the whole
// description, code included.
#define AUTH_CODE "AB CD EF 01 23 45 67 89 AB CD EF 01 23 45 67 89"

// Digits printed as the letters l and O are read as the digits they resemble. An impossible page
// date such as 31/02/2020 leaves the earlier generated-at stamp in place, while a valid page date
// replaces it even inside the period. February 2020 ends on the 29th. Marco, without its cedilla,
// is not a month the locale knows and gives no period. In one variant the month after Declaramos
// is then used instead.
const ClosingCase kCases[] = {
    // negative declaration, read by its own branch even with Nota Control and Tatuí named
    {"negative", 47, 0, NEGATIVE "Inscrição Municipal: 123.456-7\r\n" NEGATIVE_TAIL, "1234567", "31/03/2020",
     "DATA_BAIXA=10/04/2020;HORA_BAIXA=14:35:00;"},
    {"negative naming other variants", 47, 9,
     NEGATIVE "Sistema NOTA CONTROL - TATUI - TERMO\r\nInscrição Municipal: 123.456-7\r\n" NEGATIVE_TAIL, "1234567",
     "31/03/2020", "DATA_BAIXA=10/04/2020;HORA_BAIXA=14:35:00;"},
    {"negative of services provided", 48, 9,
     NEGATIVE "Sistema NOTA CONTROL - TATUI - TERMO\r\nInscrição: 1234567\r\n" NEGATIVE_TAIL, "1234567", "31/03/2020",
     "DATA_BAIXA=10/04/2020;HORA_BAIXA=14:35:00;"},
    {"negative stamp within the period", 47, 0,
     NEGATIVE "Inscrição Municipal: 123.456-7\r\nReferência: 04/2020\r\nData: 10/04/2020 às 14:35\r\n", "1234567",
     "30/04/2020", ""},
    {"negative stamp that does not exist", 47, 0,
     NEGATIVE "Inscrição Municipal: 123.456-7\r\nReferência: 03/2020\r\nData: 10/04/2020 às 25:35\r\n", "1234567",
     "31/03/2020", ""},
    {"negative stamp read as printed", 47, 0,
     NEGATIVE "Inscrição Municipal: l23.456-7\r\nReferência: O3/2020\r\nData: 1O/04/2020 às 14:35\r\n", "1234567",
     "31/03/2020", ""},
    // Nota Control
    {"nota control", 47, 0,
     "NOTA CONTROL\r\nInscrição Municipal |1234567000195|\r\nCompetência: Março de 2020\r\n"
     "Página 1 de 1 - 15/03/2020\r\n",
     "1234567000195", "31/03/2020", "DATA_BAIXA=15/03/2020"},
    {"nota control number with wrong check digits", 48, 0,
     "NOTA CONTROL\r\nInscrição Municipal |1234567000196|\r\nCompetência: Março de 2020\r\n", "", "31/03/2020", ""},
    {"nota control registration of zeros", 47, 0,
     "NOTA CONTROL\r\nInscrição Municipal |0000000000000|\r\nCompetência: Março de 2020\r\n", "", "31/03/2020", ""},
    {"nota control short label without bars", 48, 0,
     "NOTA CONTROL\r\nInsc. Municipal: 1234567000195\r\nCompetência: Março de 2020\r\n", "1234567000195",
     "31/03/2020", ""},
    {"nota control period after Declaramos", 47, 0,
     "NOTA CONTROL\r\nCompetência: Marco\r\nDeclaramos para os devidos fins o movimento de Abril de 2020\r\n", "", "30/04/2020", ""},
    {"nota control generated after the period", 47, 0,
     "NOTA CONTROL\r\nCompetência: Fevereiro de 2020\r\nRelatório gerado em 5 de Março de 2020\r\n", "",
     "29/02/2020", "DATA_BAIXA=05/03/2020"},
    {"nota control generated within the period", 48, 0,
     "NOTA CONTROL\r\nCompetência: Março de 2020\r\nRelatório gerado em 5 de Março de 2020\r\n", "", "31/03/2020",
     ""},
    {"nota control page date within the period", 48, 0,
     "NOTA CONTROL\r\nCompetência: Março de 2020\r\nRelatório gerado em 5 de Abril de 2020\r\n"
     "Página 1 - 15/03/2020\r\n",
     "", "31/03/2020", "DATA_BAIXA=15/03/2020"},
    {"nota control impossible page date", 47, 0,
     "NOTA CONTROL\r\nCompetência: Fevereiro de 2020\r\nRelatório gerado em 5 de Março de 2020\r\n"
     "Página 1 - 31/02/2020\r\n",
     "", "29/02/2020", "DATA_BAIXA=05/03/2020"},
    // closing terms of Tatuí and São Lourenço da Serra
    {"tatui", 47, 0,
     "PREFEITURA DO MUNICÍPIO DE TATUÍ\r\nTERMO DE ENCERRAMENTO\r\nCNPJ: 12345678909\r\n"
     "Escrituração do MÊS DE 03 DE 2020\r\nValor compensado em 15/04/2020 10:20\r\n",
     "00012345678909", "31/03/2020", "DATA_BAIXA=15/04/2020;HORA_BAIXA=10:20:00;"},
    {"tatui stamp with look-alike letters", 47, 0,
     "TATUI - TERMO DE ENCERRAMENTO\r\nMÊS DE O3 DE 2O20\r\nValor compensado em l5/O4/2020 1O:2O\r\n", "",
     "31/03/2020", "DATA_BAIXA=15/04/2020;HORA_BAIXA=10:20:00;"},
    {"tatui without digits after the label", 48, 0, "TERMO DE ENCERRAMENTO - TATUÍ\r\nMÊS DE 3 DE 2020\r\nCNPJ: -\r\n",
     "", "31/03/2020", ""},
    {"sao lourenco da serra", 48, 0,
     "PREFEITURA DE SÃO LOURENÇO DA SERRA\r\nCertificamos o encerramento\r\nCNPJ: 12345678000195\r\n"
     "Mês de 4 de 2020\r\nEmitido em 15/05/2020 às 10:20\r\n",
     "12345678000195", "30/04/2020", "DATA_BAIXA=15/05/2020;HORA_BAIXA=10:20:00;"},
    // a word after the label is no number; a punctuated number after it is read whole
    {"tatui number not given", 47, 0,
     "TATUÍ - TERMO DE ENCERRAMENTO\r\nCNPJ: não informado\r\nMÊS DE 3 DE 2020\r\n"
     "Prefeitura - CNPJ 45.678.901/0001-23\r\n",
     "", "31/03/2020", ""},
    {"tatui word of look-alike letters", 48, 0,
     "TATUÍ - TERMO DE ENCERRAMENTO\r\nCNPJ: Nulo\r\nMÊS DE 3 DE 2020\r\n", "", "31/03/2020", ""},
    {"tatui number of zeros", 47, 0,
     "TATUÍ - TERMO DE ENCERRAMENTO\r\nCNPJ: 00000000000\r\nMÊS DE 3 DE 2020\r\n", "", "31/03/2020", ""},
    {"sao lourenco punctuated CNPJ", 48, 0,
     "PREFEITURA DE SÃO LOURENÇO DA SERRA\r\nCNPJ/MF nº 12.345.678/0001-95\r\nMês de 4 de 2020\r\n",
     "12345678000195", "30/04/2020", ""},
    {"tatui punctuated CPF", 47, 0,
     "TATUÍ - TERMO DE ENCERRAMENTO\r\nCNPJ/CPF: 123.456.789-09\r\nMÊS DE 3 DE 2020\r\n", "00012345678909",
     "31/03/2020", ""},
    // Cotia: the number and period of services taken are not read
    {"cotia services taken", 47, 0,
     "PREFEITURA DO MUNICÍPIO DE COTIA\r\nCERTIFICADO DE ENCERRAMENTO FISCAL\r\nCNPJ: 12.345.678/0001-95\r\n"
     "DO MÊS 03 DE 2020\r\n" WEB_STAMP,
     "", "", WEB_PARAMS},
    {"cotia services provided", 48, 0,
     "PREFEITURA DO MUNICÍPIO DE COTIA\r\nCERTIFICADO DE ENCERRAMENTO FISCAL\r\nCNPJ: 12.345.678/0001-95\r\n"
     "DO MÊS 03 DE 2020\r\n" WEB_STAMP,
     "12345678000195", "31/03/2020", WEB_PARAMS},
    {"cotia number of zeros", 48, 0,
     "PREFEITURA DO MUNICÍPIO DE COTIA\r\nCNPJ: 00.000.000/0000-00\r\nDO MÊS 03 DE 2020\r\n", "", "31/03/2020", ""},
    // Porto Alegre (services provided only)
    {"porto alegre", 48, 0, PORTO_ALEGRE "Autenticação: " AUTH_CODE "\r\n", "12345678", "31/03/2020",
     "DATA_BAIXA=10/04/2020;HORA_BAIXA=14:05:09;RECIBO=" AUTH_CODE},
    {"porto alegre code across a line break", 48, 0,
     PORTO_ALEGRE "Autenticação: AB CD EF 01 23 45 67 89\nAB CD EF 01 23 45 67 89\r\n", "12345678", "31/03/2020",
     "DATA_BAIXA=10/04/2020;HORA_BAIXA=14:05:09;RECIBO=AB CD EF 01 23 45 67 89AB CD EF 01 23 45 67 89"},
    {"porto alegre impossible stamp drops the code", 48, 0,
     "PREFEITURA MUNICIPAL DE PORTO ALEGRE\r\nCompetência MAR/2020 \r\n"
     "Declaração recebida em 31/04/2020 às 14:05:09\r\nAutenticação: " AUTH_CODE "\r\n",
     "", "31/03/2020", ""},
    {"porto alegre unknown abbreviation", 48, 0,
     "PREFEITURA MUNICIPAL DE PORTO ALEGRE\r\nCompetência ANO/2020 \r\n", "", "", ""},
    {"porto alegre is not a variant of services taken", 47, 0,
     "PREFEITURA MUNICIPAL DE PORTO ALEGRE\r\nCNPJ: 11222333000181\r\nCompetência: Março de 2020\r\n",
     "11222333000181", "31/03/2020", ""},
    // movement reports
    {"movement registration before the label", 47, 9,
     "RELATORIO DE MOVIMENTO DA REST - BOTUCATU\r\n 12345 03/2020 PRESTADORES DE SERVIÇO\r\n", "12345", "31/03/2020",
     ""},
    {"movement registration after the label", 47, 12,
     "RELATORIO DE MOVIMENTO DA REST - BOTUCATU\r\nPrestadores\r\n 12345 03/2020 Situação: Normal\r\n", "12345",
     "31/03/2020", ""},
    {"movement score of 8 is no movement report", 47, 8,
     "RELATORIO DE MOVIMENTO DA REST - BOTUCATU\r\n 12345 03/2020 PRESTADORES DE SERVIÇO\r\n", "", "", ""},
    {"movement of services provided", 48, 9,
     "RELATORIO DE MOVIMENTO DA NFSE - BOTUCATU\r\nTOMADOR\r\n 54321 04/2020\r\n", "54321", "30/04/2020", ""},
    // lists of invoices issued to a taker
    {"invoice list taken", 47, 0, INVOICES "EMITIDAS PARA O TOMADOR ABAIXO\r\n" INVOICE_ROWS, "11222333000181",
     "31/03/2020", "DATA_BAIXA=05/04/2020;HORA_BAIXA=10:11:12;"},
    {"invoice list provided", 48, 0, INVOICES INVOICE_ROWS, "11222333000181", "31/03/2020",
     "DATA_BAIXA=05/04/2020;HORA_BAIXA=10:11:12;"},
    {"invoice list of a person", 48, 0,
     INVOICES "Número Emissão Incidência Documento\r\n2 10/03/2020 13/02/2020 123.456.789-09\r\n", "11222333000181",
     "29/02/2020", ""},
    {"invoice list printed within the period", 48, 0,
     INVOICES "Incidência\r\n1 12/04/2020 99.888.777/0001-66\r\nImpresso em 05/04/2020 10:11:12\r\n",
     "11222333000181", "30/04/2020", ""},
    {"too few invoice-list words for services taken", 47, 0, INVOICES INVOICE_ROWS, "11222333000181", "", ""},
    // plain closing term of São José do Rio Preto
    {"plain taken", 47, 0,
     "PREFEITURA DE SÃO JOSÉ DO RIO PRETO\r\nTERMO DE ENCERRAMENTO FISCAL DE ESCRITURAÇÃO - SERVIÇOS TOMADOS\r\n"
     "CNPJ: 11.222.333/0001-81\r\nCompetência: Março de 2020\r\n" WEB_STAMP,
     "11222333000181", "31/03/2020", WEB_PARAMS},
    {"plain provided, number without punctuation", 48, 0,
     "TERMO DE ENCERRAMENTO FISCAL - SERVIÇOS PRESTADOS\r\nCNPJ: 12345678909\r\nCompetência: Dezembro de 2019\r\n"
     WEB_STAMP,
     "00012345678909", "31/12/2019", WEB_PARAMS},
    {"plain month name the locale does not know", 47, 0,
     "TERMO DE ENCERRAMENTO FISCAL\r\nCNPJ: 11.222.333/0001-81\r\nCompetência: Marco de 2020\r\n" WEB_STAMP,
     "11222333000181", "", WEB_PARAMS},
    {"plain without anything", 48, 0, "TERMO DE ENCERRAMENTO FISCAL\r\n", "", "", ""},
    {"plain punctuated CNPJ before a later plain number", 47, 0,
     "TERMO DE ENCERRAMENTO FISCAL\r\nCNPJ: 11.222.333/0001-81\r\nCompetência: Março de 2020\r\n"
     "Responsável CPF 12345678909\r\n",
     "11222333000181", "31/03/2020", ""},
    {"plain punctuated zeros do not give way to a later number", 48, 0,
     "TERMO DE ENCERRAMENTO FISCAL\r\nCNPJ: 00.000.000/0000-00\r\nCompetência: Março de 2020\r\n"
     "Responsável CPF 12345678909\r\n",
     "", "31/03/2020", ""},
    {"plain run of bars", 47, 0,
     "TERMO DE ENCERRAMENTO FISCAL\r\nCNPJ\r\n||||||||||||||\r\nCompetência: Março de 2020\r\n", "", "31/03/2020",
     ""},
};

// After the label, a word is never a number, even one made of look-alike letters such as Nulo, and
// no later CNPJ in the text is taken in its place. A punctuated CNPJ or CPF is read whole, and a
// punctuated run of zeros leaves Documento empty instead of giving way to a later CPF. In the
// Cotia report of services taken, neither the number nor the period is read.
TEST(ClosingReportParsers, Table) {
    for (const ClosingCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const TGuia g = Parse(c.kind, c.text, c.movementScore);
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

}  // namespace
