// A doubted digit compared with the sure digits of its page.
#include "OcrGlyphVotes.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Digits of a 5 by 7 grid, row by row.
const std::map<char16_t, std::vector<std::string>> kGlyphs = {
    {u'3', {"#####", "....#", "...#.", "..##.", "....#", "#...#", ".###."}},
    {u'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {u'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {u'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {u'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {u'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {u'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {u'0', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    // Small letters of hexadecimal codes: a c is an e without its bar.
    {u'c', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {u'e', {".###.", "#...#", "#...#", "#####", "#....", "#...#", ".###."}},
    // A 3 whose middle stroke did not print: its ink in two runs of rows.
    {u'b', {"#####", "....#", "...#.", ".....", "....#", "#...#", ".###."}},
    // A heavy 0 whose bowl did not print at its top and bottom: its ink in
    // two runs of columns, each stroke two squares wide.
    {u'o', {"##.##", "##.##", "##.##", "##.##", "##.##", "##.##", "##.##"}},
    // Two narrow marks of the broken 0's size, unlike each other.
    {u'z', {"#....", "#....", "#....", "#....", ".#...", ".#...", ".#..."}},
    {u'y', {".#...", ".#...", ".#...", ".#...", "#....", "#....", "#...."}},
    // A bare stroke as wide as one of the broken 0's, as some faces print a
    // 1; drawn in a box as narrow as its ink.
    {u'l', {"##...", "##...", "##...", "##...", "##...", "##...", "##..."}},
    // The same stroke in a box as wide as a whole digit's.
    {u'L', {"##...", "##...", "##...", "##...", "##...", "##...", "##..."}},
    // A 1 of a proportional face, two squares wide where its other digits
    // are five.
    {u'i', {".#...", "##...", ".#...", ".#...", ".#...", ".#...", "###.."}},
};

struct TPixDeleter {
    void operator()(PIX* p) const { pixDestroy(&p); }
};
using TPage = std::unique_ptr<PIX, TPixDeleter>;

TPage WhitePage() {
    PIX* p = pixCreate(1000, 200, 8);
    pixSetAllArbitrary(p, 255);
    return TPage(p);
}

// Draws digit with its grid's squares cell pixels wide at x, y (its top
// left), in grey ink; a grid square of blur spreads each square's ink half
// into its neighbours. Gives the glyph's box, a margin of 3 around it.
TGlyphBox Draw(PIX* page, char16_t digit, int x, int y, int cell, int ink = 30, bool blur = false) {
    const std::vector<std::string>& rows = kGlyphs.at(digit);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c) {
            if (rows[r][c] != '#') continue;
            const int spread = blur ? cell / 2 : 0;
            for (int dy = -spread; dy < cell + spread; ++dy)
                for (int dx = -spread; dx < cell + spread; ++dx) {
                    const bool core = dy >= 0 && dy < cell && dx >= 0 && dx < cell;
                    const int px = x + c * cell + dx, py = y + r * cell + dy;
                    l_uint32 now = 255;
                    pixGetPixel(page, px, py, &now);
                    const l_uint32 grey = core ? ink : (ink + 255) / 2;
                    if (grey < now) pixSetPixel(page, px, py, grey);
                }
        }
    return {x - 3, y - 3, x + 5 * cell + 3, y + 7 * cell + 3};
}

// A speck of 4 by 4 pixels of ink, its top left corner at (x, y).
void GlueSpeck(PIX* page, int x, int y) {
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx) pixSetPixel(page, x + dx, y + dy, 30);
}

// n sure glyphs of each digit of digits, cell pixels a square, left to
// right along the top of the page.
void AddExemplars(TPageDigitGlyphs& glyphs, PIX* page, const std::u16string& digits, int n, int cell, int& x) {
    for (char16_t d : digits)
        for (int i = 0; i < n; ++i) {
            glyphs.AddExemplar(d, Draw(page, d, x, 10 + i % 2, cell));
            x += 6 * cell;
        }
}

// Sure glyphs along the top of the page, cells of 4 pixels: each digit of
// drawn drawn as itself and taken as read as the digit of readAs at its
// place (readAs empty: as drawn).
void AddDrawnExemplars(TPageDigitGlyphs& glyphs, PIX* page, const std::u16string& drawn,
                       const std::u16string& readAs = {}) {
    for (size_t i = 0; i < drawn.size(); ++i) {
        TGlyphBox box = Draw(page, drawn[i], 10 + 30 * static_cast<int>(i), 10 + i % 2, 4);
        if (drawn[i] == u'l') box.Right = box.Left + 3 + 2 * 4 + 3;
        glyphs.AddExemplar(readAs.empty() ? drawn[i] : readAs[i], box);
    }
}

}  // namespace

TEST(OcrGlyphVotes, ADoubtedDigitVotesForTheCandidateItsPagesSureDigitsShowItIs) {
    const struct {
        const char* Behaviour;
        char16_t Printed;
        bool Blurred;
        char16_t Read, Rival;
        char16_t Expected;
    } cases[] = {
        {"a clean 3 read as 8", u'3', false, u'8', u'3', u'3'},
        {"a blurred 8 read as 3", u'8', true, u'3', u'8', u'8'},
        {"a blurred 3 read as 3, 8 its rival", u'3', true, u'3', u'8', u'3'},
        {"a blurred 6 read as 5", u'6', true, u'5', u'6', u'6'},
        {"a candidate with no sure glyph on the page", u'8', false, u'3', u'9', 0},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        int x = 10;
        AddExemplars(glyphs, page.get(), u"3856", 3, 5, x);
        const TGlyphBox doubted = Draw(page.get(), c.Printed, 10, 120, 5, 60, c.Blurred);
        EXPECT_EQ(glyphs.Vote(doubted, c.Read, c.Rival), c.Expected) << c.Behaviour;
    }
}

TEST(OcrGlyphVotes, NoVoteWithoutEnoughSureGlyphsOfTheSameSizeOrWithoutInk) {
    const struct {
        const char* Behaviour;
        int Exemplars;
        int ExemplarCell;
        bool Blank;
    } cases[] = {
        {"two sure glyphs of each", 2, 5, false},
        {"sure glyphs twice the size", 3, 10, false},
        {"a box with no ink", 3, 5, true},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        int x = 10;
        AddExemplars(glyphs, page.get(), u"38", c.Exemplars, c.ExemplarCell, x);
        const TGlyphBox doubted = c.Blank ? TGlyphBox{10, 120, 40, 160} : Draw(page.get(), u'3', 10, 120, 5);
        EXPECT_EQ(glyphs.Vote(doubted, u'8', u'3'), 0) << c.Behaviour;
    }
}

// A letter of a hexadecimal code the engine doubted between c and e is
// weighed against the page's sure c's and e's by how far each of them
// leans to its own letter: the page must tell the two apart, and the glyph
// lean clearly to one of them.
TEST(OcrGlyphVotes, ADoubtedLetterOfACodeVotesWhereThePagesPrintTellsItsLettersApart) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;  // the sure glyphs, each drawn as itself...
        const char16_t* ReadAs;     // ...and read as this (empty: as drawn)
        char16_t Printed;
        bool Blurred;
        char16_t Expected;
    } cases[] = {
        {"a c", u"ccceee", u"", u'c', false, u'c'},
        {"an e", u"ccceee", u"", u'e', false, u'e'},
        {"a c blurred far past the page's print, unlike its c's", u"ccceee", u"", u'c', true, 0},
        {"two sure e's alone", u"cccee", u"", u'c', false, 0},
        {"a sure e among the c's: the page does not tell them apart", u"ccceeee", u"cccceee", u'c', false, 0},
        {"a glyph like neither", u"ccceee", u"", u'4', false, 0},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars, c.ReadAs);
        const TGlyphBox box = Draw(page.get(), c.Printed, 10, 120, 4, 60, c.Blurred);
        EXPECT_EQ(glyphs.CodeVote(box, u'c', u'e'), c.Expected) << c.Behaviour;
        EXPECT_EQ(glyphs.CodeVote(box, u'e', u'c'), c.Expected) << c.Behaviour << ", the letters swapped";
    }
}

