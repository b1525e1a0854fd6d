// Scoring rules of the federal declarations and receipts (26 to 37, 70 to 73)
// and of the payroll, simplified-regime and financial-activity reports (50 to
// 56). Keyword lists are kept byte for byte as the forms print them: accents,
// case, blanks and repeated entries all count.
#include "classifier/rules/PdfRuleBlocks.h"

namespace {
using namespace rn;
using enum TCheck;

// "DCTF ... mensal" and "Entrega da ... DCTF": they add to DCTF and count
// against DMED.
TTerm DctfMonthlyFound() { return Found({"((", Ocr("dctf"), ")(.*?)(", Ocr("mensal"), "))"}); }
// A found DCTF phrase adds 1 to rule 26 and subtracts 1 from rule 32. Only the words go through
// Ocr; the parentheses and .*? are plain regex.
TTerm DctfDeliveryFound() {
    // The three words must appear in this order with any text between them; RegexFound tests group
    // 0, the whole match.
    return Found({"((", Ocr("Entrega"), ")(.*?)(", Ocr("da"), ")(.*?)(", Ocr("dctf"), "))"});
}
}  // namespace

// Each rule scores a positive list over T, then subtracts words of neighbouring forms, named
// checks, and All terms that cost 7 unless every listed word appears. For 26, eight list words,
// one DCTF phrase, no DCTFWeb words and the receipt-agent words present give 9; lacking DCTF,
// ENTREGA or MENSAL, -All leaves 2, below the 5 a winner needs. In 28, one DO SIMEI hit alone
// costs 5. Rule 36's OnTP terms read T alone until its fetch, from a score of 6, sets P.
std::vector<TKindRule> FederalRules26To37() {
    // In 27, 32, 33 and 37 the last page is fetched into E only from a score of 5 on a multi-page
    // file, yet the next Add reads T+E either way; otherwise E holds whatever an earlier rule of
    // the pass left. For 27, six list words including DIRF and ENTREGA give 6; fewer than 3
    // receipt-agent words across T and E cost 5 and leave 1. In 37, each DCTF pattern found over
    // T+E costs 3, and a missing DCTFWEB costs 7.
    return {
        // 26 DCTF
        Rule(26, {Set({Kw({"MINISTÉRIO", "ECONOMIA", "SECRETARIA", "RECIBO", "ENTREGA", "DECLARAÇÃO",
                           "DÉBITOS", "CRÉDITOS", "TRIBUTÁRIOS", "FEDERAIS"}),
                       DctfMonthlyFound(), DctfDeliveryFound(),
                       -Kw({"DCTFWEB", "DCTFWEB", "APURADOS NO PERÍODO", "REINF", "ESOCIAL"}),
                       -All({"DCTF", "ENTREGA", "MENSAL"}),
                       -Chk(ReceiptAgentPenalty)})}),
        // 27 DIRF
        Rule(27, {Set({Kw({"PREVIDÊNCIA", "PENSÃO", "DEPENDENTES", "DECLARAÇÃO", "IMPOSTO", "RETIDO", "FONTE",
                           "DIRF", "RECIBO", "ENTREGA"}),
                       -Chk(DirfWordPenalty)}),
                  FetchE(TPage::Last).When(SAtLeast(5).MultiPage()),
                  Add({-Chk(ReceiptAgentPenalty).OnTE()})}),
        // 28 DEFIS
        Rule(28, {Set({Kw({"SIMPLES", "OPTANTE", "DEFIS", "DECLARAÇÃO", "SOCIOECONÔMICAS", "EXERCÍCIO",
                           "RECIBO", "ENTREGA", "FISCAIS", "CALENDÁRIO"}),
                       -Kw({"PGDAS", "PGDAS", "PGDAS", "DEVIDO", "PRINCIPAL"}),
                       -5 * Kw({"DO SIMEI"}),
                       -Chk(DefisReceiptPenalty)})}),
        // 29 D-SUP of the city of São Paulo
        Rule(29, {Set({Kw({"PROFISSIONAIS", "HABILITADOS", "OBJETO", "CONSTITUTIVO", "DECLARAÇÃO",
                           "ELETRÔNICA", "SOCIEDADES", "UNIPROFISSIONAIS", "D-SUP", "Contribuinte"}),
                       -All({"D-SUP", "UNIPROFISSIONAIS"})})}),
        // 30 declaration on tax-immune paper
        Rule(30, {Set({Kw({"MINISTÉRIO", "FAZENDA", "DECLARAÇÃO", "RELATIVA", "CONTROLE", "DEF", "ESPECIAL",
                           "PAPEL", "IMUNE", "RECIBO", "ENTREGA"}),
                       -Kw({"DCTFWEB", "APURADOS NO PERÍODO", "REINF", "ESOCIAL"}),
                       -All({"DECLARAÇÃO", "ESPECIAL", "PAPEL", "IMUNE"})})}),
        // 31 DIMOB
        Rule(31, {Set({Kw({"DECLARAÇÃO", "ATIVIDADE", "IMOBILIÁRIA", "DIMOB", "RECIBO", "ENTREGA", "SOBRE",
                           "INFORMAÇÃO", "SECRETARIA", "SERPRO"}),
                       -Kw({"DCTFWEB", "APURADOS NO PERÍODO", "REINF", "ESOCIAL"}),
                       -Chk(ReceiptAgentPenalty),
                       -All({"DIMOB", "ATIVIDADES", "IMOBILIARIAS", "ENTREGA"})})}),
        // 32 DMED
        Rule(32, {Set({Kw({"SECRETARIA", "RECEITA", "DECLARAÇÃO", "MÉDICO", "SAÚDE", "DMED", "RECIBO",
                           "ENTREGA", "SERVIÇOS"}),
                       -DctfMonthlyFound(), -DctfDeliveryFound(),
                       -All({"DMED", "RECIBO", "MÉDICO", "SAÚDE"})}),
                  FetchE(TPage::Last).When(SAtLeast(5).MultiPage()),
                  Add({-Chk(ReceiptAgentPenalty).OnTE()})}),
        // 33 ECD
        Rule(33, {Set({Kw({"CONTÁBIL", "LIVRO", "SISTEMA", "PÚBLICO", "ESCRITURAÇÃO", "DIGITAL", "SPED",
                           "RECIBO", "ENTREGA", "SERPRO", "HASH"})}),
                  FetchE(TPage::Last).When(SAtLeast(5).MultiPage()),
                  Add({-Kw({"TERMOS", "ABERTURA", "ENCERRAMENTO", "INTEGRANTE"}),
                       -Chk(ReceiptAgentPenalty).OnTE(),
                       -Kw({"DEMONSTRA", "EXERCICIO"}),
                       -Kw({"BALANÇO", "PATRIMONIAL"}),
                       -Kw({"LUCROS", "PREJUÍZOS", "ACUMULADOS"}),
                       -Kw({"FISCAL", "SITUACAO", "FISCAL", "SITUACAO"}),
                       -2 * Kw({"ICMS", "FISCAIS", "OPERAÇÕES"})})}),
        // 34 ECF
        Rule(34, {Set({Kw({"IMPOSTO", "RENDA", "SISTEMA", "PÚBLICO", "ESCRITURAÇÃO", "DIGITAL", "ECF",
                           "RECIBO", "ENTREGA", "JURÍDICA", "HASH"}),
                       -Kw({"TERMOS", "ABERTURA", "ENCERRAMENTO", "INTEGRANTE"}),
                       -Chk(ReceiptAgentPenalty),
                       -Kw({"DEMONSTRA", "EXERCICIO"}),
                       -Kw({"BALANÇO", "PATRIMONIAL"}),
                       -Kw({"LUCROS", "PREJUÍZOS", "ACUMULADOS"}),
                       -Kw({"CONTABIL DIGITAL", "CONTABIL DIGITAL", "NIRE", "NIRE"}),
                       -2 * Kw({"ICMS", "FISCAIS", "OPERAÇÕES"})})}),
        // 35 EFD Contribuições
        Rule(35, {Set({Kw({"PIS", "COFINS", "APURAÇÃO", "SISTEMA", "PÚBLICO", "ESCRITURAÇÃO", "DIGITAL",
                           "SOCIAIS", "CONTRIBUIÇÕES", "RECIBO", "ENTREGA"}),
                       -Kw({"TERMOS", "ABERTURA", "ENCERRAMENTO", "INTEGRANTE"}),
                       -Kw({"DEMONSTRA", "EXERCICIO"}),
                       -Kw({"BALANÇO", "PATRIMONIAL"}),
                       -Kw({"LUCROS", "PREJUÍZOS", "ACUMULADOS"}),
                       -Chk(EfdContribuicoesPenalty),
                       -Chk(ReceiptAgentPenalty)})}),
        // 36 EFD ICMS/IPI of São Paulo state: fetches into its own page P
        // (and E) from 6 up; the receipt-agent check is taken twice.
        Rule(36, {Set({Kw({"APURAÇÃO", "SISTEMA", "PÚBLICO", "ESCRITURAÇÃO", "DIGITAL", "ESTADO", "SÃO PAULO",
                           "RECIBO", "ENTREGA", "SPED", "ICMS"})}),
                  FetchEP(TPage::Last).When(SAtLeast(6).MultiPage()),
                  Add({-Chk(ReceiptAgentPenalty).OnTE(),
                       -All({"SPED FISCAL"})}),
                  Add({-Kw({"TERMOS", "ABERTURA", "ENCERRAMENTO", "INTEGRANTE"}).OnTP(),
                       -Kw({"DEMONSTRA", "EXERCICIO"}).OnTP(),
                       -Kw({"BALANÇO", "PATRIMONIAL"}).OnTP(),
                       -Kw({"LUCROS", "PREJUÍZOS", "ACUMULADOS"}).OnTP(),
                       -Kw({"MINAS GERAIS"}).OnTP(),
                       -Chk(SpedFiscalPenalty),
                       -Chk(ReceiptAgentPenalty).OnTE()})}),
        // 37 DCTFWeb
        Rule(37, {Set({Kw({"DCTFWEB", "CRÉDITO", "DÉBITO", "PREVIDENCIARIO", "FICHA", "RESUMO", "ESOCIAL",
                           "REINF", "SERPRO", "REPRESENTANTE"})}),
                  FetchE(TPage::Last).When(SAtLeast(5).MultiPage()),
                  Add({-3 * Found({"((D C T F)(.*?)(MENSAL))"}).OnTE(),
                       -3 * Found({"((Entrega)([\\s])(da)([\\s]{2})(DCTF))"}).OnTE(),
                       -Chk(ReceiptAgentPenalty).OnTE(),
                       -All({"DCTFWEB"}).OnTE()})}),
    };
}

