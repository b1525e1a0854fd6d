// The scoring rules of the payment guides, in scoring order:
// 1..12, 22, 13..17, 19, 18, 25, 20, 21, 23, 24. Keyword lists are kept byte
// for byte as the guides print them: accents, case, blanks and repeated
// entries all count.
#include "classifier/ClassifierRules.h"
#include "ground/FieldPrimitives.h"

namespace {
using namespace rn;
using enum TCheck;

// Any mailbox of the Mairiporã city government's domain, as its service-tax
// guides print the tax office's address (a pattern keyword, worth 2).
constexpr const char* MairiporaTaxOfficeEmail = "\\((?i)[a-z0-9._-]+@mairipora\\.sp\\.gov\\.br)";

// The domain of the municipal service-tax portal whose guides carry a bank
// form, in capitals: counted against the plain bank form.
constexpr const char* ServiceTaxPortalDomain = "GISSONLINE.COM.BR";

// Contagem's fee: the last page stays in E only when it has a CNPJ with
// valid check digits.
void KeepLastPageWithCnpj(TRuleContext& c) {
    // The guard c.S > 5 uses the same threshold as the SAtLeast(6) condition on rule 17's
    // FetchE(TPage::Last) step, so E is checked under the same score condition that fetches the
    // last page into it. An empty result from ExtractCnpj means no CNPJ with valid check digits
    // was found in E, and SetExtra("") then empties the extra page. The callback does not touch
    // c.S, so the kind 17 score stands whether or not the page is kept.
    if (c.S > 5 && ExtractCnpj(c.E(), 0).empty()) c.SetExtra("");
}
}  // namespace

