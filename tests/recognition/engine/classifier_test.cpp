// The classifier: block order, the winner rule, the rule notation's
// evaluation (fetches, tags, guards), the checks and the XML return rules.
#include <gtest/gtest.h>

#include <memory>

#include "FakePageSource.h"
#include "classifier/Checks.h"
#include "classifier/ClassifierRules.h"
#include "classifier/rules/XmlReturnRules.h"
#include "engine/Reconhecimento.h"

namespace {
using namespace rn;
using enum TCheck;

// Each test runs the classifier with a PDF-declaration block the test fills, an empty guide block,
// and a fake page source that records every page request it serves.
struct ClassifierFixture : ::testing::Test {
    std::shared_ptr<TFakePageSource> pages = std::make_shared<TFakePageSource>();
    std::vector<TKindRule> none;
    std::vector<TKindRule> rules;
    std::unique_ptr<TReconhecimento> e;

    void SetUp() override { Reset("/tmp/doc.pdf"); }
    // Builds a fresh engine, because the file's extension picks which rule block runs; tests
    // needing other blocks or options set them after calling this.
    void Reset(const std::string& file) {
        e = std::make_unique<TReconhecimento>(file);
        e->PageSource = pages;
        e->Rules.Guides = &none;
        e->Rules.PdfDeclarations = &rules;
        e->SetOptions(ooDeclarations);
    }
    // Returns the winning kind, leaving each kind's score in Scores and the winner's supplementary
    // text in ExtraText.
    uint8_t Classify(const std::string& t) { return e->IdentifyKind(t); }
};

// Longer than ten characters, so it is scored at all.
const std::string Page = "A page text that is long enough\r\n";

TEST_F(ClassifierFixture, WinnerRule) {
    struct Case {
        std::vector<std::pair<uint8_t, int>> scores;
        uint8_t winner;
    };
    const Case cases[] = {
        {{{30, 4}}, 0},                      // a score of 4 never wins
        {{{30, 5}}, 30},                     // 5 beats kind 0
        {{{30, -3}, {31, -1}}, 0},           // negative scores never win
        {{{31, 7}, {30, 7}}, 30},            // a tie goes to the lower kind, whatever the rule order
        {{{30, 6}, {45, 9}, {60, 9}}, 45},
    };
    for (const Case& c : cases) {
        rules.clear();
        // Each rule only sets a constant score, so the case fixes every kind's score directly; in
        // the last case 45 and 60 tie at 9 and 45 wins.
        for (auto [kind, score] : c.scores) rules.push_back(Rule(kind, {Set({Const(score)})}));
        EXPECT_EQ(Classify(Page), c.winner);
    }
}

TEST_F(ClassifierFixture, TenCharactersScoreNothingElevenAreScored) {
    rules = {Rule(30, {Set({Const(6)}), Tag("T30")})};
    // At ten characters no rule runs: neither the score nor the tag is written.
    EXPECT_EQ(Classify("0123456789"), 0);
    EXPECT_EQ(e->ExtraText, "");
    EXPECT_EQ(e->Scores[30], 0);
    EXPECT_EQ(Classify("0123456789A"), 30);
    EXPECT_EQ(e->ExtraText, "T30");
}

TEST_F(ClassifierFixture, BlocksFollowOptionsAndExtension) {
    std::vector<TKindRule> guides = {Rule(3, {Set({Const(6)})})};
    std::vector<TKindRule> xml = {Rule(49, {Set({Const(7)})})};
    rules = {Rule(30, {Set({Const(8)})})};
    struct Case {
        const char* file;
        TRecognitionOptions options;
        uint8_t winner;
    };
    // An .xml file uses the XML-return block whatever the options, a .txt file runs only guides,
    // and with no options nothing wins; on a PDF with both options, kind 30's 8 beats the guide's
    // 6.
    for (const Case c : {Case{"/t/a.pdf", ooDeclarations, 30}, Case{"/t/a.xml", ooDeclarations, 49},
                         Case{"/t/a.txt", ooDeclarations, 0}, Case{"/t/a.txt", ooGuides, 3},
                         Case{"/t/a.pdf", ooGuides | ooDeclarations, 30}, Case{"/t/a.pdf", 0, 0}}) {
        Reset(c.file);
        // Set after Reset, which replaces the engine and points Guides back at the empty block.
        e->Rules.Guides = &guides;
        e->Rules.XmlReturns = &xml;
        e->SetOptions(c.options);
        EXPECT_EQ(Classify(Page), c.winner) << c.file << " " << int(c.options);
    }
}

TEST_F(ClassifierFixture, PageFetchOnlyPastThresholdAndOnlyForManyPages) {
    struct Case {
        int score, pages, fetches;
    };
    // Score 4 misses the threshold, score 5 on three pages fetches page 3, and score 9 on a single
    // page fetches nothing.
    for (const Case c : {Case{4, 3, 0}, Case{5, 3, 1}, Case{9, 1, 0}}) {
        // A new fake for each case, so the request count starts at zero.
        pages = std::make_shared<TFakePageSource>();
        Reset("/tmp/doc.pdf");
        pages->TextLayer[3] = "last page";
        e->PageCount = c.pages;
        // Source 1 is served from the fake's TextLayer map; the next test uses source 2 and its
        // Ocr map.
        e->TextSource = 1;
        rules = {Rule(27, {Set({Const(c.score)}), FetchE(TPage::Last).When(SAtLeast(5).MultiPage())})};
        Classify(Page);
        EXPECT_EQ(static_cast<int>(pages->Requests.size()), c.fetches) << c.score << " " << c.pages;
        if (c.fetches) {
            EXPECT_EQ(pages->Requests[0].Page, 3);
            EXPECT_FALSE(pages->Requests[0].Store);
            // The fetched page becomes the supplementary text.
            EXPECT_EQ(e->ExtraText, "last page");
        }
    }
}

TEST_F(ClassifierFixture, FetchesUseTheSourceOfThePassAndAreReusedWithinIt) {
    pages->Ocr[2] = "second page by OCR";
    e->PageCount = 2;
    e->TextSource = 2;
    // With two pages, the second is also the last, so rule 31 reuses rule 30's fetch; its score is
    // 1 plus 1 for finding OCR in the fetched page.
    rules = {Rule(30, {Set({Const(5)}), FetchE(TPage::Second)}),
             Rule(31, {Set({Const(1)}), FetchEP(TPage::Last), Add({Kw({"OCR"}).OnTP()})})};
    Classify(Page);
    ASSERT_EQ(pages->Requests.size(), 1u);
    EXPECT_EQ(pages->Requests[0].Source, 2);
    EXPECT_EQ(e->Scores[31], 2);
    // Changing the fake shows that the second pass reads the page again instead of reusing the
    // first pass's text.
    pages->Ocr[2] = "another pass";
    Classify(Page);   // a new pass fetches again
    EXPECT_EQ(pages->Requests.size(), 2u);
    EXPECT_EQ(e->ExtraText, "another pass");
}

TEST_F(ClassifierFixture, WinnerGetsItsOwnSupplementaryText) {
    pages->TextLayer[2] = "page two";
    e->PageCount = 2;
    e->TextSource = 1;
    const TKindRule tagger = Rule(41, {Set({Const(8)}), Tag("GIA_ST_PARANA")});
    const TKindRule fetcher = Rule(42, {Set({Const(3)}), FetchE(TPage::Last)});
    const TKindRule silent = Rule(43, {Set({Const(9)})});

    // The tagger scores 8 and wins; the fetcher, with 3, still runs after it and fetches page two.
    rules = {tagger, fetcher};
    EXPECT_EQ(Classify(Page), 41);
    EXPECT_EQ(e->ExtraText, "GIA_ST_PARANA");   // not the page a losing rule fetched later

    // The silent rule's 9 beats 8, but it writes no text of its own.
    rules = {tagger, fetcher, silent};
    EXPECT_EQ(Classify(Page), 43);
    EXPECT_EQ(e->ExtraText, "page two");         // what the last writer left

    // Kind 30 scores 0 but tags OLD; kind 31 finds OLD in T+E for 1 and adds 4, reaching the
    // winning 5.
    rules = {Rule(30, {Tag("OLD")}), Rule(31, {Set({Kw({"OLD"}).OnTE()}), Add({Const(4)})})};
    EXPECT_EQ(Classify(Page), 31);   // T+E reads what an earlier rule wrote
}

TEST_F(ClassifierFixture, NotationSteps) {
    struct Case {
        const char* name;
        std::vector<TStep> steps;
        int score;
        const char* extra;
    };
    // DIRF appears twice and RIO DE JANEIRO once, which the counting cases below rely on.
    const std::string t = "RECIBO DE ENTREGA DA DIRF DIRF\r\nRIO DE JANEIRO\r\n";
    // Worked values: three of three words present, minus 2 times 1, gives 1; -All costs nothing
    // when every word is present and 7 when one is missing; Found gives 1 for the match; the
    // scratch slot holds 2 because DIRF is listed twice.
    const std::vector<Case> cases = {
        {"list minus n times list", {Set({Kw({"RECIBO", "ENTREGA", "DIRF"}), -2 * Kw({"DIRF", "XYZW"})})}, 1, ""},
        {"all present", {Set({Const(5), -All({"RECIBO", "DIRF"})})}, 5, ""},
        {"all missing one", {Set({Const(5), -All({"RECIBO", "QWERTYUIOP"})})}, -2, ""},
        {"found", {Set({3 * Found({"(", Ocr("RECIBO"), ")(.*?)(DIRF)"})})}, 3, ""},
        {"cap", {Set({Const(14)}), Cap(10)}, 10, ""},
        {"rescore only when low",
         {Set({Const(4)}), If(SAtMost(4), {Set({Const(6)}), Tag("SECOND").When(SAtLeast(5))})}, 6, "SECOND"},
        {"first stands",
         {Set({Const(5)}), If(SAtMost(4), {Set({Const(9)}), Tag("SECOND").When(SAtLeast(5))})}, 5, ""},
        {"else branch", {Set({Const(2)}), If(SAtLeast(5), {Add({Const(10)})}, {Add({Const(-1)})})}, 1, ""},
        {"terms guard", {Set({Const(8)}), Add({Const(-7)}).When(TermsAtLeast({Kw({"RIO DE JANEIRO", "DIRF"})}, 2))},
         1, ""},
        {"scratch", {SetScratch(3, {Kw({"DIRF", "DIRF"})}), Set({ScratchT(3)}).When(ScratchAtLeast(3, 2))}, 2, ""},
        {"X is T on one page", {Set({Kw({"RECIBO"}).OnTX()})}, 1, ""},
    };
    for (const Case& c : cases) {
        // There is only one rule, so Scores[30] is checked even below the winning threshold.
        rules = {Rule(30, c.steps)};
        Classify(t);
        EXPECT_EQ(e->Scores[30], c.score) << c.name;
        EXPECT_EQ(e->ExtraText, c.extra) << c.name;
    }
}

TEST_F(ClassifierFixture, HookSharesTheEvaluator) {
    // The hook sees the score the steps left: 2 is below 5, so it adds 3 for the three words found
    // and reaches 5.
    rules = {Rule(33, {Set({Const(2)})}, [](TRuleContext& c) {
        if (c.S < 5) c.S += c.Eval(Kw({"RECIBO", "ENTREGA", "DIRF"}));
    })};
    Classify("RECIBO DE ENTREGA DA DIRF\r\n");
    EXPECT_EQ(e->Scores[33], 5);
}

// ---- Dynamic rules ----

std::unique_ptr<TRuleDeclaration> Dyn(std::vector<std::string> words, const char* marker) {
    // Keywords fill slots from 0, Info1 marks which rule MatchedRule copied, and the score starts
    // at -99 so that an unscored rule is visible.
    auto r = std::make_unique<TRuleDeclaration>();
    for (size_t i = 0; i < words.size(); ++i) r->Data.Keywords[i] = words[i];
    r->Data.Info1 = marker;
    r->Data.Score = -99;
    return r;
}

TEST_F(ClassifierFixture, DynamicRules) {
    const std::string t = "ALFA BRAVO CHARLIE DELTA ECHO FOXTROT GOLF HOTEL INDIA JULIETT\r\n";
    const std::vector<std::string> ten = {"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO",
                                          "FOXTROT", "GOLF", "HOTEL", "INDIA", "JULIETT"};
    e->SetOptions(ooDeclarations | ooDynamicRules);

    // The static winner scores 10, so dynamic rules are still evaluated; all ten keywords give the
    // dynamic rule 10, and kind 68 takes the tie.
    rules = {Rule(30, {Set({Const(10)})})};
    e->DynamicRules.Add(Dyn(ten, "ten"));
    EXPECT_EQ(Classify(t), 68);   // a rule wins a tie against a winner of 10
    EXPECT_EQ(e->Scores[68], 10);
    EXPECT_EQ(e->MatchedRule.Info1, "ten");

    // A static score of 11 skips the dynamic rules entirely.
    rules = {Rule(30, {Set({Const(11)})})};
    e->DynamicRules.Get(0)->Data.Score = -99;
    EXPECT_EQ(Classify(t), 30);
    EXPECT_EQ(e->DynamicRules.Get(0)->Data.Score, -99);   // not even scored

    rules.clear();
    e->DynamicRules.Clear();
    // First has seven keywords, all present, for 7; second has seven of eight present, minus 1 for
    // ZULU when the text carries it, for 6; without ZULU both score 7.
    auto first = Dyn({"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT", "GOLF"}, "first");
    auto second = Dyn({"HOTEL", "INDIA", "JULIETT", "ALFA", "BRAVO", "CHARLIE", "DELTA", "ZZZZ"}, "second");
    first->Data.NegativeKeywords[0].Word = "NOVEMBER";
    second->Data.NegativeKeywords[0].Word = "ZULU";
    e->DynamicRules.Add(std::move(first));
    e->DynamicRules.Add(std::move(second));
    EXPECT_EQ(Classify(t + "ZULU\r\n"), 68);
    EXPECT_EQ(e->DynamicRules.Get(0)->Data.Score, 7);
    EXPECT_EQ(e->DynamicRules.Get(1)->Data.Score, 6);
    EXPECT_EQ(e->MatchedRule.Info1, "first");
    EXPECT_EQ(Classify(t), 68);
    EXPECT_EQ(e->MatchedRule.Info1, "second");   // 7 each: the later rule is copied

    // Without ooDynamicRules no dynamic rule runs, nothing reaches 5, and MatchedRule is left as
    // it was.
    e->SetOptions(ooDeclarations);
    e->MatchedRule.Info1 = "kept";
    EXPECT_EQ(Classify(t), 0);
    EXPECT_EQ(e->MatchedRule.Info1, "kept");
}

// ---- Checks ----

TEST(ClassifierChecks, KeywordThresholdTable) {
    // The table is indexed by TCheck, and counts lists each entry's keyword count in enum order.
    const auto& checks = KeywordThresholdChecks();
    ASSERT_EQ(checks.size(), static_cast<size_t>(KeywordThresholdCheckCount));
    const size_t counts[] = {4, 4, 4, 3, 3, 3, 3, 3, 4, 3, 5, 8, 4, 5, 5, 5, 5, 5, 5, 4, 4, 4, 6, 5, 4, 4, 4, 2, 2, 5, 5,
                             1, 1, 1, 1};
    for (size_t i = 0; i < checks.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(checks[i].Check), i);
        EXPECT_EQ(checks[i].Keywords.size(), counts[i]) << i;
    }
    const std::string none = "nothing relevant here\r\n";
    auto run = [&](TCheck c, const std::string& t) { return RunCheck(c, TCheckInput{t, t, 1}); };
    // The penalty is 0 when SERPRO also appears and 5 without it; a text with none of NovaGia's
    // words gets 10.
    EXPECT_EQ(run(ReceiptAgentPenalty, "AGENTE RECEPTOR SERPRO\r\n"), 0);
    EXPECT_EQ(run(ReceiptAgentPenalty, "AGENTE RECEPTOR\r\n"), 5);
    EXPECT_EQ(run(NovaGiaPenalty, none), 10);
    EXPECT_EQ(run(GiaStBahiaPenalty, "GIA-ST BAHIA COMPROVANTE PROTOCOLO\r\n"), 5);   // all five needed
    EXPECT_EQ(run(GiaStBahiaPenalty, "GIA-ST BAHIA COMPROVANTE PROTOCOLO TRANSMISSAO\r\n"), 0);
    EXPECT_EQ(run(DirfWordPenalty, "dirf entrega\r\n"), 0);   // DIRF listed three times
}