// The sure letters of codes are no sure digits: a page whose sure glyphs
// are letters alone gives no vote between digits, whatever the glyph.
TEST(OcrGlyphVotes, TheSureLettersOfCodesWeighNothingBetweenDigits) {
    TPage page = WhitePage();
    TPageDigitGlyphs glyphs(page.get());
    AddDrawnExemplars(glyphs, page.get(), u"ccceee", u"aaabbb");
    const TGlyphBox box = Draw(page.get(), u'c', 10, 120, 4);
    for (char16_t a = u'0'; a <= u'9'; ++a)
        for (char16_t b = u'0'; b <= u'9'; ++b) EXPECT_EQ(glyphs.Vote(box, a, b), 0) << char(a) << char(b);
    EXPECT_EQ(glyphs.CodeVote(box, u'a', u'b'), u'a');
}

// A glyph read with no doubt as a digit the page prints otherwise: a 1
// read as 4 is unlike the page's sure 4s.
TEST(OcrGlyphVotes, AGlyphUnlikeThePagesSureGlyphsOfItsDigitIsTold) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;   // the sure glyphs' digits, each drawn as itself...
        const char16_t* ReadAs;      // ...and read as this (empty: as drawn)
        bool GlyphSure;              // the glyph itself is among the sure 4s
        int Cut;                     // the box's right edge moved by this
        bool Neighbour;              // a 4 touches the glyph inside its box
        bool LikeAnother;
        char16_t Printed;
        bool Expected;
    } cases[] = {
        {"a 1 read as 4", u"444111", u"", false, 0, false, false, u'1', true},
        {"a 4 read as 4", u"444111", u"", false, 0, false, false, u'4', false},
        {"the 1 read as 4 is itself a sure 4 of the page", u"444111", u"", true, 0, false, false, u'1', true},
        {"two sure 4s alone", u"44111", u"", false, 0, false, false, u'1', false},
        {"the page's sure 4s unlike each other: one is a 3", u"4443", u"4444", false, 0, false, false, u'1', false},
        {"a neighbour's ink in the box: the cut is wider than a 4", u"444111", u"", false, 0, true, false, u'1', false},
        {"the box holds the left half of a 4 alone", u"444111", u"", false, -12, false, false, u'4', false},
        {"a 1 read as 4, like the page's sure 1s", u"444111", u"", false, 0, false, true, u'1', true},
        {"a 1 read as 4, no sure 1 on the page", u"4443", u"", false, 0, false, true, u'1', false},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars, c.ReadAs);
        TGlyphBox box = Draw(page.get(), c.Printed, 10, 120, 4);
        box.Right += c.Cut;
        if (c.Neighbour) box.Right = Draw(page.get(), u'4', 10 + 5 * 4, 120, 4).Right;
        if (c.GlyphSure) glyphs.AddExemplar(u'4', box);
        EXPECT_EQ(glyphs.Unlike(box, u'4', c.LikeAnother), c.Expected) << c.Behaviour;
    }
}

