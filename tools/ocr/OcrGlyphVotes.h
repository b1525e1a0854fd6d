#pragma once
// Doubted digits compared with the page's own digits.
//
// A page of a declaration prints many numbers in one face and size, and the
// engine reads most of their digits with no doubt at all. A digit it doubted
// between two (a blurred 3 or 8) is compared, as an image, with those sure
// digits of the page that are either of the two, and the one it is clearly
// more like is its vote. The vote is the page's own print, not the engine's
// weights: it fails apart from the further readings of the word, which are
// the same engine on the same pixels.
//
// Each glyph is taken from the cleaned page (print dark on white) within its
// box, cut to its ink (the longest runs of inked rows and columns, so a
// separator under it or a neighbour's edge stays out), scaled keeping its
// proportions until its longer side fills a square; two glyphs are compared
// by the correlation of their inks (1 identical, 0 unrelated), the best of
// shifts by a pixel. A digit's likeness to a candidate is the mean of its
// three best correlations with that candidate's sure glyphs whose height
// lies within a fifth of its own. No vote is given when either candidate has
// fewer than kMinExemplars such glyphs on the page, when the better
// likeness is under kMinLikeness, or when the two lie closer than kMargin:
//
//   sure glyphs of "3" and "8" on the page, a doubted 8 whose likeness to
//   "3" is 0.93 and to "8" 0.71  -> votes 3
//   the same with 0.86 and 0.83 -> no vote
//   no sure "8" on the page     -> no vote
#include <leptonica/allheaders.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

