// Doubted digits: kept where a second reading confirms them, else unread,
// unless a CNPJ's or CPF's check digits settle them.
#include "OcrDoubtedDigits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Rivals for text: rival digit r at each position k of the pairs.
std::u16string Rivals(const std::u16string& text, std::initializer_list<std::pair<size_t, char16_t>> doubts) {
    std::u16string r(text.size(), 0);
    for (const auto& [k, c] : doubts) r[k] = c;
    return r;
}

std::string Ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Further readings of a word and what it is written as; Votes the glyph
// votes at its places.
struct TReadingsCase {
    const char* Behaviour;
    std::u16string Text;
    std::initializer_list<std::pair<size_t, char16_t>> Doubts;
    std::vector<std::u16string> Again;
    const char* Expected;
    std::initializer_list<std::pair<size_t, char16_t>> Votes = {};
};

struct TCase {
    const char* Behaviour;
    std::u16string Text;
    std::initializer_list<std::pair<size_t, char16_t>> Doubts;
    std::u16string Again;
    const char* Expected;
};

}  // namespace

TEST(OcrDoubtedDigits, KeepsADoubtedDigitOnlyWhereTheSecondReadingConfirmsIt) {
    const TCase cases[] = {
        {"confirmed", u"31/05/2023", {{9, u'8'}}, u"31/05/2023", "31/05/2023"},
        {"contradicted: the year five years off is not given", u"31/05/2028", {{9, u'3'}}, u"31/05/2023", "31/05/202?"},
        {"the second reading gives the rival's digit", u"08:15:38", {{7, u'3'}}, u"08:15:33", "08:15:3?"},
        {"no second reading", u"12/06/2028", {{9, u'3'}}, u"", "12/06/202?"},
        {"a second reading of letters", u"12/06/2028", {{9, u'3'}}, u"abc", "12/06/202?"},
        {"undoubted digits stay whatever the second reading says", u"08:15:33", {{7, u'8'}}, u"08:16:33", "08:15:33"},
        {"no doubt: nothing is read again", u"2028", {}, u"2023", "2028"},
        {"the second reading lost another digit: still lined up", u"12.34.56", {{4, u'1'}}, u"12.4.56", "12.34.56"},
        {"the second reading split by a blank", u"14:05:09", {{1, u'1'}, {6, u'8'}}, u"14:05:0 9", "14:05:09"},
        {"two doubted digits, one confirmed", u"12.34.56", {{3, u'8'}, {4, u'1'}}, u"12.84.56", "12.?4.56"},
        {"a receipt number has no check to settle it", u"12.34.56.78.90-12", {{4, u'1'}}, u"12.31.56.78.90-12",
         "12.3?.56.78.90-12"},
        {"a code's letter o read as 0, the digits' reading gives 0", u"abcdef0123056789", {{10, u'o'}},
         u"0123056789", "abcdef0123056789"},
        {"the same, the digits' reading gives 6", u"abcdef0123056789", {{10, u'o'}}, u"0123656789",
         "abcdef0123?56789"},
        {"a mark read between digits written as the digit offered, given again", u"2024/12345678", {{7, u'\''}},
         u"2024/12345678", "2024/12345678"},
        {"the same, the reading has another digit there", u"2024/12345678", {{7, u'\''}}, u"2024/12845678",
         "2024/12?45678"},
        {"the same, the reading has no digit there: a speck", u"2024/12345678", {{7, u'\''}}, u"2024/1245678",
         "2024/1245678"},
        {"a code's letter o is no mark", u"abcdef0123056789", {{10, u'o'}}, u"012356789", "abcdef0123?56789"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), {c.Again})), c.Expected) << c.Behaviour;
}

// An unread digit written for a gap in a run (its rival the unread digit)
// stands until a further reading holds the word's digits without it.
TEST(OcrDoubtedDigits, ADigitUnreadForAGapIsClearedOnlyByAReadingWithoutIt) {
    const TCase cases[] = {
        {"no digit in the gap for the second reading", u"2024?012345", {{4, kUnreadDigit}}, u"2024012345",
         "2024012345"},
        {"the second reading sees a digit there", u"202?4012345", {{3, kUnreadDigit}}, u"20240012345",
         "202?4012345"},
        {"the second reading differs elsewhere", u"2024?012345", {{4, kUnreadDigit}}, u"2024012845",
         "2024?012345"},
        {"no second reading", u"2024?012345", {{4, kUnreadDigit}}, u"", "2024?012345"},
        {"separators aside, the digits agree", u"10/04/2?024", {{7, kUnreadDigit}}, u"10.04.2024", "10/04/2024"},
        {"a doubted digit contradicted: the gap stays too", u"10/04/20?28", {{8, kUnreadDigit}, {10, u'3'}},
         u"10/04/2023", "10/04/20?2?"},
        {"cleared, and a doubted digit confirmed", u"10/04/20?28", {{8, kUnreadDigit}, {10, u'3'}}, u"10/04/2028",
         "10/04/2028"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), {c.Again})), c.Expected) << c.Behaviour;
}

TEST(OcrDoubtedDigits, ACnpjOrCpfIsSettledByItsCheckDigitsWhenExactlyOneChoicePasses) {
    // 11.222.333/0001-81 and 111.444.777-35 are valid; one digit off never is.
    const TCase cases[] = {
        {"the rival passes", u"11.222.383/0001-81", {{8, u'3'}}, u"11.222.363/0001-81", "11.222.333/0001-81"},
        {"the second reading's digit passes", u"11.222.383/0001-81", {{8, u'6'}}, u"11.222.333/0001-81",
         "11.222.333/0001-81"},
        {"no choice passes", u"11.222.383/0001-81", {{8, u'6'}}, u"11.222.353/0001-81", "11.222.3?3/0001-81"},
        {"a check digit doubted", u"11.222.333/0001-87", {{17, u'1'}}, u"11.222.333/0001-8", "11.222.333/0001-81"},
        {"the digits alone", u"11222383000181", {{6, u'3'}}, u"11222363000181", "11222333000181"},
        {"a CPF", u"111.444.777-85", {{12, u'3'}}, u"111.444.777-95", "111.444.777-35"},
        {"a speck read as a comma glued after it", u"11.222.333/6001-81,", {{11, u'0'}}, u"11.222.333/0001-81",
         "11.222.333/0001-81,"},
        {"marks glued before and after it", u"'11.222.383/0001-81'", {{9, u'3'}}, u"11.222.363/0001-81",
         "'11.222.333/0001-81'"},
        {"a letter glued to it: no CNPJ", u"11.222.383/0001-81x", {{8, u'3'}}, u"11.222.363/0001-81",
         "11.222.3?3/0001-81x"},
        {"three places open: not settled", u"11.222.383/0001-87", {{8, u'3'}, {16, u'3'}, {17, u'1'}}, u"",
         "11.222.3?3/0001-??"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), {c.Again})), c.Expected) << c.Behaviour;
}

// A CNPJ's or CPF's last digit written for a mark like a 1 (its rival that
// mark, or the unread digit where the engine offered no one digit) stays
// only where the readings give it and the number passes its check.
TEST(OcrDoubtedDigits, ATaxpayersLastDigitWrittenForAMarkNeedsTheReadingsAndTheCheck) {
    const TReadingsCase cases[] = {
        {"every reading gives it, the number passes", u"11.222.333/0001-81", {{17, u']'}},
         {u"11.222.333/0001-81", u"11.222.333/0001-81"}, "11.222.333/0001-81"},
        {"the readings give another digit", u"11.222.333/0001-81", {{17, u']'}},
         {u",333/0001-84:", u"11.222.333/0001-84"}, "11.222.333/0001-8?"},
        {"one reading of two gives it, the other has no digit there", u"11.222.333/0001-81", {{17, u']'}},
         {u"11.222.333/0001-81", u"11.222.333/0001-8"}, "11.222.333/0001-8"},
        {"given, but the number fails its check", u"11.222.333/0002-81", {{17, u']'}},
         {u"11.222.333/0002-81", u"11.222.333/0002-81"}, "11.222.333/0002-8?"},
        {"unread (no one digit offered): the readings write no digit the engine did not", u"11.222.333/0001-8?",
         {{17, kUnreadDigit}}, {u"11.222.333/0001-81", u"11.222.333/0001-81"}, "11.222.333/0001-8?"},
        {"a CPF, read again with marks at its edges", u"111.444.777-35", {{13, u'|'}},
         {u"111.444.777-35.", u"-111.444.777-35"}, "111.444.777-35"},
    };
    for (const TReadingsCase& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), c.Again)), c.Expected) << c.Behaviour;
}

// A CNPJ or CPF read with one place too many inside it loses that place only
// where every further reading made, two at least, gives the number whole
// without it, and that number passes its check.
TEST(OcrDoubtedDigits, ACnpjOrCpfWithOnePlaceTooManyLosesItOnlyWhereEveryReadingAndTheCheckAgree) {
    const TReadingsCase cases[] = {
        {"a piece of a broken 0 read as a digit of its own", u"11.222.333/00014-81", {{14, u'4'}, {15, u'0'}},
         {u"11.222.333/0001-81", u"11.222.333/0001-81"}, "11.222.333/0001-81"},
        {"the readings with marks glued to their edges", u"11.222.333/00014-81", {{14, u'4'}, {15, u'0'}},
         {u"-11.222.333/0001-81", u"11.222.333/0001-81,"}, "11.222.333/0001-81"},
        {"a CPF, a reading that could not be made aside", u"111.444.7717-35", {{10, u'4'}},
         {u"111.444.777-35", u"111.444.777-35", u""}, "111.444.777-35"},
        {"one reading alone", u"11.222.333/00014-81", {{14, u'4'}, {15, u'0'}}, {u"11.222.333/0001-81", u""},
         "11.222.333/000??-81"},
        {"the readings differ", u"11.222.333/00014-81", {{14, u'4'}, {15, u'0'}},
         {u"11.222.333/0001-81", u"11.222.333/0004-81"}, "11.222.333/000??-81"},
        {"the number without it fails its check", u"11.222.333/00014-82", {{14, u'4'}, {15, u'0'}},
         {u"11.222.333/0001-82", u"11.222.333/0001-82"}, "11.222.333/0001?-82"},
        {"at its edge: the readings may have clipped it", u"411.222.333/0001-81", {{0, u'1'}},
         {u"11.222.333/0001-81", u"11.222.333/0001-81"}, "?11.222.333/0001-81"},
        {"a receipt number has no check", u"12.34.56.78.790-12", {{13, u'1'}},
         {u"12.34.56.78.90-12", u"12.34.56.78.90-12"}, "12.34.56.78.?90-12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), c.Again)), c.Expected) << c.Behaviour;
}

// A digit the engine was sure of is given up only in a number, and only when
// two further readings agree on another digit at its place.
TEST(OcrDoubtedDigits, AnUndoubtedDigitOfANumberThatTwoFurtherReadingsBothContradictIsUnread) {
    const TReadingsCase cases[] = {
        {"both give another digit", u"12.39.56.78.90-12", {{6, u'6'}}, {u"12.34.56.78.90-12", u"12.34.56.78.90-12"},
         "12.3?.56.78.90-12"},
        {"the readings differ there", u"12.39.56.78.90-12", {{6, u'6'}}, {u"12.34.56.78.90-12", u"12.37.56.78.90-12"},
         "12.39.56.78.90-12"},
        {"one reading could not be made: only the doubted digit goes", u"12.39.56.78.90-12", {{6, u'6'}},
         {u"12.34.56.78.90-12", u""}, "12.39.?6.78.90-12"},
        {"a word with letters is no number", u"9abc56", {{5, u'5'}}, {u"0abc56", u"0abc56"}, "9abc56"},
        {"a place already unread leaves it a number", u"19/04/202?4", {{3, u'9'}, {9, kUnreadDigit}},
         {u"10/04/20245", u"10/04/2024"}, "1?/04/202?4"},
        {"a CNPJ's check digits settle the place", u"11.222.332/0001-81", {{8, u'8'}},
         {u"11.222.333/0001-81", u"11.222.333/0001-81"}, "11.222.333/0001-81"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), c.Again)), c.Expected) << c.Behaviour;
}

