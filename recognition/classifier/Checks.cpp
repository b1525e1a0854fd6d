/*
 * Implements the named penalty checks that the classifier's rules subtract: each returns 0 when
 * its evidence is in the text and a fixed penalty otherwise. RunCheck is the single entry point.
 * TCheck values below KeywordThresholdCheckCount index the static KeywordThresholdChecks table and
 * are scored by keyword count alone. The rest go to hand-written functions that combine keyword
 * counts with regex groups or XML element contents. For every regex test, an empty RegexGroup
 * result means no match, and words that must tolerate OCR are spliced into patterns through Ocr.
 * Lookup is by position, so the table and the enum must stay in the same order.
 */
#include "classifier/Checks.h"

#include "KivText.h"
#include "KivUtils.h"
#include "classifier/rules/XmlReturnRules.h"
#include "ground/OcrPatterns.h"
#include "ground/FieldPrimitives.h"

namespace {
// Every word spliced into a pattern below goes through this, with BuildOcrRegex's second and third
// arguments fixed at 0 and false.
std::string Ocr(const char* w) { return BuildOcrRegex(w, 0, false); }

// Scores each table check: 0 once KeywordScore reaches the threshold, else the penalty. For
// SintegraPenalty (three words, threshold 3) all three must appear; two hits give 5.
int AtLeast(const std::vector<std::string>& list, const std::string& text, int threshold, int penalty) {
    return KeywordScore(list, text) >= threshold ? 0 : penalty;
}

// Either of two four-word lists clears the penalty on 3 hits, so a text need satisfy only one of
// them; ENTREGUE, RECIBO and VINCULO give 3 on the first list and return 0.
int ReceiptWordsPenalty(const std::string& text) {
    if (KeywordScore({"ENTREGUE", "RECEPCAO", "VINCULO", "RECIBO"}, text) >= 3) return 0;
    if (KeywordScore({"RECEBIDO", "ARQUIVO", "INTERNET", "VINCULO"}, text) >= 3) return 0;
    return 5;
}

// Two independent penalties that add up to 0, 5 or 10.
int DefisReceiptPenalty(const std::string& text, int pageCount) {
    int p = 0;
    // Applies only from 4 pages up: a shorter document is never charged for lacking 6 of these 7
    // words.
    if (KeywordScore({"SIMPLES", "OPTANTE", "DEFIS", "RECIBO", "ENTREGA", "FISCAIS", "CALENDÁRIO"}, text) < 6 &&
        pageCount >= 4)
        p += 5;
    // DEFIS is listed twice, so its presence counts 2; the text needs 4 to pass, and DEFIS plus
    // RECIBO give only 3 and still cost 5.
    if (KeywordScore({"DEFIS", "DEFIS", "RECIBO", "TRANSMISSAO", "RECEPCAO"}, text) <= 3) p += 5;
    return p;
}

int BarueriDesPenalty(const std::string& text) {
    int p = 0;
    // Group 3 wants, somewhere after PROTOCOLO, 1 to 10 digit-like characters, one character that
    // is not w, then 4 more digit-like characters; the classes also accept o, O, l, | and ° in the
    // digit places.
    const std::string pat =
        "(" + Ocr("PROTOCOLO") + ")(.*?)([0-9oO°l|]{1,10}[^w]{1}[0-9oO°l|]{4})";
    if (RegexGroup(pat, text, 0, 3).empty()) p += 5;
    // Three hits or fewer cost 5 here, so all four words must appear.
    if (KeywordScore({"BARUERI", "ISSQN", "IDENTIFICAÇÃO", "DECLARANTE"}, text) <= 3) p += 5;
    return p;
}

// Passes only when the city word is followed, anywhere later, by ENCERRAMENTO; group 3 is that
// second word.
int RondonopolisDesPenalty(const std::string& text) {
    const std::string pat = "(" + Ocr("RONDONOPOLIS") + ")(.*?)(" + Ocr("ENCERRAMENTO") + ")";
    return RegexGroup(pat, text, 0, 3).empty() ? 5 : 0;
}

int GuarulhosDipamPenalty(const std::string& t) {
    // A dotted quad after IP: four runs of 1 to 3 digit-like characters joined by literal dots.
    static const std::string ip =
        "(IP)(.*?)(([0-9oO°l|]{1,3})(\\.)([0-9oO°l|]{1,3})(\\.)([0-9oO°l|]{1,3})(\\.)([0-9oO°l|]{1,3}))";
    // Group 0 is the whole match from IP through the quad. Either this or the link below clears
    // the penalty, and only the text RunCheck passes as in.T is read.
    if (!Trim(RegexGroup(ip, t, 0, 0)).empty()) return 0;
    const std::string cert = "(http)(.*?)(" + Ocr("certificado_remessa_prf.cfm") + ")";
    if (!Trim(RegexGroup(cert, t, 0, 0)).empty()) return 0;
    return 5;
}
}  // namespace