// Returns the guide rules in list order, which is the scoring order and not numeric order: 22
// comes right after 12, 19 before 18, and 25 before 20, 21, 23 and 24. A rule's position in the
// vector is therefore not its kind number. Rule 3 tries the FGTS Digital word list when the first
// list scores 7 or less. Rule 7 tries the DARE list when its first score is 4 or less, and tags
// the text DARE_ICMS_SP at 6 or more. Rules 2 and 20 end with Cap(10).
const std::vector<TKindRule>& GuideRules() {
    // A function-local static, so the table is built once, on the first call; C++ runs that
    // initialization a single time even with concurrent callers. Several negative lists are the
    // positive words of a neighbouring kind, which pushes a guide out of the wrong rule. The
    // DIVIDA ATIVA, PROCURADORIA and DAMSP term, weighted -3 in rules 6 and 20, is scored
    // positively by 25. The DCTF-mensal pattern costs 5 in rules 5 and 6. DARM and CARIOCA score
    // for 6 but are subtracted in 9. TFLF and TFEP, subtracted in 6, score for 16, 17 and 18.
    static const std::vector<TKindRule> rules = {
        // 1 GPS
        Rule(1, {Set({Kw({"SOCIAL", "PAGAMENT", "IDENTIFI", "EXCLUSI", "SOCIAL", "INSS", "PREVID", "ASSIST", "GPS",
                          "ENTIDADE"})})}),
        // 2 SimplesNacional
        Rule(2, {Set({Kw({"SIMPLES",
                          "NACIONAL",
                          "FAZENDA",
                          "CGSN",
                          "DAS",
                          "MINISTERIO",
                          "DOCUMENTO",
                          "ARRECADACAO",
                          "ARRECADAÇÃO",
                          "INSTITUIDO",
                          "RESOLUCAO",
                          "SENDA",
                          "ARRECADA",
                          "SENDA",
                          "SENDA",
                          "DENOMINAÇÃO",
                          "PRINCIPAL",
                          "AUTENTICAÇÃO",
                          "Simples Nacional",
                          "Documento de Arrecadação",
                          "Composição do Documento",
                          "Arrecadação"}),
                      -Kw({"PREVIDENCIA", "EMPREGADOR"}), -Kw({"DECLARAÇÃO", "RECEPÇÃO"}),
                      -Kw({"ESOCIAL", "ESOCIAL", "DOMÉSTIC", "DOMÉSTIC"}),
                      -Kw({"DARF", "APROVADO", "BRASIL", "DARF", "APROVADO", "BRASIL", "DARF", "DARF", "DARF"}),
                      -Kw({"DARE", "DARE", "DARE", "FRAUDE", "FRAUDE", "FRAUDE", "EVITE", "EVITE", "EVITE"}),
                      -Chk(SimplesNacionalPenalty)}),
                 Cap(10)}),
        // 3 FGTS
        Rule(3, {Set({Kw({"GRF", "GUIA", "RECOLHIMENTO", "FGTS", "GFIP", "SEFIP", "GERADA", "FPAS", "TRAB", "REMU"}),
                      -Chk(BoletoLinePenalty)}),
                 If(SAtMost(7), {Set({Kw({"GFD", "GUIA", "FGTS DIGITAL", "DATA DE GERAÇÃO", "PAGINA", "DETALHAMENTO",
                                          "FGTSDIGITAL", "PIX COPIA E COLA", "Payload", "LOCATION"}),
                                      -Chk(BoletoLinePenalty)})})}),
        // 4 FGTSRescisao
        Rule(4, {Set({Kw({"GRRF", "GUIA", "RECOLHIMENTO", "FGTS", "FPAS", "RESCIS", "TRAB", "GERADA", "VALIDADE",
                          "RECEBER"}),
                      -Chk(BoletoLinePenalty)})}),
        // 5 DARF
        Rule(5, {Set({Kw({"APROVADO", "FAZENDA", "SECRETARIA", "DARF", "RECEITA", "MINISTERIO", "BRASIL", "FEDERAL",
                          "DOCUMENTO", "FEDERAIS"}),
                      -Chk(BoletoLinePenalty), -Kw({"DCTFWEB", "SERPRO", "RECIBO", "ENTREGA", "INTERNET"}),
                      -5 * Found({"((D C T F)(.*?)(MENSAL))"})})}),
        // 6 ISSSaoPaulo
        Rule(6, {Set({Kw({"SECRETARIA",
                          "MUNICIPAL",
                          "DAMSP",
                          "DOCUMENTO",
                          "RECEITA",
                          "ISS",
                          "NOTA",
                          "FISCA",
                          "MUNIC",
                          "GISS",
                          "ISSQN",
                          "PAULO",
                          "BRUMADINHO",
                          "SIGISS",
                          "BRUMADINHO",
                          "SIGISS",
                          "CONTAGEM",
                          "BELO HORIZONTE",
                          "GUARULHOS",
                          "PREFEITURA",
                          "FIXO",
                          "CONTRIBUINTE",
                          "PARCELA",
                          "DESCONTO",
                          "SÃO BERNARDO DO CAMPO",
                          "RIO DE JANEIRO",
                          "DARM",
                          "CARIOCA",
                          "SÃO JOSÉ DOS CAMPOS",
                          "GUIA",
                          "ELETRONICA",
                          "RECOLHIMENTO",
                          "EMITENTE",
                          "DEMONSTRATIVO",
                          "OSASCO",
                          "SANTOS",
                          "SANTANA DE PARNAIBA",
                          "\\(MUNICIPIO DE SANTANA)",
                          "\\(PREFEITURA DA ESTANCIA)",
                          "\\(ESTANCIA DE ATIBAIA)",
                          "\\(COMPETÊNCIA)",
                          "\\(MUNICÍPIO DE ARUJÁ)",
                          "MUNICIPIO DE ARUJA",
                          MairiporaTaxOfficeEmail,
                          "MAIRIPORÃ - SP",
                          "\\(Municipio De Maua)",
                          "\\(DARM)(.*?)(MAUA)"}),
                      -Kw({"DCTFWEB", "APURADOS NO PERÍODO", "REINF", "ESOCIAL"}),
                      -Kw({"GIAS", "DIPAM", "AGRADECEMOS", "COLABORAÇÃO"}), -5 * Found({"((D C T F)(.*?)(MENSAL))"}),
                      -Kw({"DAPISEF", "SIARE", "DAPI", "TRANSMISSAO", "DECLARACAO"}),
                      -Kw({"DFAT", "DECLARANTE", "IDENTIFICAÇÃO", "PRESTADOS"}),
                      -Kw({"CADEP", "PUBLICIDADE", "CADEP", "PUBLICIDADE"}),
                      -3 * Kw({"DIVIDA ATIVA", "PROCURADORIA", "DAMSP"}),
                      -Kw({"TFLF", "TFLF", "TFLF", "TFEP", "TFEP", "TFEP"})})}),
        // 7 ICMSSaoPaulo
        Rule(7, {Set({Kw({"CNAE", "ICMS", "FAZENDA", "SP", "SAOPAULO", "SECRETARIA", "GOVERNO", "ESTADO", "NEGOCIOS",
                          "RECEITA"}),
                      -Chk(BoletoLinePenalty), -All({"SAOPAULO", "CNAE"})}),
                 If(SAtMost(4), {Set({Kw({"DARE", "EVITE", "FRAUDES", "GOVERNO", "SECRETARIA", "ESTADO", "FAZENDA",
                                          "SAO PAULO", "ARRECADAÇÃO", "RECEITA"})}),
                                 Tag("DARE_ICMS_SP").When(SAtLeast(6))})}),
        // 8 ICMSMinasGerais
        Rule(8, {Set({Kw({"ICMS", "FAZENDA", "MG", "DOCUMENTO", "SECRETARIA", "ESTADO", "RECEITA", "DAE", "ESTADUAL",
                          "RECOLHER"}),
                      -Kw({"DAPISEF", "SIARE", "DAPI", "TRANSMISSAO", "DECLARACAO"}),
                      -All({"MG", "DOCUMENTO DE ARRECADAÇÃO ESTADUAL"})})}),
        // 9 ICMSRioDeJaneiro
        Rule(9, {Set({Kw({"ICMS", "FAZENDA", "RJ", "DOCUMENTO", "SECRETARIA", "RIO", "RECEITA", "DARJ", "ESTADUAL",
                          "JANEIRO"}),
                      -Kw({"DARM", "CARIOCA"}), -All({"RJ", "JANEIRO"})})}),
        // 10 ICMSRoraima
        Rule(10, {Set({Kw({"PLACA", "FAZENDA", "SECRETARIA", "NOTAS", "ORIGEM", "FISCAIS", "RECEITA", "ESTADUAIS",
                           "DARE", "POSTO"}),
                       -Kw({"DCTFWEB", "APURADOS NO PERÍODO", "REINF", "ESOCIAL"}), -All({"DARE"})})}),
        // 11 ICMSPiaui
        Rule(11, {Set({Kw({"ICMS", "FAZENDA", "SECRETARIA", "ARRECADAÇÃO", "DAR", "DAR WEB", "PIAUI", "RENAVAM",
                           "ESTADO", "DOCUMENTO"}),
                       -All({"DAR", "PIAUI"})})}),
        // 12 ICMSMaranhao
        Rule(12, {Set({Kw({"ESTADO", "MARANHÃO", "SECRETARIA", "FAZENDA", "DOCUMENTO", "RECEITA", "ESTADUAIS",
                           "DAREWEB", "NOSSO", "NÚMERO"}),
                       -Chk(BoletoLinePenalty), -All({"MARANHAO", "DAREWEB"})})}),
        // 22 ICMSBahia
        Rule(22, {Set({Kw({"REPARTIÇÃO", "ESTADUAL", "BAHIA", "FAZENDA", "ESTADUAL", "DAE", "ICMS", "INTERNET",
                           "AUTENTICAÇÃO", "MECANICA"}),
                       -All({"BAHIA", "DAE"})})}),
        // 13 ICMSMatoGrosso
        Rule(13, {Set({Kw({"DAR", "MATO GROSSO", "SELO", "FISCAL", "SECRETARIA", "FAZENDA", "DOCUMENTO", "ARRECADACAO",
                           "MODELO", "SEQUENCIA"}),
                       -All({"MATO GROSSO", "DAR"})})}),
        // 14 ICMSParana
        Rule(14, {Set({Kw({"GRPR", "PARANA", "GUIA", "RECOLHIMENTO", "CONTRIBUINTE", "SECRETARIA", "ESTADO", "FAZENDA",
                           "ICMS", "REGIME", "APURAÇÃO"}),
                       -All({"PARANA"})})}),
        // 15 ICMSEspiritoSanto
        Rule(15, {Set({Kw({"DUA", "ESPIRITO SANTO", "SECRETARIA", "FAZENDA", "ICMS", "UNICO", "ARRECADACAO", "INTERNET",
                           "AUTENTICACAO", "MECANICA"}),
                       -All({"ESPIRITO SANTO", "DUA"})})}),
        // 16 TFLFMunBeloHorizonte
        Rule(16, {Set({Kw({"SMAAR", "GETM", "BELO", "HORIZONTE", "TAXA", "FISCALIZAÇÃO", "LOCALIZAÇÃO", "FUNCIONAMENTO",
                           "TFLF", "TFLF", "TFLF"}),
                       -All({"BELO", "HORIZONTE"})})}),
        // 17 TFLFMunContagem
        Rule(17,
             {Set({Kw({"PREFEITURA", "CONTAGEM", "TFLF", "MG", "FAZENDA", "GUIA", "TRIBUTOS", "SECRETARIA", "TFLF",
                       "RECEITA"}),
                   -All({"CONTAGEM", "TFLF"})}),
              FetchE(TPage::Last).When(SAtLeast(6))},
             KeepLastPageWithCnpj),
        // 19 TFE
        Rule(19, {Set({Kw({"PREFEITUA", "SÃO PAULO", "SECRETARIA MUNICIPAL", "MUNICIPAL DA FAZENDA", "DAMSP",
                           "DOCUMENTO DE ARRECADAÇÃO", "CCM", "RECEITA", "TFE", "TFE"}),
                       -All({"SÃO PAULO", "TFE"})})}),
        // 18 TFEPMunBeloHorizonte
        Rule(18, {Set({Kw({"PREFEITURA", "BELO", "HORIZONTE", "SMAAR", "GETM", "TAXA", "FISCALIZAÇÃO", "ENGENHO",
                           "PUBLICIDADE", "TFEP", "DRAM", "CADEP", "PUBLICIDADE"}),
                       -All({"BELO", "HORIZONTE"})})}),
        // 25 DividaAtivaMunicipio
        Rule(25, {Set({Kw({"PROCURADORIA", "DAMSP", "VALOR PRINC", "DIVIDA", "GERAL", "SÃO PAULO", "Documento",
                           "Arrecadação", "Municipio", "DIVIDA ATIVA"})})}),
        // 20 Boleto
        Rule(
            20,
            {Set({Kw({"CARTEIRA", "RECIBO", "CEDENTE", "PAGADOR", "VENCIMENTO", "LOCAL", "PAGAMENTO", "DOCUMENTO",
                      "NOSSO", "ACEITE", "MOEDA", "MULTA"}),
                  -Kw({"\\(DAM)", "\\(DAM)", "\\(DAM)", "\\(DAM)", "\\(DAM)"}),
                  -Kw({ServiceTaxPortalDomain, ServiceTaxPortalDomain, ServiceTaxPortalDomain, ServiceTaxPortalDomain}),
                  -Kw({"\\(MUNICIPIO DE SANTANA)", "\\(SANTANA DE PARNA)"}),
                  -Kw({"\\(ESTANCIA DE ATIBAIA)", "\\(PREFEITURA DA ESTANCIA)"}),
                  -3 * Kw({"DIVIDA ATIVA", "PROCURADORIA", "DAMSP"})}),
             Cap(10)}),
        // 21 DARFPrevidenciario
        Rule(21,
             {Set({Kw({"RECEITA", "FEDERA", "DOCUMENTO", "ARRECADA", "SENDA", "OBSERVA", "COMPOSIÇÃO", "DENOMINAÇÃO",
                       "PRINCIPAL", "AUTENTICAÇÃO", "MECANICA", "VERSÃO"}),
                   -Kw({"SIMPLES NACIONAL", "SIMPLES", "NACIONAL", "ESOCIAL", "ESOCIAL", "DOMÉSTIC", "DOMÉSTIC"})})}),
        // 23 DARFDomestica
        Rule(23, {Set({Kw({"DOCUMENTO", "ARRECADA", "ESOCIAL", "COMPOSIÇÃO", "DENOMINAÇÃO", "SENDA", "AUTENTICAÇÃO",
                           "MECANICA", "DOMÉSTIC", "PRINCIPAL"}),
                       -Kw({"SIMPLES NACIONAL", "SIMPLES", "NACIONAL", "RECEITA", "FEDERAL", "SIMPLES", "NACIONAL",
                            "RECEITA", "FEDERAL"})})}),
        // 24 GNRE
        Rule(24, {Set({Kw({"GNRE", "RESERVADO", "MICROFILME", "GUIA", "NACIONAL", "RECOLHIMENTO", "TRIBUTOS",
                           "ESTADUAIS", "FAVORECIDA", "ORIGEM"})})}),
    };
    // Returns the static object itself, so every call sees the same rules in the same scoring
    // order for the life of the program.
    return rules;
}