// A glyph's box on the page, pixels; Right and Bottom lie past it.
struct TGlyphBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The rows of box that hold its print on page (the cleaned page, 8-bit
// grey, print dark on white): the longest run of rows with ink between the
// box's columns, gaps of a pixel bridged, as tall as the box's columns
// allow. The engine's box of a word on a speckled page can take in specks
// far above or below the print; cut to its print rows the word reads as
// the line it is. The box as given when its print rows are under 4 or the
// page is not 8-bit grey.
//
//   a box 116 rows high round digits 36 high, specks at its top and
//   bottom -> the digits' 36 rows
TGlyphBox PrintRows(PIX* page, const TGlyphBox& box);

// True when a glyph read as digit 1 in a number is the side of a round
// glyph that the engine's box cut out of it: its ink rows (inked, as
// PrintRows gives them, in the box's columns) begin below the top and end
// above the bottom of the median rows of the number's digits (top to
// bottom, height high), and are under seven eighths as high; and its box
// is under half as wide as digitWidth, the median width of the boxes of the
// number's other digits than 1s (0: unknown, never such a side). A 1
// stands as high as the digits round it (their overshoot aside, a pixel at
// either end); the side of a 0 ends where its arcs turn into the next
// columns. On a heavy 8-point serif print of a stamp's "14:05:09" the
// engine took the 0's left side with the colon and read its right side,
// 6 pixels wide and 20 rows of the digits' 24, as a 1 with no doubt. A
// monospace 1 on light print can lose a row at either end, but spreads
// its foot as wide as a digit.
//
//   the digits on rows 407 to 431, boxes 15 wide; a 1 on rows 409 to 429
//   in a box 6 wide -> true
//   the same 1 in a box 8 wide -> false (a monospace 1's foot)
//   a 1 on rows 408 to 430 (22 of 24) -> false
//   a 1 on rows 407 to 427 (short at its foot alone) -> false
//   a 4 on rows 409 to 429 -> false
bool SideReadAsOne(char16_t digit, const TGlyphBox& inked, int top, int bottom, int height, int digitWidth);

// True when the engine's box of the character at k of a word (boxes beside
// its characters, an empty box where a character has none) lies within the
// box of a character beside it: that neighbour's box holds all its ink, so
// it cut no side out of a round glyph, whose other side would lie in the
// box beside it. The engine gave a helvetica 1 read with no doubt a box one
// column wide at the left edge of the 2 after it, its own glyph standing a
// pitch off; the 2's edge in that column ends short of the digits' rows at
// both ends, as a round glyph's side does (SideReadAsOne).
//
//   a 1 in columns 474 to 475, the 2 after it in 474 to 490 -> true
//   a 1 in columns 1382 to 1388, the colon before it in 1364 to 1379 and
//   the 5 after it in 1388 to 1403 -> false
//   the first or last character, or one with an empty box -> its one
//   neighbour alone, or false
bool BoxWithinNeighbour(const std::vector<TGlyphBox>& boxes, size_t k);

class TPageDigitGlyphs {
public:
    // Fewer sure glyphs of a candidate than this give no vote.
    static constexpr size_t kMinExemplars = 3;
    // The better likeness must reach this...
    static constexpr float kMinLikeness = 0.8f;
    // ...and lie this far above the other.
    static constexpr float kMargin = 0.15f;

    // page: the cleaned page, 8-bit grey, print dark; kept, not owned.
    explicit TPageDigitGlyphs(PIX* page) : page_(page) {}

    // A digit ('0' to '9') the engine read with no doubt, at box; or a
    // letter a to f, weighed by CodeVote alone.
    void AddExemplar(char16_t character, const TGlyphBox& box);

    // Of a and b (digits), the one the glyph at box clearly is like, or 0.
    char16_t Vote(const TGlyphBox& box, char16_t a, char16_t b) const;

    // Of a and b, characters of a hexadecimal code (digits or letters a to
    // f), the one the glyph at box is like by the page's own measure, or 0.
    // Some pairs are drawn alike: a c is an e without its bar, and a
    // glyph's likeness to the sure glyphs of either lies close (a blurred
    // serif c 0.97 like the page's c's, 0.89 like its e's). So the page's
    // sure glyphs of both, of the glyph's height, are weighed as the glyph
    // is: how much more like a's than b's each is (itself and the glyph
    // left out), counting those kSteady like the others of their character
    // alone (a sure glyph whose box holds a part of a neighbour is not).
    // kMinExemplars or more of each, every one of a's leaning to a and
    // every one of b's to b, the page's print tells the two apart; the
    // glyph is then a where it is kSteady like a's, leans kCodeMargin or
    // more to a, and leans to a no less than halfway between the least
    // leaning of a's and the most leaning of b's (and so for b).
    //
    //   sure c's leaning 0.14 to 0.26 to c, sure e's 0.19 to 0.27 to e; a
    //   glyph 0.72 like the c's, 0.60 like the e's -> c
    //   the same glyph, one sure c leaning to e -> 0
    //   a glyph 0.97 like the c's, 0.94 like the e's -> 0
    char16_t CodeVote(const TGlyphBox& box, char16_t a, char16_t b) const;
    // The least leaning of a glyph CodeVote gives its vote.
    static constexpr float kCodeMargin = 0.05f;

    // A glyph whose likeness to the page's sure glyphs of the digit it was
    // read as is under this is no such digit...
    static constexpr float kUnlike = 0.5f;
    // ...where each of those sure glyphs is at least this like the others.
    static constexpr float kSteady = 0.7f;

    // True when the glyph at box, read as digit, is unlike the page's sure
    // glyphs of that digit: kMinExemplars or more of them of its height, the
    // glyph itself left out, its likeness to them under kUnlike, while each
    // of them is kSteady like the others. The engine then read as that digit
    // a shape the page prints otherwise, often with no doubt at all: a heavy
    // print's 1 read as 4, a 7 read as 1. Not unlike where the glyph cut to
    // its ink is wider by a third than the sure glyphs' median (a part of a
    // neighbour or a mark is in its box, common on heavy 200-dpi print) or
    // narrower by a quarter (the engine's box holds a part of it alone). Nor
    // where the page's sure glyphs of the digit differ among themselves: a
    // print that breaks up, or a misread among them.
    //
    //   sure 4s of the page alike (0.92 at the least), a glyph read as 4
    //   whose likeness to them is 0.39 -> unlike
    //   the same glyph cut 30 pixels wide, the sure 4s' ink 22 -> not unlike
    //   a 0 cut 9 pixels wide, the sure 0s' ink 18 -> not unlike
    //   the sure 4s' least likeness to each other 0.43 -> not unlike
    //   fewer than three sure 4s of its height -> not unlike
    // With likeAnother, only where the glyph is also kMinLikeness like the
    // sure glyphs of another digit (kMinExemplars or more of them).
    bool Unlike(const TGlyphBox& box, char16_t digit, bool likeAnother = false) const;

    // True when the glyph at box, read as digit, is Unlike (likeAnother
    // false) or, digit not 1, is a 1 of the page's print: kMinLikeness like
    // kMinExemplars or more of its sure 1s (each kSteady like the others),
    // under kUnlike like its sure glyphs of digit (kFewExemplars or more of
    // its height), narrower by a quarter than those, and standing alone, no
    // ink in the two columns on either side of its own. Unlike takes a glyph
    // so narrow for a part of the digit the engine's box cut out of it;
    // standing alone, it is the whole glyph. A light 200-dpi serif 1 crossed by a speck, read as an H and
    // written 4 by the further readings, is 0.91 like the page's 1s and
    // 0.39 like its 4s, its ink 14 pixels wide, theirs 23.
    //
    //   a 1 with a speck glued to its stem, 0.93 like the 1s, 0.45 like the
    //   4s, cut 14 wide, the 4s 20 -> true
    //   the same with ink in the column just left of its own -> false
    //   a whole 4 -> false
    bool UnlikeOrNarrowAsOne(const TGlyphBox& box, char16_t digit) const;

    // True when the glyph at box, read as digit, is clearly more like the
    // page's sure glyphs of another digit: kMinLikeness like kMinExemplars
    // or more of them of its height, each of them kSteady like the others,
    // and kMargin more like them than like the sure glyphs of the digit read
    // (one at least of its height, the glyph itself left out, alike among
    // themselves where there are two or more). A heavy
    // mono print's 0 read with no doubt as 8 is 0.88 like the page's 0s and
    // 0.70 like its 8s.
    //
    //   likeness to the 0s 0.88 (7 of them), to the 8s 0.70 -> more like
    //   likeness to the 0s 0.88, to the 8s 0.80 -> not
    //   no sure 8 of its height on the page -> not
    bool MoreLikeAnother(const TGlyphBox& box, char16_t digit) const;
    // The digits MoreLikeAnother finds the glyph clearly more like, in
    // order; empty where there are none.
    std::u16string MoreLikeOthers(const TGlyphBox& box, char16_t digit) const;

    // True when the glyph at box, read as digit, is the page's only sure
    // glyph of that digit of its height (nothing of the digit to weigh it
    // against, so MoreLikeOthers gives nothing) and has the page's print of
    // another digit as closely as that digit's sure glyphs have it: it
    // Proves that digit, and is no less like its sure glyphs than the least
    // like of them is like the others. A heavy mono 0 of a date read 6 with
    // no doubt, the page's one sure 6, was 0.98 like its ten sure 0s, 0.81
    // like its 8 and 0.76 like its 3s.
    //
    //   a 0 read 6, no other sure 6, five sure 0s -> true
    //   the same, a second sure 6 on the page -> false (MoreLikeOthers)
    //   a 6 read 6, no other sure 6, five sure 0s -> false
    //   a 0 read 6, two sure 0s -> false
    bool LoneLikeAnother(const TGlyphBox& box, char16_t digit) const;

    // Unlike or MoreLikeAnother for a glyph broken up by light print, whose
    // ink cut to its longest run of rows is a part of it alone: compared in
    // rows as given (those of its word's whole digits), its columns cut to
    // its ink. A free-mono 7-point 3 whose middle stroke did not print, cut
    // 19 rows high among digits 33 high, was read 2 with no doubt; in its
    // word's rows it is unlike the page's 2s.
    bool BrokenMisread(const TGlyphBox& rows, char16_t digit) const;
    // The margin of MoreLikeAnother for such a glyph.
    static constexpr float kBrokenMargin = 0.1f;

    // True when the glyph at box, read as digit while the engine also saw
    // the digit rival there, has the page's print of the rival and not of
    // the digit read. Cut to its ink as the page's sure glyphs are, it is
    // as wide as the sure glyphs of the rival of its height (neither wider
    // by a third nor narrower by a quarter), kMinExemplars or more of which
    // lie in boxes as wide as its box; each of those sure glyphs is kSteady
    // like the others of them, and the glyph kMinLikeness like them; while
    // the sure glyphs of the digit read (one or more of its height) are
    // none of them so wide, their boxes (the median) as wide as its box,
    // and the glyph is kMargin less like them.
    // Unlike and Vote need kMinExemplars sure glyphs of the digit read, and
    // a page of few numbers has one or two of most digits. On a heavy grey
    // print the bowl of a 0 can print too faintly at its top and bottom to
    // join its two strokes: the 0s are cut to one stroke, 8 pixels wide in
    // boxes 17 wide, while the 6s, held whole by their bar, are cut 16
    // wide; a 0 read 6 (its rival 0 scored near) was cut as the 0s are,
    // 0.87 like them and 0.23 like the page's two 6s, and the further
    // readings of the same pixels gave 6.
    //
    //   sure 0s cut 8 wide in boxes 17 wide (four), sure 6s cut 16 wide
    //   (two); read 6, rival 0, cut 8 wide in a box 18 wide, 0.87 like the
    //   0s, 0.23 like the 6s -> true
    //   the same glyph cut 16 wide -> false (the 6s' width)
    //   no sure 6 of its height on the page -> false
    //   two such sure 0s -> false
    //   a sure 6 cut 8 wide among the 6s -> false
    //   read 0, rival 1, cut 8 wide in a box 17 wide, like the page's 1s cut
    //   7 wide in boxes 7 wide -> false (a 1 is narrow, not cut narrow)
    //   read 0, rival 1, cut 8 wide in a box 8 wide, the page's 0s in boxes
    //   21 wide -> false (the box holds a part of the 0 alone)
    bool RivalsPrint(const TGlyphBox& box, char16_t digit, char16_t rival) const;

    // True when the glyph at box has the page's print of digit: kMinExemplars
    // or more sure glyphs of digit of its height (the glyph itself left
    // out), each kSteady like the others, the glyph cut as wide as they are
    // (OfWidth) and kProven like them, and kMargin less like the sure
    // glyphs of any other digit of its height (those of digits the page has
    // no sure glyph of are not weighed). A doubted glyph so like the page's
    // print of a digit is that digit where the further readings give it too
    // (SettleProvenDigit). Doubted 0s of heavy 200-dpi print were 0.87 to
    // 0.97 like their pages' sure 0s (a heavy mono 0 read 6 in a year, 0.88
    // like the page's five sure 0s, 0.69 at the most like its other
    // digits); other digits came nowhere near (a heavy mono 9 was 0.77 like
    // the page's 0s, a medium mono 0 0.81 like its 6s).
    //
    //   five sure 0s, the glyph 0.97 like them, 0.73 like the 3s -> true
    //   the same glyph 0.85 like the 0s -> false
    //   0.97 like the 0s, 0.86 like the 8s -> false
    //   two sure 0s -> false
    bool Proves(const TGlyphBox& box, char16_t digit) const;
    // The likeness of Proves.
    static constexpr float kProven = 0.87f;

    // Proves, the page's print of rival weighed as well: one sure glyph or
    // more of rival of the glyph's height, the glyph kMargin less like them.
    // Proves does not weigh a digit the page has no sure glyph of, and so
    // cannot tell the glyph from it.
    //
    //   five sure 1s, the glyph 0.93 like them, 0.22 like the four sure 4s
    //   -> proves 1 over 4
    //   the same, no sure 4 on the page -> false
    bool ProvesOver(const TGlyphBox& box, char16_t digit, char16_t rival) const;

    // True when the glyph at box, which the engine saw as the digits of seen
    // (the digit it read and its rival), has the page's print of digit and
    // of none of those: kMinExemplars or more sure glyphs of digit of its
    // height (the glyph itself left out), each kSteady like the others, the
    // glyph cut as wide as they are and kProven like them; one sure glyph or
    // more of each digit of seen of its height, and the glyph kMargin less
    // like them; kMargin less like the sure glyphs of any other digit of
    // which the page has kMinExemplars or more of its height, and kFewMargin
    // less like those of a digit it has fewer of. A place of a stamp left
    // unread for its glyph may be given digit where the further readings
    // agree on it too: a medium mono 200-dpi 0 read 6, its rival 8, was
    // 0.88 like the page's eight sure 0s, 0.71 like its one 6 and two 8s and
    // 0.74 like its one 9. A 1 crossed by a speck, read 4 by every further
    // reading, is like the page's 1s, not its 4s.
    //
    //   a 0 among four sure 0s, seen 6 and 8, one sure 6 and two 8s -> 0
    //   the same, no sure 6 on the page -> false
    //   the same, seen 0 -> false
    //   a 1 with a speck across its stem, as 4, among sure 1s and 4s -> false
    bool PrintedAs(const TGlyphBox& box, char16_t digit, const std::u16string& seen) const;
    // The margin of PrintedAs over a digit of which the page has fewer than
    // kMinExemplars sure glyphs of the glyph's height, none of them seen.
    static constexpr float kFewMargin = 0.1f;

    // PrintedAs for the glyph whole of which box holds a part, or which box
    // holds beside a part of its neighbour: the engine can box one stroke
    // of a 0 whose bowl did not join its strokes (read 1, or its read 0
    // weighed as the stroke it boxed), or run the box of a glyph over the
    // glyph before it. The glyph and the page's sure glyphs are weighed
    // whole, each cut to its ink's first and last columns in its box, not
    // to its longest run of inked columns (which holds one stroke of such
    // a 0). Weighed are the runs of inked columns in the box's print rows
    // (PrintRows), one or more side by side, that hold the run the box
    // covers most of, kMaxRuns at the most and no wider than the rows are
    // high: any of them that has the page's whole print of digit and not of
    // the digits of seen, as PrintedAs finds, gives true. The columns of
    // the boxes of beside (the digits read beside the glyph) hold those
    // digits' ink and are never weighed.
    //
    //   the left stroke of a 0 of two strokes, boxed alone, among sure 0s
    //   of two strokes and 1s -> printed 0 (as the stroke alone, not)
    //   a 1 and a 2 in one box, the 1 reached into by the box of the 1
    //   before -> printed 2 (the rest of the 1 and the 2 together are
    //   wider than high)
    //   a 1 crossed by a speck, as 4 -> false
    bool PrintedWholeAs(const TGlyphBox& box, char16_t digit, const std::u16string& seen,
                        const std::vector<TGlyphBox>& beside = {}) const;
    static constexpr size_t kMaxRuns = 3;

    // The digits the glyph at box, read as digit, is told from by the
    // page's print: it is kMinLikeness or more like the page's sure glyphs
    // of digit (one or more of its height, the glyph itself left out) and
    // kMargin less like the sure glyphs of each digit given, kMinExemplars
    // or more of them of its height. A digit the page has too few sure
    // glyphs of is never given: the glyph cannot be told from it. A heavy
    // serif 1 with a speck glued to its stem, read 4 by a further reading,
    // is 0.87 like the page's thirteen sure 1s and 0.18 like its five 4s;
    // a helvetica 1 with a speck beside its stem 0.98 like the 1s, 0.69 like
    // the 4s.
    //
    //   a glyph 0.87 like the 1s, 0.18 like five sure 4s, 0.39 like one
    //   sure 7 -> "4..." (not 7: one sure 7)
    //   a glyph 0.75 like the 1s -> ""
    //   a glyph 0.84 like the 1s, 0.72 like the 4s -> no 4
    //
    // With fewAtWideMargin, a digit of which the page has kFewExemplars sure
    // glyphs alone is given too where the glyph is kWideMargin less like
    // them: a heavy 200-dpi 1 with a speck glued to its stem is 0.95 like
    // the page's eight sure 1s and 0.39 like its two sure 4s.
    //
    //   a glyph 0.95 like the 1s, 0.39 like two sure 4s -> a 4 with
    //   fewAtWideMargin, none without
    //   a glyph 0.84 like the 1s, 0.72 like two sure 4s -> no 4
    std::u16string ToldFrom(const TGlyphBox& box, char16_t digit, bool fewAtWideMargin = false) const;
    static constexpr size_t kFewExemplars = 2;
    static constexpr float kWideMargin = 0.4f;

private:
    static constexpr int kSide = 20;
    struct TGlyph {
        std::array<float, kSide * kSide> Ink{};   // zero mean, unit length
        int Height = 0, Width = 0;               // of the ink, pixels
        TGlyphBox Box;                           // as given
        TGlyphBox Inked;                         // its ink on the page
    };
    // A sure glyph compared with one of this height: within a fifth of it.
    static bool OfHeight(const TGlyph& e, int height) { return std::abs(e.Height - height) * 5 <= height; }
    // The glyph at box scaled into a square; with rowsAsGiven its rows are
    // the box's, not cut to its ink.
    bool Normalised(const TGlyphBox& box, TGlyph& out, bool rowsAsGiven = false) const;
    bool Unlike(const TGlyph& g, const TGlyphBox& box, char16_t digit, bool likeAnother) const;
    // The 1 of the page's print of UnlikeOrNarrowAsOne.
    bool NarrowAsOne(const TGlyph& g, const TGlyphBox& box, char16_t digit) const;
    // No ink in the two columns on either side of the glyph's ink, in its
    // rows: the box holds the whole glyph, no part of a wider one.
    bool StandsAlone(const TGlyph& g) const;
    std::u16string MoreLikeOthers(const TGlyph& g, const TGlyphBox& box, char16_t digit, float margin) const;
    // Each sure glyph of digit of height is kSteady like the others (at
    // least minOthers of them), the glyph at box (when one of them) left out.
    bool Steady(char16_t digit, int height, const TGlyphBox& box, size_t minOthers = kMinExemplars - 1) const;
    // The median ink width of the sure glyphs of digit of height, 0 when
    // there are none.
    int MedianWidth(char16_t digit, int height) const;
    // The glyph's ink is neither wider by a third nor narrower by a quarter
    // than the MedianWidth of digit at its height (true when there are none).
    bool OfWidth(const TGlyph& g, char16_t digit) const;
    // The glyph at box, normalised into g, is kProven like kMinExemplars or
    // more sure glyphs of digit, of their width, and they are steady: the
    // first test of Proves and PrintedAs, like set to the likeness.
    bool ProvenLike(const TGlyphBox& box, char16_t digit, TGlyph& g, float& like) const;
    // The correlation of two glyphs' inks, the best of shifts by a pixel.
    static float Correlation(const TGlyph& a, const TGlyph& b);
    float Likeness(const TGlyph& g, char16_t digit, size_t& compared, const TGlyphBox* self = nullptr,
                   const TGlyphBox* other = nullptr) const;

    // The place of a digit or a letter a to f in exemplars_, or -1.
    static int Slot(char16_t c);

    PIX* page_;
    std::vector<TGlyph> exemplars_[16];
    // The sure glyphs cut whole (PrintedWholeAs), and whether this view of
    // the page weighs its glyphs so.
    std::vector<TGlyph> wholeExemplars_[16];
    bool whole_ = false;
};

// The word written in place of one the engine read as read, of its length
// (each character over the glyph of boxes, an empty box where it has none),
// with each digit written where the engine read no digit unread where its
// glyph is unlike the page's sure glyphs of that digit, or where it is a 1
// of the page's print (TPageDigitGlyphs::UnlikeOrNarrowAsOne). The further
// readings that give a digit for a glyph the engine read as a letter share
// that glyph's faults: a heavy mono 1 with specks on its stem and under its
// foot, read as t, was read 2 by three readings of four, and its likeness
// to the page's sure 2s was 0.37 (to its 1s 0.66). A digit the engine read
// is left as written.
//
//   read "1t", written "12", the glyph a 1 -> "1?"
//   read "1+", written "14", the glyph a narrow 1 with a speck on its
//   stem, the page's 4s wide -> "1?"
//   read "1t", written "12", the glyph a 2 -> "12"
//   read "11", written "12" -> "12"
//   written of another length -> as written
std::u16string UnreadUnlikeDigitsForLetters(const TPageDigitGlyphs& glyphs, const std::u16string& read,
                                            const std::vector<TGlyphBox>& boxes, std::u16string written);

// The widths of the engine's boxes of the page's sure digits, to tell a
// word whose box holds far more glyphs than the characters read. On broken
// print the engine can take a run of glyphs for one blob and read it as a
// short word: "7 8." of a receipt read as a word "1", 43 pixels wide among
// digits 16 wide. A word read as printed was, for each of its characters,
// at most 1.5 times as wide as the median of the page's digits of its size
// (the digits' boxes hold their ink, a word's box their spacing too); the
// words that held glyphs they did not read, 1.7 to 2.7 times. Twice takes
// the wider of those alone, with a margin over any word read as printed.
// A single digit's box is no measure: the
// engine's box of a digit read right inside a long number reached 2.5 times
// the digits' median, the next one's narrower. The 1s are left out of the
// page's digits (narrow in proportional faces, they would lower the
// median).
//
//   sure digits 16, 16, 17, 18, 20 pixels wide on lines 40 high, a word of
//   one character 43 wide on such a line -> collapsed; one 31 wide -> not
//   a word of three characters 90 wide -> not
//   a word of one character 43 wide on a line 80 high (a title) -> not: no
//   sure digit of its size
//   two sure digits of its size alone -> not
class TPageDigitWidths {
public:
    // Fewer sure digits of a glyph's size than this tell nothing.
    static constexpr size_t kMinSure = 3;

    // A digit ('0' to '9') the engine read with no doubt, its box width
    // pixels wide, on a line rowHeight pixels high.
    void Add(char16_t digit, int width, double rowHeight);

    // True when a word of characters characters, its box width pixels wide
    // on a line rowHeight high, is at least twice as wide for each character
    // as the median of the sure digits on lines of its height (within a
    // fifth), kMinSure or more of them.
    bool Collapsed(int width, size_t characters, double rowHeight) const;

private:
    struct TSure {
        int Width = 0;
        double RowHeight = 0;
    };
    std::vector<TSure> sure_;
};

// True when a word of one digit alone has a box wider than high: no digit
// of any face is, so the engine's box holds a run of glyphs or a stroke
// read as that digit (a stamp's time "15:16:17" on heavy 7-point mono
// print read as one 4 in a box 26 pixels wide and 10 high).
//
//   "4" in a box 26 wide, 10 high -> true; "0" 13 wide, 20 high -> false
//   "14" 26 wide, 20 high -> false (two characters)
bool LoneDigitWiderThanHigh(const std::u16string& text, const TGlyphBox& box);

// True when a word of one digit alone has a box under half as high as the
// page's sure digits (the lower median of the heights of their words'
// boxes, TPageDigitWidths::kMinSure of them or more): a speck of the scan,
// no digit of the print. A speck in the blank under a page's last line read
// as a 1 stood 9 pixels high among digits 25 high, one in the grain of a
// broken page read as a 4 stood 13 pixels high among digits 32 high; the
// smaller faces of forms (a footnote's, a page's number) stand at two
// thirds of their text's or more.
//
//   "1" 9 high, sure digits 25, 25, 25 high -> true
//   "1" 15 high among them -> false; "12" 9 high -> false (two characters)
//   "1" 9 high, two sure digits alone -> false
bool LoneDigitUnderDigitsHeight(const std::u16string& text, const TGlyphBox& box, int digitsHeight);

// True when a word of one digit alone has a box whose rows holding ink on
// page (the cleaned page, 8-bit grey, print dark on white), counted between
// the box's columns whether they run together or not, are under half as
// many as the page's sure digits are high (digitsHeight, as
// SureDigitsHeight gives it; 0: unknown, never): no glyph of the print is
// there, whatever the engine's box spans. A speck after a light free-mono
// 7-point registration number was read as a 0 with no doubt, a word of its
// own whose box held under 4 rows of ink. A glyph broken by light print
// keeps most of its rows, its runs apart.
//
//   a box 25 rows high holding a speck 3 rows high, sure digits 28 high
//   -> true
//   a whole digit 28 rows high -> false; a 3 missing its middle stroke
//   (24 rows of ink) -> false
//   two characters, or no sure digits' height -> false
bool LoneDigitWithoutGlyph(PIX* page, const std::u16string& text, const TGlyphBox& box, int digitsHeight);

// True when a word of one digit alone is the glyph at the edge of a
// neighbouring word of its line read a second time: the neighbour's glyph
// (glyph, its columns and its word's rows) is the same digit, their columns
// overlap by three quarters of the narrower of the two and half of the
// wider, and their rows by half of the lower. Two glyphs of the print never
// share their columns on one line; the engine's box of the digit read twice
// took in a speck beside the glyph. A speck under a stamp's
// "10/04/2024 14:30" made the 1 of the time a word of its own, read
// "10/04/2024 1 14:30", its box 780 to 802 over the time's 1 at 786 to 801;
// one over the end of a receipt "12.34.56.78.90-12" made its last 2 a word
// "2" at 821 to 836 over the 2 at 819 to 837.
//
//   "1" 780-802, rows 407-464; the 1 of "14:30" 786-801, rows 406-432
//     -> true
//   the same beside a 4 of the neighbour -> false (another digit)
//   "1" 800-822 beside the 1 at 786-801 -> false (columns of its own)
//   "1" over the 1's columns, rows 440-470 -> false (another row)
//   "12" over the 1 -> false (two characters)
bool LoneDigitReadTwice(const std::u16string& text, const TGlyphBox& box, char16_t neighbour,
                        const TGlyphBox& glyph);

// The lower median of the page's sure digits' heights, digitsHeight above;
// 0 (no word under it) with fewer than TPageDigitWidths::kMinSure of them.
int SureDigitsHeight(std::vector<int> sureHeights);