TEST(ClassifierChecks, OtherChecks) {
    auto run = [](TCheck c, const std::string& t, int pages = 1) { return RunCheck(c, TCheckInput{t, t, pages}); };
    EXPECT_EQ(run(ReceiptWordsPenalty, "RECEBIDO ARQUIVO INTERNET\r\n"), 0);
    EXPECT_EQ(run(ReceiptWordsPenalty, "RECEBIDO ARQUIVO\r\n"), 5);
    // The page count matters too: the same DEFIS words give 5 on four pages and 0 on three, and no
    // words on four pages give 10.
    EXPECT_EQ(run(DefisReceiptPenalty, "DEFIS RECIBO TRANSMISSAO RECEPCAO\r\n", 4), 5);
    EXPECT_EQ(run(DefisReceiptPenalty, "DEFIS RECIBO TRANSMISSAO RECEPCAO\r\n", 3), 0);
    EXPECT_EQ(run(DefisReceiptPenalty, "nothing\r\n", 4), 10);
    EXPECT_EQ(run(BarueriDesPenalty, "PROTOCOLO 123-4567 BARUERI ISSQN IDENTIFICAÇÃO DECLARANTE\r\n"), 0);
    EXPECT_EQ(run(BarueriDesPenalty, "nothing\r\n"), 10);
    // Word order matters: RONDONOPOLIS before ENCERRAMENTO clears the penalty, and the reverse
    // costs 5.
    EXPECT_EQ(run(RondonopolisDesPenalty, "RONDONOPOLIS ... ENCERRAMENTO\r\n"), 0);
    EXPECT_EQ(run(RondonopolisDesPenalty, "ENCERRAMENTO RONDONOPOLIS\r\n"), 5);
    // Either an IP line or the certificate page address clears the Guarulhos penalty.
    EXPECT_EQ(run(GuarulhosDipamPenalty, "Seu IP: 10.0.0.1\r\n"), 0);
    EXPECT_EQ(run(GuarulhosDipamPenalty, "http://x/certificado_remessa_prf.cfm\r\n"), 0);
    EXPECT_EQ(run(GuarulhosDipamPenalty, "nothing\r\n"), 5);
    // the check reads T even when the rule passes T+E
    const std::string t = "nothing\r\n", te = "nothing\r\nIP 10.0.0.1";
    EXPECT_EQ(RunCheck(GuarulhosDipamPenalty, TCheckInput{te, t, 1}), 5);
}

