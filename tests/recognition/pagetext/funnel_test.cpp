// Layout of synthetic runs: the numeric cases of the character-grid layout.
#include "pagetext/PDFTextFunnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TPdfTextFunnelRun MakeRun(const std::string& text, double x, double y, double w, double h = 10, double k = 10) {
    TPdfTextFunnelRun r;
    r.Text = U(text);
    r.X = x;
    r.Y = y;
    r.Width = w;
    r.Height = h;
    r.FontSize = k;
    return r;
}

std::u16string Blanks(int n) { return std::u16string(n, u' '); }
std::u16string Empty(int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i) s += u"\r\n";
    return s;
}

}  // namespace

TEST(NearHalfEven, RoundsHalvesToEven) {
    const struct { double in; int64_t out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4, 2}, {2.6, 3}, {-2.6, -3}, {16.5, 16}, {7, 7}};
    for (const auto& c : cases) EXPECT_EQ(NearHalfEven(c.in), c.out) << c.in;
}

TEST(PDFTextFunnel, SingleRunLandsInItsColumnAfterEmptyLines) {
    // Left edge at 100 on a 595-point page: column 20, first character in
    // cell 21. Top = 842 - 710 = 132, line Near(16.5) = 16: 14 empty lines.
    const std::u16string expected = Empty(14) + Blanks(21) + u"ABC\r\n";
    {
        TPDFTextFunnel f(595, 842);
        f.AddRun(MakeRun("ABC", 100, 700, 20));
        EXPECT_EQ(f.Layout(), expected);
    }
    {   // the same run placed by its text matrix
        TPDFTextFunnel f(595, 842);
        TPdfTextFunnelRun r = MakeRun("ABC", 0, 0, 20);
        r.Matrix[4] = 100;
        r.Matrix[5] = 700;
        f.AddRun(r);
        EXPECT_EQ(f.Layout(), expected);
    }
    {   // a scaled matrix scales the box: 2 x (50, 350, 10 wide, 5 high)
        TPDFTextFunnel f(595, 842);
        TPdfTextFunnelRun r = MakeRun("ABC", 50, 350, 10, 5);
        r.Matrix[0] = r.Matrix[3] = 2;
        f.AddRun(r);
        EXPECT_EQ(f.Layout(), expected);
    }
}

TEST(PDFTextFunnel, EmptyPageGivesEmptyText) {
    TPDFTextFunnel f(595, 842);
    EXPECT_EQ(f.Layout(), u"");
}

TEST(PDFTextFunnel, RunsOnOneBaselineJoinByGap) {
    // K = 10: a gap under 1.5 joins without a blank, under 10 with one blank,
    // wider stays apart; a start inside the block on its baseline joins as
    // touching; a baseline 2 points off never joins by the second rule.
    const struct {
        double x2, y2;
        size_t blocks;
        const char16_t* firstText;
    } cases[] = {
        {121.4, 700, 1, u"ABCDEF"},
        {121.5, 700, 1, u"ABC DEF"},
        {129.9, 700, 1, u"ABC DEF"},
        {130.0, 700, 2, u"ABC"},
        {110.0, 700, 1, u"ABCDEF"},
        {125.0, 701.9, 1, u"ABC DEF"},
        {125.0, 702.0, 2, u"ABC"},
    };
    for (const auto& c : cases) {
        TPDFTextFunnel f(595, 842);
        f.AddRun(MakeRun("ABC", 100, 700, 20));
        f.AddRun(MakeRun("DEF", c.x2, c.y2, 20));
        ASSERT_EQ(f.Blocks().size(), c.blocks) << c.x2 << "," << c.y2;
        EXPECT_EQ(f.Blocks()[0].Text, c.firstText) << c.x2 << "," << c.y2;
    }
    // two separate blocks still share one output line
    TPDFTextFunnel f(595, 842);
    f.AddRun(MakeRun("ABC", 100, 700, 20));
    f.AddRun(MakeRun("DEF", 150, 700, 20));
    EXPECT_EQ(f.Layout(), Empty(14) + Blanks(21) + u"ABC" + Blanks(7) + u"DEF\r\n");
}

TEST(PDFTextFunnel, ForbiddenJoinStartsANewBlock) {
    TPDFTextFunnel f(595, 842);
    f.AddRun(MakeRun("ABC", 100, 700, 20));
    f.ForbidJoin();
    f.AddRun(MakeRun("DEF", 120, 700, 20));
    f.AddRun(MakeRun("GHI", 140, 700, 20));   // joining allowed again
    ASSERT_EQ(f.Blocks().size(), 2u);
    EXPECT_EQ(f.Blocks()[1].Text, u"DEFGHI");
}