TEST(OcrGlyphVotes, AWordsBoxIsCutToTheRowsOfItsPrint) {
    // A 3 drawn at 10,120 with squares of 5 pixels fills rows 120 to 154;
    // specks of 3 pixels are set at the rows given, in the glyph's columns
    // (speckRows empty: none) or, with outside, to the right of the box.
    const struct {
        const char* Behaviour;
        std::vector<int> SpeckRows;
        bool Outside;
        bool Blank;
        int Top, Bottom;
    } cases[] = {
        {"specks far above and below the print", {70, 185}, false, false, 120, 155},
        {"no specks", {}, false, false, 120, 155},
        {"a speck a pixel above the print", {116}, false, false, 116, 155},
        {"specks beside the box", {70, 185}, true, false, 120, 155},
        {"a box with no ink", {}, false, true, 60, 198},
        {"a box holding a speck alone", {70}, false, true, 60, 198},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        if (!c.Blank) Draw(page.get(), u'3', 10, 120, 5);
        for (int row : c.SpeckRows)
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx) pixSetPixel(page.get(), (c.Outside ? 60 : 20) + dx, row + dy, 20);
        const TGlyphBox rows = PrintRows(page.get(), {5, 60, 40, 198});
        EXPECT_EQ(rows.Top, c.Top) << c.Behaviour;
        EXPECT_EQ(rows.Bottom, c.Bottom) << c.Behaviour;
        EXPECT_EQ(rows.Left, 5) << c.Behaviour;
        EXPECT_EQ(rows.Right, 40) << c.Behaviour;
    }
}

// A glyph read as a digit while it is clearly more like the page's sure
// glyphs of another: a heavy print's 0 read as 8. The digits it is more
// like are told, so a doubted digit more like its rival alone is told from
// one more like a third digit.
TEST(OcrGlyphVotes, AGlyphClearlyMoreLikeAnotherDigitsSureGlyphsIsTold) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;  // the sure glyphs' digits, each drawn as itself...
        const char16_t* ReadAs;     // ...and read as this (empty: as drawn)
        int Cut;                    // the box's right edge moved by this
        char16_t Printed, Read;
        const char16_t* Liked;      // the digits it is clearly more like
    } cases[] = {
        {"an 8 read as 3", u"333888", u"", 0, u'8', u'3', u"8"},
        {"an 8 read as 3, the page's 1s and 4s nowhere near it", u"333888111444", u"", 0, u'8', u'3', u"8"},
        {"a 3 read as 3", u"333888", u"", 0, u'3', u'3', u""},
        {"a 6 read as 5", u"555666", u"", 0, u'6', u'5', u"6"},
        {"a 1 read as 4", u"111444", u"", 0, u'1', u'4', u"1"},
        {"no sure 3 on the page to weigh it against", u"888", u"", 0, u'8', u'3', u""},
        {"two sure 8s alone", u"33388", u"", 0, u'8', u'3', u""},
        {"the box holds the left part of the 8 alone", u"333888", u"", -8, u'8', u'3', u""},
        {"the page's sure 3s unlike each other: one is a 1", u"331888", u"333888", 0, u'8', u'3', u""},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars, c.ReadAs);
        TGlyphBox box = Draw(page.get(), c.Printed, 10, 120, 4);
        box.Right += c.Cut;
        EXPECT_EQ(glyphs.MoreLikeOthers(box, c.Read), std::u16string(c.Liked)) << c.Behaviour;
        EXPECT_EQ(glyphs.MoreLikeAnother(box, c.Read), *c.Liked != 0) << c.Behaviour;
    }
}

// A glyph read with no doubt as a digit of which it is the page's only sure
// glyph, while it has the page's print of another digit: a heavy mono 0 of
// a date read 6, 0.98 like the page's ten sure 0s. The glyph is among the
// page's sure glyphs as read, as the engine gives it.
TEST(OcrGlyphVotes, ALoneSureGlyphWithThePagesPrintOfAnotherDigitIsTold) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;  // the sure glyphs' digits, each drawn as itself...
        const char16_t* ReadAs;     // ...and read as this (empty: as drawn)
        char16_t Printed, Read;
        bool Speck;                 // a speck in the glyph's bowl
        bool Expected;
    } cases[] = {
        {"a 0 read as 6, the page's only sure 6", u"00000", u"", u'0', u'6', false, true},
        {"a 0 read as 6 among the page's 0s and 3s", u"00000333", u"", u'0', u'6', false, true},
        {"a 6 read as 6, the page's only sure 6", u"00000", u"", u'6', u'6', false, false},
        {"another sure 6 on the page to weigh it against", u"000006", u"", u'0', u'6', false, false},
        {"two sure 0s alone", u"00", u"", u'0', u'6', false, false},
        {"the page's sure 0s unlike each other: one is a 1", u"00001", u"00000", u'0', u'6', false, false},
        {"a 0 with a speck in its bowl read as 6, proven a 0 but less like the 0s than they are like each other",
         u"00000", u"",
         u'0', u'6', true, false},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars, c.ReadAs);
        const TGlyphBox box = Draw(page.get(), c.Printed, 10, 120, 4);
        if (c.Speck) {
            GlueSpeck(page.get(), 18, 132);
            EXPECT_TRUE(glyphs.Proves(box, c.Printed)) << c.Behaviour;
        }
        glyphs.AddExemplar(c.Read, box);
        EXPECT_EQ(glyphs.LoneLikeAnother(box, c.Read), c.Expected) << c.Behaviour;
    }
}