// A digit the engine was sure of inside a number, where two further
// readings count one digit fewer in the word and have no digit at its place,
// is a speck or a separator read as a digit: it is unread. Readings that
// clip a digit at the word's edge, or lose one elsewhere, unread nothing.
TEST(OcrDoubtedDigits, AnUndoubtedDigitInsideANumberThatTwoReadingsDoNotHaveIsUnread) {
    const TReadingsCase cases[] = {
        {"a separator read as a digit", u"23/0342024", {{1, u'9'}}, {u"20/03/2024", u"20/03/2024"}, "2?/03?2024"},
        {"a speck read as a digit after a separator", u"12.534,17345.1234567-1", {{8, u'2'}},
         {u"12.34.12345,.1234567-1", u"12.34.12345,1234567-1"}, "12.?34,1?345.1234567-1"},
        {"one reading of three without it", u"23/0342024", {{1, u'9'}}, {u"20/03/2024", u"20/0342024", u"2"},
         "2?/0342024"},
        {"two readings of three without it", u"20/0342024", {{1, u'9'}},
         {u"20/03/2024", u"20/0342024", u"20/03/2024"}, "20/03?2024"},
        {"the readings lose another digit too", u"23/0342024", {{1, u'9'}}, {u"20/03/224", u"20/03/224"},
         "2?/0342024"},
        {"the readings clip the first digit", u"2024", {{3, u'8'}}, {u"024", u"024"}, "2024"},
        {"the readings clip the last digit", u"10:11:12", {{1, u'7'}}, {u"10:11:1", u"10:11:1"}, "10:11:12"},
        {"a word with letters is no number", u"ab1234", {{2, u'7'}}, {u"ab134", u"ab134"}, "ab1234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), c.Again)), c.Expected) << c.Behaviour;
}

// With a third reading a doubted digit stands on a majority: more than half
// of the readings give it and none gives another digit; a reading with no
// digit at the place abstains. The readings never put their own digit in
// the engine's place.
TEST(OcrDoubtedDigits, ThreeReadingsKeepADoubtedDigitByAMajorityThatNoReadingDisputes) {
    const TReadingsCase cases[] = {
        {"two confirm, the third lost the digit", u"31/05/2023", {{9, u'8'}},
         {u"31/05/2023", u"31/05/202", u"31/05/2023"}, "31/05/2023"},
        {"two confirm, the third has a separator there", u"08:15:33", {{7, u'8'}}, {u"08:15:33", u"08:15:3.", u"08:15:33"},
         "08:15:33"},
        {"two confirm, the third gives another digit", u"31/05/2023", {{9, u'8'}},
         {u"31/05/2023", u"31/05/2028", u"31/05/2023"}, "31/05/202?"},
        {"one confirms, two abstain", u"31/05/2023", {{9, u'8'}}, {u"31/05/2023", u"", u"31/05/202"}, "31/05/202?"},
        {"all give the rival: unread, never switched", u"31/05/2028", {{9, u'3'}},
         {u"31/05/2023", u"31/05/2023", u"31/05/2023"}, "31/05/202?"},
        {"an undoubted digit two readings give as another", u"12.39.56.78.90-12", {{6, u'6'}},
         {u"12.34.56.78.90-12", u"12.39.56.78.90-12", u"12.34.56.78.90-12"}, "12.3?.56.78.90-12"},
        {"an undoubted digit one reading gives as another", u"12.39.56.78.90-12", {{6, u'6'}},
         {u"12.34.56.78.90-12", u"12.39.56.78.90-12", u"12.39.56.78.90-12"}, "12.39.56.78.90-12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), c.Again)), c.Expected) << c.Behaviour;
}

// A reading whose digit at a date's or time's doubted place makes a field
// no calendar or clock has abstains: it misread the glyph as well. It still
// counts among the readings the majority is taken of, and a reading of a
// digit that makes a real date still disputes.
TEST(OcrDoubtedDigits, AReadingThatMakesNoDateAtTheDoubtedPlaceAbstains) {
    const TReadingsCase cases[] = {
        {"a day's tens read 9 once", u"01/01/2024", {{0, u'6'}}, {u"91/01/2024.", u"01/01/2024.", u"01/01/2024."},
         "01/01/2024"},
        {"a month's units read as a month 19", u"31/01/2024", {{4, u'7'}}, {u"31/09/2024", u"31/01/2024", u"31/19/2024"},
         "31/0?/2024"},
        {"an hour's tens read 7", u"14:05:09", {{0, u'7'}}, {u"74:05:09", u"14:05:09", u"14:05:09"}, "14:05:09"},
        {"a day read as another that exists", u"01/01/2024", {{0, u'6'}}, {u"21/01/2024", u"01/01/2024", u"01/01/2024"},
         "?1/01/2024"},
        {"one confirms, one makes no date", u"01/01/2024", {{0, u'6'}}, {u"91/01/2024", u"01/01/2024"}, "?1/01/2024"},
        {"one confirms of three, two make no date", u"01/01/2024", {{0, u'6'}},
         {u"91/01/2024", u"01/01/2024", u"81/01/2024"}, "?1/01/2024"},
        {"all make no date: unread, never switched", u"14:30", {{0, u'4'}}, {u"44:30", u"44:30", u"44:30"}, "?4:30"},
        {"a number that is no date", u"9101.2024", {{0, u'6'}}, {u"0101.2024", u"9101.2024", u"9101.2024"}, "?101.2024"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), c.Again)), c.Expected) << c.Behaviour;
}

// The page's glyph vote for a doubted digit counts as one more reading that
// gives it; a vote for the rival, or none, leaves the rule as it is.
TEST(OcrDoubtedDigits, AGlyphVoteForADoubtedDigitCountsAsOneMoreReadingThatGivesIt) {
    const TReadingsCase cases[] = {
        {"one reading confirms, one abstains, the glyph confirms", u"31/05/2023", {{9, u'8'}},
         {u"31/05/2023", u"31/05/202"}, "31/05/2023", {{9, u'3'}}},
        {"the same without the glyph", u"31/05/2023", {{9, u'8'}}, {u"31/05/2023", u"31/05/202"}, "31/05/202?", {}},
        {"a glyph vote for the rival disputes nothing", u"31/05/2023", {{9, u'8'}}, {u"31/05/2023", u"31/05/2023"},
         "31/05/2023", {{9, u'8'}}},
        {"nor does it confirm the rival", u"31/05/2023", {{9, u'8'}}, {u"31/05/2023", u"31/05/202"}, "31/05/202?",
         {{9, u'8'}}},
        {"a reading disputes: the glyph does not outvote it", u"31/05/2023", {{9, u'8'}},
         {u"31/05/2023", u"31/05/2028", u"31/05/2023"}, "31/05/202?", {{9, u'3'}}},
        {"the glyph gives the rival, all readings too: never switched", u"31/05/2028", {{9, u'3'}},
         {u"31/05/2023", u"31/05/2023"}, "31/05/202?", {{9, u'3'}}},
        {"alone, the glyph settles nothing", u"31/05/2023", {{9, u'8'}}, {u"", u""}, "31/05/202?", {{9, u'3'}}},
        {"lined up after a gap is closed", u"10/04/20?23", {{8, kUnreadDigit}, {10, u'8'}},
         {u"10/04/2023", u"10/04/202"}, "10/04/2023", {{10, u'3'}}},
        {"a CNPJ's check digits still settle a place left open", u"11.222.383/0001-81", {{8, u'3'}},
         {u"11.222.383/0001-81", u"11.222.333/0001-81"}, "11.222.333/0001-81", {{8, u'8'}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), c.Again, Rivals(c.Text, c.Votes))),
                  c.Expected)
            << c.Behaviour;
}

// A number's 4 doubted against a 1, whose glyph votes for the 1, is
// disputed by that vote however many readings give 4: a speck on the stem
// of a 1 reads as a 4's bar to every reading of the same pixels. Other
// pairs, and a 1 whose glyph votes 4, keep the rule that a vote for the
// rival disputes nothing.
TEST(OcrDoubtedDigits, AFourWhoseGlyphVotesForItsRivalOneIsDisputed) {
    const TReadingsCase cases[] = {
        {"a CNPJ's first 1 read 4, every reading giving 4", u"41.222.333", {{0, u'1'}},
         {u"41.222.333/", u"41.222.333/", u"41.222.333"}, "?1.222.333", {{0, u'1'}}},
        {"a 1 read 4 in the middle of a number", u"0001-841", {{6, u'1'}}, {u"/0001-84", u"/0001-84"}, "0001-8?1",
         {{6, u'1'}}},
        {"the check digits choose between the engine's 4 and 1", u"41.222.333/0001-81", {{0, u'1'}},
         {u"41.222.333/0001-81", u"41.222.333/0001-81"}, "11.222.333/0001-81", {{0, u'1'}}},
        {"no vote: the readings confirm the 4", u"41.222.333", {{0, u'1'}}, {u"41.222.333", u"41.222.333"},
         "41.222.333", {}},
        {"the glyph votes 4", u"41.222.333", {{0, u'1'}}, {u"41.222.333", u"41.222.333"}, "41.222.333",
         {{0, u'4'}}},
        {"a 1 whose glyph votes 4 stays", u"11.222.333", {{0, u'4'}}, {u"11.222.333", u"11.222.333"}, "11.222.333",
         {{0, u'4'}}},
        {"a 7 whose glyph votes 1 stays", u"31/07/2023", {{4, u'1'}}, {u"31/07/2023", u"31/07/2023"}, "31/07/2023",
         {{4, u'1'}}},
        {"a word of letters keeps its 4", u"A4B", {{1, u'1'}}, {u"A4B", u"A4B"}, "A4B", {{1, u'1'}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), c.Again, Rivals(c.Text, c.Votes))),
                  c.Expected)
            << c.Behaviour;
}

// Readings that gave a doubted digit as its rival where the glyph votes for
// the digit confirm that rival nowhere else in the word: a heavy print's
// "10:11:12" read "10:14:12" by the engine and "1044:12" by the readings.
TEST(OcrDoubtedDigits, ReadingsThatMisreadADigitConfirmNoReadingOfItAsTheirsElsewhereInTheWord) {
    const std::vector<std::u16string> heavy = {u"1044:12-", u"1044:12-", u"1051412"};
    const TReadingsCase cases[] = {
        {"the glyph of the first 1 votes 1, the readings give 4 at both", u"10:14:12", {{3, u'4'}, {4, u'1'}}, heavy,
         "10:??:12", {{3, u'1'}}},
        {"the 4's own glyph votes 4", u"10:14:12", {{3, u'4'}, {4, u'1'}}, heavy, "10:?4:12", {{3, u'1'}, {4, u'4'}}},
        {"no glyph vote shows the misreading", u"10:14:12", {{3, u'4'}, {4, u'1'}}, heavy, "10:?4:12", {}},
        {"the readings give the digit where the glyph voted", u"10:14:12", {{3, u'4'}, {4, u'1'}},
         {u"10:14:12", u"10:14:12"}, "10:14:12", {{3, u'1'}}},
        {"another pair of digits is confirmed as before", u"12:14:38", {{3, u'4'}, {7, u'3'}},
         {u"12:44:38", u"12:44:38"}, "12:?4:38", {{3, u'1'}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), c.Again, Rivals(c.Text, c.Votes))),
                  c.Expected)
            << c.Behaviour;
}

// A digit the engine barely doubted, that its glyph votes for and a reading
// gives, is kept where the readings that dispute it give the engine's rival
// alone (a speck on a heavy 1 read as the bar of a 4); without any of these
// the dispute stands.
TEST(OcrDoubtedDigits, ABarelyDoubtedDigitTheGlyphAndAReadingGiveOutweighsReadingsOfItsRival) {
    struct TBarelyCase {
        const char* Behaviour;
        std::u16string Text;
        std::initializer_list<std::pair<size_t, char16_t>> Doubts, Votes, Barely;
        std::vector<std::u16string> Again;
        const char* Expected;
    };
    const TBarelyCase cases[] = {
        {"a speck on the first 1", u"12.345.678", {{0, u'4'}}, {{0, u'1'}}, {{0, 1}},
         {u"-42.345.678", u"-42.345.678", u"12.345.678"}, "12.345.678"},
        {"the engine in doubt", u"12.345.678", {{0, u'4'}}, {{0, u'1'}}, {},
         {u"-42.345.678", u"-42.345.678", u"12.345.678"}, "?2.345.678"},
        {"no glyph vote", u"12.345.678", {{0, u'4'}}, {}, {{0, 1}}, {u"-42.345.678", u"-42.345.678", u"12.345.678"},
         "?2.345.678"},
        {"a glyph vote for the rival", u"12.345.678", {{0, u'4'}}, {{0, u'4'}}, {{0, 1}},
         {u"-42.345.678", u"12.345.678"}, "?2.345.678"},
        {"no reading gives it", u"12/2023", {{0, u'4'}}, {{0, u'1'}}, {{0, 1}}, {u"42/2023", u"42/2023", u"42/2023"},
         "?2/2023"},
        {"a reading gives a third digit", u"12/2023", {{0, u'4'}}, {{0, u'1'}}, {{0, 1}},
         {u"12/2023", u"72/2023", u"42/2023"}, "?2/2023"},
        {"its glyph unlike the page's print of it", u"12/2023", {{0, u'4'}}, {{0, kUnreadDigit}}, {{0, 1}},
         {u"12/2023", u"42/2023"}, "?2/2023"},
        {"another place than the first", u"12.34.56.18.90-12", {{9, u'4'}}, {{9, u'1'}}, {{9, 1}},
         {u"12.34.56.18.90-12", u"12.34.56.48.90-12"}, "12.34.56.18.90-12"},
    };
    for (const TBarelyCase& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), c.Again, Rivals(c.Text, c.Votes),
                                            Rivals(c.Text, c.Barely))),
                  c.Expected)
            << c.Behaviour;
}

