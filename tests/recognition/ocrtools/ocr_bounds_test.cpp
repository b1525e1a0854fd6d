// Pages the OCR programs must not draw: larger than the page text accepts
// (a hostile media box), on their own and through the diagnostic driver.
#include "FederalSamples.h"
#include "HostilePdfs.h"
#include "KivText.h"
#include "KivUtils.h"
#include "TestPdf.h"
#include "pagetext/DocumentText.h"
#include "pagetext/PDFTextFunnel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kGigabyte = uint64_t{1} << 30;

// Runs a program as the engine does, under a gigabyte of address space and
// a minute, its output and errors in files: a page drawn in full would
// end it there instead of taking the machine.
TRunResult RunBounded(std::vector<std::string> argv, const std::string& out, const std::string& err) {
    argv.insert(argv.begin(), {"-c", "err=\"$1\"; shift; exec \"$@\" > \"$0\" 2> \"$err\"", out, err});
    return RunAndWaitLimited("sh", argv, "", {"OMP_THREAD_LIMIT=1"}, 60000, kGigabyte);
}

}  // namespace

TEST(OcrBounds, PagesLargerThanThePageTextAcceptsAreNotRead) {
    TTestTempDir dir;
    const double side = TPDFTextFunnel::kMaxPageSide;
    auto strip = [](double width, double height) {
        TTestPdfPage p;
        p.Width = width;
        p.Height = height;
        return p;
    };
    TTestPdfPage normal;
    normal.Texts = {{50, 700, 14, "RECIBO DE ENTREGA"}};
    WriteTestPdf(dir.File("strips.pdf"), {strip(side, 10), strip(10, side), strip(side + 1, 10), strip(10, side + 1)});
    WriteTestPdf(dir.File("huge-then-normal.pdf"), {strip(side + 1, 842), normal});
    WriteMediaBoxMutatedGuide(dir.File("guide.pdf"));
    const std::string txt = dir.File("out.txt"), err = dir.File("err.txt");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* text;   // a word the output holds; empty: the output is empty
    } cases[] = {
        {"as wide as accepted", {PDF2TXTOCR, "-firstpage", "1", "-lastpage", "1", dir.File("strips.pdf"), txt}, 0, ""},
        {"as tall as accepted", {PDF2TXTOCR, "-firstpage", "2", "-lastpage", "2", dir.File("strips.pdf"), txt}, 0, ""},
        {"a point wider", {PDF2TXTOCR, "-firstpage", "3", "-lastpage", "3", dir.File("strips.pdf"), txt},
         kOcrExitPageTooLarge, ""},
        {"a point taller, turned", {PDF2TXTOCR, "-firstpage", "4", "-lastpage", "4", "-rotate", "90",
                                    dir.File("strips.pdf"), txt}, kOcrExitPageTooLarge, ""},
        {"the mutated guide", {PDF2TXTOCR, "-firstpage", "1", "-lastpage", "1", dir.File("guide.pdf"), txt},
         kOcrExitPageTooLarge, ""},
        {"the mutated guide, second program", {LUMETRA, "-page", "1", "-pdf", dir.File("guide.pdf"), "-txt", txt},
         kOcrExitPageTooLarge, ""},
        {"the page after a refused one is read", {PDF2TXTOCR, dir.File("huge-then-normal.pdf"), txt},
         kOcrExitPageTooLarge, "RECIBO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(txt);
        const TRunResult r = RunBounded(c.args, dir.File("stdout.txt"), err);
        EXPECT_FALSE(r.TimedOut);
        EXPECT_EQ(r.ExitCode, c.code) << ReadTestFile(err);
        const std::string text = Trim(ReadTestFile(txt));
        if (*c.text)
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
    }
}

// The guide's page goes to OCR (it is no declaration) beside documents read
// from their text layer, in one run of the driver: the page is refused and
// said so, and the run goes on to the next files.
TEST(OcrBounds, RecognizeTakesTheMutatedGuideBesideGoodDocuments) {
    TTestTempDir dir;
    const std::string folder = dir.File("docs");
    std::filesystem::create_directories(folder);
    WriteMediaBoxMutatedGuide(folder + "/guia.pdf");
    std::map<std::string, int> kinds = {{folder + "/guia.pdf", 0}};
    for (size_t i = 0; i < 3; ++i) {
        const TFederalSample& s = FederalSamples()[i];
        WriteTestPdf(folder + "/" + s.Name + ".pdf", s.Pages);
        kinds[folder + "/" + s.Name + ".pdf"] = s.Kind;
    }
    const std::string out = dir.File("out.txt"), err = dir.File("err.txt");
    const TRunResult r = RunBounded({RECOGNIZE, folder}, out, err);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(r.ExitCode, 0);

    // Lines: file, kind, ..., text source, OCR engine, milliseconds.
    std::istringstream lines(ReadTestFile(out));
    std::map<std::string, std::vector<std::string>> byFile;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string field; std::getline(ss, field, '\t');) f.push_back(field);
        if (f.size() > 3) byFile[f[0]] = f;
    }
    ASSERT_EQ(byFile.size(), kinds.size()) << ReadTestFile(out);
    for (const auto& [file, kind] : kinds) {
        const std::vector<std::string>& f = byFile[file];
        EXPECT_EQ(f[1], std::to_string(kind)) << file;
        EXPECT_EQ(f[f.size() - 3], kind == 0 ? "2" : "1") << file;   // the guide went to OCR
    }
    EXPECT_NE(ReadTestFile(err).find("maior que 14400 pontos de lado (página 1 de " + folder + "/guia.pdf)"),
              std::string::npos)
        << ReadTestFile(err);
}
