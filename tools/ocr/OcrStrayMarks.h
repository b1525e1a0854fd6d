#pragma once
// Specks of the scan read as punctuation at a word's ends.
//
// Grain and speckle beside a word are read as a mark glued to it: a speck
// under the end of "12.345.678" reads "12.345.678,", which no number shape
// followed by a blank takes. Printed punctuation reaches into the band of the
// word's letters and digits (a stop or comma sits on the baseline); a mark
// wholly under that band, or a stop, comma or colon wholly over it, is no
// character of the print, and is left out (a quote over a word of small
// letters stands above their band, and is kept):
//
//   "12.345.678" + "," whose top lies under the digits' bottom  -> "12.345.678"
//   "2024" + "," sitting on the baseline                          -> "2024,"
//
// A stop, comma, colon or semicolon stands on the line's baseline, its top
// above it; one whose top lies under the baseline is a speck as well, even
// where the engine's boxes of the word's digits took in other specks below
// the print and so reach past it:
//
//   "678" + "," whose top lies 7 pixels under the baseline       -> "678"
//
// A quote hangs from the top of the capitals into their band; one wholly
// over the capitals and digits of its word is a speck as well:
//
//   "15" + "'" whose bottom lies over the digits' top             -> "15"
//   "'" + "ECD" reaching into the capitals' band                 -> "'ECD"
//
// Only marks at the word's ends are left out, never its letters or digits,
// and a word of marks alone is kept as read.
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

typedef struct Pix PIX;

// One glyph of a word as read: whether it is a letter or digit, whether it is
// a punctuation mark a speck can be read as, and its extent down the page in
// pixels (top < bottom).
struct TGlyphExtent {
    bool Alnum = false;
    bool Mark = false;
    bool High = false;   // a quote or apostrophe, which hangs from the top
    bool Tall = false;   // a capital or a digit, as high as the print's capitals
    int Top = 0, Bottom = 0;
};

// How many glyphs at the word's start and at its end are specks.
struct TStrayMarks {
    size_t Leading = 0, Trailing = 0;
};

// baseline: the line's baseline at the word, pixels down the page (INT_MAX
// when unknown).
TStrayMarks StrayMarksOf(const std::vector<TGlyphExtent>& glyphs, int baseline = INT_MAX);

// How far under the baseline, pixels, the top of a stop or comma must lie
// to be a speck: the engine's baseline is fitted over the whole line and may
// stand a pixel off the print of one word.
constexpr int kUnderBaseline = 2;

// True for the punctuation a speck is read as: stops, commas, colons,
// semicolons, quotes and apostrophes.
bool SpeckLikeMark(char16_t c);
// True for the quotes and apostrophes among them.
bool HighMark(char16_t c);

// A dash the engine left out between two words of a line ("Entrega - ECD"
// read "Entrega ECD"): the one mark of print in the gap between the words
// that reaches into the line (from its baseline up to the top of its
// capitals), a short horizontal bar half as high as the small letters, as a
// printed hyphen or dash stands. Specks (marks about as high as wide, or
// near the baseline or the top of the capitals), marks wholly over or under
// the line, rules longer than the capitals are high, and a gap with two
// marks or more in the line give none; marks at the gap's ends are taken
// for the edges of the words' glyphs, which the engine's boxes may cut.
//
// page is the cleaned page (8-bit grey, print dark on white); the gap runs
// from column left to column right (past it), baseline is the line's
// baseline row there and height the height of its capitals over it, pixels.
// True with the dash's box (Right and Bottom past it) when there is one.
struct TMarkBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
bool DroppedDash(PIX* page, int left, int right, double baseline, double height, TMarkBox& dash);

// A digit the engine left out beside a number (a narrow printed 1 of
// "11.222.333/0001-81" dropped, the number read "1.222.333/0001-81"): a mark
// of print in the gap beside the number's box that stands in the number's
// rows as its digits stand, from their top to their bottom (at least 0.7
// of their height, reaching no further than a fifth of it over or under
// them), no wider than they are high, its centre a digit's pitch from the
// centre of the number's digit at that edge (0.6 to 1.35 pitches: digits
// stand at one pitch in the faces of forms, a narrow 1 as well; a word
// beyond a blank stands half a pitch further off). Specks, marks over or
// under the line, commas, stops and hyphens give none, and so do marks at
// the gap's ends (the edge of the word before or after, or of the number's
// own glyph).
//
// page is the cleaned page (8-bit grey, print dark on white); the gap runs
// from column left to column right (past it); digits is the box of the
// number's print rows, edge the centre column of its digit beside the gap
// and pitch the distance between its digits' centres. True with the mark's
// box when there is one.
bool DroppedDigit(PIX* page, int left, int right, const TMarkBox& digits, double edge, double pitch, TMarkBox& glyph);