// A doubted glyph cut to its ink as the page's sure glyphs of the engine's
// rival are, and like them, while the digit read is cut otherwise: a heavy
// 0 broken into its two strokes read as 6 where the page has two sure 6s.
TEST(OcrGlyphVotes, ADoubtedGlyphOfTheRivalsPrintIsTold) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;  // the sure glyphs' digits, each drawn as itself...
        const char16_t* ReadAs;     // ...and read as this (empty: as drawn)
        char16_t Printed, Read, Rival;
        bool Expected;
    } cases[] = {
        {"a broken 0 read as 6, rival 0", u"oooo66", u"000066", u'o', u'6', u'0', true},
        {"a 6 read as 6, rival 0", u"oooo66", u"000066", u'6', u'6', u'0', false},
        {"a broken 0 read as 8, no sure 8 on the page", u"oooo66", u"000066", u'o', u'8', u'0', false},
        {"two sure 0s alone", u"oo66", u"0066", u'o', u'6', u'0', false},
        {"the page's sure 6s cut as narrow as the glyph", u"oooo66oo", u"00006666", u'o', u'6', u'0', false},
        {"the sure 0s of its width unlike each other: two are marks", u"oozy66", u"000066", u'o', u'6', u'0', false},
        {"the rival the engine saw is the digit read", u"oooo66", u"000066", u'o', u'6', u'6', false},
        {"a broken 0 read as 0, rival 1, the page's 1s strokes in narrow boxes", u"llll00", u"111100", u'o', u'0',
         u'1', false},
        {"the page's 1s strokes in boxes as wide as the glyph's", u"LLLL00", u"111100", u'o', u'0', u'1', true},
        {"a 0's stroke alone in the engine's box, read as 0, rival 1", u"llll00", u"111100", u'l', u'0', u'1', false},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars, c.ReadAs);
        TGlyphBox box = Draw(page.get(), c.Printed, 10, 120, 4);
        if (c.Printed == u'l') box.Right = box.Left + 3 + 2 * 4 + 3;
        EXPECT_EQ(glyphs.RivalsPrint(box, c.Read, c.Rival), c.Expected) << c.Behaviour;
    }
}

// A speck glued over a doubted 0 makes its ink taller than the digits
// beside it, and no vote is given for it; in the rows of its number's
// digits the speck is left out and the 0 votes 0.
TEST(OcrGlyphVotes, ASpeckGluedOverADoubtedGlyphIsLeftOutInItsNumbersRows) {
    TPage page = WhitePage();
    TPageDigitGlyphs glyphs(page.get());
    int x = 10;
    AddExemplars(glyphs, page.get(), u"06", 3, 4, x);
    // A 0 at rows 120 to 148, a speck of 4 by 4 pixels glued over its top.
    const TGlyphBox box = Draw(page.get(), u'0', 10, 120, 4);
    GlueSpeck(page.get(), 18, 116);
    EXPECT_EQ(glyphs.Vote(box, u'6', u'0'), 0);
    EXPECT_EQ(glyphs.Vote({box.Left, 120, box.Right, 148}, u'6', u'0'), u'0');
}

// A speck glued under a doubted 0 makes its ink taller than its number's
// digits, and it is proven no digit; in the rows of its number's digits the
// speck is left out and it is proven 0, over the page's 6s.
TEST(OcrGlyphVotes, ASpeckGluedUnderADoubtedGlyphIsLeftOutOfItsProofInItsNumbersRows) {
    TPage page = WhitePage();
    TPageDigitGlyphs glyphs(page.get());
    int x = 10;
    AddExemplars(glyphs, page.get(), u"06", 3, 4, x);
    // A 0 at rows 120 to 148, a speck of 4 by 4 pixels glued under its foot.
    const TGlyphBox box = Draw(page.get(), u'0', 10, 120, 4);
    GlueSpeck(page.get(), 18, 148);
    EXPECT_FALSE(glyphs.Proves(box, u'0'));
    const TGlyphBox rows = {box.Left, 120, box.Right, 148};
    EXPECT_TRUE(glyphs.Proves(rows, u'0'));
    EXPECT_TRUE(glyphs.ProvesOver(rows, u'0', u'6'));
}

// A doubted glyph proven a digit by the page's print: as like the page's
// steady sure glyphs of it as they are alike, and clearly unlike every other
// digit the page holds.
TEST(OcrGlyphVotes, ADoubtedGlyphIsProvenADigitOnlyByThePagesSteadyPrintOfIt) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;  // the sure glyphs' digits, each drawn as itself...
        const char16_t* ReadAs;     // ...and read as this (empty: as drawn)
        int Cut;                    // the box's right edge moved by this
        bool Blurred;
        char16_t Printed, Digit;
        bool Expected;
    } cases[] = {
        {"a 0 among the page's sure 0s and 3s", u"0000333", u"", 0, false, u'0', u'0', true},
        {"a 0 on a page with no sure glyph but 0s", u"000", u"", 0, false, u'0', u'0', true},
        {"a 6 is no 0", u"0000333", u"", 0, false, u'6', u'0', false},
        {"an 8 is no 0", u"0000333", u"", 0, false, u'8', u'0', false},
        {"the page's sure 8s print as near a 0 as its 0s", u"0000000", u"0000888", 0, false, u'0', u'0', false},
        {"two sure 0s alone", u"00333", u"", 0, false, u'0', u'0', false},
        {"the page's sure 0s unlike each other: one is a 3", u"0003", u"0000", 0, false, u'0', u'0', false},
        {"the box holds the left part of the 0 alone", u"0000333", u"", -8, false, u'0', u'0', false},
        {"a blurred 0 among sharp ones", u"0000333", u"", 0, true, u'0', u'0', false},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars, c.ReadAs);
        TGlyphBox box = Draw(page.get(), c.Printed, 10, 120, 4, 30, c.Blurred);
        box.Right += c.Cut;
        EXPECT_EQ(glyphs.Proves(box, c.Digit), c.Expected) << c.Behaviour;
    }
}

