#pragma once
// The documents' fixed vocabulary as a language model of the reading.
//
// The engine reads every glyph as its best symbol and offers, for each,
// the alternatives it also saw there. Where the best symbols of a word (or
// of a few words the engine split by narrow gaps) do not form one of the
// documents' labels or number shapes, but the engine's own alternatives do,
// the words are read that way:
//
//   "CNPJ: 11.222:333/0001-81"    the ":" offers "."      11.222.333/0001-81
//   "às tá: 05:09" ("tá:" offers 1, 4)                     às 14:05:09
//   "12.34.56.78.90-" + "12" (split by a narrow gap)       12.34.56.78.90-12
//
// Nothing is ever read that the engine did not offer for that glyph, and a
// word that already forms a label or a shape is left as it is. A letter is
// read as another only where no other word could stand: where the engine was
// in doubt about it, in a label of five letters or more or in a name of four
// or more read in capitals, of any length before a colon ("SMEA" offering
// "F" reads "SMFA", "TE:" offering "I" reads "IE:"), or once in a
// label of eight letters or more wherever the engine offered the label's
// letter ("CONTROLI" reads "CONTROLE"). A closing quote the engine also took
// for a colon, after a label, is the label's colon ("Chave\"" reads "Chave:").
// A name read with letters in the other case is written in capitals, as the
// documents print it, where a colon follows it or one letter alone among
// capitals is small ("CNPj:" and "Cnpj:" read "CNPJ:", "CNPj" reads "CNPJ").
//
// A glyph read as a letter and a mark is read once: a colon or semicolon
// wholly within the letter before it is part of that letter ("DE:" reads
// "DE"), as is a letter read twice, one inside the other ("DCTFwWeb" reads
// "DCTFweb"); so is a glyph read as dashes over each other, narrower than the
// line's x-height: one hyphen, where the engine offered "-" for it.
// A lone em dash that narrow is a hyphen where the engine was in doubt
// between the two; so is a lone en or em dash narrower than the line's
// x-height that stands as wide as a word of one hyphen on the same line
// or on another line of the page (pageHyphens, LoneHyphenWidths) within an
// eighth of it: a face prints its hyphens alike, its dashes wider ("PMS -
// SEFAZ — IVA", the dash 25 pixels wide as the hyphen, reads "PMS - SEFAZ
// - IVA"). A quote read at the
// start of a word over the end of a lone hyphen right before it, offering
// "-" as well (kDoubt), is that hyphen read again and is left out
// ("Entrega" "-" "“ECD" reads "Entrega - ECD").
//
// Two letters read differently, one's box within the other's (to a pixel),
// each offering the other's reading (kDoubt), are one glyph read twice where
// leaving the one held out makes the word a label or a name as read; the
// letter holding the other stays ("DCTFWelb", an "l" within a "b", reads
// "DCTFWeb").
//
// One glyph read as two capitals is read once where that alone makes the
// word a label or a name as read: two neighbouring capitals, each offering
// the other's reading (kDoubt), in the room of one letter (1.25 of the
// word's usual letter width), the more confident reading kept ("DHMED", a
// narrow "H" beside the "M" of one printed "M", reads "DMED").
//
// One glyph read as two digits is read once: two neighbouring digits whose
// boxes touch or overlap and that together are no wider than one and a half
// of the word's usual digits, each offering the other's reading, are one
// digit, the more confident reading ("12934" where the "9" and the "3"
// stand on one printed 3 reads "1234"). Printed digits stand side by side,
// never over each other; two boxes with a blank between them are two
// glyphs, however narrow.
//
// A mark no number holds ("+", a quote, a bracket; or a colon with three
// digits or more beside it) read between two digits of a word, or between
// a separator and a digit ("2024/+23456"), is written as the one digit the
// engine offered for it or as unread, to be settled by further readings
// (OcrDoubtedDigits.h); between two shapes it is the blank that parts them
// ("10/04/2024'10:11:12" reads "10/04/2024 10:11:12").
//
// Such a mark read as a word's first character where, read as a digit, it
// makes the word a shape other than a month and year ("+5/03/2024"), and
// the engine offered no digit for it, is written as an unread digit that no
// further reading takes out: it stands in the place of the number's first
// digit.
//
// So is a mark like a 1 ("]", "|", "!", "l", "I") that ends a word right
// after the first check digit of a CNPJ ("333/0001-8]", the part of one
// whose stop the scan lost, too) or of a whole CPF ("111.444.777-3|"):
// the check digits come in pairs, and the further readings and the
// number's check are to give the digit (OcrDoubtedDigits.h).
//
// A span's word "a" read as a digit, a word of one glyph standing alone
// between two whole dates ("01/01/2024 4 31/01/2024"), is the "a" where the
// engine offered "a" for it (kDoubt): no number stands alone between two
// dates, and a digit there makes the span seem damaged.
//
// A digit the engine missed inside a run of digits is written as the
// unread digit of OcrDoubtedDigits.h: printed digits stand at one pitch, so
// a gap of a digit's room between two read digits held a digit
// ("20240012345" read "2024012345", the gap after "202" left, reads
// "202?4012345"), unless a further reading of the word finds no digit
// there (see OcrDoubtedDigits.h).
//
// Words the engine split inside a number are joined when together they form
// a shape and every gap between them is narrower than a quarter of the
// line's x-height, or narrower than 0.4 of it beside a separator of the
// shape ("08:09: 10", "1 4:30"); on the scan benchmark such splits measure
// 0.1 to 0.3 of it, blanks between words 0.33 and more.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct TOcrChoice {
    std::u16string Text;
    float Score = 0;   // the engine's confidence, 0 to 100
};

