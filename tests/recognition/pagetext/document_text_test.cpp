// Getting a page's text: text layer, OCR programs (fake ones that record
// their calls, and the real one), the store rules and the debug dump.
#include "ControleUtils.h"
#include "FakeOcrProgram.h"
#include "KivText.h"
#include "TestPdf.h"
#include "TestTempDir.h"
#include "pagetext/DocumentText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// UTF-8 "Declaração de débitos" / "da empresa", as printf octal escapes.
const char* const kGoodUtf8 = "Declara\\303\\247\\303\\243o de d\\303\\251bitos\\nda empresa\\n";
const std::string kGoodAnsi = "Declaração de débitos\r\nda empresa\r\n";
const char* const kGarbledUtf8 = "#@ ~~ %%%% ^^ *&\\n";
const std::string kGarbledAnsi = "#@ ~~ %% ^^ *&\r\n";
// Plain characters, but its one "de" misread: no stop word.
const char* const kPlainUtf8 = "CERTIFICADO D\\303\\211 REMESSA - DIPAM\\nTipo: NORMAL Lote: 123\\n";
const std::string kPlainAnsi = "CERTIFICADO D\xC9 REMESSA - DIPAM\r\nTipo: NORMAL Lote: 123\r\n";

class DocumentTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        progDir = dir.Path() + "/prog/";
        fs::create_directories(progDir);
        SetProgramFolder(progDir);
        pdf = dir.File("doc.pdf");
        TTestPdfPage p1, p2, p3;
        p1.Texts = {{100, 700, 12, "PAGINA UM"}};
        p2.Texts = {{100, 700, 12, "PAGINA DOIS"}};
        p3.Texts = {{100, 700, 12, "PAGINA TRES"}};
        WriteTestPdf(pdf, {p1, p2, p3});
    }
    void TearDown() override { SetProgramFolder(""); }

    // A fake OCR program in the program folder (see WriteFakeOcrProgram).
    void WriteFake(const std::string& name, const std::string& body) {
        WriteFakeOcrProgram(progDir + name, dir.File("calls.log"), body);
    }
    std::vector<std::string> Calls() { return FakeOcrCalls(dir.File("calls.log")); }

    TTestTempDir dir;
    std::string progDir, pdf;
};

// Lets a test make a step of the OCR request throw.
class ThrowingText : public TDocumentText {
public:
    using TDocumentText::TDocumentText;
    int throwOnCall = 0;
    int calls = 0;
    std::string lastOutput;

protected:
    TRunResult RunOcrProgram(const std::string& program, const std::vector<std::string>& args,
                             int64_t timeLimitMs) override {
        TRunResult rc = TDocumentText::RunOcrProgram(program, args, timeLimitMs);
        lastOutput = args[args.size() - 1];
        if (++calls == throwOnCall) throw std::runtime_error("OCR failed");
        return rc;
    }
};

class DebugText : public TDocumentText {
public:
    using TDocumentText::TDocumentText;
    bool IsDebug() override { return true; }
};

}  // namespace

TEST_F(DocumentTextTest, TextLayerStoresTextAndPageCount) {
    TDocumentText t(pdf);
    std::string page1 = t.GetText(1, 1, true);
    EXPECT_NE(page1.find("PAGINA UM"), std::string::npos);
    EXPECT_EQ(page1.substr(page1.size() - 2), "\r\n");
    EXPECT_EQ(t.Text, page1);
    EXPECT_EQ(t.PageCount, 3);
    EXPECT_EQ(t.TextSource, 1);

    // another page, not stored: the stored fields stay
    std::string page3 = t.GetText(3, 1, false);
    EXPECT_NE(page3.find("PAGINA TRES"), std::string::npos);
    EXPECT_EQ(t.Text, page1);
    t.TextSource = 0;
    EXPECT_EQ(t.GetText(9, 1, false), "");
    EXPECT_EQ(t.TextSource, 1);

    // no document: empty text, page count 0
    TDocumentText missing(dir.File("missing.pdf"));
    missing.PageCount = 7;
    EXPECT_EQ(missing.GetText(1, 1, true), "");
    EXPECT_EQ(missing.PageCount, 0);
}

