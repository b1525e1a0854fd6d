// The engine's passes (text layer, OCR, second OCR program), its failure
// handling and the completeness tests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ControleUtils.h"
#include "FakeOcrProgram.h"
#include "FakePageSource.h"
#include "KivDate.h"
#include "TestPdf.h"
#include "TestTempDir.h"
#include "engine/Reconhecimento.h"

namespace fs = std::filesystem;

namespace {

// A custom rule that recognises "ALFA BRAVO CHARLIE DELTA ECHO" and reads a
// CNPJ and a dd/mm/yyyy period after "PERIODO".
std::unique_ptr<TRuleDeclaration> TestRule() {
    // Returns a fresh rule on each call: DynamicRules.Add takes it by unique_ptr, so each engine
    // that Make builds owns its own copy. With ooDynamicRules set, this rule yields kind 68, the
    // kind the tests below expect.
    auto rule = std::make_unique<TRuleDeclaration>();
    TRuleDeclarationRecord& d = rule->Data;
    d.Keywords = {"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};
    d.DocumentSearch = "S";
    d.DocumentType = 0;
    d.PeriodLabelBefore = "PERIODO";
    d.PeriodFormat = 1;
    d.ActiveFlag = "1";
    d.DueDateMode = "4";
    return rule;
}

// Recognised carries only the five keywords, enough to pick kind 68 but with no taxpayer or
// period. Complete adds both, and Unrelated matches none of the keywords. Lines end in CRLF, as
// the engine's own joined text does.
const std::string Recognised = "ALFA BRAVO CHARLIE DELTA ECHO\r\n";
const std::string Complete = Recognised + "CNPJ 11.222.333/0001-81\r\nPERIODO 31/01/2024\r\n";
const std::string Unrelated = "Nothing to see in this page at all\r\n";

// Each test shares one fake page source with its engine, sets per-page text for each source and
// reads back the Requests the engine made. Members are destroyed in reverse order, so engine goes
// before noRules and pages, which it points to.
struct EngineFixture : ::testing::Test {
    std::shared_ptr<TFakePageSource> pages = std::make_shared<TFakePageSource>();
    std::vector<TKindRule> noRules;
    std::unique_ptr<TReconhecimento> engine;

    void SetUp() override {
        // Fixes today's date so date-bounded checks, such as the completeness of a declaration's
        // period, give the same answer on any day; TearDown restores the real clock.
        Clock::SetFixed(EncodeDate(2024, 6, 10));
        engine = Make("/tmp/doc.pdf");
    }
    void TearDown() override { Clock::Reset(); }

    // Binds the new engine to the current pages pointer, so a test that replaces pages must call
    // Make afterwards, as the looped tests do. Both built-in rule lists point at the empty
    // noRules, which leaves the test rule as the only one that can match.
    std::unique_ptr<TReconhecimento> Make(const std::string& file) {
        auto e = std::make_unique<TReconhecimento>(file);
        e->PageSource = pages;
        e->Rules.PdfDeclarations = &noRules;
        e->Rules.Guides = &noRules;
        e->SetOptions(ooDeclarations | ooDynamicRules);
        e->DynamicRules.Add(TestRule());
        return e;
    }
};

// A complete text-layer reading ends the work: Count(2), the OCR requests, stays zero, no OCR text
// is kept and no OCR program is recorded.
TEST_F(EngineFixture, CompleteTextLayerRunsNoOcr) {
    pages->TextLayer[1] = Complete;
    engine->Execute();
    EXPECT_EQ(engine->Guia.TipoGuia, 68);
    EXPECT_EQ(engine->Guia.Documento, "11222333000181");
    EXPECT_EQ(pages->Count(2), 0);
    EXPECT_TRUE(engine->OcrText.empty());
    EXPECT_EQ(engine->OcrEngine, oeNone);
    // the custom kind reads the last page, which is page 1, fetched already
    EXPECT_EQ(pages->Requests.size(), 1u);
}

// A number of zeros names no taxpayer: the text-layer record stays
// incomplete, so the OCR pass runs and its real number is the one kept.
TEST_F(EngineFixture, ZeroTaxpayerIsNoTaxpayer) {
    // The text layer yields kind 68 with a CNPJ made only of zeros; the OCR reading supplies the
    // real number, and that number is the one kept.
    pages->TextLayer[1] = Recognised + "CNPJ 00.000.000/0000-00\r\nPERIODO 31/01/2024\r\n";
    pages->Ocr[1] = Complete;
    engine->Execute();
    EXPECT_EQ(engine->Guia.TipoGuia, 68);
    EXPECT_EQ(engine->Guia.Documento, "11222333000181");
    EXPECT_EQ(pages->Count(2), 1);

    // Both passes read only zeros: the kind is kept and the document stays empty. Make binds again
    // to the same pages, whose text layer still holds the zero number.
    pages->Ocr[1] = Recognised + "CNPJ 00.000.000/0000-00\r\nPERIODO 31/01/2024\r\n";
    auto again = Make("/tmp/doc.pdf");
    again->Execute();
    EXPECT_EQ(again->Guia.TipoGuia, 68);
    EXPECT_EQ(again->Guia.Documento, "");
}

// Writes a one-page PDF whose text layer carries the complete record, then reads it with no fake
// source. TextSource 1 marks the text layer as the source of the reading, as source 1 does in the
// fake's requests.
TEST_F(EngineFixture, RealTextLayerPdf) {
    TTestTempDir dir;
    const std::string file = dir.File("receipt.pdf");
    WriteTestPdf(file, {TTestPdfPage{595, 842,
                                     {{60, 800, 11, "ALFA BRAVO CHARLIE DELTA ECHO"},
                                      {60, 780, 10, "CNPJ 11.222.333/0001-81"},
                                      {60, 760, 10, "PERIODO 31/01/2024"}}}});
    engine = Make(file);
    engine->PageSource = nullptr;   // the document's own text layer
    engine->Execute();
    EXPECT_EQ(engine->Guia.TipoGuia, 68);
    EXPECT_EQ(engine->Guia.Documento, "11222333000181");
    EXPECT_EQ(engine->Guia.Periodo, EncodeDate(2024, 1, 31));
    EXPECT_EQ(engine->PageCount, 1);
    EXPECT_EQ(engine->TextSource, 1);
    EXPECT_EQ(engine->OcrEngine, oeNone);
}

// The text layer names no kind, so page 1 is sent to OCR once and stored (Store set). That reading
// is complete, so the second program is not tried and ForceLumetra stays false even with
// LumetraPresent and UseOcr set.
TEST_F(EngineFixture, KindZeroOnTextLayerAsksOcrOnce) {
    pages->TextLayer[1] = Unrelated;
    pages->Ocr[1] = Complete;
    pages->LumetraPresent = true;
    engine->UseOcr = true;
    engine->Execute();
    EXPECT_EQ(engine->Guia.TipoGuia, 68);
    EXPECT_EQ(engine->Guia.TextoOCR, Complete);
    EXPECT_EQ(pages->Count(2), 1);   // the last page is page 1: no second OCR run
    ASSERT_EQ(pages->Requests.size(), 2u);
    EXPECT_EQ(pages->Requests[1].Source, 2);
    EXPECT_TRUE(pages->Requests[1].Store);
    EXPECT_FALSE(engine->ForceLumetra);
}

// When OCR also finds no kind, the second program is not tried either: it is tried only for a
// recognised but incomplete reading, as the next test shows.
TEST_F(EngineFixture, KindZeroOnBothPassesRunsNoSecondOcr) {
    pages->TextLayer[1] = Unrelated;
    pages->Ocr[1] = Unrelated;
    pages->LumetraPresent = true;
    engine->UseOcr = true;
    engine->Execute();
    EXPECT_EQ(engine->Guia.TipoGuia, 0);
    EXPECT_EQ(pages->Count(2), 1);
    EXPECT_FALSE(engine->ForceLumetra);
}

// The second program runs only when it is present and UseOcr is set; otherwise the first OCR
// reading stands, kind 68 with no taxpayer or period. Its request is counted as source 2 with
// Store set, so a run of it makes the stored count 2.
TEST_F(EngineFixture, RecognisedButIncompleteOcrTriesLumetra) {
    struct Case {
        bool lumetraPresent, useOcr;
        int expectedOcrRequests;
        uint8_t expectedKind;
    };
    for (const Case c : {Case{true, true, 2, 68}, Case{true, false, 1, 68}, Case{false, true, 1, 68}}) {
        // Each case gets a new source and a new engine bound to it, so no request or text carries
        // over between cases.
        pages = std::make_shared<TFakePageSource>();
        engine = Make("/tmp/doc.pdf");
        pages->TextLayer[1] = Unrelated;
        pages->Ocr[1] = Recognised;   // kind 68, but no taxpayer and no period
        pages->Lumetra[1] = Complete;
        pages->LumetraPresent = c.lumetraPresent;
        engine->UseOcr = c.useOcr;
        engine->Execute();
        int stored = 0;
        for (const auto& r : pages->Requests) stored += r.Source == 2 && r.Store;
        EXPECT_EQ(stored, c.expectedOcrRequests) << c.lumetraPresent << c.useOcr;
        EXPECT_EQ(engine->Guia.TipoGuia, c.expectedKind);
        if (c.expectedOcrRequests == 2) {
            EXPECT_EQ(engine->OcrEngine, oeLumetra);
            EXPECT_EQ(engine->Guia.Documento, "11222333000181");
        } else {
            EXPECT_TRUE(engine->Guia.Documento.empty());
        }
    }
}

// The second program's reading of an incomplete first reading is kept only
// where it reads no less of the record: a taxpayer the first program read
// and the second lost stays the first's.
TEST_F(EngineFixture, ASecondReadingThatLosesAFieldKeepsTheFirst) {
    // A taxpayer-only first reading is set against a second one that reads nothing, only the
    // period, or both. The second wins when it reads as many fields or more, so in a tie the
    // period-only reading replaces the taxpayer-only one, and TextoOCR follows the reading kept.
    const std::string taxpayerOnly = Recognised + "CNPJ 11.222.333/0001-81\r\n";
    const std::string periodOnly = Recognised + "PERIODO 31/01/2024\r\n";
    const struct {
        const char* Behaviour;
        std::string First, Second, Documento;
        TDateTime Periodo;
        std::string TextoOCR;
    } cases[] = {
        {"the second loses the taxpayer", taxpayerOnly, Recognised, "11222333000181", 0, taxpayerOnly},
        {"the second reads as much, another field", taxpayerOnly, periodOnly, "", EncodeDate(2024, 1, 31),
         periodOnly},
        {"the second reads it all", taxpayerOnly, Complete, "11222333000181", EncodeDate(2024, 1, 31), Complete},
    };
    for (const auto& c : cases) {
        pages = std::make_shared<TFakePageSource>();
        engine = Make("/tmp/doc.pdf");
        pages->TextLayer[1] = Unrelated;
        pages->Ocr[1] = c.First;
        pages->Lumetra[1] = c.Second;
        pages->LumetraPresent = true;
        engine->UseOcr = true;
        engine->Execute();
        EXPECT_EQ(engine->Guia.TipoGuia, 68) << c.Behaviour;
        EXPECT_EQ(engine->Guia.Documento, c.Documento) << c.Behaviour;
        EXPECT_EQ(engine->Guia.Periodo, c.Periodo) << c.Behaviour;
        EXPECT_EQ(engine->Guia.TextoOCR, c.TextoOCR) << c.Behaviour;
    }
}

// The OCR runs of a document (here the first program's and the second's)
// share one time budget: a run still going when it is spent is killed and
// its page gives no text, so the record stays the one of the runs before.
// Fake programs in the program folder; the text layer names no kind.
TEST_F(EngineFixture, OcrRunsOfADocumentShareOneTimeBudget) {
    // TReset clears the program folder when it leaves the scope, even when an ASSERT below returns
    // early, so later tests do not run these fake programs.
    TTestTempDir dir;
    const std::string prog = dir.Path() + "/prog/";
    fs::create_directories(prog);
    SetProgramFolder(prog);
    struct TReset {
        ~TReset() { SetProgramFolder(""); }
    } reset;
    const std::string file = dir.File("scan.pdf");
    TTestPdfPage page;
    page.Texts = {{60, 800, 11, "Nothing to see in this page at all"}};
    WriteTestPdf(file, {page});
    // (" da " keeps the reading from looking garbled: no turned retry)
    const std::string recognised = "printf 'ALFA BRAVO CHARLIE DELTA ECHO da empresa\\n' > \"$OUT\"";
    const std::string complete = "printf 'ALFA BRAVO CHARLIE DELTA ECHO da empresa\\nCNPJ 11.222.333/0001-81\\n"
                                 "PERIODO 31/01/2024\\n' > \"$OUT\"";
    const struct {
        const char* name;
        std::string pdf2, lumetra;
        bool lumetraCut;
    } cases[] = {
        // 2 s of a 3 s budget spent by the first program: the second is
        // killed after the second left, not after a whole budget of its own.
        {"second program past the budget's end", "sleep 2; " + recognised, "sleep 2; " + complete, true},
        {"both within the budget", recognised, complete, false},
    };
    // Both fakes log to one calls.log. They are rewritten for each case before a fresh engine
    // reads the real PDF.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFakeOcrProgram(prog + "pdf2txtocr", dir.File("calls.log"), c.pdf2);
        WriteFakeOcrProgram(prog + "Lumetra", dir.File("calls.log"), c.lumetra);
        engine = Make(file);
        engine->PageSource = nullptr;   // the document's text layer and the OCR programs
        engine->UseOcr = true;
        // With a 3000 ms budget, the first case's first program sleeps 2 s and leaves about 1 s.
        // The second program also sleeps 2 s, so it is killed, its page yields nothing, the record
        // keeps the first reading's missing taxpayer and one error is logged. Without sleeps both
        // programs finish and the second's number is kept.
        engine->OcrTimeLimitMs = 3000;
        std::vector<std::string> logged;
        engine->OnLogError = [&](const std::string& m) { logged.push_back(m); };
        engine->Execute();
        // oeLumetra is recorded in both cases, so it marks the second program as run, not that its
        // reading was used.
        EXPECT_EQ(engine->OcrEngine, oeLumetra);
        EXPECT_EQ(engine->Guia.TipoGuia, 68);
        EXPECT_EQ(engine->Guia.Documento, c.lumetraCut ? "" : "11222333000181");
        // ASSERT rather than EXPECT: a wrong count stops the test before logged[0] is read.
        ASSERT_EQ(logged.size(), c.lumetraCut ? 1u : 0u);
        if (c.lumetraCut) {
            EXPECT_NE(logged[0].find("Lumetra encerrado por exceder o tempo limite de 3 s"), std::string::npos)
                << logged[0];
        }
    }

    // Each Execute has a whole budget: 2 s of a 3 s budget, twice.
    fs::remove(dir.File("calls.log"));
    // Only the first program runs now, sleeping 2 s. If the budget carried over between Execute
    // calls, the second call would start with about 1 s left and be cut. ClearGuia empties the
    // record so the second run's taxpayer cannot be one left behind by the first.
    WriteFakeOcrProgram(prog + "pdf2txtocr", dir.File("calls.log"), "sleep 2; " + complete);
    engine = Make(file);
    engine->PageSource = nullptr;
    engine->OcrTimeLimitMs = 3000;
    for (int run = 0; run < 2; ++run) {
        ClearGuia(engine->Guia);
        engine->Execute();
        EXPECT_EQ(engine->Guia.Documento, "11222333000181") << run;
    }
    // Two logged calls: the second Execute runs the program again instead of reusing the first
    // reading.
    EXPECT_EQ(FakeOcrCalls(dir.File("calls.log")).size(), 2u);
}

// The page source throws while the text layer is read. Execute catches it, leaves the record
// cleared, and still fires OnStart and OnFinish once each.
TEST_F(EngineFixture, ThrowingPageSourceLeavesClearedRecordAndFiresFinish) {
    pages->ThrowOnTextLayer = true;
    int started = 0, finished = 0;
    engine->OnStart = [&](TReconhecimento&) { ++started; };
    engine->OnFinish = [&](TReconhecimento&) { ++finished; };
    EXPECT_NO_THROW(engine->Execute());
    EXPECT_EQ(engine->Guia.TipoGuia, 0);
    EXPECT_TRUE(engine->Guia.Documento.empty());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
}

// An exception thrown by OnFinish is also caught inside Execute.
TEST_F(EngineFixture, ThrowingFinishHandlerDoesNotEscape) {
    pages->TextLayer[1] = Complete;
    engine->OnFinish = [](TReconhecimento&) { throw std::runtime_error("handler"); };
    EXPECT_NO_THROW(engine->Execute());
}

// With no option family set, even a complete text yields kind 0, and OCR is still requested once.
TEST_F(EngineFixture, NoFamilySelectedStillAsksOcr) {
    engine->SetOptions(0);
    pages->TextLayer[1] = Complete;
    pages->Ocr[1] = Complete;
    engine->Execute();
    EXPECT_EQ(engine->Guia.TipoGuia, 0);
    EXPECT_EQ(pages->Count(2), 1);
}

// Only a .pdf extension, in any letter case, sends the file down the text-layer road. A .txt file
// and a name with no dot get no text-layer request and kind 0.
TEST_F(EngineFixture, ExtensionDecidesTheRoad) {
    struct Case {
        const char* file;
        int textLayerRequests;
    };
    for (const Case c : {Case{"/tmp/a.pdf", 1}, Case{"/tmp/a.Pdf", 1}, Case{"/tmp/a.PDF", 1}, Case{"/tmp/a.txt", 0},
                         Case{"/tmp/pdf", 0}}) {
        pages = std::make_shared<TFakePageSource>();
        engine = Make(c.file);
        pages->TextLayer[1] = Complete;
        engine->Execute();
        int stored = 0;
        for (const auto& r : pages->Requests) stored += r.Source == 1 && r.Store;
        EXPECT_EQ(stored, c.textLayerRequests) << c.file;
        EXPECT_EQ(engine->Guia.TipoGuia, c.textLayerRequests ? 68 : 0) << c.file;
    }
}

// The bytes after ID are not valid UTF-8, and the result is an empty Text and kind 0. No
// PageSource is set, so the engine reads the file itself.
TEST(EngineXml, InvalidUtf8GivesEmptyTextAndNoKind) {
    TTestTempDir dir;
    const std::string file = dir.File("ret.xml");
    std::ofstream(file, std::ios::binary) << "<EVTTOTALCONTRIB ID\xC3\x28 <IDEEVENTO>";
    TReconhecimento e(file);
    e.SetOptions(ooDeclarations);
    e.Execute();
    EXPECT_TRUE(e.Text.empty());
    EXPECT_EQ(e.Guia.TipoGuia, 0);
}

// An upper-case .XML extension is still read as XML, and each line in Text, the last one included,
// ends in CRLF.
TEST(EngineXml, LinesAreJoinedWithCrLfAndConverted) {
    TTestTempDir dir;
    const std::string file = dir.File("ret.XML");
    std::ofstream(file, std::ios::binary) << "<a>S\xC3\xA3o</a>\n<b/>";
    TReconhecimento e(file);
    e.SetOptions(ooDeclarations);
    e.Execute();
    EXPECT_EQ(e.Text, "<a>São</a>\r\n<b/>\r\n");
}

// IsDebug reads connection.ini from ProgramFolder. Section and key match in any letter case and
// blanks around the equals sign are allowed, but the value must be SIM in capitals; a missing
// section or an empty file answers no. DebugAnswer holds SIM or NAO, and rewriting the file to SIM
// does not change a later answer from the same engine.
TEST(EngineDebug, ReadsConnectionIniOnce) {
    TTestTempDir dir;
    struct Case {
        const char* content;
        bool debug;
    };
    for (const Case c : {Case{"[TRAMOLIS]\r\nDEBUG=SIM\r\n", true}, Case{"[tramolis]\ndebug = SIM\n", true},
                         Case{"[TRAMOLIS]\nDEBUG=sim\n", false}, Case{"[OTHER]\nDEBUG=SIM\n", false},
                         Case{"", false}}) {
        std::ofstream(dir.File("connection.ini"), std::ios::binary | std::ios::trunc) << c.content;
        TReconhecimento e("/tmp/x.pdf");
        e.ProgramFolder = dir.Path();
        EXPECT_EQ(e.IsDebug(), c.debug) << c.content;
        EXPECT_EQ(e.DebugAnswer, c.debug ? "SIM" : "NAO");
        std::ofstream(dir.File("connection.ini"), std::ios::binary | std::ios::trunc) << "[TRAMOLIS]\nDEBUG=SIM\n";
        EXPECT_EQ(e.IsDebug(), c.debug) << "answer is kept";
    }
}

struct CompletenessCase {
    uint8_t kind;
    const char* document;
    int y, m, d;
    bool complete;
};

// Today is fixed at 10 June 2024, 18:00 (0.75 of a day). The cases put a kind-26 period between 1
// Jan 2010 and 10 Jun 2029, five years after today, both inclusive, so the time of day does not
// shift the upper bound. A one-character or empty document fails where two characters pass. Kinds
// 0, 5 and 74 are never complete here, while 68 is.
TEST(EngineCompleteness, DeclarationDateBoundsAndDocument) {
    Clock::SetFixed(EncodeDate(2024, 6, 10) + 0.75);
    TReconhecimento e("/tmp/x.pdf");
    const CompletenessCase cases[] = {
        {26, "11.222.333/0001-81", 2009, 12, 31, false},
        {26, "11.222.333/0001-81", 2010, 1, 1, true},
        {26, "11.222.333/0001-81", 2029, 6, 10, true},
        {26, "11.222.333/0001-81", 2029, 6, 11, false},
        {26, "1", 2020, 1, 31, false},
        {26, "", 2020, 1, 31, false},
        {26, "12", 2020, 1, 31, true},
        {0, "11.222.333/0001-81", 2020, 1, 31, false},
        {5, "11.222.333/0001-81", 2020, 1, 31, false},
        {74, "11.222.333/0001-81", 2020, 1, 31, false},
        {68, "11222333000181", 2020, 1, 31, true},
    };
    for (const CompletenessCase& c : cases) {
        TGuia g;
        g.TipoGuia = c.kind;
        g.Documento = c.document;
        g.Periodo = EncodeDate(c.y, c.m, c.d);
        EXPECT_EQ(e.DeclarationComplete(g), c.complete) << int(c.kind) << " " << c.document << " " << c.y << c.m << c.d;
    }
    // Periodo is left at its default, which makes the record incomplete even with kind and
    // document set.
    TGuia none;
    none.TipoGuia = 26;
    none.Documento = "11.222.333/0001-81";
    EXPECT_FALSE(e.DeclarationComplete(none));
    Clock::Reset();
}

// Five years after 29 Feb 2024 falls in a year with no 29 Feb. The check still answers, accepting
// 28 Feb 2029 and refusing 2 Mar 2029.
TEST(EngineCompleteness, LeapDayUpperBoundAnswers) {
    Clock::SetFixed(EncodeDate(2024, 2, 29));
    TReconhecimento e("/tmp/x.pdf");
    TGuia g;
    g.TipoGuia = 26;
    g.Documento = "11.222.333/0001-81";
    g.Periodo = EncodeDate(2029, 2, 28);
    EXPECT_TRUE(e.DeclarationComplete(g));
    g.Periodo = EncodeDate(2029, 3, 2);
    EXPECT_FALSE(e.DeclarationComplete(g));
    Clock::Reset();
}

// Kind 5 needs a nonzero Valor and Vencimento as well as document and period. Valor carries four
// implied decimals, as RecognitionLine shows, so 150000 is 15.0000. Kind 68 with no value fails
// while MatchedRule is cleared and passes once MatchedRule has ActiveFlag 1 and DueDateMode 3.
TEST(EngineCompleteness, GuideNeedsAmountDueDateAndCustomRule) {
    TReconhecimento e("/tmp/x.pdf");
    TGuia g;
    g.TipoGuia = 5;
    g.Documento = "11.222.333/0001-81";
    g.Periodo = EncodeDate(2024, 1, 31);
    g.Vencimento = EncodeDate(2024, 2, 20);
    g.Valor = 150000;
    EXPECT_TRUE(e.GuideComplete(g));
    TGuia noValue = g;
    noValue.Valor = 0;
    EXPECT_FALSE(e.GuideComplete(noValue));
    TGuia noDue = g;
    noDue.Vencimento = 0;
    EXPECT_FALSE(e.GuideComplete(noDue));
    TGuia custom = g;
    custom.TipoGuia = 68;
    custom.Valor = 0;
    EXPECT_FALSE(e.GuideComplete(custom));   // the matched rule is cleared
    e.MatchedRule.ActiveFlag = "1";
    e.MatchedRule.DueDateMode = "3";
    EXPECT_TRUE(e.GuideComplete(custom));
}

// ParseRoutineOf returns a routine for each kind from 1 to 73 and none for 0 or 74, so both bounds
// are checked.
TEST(EngineDispatch, EveryKindHasARoutine) {
    EXPECT_EQ(ParseRoutineOf(0), nullptr);
    EXPECT_EQ(ParseRoutineOf(74), nullptr);
    for (int k = 1; k <= 73; ++k) EXPECT_NE(ParseRoutineOf(static_cast<uint8_t>(k)), nullptr) << k;
}

}  // namespace

