// Specks read as punctuation at a word's ends, told from printed marks by
// where they stand against the word's letters and digits.
#include "OcrStrayMarks.h"

#include <leptonica/allheaders.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// A white greymap 200 high with dark marks, each given as left, top, width
// and height.
PIX* PageWithMarks(const std::vector<std::vector<int>>& marks, int width = 300) {
    PIX* page = pixCreate(width, 200, 8);
    pixSetAllArbitrary(page, 255);
    for (const std::vector<int>& m : marks) {
        BOX* box = boxCreate(m[0], m[1], m[2], m[3]);
        pixSetInRectArbitrary(page, box, 30);
        boxDestroy(&box);
    }
    return page;
}

// A word from a picture: one character a glyph, digits and letters standing
// from 100 to 130; a mark's extent given beside it in order of appearance.
std::vector<TGlyphExtent> Word(const std::u16string& text, std::vector<std::pair<int, int>> marks) {
    std::vector<TGlyphExtent> out;
    size_t m = 0;
    for (char16_t c : text) {
        TGlyphExtent g;
        g.Mark = SpeckLikeMark(c);
        g.High = HighMark(c);
        g.Alnum = !g.Mark && c != u'-' && c != u'/';
        g.Tall = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
        if (g.Mark) {
            g.Top = marks.at(m).first;
            g.Bottom = marks.at(m).second;
            ++m;
        } else {
            g.Top = 100;
            g.Bottom = 130;
        }
        out.push_back(g);
    }
    return out;
}

struct TCase {
    const char* Behaviour;
    std::u16string Text;
    std::vector<std::pair<int, int>> Marks;
    size_t Leading, Trailing;
};

}  // namespace

TEST(OcrStrayMarks, MarksWhollyOutsideTheWordsBandAreSpecks) {
    const TCase cases[] = {
        {"a speck under the end of a number", u"12.345.678,", {{124, 130}, {124, 130}, {134, 139}}, 0, 1},
        {"a comma on the baseline is printed", u"2024,", {{126, 138}}, 0, 0},
        {"a stop on the baseline is printed", u"2024.", {{124, 130}}, 0, 0},
        {"a quote from the capitals' top is printed", u"\u201CCNPJ:", {{98, 108}, {108, 130}}, 0, 0},
        {"a speck over the start of a word", u".MAI/2024", {{80, 86}}, 1, 0},
        {"specks at both ends, one over and one under", u":2023,", {{80, 86}, {133, 138}}, 1, 1},
        {"a quote over a word of small letters is printed", u"ano\u201D", {{90, 98}}, 0, 0},
        {"a quote under a word is a speck", u"2024'", {{134, 138}}, 0, 1},
        {"two specks under the end", u"2023.,", {{132, 136}, {140, 144}}, 0, 2},
        {"a mark inside the word stays where it stands", u"12,34", {{135, 140}}, 0, 0},
        {"a word of marks alone is kept", u".,", {{132, 136}, {140, 144}}, 0, 0},
        {"a mark touching the band's edge is printed", u"678,", {{130, 136}}, 0, 0},
    };
    for (const TCase& c : cases) {
        const TStrayMarks s = StrayMarksOf(Word(c.Text, c.Marks));
        EXPECT_EQ(s.Leading, c.Leading) << c.Behaviour;
        EXPECT_EQ(s.Trailing, c.Trailing) << c.Behaviour;
    }
}

// A quote hangs from the top of the capitals into their band (digits and
// capitals from 100 to 130, small letters as high here).
TEST(OcrStrayMarks, AQuoteWhollyOverTheCapitalsAndDigitsIsASpeck) {
    const TCase cases[] = {
        {"a quote over the digits' top after them", u"15'", {{88, 95}}, 0, 1},
        {"a quote over the capitals' top before them", u"\"Enviado", {{89, 96}}, 1, 0},
        {"a quote reaching into the digits' band", u"15'", {{96, 104}}, 0, 0},
        {"a quote whose bottom touches the digits' top", u"15'", {{92, 100}}, 0, 0},
        {"a quote over a word of small letters alone", u"do\"", {{88, 95}}, 0, 0},
    };
    for (const TCase& c : cases) {
        const TStrayMarks s = StrayMarksOf(Word(c.Text, c.Marks));
        EXPECT_EQ(s.Leading, c.Leading) << c.Behaviour;
        EXPECT_EQ(s.Trailing, c.Trailing) << c.Behaviour;
    }
}

