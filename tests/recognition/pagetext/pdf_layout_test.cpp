// Page text of generated PDFs: columns, lines and the document edge cases.
#include "MemoryLimit.h"
#include "TestPdf.h"
#include "pagetext/PDFTextFunnel.h"
#include "pagetext/PageText.h"
#include "pdf/WkPdfDocument.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t p; (p = text.find(u"\r\n", start)) != std::u16string::npos; start = p + 2)
        lines.push_back(text.substr(start, p - start));
    EXPECT_EQ(start, text.size()) << "text must end with CR LF";
    return lines;
}

std::u16string PageText(const std::string& path, int page) {
    TWkPdfDocument doc;
    if (!doc.LoadFromFile(path)) return u"";
    doc.SelectPage(page);
    return LayoutPageText(doc);
}

// Column (0-based cell) where needle starts on the first line holding it, -1 if none.
int ColumnOf(const std::vector<std::u16string>& lines, const std::u16string& needle, int* lineNo = nullptr) {
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t p = lines[i].find(needle);
        if (p != std::u16string::npos) {
            if (lineNo) *lineNo = static_cast<int>(i);
            return static_cast<int>(p);
        }
    }
    return -1;
}

}  // namespace

TEST(PdfPageText, WordsKeepTheirColumnsAndLines) {
    TTestTempDir dir;
    const std::string pdf = dir.File("form.pdf");
    TTestPdfPage page;
    page.Texts = {
        {50, 800, 10, "CNPJ: 12.345.678/0001-90"},
        {300, 800, 10, "Período: 01/2024"},
        {50, 760, 10, "Total a pagar"},
        {400, 760, 10, "1.234,56"},
        {100, 700, 10, "(parênteses) e \\barra"},
    };
    WriteTestPdf(pdf, {page});
    const std::vector<std::u16string> lines = Lines(PageText(pdf, 1));
    ASSERT_FALSE(lines.empty());

    // A word whose left edge is at x lands at cell Near(x / 5) + 1.
    int l1 = -1, l2 = -1, l3 = -1, l4 = -1, l5 = -1;
    EXPECT_EQ(ColumnOf(lines, u"CNPJ: 12.345.678/0001-90", &l1), 11);
    EXPECT_EQ(ColumnOf(lines, u"Período: 01/2024", &l2), 61);
    EXPECT_EQ(ColumnOf(lines, u"Total a pagar", &l3), 11);
    EXPECT_EQ(ColumnOf(lines, u"1.234,56", &l4), 81);
    EXPECT_EQ(ColumnOf(lines, u"(parênteses) e \\barra", &l5), 21);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(l3, l4);
    // 40 points between baselines are line numbers 5 apart, written with
    // three empty lines between; 60 points (tops at 75 and 135) are lines
    // 9 and 17.
    EXPECT_EQ(l3 - l1, 4);
    EXPECT_EQ(l5 - l3, 7);
    for (const std::u16string& line : lines) {
        if (!line.empty()) {
            EXPECT_EQ(line[0], u' ') << "every written line starts with a blank";
        }
    }
}

TEST(PdfPageText, PagesAreSelectedByNumber) {
    TTestTempDir dir;
    const std::string pdf = dir.File("three.pdf");
    TTestPdfPage p1, p2, p3;
    p1.Texts = {{100, 700, 12, "PRIMEIRA"}};
    p2.Texts = {{100, 700, 12, "SEGUNDA"}};
    p3.Texts = {{100, 700, 12, "TERCEIRA"}};
    WriteTestPdf(pdf, {p1, p2, p3});
    TWkPdfDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(pdf));
    EXPECT_EQ(doc.PageCount(), 3);
    EXPECT_NE(PageText(pdf, 3).find(u"TERCEIRA"), std::u16string::npos);
    EXPECT_EQ(PageText(pdf, 3).find(u"PRIMEIRA"), std::u16string::npos);
    EXPECT_EQ(PageText(pdf, 4), u"");
    EXPECT_EQ(PageText(pdf, 0), u"");
}