// Rule 50 keeps its two list scores in ScratchScores 0 and 1 and sets S to their sum; those fields
// live in the engine, so later rules and hooks of the pass can still read them. In 51, RAIS is
// listed twice, so the positive list gives at most 12, while SERPRO is listed eight times; any
// text containing SERPRO therefore stays at 4 or less and cannot win as RAIS.
std::vector<TKindRule> PayrollRules50To56() {
    // In 54, a first score from 5 to 8 on a multi-page file makes page 2 the new E, and the same
    // list is scored again over T followed by it, replacing the first score; other scores are
    // kept. The final SimeiReceiptPenalty reads T+E in every case, so it needs 3 of its words
    // across T and whatever E holds. In 53, one DEFIS hit costs 4.
    return {
        // 50 SEFIP: the two list scores stay in the first two scratch fields
        Rule(50, {SetScratch(0, {Kw({"CONECTIVIDADE", "SOCIAL", "PROTOCOLO", "ENVIO", "ARMAZENADO",
                                     "IMPEDITIVAS", "DEVIDAMENTE", "CAIXA", "ECONOMICA", "PROCURACAO"})}),
                  SetScratch(1, {Kw({"MINISTERIO", "TRABALHO", "EMPREGO", "MTE", "GFIP", "SEFIP", "ARQUIVO",
                                     "TABELAS", "COD GPS", "FPAS"})}),
                  Set({ScratchT(0), ScratchT(1)})}),
        // 51 RAIS
        Rule(51, {Set({Kw({"MINISTERIO", "ECONOMIA", "ESPECIAL", "PREVIDENCIA", "TRABALHO", "RAIS", "RAIS",
                           "RECIBO", "ENTREGA", "DECLARACAO", "RECEPCAO", "COORDENACAO"}),
                       -Kw({"SERPRO", "SERPRO", "SERPRO", "SERPRO", "SERPRO", "SERPRO", "SERPRO", "SERPRO"}),
                       -Chk(ReceiptWordsPenalty)})}),
        // 52 SINTEGRA
        Rule(52, {Set({Kw({"SINTEGRA", "INTERESTADUAIS", "MERCADORIAS", "PROTOCOLO", "ICMS", "SISTEMA",
                           "INTEGRADO", "GOVERNO", "NATUREZA", "INSCRIÇÃO"}),
                       -Chk(SintegraPenalty)})}),
        // 53 PGDAS
        Rule(53, {Set({Kw({"PGDAS", "RECIBO", "ENTREGA", "APURACAO", "DECLARACAO", "ORIGINAL", "CONTRIBUINTE",
                           "RECEPCAO", "AUTENTICACAO", "USUARIO"}),
                       -Kw({"DEFIS", "DEFIS", "DEFIS", "DEFIS"}),
                       -Chk(PgdasReceiptPenalty)})}),
        // 54 SIMEI: a first score of 5 to 8 is taken again over T and page 2
        Rule(54, {Set({Kw({"DECLARACAO", "ANUAL", "SIMEI", "NUMERO", "RECIBO", "AUTENTICACAO", "RESUMO",
                           "ENTREGA", "ORIGINAL", "RECEPCAO"})}),
                  If(SBetween(5, 8).MultiPage(),
                     {FetchE(TPage::Second),
                      Set({Kw({"DECLARACAO", "ANUAL", "SIMEI", "NUMERO", "RECIBO", "AUTENTICACAO", "RESUMO",
                               "ENTREGA", "ORIGINAL", "RECEPCAO"}).OnTE()})}),
                  Add({-Chk(SimeiReceiptPenalty).OnTE()})}),
        // 55 COAF, COFECI/CRECI form
        Rule(55, {Set({Kw({"COMUNICACAO", "OCORRENCIA", "9.613", "COAF", "CONTROLE", "ATIVIDADES",
                           "FINANCEIRAS", "COFECI", "CNPJ", "ANO-CA"}),
                       -Chk(CoafCreciPenalty)})}),
        // 56 COAF, CFC form
        Rule(56, {Set({Kw({"COMUNICACAO", "OCORRENCIA", "9.613", "COAF", "CONTROLE", "ATIVIDADES",
                           "FINANCEIRAS", "EXERCICIO", "SEGMENTO", "CNPJ"}),
                       -Chk(CoafCfcPenalty)})}),
    };
}