TEST(OcrStrayMarks, OnlyPunctuationIsTakenForASpeck) {
    for (char16_t c : std::u16string(u".,:;'\"`\u2018\u2019\u201C\u201D")) EXPECT_TRUE(SpeckLikeMark(c)) << int(c);
    for (char16_t c : std::u16string(u"-_/()?0aA|")) EXPECT_FALSE(SpeckLikeMark(c)) << int(c);
    EXPECT_TRUE(HighMark(u'\u201D'));
    EXPECT_FALSE(HighMark(u','));
}

// A dash the engine dropped between two words, told from specks by its shape
// and its place in the line: a gap from column 100 to 140 of a line whose
// baseline is row 100 and whose capitals are 20 high; each case marks the
// gap with dark boxes (left, top, width, height).
TEST(OcrStrayMarks, ADroppedDashIsAShortBarAtTheMiddleOfTheSmallLetters) {
    const struct {
        const char* Behaviour;
        std::vector<std::vector<int>> Marks;
        bool Dash;
    } cases[] = {
        {"a hyphen", {{115, 90, 8, 2}}, true},
        {"a hyphen and a speck under the line", {{115, 90, 8, 2}, {118, 106, 3, 3}}, true},
        {"a hyphen and a speck over the line", {{115, 90, 8, 2}, {110, 70, 3, 3}}, true},
        {"a speck", {{116, 90, 3, 3}}, false},
        {"a bar on the baseline, an underscore", {{115, 98, 8, 2}}, false},
        {"a bar at the capitals' top", {{115, 81, 8, 2}}, false},
        {"a rule longer than the capitals are high", {{101, 90, 30, 2}}, false},
        {"a hyphen and a speck in the line", {{115, 90, 8, 2}, {130, 95, 3, 3}}, false},
        {"a hyphen touching the word before it", {{100, 90, 8, 2}}, false},
        {"an empty gap", {}, false},
    };
    for (const auto& c : cases) {
        PIX* page = PageWithMarks(c.Marks);
        TMarkBox dash;
        EXPECT_EQ(DroppedDash(page, 100, 140, 100, 20, dash), c.Dash) << c.Behaviour;
        if (c.Dash) {
            EXPECT_EQ(dash.Left, 115) << c.Behaviour;
            EXPECT_EQ(dash.Right, 123) << c.Behaviour;
        }
        pixDestroy(&page);
    }
}

// A number's digits stand from row 100 to 130, its box from column 150 on,
// its first digit's centre at 160 and its pitch 20; the gap before it runs
// from 100 to 150.
TEST(OcrStrayMarks, ADroppedDigitStandsInTheNumbersRowsAPitchFromItsEdge) {
    const struct {
        const char* Behaviour;
        std::vector<std::vector<int>> Marks;   // left, top, width, height
        bool Digit;
    } cases[] = {
        {"a narrow 1 a pitch before the number", {{138, 100, 5, 30}}, true},
        {"a digit a pitch before the number", {{132, 100, 14, 30}}, true},
        {"a 1 a little lower, as a turned line stands", {{138, 104, 5, 30}}, true},
        {"a digit beside a speck", {{138, 100, 5, 30}, {120, 125, 3, 3}}, true},
        {"a 1 a word's blank further off", {{127, 100, 5, 30}}, false},
        {"a 1 at the gap's start, the edge of the word before", {{100, 100, 5, 30}}, false},
        {"ink touching the number's box, the edge of its own digit", {{146, 100, 4, 30}}, false},
        {"a speck", {{138, 120, 4, 4}}, false},
        {"a hyphen", {{134, 112, 12, 3}}, false},
        {"a comma", {{139, 124, 4, 10}}, false},
        {"a mark half as high as the digits", {{138, 108, 5, 15}}, false},
        {"a rule far taller than the digits", {{138, 80, 3, 70}}, false},
        {"a bar wider than the digits are high", {{110, 100, 36, 30}}, false},
        {"an empty gap", {}, false},
    };
    for (const auto& c : cases) {
        PIX* page = PageWithMarks(c.Marks);
        TMarkBox glyph;
        EXPECT_EQ(DroppedDigit(page, 100, 150, {150, 100, 290, 130}, 160, 20, glyph), c.Digit) << c.Behaviour;
        if (c.Digit) EXPECT_EQ(glyph.Left, c.Marks[0][0]) << c.Behaviour;
        pixDestroy(&page);
    }
    // After the number: its last digit's centre at 280, the gap from 290 on.
    PIX* page = PageWithMarks({{297, 100, 5, 30}}, 400);
    TMarkBox glyph;
    EXPECT_TRUE(DroppedDigit(page, 290, 340, {150, 100, 290, 130}, 280, 20, glyph));
    EXPECT_EQ(glyph.Right, 302);
    pixDestroy(&page);
}

