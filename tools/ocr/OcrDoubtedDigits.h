#pragma once
// Digits the engine doubted, read right or not at all.
//
// A digit the engine doubted between two digits (TOcrWordReading::Rivals) is
// kept only where further readings of the word, made from the page image in
// other ways, give the same digit at its place:
//
//   read "31/05/2028", the 8 doubted (3 also seen); read again "31/05/2023"
//       -> "31/05/202?"
//   read "31/05/2023", the 3 doubted; read again "31/05/2023" -> as read
//
// With three or more further readings, a doubted digit is kept where more
// than half of them give it and none gives another digit; a reading that
// has no digit at its place (a separator there, or a digit fewer) neither
// confirms nor disputes it. The engine's own choice is never replaced by the
// readings' digit: where they all give its rival, the digit is unread.
//
//   read "31/05/2023", the 3 doubted; read again "31/05/2023",
//       "31/05/202", "31/05/2023" -> as read
//   read "31/05/2023", the 3 doubted; read again "31/05/2023",
//       "31/05/2023", "31/05/2028" -> "31/05/202?"
//
// The page's own print may vote as well (OcrGlyphVotes.h): where the glyph
// of a doubted digit clearly looks like the page's sure glyphs of the digit
// read rather than its rival, that vote counts as one more reading giving
// it in the rule above. A vote for the rival disputes nothing (on the scan
// benchmark such votes unread more right digits than wrong ones), and no
// vote leaves the rule as it is.
//
//   read "31/05/2023", the 3 doubted; read again "31/05/2023", "" and the
//       glyph votes 3 -> as read (two of three give it)
//   read "31/05/2023", the 3 doubted; read again "31/05/2023", "" and the
//       glyph votes 8 -> "31/05/202?"
//
// One vote for the rival does dispute: a number's 4 the engine doubted
// against a 1, whose glyph votes 1. A speck on the stem of a small 1 on a
// 200-dpi scan is read as the bar of a 4 by the engine and by every further
// reading of the same pixels, while the glyph is clearly like the page's
// sure 1s and not its 4s; the readings' agreement proves nothing there.
//
//   read "41.222.333", the 4 doubted (1 also seen); read again
//       "41.222.333" twice, the glyph votes 1 -> "?1.222.333"
//
// A vote does not outweigh a reading that disputes the digit, with one
// exception: a digit the engine barely doubted (its rival scored under the
// engine's doubt), that its glyph votes for and a reading gives, is kept
// where the readings that dispute it give the engine's rival alone. A speck
// glued to the stem of a heavy 1 reads, to the further readings of the
// grainy page, as the bar of a 4; the engine saw that 4 faintly, and the
// glyph is far more like the page's sure 1s than its 4s.
//
//   read "12.345.678", the 1 barely doubted (4 also seen); read again
//       "-42.345.678" twice and "12.345.678", the glyph votes 1
//       -> "12.345.678"
//   the same where the engine was in doubt -> "?2.345.678"
//   the same, no reading giving 1 -> "?2.345.678"
//
// Readings that gave a doubted digit as the engine's rival where its glyph
// votes for the digit confirm that rival nowhere else in the word, unless
// the glyph there votes for it: they showed they make the one digit into
// the other on this print.
//
//   read "10:14:12", the first 1 doubted (4 also seen, the glyph votes 1),
//       the 4 doubted (1 also seen); read again "1044:12-" twice
//       -> "10:??:12"
//
// A digit whose glyph is unlike the page's sure glyphs of the digit read
// (TPageDigitGlyphs::Unlike, MoreLikeAnother, BrokenMisread; its vote
// kUnreadDigit) is not confirmed,
// doubted or not, whatever the readings give: they are the same engine on
// the same pixels, and they gave a heavy print's 1 as 4 with it. Where the
// engine did not doubt it, only in a number.
//
//   read "10:14:12", no doubt, the 4's glyph unlike the page's 4s
//       -> "10:1?:12"
//
// A digit the engine did not doubt is kept unless the word is a number
// (digits and separators) and two or more further readings give one same
// other digit at its place: that digit the engine was sure of and wrong, a
// heavy print's 3 read as 2.
//
//   read "12.39.56.78.90-12", the 5 doubted; read again "12.34.56.78.90-12"
//       twice -> "12.3?.56.78.90-12"
//
// So is such a digit inside the word (not its first or last character) that
// two or more further readings do not have, each counting one digit fewer
// in the word and giving a separator or nothing at its place: a speck or a
// separator read as a digit. A reading that clipped a digit at the word's
// edge unreads nothing.
//
//   read "23/0342024", the 3 doubted; read again "20/03/2024" twice
//       -> "2?/03?2024"
//
// A digit not confirmed is written as kUnreadDigit, which no number pattern
// of the recognition takes, so the number is missing, never wrong. A CNPJ
// or CPF (its shape, or 14 or 11 digits alone) is settled by its check
// digits instead, when of the digits the readings or the engine saw at its
// unconfirmed places (two at most) exactly one choice passes. Marks glued to
// its edges (a speck read as a comma or a quote) are no part of it and stay
// as read.
//
//   read "11.222.333/6001-81,", the 6 doubted (0 also seen); read again
//       "11.222.333/0001-81" -> "11.222.333/0001-81,"
//
// A CNPJ or CPF read with one place too many inside it (a digit or an
// unread digit: a speck, or a piece of a glyph the engine split, read as a
// digit of its own) loses that place where every further reading made, two
// at least, gives one same number in its shape, marks glued to its edges
// left out, that is the word without that place alone and passes its check.
// The readings choose the place and the check is the second proof; a place
// at the number's edges is kept, as a reading may have clipped it.
//
//   read "11.222.333/00014-81", the 4 doubted; read again
//       "11.222.333/0001-81" twice -> "11.222.333/0001-81"
//   the same, one reading "11.222.333/0004-81" -> "11.222.333/000??-81"
//
// A digit written unread for a gap in a run (its rival kUnreadDigit, see
// OcrVocabulary.h) is taken out again when a further reading gives the
// word's digits exactly as they stand without it: that reading, by other
// weights on the page as scanned, found no digit in the gap either.
//
//   read "2024?012345" for a gap; read again "2024012345" -> "2024012345"
//   read "202?4012345" for a gap; read again "20240012345" -> as read
//
// So is a digit written for a mark read between two digits (its rival that
// mark, see OcrVocabulary.h): the mark may have been a speck in the number.
// Where no reading holds the digits without it, it is a doubted digit.
//
//   read "1234567890123+4", the + offering 4, written "123456789012344";
//       read again "12345678901234" -> "12345678901234"
//
// Such a digit at the end of a CNPJ or CPF (a 1 read as "]" after its first
// check digit) stays only where more than half of the further readings give
// it there, none gives another digit, and the number passes its check; the
// check never chooses it.
//
//   read "11.222.333/0001-8]", written "11.222.333/0001-81"; read again
//       "11.222.333/0001-81" twice -> "11.222.333/0001-81"
//   the same, read again "11.222.333/0001-84" -> "11.222.333/0001-8?"
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// An ASCII digit, the only digits the documents print.
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A Latin-1 letter or a digit.
inline bool IsLetterOrDigit(char16_t c) {
    return IsDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

// A Latin-1 letter.
inline bool IsLetter(char16_t c) { return IsLetterOrDigit(c) && !IsDigit(c); }

// A Latin-1 capital letter.
inline bool IsCapital(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }

constexpr char16_t kUnreadDigit = u'?';

// The median of the values (the upper one of an even count); v not empty.
template <typename T>
T MedianOf(std::vector<T> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// True when text has the shape form ('d' a digit or an unread place,
// anything else itself).
inline bool FitsForm(std::u16string_view form, const std::u16string& text) {
    if (form.size() != text.size()) return false;
    for (size_t k = 0; k < form.size(); ++k)
        if (form[k] == u'd' ? !IsDigit(text[k]) && text[k] != kUnreadDigit : form[k] != text[k]) return false;
    return true;
}

// True when the word is a number: digits and the separators of numbers
// (". / - : ,") alone.
bool IsNumberWord(const std::u16string& text);

// True when some character of the word is a doubted digit or an unread
// digit written for a gap.
bool HasDoubtedDigit(const std::u16string& rivals);

// The word as it is to be written. text is the word as read, rivals runs
// beside it (0 where the engine had no doubt, kUnreadDigit at an unread
// digit written for a gap, the mark at a digit written for a mark read
// between digits; empty: no doubt known), again
// holds the further readings of its box (a reading that could not be made
// is empty); votes runs beside text, the glyph vote at a doubted digit,
// kUnreadDigit at a digit whose glyph is unlike the digit read, or 0
// (empty: none). A doubted digit is confirmed when more than half of the
// readings, and its glyph vote where that gives it, give it and no reading
// gives another digit (with one or two readings and no vote: every one).
//
// barely runs beside text, nonzero at a doubted digit the engine barely
// doubted (it read the digit and scored its rival weakly; empty: none).
// Such a digit is kept as well where its glyph votes for it and a reading
// gives it, when every reading that disputes it gives the engine's rival.
std::u16string SettleDoubtedDigits(const std::u16string& text, const std::u16string& rivals,
                                   const std::vector<std::u16string>& again, const std::u16string& votes = {},
                                   const std::u16string& barely = {});

// True when the word is a number (IsNumberWord, marks glued to its edges
// left out), not a CNPJ or CPF that passes its check (HoldsTaxpayerNumber),
// and a doubted digit of it (its rival in rivals a digit) is written as a
// digit with no glyph vote beside it in votes (0 there, or votes empty).
bool HasUnweighedDoubt(const std::u16string& text, const std::u16string& rivals, const std::u16string& votes);

// A number (IsNumberWord, marks glued to its edges left out) as settled
// (text), its doubted digits written with no glyph vote to weigh them
// (HasUnweighedDoubt: the page has too few sure glyphs of the digit or its
// rival) unread again where more than half of the readings of the word
// made in other ways (otherWays: the cleaned page, another scale, another
// model) that are of the number's shape (its separators where the word's
// are, a digit or an unread place at each of its digits), two at least,
// give the engine's rival at that place. The further readings that
// confirmed such a digit read one page image at two scales and share its
// faults: a blurred serif 5 of a state registration, its rival 3, was read
// 3 by both, and 5 by the engine and by all four readings made in other
// ways. A CNPJ or CPF that passes its check is left as settled: the check
// is the proof.
//
//   "13.123.456-7", the 3 doubted (5 rival), no vote; other ways
//       "15.123.456-7" twice -> "1?.123.456-7"
//   the same, its glyph voting 3 -> as settled
//   the same, other ways "13.123.456-7" and "15.123.456-7" -> as settled
//   the same, other ways "18.123.456-7" twice (not the rival) -> as settled
std::u16string UnreadDigitsDisputedOtherWays(const std::u16string& text, const std::u16string& rivals,
                                             const std::u16string& votes,
                                             const std::vector<std::u16string>& otherWays);

// Runs of this many digits or more make a long number (receipts, barcodes'
// digits), read again even when the engine doubted none of its digits.
constexpr size_t kLongDigitRun = 10;

// True when the word is a number (digits and separators) with a run of
// kLongDigitRun digits or more.
bool HasLongDigitRun(const std::u16string& text);

// A long number (HasLongDigitRun) that a further reading of its box gives
// with another count of digits holds a digit too many or too few, which no
// doubt of the engine shows: every digit of it is written as kUnreadDigit,
// so no pattern takes the number or a part of it (a receipt pattern would
// take the digits after a single unread one). Readings that could not be
// made (empty) and other words are left alone, and so is a reading that
// stands against the word place for place and differs from it only by a
// mark given for a digit inside it: it read that digit's glyph as a mark
// (a light 7 read "/"), and counted no digit more or fewer.
//
//   read "1234567890123145678901234"; read again "123456789012345678901234"
//       -> "?????????????????????????"
//   read "123456789012345678901234"; read again "1234567890123456/8901234"
//       -> as read
//
// Nor does a reading whose digits are the word's with one digit more at an
// end where the box read again took in a word beside it (neighbourBefore,
// neighbourAfter: a word of no digit less than a glyph's room away), while
// another reading gives the word's digits exactly: the digit is a stroke of
// that word's first or last letter (a protocol's box read again with the
// left stem of the V of the word 15 pixels after it, as a 7).
//
//   read "20240012345", a word after it; read again "202400123457" and
//       "20240012345" -> as read
//   the same, no word after it -> "???????????"
//   the same, read again "202400123457" alone -> "???????????"
std::u16string UnreadMiscountedDigits(const std::u16string& text, const std::vector<std::u16string>& again,
                                      bool neighbourBefore = false, bool neighbourAfter = false);

// True when the word has the shape of a delivery stamp's date or time
// (dd/dd/dddd, dd:dd:dd or dd:dd), with any of its digits unread
// (kUnreadDigit).
bool IsStampWord(const std::u16string& text);

// True when the word, marks glued to its edges left out (a speck read as a
// quote or a comma after the seconds), is a stamp word (IsStampWord).
bool IsStampWordWithinMarks(const std::u16string& text);

// The characters of the word that its width is weighed by, first to last
// (one past): a stamp's date or time (IsStampWordWithinMarks) from its first
// place to its last, the marks glued to its edges left out (a smear after
// the date read as a quote far wider than a glyph); any other word whole.
//
//   "10/06/2024\"" -> 0 to 10
//   ",10:11:12."   -> 1 to 9
//   "12.34.56\""   -> 0 to 9 (no stamp)
//   "RECIBO"       -> 0 to 6
void MeasuredCharacters(const std::u16string& text, size_t& first, size_t& last);

// A date, month or time (dd/dd/dddd, dddd-dd-dd, dd/dddd with a year of 19
// or 20, dd:dd:dd, dd:dd; marks glued to its edges left out) with a day,
// month, hour, minute or second that does not exist: a digit of it was read
// as another, with no doubt the engine showed (a heavy mono print's 0 read
// as 6 or 9). No such field is ever printed, so it is written unread: its
// tens alone where the tens digit already makes the field impossible (no
// minute begins with 6, no day with 9), which is then the digit misread;
// both digits where either may be (a month 16 may be 10 or 06, a day 00
// any day). A field with an unread digit, and every other text, stays as
// it is.
//
//   "09:60"        -> "09:?0"
//   "91/03/2024"   -> "?1/03/2024"
//   "62/2024"      -> "?2/2024"
//   "10/16/2024"   -> "10/??/2024"
//   "00/2024,"     -> "??/2024,"
//   "45/1234"      -> as read (no year of a month)
//   "23:59:59"     -> as read
std::u16string UnreadImpossibleDateFields(const std::u16string& text);

// A number read with one small letter between two of its digits, six
// digits or more: no number of the forms holds a letter there, so the
// engine cut a glyph apart or took two for one, and the digits beside the
// letter may be parts of its glyphs (a heavy 200-dpi mono "45" read "1h",
// the 1 the left part of the 4). Those digits are written unread; the
// letter stays, no digit. A time written "14h05" holds too few digits, and
// codes of letters and digits hold capitals.
//
//   "1231h678"    -> "123?h?78"
//   "062.12h456"  -> "062.1?h?56"
//   "14h05"       -> as read
//   "12a4b678"    -> as read (two letters)
//   "1A2B3C"      -> as read
std::u16string UnreadDigitsBesideLetterInNumber(const std::u16string& text);

// A date or month (dd/dd/dddd, dddd-dd-dd, dd/dddd with a year of 19 or 20;
// marks glued to its edges left out) whose month's tens digit alone is
// unread, where its units leave one tens digit alone that makes a month
// (3 to 9 after a 0, 0 after a 1), written as that digit where the engine
// read it there (read: the word as the engine gave it, of the same length).
// Whatever else the glyph might be, it makes no month; the further readings
// clip a 0 at the word's edge, or give the engine's rival that makes none
// ("95/2024"). Every other text, and a word the engine read otherwise
// there, stays as it is.
//
//   "?5/2024", read "05/2024"        -> "05/2024"
//   "10/?3/2024", read "10/03/2024"  -> "10/03/2024"
//   "?0/2024", read "10/2024"        -> "10/2024"
//   "?5/2024", read "95/2024"        -> as it is (no month)
//   "?2/2024", read "02/2024"        -> as it is (02 or 12)
//   "?5/03/2024", read "05/03/2024"  -> as it is (a day: 05, 15 or 25)
//   "?5/1234", read "05/1234"        -> as it is (no year of a month)
std::u16string MonthTensOfItsUnits(const std::u16string& text, const std::u16string& read);

// A date or month (dd/dd/dddd, dddd-dd-dd, dd/dddd; marks glued to its edges
// left out) whose one unread place is its year's second digit, after a
// first digit 2 (or 1), written 0 (or 9) where the engine read that digit
// there and no reading of readings that gives the word's other digits as
// written gives another there. No year of a paper this office keeps runs
// into another century: the glyph's vote against the page's sure 0s (a
// heavy 0 unlike them) says nothing a year's place does not.
//
//   "10/04/2?24", read "10/04/2024"                 -> "10/04/2024"
//   "2?24-04-10", read "2024-04-10"                 -> "2024-04-10"
//   "03/1?98", read "03/1998"                       -> "03/1998"
//   "10/04/2?24", read "10/04/2824"                 -> as it is (read 8)
//   the same, read "10/04/2024", a reading "10/04/2624" -> as it is
//   "10/04/3?24", read "10/04/3024"                 -> as it is (no such year)
//   "1?/04/2?24", read "10/04/2024"                 -> as it is (two places)
//   "10/04/202?", read "10/04/2024"                 -> as it is (the units)
std::u16string YearsSecondDigitOfItsFirst(const std::u16string& text, const std::u16string& read,
                                          const std::vector<std::u16string>& readings = {});

// A stamp word (IsStampWord) that SettleDoubtedDigits left with one or two
// digits unread, settled by readings of it made in other ways (otherWays:
// another page image, another scale, another model). settled is the word as
// SettleDoubtedDigits wrote it; read and rivals as the engine gave it (the
// same length, else nothing is settled); again the further readings it was
// settled by; votes its glyph votes (a place whose glyph is unlike the
// page's print of its digit, or votes for another digit than the readings
// give, is never settled).
//
// A reading is a witness when it holds as many digits as the word has
// places for digits and gives every digit the word still holds, in order;
// its separators are not weighed (one model drops colons, another reads a
// stop for one). An unread place is given the digit d when every witness,
// of again and of otherWays alike, gives d there, three or more do and two
// of them are readings of otherWays, the engine offered d there (read or
// as its rival), and the stamp so written is a date or time that exists.
// Otherwise the word stays as it was: a stamp read wrong is worse than none.
//
//   "11:12:1?", read "11:12:13" (8 rival); other ways "11:12:13", "11:12:13",
//       "111213" -> "11:12:13"
//   the same, one other way "11:12:18" -> "11:12:1?"
//   the same, two other ways "11.12.13" and "411213" -> "11:12:1?" (one witness)
//   "09:10:?1", read "09:10:11" (4 rival), every reading "09:10:41", the
//       glyph's vote 1 (a heavy blurred print) -> "09:10:?1"
//
// A single unread place is given the digit the engine read there where the
// witnesses (three or more, two of them of otherWays) give that digit or the
// engine's rival alone, the glyph votes for the digit read, and the rival
// makes a date or time that does not exist while the digit read makes one
// that does: the further readings take a speck glued to the stem of a 1 for
// the bar of a 4, but no hour, day or month begins with a 4.
//
//   "?4:30", read "14:30" (4 rival), every reading "44:30", the glyph's
//       vote 1 -> "14:30"
//   the same, no glyph vote, or a reading "24:30" -> "?4:30"
//
// Where the glyph gives no vote (the page has too few sure glyphs of the
// rival to weigh it), every reading of otherWays, each a witness, must give
// the digit read instead: they read the cleaned page, on which the speck
// the readings of the evened page take for a 4's bar is gone.
//
//   "?0:11:12", read "10:11:12" (4 rival), no glyph vote; again
//       "10:11:12", "40:11:12", "40:11:12", other ways "10:11.12" three
//       times -> "10:11:12"
//   the same, one other way "40:11.12", or "1011" -> "?0:11:12"
//   the same, rival 2 (20:11:12 exists) -> "?0:11:12"
//
// So is one the engine barely doubted (barely, beside the word, nonzero
// there: it scored its rival weakly) where the glyph votes for the digit
// read and more than half of the witnesses give it, the others the
// engine's rival alone, a rival that makes a time that exists: one reading
// of a heavy print took the speck glued to a 1 for a 4's bar.
//
//   "10:1?:12", read "10:11:12" (4 rival, barely), the glyph's vote 1;
//       other ways "10:14:12", "10:11:12", "10:11:12" -> "10:11:12"
//   the same where the engine was in doubt, or with two readings
//       "10:14:12" of four -> "10:1?:12"
//
// Marks glued to the stamp's edges (a speck read as a quote after the
// seconds) are no part of it and stay as read.
//
//   "10:?1:12\"", read "10:11:12\"" (4 rival); other ways "-10:11:12-",
//       "-10:11:12", "10:11:12\"" -> "10:11:12\""
std::u16string SettleStampDigits(const std::u16string& settled, const std::u16string& read,
                                 const std::u16string& rivals, const std::vector<std::u16string>& again,
                                 const std::vector<std::u16string>& otherWays, const std::u16string& votes = {},
                                 const std::u16string& barely = {});

// A number of the vocabulary's other shapes (HasNumberShape: a CNPJ, a
// receipt number, a registration, a date, a month; no stamp word) that
// SettleDoubtedDigits left with one or two digits unread, settled by readings
// of it made in other ways as SettleStampDigits settles a stamp, with a
// stricter offer: the digit given must be the one the engine read, or one
// of the other digits it was torn over there (torn, beside the word: at a
// doubted digit, the digits it scored as a real doubt, its rival or not;
// rivals, beside the word, holds the engine's rival at each place). A
// digit the engine saw faintly is the misreading the readings share: a
// speck glued to a heavy 1 is read as a 4 by every one of them. The number
// so written must have its shape (a date or month that exists) and, a CNPJ
// or CPF, pass its check.
//
//   "1?.34.56.78.90-12", read "17.34.56.78.90-12" (2 torn); every reading
//       "12.34.56.78.90-12" -> "12.34.56.78.90-12"
//   the same, the 2 seen faintly (not torn) -> "1?.34.56.78.90-12"
//   "12.34.?6.78.90-12", read "12.34.96.78.90-12" (3 and 5 torn, 3 the
//       rival); every reading "12.34.56.78.90-12" -> "12.34.56.78.90-12"
//   "?2/2023", read "12/2023" (4 torn); every reading "42/2023"
//       -> "?2/2023" (no month 42)
//
// A month's single unread place is given the digit the engine read against
// readings of a rival that makes no month, as SettleStampDigits gives it.
//
//   "?2/2023", read "12/2023" (4 rival); every reading "42/2023" but one
//       "12/2023", the glyph's vote 1 -> "12/2023"
std::u16string SettleShapedDigits(const std::u16string& settled, const std::u16string& read,
                                  const std::u16string& rivals, const std::vector<std::u16string>& torn,
                                  const std::vector<std::u16string>& again,
                                  const std::vector<std::u16string>& otherWays, const std::u16string& votes = {});

// A word that the settling left with a single doubted digit unread, given
// the digit its glyph is proven to be by the page's own print. proven runs
// beside the word: at a place, the digit whose steady sure glyphs on the
// page the glyph there is closely like, while clearly unlike any other
// digit's (TPageDigitGlyphs::Proves), or 0. The unread place must be one
// the engine doubted between digits (rivals, beside the word, a digit there),
// the proven digit one it offered (the digit read, its rival, or one of the
// digits it was torn over, torn beside the word as in SettleShapedDigits),
// its glyph vote (votes) neither another digit nor unlike it (kUnreadDigit),
// and two or more of the further
// readings of the evened page (again) that give the word's other digits as
// written must give it, none another digit; readings made in other ways
// (otherWays) may give it or the digit read alone. A heavy mono 0 the engine
// read 9 (its rival 8, the 0 scored 61) is 0.97 like the page's five sure
// 0s and 0.73 at the most like its other digits, and read again "09"; a
// heavy courier 0 read 6 (rival 0), 0.90 like the page's nine sure 0s, was
// read again 0 from the evened page and 6 from the cleaned one. The readings
// alone split, or follow the engine; the glyph alone has no witness of the
// place: both must agree.
//
//   "?9", read "99" (8 rival, 0 torn), again "09", "09", "9", proven 0
//       -> "09"
//   the same, proven nothing (no three sure 0s alike) -> "?9"
//   the same, again "09" once alone -> "?9"
//   the same, one reading "89" -> "?9"
//   "10/03/2?24", read "10/03/2624" (0 rival), again "10/03/2024" three
//       times, other ways "10/03/2624" -> "10/03/2024"
//   the same, one other way "10/03/2824" -> "10/03/2?24"
//   two places unread -> as settled
//
// provenOverRival runs beside the word: at a place, the digit read where
// its glyph is proven that digit with the page's print of the engine's
// rival weighed as well (TPageDigitGlyphs::ProvesOver), or 0. The digit so
// proven is written where one further reading or more gives it and every
// reading that disputes it gives the engine's rival: a speck glued to the
// stem of a mono 1 was read 4 (the engine's rival, scored 66) by two
// readings of three, the glyph 0.93 like the page's sure 1s and 0.22 like
// its 4s; the readings share the fault the engine doubted over.
//
//   "?23456/2024", read "123456/2024" (4 rival), again "423456/2024",
//       "123456/2024", "423456/2024", 1 proven over the 4s -> "123456/2024"
//   the same, 1 proven, no sure 4 weighed -> "?23456/2024"
//   the same, a reading "723456/2024" -> "?23456/2024"
//   the same, every reading "423456/2024" -> "?23456/2024"
//
// Where no reading of again gives the word's other digits (the evened
// page's grain broke the whole word up), the proven digit the engine read is
// written where two readings of otherWays give it and none another: a heavy
// mono 0 of "10:11:12" (rival 9), proven 0, was read again "1,12:" and
// "20331.02-" from the evened page and "10:11:12" twice from the cleaned one.
//
//   "1?:11:12", read "10:11:12" (9 rival), again "1,12:", "12", other ways
//       "10:14:12", "10:11:12", "10:11:12", proven 0 -> "10:11:12"
//   the same, one other way "10:11:12" alone, or one "19:11:12" -> "1?:11:12"
std::u16string SettleProvenDigit(const std::u16string& settled, const std::u16string& read,
                                 const std::u16string& rivals, const std::vector<std::u16string>& torn,
                                 const std::vector<std::u16string>& again,
                                 const std::vector<std::u16string>& otherWays, const std::u16string& votes,
                                 const std::u16string& proven, const std::u16string& provenOverRival = {});

// A word that the settling left with a single place unread where the engine
// read a 1, given that 1 back where the page's print tells the glyph from
// every other digit the further readings give there. toldFrom holds the
// digits the glyph at the place, read as 1, is told from
// (TPageDigitGlyphs::ToldFrom: like the page's sure 1s and clearly unlike
// its sure glyphs of each of them). A reading is a witness where it holds
// as many digits as the word has places for digits and gives every digit
// the word still holds, in order; one witness or more, of again or
// otherWays, must give the 1, and every other must give a digit of
// toldFrom. A speck glued to the stem of a heavy or blurred 1 is read, by
// readings of the grainy page, as the bar of a 4 or the flag of a 7: the
// engine read the 1 and the glyph is the page's 1, so the readings that
// give 4 share the one fault the print shows them to have. A glyph unlike
// the page's 1s (its vote kUnreadDigit, a round glyph's side) or voting for
// another digit stays unread; so does a word that would not exist (a CNPJ
// or CPF failing its check, a date or time on no calendar or clock), and
// so does a place inside the word that two readings or more count no digit
// at (a speck or a separator read as a 1).
//
//   "10:11:?2", read "10:11:12", again "10:11:42", "10:11:12", "10:11:12";
//       the glyph told from 4 -> "10:11:12"
//   the same, not told from 4 -> "10:11:?2"
//   "10:1?:12", read "10:11:12", every reading "10:14:12" -> "10:1?:12"
//   the same, one other way "10:11:12" -> "10:11:12"
//   the same, one reading "10:17:12", the glyph told from 4 alone
//       -> "10:1?:12"
//   "?0:11:12", read "40:11:12" -> as settled (the engine read no 1)
//   "23/03?2024", read "23/0312024", again "23/032024" twice, one other way
//       "23/0312024" -> as settled (no digit there)
std::u16string SettleOneToldApart(const std::u16string& settled, const std::u16string& read,
                                  const std::vector<std::u16string>& again,
                                  const std::vector<std::u16string>& otherWays, const std::u16string& votes,
                                  const std::u16string& toldFrom);

// A long number of digits alone (kLongDigitRun or more, marks glued to its
// edges left out, no check digit to vouch for any of it) that the settling
// left with one or two places unread where the engine read a digit and
// offered another digit as its rival, given that rival at each place where
// the readings and the page's print agree on it. Every reading made of the
// word (again, from the evened page, and otherWays, from the cleaned one;
// empty ones left out) is a witness where it gives the number whole, as
// many digits as the word has places and every digit the word still holds
// in order. Every witness must give one same digit, the engine's rival, at
// each open place; two witnesses of each page at least, and one reading
// alone may be no witness (the Portuguese model's reading of the word often
// misreads a digit elsewhere in it, and tells nothing of the open places
// then). A glyph vote for another digit, or a glyph the page's print
// tells apart from the rival as the engine's digit (toldFrom, per place, as
// TPageDigitGlyphs::ToldFrom gives it for the digit read: a 1 with a speck
// on its stem, read as the bar of a 4 by every reading of the same pixels),
// keeps the place unread. On a 24-digit receipt at 200 dpi the engine read
// a serif 4 as 1 and a sans 3 as 2, each with the right digit as its rival,
// and five readings of two page images gave the whole number right.
//
//   "1234567890123?5678901234", read with 1 there, rival 4; two readings
//       of each page give "123456789012345678901234"
//       -> "123456789012345678901234"
//   the same, one witness "123456789012315678901234" -> as settled
//   the same, one reading a digit short -> as written with 4
//   the same, two readings a digit short -> as settled
//   the same, a single reading of the cleaned page -> as settled
//   the same, the glyph told from 4 as the page's 1 -> as settled
//   the same, every reading giving 7 (no rival) -> as settled
//   "12.34.56.78.?0-12" -> as settled (no run of digits alone)
constexpr size_t kLongRunRivalsSettled = 2;
std::u16string SettleLongRunRivals(const std::u16string& settled, const std::u16string& read,
                                  const std::u16string& rivals, const std::vector<std::u16string>& again,
                                  const std::vector<std::u16string>& otherWays, const std::u16string& votes,
                                  const std::vector<std::u16string>& toldFrom);

// The same for any digit: a number of no CNPJ's or CPF's shape with one
// digit unread for a glyph the engine dropped, written as the one digit
// that every further reading made (again, empty ones left out), two at
// least, gives there, each giving the number's other digits whole, where
// the glyph is like the page's sure glyphs of that digit and told from the
// sure glyphs of another (toldFrom(digit), as TPageDigitGlyphs::ToldFrom
// gives it: empty where the page's print vouches for no such digit there).
// The last 4 of a 24-digit receipt at 7 points, 200 dpi, was dropped by
// the engine and read 4 by both readings, its glyph the page's 4 and
// clearly none of its 0s, 2s or 3s.
//
//   "12345678901234567890123?", read again ":123456789012345678901234"
//       twice, the glyph the page's 4 -> "123456789012345678901234"
//   the same, the glyph told from no digit as the page's 4 -> as it is
//   the same, one reading giving 5 there -> as it is
//   the same, one reading a digit short, or one reading alone -> as it is
//   "?1.222.333/0001-81" -> as it is (the check settles a CNPJ)
std::u16string SettleDroppedDigit(const std::u16string& text, const std::vector<std::u16string>& again,
                                  const std::function<std::u16string(char16_t)>& toldFrom);

// A CNPJ or CPF (its punctuated shape, marks glued to its edges left out)
// with one digit unread for a glyph the engine dropped (DroppedDigit in
// OcrStrayMarks.h), which no doubt of the engine stands for: the digit is
// written where further readings of its box (again) that give the number
// whole, every other character as read, all give one same digit there and
// the number so written passes its check. Anything else stays as it is:
// the engine offered nothing for the place, so the readings and the check
// alone vouch for it.
//
//   "?1.222.333/0001-81"; read again "11.222.333/0001-81" -> "11.222.333/0001-81"
//   the same, read again "41.222.333/0001-81"             -> "?1.222.333/0001-81" (fails the check)
//   the same, read again "1.222.333/0001-81"              -> "?1.222.333/0001-81"
std::u16string SettleDroppedTaxpayerDigit(const std::u16string& text, const std::vector<std::u16string>& again);

// True when the word is a CNPJ or CPF (its punctuated shape or its digits
// alone, marks glued to its edges left out), or a CNPJ printed without its
// leading zero ("1.234.567/0001-95"), that passes its check.
bool HoldsTaxpayerNumber(const std::u16string& word);

// A number of no CNPJ's or CPF's shape with one digit unread for a glyph the
// engine dropped (DroppedDigit in OcrStrayMarks.h), written as a 1 where the
// page's print and the readings of its widened box agree on it: its glyph
// is like the page's sure 1s and told from the sure glyphs of another digit
// (toldFrom, as TPageDigitGlyphs::ToldFrom gives it for a 1: empty where the
// glyph is unlike the 1s), and every further reading made (again, empty
// ones left out), two at least, gives the number's digits whole with a 1 at
// the place. A narrow heavy serif 1 at the end of a protocol number was
// dropped by the engine and read again 1 by both readings. With no check
// digit to vouch for it, the glyph is the second proof.
//
//   "98765432?", the glyph like the 1s; read again "987654321:" twice
//       -> "987654321"
//   the same, the glyph unlike the 1s -> "98765432?"
//   the same, one reading "98765432" -> "98765432?"
//   the same, one reading alone -> "98765432?"
//   "?1.222.333/0001-81" -> as it is (the check settles a CNPJ)
std::u16string SettleDroppedOne(const std::u16string& text, const std::vector<std::u16string>& again,
                                const std::u16string& toldFrom);

// A CNPJ or CPF (or a CNPJ printed without its leading zero) whose digits
// are all read and pass its check, in its punctuated shape but for one stop
// read as another mark (a colon: the stop and a speck above it; a comma or
// a semicolon), is written in its shape; so is one with a mark like a 1
// ("]", "|", "!") glued after its last check digit, the mark left out: no
// number of the documents ends so, and the check digits are all there. The
// check digits are the proof: no digit is ever changed, added or taken out.
// Every other text stays as it is: a number that fails its check, one with
// a digit unread, or two marks misread.
//
//   "11.222:333/0001-81"  -> "11.222.333/0001-81"
//   "11,222.333/0001-81," -> "11.222.333/0001-81,"
//   "11.222.333/0001-81]" -> "11.222.333/0001-81"
//   "11.222:333/0001-82"  -> as read (fails its check)
//   "11:222:333/0001-81"  -> as read
std::u16string TaxpayerInItsShape(const std::u16string& text);

// A CNPJ or CPF in its punctuated shape (marks glued to its edges left
// out), every digit read, that fails its check: a digit of it was read as
// another with no doubt the engine showed (a heavy print's 1 read as 4).
// Each place where one other digit would make the number pass is written
// unread (kUnreadDigit): the misread digit is among them where one digit
// alone was misread, and the check never chooses the digit written there.
// Where no place would, every digit is unread. Numbers that pass, numbers
// with a digit unread and numbers of other shapes stay as they are.
//
//   "11.222.333/0004-81"  -> "11.222.333/000?-81" (no other place mends it)
//   "11.222.333/0001-81"  -> as read
//   "11.222.333/0001-8?"  -> as read
std::u16string UnreadFailingTaxpayerDigits(const std::u16string& text);

// The CNPJ or CPF, in its punctuated shape, that further readings of the
// place after a taxpayer's label agree on, each made in another way (the
// place read whole, blanks left out): the number that two readings or more
// give whole in its shape, as the one number they give, standing apart
// from other digits and separators, where more readings give it than give
// anything else in a taxpayer's shape; a reading's number with one stop read
// as a colon, comma or semicolon is given in its shape (a speck over a stop
// makes it a colon to every reading). It must pass its check, and no other
// number any reading gives there may: the agreement is the proof, the check
// a second one. A CNPJ printed without its leading zero
// ("1.234.567/0001-95") must be given by three readings: readings that all
// drop a narrow leading 1 give a number of that shape too. Empty when no
// number is so agreed: the place stays as it was read.
//
//   {"11.222.333/0001-81", ":11.222.333/0001-81", ""}    -> "11.222.333/0001-81"
//   {"11.222.333/0001-81", "11222333/0001-81"}            -> "" (one in its shape)
//   {"11.222.333/0001-82", "11.222.333/0001-82"}          -> "" (fails the check)
//   {"11.222.333/0001-81", "11.222.333/0001-81", "12.345.678/0001-95"} -> "" (another passes)
//   {"111.222.333/0001-81", "111.222.333/0001-81"}        -> "" (a digit before it)
//   {"11:222.333/0001-81", "-11:222.333/0001-81"}        -> "11.222.333/0001-81"
//   {"11:222.333/0001:81", "11:222.333/0001:81"}          -> "" (a colon for the hyphen)
std::u16string AgreedTaxpayerNumber(const std::vector<std::u16string>& readings);

// True when the word holds a digit, read or unread (kUnreadDigit).
bool HoldsDigitPlace(const std::u16string& word);

// True when the word is a label or a word of context a delivery stamp's
// date or time follows on its line ("em", "às", "entrega:", "envio:",
// "recepção:", "transmissão:", "emissão:", "Data:", "Hora:"), in either
// case, the marks around it left out.
//
//   "em", "Em", "às", "entrega:", "Recepção:", "Data/hora:" -> true
//   "Entregue", "emitido", "10/03/2024" -> false
bool IsStampLabel(const std::u16string& word);

// True when the word, right after a stamp's label, is the name of the place
// the stamp was given at, the date and time following it ("entrega:"
// "Curitiba," "10/04/2024"): a word of three letters or more, a capital
// first, ending with a comma or a stop read for it.
//
//   "Curitiba,", "Curitiba.", "Belo," -> true
//   "Curitiba", "curitiba,", "em,", "10/04/2024,", "Cur1tiba," -> false
bool IsStampPlaceName(const std::u16string& word);

// True when next, the word right after a stamp's last digits (last), is a
// piece of the stamp: last ends with a separator and next is a fragment of
// two characters or fewer with no digit ("05:" "og"), or a time's field
// read as letters with its colon (IsTimeFieldReadAsLetters: "09:" "io:",
// the minutes read as letters and the seconds lost); or last is hours and
// minutes and next a word of four characters or fewer holding a digit,
// read or not, that is no date or time of its own ("10:1?" "[.??"): the
// seconds.
//
//   "05:" "og", "09:" "io:", "10/04/" "a", "10:11" "?2" -> true
//   "14:05:09" "og", "09:" "ioa:", "09" "io:", "10:11" "10:11" -> false
bool IsStampTailPiece(const std::u16string& last, const std::u16string& next);

// True when the words after a stamp's label (IsStampLabel), those that may
// be pieces of its date and time, hold a stamp whose shape broke: four
// digits or more, read or unread, and a word with a digit that is neither a
// date nor a time in its shape (IsStampWord, unread digits allowed; the
// marks glued to its edges left out), nor a date written year first; or
// one of them is a time's field read as letters (IsTimeFieldReadAsLetters),
// or hours read as letters right before a time's minutes and seconds
// (IsHoursReadAsLetters: "n" "05:09").
// A stamp read whole, or with digits unread in its shape, is no such fault.
//
//   "10/03/2024" "às" "J4:" "05:09"        -> true
//   "10/03/2024" "às" "la:" "05:09"        -> true
//   "10/03/2024" "às" "aa;" "05:09"        -> true
//   "10:1" "112"                           -> true
//   "10/03/2024" "às" "14:05:?9"           -> false
//   "2024-04-15" "10:11:12"                -> false
//   "15"                                   -> false (two digits)
bool IsBrokenStamp(const std::vector<std::u16string>& words);

// True when the word is one or two letters, alone or before a colon or a
// semicolon, and no word joining a date to a time ("às"): a delivery
// stamp's hours read as letters where the minutes and seconds follow it
// ("n" "05:09", "aa;" "05:09"). A stamp holding one so is broken
// (IsBrokenStamp).
bool IsHoursReadAsLetters(const std::u16string& word);

// True when the word is two letters and a colon: a delivery stamp's hours
// or minutes read as letters ("la:" for "14:", "OS:" for "05:"). A stamp
// holding one is broken (IsBrokenStamp).
bool IsTimeFieldReadAsLetters(const std::u16string& word);

// True when the words after a stamp's label hold a time in its shape
// (hh:mm:ss or hh:mm, marks glued to its edges left out) that was not read
// whole: one with a digit unread, or hours and minutes with a piece after
// them that held the seconds ("08:09:" "o)", "10:1?" "[.??").
//
//   "10/03/2024" "às" "?0:11:12"   -> true
//   "08:09:" "o)"                  -> true
//   "10/03/2024" "às" "14:05:09"   -> false
//   "10/03/2024" "14:30"           -> false
//   "1?/03/2024" "14:05:09"        -> false (a date is no time)
bool HoldsDoubtedTime(const std::vector<std::u16string>& words);

// Readings of a broken stamp (IsBrokenStamp) that must give one same whole
// date, or one same whole time, for it to be written: a stamp has no check
// digit to vouch for what two readings of one blurred glyph share.
constexpr size_t kStampReadingsAgreeing = 3;

// The words of a broken stamp (IsBrokenStamp), or of one holding a time
// not read whole (HoldsDoubtedTime), as they are to be written, given
// further readings of their box made in other ways (readings) and the
// engine's rival digits beside each word (rivals, TOcrWordReading::Rivals);
// empty when they stay as read. A date (dd/dd/dddd, a day of the calendar) or a
// time (hh:mm:ss or hh:mm, in range) is agreed when kStampReadingsAgreeing
// readings or more give it whole, standing apart from other digits and
// separators (the readings leave blanks out: a date glued to a time, or
// with a stop, comma, colon or hyphen between them, stands apart), as their one date or
// time, more readings give it than give anything else of its shape, and it
// exists. The words are written as the date, the word joining it to the
// time ("às") where they held one, and the time: each agreed, or held
// whole by the words. Nothing is written where a date or time the words
// hold whole is not the agreed one (a time may be the agreed one's minutes
// and seconds, its hour split from it, or its hours and minutes, a piece
// after them that held the seconds), where the words held a date (a
// slash) or a time (a colon) that is neither agreed nor whole, or where a
// digit the engine read is not in what would be written, in order: there
// is no check digit, so the readings may add what the engine lost, never
// change a digit it read. A time read in its shape with digits unread
// ("?0:11:12") must have each digit read at its place in the agreed time,
// and each unread place the digit the engine saw there as its rival (with
// no rivals given, only a stamp broken otherwise is written); beside a
// time not read whole in a stamp not otherwise broken, a date with a digit
// unread leaves the words as read. An unread place may take instead the
// digit the engine read there, where the word's own further readings
// backed it (backed, beside each word, DigitsReadBacked): the engine and
// the readings of the word and of the whole stamp then agree on it. A
// time's unread place is filled only where no reading gives another whole
// time of its length. It may take as well the digit its glyph has the
// page's print of, and not of the digits the engine saw there (printed,
// beside each word, TPageDigitGlyphs::PrintedAs): the readings and the
// page's own print then agree on what the engine misread.
//
//   "10/03/2024" "às" "J4:" "05:09"; readings "10/03/2024 às 14:05:09",
//       "10/03/2024as14:05:09", "10/03/202414:05:09", "" -> "10/03/2024" "às" "14:05:09"
//   the same, three more readings "10/03/2024 às 14:06:09" -> as read
//   "15/01/2024:10:11:12"; readings "15/01/2024:10:11:12" three times
//       -> "15/01/2024" "10:11:12"
//   "10:1" "112"; readings "10:11:12" three times -> "10:11:12"
//   "10:1" "112"; readings "10:11:12" twice -> as read (two readings)
//   "10:1" "112"; readings "10:11:17" three times -> as read (the 2 read)
//   "31/02?2024"; readings "31/02/2024" three times -> as read (no such day)
//   "?0:11:12", its rival 1; readings "10:11:12" three times -> "10:11:12"
//   "?0:11:12", its rival 4; readings "10:11:12" three times -> as read
//   "10:11:?2", its rival 4; readings "10:11:42" four times, "10:11:12"
//       once -> as read
//   "1?:11:12", its rival 9, 0 backed; readings "10:11:12" three times
//       -> "10:11:12"
//   the same, 0 not backed -> as read
//   "08:09:" "o)"; readings "08:09:10" three times -> "08:09:10"
//   "14:05:?9", its rival 8, the glyph printed 0; readings "14:05:09"
//       three times -> "14:05:09"
//   the same, the glyph printed nothing -> as read
std::vector<std::u16string> AgreedStampWords(const std::vector<std::u16string>& words,
                                             const std::vector<std::u16string>& readings,
                                             const std::vector<std::u16string>& rivals = {},
                                             const std::vector<std::u16string>& backed = {},
                                             const std::vector<std::u16string>& printed = {});

// Beside a word the settling left with places unread (settled; read, of its
// length, as the engine gave it): at each unread place, the digit the
// engine read there where the word's further readings back it, else 0. A
// reading is a witness where it holds as many digits as the word has places
// for digits and gives every digit the word still holds, in order; two
// witnesses or more, and more than half of them, must give the digit read,
// and the glyph's vote (votes, beside the word) must be for no other digit
// nor find the glyph unlike the page's print of the digit read
// (kUnreadDigit).
// A stamp's time read again whole (AgreedStampWords) may take it at the
// place where no rival of the engine's is agreed.
//
//   "1?:11:12", read "10:11:12"; readings "19:11:12", "10:11:12" three
//       times -> 0 at the place
//   the same, two readings "19:11:12" of four -> nothing
//   the same, read "1A:11:12" -> nothing (no digit read)
//   the same, the glyph unlike the page's 0s -> nothing
std::u16string DigitsReadBacked(const std::u16string& settled, const std::u16string& read,
                                const std::vector<std::u16string>& readings, const std::u16string& votes = {});