// One recognised symbol: the engine's reading, its confidence in it, the
// alternatives it offers for the same glyph (the reading itself may be
// among them) and the symbol's horizontal extent in pixels.
struct TOcrSymbol {
    std::u16string Best;
    float Confidence = 0;
    std::vector<TOcrChoice> Alternatives;
    int Left = 0, Right = 0;
};

// One recognised word of a line: its symbols, in reading order, and its
// horizontal extent on the page in pixels.
struct TOcrWord {
    std::vector<TOcrSymbol> Symbols;
    int Left = 0, Right = 0;
};

// How a word of the line is to be written: its text, and whether the next
// word follows it with no blank between. Rivals runs beside Text: for a
// digit the engine doubted, the other digit it saw there (the one it read
// first when the vocabulary took another, else its best other digit scored
// kDigitDoubt or more); for a letter of a hexadecimal code (an
// authentication printed as 32 digits and letters a to f), another
// character of the code the engine scored 30 or more there, which the
// digits-only second reading can never confirm, so the code is given with
// that place unread rather than with a letter misread (a receipt's code of
// 32 characters is settled by readings kept to the code's characters
// instead, OcrHexCodes.h); for a 0 of such a
// code read as the letter o or O, that letter (IsHexCodeReadWithO); for an unread digit
// written for a gap, kUnreadDigit; for a mark read between two digits of a
// number ("123+4"), for a separator mark alone among a word's digits where
// the page leaves it no room and no shape holds it ("123-4567890", a speck),
// or at a CNPJ's or CPF's end ("...-8]"), which is never
// written as read, the mark beside the
// digit the engine offered for it, or kUnreadDigit beside an unread digit;
// 0 for every other character. Empty when the word's symbols
// do not map onto its text.
struct TOcrWordReading {
    std::u16string Text;
    bool JoinsNext = false;
    std::u16string Rivals;
};

// A hexadecimal code (sixteen or more digits and small letters a to f, both
// kinds among them) that the engine read with letters o or O, which no code
// holds: a printed "c", "e" or "0" read as the letter, which a receipt
// pattern takes for a 0. ReadLineWithVocabulary writes each such o as a 0
// with the o as its rival, so that further readings must confirm it
// (OcrDoubtedDigits.h), where the engine offered a 0 there at 30 or more
// and no other character of the code at kDigitDoubt or more; else as
// kUnreadDigit. Any o left in the code is written unread before the page's
// text is laid out. Words that are no such code are left alone.
//
//   "0123456789abodef", the o offering "c"       -> "0123456789ab?def"
//   "0123456789abcdef0123o56789", the o offering "0" alone
//                                                -> the o a doubted 0
bool IsHexCodeReadWithO(const std::u16string& text);