// RunCheck picks an entry by its position, not by its Check field, so each entry must sit at its
// enumerator's index and the vector must hold at least KeywordThresholdCheckCount entries.
const std::vector<TKeywordThresholdCheck>& KeywordThresholdChecks() {
    using enum TCheck;
    // Repeated words count each time they are listed: DirfWordPenalty lists DIRF three times with
    // threshold 4, so DIRF alone scores 3 and ENTREGA is also needed. NovaGiaPenalty is the one
    // entry whose penalty is 10.
    static const std::vector<TKeywordThresholdCheck> checks = {
        {ReceiptAgentPenalty, {"AGENTE", "RECEPTOR", "SERPRO", "INTERNET"}, 3, 5},
        {DmaStampPenalty, {"DMA", "CARIMBO", "BAHIA", "RECEPCAO"}, 4, 5},
        {DamReceiptPenalty, {"DAM", "ENTREGUE EM", "RECIBO", "AMAZONAS"}, 3, 5},
        {SintegraPenalty, {"SINTEGRA", "SISTEMA", "INTEGRADO"}, 3, 5},
        {PgdasReceiptPenalty, {"PGDAS", "AUTENTICACAO", "USUARIO"}, 3, 5},
        {SimeiReceiptPenalty, {"DO SIMEI", "RECEPCAO", "TRANSMISSAO"}, 3, 5},
        {CoafCreciPenalty, {"COAF", "COFECI", "AUTENTICA"}, 3, 5},
        {CoafCfcPenalty, {"COAF", "DOCUMENTO", "IMPRESSO"}, 3, 5},
        {DimeAcceptedPenalty, {"ACEITA", "DECLARACAO OK", "SITUACAO", "PROTOCOLO"}, 3, 5},
        {NovaGiaPenalty, {"NOVA GIA", "VERSÃO 2.|VERSÃO 4.", "PROTOCOLO"}, 3, 10},
        {TomadosClosingPenalty, {"SEU IP", "SEU IP", "VÁLIDO", "RECOLHIMENTO", "TOMADOS"}, 4, 5},
        {PrestadosClosingPenalty,
         {"SEU IP", "SEU IP", "VÁLIDO", "RECOLHIMENTO", "PRESTADOS", "PRESTADOS", "TABELA DE PRESTA",
          "TABELA DE PRESTA"},
         6, 5},
        {DirfWordPenalty, {"DIRF", "DIRF", "DIRF", "ENTREGA"}, 4, 5},
        {ItaquaquecetubaDipamPenalty, {"BASE FISCAL", "ITAQUAQUECETUBA", "ENTREGA", "PROTOCOLO", "TRANSMISSAO"}, 5, 5},
        {GiaStTransmissionPenalty, {"GIA-ST", "CHAVE", "TRANSMISSAO", "PROTOCOLO", "TRANSMITIDA"}, 4, 5},
        {GiaStParanaPenalty, {"GIA-ST", "PARANA", "CONTROLE", "FECOP", "arinternet"}, 4, 5},
        {GiaStSantaCatarinaPenalty, {"GIA ST", "SANTA CATARINA", "DECLARACAO", "PROTOCOLO", "TRANSMISSAO"}, 4, 5},
        {GiaStBahiaPenalty, {"GIA-ST", "BAHIA", "COMPROVANTE", "PROTOCOLO", "TRANSMISSAO"}, 5, 5},
        {GiaStPernambucoPenalty, {"GIA-ST", "PERNAMBUCO", "COMPROVANTE", "PROTOCOLO", "TRANSMISSAO"}, 4, 5},
        {SimplesNacionalPenalty, {"SIMPLES", "NACIONAL", "SIMPLES", "NACIONAL"}, 3, 5},
        {DamePraiaGrandePenalty, {"PRAIA GRANDE", "SEFIN", "ENTREGA DAME", "NOTA CONTROL"}, 3, 5},
        {GiIcmsAmazonasPenalty, {"AMAZONAS", "GI/ICMS", "INTERESTADUAIS", "GUIA"}, 3, 5},
        {DmdBahiaPenalty, {"BAHIA", "SECRETARIA", "FAZENDA", "DMD", "NUMERO", "CONTROLE"}, 6, 5},
        {DifTocantinsPenalty, {"TOCANTINS", "GOVERNO", "TRIBUTARIA", "DIF", "ENTREGA"}, 4, 5},
        {GiamTocantinsPenalty, {"TOCANTINS", "GIAM", "GIAM", "TRIBUTARIA"}, 3, 5},
        {DiefParaPenalty, {"DIEF", "PROTOCOLO", "CHAVE", "TRANSMISSAO"}, 4, 5},
        {DiefMaranhaoPenalty, {"DIEF", "PROTOCOLO", "PROCESSAMENTO", "RECEPÇÃO"}, 4, 5},
        {SpedFiscalPenalty, {"SPED", "FISCAL"}, 2, 5},
        {EfdContribuicoesPenalty, {"EFD", "CONTRIBUIÇÕES"}, 2, 5},
        {DaiPenalty, {"DAI", "PREFEITURA", "DECLARAÇÃO", "RECEBIDA", "INTERNET"}, 5, 5},
        {DirbiPenalty, {"DIRBI", "EQUIPE NACIONAL", "RENUNCIAS", "DECLARANTE", "SECRETARIA ESPECIAL"}, 5, 5},
        // The three IVA receipts share every word but their bookkeeping's
        // name: a receipt whose name was lost (a scan read "Entrega ECD" for
        // "Entrega - ECD") scores the same for all three and would be taken
        // for the first. Without its name, none of them is its kind.
        {IvaEfdIcmsIpiPenalty, {"EFD ICMS IPI"}, 1, 5},
        {IvaEfdContribuicoesPenalty, {"EFD Contribuições"}, 1, 5},
        {IvaEcdPenalty, {"\\ega - ECD"}, 1, 5},
        // The DIF and GIAM receipts of Tocantins likewise share every word
        // but their names, and the GIAM check already wants its own. A GIAM
        // receipt whose name was misread would still pass the DIF's check
        // and be taken for a DIF; without its name, it is no DIF.
        {DifTocantinsNamePenalty, {"DIF"}, 1, 5},
    };
    return checks;
}