// A 0 with ink glued inside its bowl (specks of 4 by 4 pixels stacked in
// it, as grain on a heavy 200-dpi print leaves) stays proven 0 while it is
// still close to the page's sure 0s (0.88 like them, under 0.5 like its
// 3s); with more of its bowl filled (0.86 like them) it is proven nothing.
TEST(OcrGlyphVotes, AGrainyDoubtedGlyphIsProvenOnlyWhileCloseToThePagesPrintOfIt) {
    const struct {
        const char* Behaviour;
        std::vector<std::pair<int, int>> Specks;  // top left corners, from the glyph's
        bool Expected;
    } cases[] = {
        {"a stroke of grain down the left of the bowl", {{6, 4}, {6, 8}, {6, 12}}, true},
        {"grain down the left of the bowl and across its foot", {{6, 12}, {6, 16}, {12, 20}}, false},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), u"0000333", u"");
        const TGlyphBox box = Draw(page.get(), u'0', 10, 120, 4);
        for (const auto& [dx, dy] : c.Specks) GlueSpeck(page.get(), 10 + dx, 120 + dy);
        EXPECT_EQ(glyphs.Proves(box, u'0'), c.Expected) << c.Behaviour;
    }
}

// A glyph proven the digit read over the engine's rival only where the
// page's print of the rival was weighed: with no sure glyph of the rival on
// the page, the glyph was never told from it.
TEST(OcrGlyphVotes, AGlyphIsProvenOverTheRivalOnlyWhereThePagePrintsTheRival) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;
        char16_t Printed, Digit, Rival;
        bool Expected;
    } cases[] = {
        {"a 1 among the page's sure 1s and 4s, rival 4", u"1114444", u'1', u'1', u'4', true},
        {"the same, no sure 4 on the page", u"1113333", u'1', u'1', u'4', false},
        {"a 4 read 1 is not proven 1", u"1114444", u'4', u'1', u'4', false},
        {"the rival is the digit read", u"1114444", u'1', u'1', u'1', false},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars, u"");
        const TGlyphBox box = Draw(page.get(), c.Printed, 10, 120, 4);
        EXPECT_EQ(glyphs.ProvesOver(box, c.Digit, c.Rival), c.Expected) << c.Behaviour;
    }
}

// A glyph left unread is printed as a digit where it has the page's print
// of it and not of the digits the engine saw there (the digit read and its
// rival), each of which the page must print; a digit the page has one or
// two sure glyphs of, not seen, needs a narrower margin.
TEST(OcrGlyphVotes, AGlyphIsPrintedAsADigitOnlyWhereThePageTellsItFromTheDigitsSeen) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;
        char16_t Printed, Digit;
        const char16_t* Seen;
        bool Expected;
    } cases[] = {
        {"a 0 among sure 0s, seen 6 and 8", u"000068", u'0', u'0', u"68", true},
        {"the same, no sure 6 on the page", u"00008", u'0', u'0', u"68", false},
        {"a 6 is not printed as 0", u"000068", u'6', u'0', u"68", false},
        {"an 8 is not printed as 0", u"000068", u'8', u'0', u"68", false},
        {"a 1 crossed by a speck is not printed as 4", u"1114444", u'1', u'4', u"1", false},
        {"a 0 is not printed as the 0 the engine read", u"000068", u'0', u'0', u"0", false},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars, u"");
        const TGlyphBox box = Draw(page.get(), c.Printed, 10, 120, 4);
        if (c.Printed == u'1') GlueSpeck(page.get(), 16, 134);
        EXPECT_EQ(glyphs.PrintedAs(box, c.Digit, c.Seen), c.Expected) << c.Behaviour;
    }
}

// The digits a glyph read as 1 is told from: those whose sure glyphs, three
// or more on the page, it is clearly less like than like the page's 1s. A
// speck glued beside a 1's stem leaves it the page's 1.
TEST(OcrGlyphVotes, AOneIsToldFromTheDigitsThePagesPrintShowsItIsNot) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;
        char16_t Printed;
        bool Speck;
        const char* Expected;
        bool FewAtWideMargin = false;
    } cases[] = {
        {"a 1 among the page's sure 1s, 4s and 0s", u"1114440000", u'1', false, "04"},
        {"a 1 with a speck glued beside its stem", u"1114440000", u'1', true, "04"},
        {"two sure 4s alone: not told from the 4s", u"111440000", u'1', true, "0"},
        {"one sure 1 is enough to be like", u"14440000", u'1', false, "04"},
        {"no sure 1 on the page", u"4440000", u'1', false, ""},
        {"a 4 read as 1", u"1114440000", u'4', false, ""},
        // Two sure glyphs of a digit tell it apart at a wide margin alone.
        {"two sure 4s, told at a wide margin", u"111440000", u'1', true, "04", true},
        {"one sure 4 is too few even so", u"11140000", u'1', true, "0", true},
        {"a 4 read as 1 among two sure 4s", u"111440000", u'4', false, "", true},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars, u"");
        const TGlyphBox box = Draw(page.get(), c.Printed, 10, 120, 4);
        if (c.Speck) GlueSpeck(page.get(), 10 + 12, 120 + 10);
        const std::u16string told = glyphs.ToldFrom(box, u'1', c.FewAtWideMargin);
        EXPECT_EQ(std::string(told.begin(), told.end()), c.Expected) << c.Behaviour;
    }
}

// A glyph broken in two by light print, compared in the rows of its word's
// whole digits: a 3 missing its middle stroke read as 2.
TEST(OcrGlyphVotes, ABrokenGlyphIsComparedInItsWordsRows) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;
        char16_t ReadAs;
        bool Expected;
    } cases[] = {
        {"a broken 3 read as 2", u"222333", u'2', true},
        {"a broken 3 read as 3", u"222333", u'3', false},
        {"no sure 2 on the page to weigh it against", u"333", u'2', false},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars);
        const TGlyphBox box = Draw(page.get(), u'b', 10, 120, 4);
        // The word's digits' rows: 120 to 148.
        EXPECT_EQ(glyphs.BrokenMisread({box.Left, 120, box.Right, 148}, c.ReadAs), c.Expected) << c.Behaviour;
        // Cut to its longest run of rows, the glyph is its top alone.
        EXPECT_EQ(PrintRows(page.get(), box).Bottom - PrintRows(page.get(), box).Top, 12) << c.Behaviour;
    }
}