// The engine's box of a number's edge digit over 1.5 times as wide as its
// digits took in a glyph left out beside it: the gap runs on into the box.
TEST(OcrStrayMarks, AnEdgeDigitsWideBoxLetsTheGapRunIntoIt) {
    const struct {
        const char* Behaviour;
        int BoxLeft, BoxRight, Width;
        int Left, Right;
        double Edge;
    } before[] = {
        {"a box as wide as the digits", 150, 170, 20, 100, 150, 160},
        {"a box 1.5 times as wide", 150, 180, 20, 100, 150, 165},
        {"a box holding two glyphs", 130, 170, 20, 100, 150, 160},
        {"no width known", 130, 170, 0, 100, 130, 150},
    };
    for (const auto& c : before) {
        const TDigitGap gap = GapBeforeDigit(100, c.BoxLeft, c.BoxRight, c.Width);
        EXPECT_EQ(gap.Left, c.Left) << c.Behaviour;
        EXPECT_EQ(gap.Right, c.Right) << c.Behaviour;
        EXPECT_DOUBLE_EQ(gap.Edge, c.Edge) << c.Behaviour;
    }
    const TDigitGap after = GapAfterDigit(270, 310, 340, 20);
    EXPECT_EQ(after.Left, 290);
    EXPECT_EQ(after.Right, 340);
    EXPECT_DOUBLE_EQ(after.Edge, 280);

    // A 1 crossed by a speck boxed with the 2 after it (130-170): found in
    // the box's left part; the 2's own ink at the gap's end is no mark.
    PIX* page = PageWithMarks({{137, 100, 5, 30}, {136, 112, 9, 2}, {150, 100, 18, 30}});
    const TDigitGap gap = GapBeforeDigit(100, 130, 170, 20);
    TMarkBox glyph;
    EXPECT_TRUE(DroppedDigit(page, gap.Left, gap.Right, {130, 100, 290, 130}, gap.Edge, 20, glyph));
    EXPECT_EQ(glyph.Left, 136);
    // Its own box alone, as the gap before it: nothing found.
    EXPECT_FALSE(DroppedDigit(page, 100, 130, {130, 100, 290, 130}, 150, 20, glyph));
    pixDestroy(&page);
}

namespace {

// A word of TCase's picture on a line whose baseline is given; the digit at
// Taken took in a speck below the print, its box reaching down to 144.
struct TBaselineCase {
    const char* Behaviour;
    std::u16string Text;
    std::vector<std::pair<int, int>> Marks;
    size_t Taken;
    int Baseline;
    size_t Leading, Trailing;
};

}  // namespace