TEST(PDFTextFunnel, TouchingColumnsKeepOneOrTwoBlanks) {
    // "ABCDEFGH" at 100..140 ends in cell 28; the next block's column would
    // overlap. Its height is 10, so a page gap up to 2 points leaves one
    // blank and a wider gap two.
    const struct { double left; std::u16string line; } cases[] = {
        {142, Blanks(21) + u"ABCDEFGH" + Blanks(1) + u"XY"},
        {143, Blanks(21) + u"ABCDEFGH" + Blanks(2) + u"XY"},
        {140, Blanks(21) + u"ABCDEFGH" + Blanks(1) + u"XY"},
    };
    for (const auto& c : cases) {
        TPDFTextFunnel f(595, 842);
        f.AddRun(MakeRun("ABCDEFGH", 100, 700, 40));
        f.ForbidJoin();
        f.AddRun(MakeRun("XY", c.left, 700, 10));
        EXPECT_EQ(f.Layout(), Empty(14) + c.line + u"\r\n") << c.left;
    }
}

TEST(PDFTextFunnel, VerticalGapsBecomeEmptyLines) {
    // tops 132 (line 16), 152 (line 19), 160 (line 20): the line after a
    // written one counts as current, so one empty line between the first
    // two and none between the last two.
    TPDFTextFunnel f(595, 842);
    f.AddRun(MakeRun("A", 100, 700, 5));
    f.AddRun(MakeRun("B", 100, 680, 5));
    f.AddRun(MakeRun("C", 100, 672, 5));
    EXPECT_EQ(f.Layout(), Empty(14) + Blanks(21) + u"A\r\n" + Empty(1) + Blanks(21) + u"B\r\n" + Blanks(21) +
                              u"C\r\n");
}

TEST(PDFTextFunnel, HeadsOnOneLineNumberFollowEachOther) {
    // A block that starts left of the end of the line's block cannot chain:
    // two heads with one line number give two lines, no empty line between.
    TPDFTextFunnel f(595, 842);
    f.AddRun(MakeRun("LONGTEXT", 100, 700, 60));
    f.ForbidJoin();
    f.AddRun(MakeRun("X", 110, 700, 5));
    EXPECT_EQ(f.Layout(), Empty(14) + Blanks(21) + u"LONGTEXT\r\n" + Blanks(23) + u"X\r\n");
}

// Text far below the page (a huge translation, or a page billions of points
// tall) keeps its order, after no more empty lines than the rows' last line
// (10000 points / 8 = 1250) gives, instead of billions of line breaks.
TEST(PDFTextFunnel, FarTextGetsNoMoreEmptyLinesThanTheRows) {
    const struct { const char* what; double pageHeight, topY, farY; } cases[] = {
        {"far below the page", 842, 742, -1e9},
        {"just past the last row", 842, 742, 842 - 10000 - 100},
        {"page 4294967296 points tall", 4294967296.0, 742, 700},
    };
    for (const auto& c : cases) {
        TPDFTextFunnel f(595, c.pageHeight);
        f.AddRun(MakeRun("TOP", 100, c.topY, 15));
        f.AddRun(MakeRun("FAR", 100, c.farY, 15));
        const std::u16string out = f.Layout();
        ASSERT_LT(out.size(), 2 * 1250 + 200u) << c.what;
        const size_t top = out.find(u"TOP"), far = out.find(u"FAR");
        ASSERT_NE(top, std::u16string::npos) << c.what;
        ASSERT_NE(far, std::u16string::npos) << c.what;
        EXPECT_LT(top, far) << c.what;
    }
}

TEST(PDFTextFunnel, TallBlockStartsNoLine) {
    {   // alone it is a line of its own
        TPDFTextFunnel f(595, 842);
        f.AddRun(MakeRun("TALL", 100, 500, 20, 200));
        EXPECT_EQ(f.Layout(), Empty(16) + Blanks(21) + u"TALL\r\n");   // top 142, line Near(17.75)=18
    }
    {   // it joins the line nearest to its centre
        TPDFTextFunnel f(595, 842);
        f.AddRun(MakeRun("ABC", 100, 700, 20));
        f.ForbidJoin();
        f.AddRun(MakeRun("TALL", 200, 600, 20, 200));
        EXPECT_EQ(f.Layout(), Empty(14) + Blanks(21) + u"ABC" + Blanks(17) + u"TALL\r\n");
    }
    {   // 175 points is not yet tall: it starts the line and ABC joins it
        TPDFTextFunnel f(595, 842);
        f.AddRun(MakeRun("BIG", 50, 600, 20, 175));
        f.ForbidJoin();
        f.AddRun(MakeRun("ABC", 100, 700, 20));
        std::u16string out = f.Layout();
        EXPECT_NE(out.find(u"BIG" + Blanks(7) + u"ABC\r\n"), std::u16string::npos);
    }
}