// A speck of the scan read as a digit (a word of its own, or a digit glued
// to a word's end: "12345678-12" read "12345678- 120" for a speck after
// it, a lone "1" in the blank after a line's text): the engine scored the
// digit weakly (under kFaintDigit, though it offered it), and a mark a speck
// is read as (a stop, comma, colon, semicolon, quote or apostrophe) at
// kSpeckMark or more, no more than kSpeckMarkBelow under the digit. On the
// scan benchmark no printed digit scored under kFaintDigit with such a mark
// beside it (the few that scored so low offered no mark; a digit the engine
// did not offer at all is given choices of a neighbouring glyph, a quote
// at 96 among them); specks read as digits scored 62 to 71, a mark at 57 to
// 82 beside them.
//
//   "0" scored 62, "." 57           -> a speck
//   "1" scored 69, ":" 82           -> a speck
//   "0" scored 62, nothing else     -> a digit
//   "2" scored 90, "'" 96           -> a digit
//   "2" not offered, "'" 96         -> a digit
constexpr float kFaintDigit = 75, kSpeckMark = 30, kSpeckMarkBelow = 10;
bool SpeckReadAsDigit(const TOcrSymbol& s);

// The score from which another digit the engine offers for a digit makes it
// doubt the digit. Where it is sure, it scores its other digits 0 or nearly;
// misread digits of the scan benchmark had their printed digit offered at 10
// to 45.
constexpr float kDigitDoubt = 5;

// The line's words (left to right) read with the vocabulary. xHeight is the
// line's height of small letters in pixels as the engine measures it. Two
// words of digits alone that stand no further apart than the digits of
// each (under 1.3 times their pitch from centre to centre, too little room
// for a separator or a blank; or, weighed on all their digits, the second's
// standing under a quarter of a pitch from where the first's, one pitch
// apart, go on) are one number the engine split: the first
// joins the next ("12" "34567890" is "1234567890"), unless a word with a
// digit stands close beside the two ("15" "123" "456-7": a registration
// whose stops the scan lost in little room). So does a word ending in a
// digit and a separator (".", "/", "-", ":") the next word that starts with
// a digit where their boxes stand under a quarter of the digits' pitch
// apart ("1.234." "567/0001-" "95", no blank on the page).
//
// A month's name misread in a month's place, before "/yyyy" in the word or
// before a year read as the next word, is read as the one month its
// letters stand a misread piece from (two in a name of eight letters or
// more): a letter read as another that the engine offered the month's
// letter for, or, in a whole name, a glyph whose shape stands for the
// month's letters ("ri" read as "n", "m" as "rn", "o" as "c"). A name cut
// to three letters is read so only where the engine offered the letter.
// Words one letter from two months ("MAL": "MAI" or "MAR") and words of
// the language that may stand before a year stay as read, and the year is
// never touched:
//
//   "Abnl/2024" ("n" offering "r")      Abril/2024
//   "JAM" "2024" ("M" offering "N")     JAN 2024
//   "MAL/2024", "Ano 2024"              as read
//
// (A month glued to its year so left as read may still be read as the one
// month the engine offered, where a further reading confirms it:
// ReadMonthsOfferedAgain.)
//
// A word of names joined by hyphens ("DECLAN-IPM") that is no label as a
// whole has each of its names read as the labels and names above are:
//
//   "DECIAN-IPM" ("I" offering "L")     DECLAN-IPM
//
// A short word that starts a label phrase ("Ano Base"), read one letter
// off, is read as the phrase's where the word after it is the phrase's
// next word as printed and the engine offered the phrase's letter, in the
// case read, at kDoubt or more; a word that is a label or a name itself
// stays as read:
//
//   "Ana" "Base:" ("a" offering "o")    Ano Base:
//   "Ana" "Maria", "Ana" "Base:" (no o offered)   as read
//
// So is the label word of a phrase whose misread word costs the kind
// (ReadLabelWordsOfPhrases below), read one letter off, where the phrase's
// other words stand around it as printed and the engine offered the
// label's letter, in the case read, at kDoubt or more; a word that is a
// label or a name itself stays as read:
//
//   "Contábil" "-" "Entrega" "-" "ECO" ("O" offering "D")    ... ECD
//   the same, "EFD" ("F" offering "C"), or no "D" offered     as read
std::vector<TOcrWordReading> ReadLineWithVocabulary(const std::vector<TOcrWord>& words, double xHeight,
                                                    const std::vector<int>& pageHyphens = {});