TEST(ClassifierChecks, BoletoLine) {
    // A due-date line followed by a run of letters and digits gives 5; the same date followed only
    // by words gives 0.
    EXPECT_EQ(::BoletoLinePenalty("Vencimento 10/01/2024 ABCDEFGHIJK0000.1\r\n"), 5);
    EXPECT_EQ(::BoletoLinePenalty("Vencimento 10/01/2024 nada mais\r\n"), 0);
}

// ---- XML returns ----

std::string Reinf(const char* returnCode) {
    // Builds a totalizer return whose cdRetorno is the argument; the rest of the document is
    // fixed.
    return std::string("<Reinf xmlns=\"http://www.reinf.esocial.gov.br/schemas/evtTotalContrib/v2_01_02\">\r\n") +
           "<evtTotalContrib id=\"ID1\"><ideEvento><perApur>2024-01</perApur></ideEvento>\r\n"
           "<ideContri/><ideRecRetorno><ideStatus><cdRetorno>" +
           returnCode +
           "</cdRetorno></ideStatus></ideRecRetorno>\r\n"
           "<infoRecEv><nrProtEntr>1</nrProtEntr><tpEv>2099</tpEv></infoRecEv></evtTotalContrib></Reinf>\r\n";
}

TEST_F(ClassifierFixture, ReinfTotalizerReturnCode) {
    Reset("/tmp/ret.xml");
    // Return code 0 scores the full 10; code 1 drops the score to 3 or less, below the winning 5.
    EXPECT_EQ(Classify(Reinf("0")), 49);
    EXPECT_EQ(e->Scores[49], 10);
    EXPECT_EQ(Classify(Reinf("1")), 0);
    EXPECT_LE(e->Scores[49], 3);
    // Text lacking every expected marker gets a penalty of 21.
    EXPECT_EQ(::ReinfTotalizerPenalty("nothing"), 21);
}