#include "engine/RecognitionLine.h"

namespace {

// The line is tab-separated: file, kind, kind name, document, period as yyyy-mm-dd, an empty due
// date, and the value with four decimals (-12345678 gives -1234.5678). The description follows
// with each tab, CR and LF turned into a blank. Then come the text source and the OCR program as
// numbers (both 2 here), the last argument and a newline.
TEST(RecognitionLine, Format) {
    TReconhecimento e("/tmp/doc.pdf");
    e.Guia.TipoGuia = 26;
    e.Guia.Documento = "11.222.333/0001-81";
    e.Guia.Periodo = EncodeDate(2024, 1, 31);
    e.Guia.Valor = -12345678;
    e.Guia.Descricao = "DATA_BAIXA=10/02/2024;RECIBO=1\t2\r\n3";
    e.TextSource = 2;
    e.OcrEngine = oeLumetra;
    EXPECT_EQ(RecognitionLine("/tmp/doc.pdf", e, 42),
              "/tmp/doc.pdf\t26\tDCTF\t11.222.333/0001-81\t2024-01-31\t\t-1234.5678\t"
              "DATA_BAIXA=10/02/2024;RECIBO=1 2  3\t2\t2\t42\n");
    // A fresh engine prints kind 0 named Nenhum, empty text fields and a zero value as 0.0000.
    TReconhecimento none("/tmp/x.xml");
    EXPECT_EQ(RecognitionLine("/tmp/x.xml", none, 0), "/tmp/x.xml\t0\tNenhum\t\t\t\t0.0000\t\t0\t0\t0\n");
}

}  // namespace

// A pipe named like a document (picked in the analysis dialog) would hold
// the reading until some program writes to it: it is not opened.
TEST(EngineFiles, OnlyPlainFilesAreRead) {
    // mkfifo makes pipes named like a PDF and like an XML file; the engine must skip both without
    // opening them.
    TTestTempDir dir;
    for (const char* name : {"pipe.pdf", "pipe.xml"}) {
        SCOPED_TRACE(name);
        const std::string fifo = dir.File(name);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Stands for the writer that may never come: it unblocks a reader
        // that opened the pipe, and tells.
        std::atomic<bool> done{false}, readerWaited{false};
        std::thread writer([&] {
            while (!done) {
                // On a FIFO, a nonblocking write-only open fails unless some process has the FIFO
                // open for reading, so a success means the engine opened the pipe. Closing then
                // lets a reader blocked in open go on to end of file.
                int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    readerWaited = true;
                    close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        TReconhecimento e(fifo);
        e.SetOptions(ooDeclarations);
        e.Execute();
        // done is set only after Execute returns, so the writer looks for a reader the whole time
        // the engine runs.
        done = true;
        writer.join();
        EXPECT_FALSE(readerWaited);
        EXPECT_EQ(e.Guia.TipoGuia, 0);
    }
}