// The widths, pixels, of the line's words of one hyphen narrower than its
// x-height, each glyph read once as ReadLineWithVocabulary reads it: the
// hyphens a page holds, for the dashes of its other lines.
std::vector<int> LoneHyphenWidths(const std::vector<TOcrWord>& line, double xHeight);

// A number whose separators the scan lost: words of a line (a blank
// narrower than one and a half x-heights between them) that form one of
// the vocabulary's shapes when a blank between them, or the room of a gap
// inside a run of digits (its centres 1.3 pitches apart or more, or an
// unread digit written for it), is read as the separator the shape holds
// there:
//
//   "15" "123.456-7"                         15.123.456-7
//   "às" "14:05" "09"                        às 14:05:09
//   "022024", a slash's room after "02"      02/2024
//
// and, as well, words that form a shape when a separator read at the end of
// one word and again at the start of the next, or twice side by side, or
// beside another mark between two digits of a word, is read once:
//
//   "12.34.56.78.90-" "-12"                  12.34.56.78.90-12
//   "123.456..789.012"                       123.456.789.012
//   "12.:34.56.78.90-12", "12:.34.56.78.90-12"   12.34.56.78.90-12
//
// or when a blank beside a separator read as it stands split the number:
//
//   "08:09:" "10"                            08:09:10
//
// or when a separator read as another between two digits, within a word or
// beside the blank that split the number there, is read as the shape's, as
// is a quote read for it at the start of the word after that blank (the
// upper end of a faint slash, a speck beside it):
//
//   "12.34,56.78.90-12"                      12.34.56.78.90-12
//   "14." "05:09"                            14:05:09
//   "10:03" "'2024"                          10/03/2024
//
// or, a date or time (its digits in groups of two or four), when a blank
// or a mark between two digits of one group split the group; the mark is
// left out (on a light 200-dpi print a speck beside a 7 read as a colon):
//
//   "15:16:1:7"                              15:16:17
//   "10,1" "1:12"                            10:11:12
//
// or, a number of any shape, when a blank split one of its groups where the
// page shows no room for one (the digits on both sides stand under 1.3
// times the words' pitch apart, as the digits of each word do); two numbers
// printed apart, a blank's room between them, stay apart:
//
//   "123.456.789.01" "2-3"                   123.456.789.012-3
//
// A number may have two such faults, of any of these kinds, never more
// where one of them is no lost separator; a blank right after a separator
// read as it stands counts as none (the separator was read, the runs beside
// it are tied):
//
//   "11.222," "333/0001" "44"                11.222.333/0001-44
//   "12.34" "56" "78." "90-" "12"            12.34.56.78.90-12
//
// A slash lost between two runs of digits of three or more each is written
// back though no shape holds it: two words of digits alone standing as far
// apart as a separator puts them (their facing digits' centres 1.3 to 2.3
// pitches apart, a gap under one and a half x-heights), or one word of
// digits alone with a separator's room between two of its digits and
// nowhere else:
//
//   "123456" "2024"                          123456/2024
//   "2024123456", a slash's room after "2024"   2024/123456
//
// So is the slash of a month of one digit lost before its year, two words
// standing as far apart as a slash puts them (the month's centre 1.3 to 2.3
// of the year's pitches from the year's first digit, a gap under one and a
// half x-heights), where the page shows a slash's stroke in the blank
// between them (slashInBlank below): a blank printed there stands them as
// far apart, and the ink alone tells the two apart:
//
//   "3" "2024", a faint slash's stroke between them    3/2024
//   "3" "2024", no ink between them                    as read
//
// Nothing is written from this alone: the words are written as the shape
// only where a further reading of their box gives exactly that shape, with
// the same digits; where none gives the shape of the most words, the
// shapes of fewer are tried; a slash between two runs is written only
// where a reading gives the two runs with the slash between them, no blank
// and no other digit. A separator nobody read is never written, and
// a run of digits printed as it stands ("202403") has no room to take one.
//
// One word of a line as written once its lost separators are restored:
// words First..First+Count-1 of the line as one (Count 1: the word as it
// was), its text and the rivals beside it (empty when the words had none).
struct TRestoredWord {
    size_t First = 0, Count = 1;
    std::u16string Text, Rivals;
};