// A word whose box is, over its characters, as wide as two of the page's
// digits of its size holds glyphs collapsed into the characters read; a
// word printed as read, with a neighbour's speck in its box or not, is
// narrower.
TEST(OcrGlyphVotes, AWordAsWideAsTwoOfThePagesDigitsForEachCharacterIsCollapsed) {
    const struct {
        const char* Behaviour;
        std::u16string SureDigits;   // the page's sure digits...
        std::vector<int> Widths;     // ...their boxes' widths...
        double SureRow;              // ...on lines this high
        int Width;                   // the word's box
        size_t Characters;
        double Row;
        bool Expected;
    } cases[] = {
        {"a receipt's '7 8.' read as one 1", u"02234", {16, 16, 17, 18, 20}, 40, 43, 1, 40, true},
        {"as wide as two digits exactly", u"02234", {16, 16, 17, 18, 20}, 40, 34, 1, 40, true},
        {"a digit with a neighbour's speck in its box", u"02234", {16, 16, 17, 18, 20}, 40, 31, 1, 40, false},
        {"three characters in the room of five", u"02234", {16, 16, 17, 18, 20}, 40, 90, 3, 40, false},
        {"a wide 0 of a monospace face", u"0235", {13, 13, 13, 13}, 20, 15, 1, 20, false},
        {"a narrow 1 of a proportional face among many sure 1s", u"1111112034", {7, 7, 7, 7, 7, 7, 16, 17, 16, 18},
         40, 17, 1, 40, false},
        {"a title's digit, twice the lines' size", u"02234", {16, 16, 17, 18, 20}, 40, 40, 1, 80, false},
        {"a line within a fifth of the sure digits' lines", u"02234", {16, 16, 17, 18, 20}, 40, 43, 1, 45, true},
        {"two sure digits of its size alone", u"02", {13, 13}, 20, 26, 1, 20, false},
        {"sure 1s alone on the page", u"11111", {7, 7, 7, 7, 7}, 40, 17, 1, 40, false},
    };
    for (const auto& c : cases) {
        TPageDigitWidths widths;
        for (size_t i = 0; i < c.SureDigits.size(); ++i) widths.Add(c.SureDigits[i], c.Widths[i], c.SureRow);
        EXPECT_EQ(widths.Collapsed(c.Width, c.Characters, c.Row), c.Expected) << c.Behaviour;
    }
}