TEST_F(ClassifierFixture, ESocialTotalizersReturn) {
    Reset("/tmp/ret.xml");
    // Two totalizers carry period 2024-01; p3 sets the period of the third.
    auto doc = [](const char* p3) {
        return std::string("<eSocial xmlns=\"http://www.esocial.gov.br/schema/lote/eventos/envio/"
                           "retornoProcessamento/v1_3_0\">\r\n<retornoProcessamentoLoteEventos><ideEmpregador></ideEmpregador>"
                           "<ideTransmissor></ideTransmissor>\r\n<status><cdResposta>201</cdResposta><descResposta>Lote processado "
                           "com sucesso</descResposta></status>\r\n<retornoEventos><processamento><cdResposta>201"
                           "</cdResposta><descResposta>SUCESSO</descResposta></processamento>\r\n"
                           "<tot tipo=\"S5011\"><perApur>2024-01</perApur></tot>\r\n"
                           "<tot tipo=\"S5012\"><perApur>2024-01</perApur></tot>\r\n"
                           "<tot tipo=\"S5013\"><perApur>") +
               p3 + "</perApur></tot></retornoEventos></retornoProcessamentoLoteEventos></eSocial>\r\n";
    };
    // Matching periods give 10; a mismatched third period costs 5.
    EXPECT_EQ(Classify(doc("2024-01")), 57);
    EXPECT_EQ(e->Scores[57], 10);
    EXPECT_EQ(Classify(doc("2024-02")), 57);   // 10 - 5 still wins
    EXPECT_EQ(e->Scores[57], 5);
}

