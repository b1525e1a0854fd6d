// Page text of generated PDFs: columns, lines and the document edge cases.
#include "TestPdf.h"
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