TEST_F(DocumentTextTest, ScannedPdfHasEmptyTextLayerButItsPageCount) {
    const std::string scan = dir.File("scan.pdf");
    TTestPdfPage page;
    page.Width = 300;
    page.Height = 100;
    page.ImageOnly = true;
    page.Texts = {{10, 50, 12, "IMAGEM"}};
    WriteTestPdf(scan, {page, page});
    TDocumentText t(scan);
    t.Text = "old";
    EXPECT_EQ(t.GetText(1, 1, true), "");
    EXPECT_EQ(t.Text, "");
    EXPECT_EQ(t.PageCount, 2);
}

TEST_F(DocumentTextTest, OtherSourcesGiveNothing) {
    WriteFake("pdf2txtocr", std::string("printf '") + kGoodUtf8 + "' > \"$OUT\"");
    DebugText t(pdf);
    t.Text = "T";
    t.OcrText = "O";
    EXPECT_EQ(t.GetText(1, 3, true), "");
    EXPECT_EQ(t.TextSource, 3);
    EXPECT_EQ(t.Text, "T");
    EXPECT_EQ(t.OcrText, "O");
    EXPECT_FALSE(fs::exists(dir.File("calls.log")));
    EXPECT_EQ(std::distance(fs::directory_iterator(progDir), {}), 1);   // only the fake, no dump
}

TEST_F(DocumentTextTest, Pdf2txtocrGetsItsArgumentsAndOneThread) {
    WriteFake("pdf2txtocr", std::string("printf '") + kGoodUtf8 + "' > \"$OUT\"");
    TDocumentText t(pdf);
    EXPECT_EQ(t.GetText(2, 2, true), kGoodAnsi);
    EXPECT_EQ(t.OcrText, kGoodAnsi);
    EXPECT_EQ(t.OcrEngine, oePdf2TxtOcr);
    EXPECT_FALSE(t.LumetraFound);
    EXPECT_EQ(t.TextSource, 2);

    std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string prefix = "CALL [-firstpage] [2] [-lastpage] [2] [-ocr] [-lang] [por] [" + pdf + "] [";
    ASSERT_EQ(calls[0].substr(0, prefix.size()), prefix);
    const std::string out = calls[0].substr(prefix.size(), calls[0].find(']', prefix.size()) - prefix.size());
    EXPECT_EQ(fs::path(out).extension(), ".txt");
    EXPECT_EQ(fs::path(out).filename().string().substr(0, 3), "qel");
    EXPECT_FALSE(fs::exists(out)) << "the output file is deleted after reading";
    EXPECT_EQ(calls[0].substr(calls[0].size() - 6), " OMP=1");
}