TEST(OcrStrayMarks, AStopOrCommaWhoseTopLiesUnderTheBaselineIsASpeck) {
    const TBaselineCase cases[] = {
        {"a comma under the baseline, a digit's box reaching past it", u"678,", {{137, 144}}, 2, 130, 0, 1},
        {"the same with no baseline known", u"678,", {{137, 144}}, 2, INT_MAX, 0, 0},
        {"the stops inside the number stay", u"12.345.678,", {{124, 130}, {124, 130}, {137, 144}}, 9, 130, 0, 1},
        {"a comma on the baseline is printed", u"678,", {{126, 138}}, 2, 130, 0, 0},
        {"a comma a pixel or two off the baseline is printed", u"678,", {{132, 140}}, 2, 130, 0, 0},
        {"a stop under the baseline before a number", u".2024", {{136, 142}}, 1, 130, 1, 0},
        {"a quote hangs from the top, wherever the baseline", u"678\u201D", {{100, 108}}, 2, 130, 0, 0},
    };
    for (const TBaselineCase& c : cases) {
        std::vector<TGlyphExtent> glyphs = Word(c.Text, c.Marks);
        glyphs.at(c.Taken).Bottom = 144;
        const TStrayMarks s = StrayMarksOf(glyphs, c.Baseline);
        EXPECT_EQ(s.Leading, c.Leading) << c.Behaviour;
        EXPECT_EQ(s.Trailing, c.Trailing) << c.Behaviour;
    }
}

// Ink is the darkness summed over a box of the cleaned page.
TEST(OcrStrayMarks, InkIsTheDarknessOfTheBox) {
    PIX* page = pixCreate(60, 40, 8);
    pixSetAllArbitrary(page, 255);
    BOX* dot = boxCreate(10, 10, 3, 3);
    pixSetInRectArbitrary(page, dot, 55);
    boxDestroy(&dot);
    EXPECT_EQ(InkOf(page, {8, 8, 16, 16}), 9 * 200);
    EXPECT_EQ(InkOf(page, {11, 10, 13, 13}), 6 * 200) << "a box over part of the mark";
    EXPECT_EQ(InkOf(page, {30, 0, 100, 100}), 0) << "a box past the page's edge";
    pixDestroy(&page);
    PIX* binary = pixCreate(60, 40, 1);
    EXPECT_EQ(InkOf(binary, {8, 8, 16, 16}), -1) << "no grey page";
    pixDestroy(&binary);
}

// The ink a printed mark carries, from the page's marks between digits: a
// stop or colon 5 pixels wide between digits 12 wide unless said otherwise.
TEST(OcrStrayMarks, ThePagesPrintedMarksGiveTheInkOfEachMark) {
    TPrintedMarks none;
    for (char16_t c : std::u16string(u".,:;-")) EXPECT_EQ(none.Expected(c), 0) << int(c);

    TPrintedMarks stops;
    for (long ink : {900, 1000, 5000}) stops.Add(u'.', ink, 5, 12);
    EXPECT_EQ(stops.Expected(u'.'), 1000) << "the median, whatever one box took in";
    EXPECT_EQ(stops.Expected(u','), 1000);
    EXPECT_EQ(stops.Expected(u':'), 2000) << "a colon is two stops";
    EXPECT_EQ(stops.Expected(u'-'), 0) << "a hyphen is weighed against hyphens alone";
    EXPECT_EQ(stops.Expected(u'a'), 0);

    TPrintedMarks colons;
    colons.Add(u':', 2400, 5, 12);
    colons.Add(u':', 6000, 5, 12);
    colons.Add(u'-', 1500, 11, 12);
    colons.Add(u'/', 9000, 5, 12);
    colons.Add(u'.', 0, 5, 12);
    EXPECT_EQ(colons.Expected(u';'), 2400) << "of two, the lower";
    EXPECT_EQ(colons.Expected(u'.'), 1200) << "a stop is half a colon";
    EXPECT_EQ(colons.Expected(u'-'), 1500);

    TPrintedMarks wide;
    wide.Add(u':', 7000, 12, 12);
    wide.Add(u'.', 3000, 7, 12);
    wide.Add(u'-', 1500, 12, 12);
    EXPECT_EQ(wide.Expected(u':'), 0) << "a stop or colon box as wide as the digits took in a digit's edge";
    EXPECT_EQ(wide.Expected(u'-'), 1500) << "a hyphen may be as wide as a digit";
}

