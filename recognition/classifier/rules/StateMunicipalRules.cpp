// Scoring rules of the state and municipal declarations, receipts and
// closing reports (38 to 48, 58 to 66, 69). Keyword lists are kept byte for
// byte as the forms print them: accents, case, blanks and repeated entries
// all count.
#include "classifier/rules/PdfRuleBlocks.h"

namespace {
using namespace rn;
using enum TCheck;

// The web domain of the Rio de Janeiro state government, in capitals.
constexpr const char* RioDeJaneiroStateDomain = "RJ.GOV.BR";

// One state's GIA-ST transmission receipt.
struct TGiaStVariant {
    // Positive words of this state's receipt, scored as one Kw term inside the variant's Set. The
    // first three variants differ only in the state name within this list.
    std::vector<std::string> Keywords;
    // Penalty subtracted through -Chk in the same Set. The first three variants share
    // GiaStTransmissionPenalty, and the last two share GiaStPernambucoPenalty.
    TCheck Check;
    // Words passed to -All in the same Set. Each variant gives a single entry, its state's name.
    std::vector<std::string> Required;
    // Tag set by Tag(v.Tag).When(SAtLeast(6)). It points to a string literal, which lasts for the
    // whole program, so the static variant table can hold it as a plain pointer.
    const char* Tag;
};

// The states are tried in order: a variant scoring more than 5 is tagged, one
// scoring 5 or more ends the chain (so exactly 5 ends it untagged), and the
// score of the last variant tried stands.
std::vector<TStep> GiaStChain(const std::vector<TGiaStVariant>& variants, size_t i = 0) {
    // Precondition: i < variants.size(), which requires a non-empty table. GiaStSteps passes its
    // fixed table of eight and starts at 0. The recursion below stops before i can pass the last
    // index.
    const TGiaStVariant& v = variants[i];
    // Each variant scores with Set, so its score replaces the one from the variant before. The tag
    // step follows directly, so it sees only this variant's score. For example, if Minas Gerais
    // scores 3, Rio de Janeiro is tried. A score of 6 there tags GIA_ST_RIO_DE_JANEIRO and stops
    // the chain with S = 6. A score of 5 stops it untagged. If all eight score 4 or less, the Rio
    // Grande do Norte score stands and no tag is set.
    std::vector<TStep> steps = {
        Set({Kw(v.Keywords), -Chk(v.Check), -All(v.Required)}),
        Tag(v.Tag).When(SAtLeast(6)),
    };
    // The next variant is nested inside this one's If(SAtMost(4)), so it runs only when this score
    // is 4 or less. With eight variants, the chain nests seven levels deep, and the last variant
    // gets no continuation.
    if (i + 1 < variants.size()) steps.push_back(If(SAtMost(4), GiaStChain(variants, i + 1)));
    // Returns by value; the caller receives either this variant's two steps alone or those two
    // steps plus the If that holds the rest of the chain.
    return steps;
}

// Builds the steps of rule 41. The variant table below is built once, but the step chain is
// rebuilt on every call; StateRules38To48 makes that call once per run.
std::vector<TStep> GiaStSteps() {
    // The order decides ties between states. A score of 5 or more ends the chain, so an earlier
    // state that reaches 5 wins over any later one. Minas Gerais is tried first, and Rio Grande do
    // Norte last.
    static const std::vector<TGiaStVariant> variants = {
        {{"COMPROVANTE", "TRANSMISSÃO", "ARQUIVO", "PROTOCOLO", "TED", "GIA-ST", "CHAVE", "MINAS GERAIS",
          "SECRETARIA", "ESTADO"}, GiaStTransmissionPenalty, {"MINAS GERAIS"}, "GIA_ST_MINAS_GERAIS"},
        {{"COMPROVANTE", "TRANSMISSÃO", "ARQUIVO", "PROTOCOLO", "TED", "GIA-ST", "CHAVE", "RIO DE JANEIRO",
          "SECRETARIA", "ESTADO"}, GiaStTransmissionPenalty, {"RIO DE JANEIRO"}, "GIA_ST_RIO_DE_JANEIRO"},
        {{"COMPROVANTE", "TRANSMISSÃO", "ARQUIVO", "PROTOCOLO", "TED", "GIA-ST", "CHAVE", "RIO GRANDE DO SUL",
          "SECRETARIA", "ESTADO"}, GiaStTransmissionPenalty, {"RIO GRANDE DO SUL"}, "GIA_ST_RIO_GRANDE_DO_SUL"},
        // the list scores "PARANÁ", the required word is "PARANA"
        {{"GIA-ST", "ReceitaPR", "CELEPAR", "ICMS", "SUBSTITUICAO", "TRIBUTARIA", "DECLARACAO", "FECOP",
          "RECOLHER", "PARANÁ"}, GiaStParanaPenalty, {"PARANA"}, "GIA_ST_PARANA"},
        {{"GIA ST", "ESTADO", "SANTA CATARINA", "DIRETORIA", "FAZENDA", "SECRETARIA", "PROTOCOLO", "ENTREGA",
          "DECLARACAO", "CONTRIBUINTE"}, GiaStSantaCatarinaPenalty, {"SANTA CATARINA"}, "GIA_ST_SANTA_CATARINA"},
        {{"GIA-ST", "ESTADO", "BAHIA", "COMPROVANTE", "FAZENDA", "SECRETARIA", "PROTOCOLO", "ENTREGA",
          "TRANSMISSÃO", "ARQUIVO"}, GiaStBahiaPenalty, {"BAHIA"}, "GIA_ST_BAHIA"},
        {{"GIA-ST", "ESTADO", "PERNAMBUCO", "COMPROVANTE", "FAZENDA", "SECRETARIA", "PROTOCOLO", "ENTREGA",
          "TRANSMISSÃO", "ARQUIVO"}, GiaStPernambucoPenalty, {"PERNAMBUCO"}, "GIA_ST_PERNAMBUCO"},
        // Rio Grande do Norte is checked with the Pernambuco words
        {{"GIA-ST", "ESTADO", "RIO GRANDE DO NORTE", "COMPROVANTE", "FAZENDA", "SECRETARIA", "PROTOCOLO",
          "ENTREGA", "TRANSMISSÃO", "ARQUIVO"}, GiaStPernambucoPenalty, {"RIO GRANDE DO NORTE"}, "GIA_ST_RIO_GRANDE_DO_NORTE"},
    };
    // Starts at index 0, the Minas Gerais receipt; the default argument of GiaStChain supplies it.
    return GiaStChain(variants);
}

// Q: 8 when the text names Rondonópolis; the services-provided forms of the
// other cities subtract it.
TTerm Rondonopolis() { return 2 * Kw({"RONDONOPOLIS", "RONDONOPOLIS", "RONDONOPOLIS", "RONDONOPOLIS"}); }
}  // namespace

