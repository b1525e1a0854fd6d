#pragma once
// Hexadecimal receipt codes read right or not at all.
//
// Some receipts print their number as 32 digits and small letters a to f
// ("Número do recibo: 3f09c1...", "Autenticação: 9be2..."). The receipt
// patterns take any such run, so a letter read as another letter of the
// code ("c" read "e", "b" read "6") gives a receipt that does not exist,
// which nothing downstream can tell. Such a code is found on a line as the
// engine read it, its pieces joined (FindHexCode), its box is read again by
// an engine kept to the code's characters, and each character is settled
// against those readings (SettleHexCode).
//
// A code as read may be split by blanks ("01 23456789abedef0 1234..."),
// hold characters no code holds (a printed "f" read "t", a "0" read "o"),
// places left unread, and one stray mark beside or inside it; one of its
// glyphs may be read as two letters, the one boxed within the other's
// (GlyphReadTwice), which are then one place, unread, to be settled. Every one of
// its places is written as a character of the code only where all further
// readings of its box that give 32 characters agree on that character and
// the engine offered it there (its best reading, or one of its
// alternatives scored 30 or more: it offers a dozen at low scores, "b" for a
// plain 6 among them), or where most of them give a letter the engine
// offered and the page's own print of the code's characters votes for it
// (SettleHexCode); elsewhere as kUnreadDigit. An accented vowel read
// for an a or an e (a speck over it read as its accent: "á") counts as
// that letter read there. Nothing relies on the code's value: receipts
// are random.
//
//   read "0123456789abedef...", the e offering c; readings give c there
//       -> c
//   the same, readings split between c and e                  -> ?
//   the same, most readings c, the page's print c             -> c
//   read "...abcdet", the t offering f; readings give f      -> f
//   read "...abcdef", the c undoubted; readings all give e there, the
//       engine offered no e                                   -> ?
//   read "...89ábcdef"; readings give a there                -> a
//   the same, no readings                                     -> ?
#include "OcrDoubtedDigits.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The length of the receipts' hexadecimal codes.
constexpr size_t kHexCodeLength = 32;

// Words first..first+count-1 of a line that make one hexadecimal code as
// read; Count 0 when the line holds none. Skipped is the place, in the
// words' characters one after another, of a stray mark left out of the
// code, or npos.
struct THexCodeSpan {
    size_t First = 0, Count = 0;
    size_t Skipped = std::u16string::npos;
};

// The first run of neighbouring words of the line (texts as they are to be
// written, up to four of them) whose characters, one stray mark (a
// character neither a letter nor a digit, a word of its own or inside one)
// left out, are kHexCodeLength characters of a code as the engine reads
// them: digits, letters a to f, kUnreadDigit and at most four letters or
// marks the engine reads for a code's characters ("o" for 0, "t" or "r" for
// f, "l" for 1, "£" for f, "á" or "u" for a...; a lone mark among kHexCodeLength characters
// is one of them, not a stray); 24 of them or more digits and letters a to
// f, both kinds among them. The run starts at a word's start and ends at a
// word's end.
THexCodeSpan FindHexCode(const std::vector<std::u16string>& texts);

// One place of a code as read: the character written there (kUnreadDigit
// where none), what the engine offered for its glyph (its best reading and
// its alternatives scored 30 or more; empty where it read no glyph
// there), and whether it
// offered another character of the code there at kDoubt (30) or more.
struct THexPlace {
    char16_t Read = kUnreadDigit;
    std::u16string Offered;
    bool Doubted = false;
};

// The code as it is to be written: each place the character all of
// again's readings of kHexCodeLength characters give there, where two or
// more do and the engine read or offered that character there (an "á" read
// counting as an a, and an o as a 0, a t or an r as an f, an l, I or | as a
// 1: the engine's usual readings of those glyphs, each standing for that
// one character of a code alone), but for a digit the engine read there,
// which the readings never turn into another digit; else
// kUnreadDigit. With fewer than two such readings, every place the engine
// read as a character of the code and did not doubt is kept, the others
// unread.
//
// Where those readings split between two characters, the place is written
// as a letter a to f that more than half of them give and the engine
// offered there, only where the page's print votes for it: vote(place,
// letter, other) is the letter where the glyph at that place is like the
// page's sure glyphs of the letter rather than of the other character
// (TPageDigitGlyphs::CodeVote), 0 or the other where not. A blurred c the
// engine doubted with e was read c by three readings and e by one. Where
// they split evenly, the place is written as the letter the engine itself
// read there, only where the page's print votes for it too: a heavy c the
// engine read c and doubted with e, two readings giving c and two e. A
// place is never so written as a digit.
//
//   read e, c offered; readings c, c, e, c; the print votes c  -> c
//   the same, no vote                                          -> ?
//   read e, c offered; readings c, e, c, e; the print votes c  -> ?
//   read c, e offered; readings c, e, c, e; the print votes c  -> c
//   the same, the print votes e, or no vote                    -> ?
//   read b, 6 offered; readings 6, 6, b, 6; the print votes 6  -> ?
using THexGlyphVote = std::function<char16_t(size_t place, char16_t letter, char16_t other)>;
std::u16string SettleHexCode(const std::vector<THexPlace>& places, const std::vector<std::u16string>& again,
                             const THexGlyphVote& vote = {});

// One glyph of a code the engine read as two of its letters ("abcedef"
// for a printed "abcdef", a narrow e boxed over the right part of the c):
// two neighbouring letters a to f, different, each offering the other's
// reading, the second's box within the first's (a pixel's slack at either
// edge). Printed letters stand side by side, each in its own room; a box
// inside another's is a second reading of the same glyph. The place of
// that second reading among glyphs, or npos.
//
//   c 648-677 offering e, e 670-678 offering c      -> the e's place
//   the same, the e offering no c                   -> npos
//   c 648-664 offering e, e 665-681 offering c      -> npos (side by side)
struct THexGlyph {
    char16_t Read = 0;
    std::u16string Offered;   // its alternatives scored 30 or more
    int Left = 0, Right = 0;
};
size_t GlyphReadTwice(const std::vector<THexGlyph>& glyphs);