// The line with its numbers that lost separators written as their shape
// where readAgain(first, count), the further readings of the box of words
// first..first+count-1, gives one exactly (blanks, and marks before the
// first digit and after the last, left out); every other
// word as it was. words are the line's words with their symbols (symbols
// that do not map onto texts[i] show no room), texts how they are to be
// written, rivals beside each text (TOcrWordReading::Rivals; may be
// empty), xHeight as for ReadLineWithVocabulary. readAgain is called only
// for places where a separator may have been lost. A number whose one
// fault is a stop read as two marks side by side between two digits of a
// word (":.", ".:") and that no further reading confirms is written with
// the stop where stopAlone(word, at, 2), when given, finds the page's ink
// between the digits before the marks at..at+1 of that word and after them
// to be a stop's alone: ink at the baseline and none higher up. A number
// that a further reading gives as its shape but for one stop, given there
// as another separator ("12.34.56:78.90-12" for "12.34.56.78." "90" "12"),
// is written as its shape where the words read that stop as a stop between
// two digits of a word, at, and stopAlone(word, at, 1) finds its ink a
// stop's alone; a separator the words lost must be given by the reading,
// but for a stop lost in the blank between a word ending in a digit and
// the next ("12" "34.56.78.90-12", read again "12,34.56.78.90-12"): that
// one is written where stopInBlank(word), when given, finds a stop's ink
// alone in the blank after the word (a stop the scan thinned to a speck).
// A receipt number (a shape whose separators are part of its value) whose
// every fault is a stop read as two marks or as another mark between two
// digits of a word is written as its shape where stopAlone finds a stop's
// ink alone at each, whatever the readings give: they read the same specks
// ("12.34,56.:78.90-12" read again "12.34,56.78.90-12", a speck under the
// second stop and one over the fourth). A stop lost in a blank is not
// weighed so: the blank may be one.
// A month of one digit and its year are looked at only where
// slashInBlank(word), when given, finds a slash's stroke in the blank after
// the month's word, and written only where a further reading gives them
// with the slash between them.
std::vector<TRestoredWord> RestoreLostSeparators(
    const std::vector<TOcrWord>& words, const std::vector<std::u16string>& texts,
    const std::vector<std::u16string>& rivals, double xHeight,
    const std::function<std::vector<std::u16string>(size_t first, size_t count)>& readAgain,
    const std::function<bool(size_t word, size_t at, size_t marks)>& stopAlone = {},
    const std::function<bool(size_t word)>& stopInBlank = {},
    const std::function<bool(size_t word)>& slashInBlank = {});

