// Layout of synthetic runs: the numeric cases of the character-grid layout.
#include "LayoutPages.h"
#include "MemoryLimit.h"
#include "pagetext/PDFTextFunnel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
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

// A small repeatable source of numbers for the random cases: 0 to n - 1.
struct TDice {
    uint32_t Seed;
    int operator()(int n) {
        Seed = Seed * 1103515245u + 12345u;
        return static_cast<int>((Seed >> 8) % static_cast<uint32_t>(n));
    }
};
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
    // The collector only looks at blocks whose end lies within a run's
    // reach; on crowded random runs it must still pick the block the plain
    // two passes over every block in creation order pick. After 20 rounds of
    // 300 runs come 6 rounds of 3,000 that also draw right to left, forbid
    // joins, and use fonts of 0 and of a million points.
    TDice rnd{12345};
    for (int round = 0; round < 26; ++round) {
        const bool wide = round >= 20;
        TPDFTextFunnel f(595, 842);
        struct Ref { double blX, brX, brY; std::u16string text; };
        std::vector<Ref> ref;
        for (int i = 0; i < (wide ? 3000 : 300); ++i) {
            double x = rnd(400) / 2.0, y = 700 + rnd(40) / 4.0, w = 1 + rnd(40) / 2.0, k = 4 + rnd(12);
            bool forbid = false;
            if (wide) {
                if (rnd(4) == 0) w = -w;
                const int kind = rnd(40);
                k = kind == 0 ? 0 : kind == 1 ? 1e6 : k;
                forbid = rnd(5) == 0;
            }
            const std::u16string text(1, static_cast<char16_t>(u'a' + i % 26));
            TPdfTextFunnelRun r = MakeRun(std::string(1, static_cast<char>('a' + i % 26)), x, y, w, 10, k);
            // reference: two passes over all blocks in creation order
            int target = -1;
            bool blank = false;
            for (size_t b = 0; b < ref.size() && target < 0 && !forbid; ++b) {
                double dist = std::hypot(ref[b].brX - x, ref[b].brY - y);
                if (x > ref[b].blX && x < ref[b].brX && ref[b].brY == y) dist = 0;
                if (dist < k / 10) target = static_cast<int>(b);
            }
            for (size_t b = 0; b < ref.size() && target < 0 && !forbid; ++b) {
                double dist = std::hypot(ref[b].brX - x, ref[b].brY - y);
                if (std::fabs(ref[b].brY - y) < 2 && dist < k) {
                    target = static_cast<int>(b);
                    blank = !(dist < 0.15 * k);
                }
            }
            if (forbid) f.ForbidJoin();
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

TEST(PDFTextFunnel, HostilePageSizesKeepTheGridSmall) {
    // The grid used to be as wide as the page: 2^32 points asked for 3.4
    // thousand million cells. Each case lays out one run at (100, 700) in a
    // child that may grow by 64 MB at most; a normal page needs a grid of 24
    // cells for it, and no case may need more.
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double width, height;
        size_t gridWidth;   // cells of the page
        bool text;          // ABC comes out in its column
    } cases[] = {
        {"A4", 595, 842, 476, true},
        {"2^31 + 595 wide", 2147484243.0, 842, TPDFTextFunnel::kMaxGridCells, true},
        {"2^32 wide", 4294967296.0, 842, TPDFTextFunnel::kMaxGridCells, true},
        {"1e300 wide", 1e300, 842, TPDFTextFunnel::kMaxGridCells, true},
        {"infinitely wide", inf, 842, TPDFTextFunnel::kMaxGridCells, true},
        {"minus infinity wide", -inf, 842, TPDFTextFunnel::kMaxGridCells, true},
        {"not-a-number wide", nan, 842, TPDFTextFunnel::kMaxGridCells, true},
        {"negative width", -595, 842, 476, true},
        {"no width", 0, 842, 0, false},
        // ABC lies some 2^28 lines down these pages: the empty lines before
        // it fill the output, which ends there
        {"2^31 tall", 595, 2147483648.0, 476, false},
        {"infinitely tall", 595, inf, 476, false},
        {"not-a-number tall", 595, nan, 476, true},
        {"1e300 by 1e300", 1e300, 1e300, TPDFTextFunnel::kMaxGridCells, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TLimitedRun run = RunWithAddressSpaceLimit(64u << 20, [&c] {
            TPDFTextFunnel f(c.width, c.height);
            f.AddRun(MakeRun("ABC", 100, 700, 20));
            const std::u16string out = f.Layout();
            const bool textOk = c.text ? out.find(Blanks(21) + u"ABC\r\n") != std::u16string::npos
                                       : out.find(u"ABC") == std::u16string::npos;
            return f.GridWidth() == c.gridWidth && f.GridCellsUsed() <= 24 && textOk &&
                   out.size() <= TPDFTextFunnel::kMaxOutput + 2;
        });
        EXPECT_TRUE(run.Passed) << run.Failure;
    }
    // The normal page is unchanged: 14 empty lines, then ABC in cell 21.
    TPDFTextFunnel f(595, 842);
    f.AddRun(MakeRun("ABC", 100, 700, 20));
    EXPECT_EQ(f.Layout(), Empty(14) + Blanks(21) + u"ABC\r\n");
    EXPECT_EQ(f.GridCellsUsed(), 24u);
}

TEST(PDFTextFunnel, HostileRunsStayWithinTheBounds) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    {   // text a thousand million points down the page or far to the right:
        // the empty lines before it end with the output, and the grid stays
        // within the largest page
        const TLimitedRun run = RunWithAddressSpaceLimit(64u << 20, [] {
            TPDFTextFunnel f(4294967296.0, 4294967296.0);
            f.AddRun(MakeRun("TOP", 100, 4294967000.0, 20));
            f.ForbidJoin();
            f.AddRun(MakeRun("DEEP", 100, 700, 20));
            f.ForbidJoin();
            f.AddRun(MakeRun("FAR", 2e9, 700, 20));
            const std::u16string out = f.Layout();
            return out.find(u"TOP") != std::u16string::npos && out.find(u"DEEP") == std::u16string::npos &&
                   out.size() <= TPDFTextFunnel::kMaxOutput + 2 &&
                   f.GridCellsUsed() <= static_cast<size_t>(TPDFTextFunnel::kMaxGridCells);
        });
        EXPECT_TRUE(run.Passed) << run.Failure;
    }
    {   // geometry that is not a number, infinite, or a font of 1e300 points
        // (a run at y = -inf lies infinitely far down: empty lines fill the
        // output after the others)
        const double values[] = {nan, inf, -inf, 1e300, -1e300};
        for (double v : values) {
            SCOPED_TRACE(v);
            const TLimitedRun run = RunWithAddressSpaceLimit(64u << 20, [v] {
                TPDFTextFunnel f(595, 842);
                f.AddRun(MakeRun("X", v, 700, 5));
                f.AddRun(MakeRun("Y", 100, v, 5));
                f.AddRun(MakeRun("W", 100, 650, v));
                f.AddRun(MakeRun("H", 100, 600, 5, v));
                f.AddRun(MakeRun("K", 100, 550, 5, 10, v));
                f.AddRun(MakeRun("K2", 100, 550, 5, 10, v));
                TPdfTextFunnelRun m = MakeRun("M", 100, 500, 5);
                m.Matrix[0] = m.Matrix[3] = v;
                f.AddRun(m);
                const std::u16string out = f.Layout();
                return out.size() <= TPDFTextFunnel::kMaxOutput + 2 && out.find(u"K") != std::u16string::npos;
            });
            EXPECT_TRUE(run.Passed) << run.Failure;
        }
    }
    {   // a flood of runs: one that would start a block past kMaxBlocks is
        // left out, one that continues a block is still taken
        TPDFTextFunnel f(595, 842);
        for (size_t i = 0; i < TPDFTextFunnel::kMaxBlocks + 100; ++i) {
            f.ForbidJoin();
            f.AddRun(MakeRun("w", static_cast<double>(i % 50) * 10, 800 - static_cast<double>(i / 50 % 700), 4));
        }
        ASSERT_EQ(f.Blocks().size(), TPDFTextFunnel::kMaxBlocks);
        f.AddRun(MakeRun("x", 300, 100, 4));   // far from every block
        f.AddRun(MakeRun("yz", 4, 800, 8));    // where the first block ends
        EXPECT_EQ(f.Blocks().size(), TPDFTextFunnel::kMaxBlocks);
        EXPECT_EQ(f.Blocks()[0].Text, u"wyz");
        EXPECT_LE(f.Layout().size(), TPDFTextFunnel::kMaxOutput + 2);
    }
    {   // so is a run that would bring the characters past kMaxChars
        TPDFTextFunnel f(595, 842);
        f.AddRun(MakeRun(std::string(TPDFTextFunnel::kMaxChars - 2, 'a'), 10, 800, 500));
        f.AddRun(MakeRun("bcd", 510, 800, 6));
        f.AddRun(MakeRun("bc", 510, 800, 4));
        f.AddRun(MakeRun("d", 600, 700, 2));
        ASSERT_EQ(f.Blocks().size(), 1u);
        EXPECT_EQ(f.Blocks()[0].Text.size(), TPDFTextFunnel::kMaxChars);
        EXPECT_EQ(f.Blocks()[0].Text.substr(TPDFTextFunnel::kMaxChars - 3), u"abc");
    }
}

TEST(PDFTextFunnel, CrowdedPagesLoseNoText) {
    {   // 110 lines of 190 glyphs drawn one string each in 4.5-point type:
        // 20,900 runs, one block per line, 110 full lines after 3 empty ones
        const TLayoutPage page = GlyphByGlyphPage(110, 190);
        ASSERT_EQ(page.Runs.size(), 20900u);
        const std::u16string out = LayOut(page);
        EXPECT_EQ(out, page.Text);
        EXPECT_EQ(out.substr(0, 6 + 9 + 4), Empty(3) + Blanks(9) + u"ABCD");
        EXPECT_EQ(std::count(out.begin(), out.end(), u'\n'), 113);
        EXPECT_EQ(out.substr(out.size() - 5), u"KLM\r\n");   // line 109 ends with letter (109 + 189) % 26
    }
    {   // 17 lines of 300 words too far apart to join: 17 chains of 300
        // blocks, each a line of its own
        const TLayoutPage page = SeparateWordsPage(17, 300);
        const std::u16string out = LayOut(page);
        EXPECT_EQ(out, page.Text);
        EXPECT_EQ(std::count(out.begin(), out.end(), u'\n'), 20);
        EXPECT_EQ(out.substr(0, 6 + 10), Empty(3) + Blanks(3) + u"A  B  C");
    }
}

TEST(PDFTextFunnel, RunContinuingALateBlockOfALineJoinsIt) {
    // A line of 300 words too far apart to join (the 300th, N, ends at x =
    // 3003); a run starting at its end joins it without a blank, one
    // starting 1 point after (between 0.15 K and K) with one.
    const struct { double gap; const char16_t* word; } cases[] = {{0, u"NZ"}, {1, u"N Z"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        TLayoutPage page = SeparateWordsPage(1, 300);
        TPdfTextFunnelRun r = page.Runs.back();
        r.Text = u"Z";
        r.X = 3003 + c.gap;
        TPDFTextFunnel f(page.Width, page.Height);
        for (const TPdfTextFunnelRun& run : page.Runs) f.AddRun(run);
        f.AddRun(r);
        ASSERT_EQ(f.Blocks().size(), 300u);
        EXPECT_EQ(f.Blocks()[299].Text, c.word);
        // the word stays in its cell, 900, and the line ends with it
        std::u16string expected = page.Text;
        expected.insert(expected.size() - 2, std::u16string(c.word).substr(1));
        EXPECT_EQ(f.Layout(), expected);
    }
}

TEST(PDFTextFunnel, TextFarBelowThePageComesAfterItsEmptyLines) {
    // TOP: top 842 - 805 = 37, line 5 after 3 empty lines. DEEP, drawn 19,179
    // points below the page: top 20016, line Near(2502) = 2502, so 2502 - 6 - 1
    // empty lines. Its rows lie past the row table and its centre 19,979
    // points from TOP's line: it heads a chain of its own.
    TPDFTextFunnel f(595, 842);
    f.AddRun(MakeRun("TOP", 100, 800, 15, 5));
    f.AddRun(MakeRun("DEEP", 100, -19179, 20, 5));
    EXPECT_EQ(f.Layout(), Empty(3) + Blanks(21) + u"TOP\r\n" + Empty(2495) + Blanks(21) + u"DEEP\r\n");
}

namespace {

// The layout rules followed step by step, every walk along the links and
// every line entry looked at in turn: the reference for the layout's
// shortcuts. Ties are broken as the layout does (by the order before).
std::u16string ReferenceLayout(const TPDFTextFunnel::TBlocks& collected, double pageWidth, double pageHeight) {
    struct RefBlock {
        std::u16string Text;
        int64_t Left, Top, Right, Bottom, Height, CenterY;
        int Prev = -1, Next = -1;
        bool Written = false;
    };
    std::vector<RefBlock> blocks;
    for (const TPDFTextFunnel::Block& c : collected) {
        RefBlock b;
        b.Text = c.Text;
        b.Left = NearHalfEven(c.BottomLeft.X);
        b.Right = NearHalfEven(c.TopRight.X);
        b.Top = NearHalfEven(pageHeight - c.TopRight.Y);
        b.Bottom = NearHalfEven(pageHeight - c.BottomLeft.Y);
        b.Height = b.Bottom - b.Top;
        b.CenterY = b.Top + NearHalfEven(b.Height / 2.0);
        blocks.push_back(b);
    }
    std::u16string out;
    if (blocks.empty()) return out;
    const int n = static_cast<int>(blocks.size());
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto& x, const auto& y) {
        return x.Left != y.Left ? x.Left < y.Left : x.Top < y.Top;
    });
    std::vector<bool> row(10000, false);
    std::vector<std::pair<int64_t, int>> lines;
    for (int i = 0; i < n; ++i) {
        if (blocks[i].Height > 175) continue;
        int claimed = 0;
        for (int64_t r = blocks[i].Top; r <= blocks[i].Bottom; ++r)
            if (r >= 0 && r <= 9999 && !row[r]) row[r] = true, ++claimed;
        if (claimed >= 1 && claimed > blocks[i].Height / 2.0) lines.emplace_back(blocks[i].CenterY, i);
    }
    for (int i = 0; i < n; ++i) {
        int p = -1;
        int64_t best = 0;
        for (const auto& [key, block] : lines) {
            const int64_t diff = std::llabs(key - blocks[i].CenterY);
            if (diff < 9999 && (p < 0 || diff < best)) p = block, best = diff;
        }
        if (p < 0 || p == i) continue;
        std::vector<bool> seen(n, false);
        seen[p] = true;
        while (blocks[p].Next >= 0 && blocks[blocks[p].Next].Prev == p && !seen[blocks[p].Next]) {
            p = blocks[p].Next;
            seen[p] = true;
        }
        if (blocks[p].Next == i || blocks[p].Right >= blocks[i].Left + 5) continue;
        if (blocks[p].Next < 0) {
            blocks[p].Next = i;
            if (blocks[i].Prev < 0) blocks[i].Prev = p;
        } else if (std::llabs(blocks[i].CenterY - blocks[p].CenterY) <
                   std::llabs(blocks[blocks[p].Next].CenterY - blocks[p].CenterY)) {
            blocks[blocks[p].Next].Prev = -1;
            blocks[i].Prev = p;
            blocks[p].Next = i;
        }
    }
    for (int i = 0; i < n; ++i)
        if (blocks[i].Next >= 0) blocks[blocks[i].Next].Prev = i;
    std::vector<int> heads;
    for (int i = 0; i < n; ++i)
        if (blocks[i].Prev < 0) heads.push_back(i);
    std::stable_sort(heads.begin(), heads.end(), [&](int x, int y) { return blocks[x].Top < blocks[y].Top; });
    const int64_t width = static_cast<int64_t>(std::trunc(pageWidth / 5.0)) * 4;
    int64_t current = 1;
    for (int head : heads) {
        const int64_t lineNo = NearHalfEven(blocks[head].Top / 8.0);
        if (current < lineNo) {
            out += Empty(static_cast<int>(lineNo - current - 1));
            current = lineNo;
        }
        std::u16string grid(width, u' ');
        int64_t lastEnd = -1, lastRight = -1;
        std::vector<bool> seen(n, false);
        for (int cur = head; cur >= 0 && !seen[cur]; cur = blocks[cur].Next) {
            seen[cur] = true;
            RefBlock& b = blocks[cur];
            int64_t col = NearHalfEven(b.Left / 5.0);
            if (lastEnd + 1 >= col) col = b.Height / 5.0 >= b.Left - lastRight ? lastEnd + 1 : lastEnd + 2;
            int64_t end = lastEnd;
            if (!b.Written) {
                for (int64_t k = 1; k <= static_cast<int64_t>(b.Text.size()); ++k)
                    if (col + k >= 0 && col + k < width) grid[col + k] = b.Text[k - 1];
                end = col + static_cast<int64_t>(b.Text.size());
                b.Written = true;
            }
            lastEnd = end;
            lastRight = b.Right;
        }
        while (!grid.empty() && grid.back() <= u' ') grid.pop_back();
        out += grid + u"\r\n";
        ++current;
    }
    return out;
}

}  // namespace