// Builds rules 38 to 48 in kind order and returns them by value. PdfDeclarationRules calls it
// once, inside its own static initializer, after FederalRules26To37 and before PayrollRules50To56.
// Rules 42 and 45 try further city forms only while the score is 4 or less, and they tag a city
// form at 5 or more. That is one point below the GIA-ST tag threshold of 6.
std::vector<TKindRule> StateRules38To48() {
    // Built once and used as -Q in rule 48. It appears in the main set and in the Cotia, Porto
    // Alegre, São Lourenço da Serra and Tatuí, Distrito Federal, negative-declaration and
    // invoice-list branches, but not in the Botucatu branch. A text naming Rondonópolis therefore
    // loses Q almost everywhere in 48. Rule 45 has its own Rondonópolis branch.
    const TTerm Q = Rondonopolis();
    // In rules 47 and 48, each alternative runs only while S is 4 or less, so the first one to
    // reach 5 keeps its score. In the Botucatu branch, the header words go to scratch 3 for rule
    // 47 and scratch 2 for rule 48. At 6 or more, the last page is fetched into EP for a
    // multi-page document, and the movement-count words are added with OnTX. At 9 or more, the
    // scratch becomes S. For example, a header of 6 plus counts of 3 gives 9, and S becomes 9. A
    // header of 6 plus counts of 2 gives 8, so S is unchanged and only the scratch holds 8.
    return {
        // 38 DeSTDA
        Rule(38, {Set({Kw({"DIGITAIS", "PROTOCOLO", "DeSTDA", "LEIAUTE", "SOFTWARE", "SEDIF", "CONTABILISTA",
                           "CHANCELA", "E-FISCO", "FOLHA"})})}),
        // 39 DIME of Santa Catarina
        Rule(39, {Set({Kw({"ACEITA", "SANTA CATARINA", "SECRETARIA", "PROTOCOLO", "DIRETORIA",
                           "ADMINISTRACAO", "TRIBUTARIA", "DIAT", "ICMS", "RECEPCAO"}),
                       -Chk(DimeAcceptedPenalty)})}),
        // 40 GIA of São Paulo
        Rule(40, {Set({Kw({"NOVA GIA", "VERSÃO", "PROTOCOLO", "ARQUIVO", "ENVIADO: SIM", "CHAVE"}),
                       Kw({"RECIBO", "ENVIO", "ENVIADO EM", "IE:", "IMPORTANTE", "SÃO PAULO"}),
                       Kw({"ARTIGO", "225", "ICMS", "4.0.0", "DECRETO", "45.490"}),
                       -Chk(NovaGiaPenalty),
                       -Kw({"SINTEGRA", "SINTEGRA", "SINTEGRA", "SISTEMA", "INTEGRADO"})})}),
        // 41 GIA-ST of eight states
        Rule(41, GiaStSteps()),
        // 42 DIPAM: the São Paulo form, then Guarulhos, then Itaquaquecetuba
        Rule(42, {Set({Kw({"SÃO PAULO", "PREFEITURA", "COMPROVANTE", "RECEBIMENTO", "ARQUIVOS", "GIAS",
                           "DIPAM", "AGRADECEMOS", "COLABORAÇÃO", "SECRETARIA"}),
                       -All({"SÃO PAULO", "DIPAM", "GIAS", "COMPROVANTE"})}),
                  If(SAtMost(4),
                     {Set({Kw({"TIPO", "ADICIONADO", "LOTE", "ESTADUAL", "RAZÃO", "AUTENTICAÇÃO",
                               "CERTIFICADO", "EMITIDO", "NORMAL", "REMESSA"}),
                           -Chk(GuarulhosDipamPenalty)}),
                      Tag("DIPAM_GUARULHOS").When(SAtLeast(5))}),
                  If(SAtMost(4),
                     {Set({Kw({"PREFEITURA", "MUNICIPAL", "ITAQUAQUECETUBA", "DIVISÃO", "FISCALIZAÇÃO",
                               "CONTROLE", "DIPAM", "PROTOCOLO", "ENTREGA", "DOCUMENTOS"}),
                           -Chk(ItaquaquecetubaDipamPenalty)}),
                      Tag("DIPAM_ITAQUAQUECETUBA").When(SAtLeast(5))})}),
        // 43 DECLAN-IPM of Rio de Janeiro
        Rule(43, {Set({Kw({"DECLAN", "IPM", "DECLARAÇÃO", "PROTOCOLO", "ENTREGA", "CORREIO",
                           RioDeJaneiroStateDomain, "ANUAL", "ANO BASE", "DECLARANTE"}),
                       -All({"DECLAN", "IPM", "IDENTIFICAÇÃO", "definitivo"})})}),
        // 44 DAPI of Minas Gerais
        Rule(44, {Set({Kw({"DAPISEF", "SIARE", "DAPI", "TRANSMISSÃO", "DECLARAÇÃO", "MINAS GERAIS", "ICMS",
                           "FAZENDA", "RECIBO", "PROTOCOLO"}),
                       -All({"MINAS GERAIS", "DAPI"})})}),
        // 45 DES: the Belo Horizonte form, then Barueri, then Rondonópolis
        Rule(45, {Set({Kw({"DFAT", "DECLARANTE", "IDENTIFICAÇÃO", "PRESTADOS", "BELO HORIZONTE", "PROTOCOLO",
                           "ENTREGA", "RESUMO", "OBSERVAÇÕES", "PREFEITURA"}),
                       -All({"SMFA", "SUREM", "DFAT", "BH"})}),
                  If(SAtMost(4),
                     {Set({Kw({"PREFEITURA", "MUNICIPAL", "BARUERI", "FINANÇAS", "DECLARAÇÃO", "SERVIÇOS",
                               "PROTOCOLO", "ISSQN", "DEVIDO", "COMPETÊNCIA"}),
                           -Chk(BarueriDesPenalty)}),
                      Tag("DES_BARUERI").When(SAtLeast(5))}),
                  If(SAtMost(4),
                     {Set({Kw({"PREFEITURA", "MUNICIPAL", "RONDONOPOLIS", "DETALHAMENTO", "ENCERRAMENTO",
                               "MENSAL", "MATO", "GROSSO", "RESUMO COM", "INTERMEDIADOS"}),
                           -Chk(RondonopolisDesPenalty)}),
                      Tag("DES_RONDONOPOLIS").When(SAtLeast(5))})}),
        // 46 VAF of Minas Gerais (" VAF" begins with a blank)
        Rule(46, {Set({Kw({"RECIBO", "TRANSMISSÃO", "ADICIONADO FISCAL", " VAF", "RICMS/96", "HIPÓTESE",
                           "RECUSADAS", "PROTOCOLO", "EXPEDIDA", "PREVISTO"}),
                       -All({"MINAS", "GERAIS"})})}),
        // 47 closing report of services taken. The fourth scratch field keeps
        // the Botucatu movement-report score for the parser; the third and
        // fourth are cleared here, before 47 and 48 are scored.
        Rule(47, {SetScratch(2, {}),
                  SetScratch(3, {}),
                  Set({Kw({"ENCERRAMENTO", "FISCAL", "ESCRITURAÇÃO", "PROCEDEU-SE", "ATIVIDADE", "NESTA DATA",
                           "TOMADOS", "COMPENSADO", "CANCELADAS", "COMPLEMENTARES"}),
                       -Chk(TomadosClosingPenalty)}),
                  // Botucatu movement report
                  If(SAtMost(4),
                     {SetScratch(3, {Kw({"RELATORIO DE MOVIMENTO DA REST", "BOTUCATU", "IMPRESSO POR",
                                         "SITUACAO", "REFERENCIA", "STATUS DO MOVIMENTO"})}),
                      If(ScratchAtLeast(3, 6),
                         {FetchEP(TPage::Last).When(MultiPage()),
                          AddScratch(3, {Kw({"DOCUMENTOS EMITIDOS", "DOCUMENTOS CANCELADOS",
                                             "DOCUMENTOS REJEITADOS", "DOCUMENTOS EM ANALISE"}).OnTX()}),
                          Set({ScratchT(3)}).When(ScratchAtLeast(3, 9))})}),
                  // São Lourenço da Serra and Tatuí
                  If(SAtMost(4),
                     {Set({Kw({"PREFEITURA", "MUNICIPIO", "PRESTADOR", "TERMO", "ENCERRAMENTO", "TOMADOR",
                               "TOMADOR", "CERTIFICAMOS", "ESCRITURACAO"}),
                           Kw({"SAO LOURENÇO DA SERRA", "SAO LOURENCO", "TATUI", "TATUI"}),
                           -All({"SAO LOURENCO DA SERRA|TATUI", "TOMADOR", "TERMO", "ENCERRAMENTO"}),
                           -All({"DADOS DA ESCRITURACAO"})})}),
                  // Distrito Federal
                  If(SAtMost(4),
                     {Set({Kw({"ISSQN", "REGIME", "PRESTADOR DE SERVIÇO", "INSC. PRESTADOR", "MODELO DE DOC",
                               "CNPJ PRESTADOR", "MUNICIPIO", "RELATÓRIO", "ENTREGA", "MUNICIPAL",
                               "DECLARAÇÃO", "NÃO MOVIMENTO", "CONTRATADOS", "ECONOMICO"}),
                           Kw({"DISTRITO FEDERAL", "DISTRITO FEDERAL"}),
                           -7 * Kw({"TOMADOR"})}),
                      Add({Const(-7)}).When(TermsAtLeast({Kw({"DECLARAÇÃO", "NÃO MOVIMENTO",
                                                              "SERVICOS PRESTADOS"})}, 3)),
                      Add({-All({"SISTEMA", "NOTA CONTROL"})})}),
                  // negative declaration
                  If(SAtMost(4),
                     {Set({Kw({"NFS-e", "Declaração", "Negativa", "Secretaria", "Finanças", "Divisão",
                               "Supervisão", "Fiscal", "REST", "RECEBIDA", "COM SUCESSO"}),
                           Kw({"HORA", "IP DE ORIGEM"})}),
                      Add({Const(-7)}).When(TermsAtMost({Kw({"RELAÇÃO", "TERCEIROS", "REST"})}, 2))}),
                  // list of invoices issued to the customer
                  If(SAtMost(4),
                     {Set({Kw({"Reg Tributação", "MUNICIPIO", "PREFEITURA MUNICIPAL", "Imposto Retido",
                               "Dados do Contribuinte", "RG/Inscrição Estadual", "Usuario Logado",
                               "Prestador", "RELAÇÃO DE NOTAS FISCAIS", "EMITIDAS PARA O TOMADOR ABAIXO",
                               "Impresso em"})}),
                      Add({Const(-7)}).When(TermsAtMost({Kw({"EMITIDAS PARA O TOMADOR ABAIXO", "PRESTADOR",
                                                             "Usuario Logado"})}, 2))})}),
        // 48 closing report of services provided; the third scratch field
        // keeps the Botucatu movement-report score for the parser.
        Rule(48, {Set({Kw({"ENCERRAMENTO", "FISCAL", "ESCRITURAÇÃO", "PROCEDEU-SE", "ATIVIDADE", "NESTA DATA",
                           "PRESTADOS", "COMPENSADO", "CANCELADAS", "COMPLEMENTARES", "VALOR DA PRESTAÇÃO",
                           "TABELA DE PRESTAÇÃO"}),
                       -Chk(PrestadosClosingPenalty),
                       -Q}),
                  // Botucatu NFS-e movement report
                  If(SAtMost(4),
                     {SetScratch(2, {Kw({"RELATORIO DE MOVIMENTO DA NFSE", "BOTUCATU", "SITUACAO",
                                         "REFERENCIA", "IMPRESSO POR", "STATUS DO MOVIMENTO"}),
                                     -All({"BOTUCATU"})}),
                      If(ScratchAtLeast(2, 6),
                         {FetchEP(TPage::Last).When(MultiPage()),
                          AddScratch(2, {Kw({"NFSE EMITIDAS", "NFSE CANCELADAS", "NFSE SUBSTITUÍDAS",
                                             "NFSE SOLIC"}).OnTX()}),
                          Set({ScratchT(2)}).When(ScratchAtLeast(2, 9))})}),
                  // Cotia
                  If(SAtMost(4),
                     {Set({Kw({"PREFEITURA", "MUNICIPIO", "COTIA", "CERTIFICADO", "ENCERRAMENTO", "FISCAL",
                               "VALOR DA PRESTACAO", "ESCRITURACAO", "MENSAL", "DADOS DA ESCRITURACAO"}),
                           -All({"COTIA", "ENCERRAMENTO", "CERTIFICADO", "ESCRITURAÇÃO"}),
                           -Q})}),
                  // Porto Alegre
                  If(SAtMost(4),
                     {Set({Kw({"PREFEITURA", "PORTO ALEGRE", "ISSQN", "SECRETARIA", "MUNICIPAL", "RECIBO",
                               "ENTREGA", "DECLARAÇÃO", "MENSAL", "AUTENTICAÇÃO"}),
                           -All({"PORTO ALEGRE"}),
                           -Q})}),
                  // São Lourenço da Serra and Tatuí
                  If(SAtMost(4),
                     {Set({Kw({"PREFEITURA", "MUNICIPIO", "PRESTADOR", "TERMO", "ENCERRAMENTO", "PRESTADOR",
                               "PRESTADOR", "CERTIFICAMOS", "ESCRITURACAO"}),
                           Kw({"SAO LOURENÇO DA SERRA", "SAO LOURENCO", "TATUI", "TATUI"}),
                           -All({"PRESTADOR", "TERMO", "ENCERRAMENTO"}),
                           -Q})}),
                  // Distrito Federal
                  If(SAtMost(4),
                     {Set({Kw({"ISSQN", "REGIME", "PRESTADOR DE SERVIÇO", "INSC. PRESTADOR", "MODELO DE DOC",
                               "CNPJ TOMADOR", "MUNICIPIO", "RELATÓRIO", "ENTREGA", "MUNICIPAL", "DECLARAÇÃO",
                               "NÃO MOVIMENTO", "PRESTADOS", "ECONOMICO"}),
                           Kw({"DISTRITO FEDERAL", "DISTRITO FEDERAL"}),
                           -Q}),
                      If(TermsAtLeast({Kw({"DECLARAÇÃO", "NÃO MOVIMENTO", "SERVICOS CONTRATADOS"})}, 3),
                         {Add({Const(-7)})},
                         {Add({-All({"TOMADOR"}), -Q}).When(TermsAtMost({Kw({"DECLARAÇÃO", "NÃO MOVIMENTO",
                                                                             "SERVICOS PRESTADOS"})}, 2))}),
                      Add({-All({"SISTEMA", "NOTA CONTROL"}),
                           -Q})}),
                  // negative declaration
                  If(SAtMost(4),
                     {Set({Kw({"NFS-e", "Declaração", "Negativa", "Secretaria", "Finanças", "Divisão",
                               "Supervisão", "Fiscal", "Emissão", "RECEBIDA"}),
                           Kw({"HORA", "IP DE ORIGEM"}),
                           -Q}),
                      Add({Const(-7)}).When(TermsAtLeast({Kw({"RELAÇÃO", "TERCEIROS", "REST"})}, 3)),
                      Add({-All({"Declaração", "Negativa", "IP DE ORIGEM", "Divisão"}),
                           -Q})}),
                  // list of electronic service invoices
                  If(SAtMost(4),
                     {Set({Kw({"PREFEITURA MUNICIPAL", "RELAÇÃO DE NOTAS FISCAIS", "DE SERVIÇOS ELETRÔNICAS",
                               "Dados do Contribuinte", "Usuário Logado", "Impresso em", "Reg Tributação",
                               "Imposto Retido", "Tomador", "CPF/CNPJ"})}),
                      If(TermsBetween({Kw({"PRESTADOR"})}, 1, 1),
                         {Add({Const(-7)}).When(TermsBetween({Kw({"TOMADOR ABAIXO"})}, 1, 1))}),
                      Add({-All({"RELAÇÃO DE NOTAS FISCAIS DE SERVIÇOS ELETRÔNICAS", "CPF/CNPJ",
                                 "Reg Tributação"}),
                           -Q})})}),
    };
}