// A label or marker word misread beyond the letters the engine offered: one
// letter read as two ("Coritribuições", the "n" read "ri"), two letters as
// one, or one letter as another ("REVIBO"); in a label of eight letters or
// more, also two letters each read as one the engine often takes it for
// (c, e and o; h and b; t and f; l and I: "Chservações"). Such a word, the quotes,
// brackets and stops around it aside, is read as the label only where a
// further reading of its box gives exactly the label (blind to case, not to
// accents; the marks the box's margin takes in left out); the label is then
// written as that reading gave it. A word already a label, a word near two
// labels, a word near a label of fewer than six letters or near one that
// another label stands one misreading from, and a word one misreading from
// a word the documents print near a label ("Entregne": "Entregue" or
// "Entrega"), is left as read, and so is every word no further reading
// confirms ("Pericdo", no "Period", reads "Período" where it does). The names the documents
// print in capitals (the declarations' and the offices') are read so from
// four letters on, a name of fewer than six only where the further reading
// gives it in capitals ("DCTE" read again "DCTF" reads "DCTF"); a name
// another stands one misreading from ("DIRF", "DIEF") never. A hyphen the
// engine took into the word after the label stays after it ("DAPt-" reads
// "DAPI-"). A word that no such misreading leads to one label alone may
// still stand look-alikes from one: pieces of print the engine takes for
// marks or letters like them ("J" for ")", "F" for "E", "I" for "!" or
// "|", "ri" for "n", "cr" for "cn", and the letters above), one of them in
// a name of four letters or more or a label of six or more, two in a label
// of eight or more ("Insenção" for "Inscrição"). It is read so only where
// the look-alikes lead to that label and no other ("DIRE" is "DIRF", though
// "DIRBI" stands a misreading of another kind from it), and the further
// reading confirms it as above. A word that is a label but for a letter
// read with an accent or a cedilla the label prints it without (a speck
// above or below the print: "Insçrição") is a misreading of that label too,
// confirmed likewise; a label read without its own accents stays as read.
//
// The label the word's text stands one misreading (or look-alikes) from,
// as the vocabulary holds it, or empty when it stands near none or more
// than one, is a label itself, or is near a label that may not be read so.
std::u16string MisreadLabelOf(const std::u16string& text);

// The line's words (texts as they are to be written) with their misread
// labels written as the label where readAgain(i), the further readings of
// word i's box, confirms it; readAgain is called only for words
// MisreadLabelOf finds a label for. Where symbols[i], the engine's symbols
// of word i, spell texts[i], a word is also weighed with one of its letters
// read as another the engine offered for it at kDoubt or more: where every
// such reading MisreadLabelOf finds a label for leads to the same label,
// the further readings are to confirm that label as above. So is a word
// with a run of two or three letters crammed into the room of one (each
// box touching or overlapping the one before it, the run no wider than
// 1.25 times the word's other letters, two at least): one glyph the engine
// cut into pieces, where the run read as one of its letters makes the word
// one label alone. So is a word one misread letter from a name alone that
// MisreadLabelOf holds back for standing a letter from another name, where
// no two of its letters fit in the room of one ("DIEr", read again
// "DIEF."). So, last, is a word two letters off a name of its length with
// its first letter, one of the two a letter the engine offered the name's
// for at kDoubt or more, its letters each in a room of their own, where
// every further reading (two at least) gives the name in capitals ("Dizr",
// the r offering "F", read again "DIEF." twice). A word that is a label or
// a name as read stays as read.
//
//   "CNES:", the E offering "P" at 82 ("CNPS:"), read again "CNPJ:"   -> "CNPJ:"
//   the same, read again "CNES:" or "CNPS:"                          -> as read
//   "CNES:", nothing offered for the E                                -> as read
//   "DEFEAT", its "EFE" in 17 pixels, letters 22 wide, read again "DFAT."
//                                                                     -> "DFAT"
//   the same, "EFE" in 30 pixels                                      -> as read
std::vector<std::u16string> ReadMisreadLabels(const std::vector<std::u16string>& texts,
                                              const std::function<std::vector<std::u16string>(size_t)>& readAgain,
                                              const std::vector<TOcrWord>& symbols = {});

