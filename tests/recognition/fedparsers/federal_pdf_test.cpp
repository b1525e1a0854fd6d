// Generated text-layer PDFs of the federal declarations through the whole
// engine (page-text layout, classifier and parse routine together), and the
// diagnostic command on a folder of them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "EngineRecord.h"
#include "FakePageSource.h"
#include "FederalSamples.h"
#include "KivUtils.h"
#include "TestPdf.h"
#include "TestTempDir.h"
#include "engine/Reconhecimento.h"

namespace {

TEST(FederalPdfs, EachSampleIsRecognisedFromItsTextLayer) {
    TTestTempDir dir;
    const std::vector<std::string> paths = WriteFederalSamples(dir.Path());
    const auto& samples = FederalSamples();
    ASSERT_EQ(samples.size(), 16u);
    for (size_t i = 0; i < samples.size(); ++i) {
        const TFederalSample& s = samples[i];
        SCOPED_TRACE(s.Name);
        std::mutex lock;
        ExpectRecordFromTextLayer(paths[i], ooDeclarations, {s.Kind, s.Documento, s.Periodo, s.Descricao}, &lock);
        EXPECT_TRUE(lock.try_lock()) << "the lock is left after every use";
        lock.unlock();
    }
}

// The samples set in Courier (every glyph 0.6 of the size wide), each line
// either drawn as one string or word by word, every word a string of its own
// placed where the whole line would have it.
std::vector<TTestPdfPage> InCourier(const std::vector<TTestPdfPage>& pages, bool wordByWord) {
    std::vector<TTestPdfPage> out = pages;
    for (TTestPdfPage& page : out) {
        std::vector<TTestPdfText> texts;
        for (TTestPdfText t : page.Texts) {
            t.Font = "F2";
            if (!wordByWord) {
                texts.push_back(t);
                continue;
            }
            for (size_t start = 0; start < t.Text.size();) {
                size_t end = t.Text.find(' ', start);
                if (end == std::string::npos) end = t.Text.size();
                if (end > start)
                    texts.push_back({t.X + 0.6 * t.Size * static_cast<double>(start), t.Y, t.Size,
                                     t.Text.substr(start, end - start), "F2"});
                start = end + 1;
            }
        }
        page.Texts = texts;
    }
    return out;
}

TEST(FederalPdfs, WholeLineRunsAndTheirWordByWordTwinsGiveTheSameRecord) {
    TTestTempDir dir;
    for (const TFederalSample& s : FederalSamples()) {
        SCOPED_TRACE(s.Name);
        for (bool wordByWord : {false, true}) {
            SCOPED_TRACE(wordByWord ? "word by word" : "whole lines");
            const std::string path = dir.File(s.Name + (wordByWord ? "_words.pdf" : "_lines.pdf"));
            WriteTestPdf(path, InCourier(s.Pages, wordByWord));
            ExpectRecordFromTextLayer(path, ooDeclarations, {s.Kind, s.Documento, s.Periodo, s.Descricao});
        }
    }
}

// A scan whose text layer is empty: the OCR reading of the sample's page 1
// with its CNPJ written as `cnpj`.
std::string OcrPageWithCnpj(const TFederalSample& s, const std::string& cnpj) {
    std::string text;
    for (const TTestPdfText& t : s.Pages[0].Texts) text += t.Text + "\r\n";
    const std::string printed = "11.222.333/0001-81";
    const size_t at = text.find(printed);
    return at == std::string::npos ? std::string() : text.replace(at, printed.size(), cnpj);
}

// The separators of a CNPJ misread by OCR, its digits right: the number is
// the document's taxpayer, given with its printed punctuation. A reading
// whose digits fail the check, or a text layer's own punctuation, is left as
// it was.
TEST(FederalPdfs, OcrCnpjWithMisreadSeparatorsIsGivenInItsStandardForm) {
    struct Case {
        const char* read;
        const char* expected;
    };
    const Case cases[] = {
        {"11.222,333/0001-81", "11.222.333/0001-81"},
        {"11.222.333000181", "11.222.333/0001-81"},
        {"11.222.333 0001-81", "11.222.333/0001-81"},
        {"11,222,333/0001,81", "11.222.333/0001-81"},
        {"11.222.333:0001-81", "11.222.333/0001-81"},
        {"11.222.333/0001-82", ""},
    };
    for (const TFederalSample& s : FederalSamples()) {
        if (s.Kind != 26 && s.Kind != 34 && s.Kind != 35) continue;
        ASSERT_EQ(s.Documento, "11.222.333/0001-81") << s.Name;
        for (const Case& c : cases) {
            SCOPED_TRACE(s.Name + " read as " + c.read);
            auto pages = std::make_shared<TFakePageSource>();
            pages->Ocr[1] = OcrPageWithCnpj(s, c.read);
            ASSERT_FALSE(pages->Ocr[1].empty());
            TReconhecimento e("/nonexistent/scan.pdf");
            e.PageSource = pages;
            e.SetOptions(ooDeclarations);
            e.Execute();
            EXPECT_EQ(e.Guia.TipoGuia, s.Kind);
            EXPECT_EQ(e.Guia.Documento, c.expected);
            EXPECT_EQ(IsoDate(e.Guia.Periodo), s.Periodo);
        }
        // the text layer's number is the document's own writing
        auto pages = std::make_shared<TFakePageSource>();
        pages->TextLayer[1] = OcrPageWithCnpj(s, "11.222,333/0001-81");
        TReconhecimento e("/nonexistent/doc.pdf");
        e.PageSource = pages;
        e.SetOptions(ooDeclarations);
        e.Execute();
        EXPECT_EQ(e.Guia.Documento, "11.222,333/0001-81") << s.Name;
    }
}

// The stamp and the number of this DSUP stand on its second page only.
TEST(FederalPdfs, DsupReadsItsFurtherPagesFromThePdf) {
    TTestTempDir dir;
    const TFederalSample* dsup = nullptr;
    for (const TFederalSample& s : FederalSamples())
        if (s.Kind == 29) dsup = &s;
    ASSERT_NE(dsup, nullptr);
    ASSERT_EQ(dsup->Pages.size(), 2u);

    const std::string onePage = dir.File("dsup_page1.PDF");
    WriteTestPdf(onePage, {dsup->Pages[0]});
    TReconhecimento e(onePage);
    e.SetOptions(ooDeclarations);
    e.Execute();
    EXPECT_EQ(e.Guia.TipoGuia, 29);
    EXPECT_EQ(e.Guia.Documento, "12345678000195");
    EXPECT_EQ(IsoDate(e.Guia.Periodo), "2024-04-10");
    EXPECT_EQ(e.Guia.Descricao, "");

    const std::string threePages = dir.File("dsup_three.pdf");
    WriteTestPdf(threePages, {dsup->Pages[0], TTestPdfPage{}, dsup->Pages[1]});
    TReconhecimento e3(threePages);
    e3.SetOptions(ooDeclarations);
    e3.Execute();
    EXPECT_EQ(e3.Guia.Descricao, dsup->Descricao);
}

TEST(FederalPdfs, DiagnosticCommandOnAFolder) {
    TTestTempDir dir, outDir;
    WriteFederalSamples(dir.Path());
    const std::string out = outDir.File("out.txt");
    ASSERT_EQ(RunAndWait("sh", {"-c", "exec \"$0\" \"$1\" > \"$2\"", RECOGNIZE_PROGRAM, dir.Path(), out}, ""), 0);
    std::ifstream in(out);
    std::map<std::string, std::vector<std::string>> byFile;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string f; std::getline(ss, f, '\t');) fields.push_back(f);
        ASSERT_GE(fields.size(), 5u) << line;
        byFile[fields[0]] = fields;
    }
    ASSERT_EQ(byFile.size(), FederalSamples().size());
    for (const TFederalSample& s : FederalSamples()) {
        const auto& f = byFile[dir.File(s.Name + ".pdf")];
        ASSERT_GE(f.size(), 5u) << s.Name;
        EXPECT_EQ(f[1], std::to_string(s.Kind)) << s.Name;
        EXPECT_EQ(f[2], KindNames[s.Kind]) << s.Name;
        EXPECT_EQ(f[3], s.Documento) << s.Name;
        EXPECT_EQ(f[4], s.Periodo) << s.Name;
    }
}

}  // namespace