// Backs the Found terms: 1 when the chosen group of the chosen match is non-empty, 0 otherwise, so
// a match whose group is empty counts as absent.
int RegexFound(const std::string& pattern, const std::string& text, int occurrence, int group) {
    return RegexGroup(pattern, text, occurrence, group).empty() ? 0 : 1;
}

int RequiredKeywordsPenalty(const std::vector<std::string>& list, const std::string& text) {
    // Penalty 7 unless the score equals the list's size, so every listed word must be present.
    return KeywordScore(list, text) == static_cast<int>(list.size()) ? 0 : 7;
}

// Charges 5 when a dd/dd/dddd figure is followed, later in the same match, by a code of 11 to 13
// characters whose next 4 characters hold zeros, then one character and one digit-like character;
// otherwise returns 0.
int BoletoLinePenalty(const std::string& text) {
    static const std::string p1 =
        "(\\b)([0-9]{2}/[0-9]{2}/[0-9]{4})(.*?)(([a-zA-Z0-9À-ú|\\-=_]{11,13})([0-9oO°l|]{4})(.)([0-9oO°l|]{1}))(\\b)";
    static const std::string p2 =
        "(\\b)([0-9]{2}/[0-9]{2}/[0-9]{4})(.*?)(([a-zA-Z0-9À-ú|\\-=_]{11,13})([0oO°]{4})([.]{0,1})([0-9oO°l|]{1}))(\\b)";
    static const std::string p3 =
        "(\\b)([0-9]{2}/[0-9]{2}/[0-9]{4})(.*?)(([a-zA-Z0-9À-ú|\\-=_]{11,13})([0oO°]{4})(.)([0-9oO°l|]{1}))(\\b)";
    // Group 4 of the first and second matches of the loose pattern are joined; any 0000 anywhere
    // in them decides at once.
    std::string x = RemoveAccents(RegexGroup(p1, text, 0, 4)) + RemoveAccents(RegexGroup(p1, text, 1, 4));
    // Pos gives 0 when the needle is absent, the same convention ReinfTotalizerPenalty relies on.
    if (Pos("0000", x) > 0) return 5;
    // The stricter patterns require the 4-character run itself to be zero-like: p2 allows only an
    // optional dot before the last digit, p3 any one character; each is tried on the first match,
    // then on the second.
    x = RegexGroup(p2, text, 0, 4);
    if (x.empty()) x = RegexGroup(p2, text, 1, 4);
    if (x.empty()) x = RemoveAccents(RegexGroup(p3, text, 0, 4));
    if (x.empty()) x = RemoveAccents(RegexGroup(p3, text, 1, 4));
    return x.empty() ? 0 : 5;
}