TEST(PDFTextFunnel, RowsOutsideTheTableAreNeverClaimed) {
    // Each case holds two blocks of 8 rows side by side. When the first can
    // claim more than 4 rows inside 0..9999 it starts a line and the second
    // chains onto it (one output line); otherwise both are heads (two lines).
    const struct { double pageHeight, bottomY; int lines; } cases[] = {
        {842, 838, 1},     // rows -4..4: 5 claimed
        {842, 840, 2},     // rows -6..2: 3 claimed
        {10100, 96, 2},    // rows 9996..10004: 4 claimed
        {10100, 98, 1},    // rows 9994..10002: 6 claimed
    };
    for (const auto& c : cases) {
        TPDFTextFunnel f(595, c.pageHeight);
        f.AddRun(MakeRun("AB", 100, c.bottomY, 10, 8));
        f.ForbidJoin();
        f.AddRun(MakeRun("CD", 200, c.bottomY, 10, 8));
        std::u16string out = f.Layout();
        int lines = 0;
        for (size_t p = 0; (p = out.find(u"\r\n", p)) != std::u16string::npos; p += 2)
            if (p > 0 && out[p - 1] != u'\n') ++lines;
        EXPECT_EQ(lines, c.lines) << c.pageHeight << "," << c.bottomY;
    }
}

TEST(PDFTextFunnel, GridWidthIsRoundedDownAndOverflowDropped) {
    // 599 points give 476 cells; a block from the left edge fills cells 1..475.
    TPDFTextFunnel f(599, 842);
    std::string longText(600, 'x');
    f.AddRun(MakeRun(longText, 0, 800, 590, 10));
    EXPECT_EQ(f.Layout(), Empty(2) + Blanks(1) + std::u16string(475, u'x') + u"\r\n");
}

TEST(PDFTextFunnel, CollectorMatchesTheTwoPassRuleOnRandomRuns) {
    // The collector only looks at blocks near a run's baseline; on crowded
    // random runs it must still pick the block the plain two passes over
    // every block in creation order pick.
    uint32_t seed = 12345;
    auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int round = 0; round < 20; ++round) {
        TPDFTextFunnel f(595, 842);
        struct Ref { double blX, brX, brY; std::u16string text; };
        std::vector<Ref> ref;
        for (int i = 0; i < 300; ++i) {
            const double x = rnd(400) / 2.0, y = 700 + rnd(40) / 4.0, w = 1 + rnd(40) / 2.0, k = 4 + rnd(12);
            const std::u16string text(1, static_cast<char16_t>(u'a' + i % 26));
            TPdfTextFunnelRun r = MakeRun(std::string(1, static_cast<char>('a' + i % 26)), x, y, w, 10, k);
            // reference: two passes over all blocks in creation order
            int target = -1;
            bool blank = false;
            for (size_t b = 0; b < ref.size() && target < 0; ++b) {
                double dist = std::hypot(ref[b].brX - x, ref[b].brY - y);
                if (x > ref[b].blX && x < ref[b].brX && ref[b].brY == y) dist = 0;
                if (dist < k / 10) target = static_cast<int>(b);
            }
            for (size_t b = 0; b < ref.size() && target < 0; ++b) {
                double dist = std::hypot(ref[b].brX - x, ref[b].brY - y);
                if (std::fabs(ref[b].brY - y) < 2 && dist < k) {
                    target = static_cast<int>(b);
                    blank = !(dist < 0.15 * k);
                }
            }
            f.AddRun(r);
            if (target >= 0) {
                ref[target].text += (blank ? u" " : u"") + text;
                ref[target].brX = x + w;
                ref[target].brY = y;
            } else {
                ref.push_back({x, x + w, y, text});
            }
            ASSERT_EQ(f.Blocks().size(), ref.size()) << round << "/" << i;
        }
        for (size_t b = 0; b < ref.size(); ++b) ASSERT_EQ(f.Blocks()[b].Text, ref[b].text) << round << "/" << b;
    }
}