// A mark at a word's end weighed against the page's print of it: a page
// whose stops carry 1000 of ink, colons 2000 and hyphens 1500.
TEST(OcrStrayMarks, AMarkWithFarLessInkThanThePagesPrintOfItIsASpeck) {
    TPrintedMarks page;
    page.Add(u'.', 1000, 5, 12);
    page.Add(u':', 2000, 5, 12);
    page.Add(u'-', 1500, 11, 12);
    TPrintedMarks noHyphens;
    noHyphens.Add(u'.', 1000, 5, 12);
    const struct {
        const char* Behaviour;
        char16_t Mark;
        long Ink, ColumnInk;
        const TPrintedMarks& Page;
        bool Speck;
    } cases[] = {
        {"a speck read as a stop", u'.', 450, 450, page, true},
        {"a printed stop, a little lighter", u'.', 800, 800, page, false},
        {"a speck read as a comma", u',', 500, 500, page, true},
        {"one speck read as a colon", u':', 1000, 1000, page, true},
        {"a printed colon", u':', 1900, 1900, page, false},
        {"a speck read as a hyphen", u'-', 700, 700, page, true},
        {"a printed hyphen", u'-', 1400, 1400, page, false},
        {"a piece of a broken digit, more of it over the mark", u'.', 450, 800, page, false},
        {"a speck beside a speck of grain in its columns", u'.', 450, 600, page, true},
        {"no hyphen printed between digits on the page", u'-', 300, 300, noHyphens, false},
        {"no grey page to weigh the mark on", u'.', -1, -1, page, false},
        {"a letter is never a speck", u'a', 100, 100, page, false},
        {"a quote is left to its place against the word", u'\'', 100, 100, page, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaintMark(c.Mark, c.Ink, c.ColumnInk, c.Page), c.Speck) << c.Behaviour;
}

// A stop read in a blank between a word and a number, heavier than a faint
// speck, told by its box against the page's stops between digits: 10 by 9
// pixels with 1000 of ink.
TEST(OcrStrayMarks, AStopSmallerBothWaysThanThePagesStopsIsASpeck) {
    TPrintedMarks page;
    for (long ink : {950, 1000, 1100}) page.Add(u'.', ink, 10, 24, 9);
    TPrintedMarks colonsOnly;
    colonsOnly.Add(u':', 2000, 10, 24, 22);
    TPrintedMarks noHeights;
    noHeights.Add(u'.', 1000, 10, 24);
    const struct {
        const char* Behaviour;
        char16_t Mark;
        long Ink, ColumnInk;
        int Width, Height;
        const TPrintedMarks& Page;
        bool Speck;
    } cases[] = {
        {"a heavy speck, smaller both ways", u'.', 570, 570, 7, 6, page, true},
        {"a printed stop a little smaller and lighter", u'.', 600, 600, 9, 8, page, false},
        {"as narrow, but as high as the stops", u'.', 570, 570, 7, 9, page, false},
        {"as low, but as wide as the stops", u'.', 570, 570, 10, 6, page, false},
        {"small, with most of a stop's ink", u'.', 750, 750, 7, 6, page, false},
        {"ink over or under it within the word", u'.', 570, 900, 7, 6, page, false},
        {"a comma's box is another", u',', 570, 570, 7, 6, page, false},
        {"a colon is weighed as a faint mark alone", u':', 1000, 1000, 7, 6, page, false},
        {"no stop printed between digits on the page", u'.', 570, 570, 7, 6, colonsOnly, false},
        {"the page's stops of unknown height", u'.', 570, 570, 7, 6, noHeights, false},
        {"no grey page to weigh the mark on", u'.', -1, -1, 7, 6, page, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmallStop(c.Mark, c.Ink, c.ColumnInk, c.Width, c.Height, c.Page), c.Speck) << c.Behaviour;
    EXPECT_FALSE(FaintMark(u'.', 570, 570, page)) << "too heavy for a faint speck";
}

// A speck in the blank before a word of small letters is read glued before
// it; a mark the print puts there ends the word before, glued to that one.
TEST(OcrStrayMarks, MarksGluedBeforeASmallLetterAreSpecks) {
    const struct {
        const char* Behaviour;
        std::u16string Word;
        size_t Specks;
    } cases[] = {
        {"a speck read as a stop before a label's word", u".em", 1},
        {"a speck read as a comma", u",da", 1},
        {"two specks", u":.recibo", 2},
        {"before an accented small letter", u".\u00E0s", 1},
        {"a word of small letters as read", u"em", 0},
        {"a stop before a capital may open an abbreviation", u".EM", 0},
        {"a stop before a digit may open a number", u".5", 0},
        {"a hyphen opens a word of a list", u"-em", 0},
        {"a quote opens a quotation", u"'em", 0},
        {"marks alone", u".:", 0},
        {"a stop ending the word", u"em.", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MarksBeforeSmallLetter(c.Word), c.Specks) << c.Behaviour;
}

// Marks inside a word where a blank may have been: between two letters or a
// letter and a digit, never between two digits of a number.
TEST(OcrStrayMarks, MarksInsideAWordBesideALetterMayStandInABlank) {
    const struct {
        const char* Behaviour;
        std::u16string Word;
        std::vector<std::pair<size_t, size_t>> Runs;
    } cases[] = {
        {"a speck read as a colon and a hyphen between two words", u"do:-recibo:", {{2, 4}}},
        {"a speck read as a colon between a day and its month", u"15:ABR", {{2, 3}}},
        {"a stop between two words", u"de.envio", {{2, 3}}},
        {"a hyphen between two parts of a name", u"GIA-ST", {{3, 4}}},
        {"a colon between a label and its number", u"CNPJ:11", {{4, 5}}},
        {"a time's colons stand between digits", u"10:11:12", {}},
        {"a number's separators stand between digits", u"12345678-9-123456", {}},
        {"marks at the word's ends are no run inside it", u".em:", {}},
        {"a slash is no speck's mark", u"Data/hora", {}},
        {"two runs", u"a.b-c", {{1, 2}, {3, 4}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<size_t, size_t>> runs;
        for (const TMarkRun& r : InnerMarkRuns(c.Word)) runs.push_back({r.From, r.To});
        EXPECT_EQ(runs, c.Runs) << c.Behaviour;
    }
}

// A colon is two dots stacked about as high as the small letters.
TEST(OcrStrayMarks, AColonOfASingleDotIsNoColon) {
    const struct {
        const char* Behaviour;
        char16_t Mark;
        int Height;
        bool Speck;
    } cases[] = {
        {"one dot read as a colon, a sixth of the small letters", u':', 6, true},
        {"one dot read as a semicolon", u';', 5, true},
        {"a printed colon, nearly the small letters' height", u':', 25, false},
        {"a printed colon cut short by the engine's box", u':', 12, false},
        {"a stop is one dot in print", u'.', 6, false},
        {"no height known", u':', -1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SingleDotColon(c.Mark, c.Height, 33), c.Speck) << c.Behaviour;
}

// Print ink counts the darkness of the pixels darker than the threshold
// alone, so the paper's grain around a mark weighs nothing.
TEST(OcrStrayMarks, PrintInkIsTheDarknessOfThePixelsDarkerThanTheThreshold) {
    PIX* page = pixCreate(60, 40, 8);
    pixSetAllArbitrary(page, 205);   // evened paper with its grain
    BOX* dot = boxCreate(10, 10, 3, 3);
    pixSetInRectArbitrary(page, dot, 100);
    boxDestroy(&dot);
    EXPECT_EQ(PrintInkOf(page, {0, 0, 60, 40}, 150), 9 * 155);
    EXPECT_EQ(PrintInkOf(page, {0, 0, 60, 40}, 100), 0) << "a threshold at the mark's grey";
    EXPECT_EQ(PrintInkOf(page, {11, 10, 13, 13}, 150), 6 * 155) << "a box over part of the mark";
    pixDestroy(&page);
    PIX* binary = pixCreate(60, 40, 1);
    EXPECT_EQ(PrintInkOf(binary, {8, 8, 16, 16}, 150), -1) << "no grey page";
    pixDestroy(&binary);
}

// A colon at a word's end whose other dot the cleaning dropped shows it in
// its columns on the evened page: a page whose colons carry 2000 of ink
// and stops 1000.
TEST(OcrStrayMarks, AColonWhoseOtherDotTheEvenedPageShowsIsNoSpeck) {
    TPrintedMarks page;
    page.Add(u':', 2000, 5, 12);
    page.Add(u'.', 1000, 5, 12);
    TPrintedMarks none;
    const struct {
        const char* Behaviour;
        char16_t Mark;
        long ColumnPrint, MarkPrint;
        const TPrintedMarks& Page;
        bool OtherDot;
    } cases[] = {
        {"a lower dot as heavy as the upper one", u':', 1800, 900, page, true},
        {"a lower dot a quarter of a colon", u':', 1400, 900, page, true},
        {"grain under a speck", u':', 1000, 900, page, false},
        {"nothing under it", u':', 900, 900, page, false},
        {"a semicolon's tail", u';', 1800, 900, page, true},
        {"a stop is no colon", u'.', 1800, 900, page, false},
        {"no colon printed on the page", u':', 1800, 900, none, false},
        {"no grey page", u':', -1, -1, page, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColonWithOtherDot(c.Mark, c.ColumnPrint, c.MarkPrint, c.Page), c.OtherDot) << c.Behaviour;
}

namespace {

// Each case's marks drawn on a grey page, and whether told, over columns
// 100 to 108 of a word from row 100 to bottom, finds a colon there as the
// case says; on a page that is not grey it never does.
template <typename TCase, size_t N>
void ExpectColonsTold(const TCase (&cases)[N], bool (*told)(PIX*, int, int, int, int, int), int bottom) {
    for (const TCase& c : cases) {
        PIX* page = PageWithMarks(c.Marks);
        EXPECT_EQ(told(page, 150, 100, 108, 100, bottom), c.Colon) << c.Behaviour;
        pixDestroy(&page);
    }
    PIX* binary = pixCreate(300, 200, 1);
    EXPECT_FALSE(told(binary, 150, 100, 108, 100, bottom)) << "no grey page";
    pixDestroy(&binary);
}

}  // namespace

// A stop in columns 100 to 108 of a word from row 100 to 132 (print of grey
// 30, the threshold 150), a colon's upper dot over it where the page shows
// one.
TEST(OcrStrayMarks, AnUpperDotOverAStopMakesItAColon) {
    const struct {
        const char* Behaviour;
        std::vector<std::vector<int>> Marks;   // left, top, width, height
        bool Colon;
    } cases[] = {
        {"a dot over the stop", {{101, 110, 5, 5}, {101, 125, 5, 5}}, true},
        {"a smaller dot over it, half its ink", {{102, 111, 4, 4}, {101, 125, 5, 5}}, true},
        {"a stop alone", {{101, 125, 5, 5}}, false},
        {"a speck of a pixel over it", {{103, 112, 1, 1}, {101, 125, 5, 5}}, false},
        {"a stroke over it as high as a letter", {{101, 102, 5, 20}, {101, 125, 5, 5}}, false},
        {"two marks over it", {{101, 104, 5, 3}, {101, 113, 5, 5}, {101, 125, 5, 5}}, false},
        {"a dot reaching the word's top", {{101, 100, 5, 5}, {101, 125, 5, 5}}, false},
    };
    ExpectColonsTold(cases, UpperDotOverStop, 132);
}

// A semicolon in columns 100 to 108 of a word from row 100 to 136, told a
// colon with a speck under it by the marks stacked in its columns.
TEST(OcrStrayMarks, ThreeMarksStackedUnderASemicolonAreAColonOverASpeck) {
    const struct {
        const char* Behaviour;
        std::vector<std::vector<int>> Marks;   // left, top, width, height
        bool Colon;
    } cases[] = {
        {"two dots and a speck under them", {{101, 110, 5, 5}, {101, 122, 5, 5}, {101, 131, 3, 3}}, true},
        {"a dot over a comma", {{101, 110, 5, 5}, {101, 122, 5, 11}}, false},
        {"a colon alone", {{101, 110, 5, 5}, {101, 122, 5, 5}}, false},
        {"a faint upper mark", {{103, 112, 1, 1}, {101, 122, 5, 5}, {101, 131, 3, 3}}, false},
        {"a tall mark over the lower dot", {{101, 103, 5, 16}, {101, 122, 5, 5}, {101, 131, 3, 3}}, false},
        {"an upper mark at the word's top", {{101, 100, 5, 5}, {101, 122, 5, 5}, {101, 131, 3, 3}}, false},
        {"four marks", {{101, 102, 5, 3}, {101, 110, 5, 5}, {101, 122, 5, 5}, {101, 131, 3, 3}}, false},
    };
    ExpectColonsTold(cases, ColonOverSpeck, 136);
}
