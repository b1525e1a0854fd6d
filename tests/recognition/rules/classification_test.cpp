// The declaration rules at work: synthetic page texts (Windows-1252, CR LF
// lines, as the page-text layer hands them) that each kind must win, the
// confusable pairs the penalties separate, the state and city tags, and the
// pages the rules fetch.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakePageSource.h"
#include "classifier/ClassifierRules.h"
#include "engine/Reconhecimento.h"

namespace {

using Lines = std::vector<std::string>;

// Joins the lines the way the page-text layer hands them, each followed by CR LF including the
// last. So {"A","B"} gives "A\r\nB\r\n", and an empty Lines gives an empty string. The ExtraText
// checks below compare against this same form.
std::string Page(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Each Classify call replaces both the fake page source and the engine. After a call, the two hold
// only that call's state: its scores, its page requests and its extra text.
struct Classification : ::testing::Test {
    // Shared with the engine, so the test can read back which pages the engine asked for.
    std::shared_ptr<TFakePageSource> pages;
    // The engine under test. Assigning a new one on each Classify destroys the previous engine, so
    // a reference taken into it before a later call must not be used after that call.
    std::unique_ptr<TReconhecimento> e;

    // Classifies page 1 of a document of the given pages through the PDF text layer.
    uint8_t Classify(const std::vector<Lines>& doc) {
        // A fresh source on each call starts with no recorded requests, which the fetch checks
        // rely on.
        pages = std::make_shared<TFakePageSource>();
        e = std::make_unique<TReconhecimento>("/tmp/documento.pdf");
        e->PageSource = pages;
        e->SetOptions(ooDeclarations);
        pages->Pages = static_cast<int>(doc.size());
        // Text layers are keyed by 1-based page number. doc[0] is page 1, and in a three-page
        // document doc[2] is the last page, 3.
        for (size_t i = 0; i < doc.size(); ++i) pages->TextLayer[static_cast<int>(i) + 1] = Page(doc[i]);
        // The engine's page count must match the source's pages. With a count of 1, the tests
        // expect no page to be requested.
        e->PageCount = pages->Pages;
        // RequestedPages expects every request to name source 1, the value set here.
        e->TextSource = 1;
        // Page 1 is passed in directly; any other page reaches the classifier only through the
        // source. doc must not be empty, since doc[0] is read.
        return e->IdentifyKind(Page(doc[0]));
    }
    // Wraps a single page as a one-page document.
    uint8_t Classify(const Lines& page1) { return Classify(std::vector<Lines>{page1}); }

    // The best scores of the last call, for failure messages.
    std::string Top() const {
        std::vector<std::pair<int, int>> s;
        // Scans kinds 0 to 74 and keeps only non-zero scores, so a kind that scored nothing stays
        // out of the message.
        for (int k = 0; k < 75; ++k)
            if (e->Scores[k] != 0) s.push_back({e->Scores[k], k});
        // Sorting through reverse iterators gives descending order: by score first, and by kind
        // number on ties.
        std::sort(s.rbegin(), s.rend());
        std::string out;
        // Keeps at most four entries, each written as " kind:score", for example " 27:10 32:3".
        // This is only valid after a Classify, since it reads e.
        for (size_t i = 0; i < s.size() && i < 4; ++i)
            out += " " + std::to_string(s[i].second) + ":" + std::to_string(s[i].first);
        return out;
    }
};

// A one-page form and the kind it must win. name labels failures and is the key that Form searches
// by.
struct Doc {
    const char* name;
    int kind;
    Lines lines;
};

// The untagged forms. Kinds 47 and 48 have several municipal variants each. Names must stay
// unique, because Form returns the first match.
const Doc Docs[] = {
    {"DCTF", 26, {
         "MINISTÉRIO DA ECONOMIA",
         "SECRETARIA ESPECIAL DA RECEITA FEDERAL DO BRASIL",
         "RECIBO DE ENTREGA DA DECLARAÇÃO DE DÉBITOS E CRÉDITOS TRIBUTÁRIOS FEDERAIS",
         "DCTF MENSAL - Versão 3.7",
         "CNPJ: 12.345.678/0001-95    Mês/Ano de referência: Março/2021",
         "Entrega da DCTF efetuada em 15/04/2021 às 10:22:31",
         "Agente Receptor SERPRO - recebida via Internet",
     }},
    {"DIRF", 27, {
         "MINISTÉRIO DA ECONOMIA - SECRETARIA DA RECEITA FEDERAL",
         "RECIBO DE ENTREGA DA DECLARAÇÃO DO IMPOSTO SOBRE A RENDA RETIDO NA FONTE",
         "DIRF 2021 - Ano-calendário 2020",
         "Rendimentos do trabalho, previdência privada, pensão alimentícia e dependentes",
         "Declarante: EMPRESA EXEMPLO LTDA   CNPJ 12.345.678/0001-95",
         "Agente receptor SERPRO - transmitida pela Internet em 20/02/2021",
     }},
    {"DEFIS", 28, {
         "DECLARAÇÃO DE INFORMAÇÕES SOCIOECONÔMICAS E FISCAIS - DEFIS",
         "RECIBO DE ENTREGA",
         "Optante pelo SIMPLES NACIONAL",
         "Exercício: 2021   Calendário: 2020",
         "CNPJ Matriz: 12.345.678/0001-95",
         "A DEFIS foi transmitida e recebida. Recepção em 30/03/2021 - Transmissão 30/03/2021",
     }},
    {"D-SUP Sao Paulo", 29, {
         "PREFEITURA DO MUNICÍPIO DE SÃO PAULO",
         "D-SUP - DECLARAÇÃO ELETRÔNICA DAS SOCIEDADES UNIPROFISSIONAIS",
         "Contribuinte: CLINICA EXEMPLO S/S   CCM 1.234.567-8",
         "Profissionais habilitados: 3",
         "Objeto constitutivo da sociedade: serviços médicos",
     }},
    {"Papel imune", 30, {
         "MINISTÉRIO DA FAZENDA",
         "RECIBO DE ENTREGA DA DECLARAÇÃO ESPECIAL",
         "DECLARAÇÃO ESPECIAL RELATIVA AO CONTROLE DE PAPEL IMUNE - DIF PAPEL IMUNE (DEF)",
         "Período: 1º semestre de 2021",
     }},
    {"DIMOB", 31, {
         "SECRETARIA DA RECEITA FEDERAL DO BRASIL",
         "RECIBO DE ENTREGA DA DECLARAÇÃO SOBRE A ATIVIDADE IMOBILIÁRIA - DIMOB",
         "DECLARAÇÃO DE INFORMAÇÕES SOBRE ATIVIDADES IMOBILIARIAS",
         "Informação prestada pelo declarante: CNPJ 12.345.678/0001-95",
         "Agente receptor SERPRO - recebida via Internet",
     }},
    {"DMED", 32, {
         "SECRETARIA DA RECEITA FEDERAL DO BRASIL",
         "RECIBO DE ENTREGA - DMED 2021",
         "DECLARAÇÃO DE SERVIÇOS MÉDICOS E DE SAÚDE",
         "Prestador: CLINICA EXEMPLO LTDA   CNPJ 12.345.678/0001-95",
         "Agente receptor SERPRO - Internet",
     }},
    {"ECD", 33, {
         "SISTEMA PÚBLICO DE ESCRITURAÇÃO DIGITAL - SPED",
         "RECIBO DE ENTREGA DE ESCRITURAÇÃO CONTÁBIL DIGITAL",
         "Livro Diário nº 12",
         "Identificação do arquivo (HASH): 3F2A 9C1B 7D4E",
         "Agente receptor SERPRO - recebido via Internet",
     }},
    {"ECF", 34, {
         "SISTEMA PÚBLICO DE ESCRITURAÇÃO DIGITAL - SPED",
         "RECIBO DE ENTREGA DA ESCRITURAÇÃO CONTÁBIL FISCAL - ECF",
         "Imposto sobre a Renda da Pessoa Jurídica",
         "Identificação do arquivo (HASH): 3F2A 9C1B 7D4E",
         "Agente receptor SERPRO - recebido via Internet",
     }},
    {"EFD Contribuicoes", 35, {
         "SISTEMA PÚBLICO DE ESCRITURAÇÃO DIGITAL - SPED",
         "RECIBO DE ENTREGA DE ESCRITURAÇÃO FISCAL DIGITAL - EFD CONTRIBUIÇÕES",
         "Apuração das Contribuições Sociais - PIS/PASEP e COFINS",
         "Período: 01/03/2021 a 31/03/2021",
         "Agente receptor SERPRO - recebido via Internet",
     }},
    {"EFD ICMS IPI Sao Paulo", 36, {
         "SISTEMA PÚBLICO DE ESCRITURAÇÃO DIGITAL - SPED FISCAL",
         "RECIBO DE ENTREGA DE ESCRITURAÇÃO FISCAL DIGITAL - ICMS/IPI",
         "ESTADO DE SÃO PAULO",
         "Apuração do período: 01/03/2021 a 31/03/2021",
         "Agente receptor SERPRO - recebido via Internet",
     }},
    {"DCTFWeb", 37, {
         "DCTFWEB - RECIBO DE ENTREGA",
         "Resumo da declaração: débito previdenciario apurado e crédito",
         "Ficha: eSocial e EFD-REINF",
         "Representante legal: JOSE EXEMPLO",
         "Agente receptor SERPRO - recebida via Internet",
     }},
    {"DeSTDA", 38, {
         "PROTOCOLO DE ENTREGA DE ARQUIVOS DIGITAIS",
         "DeSTDA - SEDIF-SN",
         "Leiaute 1.0 - Software SEDIF",
         "Contabilista: MARIA EXEMPLO",
         "Chancela eletrônica E-FISCO   Folha 1/1",
     }},
    {"DIME Santa Catarina", 39, {
         "ESTADO DE SANTA CATARINA - SECRETARIA DE ESTADO DA FAZENDA",
         "DIRETORIA DE ADMINISTRACAO TRIBUTARIA - DIAT",
         "PROTOCOLO DE RECEPCAO DA DIME - ICMS",
         "Situação: DECLARACAO OK - ACEITA",
     }},
    {"GIA Sao Paulo", 40, {
         "NOVA GIA - VERSÃO 4.0.0",
         "RECIBO DE ENVIO - PROTOCOLO 123456",
         "Arquivo: GIA202103.PRF   ENVIADO: SIM",
         "Chave: 1A2B-3C4D   ENVIADO EM 15/04/2021   IE: 123.456.789.111",
         "IMPORTANTE: conforme o ARTIGO 225 do RICMS de SÃO PAULO (DECRETO 45.490) - ICMS",
     }},
    {"DECLAN Rio de Janeiro", 43, {
         "DECLAN - IPM 2021 - DECLARAÇÃO ANUAL - ANO BASE 2020",
         "PROTOCOLO DE ENTREGA - recebida pelo CORREIO eletrônico",
         "WWW.FAZENDA.RJ.GOV.BR",
         "IDENTIFICAÇÃO DO DECLARANTE: EMPRESA EXEMPLO LTDA",
         "Tipo: definitivo",
     }},
    {"DAPI Minas Gerais", 44, {
         "SIARE - SECRETARIA DE ESTADO DE FAZENDA DE MINAS GERAIS",
         "RECIBO DE TRANSMISSÃO DA DECLARAÇÃO DE APURAÇÃO DO ICMS - DAPI",
         "DAPISEF versão 2.0 - PROTOCOLO 123456",
     }},
    {"VAF Minas Gerais", 46, {
         "RECIBO DE TRANSMISSÃO",
         "DECLARAÇÃO DO VALOR ADICIONADO FISCAL - VAF - MINAS GERAIS",
         "RICMS/96 - na HIPÓTESE prevista, declarações RECUSADAS",
         "PROTOCOLO 2021-000123 - EXPEDIDA em 10/03/2021",
     }},
    {"SEFIP", 50, {
         "MINISTERIO DO TRABALHO E EMPREGO - MTE",
         "CAIXA ECONOMICA FEDERAL - CONECTIVIDADE SOCIAL",
         "PROTOCOLO DE ENVIO DE ARQUIVOS - GFIP/SEFIP",
         "Arquivo armazenado devidamente - sem ocorrências impeditivas",
         "Tabelas: COD GPS 2100   FPAS 515   Procuracao: não",
     }},
    {"RAIS", 51, {
         "MINISTERIO DA ECONOMIA - SECRETARIA ESPECIAL DE PREVIDENCIA E TRABALHO",
         "RAIS - RELAÇÃO ANUAL DE INFORMAÇÕES SOCIAIS",
         "RECIBO DE ENTREGA DA DECLARACAO - RAIS ANO-BASE 2020",
         "Recepcao em 30/03/2021 - COORDENACAO GERAL",
         "Arquivo entregue - recibo vinculo",
     }},
    {"SINTEGRA", 52, {
         "SINTEGRA - SISTEMA INTEGRADO DE INFORMAÇÕES SOBRE OPERAÇÕES INTERESTADUAIS",
         "COM MERCADORIAS E SERVIÇOS - ICMS",
         "PROTOCOLO DE ENTREGA - GOVERNO DO ESTADO",
         "Natureza das operações: totalidade   Inscrição estadual 123.456.789",
     }},
    {"PGDAS", 53, {
         "PGDAS-D - RECIBO DE ENTREGA DA APURACAO",
         "DECLARACAO ORIGINAL",
         "CONTRIBUINTE: EMPRESA EXEMPLO LTDA",
         "Recepcao em 20/04/2021 - Autenticacao 1234.5678.9012",
         "Usuario: 12345678900",
     }},
    {"SIMEI", 54, {
         "DECLARACAO ANUAL DO SIMEI - DASN-SIMEI",
         "RECIBO DE ENTREGA - DECLARACAO ORIGINAL",
         "NUMERO DO RECIBO: 12345678901234567",
         "Autenticacao: 1234.5678   Resumo da declaracao",
         "Recepcao do SIMEI: 20/05/2021 - Transmissao ok",
     }},
    {"COAF COFECI", 55, {
         "COMUNICACAO DE NAO OCORRENCIA - LEI 9.613/98",
         "COAF - CONSELHO DE CONTROLE DE ATIVIDADES FINANCEIRAS",
         "COFECI - CRECI   CNPJ 12.345.678/0001-95",
         "ANO-CALENDARIO 2020 - AUTENTICACAO 12AB34",
     }},
    {"COAF CFC", 56, {
         "COMUNICACAO DE NAO OCORRENCIA - LEI 9.613/98",
         "COAF - CONSELHO DE CONTROLE DE ATIVIDADES FINANCEIRAS",
         "SEGMENTO: CFC   EXERCICIO 2020   CNPJ 12.345.678/0001-95",
         "DOCUMENTO IMPRESSO em 10/01/2021",
     }},
    {"DMA Bahia", 58, {
         "GOVERNO DO ESTADO DA BAHIA",
         "DMA - DECLARACAO E APURACAO MENSAL DO ICMS",
         "Controle da DMA: 123456",
         "CARIMBO DE RECEPCAO: 15/04/2021",
     }},
    {"DAM Amazonas", 59, {
         "GOVERNO DO ESTADO DO AMAZONAS - SEFAZ",
         "RECIBO DE ENTREGA DA DAM - DECLARACAO DE ARRECADACAO SIMPLIFICADA",
         "Entregue em 15/04/2021 pela INTERNET - SISTEMA DAM",
     }},
    {"DAME Praia Grande", 60, {
         "PREFEITURA DA ESTANCIA BALNEARIA DE PRAIA GRANDE - SEFIN",
         "RECIBO DE ENTREGA DAME - DECLARACAO ANUAL",
         "ANO BASE 2020 - MUNICIPIO DE PRAIA GRANDE",
         "RESUMO - INSCRIÇÃO 12345 - NOTA CONTROL",
     }},
    {"GI ICMS Amazonas", 61, {
         "GOVERNO DO ESTADO DO AMAZONAS",
         "SECRETARIA DE ESTADO DA FAZENDA",
         "GI/ICMS - GUIA DE INFORMACOES DAS OPERACOES INTERESTADUAIS",
         "RECEBIDO EM 15/04/2021",
     }},
    {"DMD Bahia", 62, {
         "GOVERNO DO ESTADO DA BAHIA - SECRETARIA DA FAZENDA",
         "DMD - DECLARACAO DE MOVIMENTACAO",
         "NUMERO DE CONTROLE: 1234   EMISSAO: 15/04/2021",
     }},
    {"DIF Tocantins", 63, {
         "GOVERNO DO ESTADO DO TOCANTINS - SECRETARIA DA FAZENDA",
         "SUPERINTENDÊNCIA DE GESTAO TRIBUTARIA",
         "RECIBO DE ENTREGA DA DIF",
     }},
    {"GIAM Tocantins", 64, {
         "GOVERNO DO ESTADO DO TOCANTINS - SECRETARIA DA FAZENDA",
         "SUPERINTENDÊNCIA DE GESTAO TRIBUTARIA",
         "RECIBO DE ENTREGA DA GIAM - GUIA DE APURAÇÃO",
     }},
    {"DIEF Para", 65, {
         "COMPROVANTE DE TRANSMISSAO DE ARQUIVO",
         "SECRETARIA EXECUTIVA DE ESTADO DA FAZENDA DO PARA",
         "DIEF - PROTOCOLO 123456 - CHAVE 1A2B3C",
     }},
    {"DIEF Maranhao", 66, {
         "SECRETARIA DE ESTADO DA FAZENDA",
         "DIEF - RECIBO DEFINITIVO - DIS",
         "PROTOCOLO 123456 - RECEPÇÃO E PROCESSAMENTO OK",
     }},
    {"DAI Sao Paulo", 69, {
         "PREFEITURA DO MUNICIPIO DE SÃO PAULO - SECRETARIA DA FAZENDA",
         "DECLARAÇÃO DE ATIVIDADES IMOBILIÁRIAS - DAI - RECEBIDA VIA INTERNET",
         "Imóvel: 123.456.7890-1",
     }},
    {"DIRBI", 70, {
         "MINISTERIO DA FAZENDA - SECRETARIA ESPECIAL DA RECEITA FEDERAL",
         "EQUIPE NACIONAL DE BENEFICIOS FISCAIS - DELEGACIA",
         "DIRBI - DECLARACAO DE INCENTIVOS, RENUNCIAS, BENEFICIOS E IMUNIDADES",
         "DECLARANTE: EMPRESA EXEMPLO LTDA   NUMERO DA DECLARAÇÃO: 12345",
     }},
    {"IVA EFD ICMS IPI", 71, {
         "PMS - PREFEITURA MUNICIPAL DE SALVADOR - SEFAZ",
         "IVA - SALVADOR - RECIBO DE ENTREGA",
         "Arquivo: EFD ICMS IPI   Data/Hora da extração: 10/04/2021 08:00",
     }},
    {"IVA EFD Contribuicoes", 72, {
         "PMS - PREFEITURA MUNICIPAL DE SALVADOR - SEFAZ",
         "IVA - SALVADOR - RECIBO DE ENTREGA",
         "Arquivo: EFD Contribuições   Data/Hora da extração: 10/04/2021 08:00",
     }},
    {"IVA ECD", 73, {
         "PMS - PREFEITURA MUNICIPAL DE SALVADOR - SEFAZ",
         "IVA - SALVADOR - RECIBO DE ENTREGA",
         "Arquivo: Escrituração Contábil Digital - Recibo de Entrega - ECD   Data/Hora da extração: "
         "10/04/2021",
     }},
    {"Closing term, services taken", 47, {
         "PREFEITURA DE SÃO JOSÉ DO RIO PRETO",
         "TERMO DE ENCERRAMENTO FISCAL - SERVIÇOS TOMADOS",
         "Procedeu-se NESTA DATA ao encerramento da ESCRITURAÇÃO FISCAL da ATIVIDADE",
         "Documentos: canceladas 0, complementares 0, valor compensado 0,00",
         "Recolhimento válido - Seu IP: 200.123.45.6",
     }},
    {"Closing term, services provided", 48, {
         "PREFEITURA DE SÃO JOSÉ DO RIO PRETO",
         "TERMO DE ENCERRAMENTO FISCAL - SERVIÇOS PRESTADOS",
         "Procedeu-se NESTA DATA ao encerramento da ESCRITURAÇÃO FISCAL da ATIVIDADE",
         "Documentos: canceladas 0, complementares 0, valor compensado 0,00",
         "VALOR DA PRESTAÇÃO: 1.000,00 - TABELA DE PRESTAÇÃO DE SERVIÇOS PRESTADOS",
         "Recolhimento válido - Seu IP: 200.123.45.6",
     }},
    {"Closing term of Tatui, services taken", 47, {
         "PREFEITURA DO MUNICIPIO DE TATUI",
         "TERMO DE ENCERRAMENTO",
         "CERTIFICAMOS o encerramento da ESCRITURACAO do TOMADOR de serviços",
         "DADOS DA ESCRITURACAO - TOMADOR: EMPRESA EXEMPLO LTDA",
     }},
    {"Closing term of Sao Lourenco da Serra, services provided", 48, {
         "PREFEITURA DO MUNICIPIO DE SAO LOURENÇO DA SERRA",
         "TERMO DE ENCERRAMENTO",
         "CERTIFICAMOS o encerramento da ESCRITURACAO do PRESTADOR de serviços",
         "PRESTADOR: EMPRESA EXEMPLO LTDA",
     }},
    {"Services contracted report of Distrito Federal", 47, {
         "DISTRITO FEDERAL - SISTEMA NOTA CONTROL",
         "RELATÓRIO DE ENTREGA - ISSQN - SERVIÇOS CONTRATADOS",
         "REGIME: normal   ATIVIDADE ECONOMICO: 6201-5",
         "PRESTADOR DE SERVIÇO: EMPRESA EXEMPLO   INSC. PRESTADOR: 123   CNPJ PRESTADOR: 12.345.678/0001-95",
         "MODELO DE DOC: NFS-e   MUNICIPIO: Brasília   Inscrição MUNICIPAL: 456",
     }},
    {"Services provided report of Distrito Federal", 48, {
         "DISTRITO FEDERAL - SISTEMA NOTA CONTROL",
         "RELATÓRIO DE ENTREGA - ISSQN - SERVIÇOS PRESTADOS",
         "REGIME: normal   ATIVIDADE ECONOMICO: 6201-5",
         "PRESTADOR DE SERVIÇO: EMPRESA EXEMPLO   INSC. PRESTADOR: 123   CNPJ TOMADOR: 12.345.678/0001-95",
         "MODELO DE DOC: NFS-e   MUNICIPIO: Brasília   Inscrição MUNICIPAL: 456",
     }},
    {"Negative declaration of services taken", 47, {
         "Secretaria de Finanças - Divisão de Supervisão Fiscal",
         "NFS-e - Declaração Negativa da REST - Relação de Serviços de Terceiros",
         "Declaração RECEBIDA COM SUCESSO",
         "Data e HORA: 10/04/2021 10:00:00 - IP DE ORIGEM: 200.123.45.6",
     }},
    {"Negative declaration of services provided", 48, {
         "Secretaria de Finanças - Divisão de Supervisão Fiscal",
         "NFS-e - Declaração Negativa de Emissão",
         "Declaração RECEBIDA",
         "Data e HORA: 10/04/2021 10:00:00 - IP DE ORIGEM: 200.123.45.6",
     }},
    {"Invoices issued to the customer", 47, {
         "PREFEITURA MUNICIPAL DE EXEMPLO - MUNICIPIO DE EXEMPLO",
         "RELAÇÃO DE NOTAS FISCAIS EMITIDAS PARA O TOMADOR ABAIXO",
         "Dados do Contribuinte   RG/Inscrição Estadual: 123   Reg Tributação: Simples",
         "Prestador: EMPRESA PRESTADORA LTDA   Imposto Retido: 0,00",
         "Usuario Logado: contador   Impresso em 10/04/2021",
     }},
    {"Electronic service invoices list", 48, {
         "PREFEITURA MUNICIPAL DE EXEMPLO",
         "RELAÇÃO DE NOTAS FISCAIS DE SERVIÇOS ELETRÔNICAS",
         "Dados do Contribuinte   Reg Tributação: Simples",
         "Tomador: CLIENTE EXEMPLO LTDA   CPF/CNPJ: 12.345.678/0001-95   Imposto Retido: 0,00",
         "Usuário Logado: contador   Impresso em 10/04/2021",
     }},
    {"Closing certificate of Cotia", 48, {
         "PREFEITURA DO MUNICIPIO DE COTIA",
         "CERTIFICADO DE ENCERRAMENTO FISCAL - ESCRITURACAO MENSAL",
         "DADOS DA ESCRITURACAO - VALOR DA PRESTACAO: 1.000,00",
     }},
    {"Monthly declaration of Porto Alegre", 48, {
         "PREFEITURA MUNICIPAL DE PORTO ALEGRE - SECRETARIA MUNICIPAL DA FAZENDA",
         "ISSQN - RECIBO DE ENTREGA DA DECLARAÇÃO MENSAL",
         "AUTENTICAÇÃO: 12AB-34CD",
     }},
};

// Each form, alone as a one-page document, must win its kind. Top appends the best four scores to
// any failure.
TEST_F(Classification, EachKindWinsItsOwnForm) {
    for (const Doc& d : Docs) {
        EXPECT_EQ(Classify(d.lines), d.kind) << d.name << Top();
    }
}

// Like Doc, plus the text the winner must leave in ExtraText. An empty tag marks a variant that
// must leave none.
struct TaggedDoc {
    const char* name;
    int kind;
    const char* tag;
    Lines lines;
};

// State variants of kind 41, and city variants of 42 and 45. For 42 and 45, the São Paulo and Belo
// Horizonte forms carry an empty tag.
const TaggedDoc TaggedDocs[] = {
    {"GIA-ST Minas Gerais", 41, "GIA_ST_MINAS_GERAIS", {
         "SECRETARIA DE ESTADO DE FAZENDA DE MINAS GERAIS",
         "COMPROVANTE DE TRANSMISSÃO DE ARQUIVO - GIA-ST",
         "Arquivo transmitido pelo TED - PROTOCOLO 2021.000123",
         "CHAVE: 9F8E-7D6C-5B4A",
     }},
    {"GIA-ST Rio de Janeiro", 41, "GIA_ST_RIO_DE_JANEIRO", {
         "GOVERNO DO ESTADO DO RIO DE JANEIRO - SECRETARIA DE ESTADO DE FAZENDA",
         "COMPROVANTE DE TRANSMISSÃO DE ARQUIVO - GIA-ST",
         "Arquivo transmitido pelo TED - PROTOCOLO 2021.000123",
         "CHAVE: 9F8E-7D6C-5B4A",
     }},
    {"GIA-ST Rio Grande do Sul", 41, "GIA_ST_RIO_GRANDE_DO_SUL", {
         "ESTADO DO RIO GRANDE DO SUL - SECRETARIA DA FAZENDA",
         "COMPROVANTE DE TRANSMISSÃO DE ARQUIVO - GIA-ST",
         "Arquivo transmitido pelo TED - PROTOCOLO 2021.000123",
         "CHAVE: 9F8E-7D6C-5B4A",
     }},
    {"GIA-ST Parana", 41, "GIA_ST_PARANA", {
         "ReceitaPR - CELEPAR - ESTADO DO PARANÁ",
         "GIA-ST - DECLARACAO DO ICMS SUBSTITUICAO TRIBUTARIA",
         "ICMS a recolher: 1.234,56   FECOP: 12,34",
         "Controle: 123456 - www.arinternet.pr.gov.br",
     }},
    {"GIA-ST Santa Catarina", 41, "GIA_ST_SANTA_CATARINA", {
         "ESTADO DE SANTA CATARINA - SECRETARIA DE ESTADO DA FAZENDA",
         "DIRETORIA DE ADMINISTRAÇÃO TRIBUTÁRIA",
         "GIA ST - PROTOCOLO DE ENTREGA DA DECLARACAO",
         "CONTRIBUINTE: EMPRESA EXEMPLO LTDA - Transmissao em 10/04/2021",
     }},
    {"GIA-ST Bahia", 41, "GIA_ST_BAHIA", {
         "GOVERNO DO ESTADO DA BAHIA - SECRETARIA DA FAZENDA",
         "GIA-ST - COMPROVANTE DE ENTREGA",
         "TRANSMISSÃO DO ARQUIVO - PROTOCOLO 123456",
     }},
    {"GIA-ST Pernambuco", 41, "GIA_ST_PERNAMBUCO", {
         "GOVERNO DO ESTADO DE PERNAMBUCO - SECRETARIA DA FAZENDA",
         "GIA-ST - COMPROVANTE DE ENTREGA",
         "TRANSMISSÃO DO ARQUIVO - PROTOCOLO 123456",
     }},
    {"GIA-ST Rio Grande do Norte", 41, "GIA_ST_RIO_GRANDE_DO_NORTE", {
         "GOVERNO DO ESTADO DO RIO GRANDE DO NORTE - SECRETARIA DA FAZENDA",
         "GIA-ST - COMPROVANTE DE ENTREGA",
         "TRANSMISSÃO DO ARQUIVO - PROTOCOLO 123456",
     }},
    {"DIPAM Sao Paulo", 42, "", {
         "Prefeitura do Município de São Paulo - Secretaria da Fazenda",
         "Comprovante de Recebimento de Arquivos - GIAs / DIPAM",
         "Agradecemos a sua colaboração.",
     }},
    {"DIPAM Guarulhos", 42, "DIPAM_GUARULHOS", {
         "CERTIFICADO DE REMESSA - VALOR ADICIONADO ESTADUAL",
         "Tipo: NORMAL   Lote: 000123",
         "Razão social: EMPRESA EXEMPLO LTDA",
         "Autenticação: 12AB34CD - emitido em 10/04/2021",
         "Seu IP: 200.123.45.6",
     }},
    {"DIPAM Itaquaquecetuba", 42, "DIPAM_ITAQUAQUECETUBA", {
         "PREFEITURA MUNICIPAL DE ITAQUAQUECETUBA",
         "DIVISÃO DE FISCALIZAÇÃO E CONTROLE - BASE FISCAL",
         "PROTOCOLO DE ENTREGA DE DOCUMENTOS - DIPAM",
         "Transmissao em 10/04/2021",
     }},
    {"DES Belo Horizonte", 45, "", {
         "PREFEITURA DE BELO HORIZONTE - SMFA - SUREM - DFAT",
         "DES - PROTOCOLO DE ENTREGA",
         "IDENTIFICAÇÃO DO DECLARANTE: EMPRESA EXEMPLO LTDA",
         "RESUMO: serviços PRESTADOS e tomados   OBSERVAÇÕES: nenhuma",
         "PBH - BH",
     }},
    {"DES Barueri", 45, "DES_BARUERI", {
         "PREFEITURA MUNICIPAL DE BARUERI - SECRETARIA DE FINANÇAS",
         "DECLARAÇÃO ELETRÔNICA DE SERVIÇOS - ISSQN DEVIDO",
         "IDENTIFICAÇÃO DO DECLARANTE: EMPRESA EXEMPLO LTDA",
         "COMPETÊNCIA: 03/2021   PROTOCOLO: 123456/2021",
     }},
    {"DES Rondonopolis", 45, "DES_RONDONOPOLIS", {
         "PREFEITURA MUNICIPAL DE RONDONOPOLIS - MATO GROSSO",
         "DETALHAMENTO DO ENCERRAMENTO MENSAL",
         "RESUMO COM SERVIÇOS INTERMEDIADOS",
     }},
};

// The sets must be equal in both directions. Every kind with a rule in PdfDeclarationRules needs a
// form here, and no form may name a kind without a rule. Repeated kinds collapse into one entry in
// each set.
TEST(ClassificationForms, EveryDeclarationKindHasAForm) {
    std::set<int> kinds, expected;
    for (const Doc& d : Docs) kinds.insert(d.kind);
    for (const TaggedDoc& d : TaggedDocs) kinds.insert(d.kind);
    for (const TKindRule& r : PdfDeclarationRules()) expected.insert(r.Kind);
    EXPECT_EQ(kinds, expected);
}

// A tagged form must win its kind and also leave its tag in ExtraText, checked on the same engine
// right after.
TEST_F(Classification, StateAndCityFormsCarryTheirTag) {
    for (const TaggedDoc& d : TaggedDocs) {
        EXPECT_EQ(Classify(d.lines), d.kind) << d.name << Top();
        EXPECT_EQ(e->ExtraText, d.tag) << d.name;
    }
}

// Searches Docs before TaggedDocs and returns the first form with that name. An unknown name
// throws, which fails the test. The reference points into the static arrays, so callers that alter
// a form copy it first.
const Lines& Form(const std::string& name) {
    for (const Doc& d : Docs)
        if (name == d.name) return d.lines;
    for (const TaggedDoc& d : TaggedDocs)
        if (name == d.name) return d.lines;
    throw std::runtime_error("no form " + name);
}

// Filler pages with distinct texts, so ExtraText shows which page a rule was given. In a
// three-page document, PageTwo is page 2 and LastPage is page 3.
const Lines PageTwo = {"Página 2 - continuação do documento"};
const Lines LastPage = {"Página 3 - fim do documento"};

std::set<int> KindsThatWroteExtra(const TReconhecimento& e) {
    // Collects the kinds 0 to 74 whose KindExtraText entry is set after the last Classify.
    std::set<int> kinds;
    for (int k = 0; k < 75; ++k)
        if (e.KindExtraText[k]) kinds.insert(k);
    return kinds;
}

// The pages that reached the source (a page fetched by two rules may be
// handed out once).
std::set<int> RequestedPages(const TFakePageSource& p) {
    std::set<int> v;
    for (const auto& r : p.Requests) {
        // Every request must read from source 1 and must not ask to store the page. The set drops
        // repeats, so a page asked for twice counts once.
        EXPECT_EQ(r.Source, 1);
        EXPECT_FALSE(r.Store);
        v.insert(r.Page);
    }
    return v;
}

TEST_F(Classification, PagesAreFetchedOnlyWhereTheRulesSay) {
    // Three-page documents: the last page goes to 27, 32, 33, 36 and 37 from
    // their thresholds on, page 2 to 54 for a first score of 5 to 8 and to 65
    // from 5 on. Which kinds fetched, which pages reached the source, and
    // what the winner is handed.
    struct Case {
        const char* form;
        int kind;
        // fetchers are the kinds that must have written extra text; pages are the page numbers
        // that must reach the source.
        std::set<int> fetchers;
        std::set<int> pages;
        // The text the winner must be handed, or null to skip that check.
        const Lines* extra;
    };
    // ECD and EFD ICMS IPI both fetch page 3 whichever of them wins, yet the source sees page 3
    // only once. DMA, GIA and the closing term fetch nothing, even with three pages.
    const Case cases[] = {
        {"DIRF", 27, {27}, {3}, &LastPage},
        {"DMED", 32, {32}, {3}, &LastPage},
        {"ECD", 33, {33, 36}, {3}, &LastPage},
        {"EFD ICMS IPI Sao Paulo", 36, {33, 36}, {3}, &LastPage},
        {"DCTFWeb", 37, {37}, {3}, &LastPage},
        {"PGDAS", 53, {54}, {2}, &PageTwo},  // the winner wrote nothing: 54's page is left
        {"SIMEI", 54, {}, {}, nullptr},      // a first score of 9 or more fetches nothing
        {"DIEF Para", 65, {65}, {2}, &PageTwo},
        {"DMA Bahia", 58, {}, {}, nullptr},
        {"GIA Sao Paulo", 40, {}, {}, nullptr},
        {"Closing term, services taken", 47, {}, {}, nullptr},
    };
    // Each case runs twice: first as a three-page document, then as page 1 alone. The second
    // Classify replaces e and pages, so the checks after it see only the one-page run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(Classify({Form(c.form), PageTwo, LastPage}), c.kind) << Top();
        EXPECT_EQ(KindsThatWroteExtra(*e), c.fetchers);
        EXPECT_EQ(RequestedPages(*pages), c.pages);
        // Checked only where a page is expected. The one-page run below requires an empty
        // ExtraText instead.
        if (c.extra) EXPECT_EQ(e->ExtraText, Page(*c.extra));
        // A one-page document fetches nothing.
        EXPECT_EQ(Classify(Form(c.form)), c.kind) << Top();
        EXPECT_TRUE(pages->Requests.empty());
        EXPECT_EQ(e->ExtraText, "");
    }
}

TEST_F(Classification, ReceiptAgentWordsOnTheLastPageCount) {
    // A DIRF receipt whose receiving-agent line is on its last page: a
    // one-page document loses 5 for it, the three-page one reads T+E.
    Lines first = Form("DIRF");
    // Drops the form's last line, the one naming the receiving agent, so page 1 no longer names
    // it.
    first.pop_back();
    const Lines last = {"Agente receptor SERPRO - transmitida pela Internet"};
    // With the agent line moved to page 3, kind 27 still wins at the full 10.
    EXPECT_EQ(Classify({first, PageTwo, last}), 27);
    EXPECT_EQ(e->Scores[27], 10);
    // Page 1 alone also wins 27, but at 5, so the single penalty is 10 - 5 = 5.
    EXPECT_EQ(Classify(first), 27);
    EXPECT_EQ(e->Scores[27], 5);
}

TEST_F(Classification, SpedFiscalOfSaoPauloFetchesFromSixAndTakesTheAgentCheckTwice) {
    // Kept as a separate line, so the first two runs differ only in whether page 1 names the
    // receiving agent.
    const Lines agent = {"Agente receptor SERPRO - recebido via Internet"};
    // Exactly five of the first list (and SPED FISCAL): no fetch.
    const Lines five = {"SISTEMA PÚBLICO DE ESCRITURAÇÃO DIGITAL - SPED FISCAL"};
    Lines fiveWithAgent = five;
    fiveWithAgent.push_back(agent[0]);
    // With the agent present, the score is exactly 5. That is under the fetch threshold of 6, so
    // nothing is fetched for 36.
    Classify({fiveWithAgent, PageTwo, LastPage});
    EXPECT_EQ(e->Scores[36], 5);
    EXPECT_FALSE(e->KindExtraText[36]);
    // Without the agent, the penalty is counted twice: 5 - 2 × 5 = -5. Still nothing is fetched.
    Classify({five, PageTwo, LastPage});
    EXPECT_EQ(e->Scores[36], -5);  // 5, less twice the receipt-agent penalty
    EXPECT_FALSE(e->KindExtraText[36]);

    // From 6 on the last page is fetched; the book's opening-term words on it
    // count against the receipt.
    const Lines book = {"TERMOS DE ABERTURA E ENCERRAMENTO - LIVRO INTEGRANTE"};
    // The full form reaches the threshold and fetches page 3. With the neutral LastPage it ends at
    // 11.
    EXPECT_EQ(Classify({Form("EFD ICMS IPI Sao Paulo"), PageTwo, LastPage}), 36);
    EXPECT_EQ(e->Scores[36], 11);
    // Opening-term words on page 3 take 4 off, from 11 to 7. The fetched page stays recorded under
    // kind 36.
    EXPECT_EQ(Classify({Form("EFD ICMS IPI Sao Paulo"), PageTwo, book}), 36);
    EXPECT_EQ(e->Scores[36], 7);
    EXPECT_EQ(*e->KindExtraText[36], Page(book));
}

TEST_F(Classification, SimeiRescoresOverPageTwoOnlyFromFiveToEight) {
    // Page 1 has the name and receipt words. The authentication, summary and reception words are
    // only on page 2.
    const Lines first = {"DECLARACAO ANUAL DO SIMEI", "RECIBO DE ENTREGA", "NUMERO 123"};
    const Lines second = {"AUTENTICACAO 1234 - RESUMO - DECLARACAO ORIGINAL", "RECEPCAO e TRANSMISSAO"};
    EXPECT_EQ(Classify({first, second}), 54);
    // Only page 2 is requested, even though the document has two pages and rescoring happens.
    EXPECT_EQ(RequestedPages(*pages), std::set<int>{2});
    // Rescoring over page 2 brings 54 to 10, and page 2 becomes the winner's extra text.
    EXPECT_EQ(e->Scores[54], 10);
    EXPECT_EQ(e->ExtraText, Page(second));
    // Alone, page 1 scores 6 less the receipt penalty.
    EXPECT_EQ(Classify(first), 0);
    EXPECT_EQ(e->Scores[54], 1);
    // A first score of 9 or more stands.
    EXPECT_EQ(Classify({Form("SIMEI"), second}), 54);
    EXPECT_FALSE(e->KindExtraText[54]);
    EXPECT_EQ(e->Scores[54], 10);
}

TEST_F(Classification, BotucatuMovementReportsKeepTheirScoreForTheParser) {
    struct Case {
        const char* name;
        int kind;
        // The ScratchScores slot where the kind keeps the score of its second list: 3 for services
        // taken, 2 for services provided.
        int field;
        // first holds the header words of the report; last holds the four counters that form its
        // second list.
        Lines first, last;
    };
    const Case cases[] = {
        {"services taken",
         47,
         3,
         {"PREFEITURA DE BOTUCATU", "RELATORIO DE MOVIMENTO DA REST", "Impresso por: contador",
          "SITUACAO: encerrado   REFERENCIA: 03/2021", "STATUS DO MOVIMENTO: fechado"},
         {"DOCUMENTOS EMITIDOS: 10", "DOCUMENTOS CANCELADOS: 0", "DOCUMENTOS REJEITADOS: 0",
          "DOCUMENTOS EM ANALISE: 0"}},
        {"services provided",
         48,
         2,
         {"PREFEITURA DE BOTUCATU", "RELATORIO DE MOVIMENTO DA NFSE", "Impresso por: contador",
          "SITUACAO: encerrado   REFERENCIA: 03/2021", "STATUS DO MOVIMENTO: fechado"},
         {"NFSE EMITIDAS: 10", "NFSE CANCELADAS: 0", "NFSE SUBSTITUÍDAS: 0", "NFSE SOLICITADAS: 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As two pages, the kind's score and its kept slot both reach 10, and page 2 is handed
        // over as extra text.
        EXPECT_EQ(Classify({c.first, c.last}), c.kind) << Top();
        EXPECT_EQ(e->Scores[c.kind], 10);
        EXPECT_EQ(e->ScratchScores[c.field], 10);
        EXPECT_EQ(e->ExtraText, Page(c.last));
        // One page: the second list is searched on page 1 itself.
        Lines one = c.first;
        // The counters appended to page 1 give the same slot score, with no page requested.
        one.insert(one.end(), c.last.begin(), c.last.end());
        EXPECT_EQ(Classify(one), c.kind) << Top();
        EXPECT_TRUE(pages->Requests.empty());
        EXPECT_EQ(e->ScratchScores[c.field], 10);
        // Two of the second list reach 8: kept for the parser, the score stays.
        Lines two = {c.last[0], c.last[1]};
        Classify({c.first, two});
        EXPECT_EQ(e->ScratchScores[c.field], 8);
        EXPECT_LT(e->Scores[c.kind], 5);
    }
}

TEST_F(Classification, PenaltiesSeparateConfusableForms) {
    // A form altered by one line (added, or dropped when it holds the given
    // text), the kind looked at and its score.
    struct Case {
        const char* name;
        const char* form;
        // add is appended as the last line. drop removes every form line that contains it; an
        // empty drop removes nothing.
        std::string add, drop;
        // kind is the kind whose score is checked, which need not be the winner; a winner of 0
        // means no kind wins. For example, DIMOB without "Agente" falls to 3 and nothing wins.
        int kind, score, winner;
    };
    const Case cases[] = {
        {"DEFIS naming SIMEI", "DEFIS", "Não optante DO SIMEI", "", 28, 5, 28},
        {"PGDAS naming DEFIS", "PGDAS", "DEFIS entregue", "", 53, 6, 53},
        {"RAIS naming SERPRO", "RAIS", "Processado pelo SERPRO", "", 51, 4, 0},
        {"DIMOB without the receiving agent", "DIMOB", "", "Agente", 31, 3, 0},
        {"DCTFWeb without the receiving agent", "DCTFWeb", "", "SERPRO", 37, 4, 0},
        {"Guarulhos certificate without an IP address", "DIPAM Guarulhos", "", "Seu IP", 42, 5, 42},
        {"GIA naming SINTEGRA", "GIA Sao Paulo", "SINTEGRA - SISTEMA INTEGRADO", "", 40, 13, 40},
        // Distrito Federal, services provided: the contracted-services
        // declaration costs 7 and skips the customer check; without a
        // customer the report costs 7 unless it declares services provided.
        {"DF with a contracted-services declaration", "Services provided report of Distrito Federal",
         "DECLARAÇÃO DE NÃO MOVIMENTO - SERVICOS CONTRATADOS", "", 48, 9, 48},
        {"DF without a customer", "Services provided report of Distrito Federal",
         "PRESTADOR DE SERVIÇO: EMPRESA EXEMPLO   INSC. PRESTADOR: 123", "PRESTADOR DE", 48, 6, 47},
        {"DF declaring no services provided, without a customer",
         "Services provided report of Distrito Federal",
         "PRESTADOR DE SERVIÇO: EMPRESA   INSC. PRESTADOR: 123   DECLARAÇÃO DE NÃO MOVIMENTO DE SERVICOS "
         "PRESTADOS",
         "PRESTADOR DE", 48, 15, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines;
        for (const std::string& l : Form(c.form))
            if (c.drop.empty() || l.find(c.drop) == std::string::npos) lines.push_back(l);
        if (!c.add.empty()) lines.push_back(c.add);
        EXPECT_EQ(Classify(lines), c.winner) << Top();
        // The score is checked whether or not that kind won. For example, GIA naming SINTEGRA must
        // still reach 13.
        EXPECT_EQ(e->Scores[c.kind], c.score) << Top();
    }
}

TEST_F(Classification, LookAlikesThatMustNotWin) {
    struct Case {
        const char* name;
        Lines lines;
        // A winner of 0 means the look-alike must win nothing; otherwise a different kind must
        // beat the one looked at.
        int kind, winner;
    };
    // The ECD/ECF pair is checked in both directions, each receipt against the other's kind.
    const Case cases[] = {
        {"opening term of a digital book",
         {"TERMO DE ABERTURA", "LIVRO DIÁRIO Nº 12 - ESCRITURAÇÃO CONTÁBIL DIGITAL",
          "SISTEMA PÚBLICO DE ESCRITURAÇÃO DIGITAL - SPED",
          "Os TERMOS DE ABERTURA E ENCERRAMENTO são parte INTEGRANTE do livro",
          "BALANÇO PATRIMONIAL e DEMONSTRAÇÃO DE LUCROS OU PREJUÍZOS ACUMULADOS do EXERCICIO",
          "Identificação do arquivo (HASH): 3F2A 9C1B"},
         33,
         0},
        {"Porto Alegre declaration of a Rondonopolis branch",
         {"PREFEITURA MUNICIPAL DE PORTO ALEGRE - SECRETARIA MUNICIPAL DA FAZENDA",
          "ISSQN - RECIBO DE ENTREGA DA DECLARAÇÃO MENSAL", "AUTENTICAÇÃO: 12AB-34CD",
          "Filial: RONDONOPOLIS"},
         48,
         0},
        {"Barueri declaration without protocol number",
         {"PREFEITURA MUNICIPAL DE BARUERI - SECRETARIA DE FINANÇAS",
          "DECLARAÇÃO ELETRÔNICA DE SERVIÇOS - ISSQN DEVIDO", "COMPETÊNCIA: 03/2021   PROTOCOLO: pendente"},
         45,
         0},
        {"ECF receipt is no ECD", Form("ECF"), 33, 34},
        {"ECD receipt is no ECF", Form("ECD"), 34, 33},
        {"DIF receipt is no GIAM", Form("DIF Tocantins"), 64, 63},
        {"DMD is no DMA", Form("DMD Bahia"), 58, 62},
        {"DAI is no DIMOB", Form("DAI Sao Paulo"), 31, 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Classify(c.lines), c.winner) << Top();
        // With no winner, the kind looked at must stay under 5. With a winner, it must score
        // strictly below the winner, so a tie fails.
        EXPECT_LT(e->Scores[c.kind], c.winner == 0 ? 5 : e->Scores[c.winner]) << Top();
    }
}

TEST_F(Classification, GiaStVariantScoringFiveEndsTheChainUntagged) {
    // A header with the state name and only a few GIA-ST words still wins 41, at exactly 5.
    EXPECT_EQ(Classify(Lines{"MINAS GERAIS - GIA-ST", "CHAVE 1A2B - TRANSMISSÃO - PROTOCOLO 123"}), 41)
        << Top();
    EXPECT_EQ(e->Scores[41], 5);
    // The tag stays empty, and no extra text is recorded for 41.
    EXPECT_EQ(e->ExtraText, "");
    EXPECT_FALSE(e->KindExtraText[41]);
}

TEST_F(Classification, ScratchScores) {
    // SEFIP keeps its two list scores; the movement-report fields are
    // cleared before 47 is scored and stay 0 when no report was tried.
    EXPECT_EQ(Classify(Form("SEFIP")), 50);
    // SEFIP keeps its two list scores in slots 0 and 1, each at 10.
    EXPECT_EQ(e->ScratchScores[0], 10);
    EXPECT_EQ(e->ScratchScores[1], 10);
    // All four slots are filled by hand. The engine from the SEFIP run is then reused directly,
    // without a new Classify.
    e->ScratchScores = {99, 99, 99, 99};
    // Classifying a closing term on that same engine wins 48.
    EXPECT_EQ(e->IdentifyKind(Page(Form("Closing term, services provided"))), 48);
    // Slots 2 and 3 go from 99 back to 0, so they were reset even though this form is no movement
    // report.
    EXPECT_EQ(e->ScratchScores[2], 0);
    EXPECT_EQ(e->ScratchScores[3], 0);
}

}  // namespace

// The three IVA receipts differ only in their bookkeeping's name. A scan
// that lost it ("Entrega ECD") must not be taken for the first of them.
TEST_F(Classification, AnIvaReceiptWithoutItsBookkeepingsNameIsNoIvaKind) {
    // Every IVA receipt word is kept except the bookkeeping's full name; only "Entrega ECD" hints
    // at it.
    const Lines nameless = {
        "PMS - SEFAZ - IVA - SALVADOR",
        "RECIBO DE ENTREGA - Escrituração Contábil - Entrega ECD",
        "CNPJ: 11.222.333/0001-81",
        "Data/hora de transmissão: 10/04/2024 14:30",
        "Extração: 10/04/2024",
    };
    // Must be 0, not 71, 72 or 73.
    EXPECT_EQ(Classify(nameless), 0) << Top();
}

// DIF and GIAM receipts of Tocantins share every word but their names. A
// GIAM receipt whose name was misread must not be taken for a DIF, nor the
// other way round.
TEST_F(Classification, ATocantinsReceiptWithoutItsNameIsNeitherKind) {
    // Each string is a receipt name misread by one letter: CIAM for GIAM, and DIE for DIF.
    for (const char* receipt : {"RECIBO DE ENTREGA DA CIAM - GUIA DE APURAÇÃO", "RECIBO DE ENTREGA DA DIE"}) {
        SCOPED_TRACE(receipt);
        const Lines nameless = {
            "GOVERNO DO ESTADO DO TOCANTINS - SECRETARIA DA FAZENDA",
            "SUPERINTENDÊNCIA DE GESTAO TRIBUTARIA",
            receipt,
        };
        // Neither 63 nor 64 may win, so the winner must be 0.
        EXPECT_EQ(Classify(nameless), 0) << Top();
    }
}