int ReinfTotalizerPenalty(const std::string& text) {
    // The text is upper-cased first, so a marker must be written in upper case to be found; each
    // missing marker adds 7, giving 0, 7, 14 or 21.
    const std::string up = AnsiUpperCase(text);
    int p = 0;
    for (const char* marker : {"<CDRETORNO>0</CDRETORNO>", ReinfTotalContribAddress, "<TPEV>2099</TPEV>"})
        if (Pos(marker, up) == 0) p += 7;
    return p;
}

// Returns 0 only when both the status and the processing sections report SUCESSO in their
// descResposta and the S5011, S5012 and S5013 totals carry the same non-empty perApur; any failure
// returns 5 at once.
int ESocialReturnPenalty(const std::string& text) {
    const std::string ok = Ocr("SUCESSO");
    const std::string status =
        "(<status>)(.*?)(<descResposta>)(.*?)(" + ok + ")(.*?)(</descResposta>)";
    const std::string proc =
        "(<processamento>)(.*?)(<descResposta>)(.*?)(" + ok + ")(.*?)(</descResposta>)";
    // Group 5 is what the OCR pattern matched; upper-cased, it must equal SUCESSO exactly, so a
    // reading with any other letters fails.
    if (AnsiUpperCase(RegexGroup(status, text, 0, 5)) != "SUCESSO") return 5;
    if (AnsiUpperCase(RegexGroup(proc, text, 0, 5)) != "SUCESSO") return 5;
    auto period = [&](const char* tot) {
        return AnsiUpperCase(RegexGroup(std::string("(<tot tipo=\"") + tot + "\">)(.*?)(<perApur>)(.*?)(</perApur>)",
                                        text, 0, 4));
    };
    const std::string a = period("S5011"), b = period("S5012"), c = period("S5013");
    // A missing tot element yields an empty period, so three empty periods agree but are still
    // charged.
    return (!a.empty() && a == b && b == c) ? 0 : 5;
}

// Runs four tests in order and returns 7 at the first failure: success status, a processing
// timestamp, event type 4099, and a fechRet of 0.
int ReinfRetConsPenalty(const std::string& text) {
    const std::string status =
        "(<ideStatus>)(.*?)(<descRetorno>)(.*?)(" + Ocr("SUCESSO") + ")(.*?)(</descRetorno>)";
    if (AnsiUpperCase(RegexGroup(status, text, 0, 5)) != "SUCESSO") return 7;
    // Group 5 is the closing tag itself, so this passes whenever a dhProcess element follows
    // infoRecEv.
    if (RegexGroup("(<infoRecEv>)(.*?)(<dhProcess>)(.*?)(</dhProcess>)", text, 0, 5).empty()) return 7;
    if (AnsiUpperCase(RegexGroup("(<infoRecEv>)(.*?)(<tpEv>)(.*?)(</tpEv>)", text, 0, 4)) != "4099") return 7;
    // The element's content must be exactly 0, with no blanks around it.
    if (AnsiUpperCase(RegexGroup("(<fechRet>)(.*?)(</fechRet>)", text, 0, 2)) != "0") return 7;
    return 0;
}

int RunCheck(TCheck check, const TCheckInput& in) {
    const int idx = static_cast<int>(check);
    // Enumerators below KeywordThresholdCheckCount are table checks; only the rest reach the
    // switch.
    if (idx < KeywordThresholdCheckCount) {
        const TKeywordThresholdCheck& c = KeywordThresholdChecks()[static_cast<size_t>(idx)];
        return AtLeast(c.Keywords, in.Text, c.Threshold, c.Penalty);
    }
    switch (check) {
        case TCheck::ReceiptWordsPenalty: return ReceiptWordsPenalty(in.Text);
        case TCheck::DefisReceiptPenalty: return DefisReceiptPenalty(in.Text, in.PageCount);
        case TCheck::BarueriDesPenalty: return BarueriDesPenalty(in.Text);
        case TCheck::RondonopolisDesPenalty: return RondonopolisDesPenalty(in.Text);
        // This check ignores in.Text, so a rule asking for it over T+E still gets T alone.
        case TCheck::GuarulhosDipamPenalty: return GuarulhosDipamPenalty(in.T);
        case TCheck::BoletoLinePenalty: return BoletoLinePenalty(in.Text);
        case TCheck::ReinfTotalizerPenalty: return ReinfTotalizerPenalty(in.Text);
        case TCheck::ESocialReturnPenalty: return ESocialReturnPenalty(in.Text);
        case TCheck::ReinfRetConsPenalty: return ReinfRetConsPenalty(in.Text);
        // Table enumerators never get here; any other value without a case scores 0, the same as a
        // passed check.
        default: return 0;
    }
}