TEST(OcrGlyphVotes, AWordOfOneDigitWiderThanHighIsNoDigit) {
    const struct {
        const char* Behaviour;
        const char16_t* Text;
        TGlyphBox Box;
        bool Expected;
    } cases[] = {
        {"a stamp's time read as one 4, a low wide box", u"4", {492, 439, 518, 449}, true},
        {"a 0 of a monospace face", u"0", {100, 200, 113, 220}, false},
        {"a bold 0 as wide as high", u"0", {100, 200, 120, 220}, false},
        {"two digits in the box", u"14", {100, 200, 126, 220}, false},
        {"a dash read as a mark, no digit", u"-", {100, 200, 126, 210}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(LoneDigitWiderThanHigh(c.Text, c.Box), c.Expected) << c.Behaviour;
}

TEST(OcrGlyphVotes, AWordOfOneDigitOverItsNeighboursEdgeGlyphIsThatGlyphReadTwice) {
    const TGlyphBox timeOne = {786, 406, 801, 432}, receiptTwo = {819, 643, 837, 683};
    const struct {
        const char* Behaviour;
        const char16_t* Text;
        TGlyphBox Box;
        char16_t Neighbour;
        TGlyphBox Glyph;
        bool Expected;
    } cases[] = {
        {"a stamp's 1 read again with a speck under it", u"1", {780, 407, 802, 464}, u'1', timeOne, true},
        {"a receipt's last 2 read again with a speck over it", u"2", {821, 634, 836, 670}, u'2', receiptTwo, true},
        {"the neighbour's glyph another digit", u"1", {780, 407, 802, 464}, u'4', timeOne, false},
        {"columns of its own beside the glyph", u"1", {800, 407, 822, 432}, u'1', timeOne, false},
        {"a box three times as wide over the glyph", u"1", {776, 407, 822, 432}, u'1', timeOne, false},
        {"the glyph's columns in another row", u"1", {786, 440, 801, 470}, u'1', timeOne, false},
        {"two characters over the glyph", u"11", {780, 407, 802, 432}, u'1', timeOne, false},
        {"an empty box", u"1", {790, 407, 790, 432}, u'1', timeOne, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoneDigitReadTwice(c.Text, c.Box, c.Neighbour, c.Glyph), c.Expected) << c.Behaviour;
}

TEST(OcrGlyphVotes, AWordOfOneDigitFarLowerThanThePagesDigitsIsNoDigit) {
    const std::vector<int> page = {25, 25, 26, 24, 25};
    const struct {
        const char* Behaviour;
        const char16_t* Text;
        TGlyphBox Box;
        std::vector<int> SureHeights;
        bool Expected;
    } cases[] = {
        {"a speck under the last line read as a 1", u"1", {274, 575, 281, 584}, page, true},
        {"grain of a broken page read as a 4", u"4", {1798, 1515, 1808, 1528}, {32, 38, 32, 25, 45}, true},
        {"a page's number in a smaller face", u"1", {900, 2000, 908, 2016}, page, false},
        {"a digit as high as the page's", u"7", {100, 200, 113, 225}, page, false},
        {"two characters in the box", u"12", {100, 200, 113, 209}, page, false},
        {"a mark, no digit", u".", {100, 200, 105, 205}, page, false},
        {"two sure digits alone on the page", u"1", {274, 575, 281, 584}, {25, 25}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoneDigitUnderDigitsHeight(c.Text, c.Box, SureDigitsHeight(c.SureHeights)), c.Expected) << c.Behaviour;
}

// A word of one digit alone whose box, however high the engine made it,
// holds too few rows of ink on the cleaned page to be any digit of the
// page's print: a speck read as a digit.
TEST(OcrGlyphVotes, AWordOfOneDigitWhoseBoxHoldsNoGlyphIsNoDigit) {
    const struct {
        const char* Behaviour;
        char16_t Printed;  // drawn in cells of 4 at (10, 120), 28 rows high; 0: a speck 3 by 3 at (20, 130)
        const char16_t* Text;
        int DigitsHeight;
        bool Expected;
    } cases[] = {
        {"a speck read as a 0 in a box of the line's height", 0, u"0", 28, true},
        {"a whole 0", u'0', u"0", 28, false},
        {"a 3 missing its middle stroke", u'b', u"3", 28, false},
        {"a whole 1 of a smaller face", u'1', u"1", 40, false},
        {"two characters over the speck", 0, u"10", 28, false},
        {"a mark over the speck", 0, u".", 28, false},
        {"no sure digits' height on the page", 0, u"0", 0, false},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        if (c.Printed)
            Draw(page.get(), c.Printed, 10, 120, 4);
        else
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx) pixSetPixel(page.get(), 20 + dx, 130 + dy, 30);
        EXPECT_EQ(LoneDigitWithoutGlyph(page.get(), c.Text, {7, 117, 33, 151}, c.DigitsHeight), c.Expected)
            << c.Behaviour;
    }
    TPage white = WhitePage();
    EXPECT_TRUE(LoneDigitWithoutGlyph(white.get(), u"4", {7, 117, 33, 151}, 28)) << "a box over white alone";
}

// A stamp's time whose 1 the engine read as a letter (a speck on its stem
// made it a t), written again as a digit the further readings agreed on:
// the digit written over the letter stays only where its glyph is like the
// page's sure glyphs of it.
TEST(OcrGlyphVotes, ADigitWrittenOverALetterUnlikeThePagesGlyphsOfItIsUnread) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;   // the page's sure glyphs
        char16_t Printed;            // the second glyph, a speck on its right
        const char16_t* Read;
        const char16_t* Written;
        const char16_t* Expected;
    } cases[] = {
        {"a 1 read as t, written 2", u"111222", u'1', u"1t", u"12", u"1?"},
        {"a 2 read as z, written 2", u"111222", u'2', u"1z", u"12", u"12"},
        {"a 1 read as t, written 1", u"111222", u'1', u"1t", u"11", u"11"},
        {"a 1 read as t, no sure 2 on the page to weigh it against", u"111", u'1', u"1t", u"12", u"12"},
        {"the engine read a digit there: left as written", u"111222", u'1', u"14", u"12", u"12"},
        {"written of another length", u"111222", u'1', u"1t", u"112", u"112"},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars);
        std::vector<TGlyphBox> boxes = {Draw(page.get(), u'1', 10, 120, 4), Draw(page.get(), c.Printed, 40, 120, 4)};
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 2; ++dx) pixSetPixel(page.get(), 40 + 5 * 4 + dx, 132 + dy, 20);
        EXPECT_EQ(UnreadUnlikeDigitsForLetters(glyphs, c.Read, boxes, c.Written), c.Expected) << c.Behaviour;
    }
}

// A 1 crossed by a speck, read as a mark and written again as the 4 the
// further readings made of the speck: the glyph stands alone, as narrow as
// the page's 1s and far narrower than its 4s.
TEST(OcrGlyphVotes, ADigitWrittenOverAMarkNarrowAsThePagesOnesIsUnread) {
    const struct {
        const char* Behaviour;
        char16_t Printed;
        bool InkPastBox;   // ink of a wider glyph just past the box's left edge
        const char16_t* Expected;
    } cases[] = {
        {"a narrow 1 with a speck glued to its stem, written 4", u'i', false, u"1?"},
        {"a whole 4 read as a mark, written 4", u'4', false, u"14"},
        {"the box holds a part of a wider glyph alone", u'i', true, u"14"},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), u"iii444", u"111444");
        std::vector<TGlyphBox> boxes = {Draw(page.get(), u'i', 10, 120, 4), Draw(page.get(), c.Printed, 40, 120, 4)};
        // The speck, left of the stem at mid height.
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 2; ++dx) pixSetPixel(page.get(), 38 + dx, 134 + dy, 20);
        if (c.InkPastBox)
            for (int y = 120; y < 148; ++y)
                for (int x = 33; x < 37; ++x) pixSetPixel(page.get(), x, y, 30);
        EXPECT_EQ(UnreadUnlikeDigitsForLetters(glyphs, u"1+", boxes, u"14"), c.Expected) << c.Behaviour;
    }
}