// The line's words (texts as they are to be written) with a month's name
// glued to its year ("MAL/2024") that ReadLineWithVocabulary left as read,
// one letter from two months or a word of the language, written as the one
// month the engine's own choices lead to (a letter read as another the
// engine offered the month's letter for at kDoubt or more; two in a name of
// eight letters or more), where a further reading of its box (readAgain(i))
// gives that month and the same year, blind to case and accents, the marks
// the box's margin takes in left out. symbols[i] are the engine's symbols
// of word i; a word they do not spell, and every other word, stays as it
// is. readAgain is called only for such words.
//
//   "MAL/2024" (the L offering "I"), read again "MAI/2024"   -> "MAI/2024"
//   the same, read again "MAL/2024" or "MAI/2023"            -> as read
//   "MAL/2024" (the L offering "I" and "R")                   -> as read
std::vector<std::u16string> ReadMonthsOfferedAgain(const std::vector<std::u16string>& texts,
                                                   const std::vector<TOcrWord>& symbols,
                                                   const std::function<std::vector<std::u16string>(size_t)>& readAgain);

// True when the word is a label of the vocabulary's (one word, in either
// case, accents folded), or the name of a taxpayer's number (CNPJ, CPF,
// CNPJ/CPF, IE), with a stop or a semicolon after it and nothing else: the
// label's colon may have been read so, its upper dot printed too faintly,
// or its lower dot run into a tail (LabelColonReadAgain).
bool IsLabelWithStop(const std::u16string& text);

// A label read with a stop after it (IsLabelWithStop) written with a colon
// in its place where every further reading of its box (again), two at
// least, gives the label's letters as read (accents folded) and a colon
// after them, nothing else: those readings saw both dots of the colon. The
// documents print a colon after their labels, and a pattern looking for a
// field after "Protocolo:" finds nothing after "Protocolo.". A semicolon
// shows the colon's upper dot already: for it, a reading of the box as a
// line may take in marks of the box's margin before the label and read the
// glyph twice, as the semicolon and then the colon ("|Declaração;:"), and
// still gives the colon. Every other text stays as it is.
//
//   "Protocolo." {"Protocolo:", "Protocolo:"}   -> "Protocolo:"
//   "Protocolo." {"Protocolo:", "Protocolo."}   -> as read
//   "Protocolo." {"Protocolo:", ""}             -> as read
//   "Protocolo." {"Protocolo:"}                 -> as read (one reading)
//   "Versao." {"Versao:", "Versao:"}            -> as read (no label)
//   "Declaração;" {"Declaração:", "|Declaração;:"}  -> "Declaração:"
//   "Declaração;" {"Declaração:", "Declaração;"}    -> as read
std::u16string LabelColonReadAgain(const std::u16string& text, const std::vector<std::u16string>& again);

// The line's words (texts as they are to be written) with a label word of
// a phrase the documents print, misread in small print, written as the
// label's where every other word of the phrase stands beside it read as
// printed (blind to case and accents, the stops around it aside): a word
// that the engine's look-alikes (kLookAlikes above, and as well an "E" read
// as "F" and "ri" read as "r") lead to from the label word, one of them in a
// word of fewer than eight letters, two in a longer one. The phrases are
// those whose misread word costs a field or the kind ("Inscrição
// Municipal", "Inscrição Estadual", "Contábil - Entrega - ECD"). A word
// that is itself a label or a name the documents print stays as read, as
// does a word that two phrases would read as different labels, and a word
// whose phrase is not whole around it. The label is written in the case
// the word was read in, with its accents.
//
//   "Inserção" "Municipal:"                  -> "Inscrição" "Municipal:"
//   "Contábil" "-" "Entrega" "-" "FCD"       -> ... "ECD"
//   "Inserção" "Federal:"                    -> as read (no such phrase)
//   "Contábil" "-" "Entrega" "-" "EFD"       -> as read (a name of its own)
std::vector<std::u16string> ReadLabelWordsOfPhrases(const std::vector<std::u16string>& texts);