TEST_F(DocumentTextTest, OcrOutputRules) {
    // body of the fake; text kept in OcrText before the request ("old")
    // when no output file appears; expected result; number of runs.
    const struct {
        const char* name;
        std::string body;
        std::string result;
        std::string stored;
        size_t runs;
    } cases[] = {
        {"good", std::string("printf '") + kGoodUtf8 + "' > \"$OUT\"", kGoodAnsi, kGoodAnsi, 1},
        {"one invalid sequence empties all",
         std::string("printf '") + kGoodUtf8 + "ok \\303\\050 de\\n' > \"$OUT\"", "", "", 2},
        {"no output file", "true", "", "old", 1},
        {"empty output file", ": > \"$OUT\"", "", "", 2},
        {"byte-order mark is read as a character",
         std::string("printf '\\357\\273\\277") + kGoodUtf8 + "' > \"$OUT\"", "?" + kGoodAnsi, "?" + kGoodAnsi,
         1},
        {"garbled, read again turned",
         std::string("if [ $ROTATED = yes ]; then printf '") + kGoodUtf8 + "' > \"$OUT\"; else printf '" +
             kGarbledUtf8 + "' > \"$OUT\"; fi",
         kGoodAnsi, kGoodAnsi, 2},
        {"garbled both ways: turned once only", std::string("printf '") + kGarbledUtf8 + "' > \"$OUT\"",
         kGarbledAnsi, kGarbledAnsi, 2},
        {"turned run writes nothing: first output stays",
         std::string("[ $ROTATED = yes ] || printf '") + kGarbledUtf8 + "' > \"$OUT\"", kGarbledAnsi,
         kGarbledAnsi, 2},
        {"plain but no stop word, turned reading empty: the upright reading stays",
         std::string("if [ $ROTATED = yes ]; then : > \"$OUT\"; else printf '") + kPlainUtf8 + "' > \"$OUT\"; fi",
         kPlainAnsi, kPlainAnsi, 2},
        {"plain but no stop word, turned reading garbled: the upright reading stays",
         std::string("if [ $ROTATED = yes ]; then printf '") + kGarbledUtf8 + "' > \"$OUT\"; else printf '" +
             kPlainUtf8 + "' > \"$OUT\"; fi",
         kPlainAnsi, kPlainAnsi, 2},
        {"plain but no stop word, turned reading readable: the turned one",
         std::string("if [ $ROTATED = yes ]; then printf '") + kGoodUtf8 + "' > \"$OUT\"; else printf '" +
             kPlainUtf8 + "' > \"$OUT\"; fi",
         kGoodAnsi, kGoodAnsi, 2},
    };
    for (const auto& c : cases) {
        fs::remove(dir.File("calls.log"));
        WriteFake("pdf2txtocr", c.body);
        TDocumentText t(pdf);
        t.OcrText = "old";
        EXPECT_EQ(t.GetText(1, 2, true), c.result) << c.name;
        EXPECT_EQ(t.OcrText, c.stored) << c.name;
        std::vector<std::string> calls = Calls();
        ASSERT_EQ(calls.size(), c.runs) << c.name;
        if (c.runs == 2) {
            EXPECT_NE(calls[1].find("[-lastpage] [1] [-rotate] [90] [-ocr] [-lang] [por] ["), std::string::npos)
                << c.name;
        }
    }
    // not stored: the result alone
    WriteFake("pdf2txtocr", std::string("printf '") + kGoodUtf8 + "' > \"$OUT\"");
    TDocumentText t(pdf);
    t.OcrText = "old";
    EXPECT_EQ(t.GetText(1, 2, false), kGoodAnsi);
    EXPECT_EQ(t.OcrText, "old");
}

TEST_F(DocumentTextTest, ProgramChoice) {
    const std::string lumetraBody = std::string("printf '") + kGarbledUtf8 + "' > \"$OUT\"";
    const std::string pdf2Body = std::string("printf '") + kGoodUtf8 + "' > \"$OUT\"";
    const struct {
        bool lumetraPresent, force;
        const char* document;
        uint8_t engine;
        std::string firstArgs;
    } cases[] = {
        {true, true, "12.345.678/0001-90", oeLumetra,
         "[-page] [1] [-pdf] [" + pdf + "] [-txt] [OUT] [-doc] [12345678000190]"},
        {true, true, "", oeLumetra, "[-page] [1] [-pdf] [" + pdf + "] [-txt] [OUT] [-doc]"},
        {true, false, "1", oePdf2TxtOcr, "[-firstpage] [1]"},
        {false, true, "1", oePdf2TxtOcr, "[-firstpage] [1]"},
    };
    for (const auto& c : cases) {
        fs::remove(dir.File("calls.log"));
        fs::remove(progDir + "Lumetra");
        WriteFake("pdf2txtocr", pdf2Body);
        if (c.lumetraPresent) WriteFake("Lumetra", lumetraBody);
        TDocumentText t(pdf);
        t.ForceLumetra = c.force;
        t.OcrDocument = c.document;
        std::string text = t.GetText(1, 2, true);
        EXPECT_EQ(t.OcrEngine, c.engine);
        EXPECT_EQ(t.LumetraFound, c.lumetraPresent);
        std::vector<std::string> calls = Calls();
        ASSERT_EQ(calls.size(), 1u) << "Lumetra's garbled output is not read again";
        std::string line = calls[0];
        if (c.engine == oeLumetra) {
            EXPECT_EQ(text, kGarbledAnsi);
            size_t at = line.find("[-txt] [") + 8;
            line.replace(at, line.find(']', at) - at, "OUT");
            EXPECT_EQ(line, "CALL " + c.firstArgs + " OMP=1");
        } else {
            EXPECT_EQ(text, kGoodAnsi);
            EXPECT_EQ(line.substr(0, 5 + c.firstArgs.size()), "CALL " + c.firstArgs);
        }
    }
}

