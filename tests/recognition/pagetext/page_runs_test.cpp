// The runs that a page draws, as the page renderer hands them to the layout,
// and the page text they give: one run per string shown, blanks inside a
// string kept, TJ adjustments moving the next run, every kind of font, turned
// pages, rotated and invisible text. Expected lines are worked out by hand
// from the layout rules (Courier: 6 points a glyph at 10 points).
#include "TestPdf.h"
#include "pagetext/PageText.h"
#include "pdf/WkPdfDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
std::u16string Blanks(int n) { return std::u16string(n, u' '); }

struct TDrawnPage {
    std::vector<TPdfTextRun> Runs;
    std::u16string Text;
    TPdfPageSize Size;
};

TDrawnPage Draw(const TTestPdfPage& page) {
    TTestTempDir dir;
    const std::string pdf = dir.File("page.pdf");
    WriteTestPdf(pdf, {page});
    TWkPdfDocument doc;
    TDrawnPage out;
    if (!doc.LoadFromFile(pdf) || !doc.SelectPage(1)) {
        ADD_FAILURE() << "cannot open the generated page";
        return out;
    }
    out.Runs = doc.PageTextRuns();
    out.Text = LayoutPageText(doc);
    out.Size = doc.PageSize();
    return out;
}

std::vector<std::u16string> NonEmptyLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t p; (p = text.find(u"\r\n", start)) != std::u16string::npos; start = p + 2)
        if (p > start) lines.push_back(text.substr(start, p - start));
    return lines;
}

// A content stream drawing one string at (x, y) with the given font operators.
std::string Show(const std::string& font, double x, double y, const std::string& string) {
    return "BT /" + font + " 10 Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm " + string +
           " Tj ET\n";
}

}  // namespace

TEST(PageRuns, WholeLineRunsKeepTheirBlanks) {
    // One Tj per line, Courier 10 pt at x = 50: column 10, the string from
    // cell 11 on, exactly as drawn.
    const std::vector<std::string> lines = {"Entrega da  DCTF", "A   B    C", "CNPJ:  12.345.678/0001-95",
                                            "Multa  de mora     0,33%"};
    TTestPdfPage page;
    double y = 790;
    for (const std::string& l : lines) {
        page.Texts.push_back({50, y, 10, l, "F2"});
        y -= 16;
    }
    const TDrawnPage drawn = Draw(page);
    ASSERT_EQ(drawn.Runs.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(drawn.Runs[i].Text, U(lines[i])) << "one run per string";
    const std::vector<std::u16string> out = NonEmptyLines(drawn.Text);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(out[i], Blanks(11) + U(lines[i]));
}

TEST(PageRuns, RunCarriesItsGeometryFontAndColour) {
    TTestPdfPage page;
    page.Content = "BT 0.2 0.4 0.6 rg /F2 10 Tf 2 0 0 2 50 700 Tm (AB C) Tj ET\n";
    const TDrawnPage drawn = Draw(page);
    ASSERT_EQ(drawn.Runs.size(), 1u);
    const TPdfTextRun& r = drawn.Runs[0];
    EXPECT_EQ(r.Text, u"AB C");
    EXPECT_DOUBLE_EQ(r.X, 0);
    EXPECT_NEAR(r.Width, 24, 1e-9);            // four glyphs of 6 in text space
    const std::vector<double> charX = {0, 6, 12, 18};
    ASSERT_EQ(r.CharX.size(), charX.size());
    for (size_t i = 0; i < charX.size(); ++i) EXPECT_NEAR(r.CharX[i], charX[i], 1e-9);
    EXPECT_LT(r.Y, 0) << "the bottom is the descent below the baseline";
    EXPECT_GT(r.Y, -3);
    EXPECT_GT(r.Height, 7);
    EXPECT_LT(r.Height, 12);
    const double m[6] = {2, 0, 0, 2, 50, 700};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(r.Matrix[i], m[i], 1e-9) << i;
    EXPECT_NEAR(r.FontSize, 20, 1e-9) << "the size on the page, matrix included";
    EXPECT_EQ(r.FontName, "Courier");
    EXPECT_EQ(r.Color, 0x336699u);
    EXPECT_TRUE(r.MayJoin);
}

TEST(PageRuns, TextOperatorsGiveOneRunPerString) {
    const struct {
        const char* name;
        std::string content;
        std::vector<std::string> runs;   // texts in drawing order
        std::vector<double> starts;      // their start x in text space
        std::u16string line;             // the page's only text line
    } cases[] = {
        {"TJ: adjustments move the next run; a small kern joins without a blank, a wide one splits blocks",
         "BT /F2 10 Tf 1 0 0 1 50 700 Tm [(Entr) 20 (ega) -1000 (DCTF) 500 (X)] TJ ET\n",
         {"Entr", "ega", "DCTF", "X"},
         {0, 23.8, 51.8, 70.8},
         // Entrega ends at 50 + 41.8; DCTF starts 10 later (not < K): two
         // blocks, DCTF at column Near(101.8 / 5) = 20. X starts inside
         // DCTF's box on its baseline: joined without a blank.
         Blanks(11) + u"Entrega" + Blanks(3) + u"DCTFX"},
        {"one character per Tj joins into one block",
         "BT /F2 10 Tf 50 700 Td (A) Tj (B) Tj ( ) Tj (C) Tj ET\n",
         {"A", "B", " ", "C"},
         {50, 56, 62, 68},  // Td moves within the text matrix's space
         Blanks(11) + u"AB C"},
        {"several fonts on one line: Helvetica label, Courier value",
         "BT /F1 10 Tf 1 0 0 1 50 700 Tm (Valor:) Tj /F2 10 Tf ( 1.234,56) Tj ET\n",
         {"Valor:", " 1.234,56"},
         {0, -1},
         Blanks(11) + u"Valor: 1.234,56"},
        {"an empty string is no run", "BT /F2 10 Tf 1 0 0 1 50 700 Tm () Tj (A) Tj ET\n", {"A"}, {0},
         Blanks(11) + u"A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestPdfPage page;
        page.Content = c.content;
        const TDrawnPage drawn = Draw(page);
        ASSERT_EQ(drawn.Runs.size(), c.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(drawn.Runs[i].Text, U(c.runs[i]));
            if (c.starts[i] >= 0) EXPECT_NEAR(drawn.Runs[i].X, c.starts[i], 1e-6) << i;
        }
        const std::vector<std::u16string> out = NonEmptyLines(drawn.Text);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], c.line);
    }
}