// Rules 71 to 73 share seven list words and differ only in their own name, listed three times in
// favour, and the other two names, listed four times each against. Entries with a leading
// backslash count 2 each under the notation, so a found ECD name costs 8 in 71 and 72.
std::vector<TKindRule> FederalRules70To73() {
    // A receipt with the seven shared words and EFD ICMS IPI scores 7 + 3 = 10 in 71. In 72 the
    // same text gets 7, minus 4 for EFD ICMS IPI and 5 for its own missing name, giving -2; 73
    // likewise gives -2.
    return {
        // 70 DIRBI
        Rule(70, {Set({Kw({"MINISTERIO DA FAZENDA", "SECRETARIA ESPECIAL", "EQUIPE NACIONAL",
                           "BENEFICIOS FISCAIS", "DELEGACIA", "RECEITA FEDERAL", "DIRBI", "RENUNCIAS",
                           "DECLARANTE", "NUMERO DA DECLARAÇÃO"}),
                       -Chk(DirbiPenalty)})}),
        // 71 to 73: receipts of the three bookkeepings from the Salvador
        // system; the names of the other two count against each.
        Rule(71, {Set({Kw({"PMS", "SALVADOR", "DATA/HORA", "SEFAZ", "IVA - SALVADOR", "RECIBO DE ENT",
                           "EFD ICMS IPI", "EXTRAÇÃO", "EFD ICMS IPI", "EFD ICMS IPI"}),
                       -Kw({"EFD Contribuições", "EFD Contribuições", "EFD Contribuições",
                            "EFD Contribuições", "\\ega - ECD", "\\ega - ECD", "\\ega - ECD", "\\ega - ECD"}),
                       -Chk(IvaEfdIcmsIpiPenalty)})}),
        Rule(72, {Set({Kw({"PMS", "SALVADOR", "DATA/HORA", "SEFAZ", "IVA - SALVADOR", "RECIBO DE ENT",
                           "EFD Contribuições", "EXTRAÇÃO", "EFD Contribuições", "EFD Contribuições"}),
                       -Kw({"EFD ICMS IPI", "EFD ICMS IPI", "EFD ICMS IPI", "EFD ICMS IPI", "\\ega - ECD",
                            "\\ega - ECD", "\\ega - ECD", "\\ega - ECD"}),
                       -Chk(IvaEfdContribuicoesPenalty)})}),
        Rule(73, {Set({Kw({"PMS", "SALVADOR", "DATA/HORA", "SEFAZ", "IVA - SALVADOR", "RECIBO DE ENT",
                           "\\ega - ECD", "EXTRAÇÃO", "\\ega - ECD", "\\ega - ECD"}),
                       -Kw({"EFD ICMS IPI", "EFD ICMS IPI", "EFD ICMS IPI", "EFD ICMS IPI",
                            "EFD Contribuições", "EFD Contribuições", "EFD Contribuições", "EFD Contribuições"}),
                       -Chk(IvaEcdPenalty)})}),
    };
}