// A digit whose glyph is unlike the page's sure glyphs of it (its vote
// kUnreadDigit) is unread, doubted or not, whatever the readings give;
// a CNPJ's check digits may still settle it.
TEST(OcrDoubtedDigits, ADigitUnlikeThePagesPrintOfItIsUnread) {
    const TReadingsCase cases[] = {
        {"an undoubted digit of a time, no readings", u"10:14:12", {}, {}, "10:1?:12", {{4, kUnreadDigit}}},
        {"a doubted digit both readings confirm", u"12.34.56.18.90-12", {{9, u'7'}},
         {u"12.34.56.18.90-12", u"12.34.56.18.90-12"}, "12.34.56.?8.90-12", {{9, kUnreadDigit}}},
        {"a CNPJ whose check digits pass as read", u"11.222.333/0001-81", {}, {}, "11.222.333/0001-81",
         {{8, kUnreadDigit}}},
        {"a CNPJ whose check digits fail as read", u"11.222.433/0001-81", {}, {}, "11.222.?33/0001-81",
         {{7, kUnreadDigit}}},
        {"a word of letters and digits keeps an undoubted digit", u"1A2B3C", {}, {}, "1A2B3C", {{0, kUnreadDigit}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(SettleDoubtedDigits(c.Text, Rivals(c.Text, c.Doubts), c.Again, Rivals(c.Text, c.Votes))),
                  c.Expected)
            << c.Behaviour;
}

// A long number read with another count of digits than a further reading
// gives has a digit inserted or lost without any doubt of the engine (a
// 24-digit receipt read with an extra 1): none of its digits is given, as a
// pattern would take the digits beside a single unread one.
TEST(OcrDoubtedDigits, ALongNumberAFurtherReadingCountsOtherwiseIsUnread) {
    const struct {
        const char* Behaviour;
        std::u16string Text;
        std::vector<std::u16string> Again;
        const char* Expected;
    } cases[] = {
        {"an extra digit", u"1234567890123145678901234", {u"123456789012345678901234", u"123456789012345678901234"},
         "?????????????????????????"},
        {"a digit lost", u"12345678901245678901234", {u"123456789012345678901234"}, "???????????????????????"},
        {"the extra digit at the end", u"12345678901", {u"1234567890"}, "???????????"},
        {"one of two readings counts otherwise", u"123456789012345678901234",
         {u"123456789012345678901234", u"1234567890123456789012345"}, "????????????????????????"},
        {"separators kept", u"1234567890.0324.1234567", {u"1234567890.0324.123456"}, "??????????.????.???????"},
        {"separators apart, the count agrees", u"12345678.0324.123456", {u"12345678-0324-123456"}, "12345678.0324.123456"},
        {"a digit differs, the count agrees", u"123456789012345678901234", {u"123456789012345678901284"},
         "123456789012345678901234"},
        {"no reading could be made", u"1234567890123145678901234", {u"", u""}, "1234567890123145678901234"},
        {"a short number", u"12.34.56.78.90-12", {u"12.34.56.78.90-1"}, "12.34.56.78.90-12"},
        {"a word with letters", u"1234567890123145678901234x", {u"123456789012345678901234"},
         "1234567890123145678901234x"},
        {"already unread", u"12345678901?3145678901234", {u"123456789012345678901234"}, "12345678901?3145678901234"},
        {"a digit's glyph read as a mark, place for place", u"123456789012345678901234",
         {u"1234567890123456/8901234", u"123456789012345678901234"}, "123456789012345678901234"},
        {"a mark for the first digit may be a digit clipped", u"123456789012345678901234",
         {u"-23456789012345678901234"}, "????????????????????????"},
        {"a mark for a digit beside another digit lost", u"123456789012345678901234",
         {u"1234567890123456/890234"}, "????????????????????????"},
        {"a digit read for a mark", u"1234567890.0324.1234567", {u"1234567890.0324.1234567", u"123456789000324.1234567"},
         "??????????.????.???????"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ascii(UnreadMiscountedDigits(c.Text, c.Again)), c.Expected) << c.Behaviour;
}

TEST(OcrDoubtedDigits, ALongNumbersDigitMoreFromAWordBesideItIsNoMiscount) {
    const struct {
        const char* Behaviour;
        std::vector<std::u16string> Again;
        bool Before, After;
        const char* Expected;
    } cases[] = {
        {"a digit more after it, a word there", {u"202400123457", u"20240012345"}, false, true, "20240012345"},
        {"a digit more before it, a word there", {u"720240012345", u"20240012345"}, true, false, "20240012345"},
        {"no word after it", {u"202400123457", u"20240012345"}, true, false, "???????????"},
        {"no reading gives its digits exactly", {u"202400123457", u"202400123457"}, false, true, "???????????"},
        {"two digits more", {u"2024001234577", u"20240012345"}, false, true, "???????????"},
        {"a digit more inside it", {u"202400123345", u"20240012345"}, true, true, "???????????"},
        {"a digit fewer", {u"2024001234", u"20240012345"}, true, true, "???????????"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(UnreadMiscountedDigits(u"20240012345", c.Again, c.Before, c.After)), c.Expected) << c.Behaviour;
}

// A doubted digit the further readings of one page image confirmed, with
// no glyph vote to weigh it, is unread again where most readings made in
// other ways give the engine's rival there.
TEST(OcrDoubtedDigits, ADoubtedDigitNoGlyphWeighedIsUnreadWhereReadingsInOtherWaysGiveItsRival) {
    const struct {
        const char* Behaviour;
        std::u16string Text;
        std::initializer_list<std::pair<size_t, char16_t>> Doubts, Votes;
        std::vector<std::u16string> OtherWays;
        const char* Expected;
    } cases[] = {
        {"other ways give the rival", u"13.123.456-7", {{1, u'5'}}, {},
         {u"15.123.456-7", u"15.123.456-7", u"15.123.456-7"}, "1?.123.456-7"},
        {"two of three, marks glued to the edges", u"13.123.456-7,", {{1, u'5'}}, {},
         {u"'15.123.456-7", u"15.123.456-7.", u"13.123.456-7"}, "1?.123.456-7,"},
        {"one of three", u"01/01/2023", {{9, u'8'}}, {}, {u"-01/01/2023:", u"01/01/2023", u"01/01/2028:"},
         "01/01/2023"},
        {"one reading of the shape alone", u"13.123.456-7", {{1, u'5'}}, {}, {u"15.123.456-7", u"15.123.456"},
         "13.123.456-7"},
        {"a third digit, not the rival", u"05/2024", {{4, u'9'}}, {}, {u"05/2624", u"05/2624", u"05/2624"},
         "05/2024"},
        {"the glyph voted for the digit", u"13.123.456-7", {{1, u'5'}}, {{1, u'3'}},
         {u"15.123.456-7", u"15.123.456-7"}, "13.123.456-7"},
        {"a CNPJ that passes its check", u"11.222.333/0001-81", {{12, u'6'}}, {},
         {u"11.222.333/0601-81", u"11.222.333/0601-81"}, "11.222.333/0001-81"},
        {"an undoubted digit they dispute", u"13.123.456-7", {{1, u'5'}}, {}, {u"13.123.458-7", u"13.123.458-7"},
         "13.123.456-7"},
        {"a word with letters is no number", u"Lote13", {{5, u'5'}}, {}, {u"Lote15", u"Lote15"}, "Lote13"},
    };
    for (const auto& c : cases) {
        const std::u16string rivals = Rivals(c.Text, c.Doubts), votes = Rivals(c.Text, c.Votes);
        EXPECT_EQ(Ascii(UnreadDigitsDisputedOtherWays(c.Text, rivals, votes, c.OtherWays)), c.Expected)
            << c.Behaviour;
    }
    EXPECT_TRUE(HasUnweighedDoubt(u"13.123.456-7", Rivals(u"13.123.456-7", {{1, u'5'}}), {}));
    EXPECT_FALSE(HasUnweighedDoubt(u"13.123.456-7", Rivals(u"13.123.456-7", {{1, u'5'}}),
                                   Rivals(u"13.123.456-7", {{1, u'3'}})));
    EXPECT_FALSE(HasUnweighedDoubt(u"1?.123.456-7", Rivals(u"1?.123.456-7", {{1, u'5'}}), {}));
    EXPECT_FALSE(HasUnweighedDoubt(u"Lote13", Rivals(u"Lote13", {{5, u'5'}}), {}));
    EXPECT_FALSE(HasUnweighedDoubt(u"11.222.333/0001-81", Rivals(u"11.222.333/0001-81", {{12, u'6'}}), {}));
}

// A stamp left with unread digits: settled only where every reading that
// gives its other digits agrees, two of them read in other ways.
TEST(OcrDoubtedDigits, AStampsUnreadDigitIsSettledOnlyByAgreeingReadingsOfItsOtherDigits) {
    struct TStampCase {
        const char* Behaviour;
        std::u16string Settled, Read;
        std::initializer_list<std::pair<size_t, char16_t>> Doubts;
        std::vector<std::u16string> Again, OtherWays;
        const char* Expected;
        std::initializer_list<std::pair<size_t, char16_t>> Votes = {}, Barely = {};
    };
    const TStampCase cases[] = {
        {"three readings in other ways give the digit read", u"11:12:1?", u"11:12:13", {{7, u'8'}}, {u"", u"."},
         {u"11:12:13", u"11:12:13", u"111213"}, "11:12:13"},
        {"they give the rival, which the engine offered", u"11:12:1?", u"11:12:18", {{7, u'3'}}, {},
         {u"11:12:13", u"11.12.13", u"111213"}, "11:12:13"},
        {"two unread places", u"??:12:13", u"11:12:13", {{0, u'2'}, {1, u'4'}}, {u"24:42:53."},
         {u"11:12:13", u"11:12:13", u"11:12:13"}, "11:12:13"},
        {"a reading of the first ways that gives the other digits disputes", u"10:?1:12", u"10:11:12", {{3, u'4'}},
         {u"10:41:12", u"40:41:12"}, {u"10:11:12", u"10:11:12", u"10:11:12"}, "10:?1:12"},
        {"the readings in other ways disagree", u"11:12:1?", u"11:12:13", {{7, u'8'}}, {},
         {u"11:12:13", u"11:12:18", u"111213"}, "11:12:1?"},
        {"one reading in other ways alone", u"15/01/20?4", u"15/01/2034", {{8, u'2'}}, {u"15/01/2024", u"15/01/2024"},
         {u"15/01/2024", u"15/01/20241", u"15/01/2041"}, "15/01/20?4"},
        {"a digit the engine did not offer", u"11:12:1?", u"11:12:13", {{7, u'8'}}, {},
         {u"11:12:15", u"11:12:15", u"11:12:15"}, "11:12:1?"},
        {"a digit unread for a gap: the engine offered none", u"11:1?:13", u"11:1?:13", {{4, u'?'}}, {},
         {u"11:12:13", u"11:12:13", u"11:12:13"}, "11:1?:13"},
        {"a time on no clock", u"?1:12:13", u"31:12:13", {{0, u'2'}}, {}, {u"31:12:13", u"31:12:13", u"31:12:13"},
         "?1:12:13"},
        {"a glyph unlike the page's print of its digit", u"11:12:1?", u"11:12:13", {}, {},
         {u"11:12:13", u"11:12:13", u"11:12:13"}, "11:12:1?", {{7, u'?'}}},
        {"the glyph votes for the digit read, every reading for its rival", u"09:10:?1", u"09:10:11", {{6, u'4'}},
         {u"09:10:41", u"09:10:41", u"09:10:41"}, {u"09:10:41", u"-09:10:41", u"09:10:"}, "09:10:?1", {{6, u'1'}}},
        {"no stamp", u"12.3?.56", u"12.34.56", {{4, u'1'}}, {}, {u"12.34.56", u"12.34.56", u"12.34.56"}, "12.3?.56"},
        // The engine's digit against readings of its rival alone, where the
        // rival is no hour, day or month.
        {"the glyph votes for the digit read, every reading for a rival on no clock", u"?4:30", u"14:30", {{0, u'4'}},
         {u"44:30", u"44:30", u"44:30"}, {u"44:30", u"44:30", u"44:30"}, "14:30", {{0, u'1'}}},
        {"the same with no glyph vote", u"?4:30", u"14:30", {{0, u'4'}}, {u"44:30", u"44:30", u"44:30"},
         {u"44:30", u"44:30", u"44:30"}, "?4:30"},
        {"the same, a reading gives a third digit", u"?4:30", u"14:30", {{0, u'4'}}, {u"44:30", u"24:30", u"44:30"},
         {u"44:30", u"44:30", u"44:30"}, "?4:30", {{0, u'1'}}},
        {"the same, too few readings in other ways", u"?4:30", u"14:30", {{0, u'4'}}, {u"44:30", u"44:30", u"44:30"},
         {u"44:30", u"", u"443"}, "?4:30", {{0, u'1'}}},
        {"the same, another place unread", u"?4:3?", u"14:30", {{0, u'4'}, {4, u'8'}}, {u"44:30", u"44:30"},
         {u"44:30", u"44:30", u"44:30"}, "?4:3?", {{0, u'1'}}},
        // With no glyph vote, every reading in other ways (of the cleaned
        // page) must give the digit read.
        {"no glyph vote, every reading in other ways the digit read, the rival on no clock", u"?0:11:12",
         u"10:11:12", {{0, u'4'}}, {u"10:11:12", u"40:11:12", u"40:11:12"}, {u"10:11.12", u"10:11.12", u"10:11.12"},
         "10:11:12"},
        {"the same, a reading in other ways gives the rival", u"?0:11:12", u"10:11:12", {{0, u'4'}},
         {u"10:11:12", u"40:11:12", u"40:11:12"}, {u"10:11.12", u"40:11.12", u"10:11.12"}, "?0:11:12"},
        {"the same, a reading in other ways gives no witness", u"?0:11:12", u"10:11:12", {{0, u'4'}},
         {u"10:11:12", u"40:11:12", u"40:11:12"}, {u"10:11.12", u"10:11.12", u"1011"}, "?0:11:12"},
        {"the same, a rival on the clock", u"?0:11:12", u"10:11:12", {{0, u'2'}},
         {u"10:11:12", u"20:11:12", u"20:11:12"}, {u"10:11.12", u"10:11.12", u"10:11.12"}, "?0:11:12"},
        {"the same, the glyph votes for the rival", u"?0:11:12", u"10:11:12", {{0, u'4'}},
         {u"10:11:12", u"40:11:12", u"40:11:12"}, {u"10:11.12", u"10:11.12", u"10:11.12"}, "?0:11:12",
         {{0, u'4'}}},
        {"readings torn between the digit read and a rival on no calendar", u"?0/04/2024", u"10/04/2024", {{0, u'4'}},
         {u"10/04/2024", u"40/04/2024", u"10/04/2024"}, {u"40/04/2024", u"40/04/2024", u"10/04/2024"}, "10/04/2024",
         {{0, u'1'}}},
        // A mark glued to the stamp's edge is no part of it.
        {"a quote glued after the seconds", u"10:?1:12\"", u"10:11:12\"", {{1, u'6'}, {3, u'4'}, {7, u'3'}},
         {u"012", u"02", u"410112"}, {u"-10:11:12-", u"-10:11:12", u"10:11:12\""}, "10:11:12\""},
        {"the same, a reading in other ways disputes", u"10:?1:12\"", u"10:11:12\"", {{3, u'4'}}, {},
         {u"-10:11:12-", u"10:41:12", u"10:11:12\""}, "10:?1:12\""},
        {"a comma glued before a date", u",1?/04/2024", u",18/04/2024", {{2, u'0'}}, {},
         {u"10/04/2024", u"10/04/2024", u"10/04/2024"}, ",10/04/2024"},
        // The digit the engine read and barely doubted, where its glyph
        // votes for it and most readings give it, the others its rival.
        {"a barely doubted 1 most readings give, one a 4", u"10:1?:12", u"10:11:12", {{4, u'4'}},
         {u"", u"10337442", u"401312:"}, {u"10:14:12", u"10:11:12", u"10:11:12"}, "10:11:12", {{4, u'1'}},
         {{4, 1}}},
        {"the same where the engine was in doubt", u"10:1?:12", u"10:11:12", {{4, u'4'}}, {u"", u"10337442"},
         {u"10:14:12", u"10:11:12", u"10:11:12"}, "10:1?:12", {{4, u'1'}}},
        {"the same with no glyph vote", u"10:1?:12", u"10:11:12", {{4, u'4'}}, {u"", u"10337442"},
         {u"10:14:12", u"10:11:12", u"10:11:12"}, "10:1?:12", {}, {{4, 1}}},
        {"the same, half the readings give the rival", u"10:1?:12", u"10:11:12", {{4, u'4'}}, {u"10:11:12"},
         {u"10:14:12", u"10:14:12", u"10:11:12"}, "10:1?:12", {{4, u'1'}}, {{4, 1}}},
        {"the same, a reading gives a third digit", u"10:1?:12", u"10:11:12", {{4, u'4'}}, {},
         {u"10:17:12", u"10:11:12", u"10:11:12"}, "10:1?:12", {{4, u'1'}}, {{4, 1}}},
    };
    for (const TStampCase& c : cases) {
        const std::u16string votes = c.Votes.size() ? Rivals(c.Read, c.Votes) : std::u16string();
        EXPECT_EQ(Ascii(SettleStampDigits(c.Settled, c.Read, Rivals(c.Read, c.Doubts), c.Again, c.OtherWays, votes,
                                          Rivals(c.Read, c.Barely))),
                  c.Expected)
            << c.Behaviour;
    }
}

// A number of the other shapes is settled as a stamp is, but only to the
// digit the engine read or one it was torn over, and only as a number of its
// shape that passes its check.
TEST(OcrDoubtedDigits, AShapedNumbersUnreadDigitIsSettledOnlyToADigitTheEngineWasTornOver) {
    struct TShapedCase {
        const char* Behaviour;
        std::u16string Settled, Read;
        std::initializer_list<std::pair<size_t, const char16_t*>> Torn;
        std::vector<std::u16string> Again, OtherWays;
        const char* Expected;
        std::initializer_list<std::pair<size_t, char16_t>> Votes = {};
        std::initializer_list<std::pair<size_t, char16_t>> Rivals = {};
    };
    const std::vector<std::u16string> receipt(3, u"12.34.56.78.90-12");
    const TShapedCase cases[] = {
        {"every reading gives the rival the engine was torn over", u"1?.34.56.78.90-12", u"17.34.56.78.90-12",
         {{1, u"2"}}, receipt, receipt, "12.34.56.78.90-12"},
        {"every reading gives a digit torn over beside a stronger rival", u"12.34.?6.78.90-12",
         u"12.34.96.78.90-12", {{6, u"935"}}, receipt, receipt, "12.34.56.78.90-12"},
        {"a rival seen faintly", u"1?.34.56.78.90-12", u"17.34.56.78.90-12", {}, receipt, receipt,
         "1?.34.56.78.90-12"},
        {"a digit torn over elsewhere in the number", u"12.34.?6.78.90-12", u"12.34.96.78.90-12", {{3, u"5"}},
         receipt, receipt, "12.34.?6.78.90-12"},
        {"the readings disagree", u"1?.34.56.78.90-12", u"17.34.56.78.90-12", {{1, u"2"}},
         {u"12.34.56.78.90-12", u"17.34.56.78.90-12"}, receipt, "1?.34.56.78.90-12"},
        {"the glyph votes for another digit", u"1?.34.56.78.90-12", u"17.34.56.78.90-12", {{1, u"2"}}, receipt,
         receipt, "1?.34.56.78.90-12", {{1, u'7'}}},
        {"no month so written", u"?2/2023", u"12/2023", {{0, u"4"}}, {u"42/2023"}, {u"42/2023", u"42/2023"},
         "?2/2023"},
        {"a CNPJ that fails its check", u"11.222.333/?001-81", u"11.222.333/6001-81", {{11, u"9"}},
         {u"11.222.333/9001-81"}, {u"11.222.333/9001-81", u"11.222.333/9001-81"}, "11.222.333/?001-81"},
        {"a stamp word is left to its own settling", u"11:12:1?", u"11:12:18", {{7, u"3"}}, {},
         {u"11:12:13", u"11:12:13", u"11:12:13"}, "11:12:1?"},
        {"the glyph votes for the digit read, the readings for a rival that makes no month", u"?2/2023", u"12/2023",
         {}, {u"42/2023", u"42/2023", u"42/2023"}, {u"42/2023", u"42/2023", u"12/2023"}, "12/2023", {{0, u'1'}},
         {{0, u'4'}}},
        {"a rival that fails a CNPJ's check weighs nothing", u"11.222.333/?001-81", u"11.222.333/0001-81",
         {{11, u"9"}}, {u"11.222.333/9001-81"}, {u"11.222.333/9001-81", u"11.222.333/9001-81"},
         "11.222.333/?001-81", {{11, u'0'}}, {{11, u'9'}}},
    };
    for (const TShapedCase& c : cases) {
        const std::u16string votes = c.Votes.size() ? Rivals(c.Read, c.Votes) : std::u16string();
        std::vector<std::u16string> torn(c.Read.size());
        for (const auto& [k, digits] : c.Torn) torn[k] = digits;
        EXPECT_EQ(Ascii(SettleShapedDigits(c.Settled, c.Read, Rivals(c.Read, c.Rivals), torn, c.Again, c.OtherWays,
                                           votes)),
                  c.Expected)
            << c.Behaviour;
    }
}

// A single doubted digit left unread is written only where its glyph has the
// page's print of a digit the engine offered and the further readings give
// that digit, none another.
TEST(OcrDoubtedDigits, AnUnreadDoubtedDigitIsWrittenOnlyWhereThePagesPrintAndTheReadingsProveIt) {
    struct TProvenCase {
        const char* Behaviour;
        std::u16string Settled, Read;
        std::initializer_list<std::pair<size_t, char16_t>> Doubts;
        std::initializer_list<std::pair<size_t, const char16_t*>> Torn;
        std::vector<std::u16string> Again, OtherWays;
        std::initializer_list<std::pair<size_t, char16_t>> Proven;
        const char* Expected;
        std::initializer_list<std::pair<size_t, char16_t>> Votes = {};
        std::initializer_list<std::pair<size_t, char16_t>> OverRival = {};
    };
    const std::vector<std::u16string> date(3, u"10/03/2024");
    const std::vector<std::u16string> fours = {u"423456/2024", u"123456/2024", u"423456/2024"};
    const TProvenCase cases[] = {
        {"seconds read 99, a 0 the engine was torn over, read again 09", u"?9", u"99", {{0, u'8'}}, {{0, u"80"}},
         {u"09", u"9", u"09"}, {}, {{0, u'0'}}, "09"},
        {"the same, the glyph not proven", u"?9", u"99", {{0, u'8'}}, {{0, u"80"}}, {u"09", u"9", u"09"}, {}, {},
         "?9"},
        {"the same, the glyph proven a digit the engine did not offer", u"?9", u"99", {{0, u'8'}}, {{0, u"8"}},
         {u"09", u"09"}, {}, {{0, u'0'}}, "?9"},
        {"the same, one reading alone gives the 0", u"?9", u"99", {{0, u'8'}}, {{0, u"80"}}, {u"09", u"9", u""}, {},
         {{0, u'0'}}, "?9"},
        {"the same, a reading gives the rival", u"?9", u"99", {{0, u'8'}}, {{0, u"80"}}, {u"09", u"89", u"09"}, {},
         {{0, u'0'}}, "?9"},
        {"the same, the glyph votes for the rival", u"?9", u"99", {{0, u'8'}}, {{0, u"80"}}, {u"09", u"09"}, {},
         {{0, u'0'}}, "?9", {{0, u'8'}}},
        {"a year's 0 read 6, read again 0, in other ways as read", u"10/03/2?24", u"10/03/2624", {{7, u'0'}}, {},
         date, {u"10/63/2624", u"19,63/2624", u"19/03/2624"}, {{7, u'0'}}, "10/03/2024"},
        {"the same, a way of reading gives a third digit", u"10/03/2?24", u"10/03/2624", {{7, u'0'}}, {}, date,
         {u"10/03/2824"}, {{7, u'0'}}, "10/03/2?24"},
        {"the place was never doubted", u"10/03/2?24", u"10/03/2624", {}, {}, date, {}, {{7, u'0'}}, "10/03/2?24"},
        {"two places unread", u"1?/03/2?24", u"16/03/2624", {{1, u'0'}, {7, u'0'}}, {}, date, {},
         {{1, u'0'}, {7, u'0'}}, "1?/03/2?24"},
        {"a 1 read with a speck on its stem, rival 4, read again 4 twice, proven 1 over the 4s", u"?23456/2024",
         u"123456/2024", {{0, u'4'}}, {{0, u"14"}}, fours, {}, {{0, u'1'}}, "123456/2024", {{0, u'1'}},
         {{0, u'1'}}},
        {"the same, proven 1 with no sure 4 weighed", u"?23456/2024", u"123456/2024", {{0, u'4'}}, {{0, u"14"}},
         fours, {}, {{0, u'1'}}, "?23456/2024", {{0, u'1'}}},
        {"the same, a reading gives a third digit", u"?23456/2024", u"123456/2024", {{0, u'4'}}, {{0, u"14"}},
         {u"423456/2024", u"123456/2024", u"723456/2024"}, {}, {{0, u'1'}}, "?23456/2024", {}, {{0, u'1'}}},
        {"the same, a way of reading gives a third digit", u"?23456/2024", u"123456/2024", {{0, u'4'}},
         {{0, u"14"}}, fours, {u"723456/2024"}, {{0, u'1'}}, "?23456/2024", {}, {{0, u'1'}}},
        {"the same, no reading gives the 1", u"?23456/2024", u"123456/2024", {{0, u'4'}}, {{0, u"14"}},
         {u"423456/2024", u"423456/2024"}, {u"423456/2024"}, {{0, u'1'}}, "?23456/2024", {}, {{0, u'1'}}},
        {"the same, the glyph votes 4", u"?23456/2024", u"123456/2024", {{0, u'4'}}, {{0, u"14"}}, fours, {},
         {{0, u'1'}}, "?23456/2024", {{0, u'4'}}, {{0, u'1'}}},
        {"the rival proven over the digit read is no such witness", u"?9", u"99", {{0, u'0'}}, {{0, u"90"}},
         {u"09", u"99", u"99"}, {}, {{0, u'0'}}, "?9", {}, {{0, u'0'}}},
        // The evened page's readings broke the word up: the cleaned page's
        // readings witness the proven digit the engine read.
        {"an hour's 0 proven, no reading of the evened page a witness, two of the cleaned page give it",
         u"1?:11:12", u"10:11:12", {{1, u'9'}}, {}, {u"1,12:", u"20331.02-", u"12"},
         {u"10:14:12", u"10:11:12", u"10:11:12"}, {{1, u'0'}}, "10:11:12"},
        {"the same, one reading of the cleaned page gives it", u"1?:11:12", u"10:11:12", {{1, u'9'}}, {},
         {u"1,12:", u"12"}, {u"10:14:12", u"10:11:12", u"1011"}, {{1, u'0'}}, "1?:11:12"},
        {"the same, a reading of the cleaned page gives the rival", u"1?:11:12", u"10:11:12", {{1, u'9'}}, {},
         {u"1,12:", u"12"}, {u"10:11:12", u"19:11:12", u"10:11:12"}, {{1, u'0'}}, "1?:11:12"},
        {"the same, the glyph proven the rival the engine did not read", u"1?:11:12", u"10:11:12", {{1, u'9'}},
         {{1, u"09"}}, {u"1,12:", u"12"}, {u"19:11:12", u"19:11:12", u"19:11:12"}, {{1, u'9'}}, "1?:11:12"},
        {"the same, a reading of the evened page a witness alone", u"1?:11:12", u"10:11:12", {{1, u'9'}}, {},
         {u"10:11:12", u"12"}, {u"10:11:12", u"10:11:12", u"10:11:12"}, {{1, u'0'}}, "1?:11:12"},
    };
    for (const TProvenCase& c : cases) {
        std::vector<std::u16string> torn(c.Read.size());
        for (const auto& [k, digits] : c.Torn) torn[k] = digits;
        const std::u16string votes = c.Votes.size() ? Rivals(c.Read, c.Votes) : std::u16string();
        EXPECT_EQ(Ascii(SettleProvenDigit(c.Settled, c.Read, Rivals(c.Read, c.Doubts), torn, c.Again, c.OtherWays,
                                          votes, Rivals(c.Read, c.Proven), Rivals(c.Read, c.OverRival))),
                  c.Expected)
            << c.Behaviour;
    }
}

// A 1 the engine read, left unread where readings gave another digit, is
// given back only where the page's print tells its glyph from every digit
// the readings give there and a reading gives the 1.
TEST(OcrDoubtedDigits, AnUnreadOneIsGivenBackOnlyWhereItsGlyphIsToldFromEveryOtherDigitTheReadingsGive) {
    const struct {
        const char* Behaviour;
        std::u16string Settled, Read;
        std::vector<std::u16string> Again, OtherWays;
        std::u16string ToldFrom;
        const char* Expected;
        std::initializer_list<std::pair<size_t, char16_t>> Votes = {};
    } cases[] = {
        {"a speck on the stem read as a 4's bar once", u"10:11:?2", u"10:11:12",
         {u"10:11:42.", u"10:11:12.", u"10:11:12"}, {u"10:11:12,", u"AO:"}, u"234", "10:11:12"},
        {"the glyph not told from the 4s", u"10:11:?2", u"10:11:12", {u"10:11:42.", u"10:11:12.", u"10:11:12"}, {},
         u"23", "10:11:?2"},
        {"the glyph not like the page's 1s", u"10:11:?2", u"10:11:12", {u"10:11:42.", u"10:11:12"}, {}, u"",
         "10:11:?2"},
        {"every reading 4", u"10:1?:12", u"10:11:12", {u"10:14:12", u"10:14:12."}, {u"10:14:12"}, u"02345",
         "10:1?:12"},
        {"one reading in another way gives the 1", u"10:1?:12", u"10:11:12", {u"10244212:", u"10:14:12."},
         {u"10:14:12:", u"1011:12"}, u"02345", "10:11:12"},
        {"a reading gives a digit the glyph is not told from", u"10:1?:12", u"10:11:12", {u"10:17:12", u"10:11:12"},
         {}, u"4", "10:1?:12"},
        {"readings of other digits elsewhere are no witnesses", u"?5/04/2024", u"15/04/2024",
         {u"45/04/2024", u"5/04/2024", u"75/04/2028"}, {u"15/04/2024"}, u"04", "15/04/2024"},
        {"the engine read no 1 there", u"?0:11:12", u"40:11:12", {u"10:11:12", u"10:11:12"}, {}, u"4", "?0:11:12"},
        {"the glyph a round glyph's side", u"14:?5:09", u"14:15:09", {u"14:05:09", u"14:15:09"}, {}, u"0",
         "14:?5:09", {{3, u'?'}}},
        {"a CNPJ the 1 fails", u"?1.222.333/0001-82", u"11.222.333/0001-82", {u"11.222.333/0001-82"}, {}, u"4",
         "?1.222.333/0001-82"},
        {"a minute on no clock", u"10:6?:12", u"10:61:12", {u"10:61:12"}, {}, u"4", "10:6?:12"},
        {"two places unread", u"?0:?1:12", u"10:11:12", {u"10:11:12"}, {}, u"4", "?0:?1:12"},
        {"a separator read as a 1 that two readings count no digit at", u"23/03?2024", u"23/0312024",
         {u"23/032024", u"23/03/2024"}, {u"23/0312024"}, u"4", "23/03?2024"},
        {"the same, one such reading", u"23/03?2024", u"23/0312024", {u"23/032024"}, {u"23/0312024"}, u"4",
         "23/0312024"},
    };
    for (const auto& c : cases) {
        const std::u16string votes = c.Votes.size() ? Rivals(c.Read, c.Votes) : std::u16string();
        EXPECT_EQ(Ascii(SettleOneToldApart(c.Settled, c.Read, c.Again, c.OtherWays, votes, c.ToldFrom)), c.Expected)
            << c.Behaviour;
    }
}

TEST(OcrDoubtedDigits, ADroppedDigitOfACnpjOrCpfIsWrittenOnlyWhereReadingsAndTheCheckAgree) {
    const struct {
        const char* Behaviour;
        std::u16string Text;
        std::vector<std::u16string> Again;
        const char* Expected;
    } cases[] = {
        {"a reading gives the number whole", u"?1.222.333/0001-81", {u"11.222.333/0001-81", u""}, "11.222.333/0001-81"},
        {"at the end, a speck glued after it", u"11.222.333/0001-8?,", {u"11.222.333/0001-81"}, "11.222.333/0001-81,"},
        {"a CPF", u"?23.456.789-09", {u"123.456.789-09", u"123.456.789-09"}, "123.456.789-09"},
        {"the digit given fails the check", u"?1.222.333/0001-81", {u"41.222.333/0001-81"}, "?1.222.333/0001-81"},
        {"the readings give two digits there", u"?1.222.333/0001-81", {u"11.222.333/0001-81", u"71.222.333/0001-81"},
         "?1.222.333/0001-81"},
        {"the reading drops the glyph too", u"?1.222.333/0001-81", {u"1.222.333/0001-81"}, "?1.222.333/0001-81"},
        {"the reading differs elsewhere", u"?1.222.333/0001-81", {u"11.222.383/0001-81"}, "?1.222.333/0001-81"},
        {"two places unread", u"?1.222.333/0001-8?", {u"11.222.333/0001-81"}, "?1.222.333/0001-8?"},
        {"no CNPJ or CPF: a receipt", u"?234567", {u"1234567"}, "?234567"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ascii(SettleDroppedTaxpayerDigit(c.Text, c.Again)), c.Expected) << c.Behaviour;
}

// A dropped glyph of a number with no check digit is written as a 1 only
// where it is the page's 1 and every reading of the widened box gives it.
TEST(OcrDoubtedDigits, ADroppedDigitOfANumberWithNoCheckIsWrittenOnlyWhereTheGlyphAndEveryReadingGiveA1) {
    const struct {
        const char* Behaviour;
        std::u16string Text;
        std::vector<std::u16string> Again;
        std::u16string ToldFrom;
        const char* Expected;
    } cases[] = {
        {"a protocol's last 1, read again twice", u"98765432?", {u"987654321:", u"987654321:"}, u"04",
         "987654321"},
        {"at its start, an empty reading left out", u"?2345678", {u"12345678", u"", u"12345678."}, u"4", "12345678"},
        {"the glyph unlike the page's 1s", u"98765432?", {u"987654321:", u"987654321:"}, u"", "98765432?"},
        {"a reading drops the glyph too", u"98765432?", {u"987654321:", u"98765432"}, u"04", "98765432?"},
        {"a reading gives another digit", u"98765432?", {u"987654321", u"987654327"}, u"04", "98765432?"},
        {"one reading alone", u"98765432?", {u"987654321", u""}, u"04", "98765432?"},
        {"a CNPJ is left to its check", u"?1.222.333/0001-81", {u"11.222.333/0001-81", u"11.222.333/0001-81"},
         u"4", "?1.222.333/0001-81"},
        {"a day on no calendar", u"?2/13/2024", {u"12/13/2024", u"12/13/2024"}, u"4", "?2/13/2024"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(SettleDroppedOne(c.Text, c.Again, c.ToldFrom)), c.Expected) << c.Behaviour;
}

// A long run of digits alone with places the engine doubted between two
// digits: the rival is written only where every witness of both page
// images gives it and the page's print does not tell the glyph from it.
TEST(OcrDoubtedDigits, ALongRunsDoubtedPlaceTakesTheRivalOnlyWhereEveryWitnessAndThePrintAgree) {
    const std::u16string read = u"123456789012315678901234", right = u"123456789012345678901234";
    const std::u16string settled = u"1234567890123?5678901234";
    const struct {
        const char* Behaviour;
        std::u16string Settled;
        std::u16string Read;
        std::vector<std::u16string> Again, OtherWays;
        const char* Expected;
        char16_t Vote = 0;
        std::u16string ToldFrom = u"";
    } cases[] = {
        {"two witnesses of each page give the rival", settled, read, {right, right + u"."}, {right, u":" + right},
         "123456789012345678901234"},
        {"one reading misreads elsewhere", settled, read, {right, right}, {right, right, u"123456789012215678901234"},
         "123456789012345678901234"},
        {"two readings misread elsewhere", settled, read, {right, right, u"12345678901234567890123"},
         {right, right, u"123456789012215678901234"}, "1234567890123?5678901234"},
        {"a witness gives the digit read", settled, read, {right, right}, {right, read}, "1234567890123?5678901234"},
        {"a single witness of the cleaned page", settled, read, {right, right}, {right, u""},
         "1234567890123?5678901234"},
        {"the glyph votes for the digit read", settled, read, {right, right}, {right, right},
         "1234567890123?5678901234", u'1'},
        {"the print tells the glyph from the rival", settled, read, {right, right}, {right, right},
         "1234567890123?5678901234", 0, u"47"},
        {"every witness gives no rival", settled, read, {u"123456789012375678901234", u"123456789012375678901234"},
         {u"123456789012375678901234", u"123456789012375678901234"}, "1234567890123?5678901234"},
        {"two places, both the rival", u"1234?678901234567?901234", u"123496789012345676901234", {right, right},
         {right, right}, "123456789012345678901234"},
        {"a receipt in its shape", u"12.34.56.78.?0-12", u"12.34.56.78.80-12", {u"12.34.56.78.90-12"},
         {u"12.34.56.78.90-12", u"12.34.56.78.90-12"}, "12.34.56.78.?0-12"},
    };
    for (const auto& c : cases) {
        std::u16string rivals(c.Settled.size(), 0), votes(c.Settled.size(), 0);
        std::vector<std::u16string> toldFrom(c.Settled.size());
        for (size_t k = 0; k < c.Settled.size(); ++k) {
            if (c.Settled[k] != u'?') continue;
            rivals[k] = right[k];
            votes[k] = c.Vote;
            toldFrom[k] = c.ToldFrom;
        }
        EXPECT_EQ(Ascii(SettleLongRunRivals(c.Settled, c.Read, rivals, c.Again, c.OtherWays, votes, toldFrom)),
                  c.Expected)
            << c.Behaviour;
    }
}

// A dropped glyph of a number with no check digit is written as any digit
// only where every reading gives that digit and the page's print vouches
// for it.
TEST(OcrDoubtedDigits, ADroppedDigitIsWrittenOnlyWhereEveryReadingGivesItAndItsGlyphIsThePagesDigit) {
    const std::u16string run = u"12345678901234567890123?", right = u":123456789012345678901234";
    const struct {
        const char* Behaviour;
        std::u16string Text;
        std::vector<std::u16string> Again;
        const char* Expected;
        const char16_t* Told = u"023";
    } cases[] = {
        {"both readings give the page's 4", run, {right, right}, "123456789012345678901234"},
        {"empty readings left out", run, {right, u"", right}, "123456789012345678901234"},
        {"the glyph told from no digit as a 4", run, {right, right}, "12345678901234567890123?", u""},
        {"a reading gives another digit there", run, {right, u"123456789012345678901235"}, "12345678901234567890123?"},
        {"a reading a digit short", run, {right, u"12345678901234567890123"}, "12345678901234567890123?"},
        {"a reading differs elsewhere", run, {right, u"123456789012345678991234"}, "12345678901234567890123?"},
        {"one reading alone", run, {right, u""}, "12345678901234567890123?"},
        {"a CNPJ is settled by its check", u"?1.222.333/0001-81", {u"41.222.333/0001-81", u"41.222.333/0001-81"},
         "?1.222.333/0001-81"},
    };
    for (const auto& c : cases) {
        auto toldFrom = [&](char16_t d) { return d == u'4' ? std::u16string(c.Told) : std::u16string(); };
        EXPECT_EQ(Ascii(SettleDroppedDigit(c.Text, c.Again, toldFrom)), c.Expected) << c.Behaviour;
    }
}

// The place after a taxpayer's label read again whole, in other ways: a
// number is written only where two readings give it whole in its shape and
// its check passes; a number the check alone would pass, or one reading
// alone gives, stays unread.
TEST(OcrDoubtedDigits, ATaxpayerReadAgainAfterItsLabelIsWrittenOnlyWhereReadingsAgreeAndTheCheckPasses) {
    const struct {
        const char* Behaviour;
        std::vector<std::u16string> Readings;
        const char* Expected;
    } cases[] = {
        {"two readings give it, others nothing", {u"11.222.333/0001-81", u"", u"11.222.333/0001-81", u"..."},
         "11.222.333/0001-81"},
        {"marks and letters the box took in around it", {u":11.222.333/0001-81.", u"11.222.333/0001-81Nome", u"-"},
         "11.222.333/0001-81"},
        {"a CPF", {u"123.456.789-09", u"123.456.789-09"}, "123.456.789-09"},
        {"a CNPJ printed without its leading zero, three readings",
         {u"1.234.567/0001-95", u"1.234.567/0001-95", u"1234567/0001-95", u"1.234.567/0001-95."},
         "1.234.567/0001-95"},
        {"the same, two readings: all may have dropped a narrow leading 1",
         {u"1.234.567/0001-95", u"1.234.567/0001-95", u"1234567/0001-95"}, ""},
        {"the digits of a CNPJ without its leading zero that pass the check",
         {u"11.222.333/0001-81", u"11.222.333/0001-81", u"1.234.567/0001-95"}, ""},
        {"a misread reading outvoted", {u"11.222.333/0001-81", u"11.222.333/0001-81", u"11.222.338/0001-81"},
         "11.222.333/0001-81"},
        {"one reading alone", {u"11.222.333/0001-81", u"11222 333/0001-81", u""}, ""},
        {"the digits alone, without the shape", {u"11222333000181", u"11222333000181"}, ""},
        {"the readings agree on a number that fails the check", {u"11.222.333/0001-88", u"11.222.333/0001-88"},
         ""},
        {"another number that passes is given too",
         {u"11.222.333/0001-81", u"11.222.333/0001-81", u"12.345.678/0001-95"}, ""},
        {"as many readings give another number",
         {u"11.222.333/0001-81", u"11.222.333/0001-81", u"11.222.383/0001-81", u"11.222.333/0004-81"}, ""},
        {"a reading gives another number that passes beside it",
         {u"11.222.333/0001-81", u"11.222.333/0001-81", u"11.222.333/0001-81:12.345.678/0001-95"}, ""},
        {"a reading gives two numbers, the other failing the check",
         {u"11.222.333/0001-81", u"11.222.333/0001-81", u"11.222.333/0001-81:11.222.333/0001-88"},
         "11.222.333/0001-81"},
        {"a digit glued before it: part of a longer number", {u"111.222.333/0001-81", u"111.222.333/0001-81"}, ""},
        {"a digit glued after it", {u"11.222.333/0001-811", u"11.222.333/0001-811"}, ""},
        {"a separator and a digit after it", {u"123.456.789-09.1", u"123.456.789-09.1"}, ""},
        {"nothing read", {u"", u""}, ""},
        {"a stop with a speck over it read as a colon by every reading",
         {u"-11:222.333/0001-81", u"11:222.333/0001-81", u"11:222.333/0001:81", u"11.292.333/0001-81"},
         "11.222.333/0001-81"},
        {"a stop read as a comma or a semicolon", {u"11,222.333/0001-81", u"11.222;333/0001-81"},
         "11.222.333/0001-81"},
        {"two stops misread in one reading", {u"11:222:333/0001-81", u"11:222:333/0001-81"}, ""},
        {"a colon for the hyphen or the slash", {u"11.222.333/0001:81", u"11.222.333:0001-81"}, ""},
        {"a stop misread, the number failing the check", {u"11:222.333/0001-88", u"11:222.333/0001-88"}, ""},
        {"a stop misread in a CNPJ without its leading zero, two readings",
         {u"1:234.567/0001-95", u"1:234.567/0001-95", u"1:222.333/0001-81"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Ascii(AgreedTaxpayerNumber(c.Readings)), c.Expected) << c.Behaviour;
}

TEST(OcrDoubtedDigits, TellsAWordThatHoldsATaxpayersNumberThatPassesItsCheck) {
    const struct {
        std::u16string Word;
        bool Holds;
    } cases[] = {
        {u"11.222.333/0001-81", true}, {u"11222333000181,", true},   {u"123.456.789-09", true},
        {u"11.222.333/0001-8?", false}, {u"11.222.333/0001-82", false}, {u"11222 33Y0001-8]", false},
        {u"12.34.56.78.90-12", false}, {u"1.234.567/0001-95", true},    {u"1.234.567/0001-96", false},
        {u"12.345.678", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HoldsTaxpayerNumber(c.Word), c.Holds) << Ascii(c.Word);
}

std::string Joined(const std::vector<std::u16string>& words) {
    std::string out;
    for (const std::u16string& w : words) out += (out.empty() ? "" : "|") + Ascii(w);
    return out;
}

TEST(OcrDoubtedDigits, TellsAStampsLabel) {
    for (const std::u16string word : {u"em", u"Em", u"\u00e0s", u"entrega:", u"Recep\u00e7\u00e3o:", u"Data/hora:",
                                      u"TRANSMISS\u00c3O:", u"envio:"})
        EXPECT_TRUE(IsStampLabel(word)) << Ascii(word);
    for (const std::u16string word : {u"Entregue", u"emitido", u"10/03/2024", u"e", u"Curitiba,"})
        EXPECT_FALSE(IsStampLabel(word)) << Ascii(word);
}

TEST(OcrDoubtedDigits, TellsAStampWhoseShapeBroke) {
    const struct {
        std::vector<std::u16string> Words;
        bool Broken;
    } cases[] = {
        {{u"10/03/2024", u"\u00e0s", u"J4:", u"05:09"}, true},
        {{u"10:1", u"112"}, true},
        {{u"15/03?202?4", u"10:11:12"}, true},
        {{u"10/04/202410:1", u"1:12", u"*"}, true},
        {{u"10/05/2024", u"08/0910"}, true},
        {{u"10/03/2024", u"\u00e0s", u"la:", u"05:09"}, true},
        {{u"14", u"OS:", u"09"}, true},
        {{u"10/03/2024", u"\u00e0s", u"n", u"05:09"}, true},
        {{u"10/03/2024", u"\u00e0s", u"aa;", u"05:09"}, true},
        {{u"10/03/2024", u"\u00e0s", u"14:05"}, false},
        {{u"10/03/2024", u"\u00e0s", u"--", u"14:05"}, false},
        {{u"10/03/2024", u"\u00e0s", u"14:05:09"}, false},
        {{u"10/03/2024", u"\u00e0s", u"14:05:?9"}, false},
        {{u"1?/06/2024", u"\u00e0s", u"10:11:12,"}, false},
        {{u"2024-04-15", u"10:11:12"}, false},
        {{u"15"}, false},
        {{u"1-2"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsBrokenStamp(c.Words), c.Broken) << Joined(c.Words);
}

TEST(OcrDoubtedDigits, WritesABrokenStampOnlyWhereTheReadingsAgreeOnItWhole) {
    const std::u16string at = u"\u00e0s";
    // Three readings of one stamp.
    auto thrice = [](const std::u16string& reading) { return std::vector<std::u16string>(3, reading); };
    const struct {
        const char* Behaviour;
        std::vector<std::u16string> Words, Readings;
        std::vector<std::u16string> Expected;
    } cases[] = {
        {"the hour's first digit read as a letter, the colon split off",
         {u"10/03/2024", at, u"J4:", u"05:09"},
         {u"10/03/2024 \u00e0s 14:05:09", u"10/03/2024 as 14:05:09", u"10/03/2024 \u00e0s 14:05:09", u""},
         {u"10/03/2024", at, u"14:05:09"}},
        {"readings that glue the date to the time",
         {u"10/03/2024", at, u"J4:", u"05:09"},
         {u"10/03/202414:05:09", u"10/03/2024as14:05:09", u"10/03/202414:05:09", u"1:08:09."},
         {u"10/03/2024", at, u"14:05:09"}},
        {"a stop or a comma read for the blank between date and time", {u"10/05/2024", u"08/0910"},
         {u"10/05/2024.08:09:10", u"10,05:2024080910", u"10/05/202408:09:10", u"10/05/2024,08:09:10"},
         {u"10/05/2024", u"08:09:10"}},
        {"a colon or a hyphen read for the blank between date and time", {u"15/01/2024:10:11:12"},
         {u"-15/01/2024:10:11:12", u"15/01/2024:10:11:12", u"10/04/2024-10:11:12", u"15/01/2024-10:11:12"},
         {u"15/01/2024", u"10:11:12"}},
        {"the seconds read as letters", {u"10/03/2024", u"\u00e0s'14:", u"05:", u"og"}, thrice(u"10/03/202414:05:09"),
         {u"10/03/2024", u"14:05:09"}},
        {"digits glued between the date and the time make neither", {u"10/03/2024", u"\u00e0s'14:", u"05:"},
         thrice(u"10/03/20242514:05:"), {}},
        {"the hours read as two letters", {u"10/03/2024", at, u"la:", u"05:09"},
         thrice(u"10/03/2024 \u00e0s 14:05:09"), {u"10/03/2024", at, u"14:05:09"}},
        {"the hours read as one letter before the minutes and seconds", {u"10/03/2024", at, u"n", u"05:09"},
         {u"10/03/202414:05:09", u"10/03/2024\u00e0s14:05:09", u"10/03/2024 14:05:09", u"004:14.0508"},
         {u"10/03/2024", at, u"14:05:09"}},
        {"the hours read as letters agreed as other minutes and seconds", {u"10/03/2024", at, u"aa;", u"05:09"},
         thrice(u"10/03/2024 \u00e0s 14:06:09"), {}},
        {"the minutes read as two letters", {u"15/01/2024", u"??:", u"tt:", u"?2"}, thrice(u"15/01/2024 10:11:12"),
         {u"15/01/2024", u"10:11:12"}},
        {"a colon lost and the time split", {u"10:1", u"112"}, {u"10:11:12", u"10:11:12", u"10:1112", u"10:11:12"},
         {u"10:11:12"}},
        {"the seconds split from the hours and minutes", {u"10:11", u"12"}, thrice(u"10:11:12"), {u"10:11:12"}},
        {"a date's slashes read as unread digits",
         {u"15/03?202?4", u"10:11:12"},
         {u"15/03/2024 10:11:12", u"15/03/2024 10:11:12", u"15/03202410:11:12", u"15/03/2024 10.11.12."},
         {u"15/03/2024", u"10:11:12"}},
        {"date and time glued", {u"10/04/202410:1", u"1:12", u"*"}, thrice(u"10/04/202410:11:12"),
         {u"10/04/2024", u"10:11:12"}},
        {"a misread reading outvoted", {u"10:1", u"112"}, {u"10:11:12", u"10:11:12", u"10:11:17", u"10:11:12"},
         {u"10:11:12"}},
        {"two readings alone: there is no check digit", {u"10:1", u"112"}, {u"10:11:12", u"10:11:12", u"10:1 112"},
         {}},
        {"as many readings give something else", {u"10:1", u"112"},
         {u"10:11:12", u"10:11:12", u"10:11:12", u"10:14:12", u"10:11:42", u"10:11:12 10:14:12"}, {}},
        {"the readings change a digit the engine read", {u"10:1", u"112"}, thrice(u"10:11:17"), {}},
        {"the readings leave out a digit the engine read", {u"10/03/2024", at, u"14", u"2:05:09"},
         thrice(u"10/03/2024 \u00e0s 14:05:09"), {}},
        {"no such day", {u"31/02?2024"}, thrice(u"31/02/2024"), {}},
        {"no such hour", {u"24:1", u"112"}, thrice(u"24:11:12"), {}},
        {"the date held whole is not the one agreed", {u"10/03/2024", at, u"J4:", u"05:09"},
         thrice(u"10/08/2024 \u00e0s 14:05:09"), {}},
        {"the time held whole is not the one agreed", {u"15/03?202?4", u"10:11:12"}, thrice(u"15/03/2024 10:14:12"),
         {}},
        {"a time the words held is lost where none is agreed", {u"15/03?202?4", u"10:1", u"112"},
         {u"15/03/2024 10:11:1", u"15/03/2024", u"15/03/2024 10:1112"}, {}},
        {"the time agreed with a digit glued beside it: part of a longer number", {u"10:1", u"112"},
         thrice(u"10:11:123"), {}},
        {"a stamp read whole is left alone", {u"10/03/2024", at, u"14:05:09"}, thrice(u"10/03/2024 \u00e0s 14:05:09"),
         {}},
        {"nothing read", {u"10:1", u"112"}, thrice(u""), {}},
        {"the minutes read as letters, the seconds lost after them",
         {u"10/04/2024", at, u"09:", u"io:"},
         {u"10/04/202409:10:11", u"10/04/2024.09:10:11", u"10/0-4/202409:10:11", u"10/04/2024\u00e0s09:10:11"},
         {u"10/04/2024", at, u"09:10:11"}},
        {"the seconds' first digit lost, the last split off", {u"10/04/2024", u"10:11:", u"2"},
         {u"10/04/202410:11:12", u"10/04/202-410:11:12", u"10/04/202410:11:12", u"10/04/202440:11:12",
          u"10/04/202410:11:12"},
         {u"10/04/2024", u"10:11:12"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(AgreedStampWords(c.Words, c.Readings)), Joined(c.Expected)) << c.Behaviour;
}

TEST(OcrDoubtedDigits, TellsThePiecesAroundAStamp) {
    for (const std::u16string word : {u"Curitiba,", u"Curitiba.", u"Belo,", u"Bras\u00edlia,"})
        EXPECT_TRUE(IsStampPlaceName(word)) << Ascii(word);
    for (const std::u16string word : {u"Curitiba", u"curitiba,", u"Em,", u"10/04/2024,", u"Cur1tiba,", u","})
        EXPECT_FALSE(IsStampPlaceName(word)) << Ascii(word);
    const struct {
        std::u16string Last, Next;
        bool Piece;
    } cases[] = {
        {u"05:", u"og", true},      {u"09:", u"io:", true},        {u"10/04/", u"a", true},
        {u"10:11", u"?2", true},    {u"10:1?", u"[.??", true},     {u"14:05:09", u"og", false},
        {u"09:", u"ioa:", false},   {u"09", u"io:", false},        {u"10/04/", u"io:", false},
        {u"10:11", u"10:11", false}, {u"14:05:09", u"12", false},  {u"05:", u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsStampTailPiece(c.Last, c.Next), c.Piece) << Ascii(c.Last) << " " << Ascii(c.Next);
}

TEST(OcrDoubtedDigits, TellsATimeNotReadWhole) {
    const std::u16string at = u"\u00e0s";
    const struct {
        std::vector<std::u16string> Words;
        bool Doubted;
    } cases[] = {
        {{u"10/03/2024", at, u"?0:11:12"}, true},
        {{u"14:05:?9,"}, true},
        {{u"10/06/2024", u"08:09:", u"o)"}, true},
        {{u"10:1?", u"[.??"}, true},
        {{u"10/03/2024", at, u"14:05:09"}, false},
        {{u"10/03/2024", u"14:30"}, false},
        {{u"1?/03/2024", u"14:05:09"}, false},
        {{u"10:1", u"112"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(HoldsDoubtedTime(c.Words), c.Doubted) << Joined(c.Words);
}

// A time read in its shape with digits unread is written from readings of
// its box only over the digits the engine read, and at each unread place
// only the digit the engine saw there beside the one it read.
TEST(OcrDoubtedDigits, WritesADoubtedTimeOnlyWhereTheEngineSawItsDigits) {
    const std::u16string at = u"\u00e0s";
    auto thrice = [](const std::u16string& reading) { return std::vector<std::u16string>(3, reading); };
    const struct {
        const char* Behaviour;
        std::vector<std::u16string> Words, Rivals, Readings;
        std::vector<std::u16string> Expected;
    } cases[] = {
        {"the hour's first digit unread, the engine's rival agreed",
         {u"10/03/2024", at, u"?0:11:12"},
         {u"", u"", std::u16string(u"1\0\0\0\0\0\0\0", 8)},
         thrice(u"10/03/2024 \u00e0s 10:11:12"),
         {u"10/03/2024", at, u"10:11:12"}},
        {"a mark glued after it", {u"?8:09:10,"}, {std::u16string(u"0\0\0\0\0\0\0\0\0", 9)},
         {u"08:09:10", u"08:09:10.", u"08:09:10", u"8:09:10"}, {u"08:09:10"}},
        {"the readings agree on a digit the engine did not offer",
         {u"?0:11:12"},
         {std::u16string(u"4\0\0\0\0\0\0\0", 8)},
         thrice(u"10:11:12"),
         {}},
        {"no rival to offer it", {u"?0:11:12"}, {}, thrice(u"10:11:12"), {}},
        {"the readings change a digit the engine read",
         {u"?0:11:12"},
         {std::u16string(u"1\0\0\0\0\0\0\0", 8)},
         thrice(u"10:14:12"),
         {}},
        {"a reading gives the digit the engine doubted, the rest its rival",
         {u"15/03/2024", u"10:11:?2"},
         {u"", std::u16string(u"\0\0\0\0\0\0" u"4\0", 8)},
         {u"15/03/202410:11:42", u"15/03/202410:11:42", u"15/03/202410:11:42", u"15/0,3/202410:11:42",
          u"15/03/202410:11:12"},
         {}},
        {"two readings alone", {u"?0:11:12"}, {std::u16string(u"1\0\0\0\0\0\0\0", 8)},
         {u"10:11:12", u"10:11:12", u"", u"0:11:12"}, {}},
        {"the seconds read as letters after the hours and minutes", {u"10/06/2024", u"08:09:", u"o)"}, {},
         thrice(u"10/06/2024 08:09:10"), {u"10/06/2024", u"08:09:10"}},
        {"the hours and minutes are not the agreed time's", {u"10/06/2024", u"08:09:", u"o)"}, {},
         thrice(u"10/06/2024 08:08:10"), {}},
        {"the seconds split off, the minutes' last digit unread",
         {u"10:1?", u"[.??"},
         {std::u16string(u"\0\0\0\0" u"1", 5), u""},
         thrice(u"10:11:12"),
         {u"10:11:12"}},
        {"the minutes' last digit agreed other than the engine's rival",
         {u"10:1?", u"[.??"},
         {std::u16string(u"\0\0\0\0" u"1", 5), u""},
         thrice(u"10:17:12"),
         {}},
        {"a date with a digit unread is not written for a doubted time",
         {u"1?/03/2024", at, u"?0:11:12"},
         {u"", u"", std::u16string(u"1\0\0\0\0\0\0\0", 8)},
         thrice(u"10/03/2024 \u00e0s 10:11:12"),
         {}},
        {"a date written year first, the time glued to its day; readings of an hour no clock shows",
         {u"2024-04-15", u"?0:11:12"},
         {u"", std::u16string(u"1\0\0\0\0\0\0\0", 8)},
         {u"2024-04-1540:11:12", u"2024-04-1510:11:12", u"2024-04-1540:11:12", u"2024-04-1510:11:12",
          u"2024-04-1510:11:12"},
         {u"2024-04-15", u"10:11:12"}},
        {"a date written year first; a reading gives a time that exists",
         {u"2024-04-15", u"?0:11:12"},
         {u"", std::u16string(u"1\0\0\0\0\0\0\0", 8)},
         {u"2024-04-1540:11:12", u"2024-04-1510:11:12", u"2024-04-1520:11:12", u"2024-04-1510:11:12",
          u"2024-04-1510:11:12"},
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(AgreedStampWords(c.Words, c.Readings, c.Rivals)), Joined(c.Expected)) << c.Behaviour;
}

// An unread place of a stamp's time may take the digit the engine read
// there, where the word's own readings backed it and the readings of the
// whole stamp agree on it, none giving another time.
TEST(OcrDoubtedDigits, WritesADoubtedTimeWithTheDigitReadWhereItsReadingsBackedIt) {
    const std::u16string nine(u"\0\0\0\0\0\0\0\0", 8);
    std::u16string rival = nine, zero = nine;
    rival[1] = u'9';
    zero[1] = u'0';
    auto thrice = [](const std::u16string& reading) { return std::vector<std::u16string>(3, reading); };
    const struct {
        const char* Behaviour;
        std::vector<std::u16string> Words, Rivals, Backed, Readings;
        std::vector<std::u16string> Expected;
    } cases[] = {
        {"the digit read backed and agreed", {u"15/04/2024", u"1?:11:12"}, {u"", rival}, {u"", zero},
         thrice(u"15/04/202410:11:12"), {u"15/04/2024", u"10:11:12"}},
        {"not backed", {u"15/04/2024", u"1?:11:12"}, {u"", rival}, {}, thrice(u"15/04/202410:11:12"), {}},
        {"backed, the whole stamp agreed with another digit", {u"15/04/2024", u"1?:11:12"}, {u"", rival},
         {u"", zero}, thrice(u"15/04/202414:11:12"), {}},
        {"backed, one reading of the stamp gives another time", {u"15/04/2024", u"1?:11:12"}, {u"", rival},
         {u"", zero},
         {u"15/04/202410:11:12", u"15/04/202410:11:12", u"15/04/202410:11:12", u"15/04/202419:11:12"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(AgreedStampWords(c.Words, c.Readings, c.Rivals, c.Backed)), Joined(c.Expected))
            << c.Behaviour;
}

// A place left unread for its glyph takes the digit the whole stamp's
// readings agree on where the glyph has the page's print of it: the
// readings alone may not change what the engine read.
TEST(OcrDoubtedDigits, WritesADoubtedTimeWithTheDigitItsGlyphIsPrintedAs) {
    const std::u16string none(u"\0\0\0\0\0\0\0\0", 8);
    std::u16string rival = none, zero = none, one = none;
    rival[6] = u'8';
    zero[6] = u'0';
    one[6] = u'1';
    auto thrice = [](const std::u16string& reading) { return std::vector<std::u16string>(3, reading); };
    const struct {
        const char* Behaviour;
        std::vector<std::u16string> Printed, Readings;
        std::vector<std::u16string> Expected;
    } cases[] = {
        {"printed as the agreed digit", {u"", zero}, thrice(u"10/03/202414:05:09"), {u"10/03/2024", u"14:05:09"}},
        {"printed as nothing", {u"", none}, thrice(u"10/03/202414:05:09"), {}},
        {"printed as a 1, every reading a 4", {u"", one}, thrice(u"10/03/202414:05:49"), {}},
        {"printed as the agreed digit, one reading gives another time", {u"", zero},
         {u"10/03/202414:05:09", u"10/03/202414:05:09", u"10/03/202414:05:09", u"10/03/202414:05:69"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(AgreedStampWords({u"10/03/2024", u"14:05:?9"}, c.Readings, {u"", rival}, {}, c.Printed)),
                  Joined(c.Expected))
            << c.Behaviour;
}

TEST(OcrDoubtedDigits, BacksADigitReadWhereMostOfItsWordsReadingsGiveIt) {
    const std::u16string none(8, u'\0');
    std::u16string zero = none, voteNine = none, unlike = none;
    zero[1] = u'0';
    voteNine[1] = u'9';
    unlike[1] = kUnreadDigit;
    const struct {
        const char* Behaviour;
        std::u16string Settled, Read, Votes;
        std::vector<std::u16string> Readings;
        std::u16string Expected;
    } cases[] = {
        {"three of four readings give it", u"1?:11:12", u"10:11:12", u"",
         {u"19:11:12", u"10:11:12", u"10:11.12", u"10:11:12"}, zero},
        {"readings that drop or change another digit are no witnesses", u"1?:11:12", u"10:11:12", u"",
         {u"10:11:12", u"10:11:12", u"46211232", u"19:14:12", u""}, zero},
        {"half of them give another", u"1?:11:12", u"10:11:12", u"",
         {u"19:11:12", u"19:11:12", u"10:11:12", u"10:11:12"}, none},
        {"one reading alone", u"1?:11:12", u"10:11:12", u"", {u"10:11:12"}, none},
        {"the glyph votes for another digit", u"1?:11:12", u"10:11:12", voteNine,
         {u"10:11:12", u"10:11:12", u"10:11:12"}, none},
        {"the glyph unlike the page's print of the digit read", u"1?:11:12", u"10:11:12", unlike,
         {u"10:11:12", u"10:11:12", u"10:11:12"}, none},
        {"a letter read there", u"1?:11:12", u"1O:11:12", u"", {u"10:11:12", u"10:11:12", u"10:11:12"}, none},
        {"read of another length", u"1?:11:12", u"10:11:12.", u"", {u"10:11:12", u"10:11:12"}, none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigitsReadBacked(c.Settled, c.Read, c.Readings, c.Votes), c.Expected) << c.Behaviour;
}

TEST(OcrDoubtedDigits, ADateOrTimeFieldThatCannotBeHasItsMisreadDigitsUnread) {
    const struct {
        const char* Behaviour;
        std::u16string Word;
        const char* Expected;
    } cases[] = {
        {"minutes 60: a 0 read 6, no minute begins with 6", u"09:60", "09:?0"},
        {"seconds 75 of a whole time", u"14:05:75", "14:05:?5"},
        {"hour 26: either digit may be the misread one", u"26:11:12", "??:11:12"},
        {"hour 31: its tens alone", u"31:11:12", "?1:11:12"},
        {"day 91 of a date: a 0 read 9", u"91/03/2024", "?1/03/2024"},
        {"day 00", u"00/03/2024", "??/03/2024"},
        {"month 16 of a date: 10 or 06", u"10/16/2024", "10/??/2024"},
        {"month 62 of a month and year", u"62/2024", "?2/2024"},
        {"month 13 of a year-first date", u"2024-13-15", "2024-??-15"},
        {"day 40 of a year-first date", u"2024-04-40", "2024-04-?0"},
        {"marks glued to its edges stay", u"\"62/2024,", "\"?2/2024,"},
        {"two fields that cannot be", u"91/62/2024", "?1/?2/2024"},
        // Kept as read.
        {"the last minute of a day", u"23:59:59", "23:59:59"},
        {"the first day of a year", u"01/01/2024", "01/01/2024"},
        {"a number of a month's shape whose year no month has", u"45/1234", "45/1234"},
        {"a field with an unread digit", u"09:6?", "09:6?"},
        {"a receipt number", u"12.34.56.78.90-12", "12.34.56.78.90-12"},
        {"a word of letters", u"Data:", "Data:"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ascii(UnreadImpossibleDateFields(c.Word)), c.Expected) << c.Behaviour;
}

TEST(OcrDoubtedDigits, DigitsBesideASmallLetterInsideANumberAreUnread) {
    const struct {
        const char* Behaviour;
        std::u16string Word;
        const char* Expected;
    } cases[] = {
        {"a state registration with 45 read 1h", u"1231h678", "123?h?78"},
        {"a number with its separators", u"062.12h456", "062.1?h?56"},
        // Left as they are.
        {"a time written with an h", u"14h05", "14h05"},
        {"two letters", u"12a4b678", "12a4b678"},
        {"a code of capitals and digits", u"1A2B3C", "1A2B3C"},
        {"a letter at the end", u"1234567a", "1234567a"},
        {"a word of letters", u"Data:", "Data:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(UnreadDigitsBesideLetterInNumber(c.Word)), c.Expected) << c.Behaviour;
}

TEST(OcrDoubtedDigits, AMonthsUnreadTensIsTheEnginesWhereItsUnitsLeaveNoOther) {
    const struct {
        const char* Behaviour;
        std::u16string Word, Read;
        const char* Expected;
    } cases[] = {
        {"a month and its year", u"?5/2024", u"05/2024", "05/2024"},
        {"a date's month", u"10/?3/2024", u"10/03/2024", "10/03/2024"},
        {"a month 10", u"?0/2024", u"10/2024", "10/2024"},
        {"a year's month", u"2024-?7-31", u"2024-07-31", "2024-07-31"},
        {"a comma glued after it", u"?5/2024,", u"05/2024,", "05/2024,"},
        // Left as they are.
        {"the engine read a digit that makes no month", u"?5/2024", u"95/2024", "?5/2024"},
        {"02 or 12", u"?2/2024", u"02/2024", "?2/2024"},
        {"a day: 05, 15 or 25", u"?5/03/2024", u"05/03/2024", "?5/03/2024"},
        {"no year of a month", u"?5/1234", u"05/1234", "?5/1234"},
        {"the units unread too", u"??/2024", u"05/2024", "??/2024"},
        {"read of another length", u"?5/2024", u"5/2024", "?5/2024"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ascii(MonthTensOfItsUnits(c.Word, c.Read)), c.Expected) << c.Behaviour;
}

// A stamp's width is weighed from its first place to its last: a mark
// glued to its edge (a smear read as a quote) is no glyph of it.
TEST(OcrDoubtedDigits, AStampIsMeasuredWithoutTheMarksGluedToItsEdges) {
    const struct {
        const char* Behaviour;
        std::u16string Word;
        size_t First, Last;
    } cases[] = {
        {"a smear after a date read as a quote", u"10/06/2024\"", 0, 10},
        {"a comma before a time, a stop after it", u",10:11:12.", 1, 9},
        {"an unread place at the stamp's edge is its own", u"10/06/202?\"", 0, 10},
        {"a stamp with no mark", u"10:11", 0, 5},
        {"no stamp: a receipt's pairs are measured whole", u"12.34.56\"", 0, 9},
        {"a word", u"RECIBO", 0, 6},
    };
    for (const auto& c : cases) {
        size_t first = 99, last = 99;
        MeasuredCharacters(c.Word, first, last);
        EXPECT_EQ(first, c.First) << c.Behaviour;
        EXPECT_EQ(last, c.Last) << c.Behaviour;
    }
}

// A year's second digit left unread after its first is the one digit a year
// of these papers has there, where the engine read it and no reading gives
// another.
TEST(OcrDoubtedDigits, AYearsUnreadSecondDigitIsTheOneItsFirstDigitLeaves) {
    const struct {
        const char* Behaviour;
        std::u16string Word, Read;
        std::vector<std::u16string> Readings;
        const char* Expected;
    } cases[] = {
        {"a stamp's date, its year's 0 unlike the page's 0s", u"10/04/2?24", u"10/04/2024",
         {u"10/04/2024", u"10/04/2024", u"10/04/2024"}, "10/04/2024"},
        {"a date year first", u"2?24-04-10", u"2024-04-10", {}, "2024-04-10"},
        {"a month of the last century", u"03/1?98", u"03/1998", {}, "03/1998"},
        {"a comma glued after it stays", u"10/04/2?24,", u"10/04/2024,", {}, "10/04/2024,"},
        {"a reading of other digits elsewhere is no witness", u"10/04/2?24", u"10/04/2024", {u"18/04/2624"},
         "10/04/2024"},
        // Kept as it is.
        {"the engine read another digit there", u"10/04/2?24", u"10/04/2824", {}, "10/04/2?24"},
        {"a reading gives another digit there", u"10/04/2?24", u"10/04/2024", {u"10/04/2024", u"10/04/2624"},
         "10/04/2?24"},
        {"no year begins so", u"10/04/3?24", u"10/04/3024", {}, "10/04/3?24"},
        {"another place unread too", u"1?/04/2?24", u"10/04/2024", {}, "1?/04/2?24"},
        {"the year's units", u"10/04/202?", u"10/04/2024", {}, "10/04/202?"},
        {"no date: a receipt's pairs", u"12.34.2?24", u"12.34.2024", {}, "12.34.2?24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ascii(YearsSecondDigitOfItsFirst(c.Word, c.Read, c.Readings)), c.Expected) << c.Behaviour;
}

TEST(OcrDoubtedDigits, ACnpjOrCpfThatFailsItsCheckHasThePlacesThatWouldMendItUnread) {
    const struct {
        const char* Behaviour;
        std::u16string Word;
        const char* Expected;
    } cases[] = {
        {"a heavy 1 read 4: one place mends it", u"11.222.333/0004-81", "11.222.333/000?-81"},
        {"a CPF two places of which would mend it", u"123.456.780-09", "123.45?.78?-09"},
        {"a comma glued after it stays", u"11.222.333/0004-81,", "11.222.333/000?-81,"},
        {"two digits misread, no one place mends it", u"41.222.333/0004-81", "??.???.???/????-??"},
        // Kept as read.
        {"a CNPJ that passes", u"11.222.333/0001-81", "11.222.333/0001-81"},
        {"a CPF that passes", u"123.456.789-09", "123.456.789-09"},
        {"a digit already unread", u"11.222.333/0004-8?", "11.222.333/0004-8?"},
        {"fourteen digits without punctuation: any long number", u"11222333000481", "11222333000481"},
        {"a receipt number", u"12.34.56.78.90-12", "12.34.56.78.90-12"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ascii(UnreadFailingTaxpayerDigits(c.Word)), c.Expected) << c.Behaviour;
}

TEST(OcrDoubtedDigits, ACnpjOrCpfThatPassesItsCheckIsWrittenInItsShapeButForOneMark) {
    const struct {
        const char* Behaviour;
        std::u16string Word;
        const char* Expected;
    } cases[] = {
        {"a stop read as a colon", u"11.222:333/0001-81", "11.222.333/0001-81"},
        {"a stop read as a comma, a comma glued after it kept", u"11,222.333/0001-81,", "11.222.333/0001-81,"},
        {"a stop read as a semicolon in a CPF", u"123.456;789-09", "123.456.789-09"},
        {"a CNPJ printed without its leading zero", u"1.234:567/0001-95", "1.234.567/0001-95"},
        {"a mark like a 1 glued after the whole number", u"11.222.333/0001-81]", "11.222.333/0001-81"},
        {"a bar glued after a CPF, a quote before it kept", u"\"123.456.789-09|", "\"123.456.789-09"},
        // Kept as read.
        {"a colon where the check fails", u"11.222:333/0001-82", "11.222:333/0001-82"},
        {"two stops misread", u"11:222:333/0001-81", "11:222:333/0001-81"},
        {"a slash read as a colon: only stops are mended", u"11.222.333:0001-81", "11.222.333:0001-81"},
        {"a digit unread", u"11.222:333/0001-8?", "11.222:333/0001-8?"},
        {"a digit missing", u"11.222:333/0001-8", "11.222:333/0001-8"},
        {"a mark like a 1 after a number that fails", u"11.222.333/0001-82]", "11.222.333/0001-82]"},
        {"a stop glued after a whole number", u"11.222.333/0001-81.", "11.222.333/0001-81."},
        {"a receipt number", u"12.34:56.78.90-12", "12.34:56.78.90-12"},
        {"a time", u"14:05:09", "14:05:09"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ascii(TaxpayerInItsShape(c.Word)), c.Expected) << c.Behaviour;
}