TEST(PdfPageText, UnreadableDocumentsGiveNothing) {
    TTestTempDir dir;
    const std::string junk = dir.File("junk.pdf");
    std::ofstream(junk) << "%PDF-1.4\nthis is not a document\n";
    TWkPdfDocument doc;
    EXPECT_FALSE(doc.LoadFromFile(junk));
    EXPECT_EQ(doc.PageCount(), 0);
    EXPECT_FALSE(doc.SelectPage(1));
    EXPECT_EQ(LayoutPageText(doc), u"");
    EXPECT_FALSE(doc.LoadFromFile(dir.File("missing.pdf")));
}

TEST(PdfPageText, ScannedPageHasNoText) {
    TTestTempDir dir;
    const std::string pdf = dir.File("scan.pdf");
    TTestPdfPage page;
    page.Width = 400;
    page.Height = 200;
    page.ImageOnly = true;
    page.Texts = {{20, 150, 16, "DECLARACAO DE DEBITOS"}};
    WriteTestPdf(pdf, {page});
    TWkPdfDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(pdf));
    ASSERT_TRUE(doc.SelectPage(1));
    EXPECT_TRUE(doc.PageTextRuns().empty());
    TPdfGrayImage img;
    ASSERT_TRUE(doc.RenderPage(300, 0, img));
    EXPECT_EQ(img.Width, 1667);
    // some ink where the text was drawn
    int dark = 0;
    for (uint8_t px : img.Pixels) dark += px < 128;
    EXPECT_GT(dark, 1000);
}

TEST(PdfPageText, TurnedPageIsLaidOutAsDisplayed) {
    // A landscape page stored as portrait with /Rotate 90: the grid is as
    // wide as the displayed page, so text past the stored width stays.
    TTestTempDir dir;
    const std::string pdf = dir.File("turned.pdf");
    TTestPdfPage page;
    page.Width = 300;
    page.Height = 600;
    page.Rotate = 90;
    page.Texts = {{20, 100, 10, "TEXTO"}};
    WriteTestPdf(pdf, {page});
    TWkPdfDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(pdf));
    ASSERT_TRUE(doc.SelectPage(1));
    EXPECT_EQ(doc.PageSize().Width, 600);
    EXPECT_EQ(doc.PageSize().Height, 300);
    EXPECT_NE(LayoutPageText(doc).find(u"TEXTO"), std::u16string::npos);
}

TEST(PdfPageText, HostileMediaBoxesAndRotationsStayWithinAFewTimesANormalPage) {
    // A 1 KB PDF with an absurd media box made the page-text grid take
    // gigabytes. Each page is read in a child that may grow by 256 MB: far
    // more than a normal page needs (a few MB with the font), far less than
    // the grid of any of these boxes used to be.
    const std::string nines(400, '9');   // read as an infinite number
    const struct {
        const char* name;
        std::string mediaBox;
        int rotate;
        int text;   // 1: the words come out; 0: they lie off the grid or past the output; -1: either
    } cases[] = {
        {"normal", "", 0, 1},
        {"left edge at -2^31", "-2147483648 0 595 842", 0, 0},   // the words lie 2^31 points right
        {"2^32 wide", "0 0 4294967296 842", 0, 1},
        {"2^31 tall", "0 0 595 2147483648", 0, 0},   // 2^28 lines down: past the output's end
        {"infinitely wide", "0 0 " + nines + " 842", 0, 1},
        {"infinitely tall", "0 0 595 " + nines, 0, -1},  // where the words land depends on the reader's number
        {"corners swapped", "595 842 0 0", 0, 1},
        {"2^32 wide, turned a quarter", "0 0 4294967296 842", 90, -1},
        {"2^31 tall, turned a quarter", "0 0 595 2147483648", 270, -1},
        {"rotation -90", "", -90, -1},
        {"rotation 45", "", 45, 1},
        {"rotation 2^31 - 1", "", 2147483647, 1},
        {"rotation -2^31", "", -2147483647 - 1, 1},
        {"empty box", "0 0 0 0", 0, 1},
    };
    TTestTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = dir.File("hostile.pdf");
        TTestPdfPage page;
        page.MediaBox = c.mediaBox;
        page.Rotate = c.rotate;
        page.Texts = {{100, 700, 12, "CNPJ 12.345.678/0001-95"}, {100, 600, 12, "Total a pagar"}};
        WriteTestPdf(pdf, {page});
        const TLimitedRun run = RunWithAddressSpaceLimit(256u << 20, [&pdf, &c] {
            const std::u16string text = PageText(pdf, 1);
            const bool found = text.find(u"CNPJ 12.345.678/0001-95") != std::u16string::npos &&
                               text.find(u"Total a pagar") != std::u16string::npos;
            return (c.text < 0 || found == (c.text == 1)) && text.size() <= TPDFTextFunnel::kMaxOutput + 2;
        });
        EXPECT_TRUE(run.Passed) << run.Failure;
    }
}