TEST(PageRuns, QuoteOperatorsStartNewLines) {
    // ' and " move to the next line, then show their string as one run.
    TTestPdfPage page;
    page.Content = "BT /F2 10 Tf 12 TL 50 712 Td (UM) Tj (DOIS) ' 3 1 (TRES) \" ET\n";
    const TDrawnPage drawn = Draw(page);
    ASSERT_EQ(drawn.Runs.size(), 3u);
    EXPECT_EQ(drawn.Runs[2].Text, u"TRES");
    const std::vector<std::u16string> out = NonEmptyLines(drawn.Text);
    EXPECT_EQ(out, (std::vector<std::u16string>{Blanks(11) + u"UM", Blanks(11) + u"DOIS", Blanks(11) + u"TRES"}));
}

TEST(PageRuns, EveryKindOfFontGivesItsCharacters) {
    const struct {
        const char* name;
        std::string content;
        std::string text;
        double fontSize;
    } cases[] = {
        {"composite font (Type0, two-byte codes)", Show("F3", 50, 700, TestPdfHex16("A   B    C")), "A   B    C", 10},
        {"Type 3 font", Show("F4", 50, 700, "(A   B    C)"), "A   B    C", 10},
        {"simple font", Show("F2", 50, 700, "(A   B    C)"), "A   B    C", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestPdfPage page;
        page.Content = c.content;
        const TDrawnPage drawn = Draw(page);
        ASSERT_EQ(drawn.Runs.size(), 1u);
        EXPECT_EQ(drawn.Runs[0].Text, U(c.text));
        EXPECT_NEAR(drawn.Runs[0].Width, 60, 1e-6) << "ten glyphs 600 units wide";
        EXPECT_NEAR(drawn.Runs[0].FontSize, c.fontSize, 1e-6);
        const std::vector<std::u16string> out = NonEmptyLines(drawn.Text);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], Blanks(11) + U(c.text));
    }
}