TEST(PDFTextFunnel, LayoutMatchesTheRulesOnRandomPages) {
    // Crowded random pages: narrow blocks (which may chain onto a block to
    // their right), equal lefts and tops, overlaps, tall blocks, blocks
    // above the page and past the row table, text blanks and control
    // characters at the ends of lines.
    TDice rnd{2024};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const double width = 100 + rnd(300), height = 200 + rnd(300);
        TPDFTextFunnel f(width, height);
        const int runs = 1 + rnd(round < 150 ? 40 : 400);
        for (int i = 0; i < runs; ++i) {
            std::string text(1 + rnd(6), 'a');
            for (char& ch : text) ch = static_cast<char>(rnd(5) == 0 ? rnd(33) : 'a' + rnd(26));
            const int shape = rnd(20);
            const double x = rnd(width * 2) / 2.0 - 10;
            const double y = shape == 0 ? height + rnd(50) : shape == 1 ? -rnd(1300) : rnd(height * 4) / 4.0;
            const double w = shape < 8 ? rnd(12) / 2.0 : rnd(80);
            const double h = shape == 2 ? 170 + rnd(20) : 1 + rnd(24) / 2.0;
            if (rnd(3) > 0) f.ForbidJoin();
            f.AddRun(MakeRun(text, x, y, w, h, 2 + rnd(12)));
        }
        const TPDFTextFunnel::TBlocks blocks = f.Blocks();
        ASSERT_EQ(f.Layout(), ReferenceLayout(blocks, width, height));
    }
}
