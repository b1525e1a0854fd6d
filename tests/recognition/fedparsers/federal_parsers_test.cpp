// Parse routines of the federal declarations and receipts on synthetic page
// texts (Windows-1252, CR LF lines as the page-text layout gives them).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "FakePageSource.h"
#include "ParseCase.h"
#include "engine/Reconhecimento.h"
#include "parsers/FederalParsers.h"

namespace {

TGuia Parse(uint8_t kind, const std::string& text, const std::string& fileName = "/nonexistent/doc.txt") {
    TReconhecimento e(fileName);
    e.PageSource = std::make_shared<TFakePageSource>();
    TGuia g;
    g.Identificacao = "old";
    g.Valor = 5;
    ParseRoutineOf(kind)(e, text, g);
    return g;
}

#define SERPRO "Recebida pelo Agente Receptor SERPRO em 10/03/2020 às 14:05:09\r\nRecibo: 12.34.56.78.90-12\r\n"
#define SERPRO_PARAMS "DATA_BAIXA=10/03/2020;HORA_BAIXA=14:05:09;RECIBO=12.34.56.78.90-12"
#define NOTICE "MULTA POR ATRASO NA ENTREGA\r\nINTIMAÇÃO\r\nDARF\r\nCNPJ: 11.222.333/0001-81\r\n" \
               "Meses em atraso: 1\r\nMês: FEV Ano: 2020\r\nPrazo final: 15/03/2020\r\n"

const ParseCase kCases[] = {
    // DCTF
    {"dctf", 26, "DCTF MENSAL\r\nCNPJ: 11.222.333/0001-81\r\nMês/Ano: FEV 2020\r\n" SERPRO, "11.222.333/0001-81",
     "29/02/2020", SERPRO_PARAMS},
    {"dctf look-alike cnpj", 26, "DCTF MENSAL\r\nCNPJ: 11.222.333/OOO1-81\r\nMês/Ano: DEZ 2019\r\n" SERPRO,
     "11.222.333/0001-81", "31/12/2019", SERPRO_PARAMS},
    {"dctf wrong check digits", 26, "DCTF MENSAL\r\nCNPJ: 11.222.333/0001-82\r\nMês/Ano: FEV 2020\r\n", "",
     "29/02/2020", ""},
    {"dctf month in lower case", 26, "DCTF MENSAL\r\nCNPJ: 11.222.333/0001-81\r\nMês/Ano: fev 2020\r\n" SERPRO,
     "11.222.333/0001-81", "", SERPRO_PARAMS},
    {"dctf late notice", 26, NOTICE "Data entrega: 15/03/2020\r\n", "11.222.333/0001-81", "29/02/2020",
     "DATA_BAIXA=15/03/2020;HORA_BAIXA=00:00:00;ENTREGUE_COM_MULTA=SIM"},
    {"dctf late notice delivered in the period", 26, NOTICE "Data entrega: 29/02/2020\r\n", "11.222.333/0001-81",
     "29/02/2020", ""},
    {"dctf late notice without delivery date", 26, NOTICE "Data entrega: a definir\r\n", "11.222.333/0001-81",
     "29/02/2020", ""},
    // DIRF
    {"dirf", 27, "DIRF\r\nExercício 2020 Ano-calendário 2019\r\nCNPJ: 11.222.333/0001-81\r\n" SERPRO,
     "11.222.333/0001-81", "31/12/2019", SERPRO_PARAMS},
    {"dirf extinction", 27,
     "DIRF\r\nExercício 2019 Ano-calendário 2019\r\nCNPJ: 11.222.333/0001-81\r\nSituação especial: Extinção\r\n" SERPRO,
     "11.222.333/0001-81", "31/12/2019", "EXTINCAO=SIM;" SERPRO_PARAMS},
    {"dirf extinction of another year", 27,
     "DIRF\r\nExercício 2020 Ano-calendário 2019\r\nCNPJ: 11.222.333/0001-81\r\nSituação especial: Extinção\r\n" SERPRO,
     "11.222.333/0001-81", "31/12/2019", SERPRO_PARAMS},
    {"dirf of a person", 27, "DIRF\r\nExercício 2020 Ano-calendário 2019\r\nCPF: 123.456.789-09\r\n",
     "123.456.789-09", "31/12/2019", ""},
    {"dirf year with a look-alike letter", 27, "DIRF\r\nExercício 2020 Ano-calendário 2O19\r\n", "", "", ""},
    // DEFIS
    {"defis", 28,
     "DEFIS\r\nCNPJ: 11.222.333/0001-81\r\nPeríodo: 01/01/2019 a 31/12/2019\r\n"
     "Transmissão da declaração em 20/03/2020 às 10:11:12\r\nRecibo: 12.34.12345.1234567-1\r\n",
     "11222333000181", "31/12/2019", "DATA_BAIXA=20/03/2020;HORA_BAIXA=10:11:12;RECIBO=12.34.12345.1234567-1"},
    {"defis number with wrong check digits is no taxpayer", 28, "DEFIS\r\nCNPJ: 11.222.333/0001-82\r\n", "", "", ""},
    // DSUP
    {"dsup", 29,
     "DSUP\r\nCNPJ: 12.345.678 ACME LTDA\r\nInformações de Regularidade\r\nData/hora: 10/04/2020 09:00\r\n"
     "Data de envio: 15/04/2020 14:30:15\r\nDeclaração nº 2020/12345678\r\n",
     "12345678000195", "10/04/2020", "DATA_BAIXA=15/04/2020;HORA_BAIXA=14:30:15;RECIBO=2020/12345678"},
    {"dsup time with dots", 29,
     "DSUP\r\nInformações de Regularidade\r\nData/hora: 10/04/2020\r\nData de envio: 15/04/2020 14.30.15\r\n", "",
     "10/04/2020", "DATA_BAIXA=15/04/2020;HORA_BAIXA=14:30:15;"},
    {"dsup stamp equal to the period", 29,
     "Informações de Regularidade\r\nData/hora: 15/04/2020\r\nData de envio: 15/04/2020 00:00:00\r\n"
     "Declaração nº 2020/12345678\r\n",
     "", "15/04/2020", "RECIBO=2020/12345678"},
    {"dsup stamp one second later", 29,
     "Informações de Regularidade\r\nData/hora: 15/04/2020\r\nData de envio: 15/04/2020 00:00:01\r\n", "",
     "15/04/2020", "DATA_BAIXA=15/04/2020;HORA_BAIXA=00:00:01;"},
    {"dsup impossible stamp drops the number", 29,
     "Data de envio: 31/04/2020 10:00:00\r\nDeclaração nº 2020/12345678\r\n", "", "", ""},
    {"dsup number never breaks the list", 29,
     "Data de envio: 15/04/2020 10:00:00\r\nDeclaração nº 2020;12345678\r\n", "", "",
     "DATA_BAIXA=15/04/2020;HORA_BAIXA=10:00:00;RECIBO=202012345678"},
    // DIF Papel Imune
    {"dif second half", 30, "DIF PAPEL IMUNE\r\nCNPJ: 11.222.333/0001-81\r\nSemestre: 02/2019\r\n" SERPRO,
     "11.222.333/0001-81", "31/12/2019", SERPRO_PARAMS},
    {"dif first half", 30, "CNPJ: 11.222.333/0001-81\r\nSemestre: 01/2019\r\n", "11.222.333/0001-81", "30/06/2019",
     ""},
    {"dif no such half", 30, "CNPJ: 11.222.333/0001-81\r\nSemestre: 03/2019\r\n", "11.222.333/0001-81", "", ""},
    // DIMOB
    {"dimob", 31, "DIMOB\r\nCNPJ: 11.222.333/0001-81\r\nAno-calendário: 2019\r\n" SERPRO, "11.222.333/0001-81",
     "31/12/2019", SERPRO_PARAMS},
    // DMED
    {"dmed", 32, "DMED\r\nCNPJ: 11.222.333/0001-81\r\nAno-calendário: 2019\r\n" SERPRO, "11.222.333/0001-81",
     "31/12/2019", SERPRO_PARAMS},
    {"dmed label's hyphen lost", 32, "DMED\r\nCNPJ: 11.222.333/0001-81\r\nAno calendario: 2019\r\n" SERPRO,
     "11.222.333/0001-81", "31/12/2019", SERPRO_PARAMS},
    {"dimob label's hyphen lost", 31, "DIMOB\r\nCNPJ: 11.222.333/0001-81\r\nAnocalendário: 2019\r\n" SERPRO,
     "11.222.333/0001-81", "31/12/2019", SERPRO_PARAMS},
    {"dmed without label", 32, "DMED\r\nRecibo de entrega da declaração de 11.222.333/0001-81\r\nAno-calen- dário 2019\r\n",
     "11.222.333/0001-81", "31/12/2019", ""},
    // ECD
    {"ecd", 33,
     "ECD\r\nCNPJ: 11.222.333/0001-81\r\nPeríodo da Escrituração: 01/01/2019 a 31/12/2019\r\nNatureza do Livro: Diário\r\n"
     SERPRO, "11.222.333/0001-81", "31/12/2019", SERPRO_PARAMS},
    {"ecd of a partnership", 33,
     "ECD\r\nIdentificação da SCP: 12345678000195\r\nCNPJ: 11.222.333/0001-81\r\n"
     "Período: 01/01/2019 a 31/12/2019\r\nNatureza: Diário\r\n",
     "12345678000195", "31/12/2019", ""},
    // ECF
    {"ecf", 34, "ECF\r\nCNPJ: 11.222.333/0001-81\r\nPeríodo de Apuração: 01/01/2019 a 31/12/2019\r\n" SERPRO,
     "11.222.333/0001-81", "31/12/2019", SERPRO_PARAMS},
    // EFD Contribuições
    {"efd contribuicoes", 35, "EFD CONTRIBUIÇÕES\r\nCNPJ: 11.222.333/0001-81\r\nPeríodo: 01/01/2020 a 31/01/2020\r\n" SERPRO,
     "11.222.333/0001-81", "31/01/2020", SERPRO_PARAMS},
    {"efd contribuicoes of a partnership", 35,
     "CNPJ: 11.222.333/0001-81 SCP: 12.345.678/0001-95\r\nPeríodo: 01/01/2020 a 31/01/2020\r\n",
     "12.345.678/0001-95", "31/01/2020", ""},
    // EFD ICMS IPI
    {"efd icms ipi", 36, "EFD ICMS IPI\r\nCNPJ: 11.222.333/0001-81\r\nPeríodo: 01/01/2020 a 3l/0l/2O20\r\n" SERPRO,
     "11222333000181", "31/01/2020", SERPRO_PARAMS},
    // DCTFWeb
    {"dctfweb", 37,
     "DCTFWeb\r\nCNPJ: 11.222.333/0001-81 Nome Empresarial: ACME LTDA\r\nPeríodo de Apuração: 03/2023\r\n"
     "Declaração Original\r\nRetificadora: Não\r\nOrigem: 12345678 / MIT\r\n"
     "Recebida pelo Agente Receptor SERPRO em 10/04/2023 às 14:05:09\r\nRecibo: 12.34.56.78.90-12\r\n",
     "11.222.333/0001-81", "31/03/2023", "MIT=SIM;DATA_BAIXA=10/04/2023;HORA_BAIXA=14:05:09;RECIBO=12.34.56.78.90-12"},
    {"dctfweb annual", 37,
     "DCTFWeb\r\nCNPJ: 11.222.333/0001-81 Nome Empresarial: ACME LTDA\r\nPeríodo de Apuração: 2023\r\n"
     "Declaração Original\r\nRetificadora: Sim\r\n1234567 / REINF CP\r\n98765432 / eSocial\r\n"
     "Recebida pelo Agente Receptor SERPRO em 15/12/2023 às 10:00:00\r\nRecibo: 12.34.56.78.90-12\r\n",
     "11.222.333/0001-81", "31/12/2023",
     "13=SIM;REINF=SIM;ESOCIAL=SIM;DATA_BAIXA=15/12/2023;HORA_BAIXA=10:00:00;RECIBO=12.34.56.78.90-12"},
    // A month or year the OCR could not read ("?") gives no period, never the
    // year-only rule's December or a number further on.
    {"dctfweb month unread", 37,
     "DCTFWeb\r\nCNPJ: 11.222.333/0001-81 Nome Empresarial: ACME LTDA\r\nPeríodo de Apuração: 0?/2024\r\n"
     "Declaração Original\r\nRetificadora: Não\r\n",
     "11.222.333/0001-81", "", ""},
    {"dctfweb annual year unread", 37,
     "DCTFWeb\r\nCNPJ: 11.222.333/0001-81 Nome Empresarial: ACME LTDA\r\nPeríodo de Apuração: 20?3 Recibo 12345678\r\n"
     "Declaração Original\r\nRetificadora: Não\r\n",
     "11.222.333/0001-81", "", ""},
    {"dctfweb of a person", 37, "DCTFWeb\r\nCNPJ/CPF: 123.456.789-09 Nome: FULANO\r\nPeríodo: 13/2023\r\nDeclaração\r\n",
     "123.456.789-09", "", ""},
    // DIRBI
    {"dirbi", 70,
     "DIRBI\r\nCNPJ: 11.222.333/0001-81\r\nNÚMERO DA DECLARAÇÃO: 12345678.0321.123456.1.12345678-12\r\n"
     "DATA DA TRANSMISSÃO: 10/04/2021 às 14:30\r\n",
     "11222333000181", "31/03/2021", "DATA_BAIXA=10/04/2021;HORA_BAIXA=14:30;RECIBO=12345678.0321.123456.1.12345678-12"},
    {"dirbi before 2021", 70,
     "NÚMERO DA DECLARAÇÃO: 12345678.0120.123456.1.12345678-12\r\nDATA DA TRANSMISSÃO: 10/02/2020 às 14:30\r\n", "",
     "", "DATA_BAIXA=10/02/2020;HORA_BAIXA=14:30;RECIBO=12345678.0120.123456.1.12345678-12"},
    // IVA
    {"iva efd icms ipi", 71,
     "CNPJ: 11.222.333/0001-81\r\nCompetência: 03/2026\r\nData de Transmissão: 10/04/2026 14:30\r\n"
     "Número de Recibo: 123456789012345678901234\r\n",
     "11222333000181", "31/03/2026", "DATA_BAIXA=10/04/2026;HORA_BAIXA=14:30;RECIBO=123456789012345678901234"},
    {"iva contribuicoes", 72, "CNPJ: 11.222.333/0001-81\r\nCompetência: 0l/2026\r\n", "11222333000181", "31/01/2026",
     ""},
    {"iva ecd wrong check digits", 73, "CNPJ: 11.222.333/0001-82\r\nCompetência: 12/2025\r\n", "", "31/12/2025", ""},
    {"iva without cnpj", 71, "Competência: 12/2025\r\n", "", "31/12/2025", ""},
};

void ExpectParsed(const ParseCase& c) { ExpectParsedAs(c, Parse(c.kind, c.text)); }

TEST(FederalParsers, Table) {
    for (const ParseCase& c : kCases) ExpectParsed(c);
}

// A period the OCR damaged after its label ("?" for a digit it could not
// read, a digit lost) gives no period, never a later date of the page.
#define DMED_HEAD "DMED\r\nCNPJ: 11.222.333/0001-81\r\n"
#define SPAN_HEAD "CNPJ: 11.222.333/0001-81\r\n"
const ParseCase kDamagedCases[] = {
    {"dmed year unread", 32, DMED_HEAD "Ano-calendário: ?023 . . .\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
    {"dmed year lost a digit", 32, DMED_HEAD "Ano-calendário: 023\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
    {"dmed cut label, year unread", 32, DMED_HEAD "Ano-calen- dário 20?3\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
    {"dmed label's hyphen lost, year unread", 32, DMED_HEAD "Ano calendario: ?023\r\n" SERPRO,
     "11.222.333/0001-81", "", SERPRO_PARAMS},
    {"dimob year unread", 31, "DIMOB\r\n" SPAN_HEAD "Ano-calendário: ?023 . . .\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
    {"dimob year lost a digit", 31, "DIMOB\r\n" SPAN_HEAD "Ano-calendário: 023\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
    {"dirf calendar year unread", 27, "DIRF\r\n" SPAN_HEAD "Exercício: 2020 Ano-calendário: ?019\r\n" SERPRO,
     "11.222.333/0001-81", "", SERPRO_PARAMS},
    {"dirf calendar year lost a digit", 27, "DIRF\r\n" SPAN_HEAD "Exercício: 2020 Ano-calendário: 019\r\n" SERPRO,
     "11.222.333/0001-81", "", SERPRO_PARAMS},
    // An unread calendar year is no year equal to the exercise's (the
    // stamp's 2020 here): no extinction mark either.
    {"dirf extinction, calendar year unread", 27,
     "DIRF\r\n" SPAN_HEAD "Exercício: 2020 Ano-calendário: 20?0 Extinção\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
    {"dirf extinction, exercise year unread", 27,
     "DIRF\r\n" SPAN_HEAD "Exercício: ?020 Ano-calendário: 2019 Extinção\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
    {"efd icms ipi end date unread", 36, "EFD ICMS IPI\r\n" SPAN_HEAD "Período: 01/01/2020 a ??/0?/202? |\r\n" SERPRO,
     "11222333000181", "", SERPRO_PARAMS},
    {"efd icms ipi start date unread", 36, "EFD ICMS IPI\r\n" SPAN_HEAD "Período: 0?/01/2020 a 31/01/2020\r\n" SERPRO,
     "11222333000181", "", SERPRO_PARAMS},
    {"iva month and year unread", 71,
     "CNPJ: 11.222.333/0001-81\r\nCompetência: 03/2?24 . .\r\nData/hora de transmissão: 10/04/2024 14:30\r\n",
     "11222333000181", "", "DATA_BAIXA=10/04/2024;HORA_BAIXA=14:30;"},
    {"ecf end date unread", 34, "ECF\r\n" SPAN_HEAD "Período de Apuração: 01/01/2019 a 31/1?/2019\r\n" SERPRO,
     "11.222.333/0001-81", "", SERPRO_PARAMS},
    // The end date broken by a blank or an unread place past a date's
    // shape: the span would run on to the stamp's date.
    {"ecf end date split by a blank", 34,
     "ECF\r\n" SPAN_HEAD "Período da Escrituração: 01/01/2019 a31/1 2/2019\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
    {"ecf end date unread and split", 34,
     "ECF\r\n" SPAN_HEAD "Período da Escrituração: 01/01/2019 a3?/ 12/2019\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
    // The start date's separators lost to a blank, the end date read with
    // another separator: the span would run to the stamp's date.
    {"ecf start date lost a separator", 34,
     "ECF\r\n" SPAN_HEAD "Período da Escrituração: 01:01 2019 a 31/12.2019\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
    // The start date lost a separator outright: the span would run from the
    // end date to the stamp's date.
    {"defis start date lost a separator", 28,
     "DEFIS\r\n" SPAN_HEAD "Período: 0101/2023 a 31/12/2023\r\n"
     "Transmissão da declaração em 20/03/2024 às 10:11:12\r\nRecibo: 12.34.12345.1234567-1\r\n",
     "11222333000181", "", "DATA_BAIXA=20/03/2024;HORA_BAIXA=10:11:12;RECIBO=12.34.12345.1234567-1"},
    {"defis start date lost its second separator", 28,
     "DEFIS\r\n" SPAN_HEAD "Período: 01/012023 a 31/12/2023\r\n"
     "Transmissão da declaração em 20/03/2024 às 10:11:12\r\nRecibo: 12.34.12345.1234567-1\r\n",
     "11222333000181", "", "DATA_BAIXA=20/03/2024;HORA_BAIXA=10:11:12;RECIBO=12.34.12345.1234567-1"},
    {"defis start date's year split by a mark", 28,
     "DEFIS\r\n" SPAN_HEAD "Período: 01 01 20:23 31/12/2023\r\n"
     "Transmissão da declaração em 20/03/2024 às 10:11:12\r\nRecibo: 12.34.12345.1234567-1\r\n",
     "11222333000181", "", "DATA_BAIXA=20/03/2024;HORA_BAIXA=10:11:12;RECIBO=12.34.12345.1234567-1"},
    {"iva month and year split by a blank", 71,
     "CNPJ: 11.222.333/0001-81\r\nCompetência: 03/2 024\r\nData/hora de transmissão: 10/04/2024 14:30\r\n",
     "11222333000181", "", "DATA_BAIXA=10/04/2024;HORA_BAIXA=14:30;"},
    {"efd contribuicoes start date lost a separator", 35,
     "EFD CONTRIBUIÇÕES\r\n" SPAN_HEAD "Período: 01 01/2019 a 31/01/2019\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
    {"efd contribuicoes start date's month split by a blank", 35,
     "EFD CONTRIBUIÇÕES\r\n" SPAN_HEAD "Período: O1/0 1/2019.a 31/01/2019 .\r\n" SERPRO, "11.222.333/0001-81", "",
     SERPRO_PARAMS},
};

TEST(FederalParsers, DamagedPeriodGivesNone) {
    for (const ParseCase& c : kDamagedCases) ExpectParsed(c);
}

// A time damaged by the scan gives no stamp, not a later number of the page
// read as the time; a damaged receipt number gives no receipt.
const ParseCase kDamagedStampCases[] = {
    {"iva time lost a digit, the extraction date after it", 73,
     "CNPJ: 11.222.333/0001-81\r\nCompetência: 03/2024\r\nData/hora de transmissão; 10/04/2024 4: 30\r\n"
     "Extração: 10/04/2024\r\nNúmero de Recibo: 123456789012345678901234\r\n",
     "11222333000181", "31/03/2024", ""},
    {"iva time unread", 71,
     "CNPJ: 11.222.333/0001-81\r\nCompetência: 03/2024\r\nData/hora de transmissão: 10/04/2024 1?:30\r\n"
     "Extração: 10/04/2024 11:45\r\n",
     "11222333000181", "31/03/2024", ""},
    {"dirbi time unread", 70,
     "CNPJ: 11.222.333/0001-81\r\nData da transmissão: 10/04/2024 1?:30 Hash 12.34\r\n", "11222333000181", "", ""},
    {"ecf receiver's time lost a digit, a later date and time of the page after it", 34,
     "ECF\r\nCNPJ: 11.222.333/0001-81\r\nPeríodo de Apuração: 01/01/2019 a 31/12/2019\r\n"
     "Recebida pelo Agente Receptor SERPRO em 10/03/2020 às 4:05:09\r\nImpresso em 11/03/2020 09:10:11\r\n",
     "11.222.333/0001-81", "31/12/2019", ""},
    {"ecf stamp's date damaged: the period's first date and the stamp's date read as a time", 34,
     "ECF\r\nCNPJ: 11.222.333/0001-81\r\nPeríodo da Escrituração: 01/01/2023 ? 3?/]2/2023.\r\n"
     "Recebida pelo Agente Receptor SERPRO em 10/03/20) as.1405:09\r\n",
     "11.222.333/0001-81", "", ""},
    {"ecf stamp's date damaged: the period's end and the stamp's date read as a time, the label between", 34,
     "ECF\r\nCNPJ: 11.222.333/0001-81\r\nPeríodo da Escrituração: 01/01/20?3 « 31/12/2023 o .\r\nHash. IAZBICAD\r\n"
     "Declaração recebida via Interhet pelo Agente Receptor SERPRO em 10/03/20M as 14+05:09\r\n",
     "11.222.333/0001-81", "", ""},
    {"ecf stamp with a speck read as a lone unread place", 34,
     "ECF\r\nCNPJ: 11.222.333/0001-81\r\nPeríodo de Apuração: 01/01/2019 a 31/12/2019\r\n"
     "Recebida pelo Agente Receptor SERPRO em 10/03/2020 ? às 14:05:09\r\n",
     "11.222.333/0001-81", "31/12/2019", "DATA_BAIXA=10/03/2020;HORA_BAIXA=14:05:09;"},
    // A receipt number cut by a mark read inside it, or with a place unread,
    // gives no receipt; the stamp stays.
    {"iva receipt cut by a mark", 72,
     "CNPJ: 11.222.333/0001-81\r\nCompetência: 03/2024\r\nData/hora de transmissão: 10/04/2024 14:30\r\n"
     "Número de Recibo: 12345678901234567890123+4\r\n",
     "11222333000181", "31/03/2024", "DATA_BAIXA=10/04/2024;HORA_BAIXA=14:30;"},
    {"iva receipt with a mark after its first digits", 73,
     "CNPJ: 11.222.333/0001-81\r\nCompetência: 03/2024\r\nData/hora de transmissão: 10/04/2024 14:30\r\n"
     "Número de Recibo: 123-456789012345678901234\r\n",
     "11222333000181", "31/03/2024", "DATA_BAIXA=10/04/2024;HORA_BAIXA=14:30;"},
    {"iva receipt split by a blank", 73,
     "CNPJ: 11.222.333/0001-81\r\nCompetência: 03/2024\r\nData/hora de transmissão: 10/04/2024 14:30\r\n"
     "Número de Recibo: 123456789012345678901 234.\r\n",
     "11222333000181", "31/03/2024", "DATA_BAIXA=10/04/2024;HORA_BAIXA=14:30;"},
    {"iva receipt followed by a date", 73,
     "CNPJ: 11.222.333/0001-81\r\nCompetência: 03/2024\r\nData/hora de transmissão: 10/04/2024 14:30\r\n"
     "Número de Recibo: 123456789012345678901234 10/04/2024\r\n",
     "11222333000181", "31/03/2024", "DATA_BAIXA=10/04/2024;HORA_BAIXA=14:30;RECIBO=123456789012345678901234"},
    {"iva receipt with its last place unread", 72,
     "CNPJ: 11.222.333/0001-81\r\nCompetência: 03/2024\r\nData/hora de transmissão: 10/04/2024 14:30\r\n"
     "Número de Recibo: 12345678901234567890123? .\r\n",
     "11222333000181", "31/03/2024", "DATA_BAIXA=10/04/2024;HORA_BAIXA=14:30;"},
};

TEST(FederalParsers, DamagedStampTimeGivesNoStamp) {
    for (const ParseCase& c : kDamagedStampCases) ExpectParsed(c);
}

TEST(FederalParsers, KindsOfTheIvaReturnsShareOneBody) {
    const std::string text = "CNPJ: 11.222.333/0001-81\r\nCompetência: 03/2026\r\n";
    for (uint8_t kind : {71, 72, 73}) {
        const TGuia g = Parse(kind, text);
        EXPECT_EQ(g.TipoGuia, kind);
        EXPECT_EQ(g.Documento, "11222333000181");
    }
}

TEST(FederalParsers, LaterPagesThatFailAreSkipped) {
    std::vector<int> asked;
    const std::string joined = JoinFurtherPages(4, [&asked](int page) -> std::string {
        asked.push_back(page);
        if (page == 3) throw std::runtime_error("damaged page");
        return "page " + std::to_string(page);
    });
    EXPECT_EQ(joined, "\rpage 2\rpage 4");
    EXPECT_EQ(asked, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(JoinFurtherPages(1, [](int) -> std::string { throw std::runtime_error("never asked"); }), "");
}

}  // namespace