// Where DroppedDigit looks for a digit left out before (GapBeforeDigit) or
// after (GapAfterDigit) a number: the columns between the word beside it
// (from, to) and the box of the number's digit at that edge, measured from
// that digit's centre. A box over 1.5 times as wide as the number's digits
// (width, their median) took the left-out glyph in with its own: a 1 crossed
// by a speck before a serif 2, both boxed as the "2" of "2345678" 27 pixels
// wide among digits 15 wide. The gap then runs on into the box, up to the
// digit's own width from its far side, and is measured from the centre of
// a digit of that width there; the digit's own ink touching the gap's end
// is no mark (DroppedDigit).
//
//   from 400, a box 470-485, width 15 -> 400-470, centre 477.5
//   from 400, a box 470-497, width 15 -> 400-482, centre 489.5
struct TDigitGap {
    int Left = 0, Right = 0;
    double Edge = 0;
};
TDigitGap GapBeforeDigit(int from, int boxLeft, int boxRight, int width);
TDigitGap GapAfterDigit(int boxLeft, int boxRight, int to, int width);

// Specks read as a stop, comma, colon, semicolon or hyphen at a word's end
// that stand in the band of its print, where StrayMarksOf cannot tell them
// from print ("do." for "do", "FEV/2024-" for "FEV/2024", "/." for "/"),
// told by their ink: a speck carries far less ink than the page's own print
// of the mark. The page's print of each mark is measured where it is surely
// print, between two digits of a word ("11.222.333/0001-81", "10:11:12"); a
// stop or comma is weighed against the page's stops (or half its colons),
// a colon or semicolon against its colons (or two of its stops), a hyphen
// against its hyphens. A mark with under kFaintShare percent of that ink,
// and with no more ink in its columns over and under it, within the rows of
// the word's other glyphs, than a quarter of that (a digit the scan broke
// up and the engine read as a mark keeps its other pieces there), is a
// speck; where the page prints no such mark between digits, none is.
//
//   "do." whose stop carries 0.45 of the page's stops       -> "do"
//   "FEV/2024-" whose hyphen carries 0.49 of its hyphens    -> "FEV/2024"
//   ":-" whose colon carries 0.31 of its colons             -> "-"
//
// On the scan benchmark printed marks at words' ends carried 0.7 of the
// page's print of them and more; specks 0.3 to 0.65.
//
// Ink is the darkness (255 less the grey) summed over a box of the cleaned
// page (8-bit grey, paper white): print whose cores and edges are lighter
// weighs less, but so do the specks beside it.
constexpr int kFaintShare = 55;

// The darkness summed over the box (Right and Bottom past it) of page;
// -1 when page is no 8-bit image.
long InkOf(PIX* page, const TMarkBox& box);

// The darkness summed over the pixels of the box darker than threshold (the
// print of an evened grey page before its specks are dropped); -1 when
// page is no 8-bit image.
long PrintInkOf(PIX* page, const TMarkBox& box, int threshold);

// A colon read as a stop, its upper dot printed too faintly for the
// cleaned page to keep: in the stop's columns (from left to right, past
// it) of the evened page (8-bit grey), between the rows top and bottom
// (past it) of its word, the print (pixels darker than threshold) makes
// two marks stacked with paper between them, the lower the stop and the
// upper as high as it or less (twice, a pixel's slack) and carrying half
// its print ink or more (PrintInkOf), with nothing else: a colon's two
// dots. A stop alone, a mark over it much lighter (a speck of grain), or
// more marks than two give false.
//
//   "CNPJ." whose stop has a dot over it with 0.75 of its ink  -> true
bool UpperDotOverStop(PIX* evened, int threshold, int left, int right, int top, int bottom);

// A colon read as a semicolon for a speck under its lower dot: in the
// semicolon's columns (as for UpperDotOverStop) the print makes three marks
// stacked with paper between them, the upper two alike (each no higher than
// twice the other, a pixel's slack, and carrying half the other's print ink
// or more) and the upper one below the word's top: a colon's two dots and a
// speck. A printed semicolon makes two marks, a dot over a comma.
//
//   "Declaração;" whose lower part is two marks, a dot as the upper one
//   and a speck under it                                       -> true
bool ColonOverSpeck(PIX* evened, int threshold, int left, int right, int top, int bottom);

