// Parse routines of the payroll, simplified-regime and COAF declarations and
// of the XML processing returns, on synthetic texts (Windows-1252, CR LF
// lines as the page-text layout and the XML reading give them).
#include <gtest/gtest.h>

#include <memory>

#include "FakePageSource.h"
#include "ParseCase.h"
#include "KivDate.h"
#include "engine/Reconhecimento.h"

namespace {

// Parse runs the routine that ParseRoutineOf(kind) returns on the given text. The engine gets a
// path that does not exist and a fake page source, so the routine sees only that text. The guide
// starts with stale values (Identificacao "old", Valor 5, Vencimento 3, Descricao "OLD=1;"), so
// any field the routine leaves untouched still shows its stale value in the returned guide.
TGuia Parse(uint8_t kind, const std::string& text) {
    TReconhecimento e("/nonexistent/doc.pdf");
    e.PageSource = std::make_shared<TFakePageSource>();
    TGuia g;
    g.Identificacao = "old";
    g.Valor = 5;
    g.Vencimento = 3;
    g.Descricao = "OLD=1;";
    ParseRoutineOf(kind)(e, text, g);
    return g;
}

// A labelled CNPJ with correct check digits in punctuated form. The cases expect it back as the
// fourteen bare digits 11222333000181, and the same number ending in -82 is expected to give no
// Documento.
#define CNPJ_LINE "CNPJ: 11.222.333/0001-81\r\n"

// ---- XML returns ----
#define REINF_HEAD "<Reinf><evtTotalContrib id=\"ID1\"><ideEvento><perApur>2024-01</perApur></ideEvento>\r\n"
// tpInsc 1 marks a company registration. An eight-digit nrInsc such as 12345678 is expected back
// as the whole CNPJ 12345678000195. Fourteen digits keep their branch but not their check digits:
// 11.222.333/0002-00 is expected as 11222333000262.
#define REINF_CONTRI(n) "<ideContri><tpInsc>1</tpInsc><nrInsc>" n "</nrInsc></ideContri>\r\n"
// tpInsc 2 marks an individual, whose nrInsc is expected as the CPF's eleven bare digits, e.g.
// 529.982.247-25 gives 52998224725.
#define REINF_PERSON(n) "<ideContri><tpInsc>2</tpInsc><nrInsc>" n "</nrInsc></ideContri>\r\n"
// dh is the processing stamp. The cases expect DATA_BAIXA and HORA_BAIXA only when dh is a real
// date later than the period's end (31/01/2024 for perApur 2024-01). Both 2024-02-30 and
// 2024-01-31T00:00:00 leave only the raw value.
#define REINF_REC(dh)                                                                                        \
    "<ideRecRetorno><ideStatus><cdRetorno>0</cdRetorno></ideStatus></ideRecRetorno>\r\n<infoRecEv>"      \
    "<nrProtEntr>1</nrProtEntr><dhProcess>" dh "</dhProcess><tpEv>2099</tpEv>"                           \
    "<nrRecArqBase>1234-5678-9012</nrRecArqBase></infoRecEv></evtTotalContrib></Reinf>\r\n"
// The fixed head of the expected Descricao for REINF_REC. Each case appends the raw dh and a ';',
// then the stamp pairs when they apply.
#define REINF_ITEMS "EVENTO=2099;RECIBO=1234-5678-9012;SINCRONIZADO_EM="

// nr is the employer's nrInsc and proc the inner processing elements. The only perApur here sits
// in the S5011 totalizer, and the cases expect the period 31/01/2024. An eight-digit nr is
// expected as the whole CNPJ, while fourteen digits are expected to give no Documento.
#define ESOCIAL(nr, proc)                                                                                         \
    "<eSocial><retornoProcessamentoLoteEventos><ideEmpregador><tpInsc>1</tpInsc><nrInsc>" nr "</nrInsc>"          \
    "</ideEmpregador>\r\n<status><cdResposta>201</cdResposta><descResposta>Lote processado</descResposta></status>" \
    "\r\n<retornoEventos><evento><retornoEvento><processamento><cdResposta>201</cdResposta>" proc                  \
    "</processamento>\r\n<tot tipo=\"S5011\"><perApur>2024-01</perApur></tot>\r\n"                                 \
    "</retornoEvento></evento></retornoEventos></retornoProcessamentoLoteEventos></eSocial>\r\n"
// Response, stamp and receipt, expected as RESPOSTA, DATAHORA and RECIBO. With proc empty, the
// cases expect the three keys written empty and no stamp pairs after them.
#define ESOCIAL_PROC                                                                                       \
    "<descResposta>Sucesso.</descResposta><versaoAppProcessamento>1</versaoAppProcessamento>"              \
    "<dhProcessamento>2024-02-05T10:11:12.345-03:00</dhProcessamento><nrRecibo>1.2.0000000000000001"        \
    "</nrRecibo>"

// The series 4000 closing return, whose descRetorno is expected as RESPOSTA and nrRecArqBase as
// RECIBO. A seven-digit nr is expected to give no Documento. A month 13 in dh keeps DATAHORA but
// drops DATA_BAIXA and HORA_BAIXA.
#define RETCONS(nr, dh)                                                                                        \
    "<Reinf><evtRetCons id=\"ID1\"><ideEvento><perApur>2024-01</perApur></ideEvento>\r\n"                      \
    "<ideContri><tpInsc>1</tpInsc><nrInsc>" nr "</nrInsc></ideContri>\r\n<ideRecRetorno><ideStatus>"           \
    "<cdRetorno>0</cdRetorno><descRetorno>SUCESSO</descRetorno></ideStatus></ideRecRetorno>\r\n"               \
    "<infoRecEv><nrRecArqBase>12345-67</nrRecArqBase><dhProcess>" dh "</dhProcess><tpEv>4099</tpEv>"           \
    "</infoRecEv></evtRetCons></Reinf>\r\n"

// ---- page texts ----
#define RAIS_HEAD "RAIS - RECIBO DE ENTREGA\r\nCNPJ/CEI: 11.222.333/0001-81\r\nAno-base: 2023\r\n"
// The receipt code ends in a blank that the expected RECIBO does not have. A reception date that
// does not exist (31/02) is expected to drop both the stamp and the receipt.
#define RAIS_STAMP "Data da recepcao: 15/03/2024 as 10:11:12\r\nCodigo do recibo: 12.345.678.901.23 \r\n"
// state is where the state name stands, and the cases expect its two-letter code. Names that share
// a start stay apart: MATO GROSSO DO SUL gives MS, MATO GROSSO gives MT, and PARÁ, PARANÁ and
// PARAÍBA give PA, PR and PB. With two names, the one first in the routine's table wins, not the
// first in the text.
#define SINTEGRA_TEXT(state)                                                                                       \
    "SINTEGRA - Sistema Integrado\r\nSecretaria de Estado de Fazenda\r\n" state "\r\nProtocolo TED: 123456789\r\n" \
    "Data da transmissão\r\n" CNPJ_LINE "Referência: 01/05/2024 a 31/05/2024\r\n"                                \
    "Arquivo enviado em 10/06/2024 10:11:12\r\n"
// The expected list up to ESTADO=, to which each case appends the code. The reference range
// 01/05/2024 a 31/05/2024 is expected as its end, 31/05/2024.
#define SINTEGRA_PARAMS "DATA_BAIXA=10/06/2024;HORA_BAIXA=10:11:12;RECIBO=123456789;ESTADO="
// Stamp and receipt shared by the PGDAS and SIMEI cases, where the stamp falls after the period's
// end.
#define TRANSMISSION "Transmissão da declaração em 10/06/2020 às 10:11:12\r\nRecibo: 11.22.33333.4444444-5\r\n"
// No ';' follows RECIBO here. When the stamp is not later than the period's end (31/05/2020
// 00:00:00), only RECIBO is expected.
#define TRANSMISSION_PARAMS "DATA_BAIXA=10/06/2020;HORA_BAIXA=10:11:12;RECIBO=11.22.33333.4444444-5"
// inclusion is a date written with a Portuguese month name. It is expected as dd/mm/yyyy (2 de
// março de 2019 gives 02/03/2019) only for a known month, a day that exists and a date after 31/12
// of year.
#define COAF_CFC(year, inclusion) "COAF - CFC\r\n" CNPJ_LINE "Exercício: " year "\r\nData de Inclusão: " inclusion "\r\n"

// Each entry holds a case name, the routine kind and the input text, then the expected Documento,
// the period as dd/mm/yyyy and the Descricao, with "" where nothing is expected. Values never
// break the key list: 20;99 is expected as 2099, and "1;" CR LF "2" as 12.
const ParseCase kCases[] = {
    // EFD-REINF total-contribution return
    {"reinf root", 49, REINF_HEAD REINF_CONTRI("12345678") REINF_REC("2024-02-05T10:11:12.345-03:00"),
     "12345678000195", "31/01/2024",
     REINF_ITEMS "2024-02-05T10:11:12.345-03:00;DATA_BAIXA=05/02/2024;HORA_BAIXA=10:11:12;"},
    {"reinf fourteen digits keep their branch", 49,
     REINF_HEAD REINF_CONTRI("11.222.333/0002-00") REINF_REC("2024-02-05T10:11:12"), "11222333000262", "31/01/2024",
     REINF_ITEMS "2024-02-05T10:11:12;DATA_BAIXA=05/02/2024;HORA_BAIXA=10:11:12;"},
    // No number is no taxpayer: never a made-up CNPJ.
    {"reinf without the number", 49, REINF_HEAD REINF_REC("2024-02-05T10:11:12"), "", "31/01/2024",
     REINF_ITEMS "2024-02-05T10:11:12;DATA_BAIXA=05/02/2024;HORA_BAIXA=10:11:12;"},
    {"reinf number without digits", 49, REINF_HEAD REINF_CONTRI("ABC") REINF_REC("2024-02-05T10:11:12"), "",
     "31/01/2024", REINF_ITEMS "2024-02-05T10:11:12;DATA_BAIXA=05/02/2024;HORA_BAIXA=10:11:12;"},
    // An individual contributor is named by the CPF.
    {"reinf individual contributor", 49,
     REINF_HEAD REINF_PERSON("529.982.247-25") REINF_REC("2024-02-05T10:11:12"), "52998224725", "31/01/2024",
     REINF_ITEMS "2024-02-05T10:11:12;DATA_BAIXA=05/02/2024;HORA_BAIXA=10:11:12;"},
    {"reinf processing date that does not exist", 49,
     REINF_HEAD REINF_CONTRI("12345678") REINF_REC("2024-02-30T10:11:12"), "12345678000195", "31/01/2024",
     REINF_ITEMS "2024-02-30T10:11:12;"},
    {"reinf processing within the period", 49, REINF_HEAD REINF_CONTRI("12345678") REINF_REC("2024-01-31T00:00:00"),
     "12345678000195", "31/01/2024", REINF_ITEMS "2024-01-31T00:00:00;"},
    {"reinf values never break the list", 49,
     "<nrInsc>12345678</nrInsc><perApur>2024-01</perApur><tpEv>20;99</tpEv><nrRecArqBase>1;\r\n2</nrRecArqBase>",
     "12345678000195", "31/01/2024", "EVENTO=2099;RECIBO=12;"},
    {"reinf empty", 49, "<Reinf></Reinf>", "", "", ""},
    // eSocial batch return with totalizers
    {"esocial", 57, ESOCIAL("12345678", ESOCIAL_PROC), "12345678000195", "31/01/2024",
     "RESPOSTA=Sucesso.;DATAHORA=2024-02-05T10:11:12.345-03:00;RECIBO=1.2.0000000000000001;DATA_BAIXA=05/02/2024;"
     "HORA_BAIXA=10:11:12;"},
    {"esocial fourteen digits", 57, ESOCIAL("11222333000181", ESOCIAL_PROC), "", "31/01/2024",
     "RESPOSTA=Sucesso.;DATAHORA=2024-02-05T10:11:12.345-03:00;RECIBO=1.2.0000000000000001;DATA_BAIXA=05/02/2024;"
     "HORA_BAIXA=10:11:12;"},
    {"esocial without response and stamp", 57, ESOCIAL("12345678", ""), "12345678000195", "31/01/2024",
     "RESPOSTA=;DATAHORA=;RECIBO=;"},
    // REINF closing return (series 4000)
    {"closing return", 67, RETCONS("12345678", "2024-02-05T10:11:12"), "12345678000195", "31/01/2024",
     "RESPOSTA=SUCESSO;DATAHORA=2024-02-05T10:11:12;RECIBO=12345-67;DATA_BAIXA=05/02/2024;HORA_BAIXA=10:11:12;"},
    {"closing return seven digits", 67, RETCONS("1234567", "2024-13-05T10:11:12"), "", "31/01/2024",
     "RESPOSTA=SUCESSO;DATAHORA=2024-13-05T10:11:12;RECIBO=12345-67;"},
    // RAIS
    {"rais", 51, RAIS_HEAD RAIS_STAMP, "11222333000181", "31/12/2023",
     "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;RECIBO=12.345.678.901.23"},
    {"rais second cnpj valid", 51, "CNPJ: 11.222.333/0001-82\r\nCNPJ: 12.345.678/0001-95\r\nAno-base: 2023\r\n",
     "12345678000195", "31/12/2023", ""},
    {"rais date without time", 51, RAIS_HEAD "Data da recepcao: 15/03/2024\r\n", "11222333000181", "31/12/2023",
     "DATA_BAIXA=15/03/2024;"},
    {"rais date without time keeps the number", 51,
     RAIS_HEAD "Data da recepcao: 15/03/2024\r\nCodigo do recibo: 12.345.678.901.23 \r\n", "11222333000181",
     "31/12/2023", "DATA_BAIXA=15/03/2024;RECIBO=12.345.678.901.23"},
    {"rais stamp that does not exist", 51, RAIS_HEAD "Data da recepcao: 31/02/2024 as 10:11:12\r\n"
                                                     "Codigo do recibo: 12.345.678.901.23 \r\n",
     "11222333000181", "31/12/2023", ""},
    {"rais number received by internet", 51,
     RAIS_HEAD "Recebido pela Internet em 15/03/2024 10:11:12\r\n1234.5678.9012.3456.7890.1234.5678.9012.\r\n",
     "11222333000181", "31/12/2023", "DATA_BAIXA=15/03/2024;HORA_BAIXA=10:11:12;RECIBO=1234.5678.9012.3456.7890.1234.5678.9012."},
    {"rais cei", 51, "CEI: 12.345.67890/11\r\nCEI: 98.765.43210/90\r\nAno-base: 2023\r\n", "987654321090",
     "31/12/2023", ""},
    // Five CEI-shaped numbers, none valid: no number is made up from them.
    {"rais no valid cei", 51,
     "CEI: 11.111.11111/10 12.345.67890/11 98.765.43210/91 11.111.11111/12 11.111.11111/13\r\nAno-base: 2023\r\n",
     "", "31/12/2023", ""},
    {"rais without label", 51, "11.222.333/0001-81\r\n", "", "", ""},
    // SINTEGRA
    {"sintegra", 52, SINTEGRA_TEXT("MATO GROSSO DO SUL"), "11222333000181", "31/05/2024", SINTEGRA_PARAMS "MS"},
    {"sintegra mato grosso", 52, SINTEGRA_TEXT("MATO GROSSO"), "11222333000181", "31/05/2024", SINTEGRA_PARAMS "MT"},
    {"sintegra para", 52, SINTEGRA_TEXT("PARÁ"), "11222333000181", "31/05/2024", SINTEGRA_PARAMS "PA"},
    {"sintegra parana", 52, SINTEGRA_TEXT("PARANÁ"), "11222333000181", "31/05/2024", SINTEGRA_PARAMS "PR"},
    {"sintegra paraiba", 52, SINTEGRA_TEXT("PARAÍBA"), "11222333000181", "31/05/2024", SINTEGRA_PARAMS "PB"},
    {"sintegra rio grande do sul", 52, SINTEGRA_TEXT("RIO GRANDE DO SUL"), "11222333000181", "31/05/2024",
     SINTEGRA_PARAMS "RS"},
    {"sintegra two states: the first in table order", 52, SINTEGRA_TEXT("SERGIPE - BAHIA"), "11222333000181",
     "31/05/2024", SINTEGRA_PARAMS "BA"},
    {"sintegra no state", 52, SINTEGRA_TEXT("NENHUM"), "11222333000181", "31/05/2024",
     "DATA_BAIXA=10/06/2024;HORA_BAIXA=10:11:12;RECIBO=123456789;"},
    {"sintegra bad stamp keeps number and state", 52,
     "Secretaria de Fazenda BAHIA Protocolo TED: ABC12345 transmissão\r\nArquivo enviado em 31/02/2024 10:11:12\r\n",
     "", "", "RECIBO=ABC12345;ESTADO=BA"},
    // PGDAS
    {"pgdas", 53, "PGDAS-D\r\nCNPJ Matriz: 11.222.333/0001-81\r\nPeríodo de Apuração (PA): 05/2020 \r\n" TRANSMISSION,
     "11222333000181", "31/05/2020", TRANSMISSION_PARAMS},
    {"pgdas number with wrong check digits is no taxpayer", 53,
     "PGDAS-D\r\nCNPJ Matriz: 11.222.333/0001-82\r\nPeríodo de Apuração (PA): 05/2020 \r\n", "", "31/05/2020", ""},
    {"pgdas period without label", 53, "PGDAS-D\r\nCompetência 05/2020 \r\n", "", "31/05/2020", ""},
    {"pgdas one-digit month", 53, "Apuração: 5/2020 \r\n", "", "31/05/2020", ""},
    {"pgdas stamp equal to the period", 53,
     "Apuração: 05/2020 \r\nTransmissão da declaração em 31/05/2020 às 00:00:00\r\nRecibo: 11.22.33333.4444444-5\r\n", "",
     "31/05/2020", "RECIBO=11.22.33333.4444444-5"},
    // SIMEI
    {"simei", 54, "DASN-SIMEI\r\n" CNPJ_LINE "Período abrangido: 01/01/2019 a 31/12/2019\r\n" TRANSMISSION,
     "11222333000181", "31/12/2019", TRANSMISSION_PARAMS},
    {"simei one date only", 54, "Período: 01/01/2019\r\n", "", "", ""},
    // COAF, CRECI form
    {"coaf creci", 55, "COAF - COFECI\r\n" CNPJ_LINE "Ano-Calendário: 2023\r\nComunicação realizada no dia 15/01/2024 às 10:11\r\n",
     "11222333000181", "31/12/2023", "DATA_BAIXA=15/01/2024;HORA_BAIXA=10:11:00;"},
    {"coaf creci second pair", 55,
     "COAF\r\nAno-Calendário: 2023\r\nImpresso em 10/01/2024 09:00\r\nEnviada em 15/01/2024 10:11\r\n", "",
     "31/12/2023", "DATA_BAIXA=15/01/2024;HORA_BAIXA=10:11:00;"},
    {"coaf creci not later than the period", 55,
     "Ano-Calendário: 2023\r\nComunicação realizada no dia 31/12/2023 às 00:00\r\n", "", "31/12/2023", ""},
    {"coaf creci time without colon", 55, "Ano-Calendário: 2023\r\nrealizada no dia 15/01/2024 às 10.11\r\n", "",
     "31/12/2023", "DATA_BAIXA=15/01/2024;HORA_BAIXA=10:11:00;"},
    // COAF, CFC form
    {"coaf cfc", 56, COAF_CFC("2018", "15 de julho de 2019"), "11222333000181", "31/12/2018", "DATA_BAIXA=15/07/2019;"},
    {"coaf cfc within the exercise", 56, COAF_CFC("2019", "15 de julho de 2019"), "11222333000181", "31/12/2019", ""},
    {"coaf cfc accented month", 56, COAF_CFC("2018", "2 de março de 2019"), "11222333000181", "31/12/2018",
     "DATA_BAIXA=02/03/2019;"},
    {"coaf cfc unknown month", 56, COAF_CFC("2018", "15 de jolho de 2019"), "11222333000181", "31/12/2018", ""},
    {"coaf cfc day that does not exist", 56, COAF_CFC("2018", "31 de junho de 2019"), "11222333000181", "31/12/2018",
     ""},
};

// One test walks the whole table, running every case through Parse and then ExpectParsedAs.
TEST(PayrollParsers, Table) {
    for (const ParseCase& c : kCases) ExpectParsedAs(c, Parse(c.kind, c.text));
}

}  // namespace