// Builds rules 58 to 66 and 69 in kind order. Each is a single keyword Set less one penalty check,
// and 63 subtracts two. PdfDeclarationRules appends this block after PayrollRules50To56 and before
// FederalRules70To73, so these kinds are scored after 56 and before 70.
std::vector<TKindRule> RegionalRules58To69() {
    // Rule 65 chains both conditions on one When. Page 2 is fetched into E only when the score is
    // 5 or more and MultiPage() holds. A DIEF that fails either condition keeps its score without
    // the fetch. In rules 47 and 48, the negative-declaration thresholds are complementary. A text
    // whose RELAÇÃO, TERCEIROS and REST term is 3 or more loses 7 in rule 48, and one at 2 or less
    // loses 7 in rule 47.
    return {
        Rule(58, {Set({Kw({"BAHIA", "DECLARACAO", "APURACAO", "MENSAL", "ICMS", "DMA", "DMA", "CONTROLE",
                           "CARIMBO", "RECEPCAO"}), -Chk(DmaStampPenalty)})}),
        Rule(59, {Set({Kw({"RECIBO", "ENTREGA", "DAM", "SIMPLIFICADA", "INTERNET", "GOVERNO", "SEFAZ",
                           "AMAZONAS", "ENTREGUE", "SISTEMA"}), -Chk(DamReceiptPenalty)})}),
        Rule(60, {Set({Kw({"PRAIA GRANDE", "RECIBO", "ENTREGA", "DAME", "ANO BASE", "MUNICIPIO", "BALNEARIA",
                           "RESUMO", "DECLARACAO", "INSCRIÇÃO"}), -Chk(DamePraiaGrandePenalty)})}),
        Rule(61, {Set({Kw({"AMAZONAS", "GOVERNO", "ESTADO", "SECRETARIA", "FAZENDA", "INTERESTADUAIS",
                           "GI/ICMS", "RECEBIDO EM", "GUIA", "OPERACOES"}), -Chk(GiIcmsAmazonasPenalty)})}),
        Rule(62, {Set({Kw({"GOVERNO", "ESTADO", "BAHIA", "SECRETARIA", "FAZENDA", "DMD", "DECLARACAO",
                           "MOVIMENTACAO", "EMISSAO", "CONTROLE"}), -Chk(DmdBahiaPenalty)})}),
        Rule(63, {Set({Kw({"GOVERNO", "ESTADO", "TOCANTINS", "RECIBO", "ENTREGA", "DIF", "SECRETARIA",
                           "SUPERINTENDÊNCIA", "GESTAO", "TRIBUTARIA"}), -Chk(DifTocantinsPenalty),
                       -Chk(DifTocantinsNamePenalty)})}),
        Rule(64, {Set({Kw({"GOVERNO", "ESTADO", "TOCANTINS", "RECIBO", "ENTREGA", "GIAM", "SECRETARIA",
                           "SUPERINTENDÊNCIA", "GESTAO", "APURAÇÃO"}), -Chk(GiamTocantinsPenalty)})}),
        // 65 DIEF of Pará keeps page 2 for its parser
        Rule(65, {Set({Kw({"COMPROVANTE", "TRANSMISSAO", "ARQUIVO", "SECRETARIA", "EXECUTIVA", "FAZENDA",
                           "PARA", "DIEF", "CHAVE", "PROTOCOLO"}), -Chk(DiefParaPenalty)}),
                  FetchE(TPage::Second).When(SAtLeast(5).MultiPage())}),
        Rule(66, {Set({Kw({"SECRETARIA", "ESTADO", "FAZENDA", "DIEF", "DIS", "RECIBO", "DEFINITIVO",
                           "PROTOCOLO", "RECEPÇÃO", "PROCESSAMENTO"}), -Chk(DiefMaranhaoPenalty)})}),
        // 69 DAI of the city of São Paulo (" DAI " has a blank on each side)
        Rule(69, {Set({Kw({" DAI ", "DECLARAÇÃO", "ATIVIDADES", "IMOBILIÁRIAS", "SECRETARIA", "FAZENDA",
                           "MUNICIPIO", "SÃO PAULO", "PREFEITURA", "INTERNET"}), -Chk(DaiPenalty)})}),
    };
}