TEST_F(ClassifierFixture, ReinfClosingReturn) {
    Reset("/tmp/ret.xml");
    auto doc = [](const char* tpEv, const char* fech) {
        return std::string("<Reinf xmlns=\"http://www.reinf.esocial.gov.br/schemas/evtRetCons/v2_01_02\">\r\n"
                           "<evtRetCons id=\"ID1\"><ideRecRetorno><ideStatus><cdRetorno>0</cdRetorno><descRetorno>"
                           "SUCESSO</descRetorno></ideStatus></ideRecRetorno>\r\n<infoRecEv><dhProcess>2024-02-01"
                           "</dhProcess><tpEv>") +
               tpEv + "</tpEv></infoRecEv><ideContri></ideContri><infoCR_CNR><fechRet>" + fech +
               "</fechRet></infoCR_CNR></evtRetCons><Signature><SignedInfo></SignedInfo></Signature></Reinf>\r\n";
    };
    // Event type 4099 with closing code 0 wins kind 67; event type 2099 does not win even with
    // code 0.
    EXPECT_EQ(Classify(doc("4099", "0")), 67);
    EXPECT_EQ(e->Scores[67], 10);
    EXPECT_EQ(Classify(doc("4099", "1")), 0);   // closing code not 0: 10 - 7
    EXPECT_EQ(e->Scores[67], 3);
    EXPECT_EQ(Classify(doc("2099", "0")), 0);
}

TEST(ClassifierXmlRules, KeywordCounts) {
    const auto& rules = XmlReturnRules();
    // Three rules, for kinds 49, 57 and 67, each with a single step whose first term lists ten
    // words.
    ASSERT_EQ(rules.size(), 3u);
    const uint8_t kinds[] = {49, 57, 67};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rules[i].Kind, kinds[i]);
        ASSERT_EQ(rules[i].Steps.size(), 1u);
        ASSERT_EQ(rules[i].Steps[0].Terms.size(), 2u);
        EXPECT_EQ(rules[i].Steps[0].Terms[0].Words.size(), 10u);
    }
}

}  // namespace