// The ink of the page's marks printed between two digits.
class TPrintedMarks {
public:
    // A mark c read between two digits, its box's ink as given, its box
    // width pixels wide and the wider of the two digits digitWidth wide. A
    // stop or colon whose box is wider than half the digit took in the edge
    // of a digit (a colon of "10:11:12" in heavy 7-point print read with
    // three times its ink), and is left out.
    // height is the box's height, pixels (0 when not known).
    void Add(char16_t c, long ink, int width, int digitWidth, int height = 0);
    // The ink a printed c carries on the page: the lower median of its
    // kind, or derived from the other kind (a colon is two stops); 0 when
    // unknown.
    long Expected(char16_t c) const;
    // True when a box width by height pixels is smaller both ways than the
    // page's stops between digits: under kSmallStopSize percent of their
    // width and of their height (the lower medians); false when the page
    // prints no stop between digits.
    bool SmallerThanStops(int width, int height) const;

private:
    std::vector<long> stops_, colons_, hyphens_;
    std::vector<long> stopWidths_, stopHeights_;
};

// True when the mark c whose box holds ink, and whose columns hold
// columnInk (its box stretched over the rows of the word's other glyphs),
// is a speck by its ink (see above).
bool FaintMark(char16_t c, long ink, long columnInk, const TPrintedMarks& page);

// A colon or semicolon c at a word's end whose columns hold print over or
// under it on the evened page (columnPrint, over the rows of the word's
// other glyphs, against markPrint in its box; PrintInkOf both), a quarter
// of the page's print of a colon or more: the colon's other dot, which the
// cleaning dropped where a blurred scan left it smaller than a speck once
// thresholded, and so no speck, whatever the cleaned page holds of it.
// False for any other mark, and where the page prints no colon.
//
//   ":" over a lower dot with 0.45 of the page's colon in its columns   -> true
//   ":" over grain with 0.05 of it                                      -> false
bool ColonWithOtherDot(char16_t c, long columnPrint, long markPrint, const TPrintedMarks& page);

// A speck in a blank between a word and a number read as a stop glued
// between them ("JAN.2024" for "JAN 2024"), heavier than FaintMark takes a
// speck to be: on heavy print a speck grows with the print, and may carry
// more than half a printed stop's ink. Its box tells it: a printed stop of
// the page is as wide and as high as its other stops, a speck smaller both
// ways (under kSmallStopSize percent of their width and of their height),
// and it carries under kSmallStopShare percent of their ink, with no more
// ink over and under it than FaintMark allows. A stop (not a comma, whose
// tail makes its box another) with all of that is a speck; on a page that
// prints no stop between digits, none is.
//
//   a 7 by 6 pixel stop with 0.57 of the ink of 10 by 9 pixel stops  -> a speck
//   a 9 by 8 pixel stop with 0.6 of their ink                          -> no speck
//
// On a heavy 200-dpi scan of the benchmark the specks read as stops stood
// 6 to 7 pixels each way, the page's stops between digits 9 to 10.
constexpr int kSmallStopSize = 80, kSmallStopShare = 70;
bool SmallStop(char16_t c, long ink, long columnInk, int width, int height, const TPrintedMarks& page);

// Specks glued to a word where the print has a blank: a speck in the blank
// before a word is read glued before it, and one in the blank between two
// words joins them into one word with a mark inside.
//
// A stop, comma, colon or semicolon opens no word of small letters in
// print (a stop or colon ends the word before it, glued to that word):
// read so after a word of the line that ends in a letter, they are specks
// in the blank before it. MarksBeforeSmallLetter gives how many of the
// word's first characters are such marks (0 when the first character that
// is no such mark is no small letter):
//
//   "Encerrada" ".em"   -> 1, the word "em"
//   "Período" ".da"     -> 1, the word "da"
//   ".EM", ".5", "-em"  -> 0
size_t MarksBeforeSmallLetter(const std::u16string& word);

// The runs of stops, commas, colons, semicolons and hyphens inside a word,
// between two letters or between a letter and a digit; a run between two
// digits is part of a number ("10:11:12", "12345678-9-123456") and is
// none. [From, To) of the word's characters.
//
//   "do:-recibo:"  -> [2, 4)
//   "15:ABR"       -> [2, 3)
//   "10:11:12"     -> none
struct TMarkRun {
    size_t From = 0, To = 0;
};
std::vector<TMarkRun> InnerMarkRuns(const std::u16string& word);

// A colon or semicolon is two marks stacked, as high as the small letters
// or nearly; one whose box is under a third of their height (xHeight,
// pixels) is a single dot, no colon of the print.
bool SingleDotColon(char16_t c, int height, double xHeight);