TEST_F(DocumentTextTest, FailureClearsTextsAndDeletesTheOutput) {
    WriteFake("pdf2txtocr", std::string("printf '") + kGarbledUtf8 + "' > \"$OUT\"");
    std::mutex lock;
    for (int throwOn : {1, 2}) {
        ThrowingText t(pdf);
        t.Lock = &lock;
        t.throwOnCall = throwOn;
        t.Text = "T";
        t.OcrText = "O";
        t.ExtraText = "E";
        // a failure in the turned retry keeps what the first run gave
        EXPECT_EQ(t.GetText(1, 2, true), throwOn == 1 ? "" : kGarbledAnsi);
        EXPECT_EQ(t.Text, "");
        EXPECT_EQ(t.OcrText, "");
        EXPECT_EQ(t.ExtraText, "");
        EXPECT_FALSE(fs::exists(t.lastOutput));
        EXPECT_TRUE(lock.try_lock()) << "the lock is left";
        lock.unlock();
    }
}

TEST_F(DocumentTextTest, ConcurrentRequestsNeverShareAnOutputFile) {
    // Each fake run writes the page it was asked for, after a pause that
    // lets the other requests start.
    WriteFake("pdf2txtocr", "sleep 0.2; printf 'pagina %s de texto\\n' \"$2\" > \"$OUT\"");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int page = 1; page <= 4; ++page)
        threads.emplace_back([&, page] {
            TDocumentText t(pdf);
            if (t.GetText(page, 2, true) != "pagina " + std::to_string(page) + " de texto\r\n") ++wrong;
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(DocumentTextTest, OcrRunPastItsTimeLimitIsKilledAndGivesNoText) {
    // Stand-ins that hang, with the limit cut to a fifth of a second (a
    // second where a first run must end within it):
    // - before writing anything;
    // - after writing a first output, on the turned retry (the first output
    //   does not count either);
    // - Lumetra, with a child of its own in its process group.
    const struct {
        const char* name;
        std::string pdf2Body, lumetraBody;
        bool forceLumetra;
        size_t calls;
        int64_t limitMs;
        const char* limitText;
    } cases[] = {
        {"hangs at once", "sleep 30", "", false, 1, 200, "0,2"},
        {"hangs on the turned retry",
         std::string("[ $ROTATED = yes ] && sleep 30; printf '") + kGarbledUtf8 + "' > \"$OUT\"", "", false, 2,
         1000, "1"},
        {"Lumetra hangs with a child", "", "sleep 30 & echo $! > '" + dir.File("child.pid") + "'; wait", true, 1,
         200, "0,2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir.File("calls.log"));
        fs::remove(progDir + "Lumetra");
        WriteFake("pdf2txtocr", c.pdf2Body);
        if (!c.lumetraBody.empty()) WriteFake("Lumetra", c.lumetraBody);
        TDocumentText t(pdf);
        t.OcrTimeLimitMs = c.limitMs;
        t.ForceLumetra = c.forceLumetra;
        t.OcrText = "earlier";
        std::vector<std::string> logged;
        t.OnLogError = [&](const std::string& m) { logged.push_back(m); };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(t.GetText(1, 2, true), "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(t.OcrText, "earlier");   // as when a program writes nothing
        EXPECT_EQ(Calls().size(), c.calls);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("tempo limite de " + std::string(c.limitText) + " s"), std::string::npos)
            << logged[0];
        EXPECT_NE(logged[0].find(c.forceLumetra ? "Lumetra" : "pdf2txtocr"), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find("página 1 de " + pdf), std::string::npos) << logged[0];
    }
    // The hung Lumetra's own child went with it.
    std::ifstream f(dir.File("child.pid"));
    int child = 0;
    ASSERT_TRUE(f >> child);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string text;
        ended = !std::getline(stat, text) || text.find(") Z") != std::string::npos;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);

    // A run that ends within the limit is read as ever.
    WriteFake("pdf2txtocr", std::string("printf '") + kGoodUtf8 + "' > \"$OUT\"");
    TDocumentText t(pdf);
    t.OcrTimeLimitMs = 10000;
    EXPECT_EQ(t.GetText(1, 2, true), kGoodAnsi);
    EXPECT_EQ(TDocumentText(pdf).OcrTimeLimitMs, 60000);   // the default
}

// At the program's end the OCR run under way is ended at once: the page
// gets no text (not what the run had written so far) and no time-limit
// error is reported.
TEST_F(DocumentTextTest, OcrRunEndedByTheProgramsEndGivesNoText) {
    WriteFake("pdf2txtocr", std::string("printf '") + kGoodUtf8 + "' > \"$OUT\"; sleep 30");
    TDocumentText t(pdf);
    std::vector<std::string> logged;
    t.OnLogError = [&](const std::string& m) { logged.push_back(m); };
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        StopProgramRuns(true);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.GetText(1, 2, true), "");
    stopper.join();
    StopProgramRuns(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(t.OcrText, "");
    EXPECT_TRUE(logged.empty()) << logged[0];
}

TEST_F(DocumentTextTest, PlainAndTurnedRunsOfAPageShareOneTimeBudget) {
    // Each run takes a second and reads garbled text, so the page is read
    // again turned: within a budget of 1.5 s for the page, the turned run
    // has half a second left and is killed; the page gives no text.
    WriteFake("pdf2txtocr", std::string("sleep 1; printf '") + kGarbledUtf8 + "' > \"$OUT\"");
    TDocumentText t(pdf);
    t.OcrTimeLimitMs = 1500;
    t.OcrText = "earlier";
    std::vector<std::string> logged;
    t.OnLogError = [&](const std::string& m) { logged.push_back(m); };
    EXPECT_EQ(t.GetText(1, 2, true), "");
    EXPECT_EQ(t.OcrText, "earlier");
    EXPECT_EQ(Calls().size(), 2u);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("tempo limite de 1,5 s"), std::string::npos) << logged[0];

    // With time for both, the turned reading is the page's text.
    fs::remove(dir.File("calls.log"));
    t.OcrTimeLimitMs = 30000;
    EXPECT_EQ(t.GetText(1, 2, true), kGarbledAnsi);
    EXPECT_EQ(Calls().size(), 2u);
}

// The budget is the document's: once a run has spent it, the runs asked for
// other pages (the classifier's last page, say) start no program at all.
TEST_F(DocumentTextTest, RunsAfterTheBudgetIsSpentDoNotStart) {
    WriteFake("pdf2txtocr", "sleep 30");
    TDocumentText t(pdf);
    t.OcrTimeLimitMs = 300;
    std::vector<std::string> logged;
    t.OnLogError = [&](const std::string& m) { logged.push_back(m); };
    EXPECT_EQ(t.GetText(1, 2, true), "");
    WriteFake("pdf2txtocr", std::string("printf '") + kGoodUtf8 + "' > \"$OUT\"");
    EXPECT_EQ(t.GetText(3, 2, false), "");
    EXPECT_EQ(Calls().size(), 1u);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[1].find("pdf2txtocr não iniciado: o tempo limite de 0,3 s do documento se esgotou (página 3 de "),
              std::string::npos)
        << logged[1];

    // A new budget (the engine starts one per recognition) runs them again.
    t.RestartOcrBudget();
    EXPECT_EQ(t.GetText(3, 2, false), kGoodAnsi);
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(DocumentTextTest, PageRefusedOrRunOutOfMemoryGivesNoText) {
    // Stand-ins that end as the OCR programs do when a page is refused for
    // its size, when they run out of memory within their limit, or when the
    // limit kills them; each after writing an output that must not count,
    // on the first run or on the turned retry.
    const std::string garbled = std::string("printf '") + kGarbledUtf8 + "' > \"$OUT\"; ";
    const struct {
        const char* name;
        std::string body;
        size_t calls;
        const char* logged;
    } cases[] = {
        {"page too large", garbled + "exit 5", 1, "maior que 14400 pontos de lado"},
        {"out of memory", garbled + "exit 6", 1, "excedeu o limite de memória de 300 MB"},
        {"aborted", garbled + "kill -ABRT $$", 1, "encerrado pelo sinal 6, com limite de memória de 300 MB"},
        {"turned retry killed", garbled + "[ $ROTATED = yes ] && kill -SEGV $$; exit 0", 2, "pelo sinal 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir.File("calls.log"));
        WriteFake("pdf2txtocr", c.body);
        TDocumentText t(pdf);
        t.OcrMemoryLimitBytes = uint64_t{300} << 20;
        t.OcrText = "earlier";
        std::vector<std::string> logged;
        t.OnLogError = [&](const std::string& m) { logged.push_back(m); };
        EXPECT_EQ(t.GetText(1, 2, true), "");
        EXPECT_EQ(t.OcrText, "earlier");   // as when a program writes nothing
        EXPECT_EQ(Calls().size(), c.calls);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(c.logged), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find("página 1 de " + pdf + "); página sem texto."), std::string::npos) << logged[0];
    }

    // Each run has the limit as its own address space.
    WriteFake("pdf2txtocr", "ulimit -v > \"$OUT\"");
    TDocumentText t(pdf);
    t.OcrMemoryLimitBytes = uint64_t{300} << 20;
    EXPECT_EQ(t.GetText(1, 2, true), AddressSpaceLimitsApply() ? "307200\r\n" : "unlimited\r\n");
    EXPECT_EQ(TDocumentText(pdf).OcrMemoryLimitBytes, uint64_t{1} << 30);   // the default
}

TEST_F(DocumentTextTest, DebugDumpHoldsStoredTextAndExtra) {
    WriteFake("pdf2txtocr", std::string("printf '") + kGoodUtf8 + "' > \"$OUT\"");
    DebugText t(pdf);
    t.ExtraText = "EXTRA";
    auto dumps = [&](const std::string& prefix) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(progDir)) {
            std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) == 0) found.push_back(e.path().string());
        }
        return found;
    };
    std::string text = t.GetText(1, 1, true);
    auto textDumps = dumps("(_Text)qel");
    ASSERT_EQ(textDumps.size(), 1u);
    EXPECT_EQ(fs::path(textDumps[0]).extension(), ".txt");
    EXPECT_EQ(ReadAll(textDumps[0]), text + "EXTRA\r\n");

    // a page fetched without storing dumps the stored fields
    t.OcrText = "stored ocr\r\n";
    t.GetText(2, 2, false);
    auto ocrDumps = dumps("(_OCR)qel");
    ASSERT_EQ(ocrDumps.size(), 1u);
    EXPECT_EQ(ReadAll(ocrDumps[0]), "stored ocr\r\nEXTRA\r\n");

    // an empty result writes no dump
    DebugText empty(dir.File("missing.pdf"));
    EXPECT_EQ(empty.GetText(1, 1, true), "");
    EXPECT_EQ(dumps("(_Text)").size(), 1u);
}