// The line's words (texts as they are to be written) with the marks read
// between the words of a label of several words dropped: a label the
// documents print as one phrase ("Número da declaração", "Período da
// DIEF"), its words read right but for a stop, comma, colon, semicolon or
// quote glued to one of them or standing alone between two (a speck, or a
// blank misread). No label prints a mark inside itself, and a pattern
// looking for the label finds it only whole. The words of the phrase make
// one: its words as read, parted by single blanks, with the marks before
// its first word and after its last kept as read. Letters are matched
// blind to case and accents and never changed; words that are no such
// label, or hold anything else between its words (a digit, a hyphen, a
// word more), stay as they are.
//
//   "NUMERO:" "DA" "DECLARAÇÃO:"           -> "NUMERO DA DECLARAÇÃO:"
//   "Número;" "de" "Recibo:"               -> "Número de Recibo:"
//   "Período" "da." "DIEF:"                -> "Período da DIEF:"
//   "Período" "da" "." "DIEF:"             -> "Período da DIEF:"
//   "Ano.Base:" "2023"                     -> "Ano Base:" "2023"
//   "Data:" "de" "pagamento"               -> as read (no such label)
std::vector<TRestoredWord> WithoutMarksInLabelPhrases(const std::vector<std::u16string>& texts);

// A receipt number of the vocabulary's shapes read with a separator the
// shape does not hold there, or with two marks where it holds one, has
// each such separator written unread (kUnreadDigit): the further readings
// (RestoreLostSeparators) found no shape there, and the office's record
// must not carry a receipt number that does not exist. The receipt's
// separators are part of its value, unlike those of a date or a
// registration, whose digits alone are taken. Every other text is left as
// it is.
//
//   "12.34.56.78,90-12"      -> "12.34.56.78?90-12"
//   "12.:34.56.78.90-12"     -> "12?34.56.78.90-12"
//   "12345678.9:123456"      -> "12345678?9?123456"
std::u16string UnreadMisreadReceiptSeparators(const std::u16string& text);

// True when a word of one digit alone (text), whose box is height pixels
// tall, standing right before the word next, is a speck the engine read as
// a digit: its box under half the line's x-height tall (xHeight pixels; a
// printed digit stands taller than the x-height), and next one of the
// vocabulary's number shapes (HasNumberShape). Such a word is left out of
// the line, so that it is never taken for a part of the number ("em 1
// 10/03/2024", the "1" a speck under the line 4 pixels tall). A digit word
// of a printed digit's height stays, before a number or not ("1 de 2").
bool SpeckWordBeforeNumber(const std::u16string& text, int height, double xHeight, const std::u16string& next);

// True when the text has one of the vocabulary's number shapes (a CNPJ, a
// receipt number, a registration, a date, a month, a time), its unread
// digits (kUnreadDigit) standing for digits; written with digits alone, the
// date, month or time must exist.
//
//   "12.34.56.78.90-12", "1?.34.56.78.90-12", "?2/2023" -> true
//   "13/2023", "12.34.56.78.90-1", "12/2023." -> false
bool HasNumberShape(const std::u16string& text);

// Where the number starts in a word that holds a label and a number glued
// together, no blank between them that the engine saw: letters alone up to
// a colon, any marks after it, then digits and the separators of numbers
// alone (IsNumberWord), the first a digit. npos for any other word: a
// time's hours glued to the word before it ("às14:05:09") hold no label.
//
//   "recibo:.12.34.56." -> 8 ("recibo:." and "12.34.56.")
//   "CNPJ:11.222.333/0001-81" -> 5
//   "12:34", "às14:05:09", "recibo:", "Nome:ACME", ":12.34" -> npos
size_t NumberAfterLabel(const std::u16string& text);

// True when the word is a taxpayer's label ("CNPJ", "CPF", "CNPJ/CPF"),
// the quotes, brackets and stops around it left out, in either case or
// misread as MisreadLabelOf finds it ("CNPj:", "CNP]:" read where the
// engine took the J for a bracket).
//
//   "CNPJ:", "cnpj", "CPF;", "(CNPJ/CPF:" -> true
//   "CNPJ:11.222.333/0001-81", "Nome:", "CN" -> false
bool IsTaxpayerLabel(const std::u16string& word);