TEST(PageRuns, Type3FontIsLaidOutAtTheSizeItIsDrawn) {
    // A Type 3 font drawn at 10 points is 10-point text (K = 10) whatever box
    // its maker declared; the box only gives the glyphs' height. ABC from
    // x = 50 ends at 68 (glyphs 6 points wide).
    // - a generous box, 2.5 em tall: DEF 20 points on, at 88, is K or more
    //   away, a block of its own chained after ABC: column Near(88 / 5) =
    //   18, so five blanks after ABC's last cell, 13;
    // - a small box, 0.7 em tall: DEF 8 points on, at 76, is less than K
    //   (and more than 0.15 K) away: joined with one blank.
    const struct {
        const char* name;
        std::string box;
        double defX;
        std::u16string line;
    } cases[] = {
        {"generous box", "0 -500 1000 2000", 88, Blanks(11) + u"ABC" + Blanks(5) + u"DEF"},
        {"small box", "0 0 600 700", 76, Blanks(11) + u"ABC DEF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestPdfPage page;
        page.Type3FontBBox = c.box;
        page.Content = Show("F4", 50, 700, "(ABC)") + Show("F4", c.defX, 700, "(DEF)");
        const TDrawnPage drawn = Draw(page);
        ASSERT_EQ(drawn.Runs.size(), 2u);
        for (const TPdfTextRun& r : drawn.Runs) EXPECT_NEAR(r.FontSize, 10, 1e-9);
        EXPECT_EQ(NonEmptyLines(drawn.Text), std::vector<std::u16string>{c.line});
    }
}

TEST(PageRuns, InvisibleTextIsLaidOut) {
    // Render mode 3, the hidden text layer of a page scanned and read elsewhere.
    TTestPdfPage page;
    page.Content = "BT 3 Tr /F2 10 Tf 1 0 0 1 50 700 Tm (TEXTO  OCULTO) Tj ET\n";
    const std::vector<std::u16string> out = NonEmptyLines(Draw(page).Text);
    EXPECT_EQ(out, std::vector<std::u16string>{Blanks(11) + u"TEXTO  OCULTO"});
}

TEST(PageRuns, TurnedPageIsLaidOutInItsDisplayedFrame) {
    // A landscape page stored as a 300 x 600 portrait turned by /Rotate 90,
    // its content drawn upright for the reader (the usual way): laid out like
    // an upright 600 x 300 page, whose grid has Trunc(600 / 5) x 4 cells.
    TTestPdfPage page;
    page.Width = 300;
    page.Height = 600;
    page.Rotate = 90;
    page.Content = "q 0 1 -1 0 300 0 cm\n" + Show("F2", 50, 250, "(Periodo:  01/2024)") +
                   Show("F2", 450, 250, "(Total  9,99)") + "Q\n";
    const TDrawnPage drawn = Draw(page);
    EXPECT_EQ(drawn.Size.Width, 600);
    EXPECT_EQ(drawn.Size.Height, 300);
    ASSERT_EQ(drawn.Runs.size(), 2u);
    // Upright on the displayed page: x grows along the line, y stays.
    EXPECT_NEAR(drawn.Runs[0].Matrix[0], 1, 1e-9);
    EXPECT_NEAR(drawn.Runs[0].Matrix[1], 0, 1e-9);
    EXPECT_NEAR(drawn.Runs[0].Matrix[4], 50, 1e-9);
    EXPECT_NEAR(drawn.Runs[0].Matrix[5], 250, 1e-9);
    // Periodo... fills cells 11 to 27; Total, at column 90, starts in cell 91.
    const std::vector<std::u16string> out = NonEmptyLines(drawn.Text);
    EXPECT_EQ(out, std::vector<std::u16string>{Blanks(11) + u"Periodo:  01/2024" + Blanks(63) + u"Total  9,99"});
}

TEST(PageRuns, RotatedTextIsPlacedByItsMatrix) {
    // Text running upward from (200, 300): the box spans x 194..202 and
    // y 300..348 on the page, so top 494, bottom 542, left 202: line
    // Near(494 / 8) = 62 after 60 empty lines, column Near(202 / 5) = 40.
    TTestPdfPage page;
    page.Content = "BT /F2 10 Tf 0 1 -1 0 200 300 Tm (VERTICAL) Tj ET\n";
    const TDrawnPage drawn = Draw(page);
    ASSERT_EQ(drawn.Runs.size(), 1u);
    const double m[6] = {0, 1, -1, 0, 200, 300};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(drawn.Runs[0].Matrix[i], m[i], 1e-9) << i;
    std::u16string expected;
    for (int i = 0; i < 60; ++i) expected += u"\r\n";
    expected += Blanks(41) + u"VERTICAL\r\n";
    EXPECT_EQ(drawn.Text, expected);
}

TEST(PageRuns, DocumentsOnManyThreadsShareTheGlobalsSafely) {
    // The agent reads several files at once; poppler's globals are set up
    // once and shared by every document.
    TTestTempDir dir;
    const std::string pdf = dir.File("page.pdf");
    TTestPdfPage page;
    page.Texts = {{50, 790, 10, "CNPJ:  12.345.678/0001-95", "F2"}, {300, 790, 10, "Período: 01/2024"}};
    page.Content = Show("F3", 50, 700, TestPdfHex16("A   B")) + Show("F4", 50, 680, "(TIPO  III)");
    WriteTestPdf(pdf, {page});
    auto text = [&pdf] {
        TWkPdfDocument doc;
        return doc.LoadFromFile(pdf) && doc.SelectPage(1) ? LayoutPageText(doc) : std::u16string();
    };
    const std::u16string expected = text();
    ASSERT_NE(expected.find(u"TIPO  III"), std::u16string::npos);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) mismatches += text() != expected;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}