TEST_F(DocumentTextTest, DebugDumpFailureIsLoggedNotRaised) {
    DebugText t(pdf);
    std::vector<std::string> logged;
    t.OnLogError = [&](const std::string& m) { logged.push_back(m); };
    SetProgramFolder(dir.File("no/such/folder/"));
    std::string text;
    EXPECT_NO_THROW(text = t.GetText(1, 1, true));
    EXPECT_NE(text.find("PAGINA UM"), std::string::npos);
    EXPECT_EQ(logged.size(), 1u);
}

TEST_F(DocumentTextTest, RealOcrOfAScannedPage) {
    const std::string scan = dir.File("scan.pdf");
    TTestPdfPage page;
    page.Width = 420;
    page.Height = 200;
    page.ImageOnly = true;
    page.Texts = {{20, 140, 18, "RECIBO DE ENTREGA"}, {20, 90, 14, "Declaração de débitos"}};
    WriteTestPdf(scan, {page});
    SetProgramFolder(OCR_PROGRAM_DIR);
    TDocumentText t(scan);
    EXPECT_EQ(t.GetText(1, 1, true), "");
    const std::string text = t.GetText(1, 2, true);
    EXPECT_NE(text.find("RECIBO DE ENTREGA"), std::string::npos) << text;
    EXPECT_NE(text.find("Declaração de débitos"), std::string::npos) << text;
    EXPECT_EQ(t.OcrEngine, oePdf2TxtOcr);
}