// A few kilobytes of "q" operators that never close make poppler copy its
// graphics state for each one, and a content stream can hold more operators
// than a page could read in hours: the reading of the page stops, keeping
// the text drawn before, and such a page is not rendered for OCR.
TEST(PdfPageText, DeeplyNestedStatesAndEndlessContentAreCutShort) {
    TTestTempDir dir;
    const std::string pdf = dir.File("nested.pdf");
    TTestPdfPage page;
    page.Texts = {{100, 700, 12, "CNPJ 12.345.678/0001-95"}};
    page.Content.reserve(2000000);
    for (int i = 0; i < 1000000; ++i) page.Content += "q ";
    WriteTestPdf(pdf, {page});
    const TLimitedRun read = RunWithAddressSpaceLimit(256u << 20, [&pdf] {
        return PageText(pdf, 1).find(u"CNPJ 12.345.678/0001-95") != std::u16string::npos;
    });
    EXPECT_TRUE(read.Passed) << read.Failure;
    const TLimitedRun render = RunWithAddressSpaceLimit(256u << 20, [&pdf] {
        TWkPdfDocument doc;
        TPdfGrayImage image;
        return doc.LoadFromFile(pdf) && doc.SelectPage(1) && !doc.RenderPage(72, 0, image);
    });
    EXPECT_TRUE(render.Passed) << render.Failure;

    // Nesting as deep as the limit still reads and renders.
    page.Content.clear();
    for (int i = 0; i < TWkPdfDocument::kMaxStateDepth - 8; ++i) page.Content += "q ";
    page.Content += "BT /F1 12 Tf 100 600 Td (Total a pagar) Tj ET ";
    WriteTestPdf(pdf, {page});
    EXPECT_NE(PageText(pdf, 1).find(u"Total a pagar"), std::u16string::npos);
    TWkPdfDocument doc;
    TPdfGrayImage image;
    ASSERT_TRUE(doc.LoadFromFile(pdf) && doc.SelectPage(1));
    EXPECT_TRUE(doc.RenderPage(72, 0, image));

    // A page out of time keeps what it drew before the interpreter's first check.
    page.Content.clear();
    for (int i = 0; i < 1000; ++i) page.Content += "BT /F1 12 Tf 100 500 Td (x) Tj ET\n";
    WriteTestPdf(pdf, {page});
    ASSERT_TRUE(doc.LoadFromFile(pdf) && doc.SelectPage(1));
    EXPECT_EQ(doc.PageTextRuns().size(), 1001u);
    doc.SetPageTimeLimit(std::chrono::milliseconds(0));
    const std::vector<TPdfTextRun> runs = doc.PageTextRuns();
    EXPECT_GE(runs.size(), 1u);
    EXPECT_LT(runs.size(), 50u);
    EXPECT_FALSE(doc.RenderPage(72, 0, image));
}
