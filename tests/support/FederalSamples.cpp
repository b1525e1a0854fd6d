/*
 * Builds a fixed list of sample receipt documents and writes them as PDFs. Each sample has a
 * numeric kind, a name, one or more text pages made by TextLinesPage, a CNPJ, an ISO date and a
 * semicolon-separated KEY=value string. Build runs once, on the first FederalSamples call, and the
 * list is shared after that. WriteFederalSamples walks the list in order and names each file after
 * its sample.
 */
#include "FederalSamples.h"

namespace {

// The receipt line, its number line and the parameter string shared by most samples; the parameter
// string repeats the date, time and receipt number printed in those two lines.
const char* const Serpro = "Declaração recebida via Internet pelo Agente Receptor SERPRO em 10/03/2024 às 14:05:09";
const char* const SerproNumber = "Número do recibo: 12.34.56.78.90-12";
const char* const SerproParams = "DATA_BAIXA=10/03/2024;HORA_BAIXA=14:05:09;RECIBO=12.34.56.78.90-12";
// The formatted CNPJ; some samples give the same number as bare digits instead, so both forms
// occur.
const char* const Cnpj = "11.222.333/0001-81";

std::vector<TFederalSample> Build() {
    std::vector<TFederalSample> s;
    // Each entry holds, in order, the kind, the name, the pages, the CNPJ, an ISO date and the
    // parameters. In most samples the date is the last day of the period the page states, for
    // example the last day of January for a January period.
    s.push_back({26, "dctf",
                 {TextLinesPage({"MINISTÉRIO DA ECONOMIA", "SECRETARIA ESPECIAL DA RECEITA FEDERAL DO BRASIL",
                         "RECIBO DE ENTREGA DA DECLARAÇÃO DE DÉBITOS E CRÉDITOS TRIBUTÁRIOS FEDERAIS",
                         "DCTF MENSAL - Versão 3.6", "CNPJ: 11.222.333/0001-81", "Mês/Ano: JAN 2024", Serpro,
                         SerproNumber})},
                 Cnpj, "2024-01-31", SerproParams});
    s.push_back({27, "dirf",
                 {TextLinesPage({"MINISTÉRIO DA ECONOMIA - SECRETARIA ESPECIAL DA RECEITA FEDERAL",
                         "RECIBO DE ENTREGA DA DECLARAÇÃO DO IMPOSTO DE RENDA RETIDO NA FONTE - DIRF",
                         "Exercício 2024 Ano-calendário 2023", "CNPJ: 11.222.333/0001-81",
                         "Previdência complementar, pensão alimentícia e dependentes", Serpro, SerproNumber})},
                 Cnpj, "2023-12-31", SerproParams});
    // This receipt has its own transmission line and receipt number, and its parameters come from
    // those lines instead of the shared ones.
    s.push_back({28, "defis",
                 {TextLinesPage({"RECIBO DE ENTREGA DA DECLARAÇÃO DE INFORMAÇÕES SOCIOECONÔMICAS E FISCAIS - DEFIS",
                         "SIMPLES NACIONAL - Contribuinte optante", "CNPJ: 11.222.333/0001-81",
                         "Exercício 2024 - Ano-calendário 2023", "Período: 01/01/2023 a 31/12/2023",
                         "Transmissão da declaração em 20/03/2024 às 10:11:12 - Recepção",
                         "Número do Recibo: 12.34.12345.1234567-1"})},
                 "11222333000181", "2023-12-31",
                 "DATA_BAIXA=20/03/2024;HORA_BAIXA=10:11:12;RECIBO=12.34.12345.1234567-1"});
    // The only two-page sample. Its parameters take the send date and declaration number from the
    // second page, while the ISO date matches the date on the first page. The first page prints
    // only the first eight digits of the CNPJ, but the fourth value holds all fourteen.
    s.push_back({29, "dsup",
                 {TextLinesPage({"PREFEITURA DO MUNICÍPIO DE SÃO PAULO",
                         "D-SUP - DECLARAÇÃO ELETRÔNICA DAS SOCIEDADES UNIPROFISSIONAIS",
                         "Contribuinte: ACME SERVIÇOS LTDA", "CNPJ: 12.345.678",
                         "Profissionais habilitados e objeto constitutivo da sociedade", "Informações de Regularidade",
                         "Data/hora: 10/04/2024 09:00"}),
                  TextLinesPage({"Data de envio: 15/04/2024 14:30:15", "Declaração nº 2024/12345678"})},
                 "12345678000195", "2024-04-10", "DATA_BAIXA=15/04/2024;HORA_BAIXA=14:30:15;RECIBO=2024/12345678"});
    s.push_back({30, "dif_papel_imune",
                 {TextLinesPage({"MINISTÉRIO DA FAZENDA - SECRETARIA DA RECEITA FEDERAL",
                         "RECIBO DE ENTREGA DA DECLARAÇÃO ESPECIAL RELATIVA AO CONTROLE DE PAPEL IMUNE - DIF",
                         "CNPJ: 11.222.333/0001-81", "Semestre: 02/2023", Serpro, SerproNumber})},
                 Cnpj, "2023-12-31", SerproParams});
    s.push_back({31, "dimob",
                 {TextLinesPage({"SECRETARIA ESPECIAL DA RECEITA FEDERAL",
                         "RECIBO DE ENTREGA DA DECLARAÇÃO DE INFORMAÇÕES SOBRE ATIVIDADES IMOBILIÁRIAS - DIMOB",
                         "CNPJ: 11.222.333/0001-81", "Ano-calendário: 2023", Serpro, SerproNumber})},
                 Cnpj, "2023-12-31", SerproParams});
    s.push_back({32, "dmed",
                 {TextLinesPage({"SECRETARIA ESPECIAL DA RECEITA FEDERAL",
                         "RECIBO DE ENTREGA DA DECLARAÇÃO DE SERVIÇOS MÉDICOS E DE SAÚDE - DMED",
                         "CNPJ: 11.222.333/0001-81", "Ano-calendário: 2023", Serpro, SerproNumber})},
                 Cnpj, "2023-12-31", SerproParams});
    s.push_back({33, "ecd",
                 {TextLinesPage({"SISTEMA PÚBLICO DE ESCRITURAÇÃO DIGITAL - SPED",
                         "RECIBO DE ENTREGA DE ESCRITURAÇÃO CONTÁBIL DIGITAL", "Livro Diário",
                         "CNPJ: 11.222.333/0001-81", "Período da Escrituração: 01/01/2023 a 31/12/2023",
                         "Natureza do Livro: Diário Geral", "Hash: 1A2B3C4D", Serpro, SerproNumber})},
                 Cnpj, "2023-12-31", SerproParams});
    s.push_back({34, "ecf",
                 {TextLinesPage({"SISTEMA PÚBLICO DE ESCRITURAÇÃO DIGITAL", "RECIBO DE ENTREGA DA ECF",
                         "IMPOSTO SOBRE A RENDA DA PESSOA JURÍDICA", "CNPJ: 11.222.333/0001-81",
                         "Período da Escrituração: 01/01/2023 a 31/12/2023", "Hash: 1A2B3C4D", Serpro,
                         SerproNumber})},
                 Cnpj, "2023-12-31", SerproParams});
    s.push_back({35, "efd_contribuicoes",
                 {TextLinesPage({"SISTEMA PÚBLICO DE ESCRITURAÇÃO DIGITAL", "RECIBO DE ENTREGA DA EFD CONTRIBUIÇÕES",
                         "Apuração das contribuições sociais PIS/PASEP e COFINS", "CNPJ: 11.222.333/0001-81",
                         "Período: 01/01/2024 a 31/01/2024", Serpro, SerproNumber})},
                 Cnpj, "2024-01-31", SerproParams});
    s.push_back({36, "efd_icms_ipi",
                 {TextLinesPage({"SISTEMA PÚBLICO DE ESCRITURAÇÃO DIGITAL - SPED FISCAL",
                         "RECIBO DE ENTREGA DE ESCRITURAÇÃO FISCAL DIGITAL - ICMS/IPI",
                         "Estado de São Paulo - Apuração do ICMS", "CNPJ: 11.222.333/0001-81",
                         "Período: 01/01/2024 a 31/01/2024", Serpro, SerproNumber})},
                 "11222333000181", "2024-01-31", SerproParams});
    // The parameters start with ESOCIAL=SIM, matching the page's origin line naming eSocial, and
    // the shared values follow.
    s.push_back({37, "dctfweb",
                 {TextLinesPage({"DCTFWeb - Declaração de Débitos e Créditos Tributários Federais Previdenciários",
                         "CNPJ: 11.222.333/0001-81 Nome Empresarial: ACME LTDA", "Período de Apuração: 02/2024",
                         "Declaração Original - Ficha Resumo - Representante", "Retificadora: Não",
                         "Origem: 12345678 / eSocial", Serpro, SerproNumber})},
                 Cnpj, "2024-02-29", std::string("ESOCIAL=SIM;") + SerproParams});
    // The transmission time on the page has no seconds, so HORA_BAIXA has none either; unlike most
    // samples, no period is printed on the page.
    s.push_back({70, "dirbi",
                 {TextLinesPage({"MINISTERIO DA FAZENDA - SECRETARIA ESPECIAL DA RECEITA FEDERAL",
                         "EQUIPE NACIONAL DE BENEFICIOS FISCAIS - DELEGACIA",
                         "DIRBI - Declaração de Incentivos, Renuncias, Benefícios e Imunidades",
                         "DECLARANTE - CNPJ: 11.222.333/0001-81",
                         "NUMERO DA DECLARAÇÃO: 12345678.0324.123456.1.12345678-12",
                         "DATA DA TRANSMISSÃO: 10/05/2024 às 14:30"})},
                 "11222333000181", "2024-03-31",
                 "DATA_BAIXA=10/05/2024;HORA_BAIXA=14:30;RECIBO=12345678.0324.123456.1.12345678-12"});
    // Three kinds share one page text that differs only in the book name; each is named iva_ plus
    // its kind, such as iva_71.
    const std::pair<int, const char*> iva[] = {
        {71, "EFD ICMS IPI"}, {72, "EFD Contribuições"}, {73, "Escrituração Contábil - Entrega - ECD"}};
    for (const auto& [kind, book] : iva)
        s.push_back({kind, "iva_" + std::to_string(kind),
                     {TextLinesPage({"PMS - SEFAZ - IVA - SALVADOR", std::string("RECIBO DE ENTREGA - ") + book,
                             "CNPJ: 11.222.333/0001-81", "Competência: 03/2024",
                             "Data/hora de transmissão: 10/04/2024 14:30", "Extração: 10/04/2024",
                             "Número de Recibo: 123456789012345678901234"})},
                     "11222333000181", "2024-03-31",
                     "DATA_BAIXA=10/04/2024;HORA_BAIXA=14:30;RECIBO=123456789012345678901234"});
    return s;
}

}  // namespace

// A function-local static, built once on the first call in a thread-safe way and returned by
// reference after that.
const std::vector<TFederalSample>& FederalSamples() {
    static const std::vector<TFederalSample> samples = Build();
    return samples;
}

// Writes each sample to folder/name.pdf, so folder should have no trailing '/'; the returned paths
// follow the sample order.
std::vector<std::string> WriteFederalSamples(const std::string& folder) {
    std::vector<std::string> paths;
    for (const TFederalSample& s : FederalSamples()) {
        paths.push_back(folder + "/" + s.Name + ".pdf");
        WriteTestPdf(paths.back(), s.Pages);
    }
    return paths;
}