// A 1 read where the engine's box cut the side out of a round glyph: the
// side's ink ends short of the number's rows at both ends, a 1's does not.
TEST(OcrGlyphVotes, ARoundGlyphsSideReadAsOneIsTold) {
    const struct {
        const char* Behaviour;
        char16_t Digit;
        TGlyphBox Inked;
        int DigitWidth;   // of the number's other digits' boxes
        bool Expected;
    } rows[] = {
        {"a 0's side, 20 rows of the digits' 24", u'1', {0, 409, 6, 429}, 15, true},
        {"a monospace 1 short at either end, its foot wide", u'1', {0, 409, 8, 429}, 15, false},
        {"fewer than two other digits to measure", u'1', {0, 409, 6, 429}, 0, false},
        {"a 1 a pixel short at either end", u'1', {0, 408, 6, 430}, 15, false},
        {"a 1 short at its foot alone", u'1', {0, 407, 6, 427}, 15, false},
        {"a 1 short at its top alone", u'1', {0, 411, 6, 431}, 15, false},
        {"a 0's side read as 4", u'4', {0, 409, 6, 429}, 15, false},
    };
    // The number's digits on rows 407 to 431.
    for (const auto& c : rows)
        EXPECT_EQ(SideReadAsOne(c.Digit, c.Inked, 407, 431, 24, c.DigitWidth), c.Expected) << c.Behaviour;

    // Drawn with squares of 4 pixels, the digits stand on rows 120 to 148;
    // the box of the 0's right stroke alone (its last column of squares)
    // holds no part of its arcs. The number's other digits' boxes 26 wide.
    const struct {
        const char* Behaviour;
        char16_t Drawn;
        int FirstColumn, EndColumn;   // of the grid's squares, in the box
        bool Expected;
    } drawn[] = {
        {"the right stroke of a 0", u'0', 4, 5, true},
        {"the left stroke of a 0", u'0', 0, 1, true},
        {"a whole 1", u'1', 0, 5, false},
        {"a 1's stem alone", u'1', 2, 3, false},
    };
    for (const auto& c : drawn) {
        TPage page = WhitePage();
        Draw(page.get(), c.Drawn, 10, 120, 4);
        const TGlyphBox inked = PrintRows(page.get(), {10 + 4 * c.FirstColumn, 100, 10 + 4 * c.EndColumn, 170});
        EXPECT_EQ(SideReadAsOne(u'1', inked, 120, 148, 28, 26), c.Expected) << c.Behaviour;
    }
}

// A 1's box within the box of a character beside it holds that neighbour's
// ink: it cut no side out of a round glyph.
TEST(OcrGlyphVotes, AGlyphsBoxWithinItsNeighboursIsTold) {
    const struct {
        const char* Behaviour;
        std::vector<TGlyphBox> Boxes;
        size_t At;
        bool Expected;
    } cases[] = {
        {"a 1's one column at the left edge of the 2 after it",
         {{474, 0, 475, 30}, {474, 0, 490, 30}, {491, 0, 506, 30}}, 0, true},
        {"a 0's right side between the colon and the 5",
         {{1345, 0, 1361, 30}, {1364, 0, 1379, 30}, {1382, 0, 1388, 30}, {1388, 0, 1403, 30}}, 2, false},
        {"within the character before it", {{100, 0, 120, 30}, {110, 0, 115, 30}}, 1, true},
        {"a neighbour with no box of its own", {{0, 0, 0, 0}, {110, 0, 115, 30}}, 1, false},
        {"no box of its own", {{100, 0, 120, 30}, {0, 0, 0, 0}}, 1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(BoxWithinNeighbour(c.Boxes, c.At), c.Expected) << c.Behaviour;
}

// A glyph weighed whole where its box holds a part of it: the left stroke
// of a heavy 0 whose bowl did not print, boxed alone, is the page's 0 (the
// page's sure 0s weighed whole too), never its 1; a 2 boxed with the 1
// before it is the page's 2 where the 1's own box reaches into the 1; a 1
// with a speck across its box's edge is no 4.
TEST(OcrGlyphVotes, AGlyphBoxedInPartIsPrintedAsTheDigitItsWholeInkIs) {
    const struct {
        const char* Behaviour;
        const char16_t* Exemplars;
        const char16_t* ReadAs;
        char16_t Digit;
        const char16_t* Seen;
        bool Expected;
    } cases[] = {
        {"the left stroke of a 0, boxed alone, as the 0 read", u"ooolll", u"000111", u'0', u"", true},
        {"the same stroke as a 1", u"ooolll", u"000111", u'1', u"", false},
        {"the same, the page's 0s unlike each other", u"oozlll", u"000111", u'0', u"", false},
        {"a 2 boxed with the 1 before it, the 1's box reaching in", u"111222", u"", u'2', u"", true},
        {"the same, the 1's box not given", u"111222", u"", u'2', u"", false},
        {"a 1 with a speck across its box's edge, as 4", u"1114444", u"", u'4', u"1", false},
    };
    for (const auto& c : cases) {
        TPage page = WhitePage();
        TPageDigitGlyphs glyphs(page.get());
        AddDrawnExemplars(glyphs, page.get(), c.Exemplars, c.ReadAs);
        const std::string behaviour = c.Behaviour;
        TGlyphBox box;
        std::vector<TGlyphBox> beside;
        if (c.Exemplars[0] == u'o') {
            box = Draw(page.get(), u'o', 10, 120, 4);
            box.Right = 10 + 2 * 4 + 1;
            EXPECT_FALSE(glyphs.PrintedAs(box, c.Digit, c.Seen)) << c.Behaviour << ", the stroke alone";
        } else if (c.Digit == u'2') {
            const TGlyphBox one = Draw(page.get(), u'1', 10, 120, 4);
            box = Draw(page.get(), u'2', 34, 120, 4);
            box.Left = one.Left;
            if (behaviour.find("not given") == std::string::npos) beside.push_back({0, one.Top, 22, one.Bottom});
        } else {
            box = Draw(page.get(), u'1', 10, 120, 4);
            GlueSpeck(page.get(), 31, 134);
        }
        EXPECT_EQ(glyphs.PrintedWholeAs(box, c.Digit, c.Seen, beside), c.Expected) << c.Behaviour;
    }
}
