/*
 * Tests the OCR-tolerant pattern builder and the text repair helpers that go with it.
 * BuildOcrRegex turns a word into a pattern where each character becomes a class of look-alikes
 * followed by an optional blank. The tests check exact output strings first, then how many variant
 * wildcards are appended, then real matches through ExecRegExpr. The rest covers letter/digit
 * swaps, symbol-to-letter pairs, the garbled-text test with its stop words, and accent folding.
 */
#include "ground/OcrPatterns.h"
#include "regex/WkRegExpr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each search resumes one past the previous hit, so overlapping occurrences are counted: "aaa"
// holds "aa" twice.
int CountOf(const std::string& s, const std::string& piece) {
    int n = 0;
    for (size_t at = s.find(piece); at != std::string::npos; at = s.find(piece, at + 1)) ++n;
    return n;
}

// In the DCTF row, position 2 turns the second character, C, into a bare "." wildcard. In "ICMS
// ST" the blank adds one more "[\\s]?". In "a.(b)" the dot and the parentheses pass through
// unchanged.
TEST(BuildOcrRegex, ExactPatterns) {
    struct { std::string word; int pos; std::string pattern; } rows[] = {
        {"DIRF", 0, "[dDÐ][\\s]?[iIíÍlL1|¡ìÌîÎïÏ][\\s]?[rR][\\s]?[fF|=ÍI]{1,2}[\\s]?"},
        {"DCTF", 2, "[dDÐ][\\s]?.[\\s]?[tTrR][\\s]?[fF|=ÍI]{1,2}[\\s]?"},
        {"ICMS ST", 0,
         "[iIíÍlL1|¡ìÌîÎïÏ][\\s]?[cCçÇ¢][\\s]?[mM|vV|I]{1,3}[\\s]?[sS5][\\s]?[\\s]?[sS5][\\s]?[tTrR][\\s]?"},
        {"0158-2", 0, "[oO°óÓôÔõÕ0Qø][\\s]?[iIíÍlL1|][\\s]?[sS5][\\s]?[bB8][\\s]?-[\\s]?[2][\\s]?"},
        {"a.(b)", 0, "[aAáÁâÂãÃäàÀåÅ][\\s]?.[\\s]?([\\s]?[8EIiIíÍlL1|:›bBß]{1,3}[\\s]?)[\\s]?"},
        {"jKnOWz", 0,
         "[jJ\\]][\\s]?[kKlI|<‹]{1,2}[\\s]?[rnNñÑI|1\\\\]{1,3}[\\s]?[oO°óÓòÒôÔõÕ0QøðØöÖ][\\s]?[wW][\\s]?[zZ][\\s]?"},
        {"", 0, ""},
    };
    for (const auto& r : rows) EXPECT_EQ(BuildOcrRegex(r.word, r.pos, false), r.pattern) << r.word;
    // An empty word yields an empty pattern even when variants are requested.
    EXPECT_EQ(BuildOcrRegex("", 0, true), "");
    // Accents are folded before the classes are chosen.
    EXPECT_EQ(BuildOcrRegex("DÉBITO", 0, false), BuildOcrRegex("DEBITO", 0, false));
    EXPECT_EQ(BuildOcrRegex("DÉBITO", 0, true), BuildOcrRegex("DEBITO", 0, true));
}

TEST(BuildOcrRegex, VariantsOnlyForWordsOfFiveToFortyFourCharacters) {
    // Each variant holds one wildcard followed by the blank suffix.
    struct { int length; int variants; } rows[] = {{4, 0}, {5, 5}, {20, 20}, {44, 44}, {45, 0}};
    for (const auto& r : rows) {
        const std::string word(r.length, 'A');
        const std::string pattern = BuildOcrRegex(word, 0, true);
        EXPECT_EQ(CountOf(pattern, ".[\\s]?"), r.variants) << r.length;
        // rfind(..., 0) == 0 tests a prefix: the pattern with variants is the plain pattern with
        // the variants appended after it.
        EXPECT_EQ(pattern.rfind(BuildOcrRegex(word, 0, false), 0), 0u) << r.length;
    }
    // The single count is the wildcard that position 3 puts in place of the F.
    EXPECT_EQ(CountOf(BuildOcrRegex("DIRFS", 3, true), ".[\\s]?"), 1);   // a position gives no variants
}

// ExecRegExpr tells whether the pattern matches anywhere in the text, so surrounding characters do
// not matter.
TEST(BuildOcrRegex, MatchesOcrLookAlikes) {
    struct { std::string word; bool variants; std::string text; bool matches; } rows[] = {
        {"DEBITO", false, "d\xE9 b |T 0", true},
        {"DÉBITO", false, "DEBITO", true},
        {"RECIBO", false, "RECXBO", false},
        {"RECIBO", true, "RECXBO", true},               // one misread character
        {"RECIBO", true, "REXXBO", false},
        {"DIRF", true, "DXRF", false},                  // too short for variants
        {"(ABC", false, "(ABC", false},                 // unbalanced: no match, no error
        {"MINAS", false, "|V|INAS", true},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ExecRegExpr(BuildOcrRegex(r.word, 0, r.variants), r.text), r.matches) << r.word << " in " << r.text;
    }
}

// With true, letters are left alone and only symbols become digits. With false, l, O, z and T also
// become digits, as in "l2.3O4/0001-zT" giving "12.304/0001-27".
TEST(OcrRepair, LettersToDigitsAndSymbolsToLetters) {
    EXPECT_EQ(OcrLettersToDigits("l2.3O4/0001-zT", false), "12.304/0001-27");
    EXPECT_EQ(OcrLettersToDigits("l2.3O4/0001-zT", true), "l2.3O4/0001-zT");
    EXPECT_EQ(OcrLettersToDigits("|í°ø IiloOTz", true), "1100 IiloOTz");
    EXPECT_EQ(OcrLettersToDigits("|í°ø IiloOTz", false), "1100 1110072");

    // keepDigits false also maps digits to letters, so "2O21" becomes "zOzl". Multi-character
    // symbol groups are replaced before single ones.
    struct { std::string in; bool keepDigits; std::string out; } rows[] = {
        {"|V|ES", true, "mES"},
        {"2O21", false, "zOzl"},
        {"2O21", true, "2O21"},
        {"\\/ l< |‹ |-| |= I_ |\\| )( l:› F'", true, "v k k h f l n x b P"},
        {"|<|", true, "kl"},                 // pairs before single symbols
        {"]¡¢× 5 7?", false, "jjcx s TT"},
        {"|-l-|", true, "h-l"},              // non-overlapping, left to right
    };
    for (const auto& r : rows) EXPECT_EQ(OcrSymbolsToLetters(r.in, r.keepDigits), r.out) << r.in;
}

// A text counts as garbled when it is empty, when more than 30 % of its characters are not plain,
// or when no stop word stands between blanks. Exactly 3 out of 10 is not over the limit.
TEST(OcrRepair, GarbledTextAndStopWords) {
    struct { std::string text; bool garbled; } rows[] = {
        {"", true},
        {"a de b#$%", true},        // 9 characters, 3 not plain: over 30 %
        {"x de #$%*y", true},       // 10 characters, 4 not plain
        {"x de #$%yz", false},      // 10 characters, exactly 3 not plain, a stop word
        {"texto limpo sem nada", true},   // no stop word
        {"RECIBO DE ENTREGA", false},     // stop word found in upper case
        {"de texto", true},         // no blank before "de" at the start
        {"texto de", true},
    };
    for (const auto& r : rows) EXPECT_EQ(IsGarbledText(r.text), r.garbled) << r.text;
    // garbled for want of a stop word alone: plain characters all the same
    EXPECT_TRUE(HasPlainCharacters("texto limpo sem nada"));
    EXPECT_FALSE(HasPlainCharacters("a de b#$%"));
    EXPECT_FALSE(HasPlainCharacters(""));
    EXPECT_TRUE(HasStopWord("A DE B"));
    EXPECT_TRUE(HasStopWord("x para y"));
    // A lone "de" has no blank on either side, so it does not count.
    EXPECT_FALSE(HasStopWord("de"));
    EXPECT_TRUE(IsPlainTextChar('('));
    EXPECT_FALSE(IsPlainTextChar('\xE9'));
    EXPECT_FALSE(IsAsciiAlphaNum('_'));
}

TEST(OcrRepair, NameFolding) {
    EXPECT_EQ(FoldAccents("São Paulo-Çà"), "Sao Paulo-Ca");
    // Trims blanks and tabs at both ends, folds accents and upper-cases the result.
    EXPECT_EQ(NormalizeName("  são joão\t"), "SAO JOAO");
    // Characters outside the folding table are kept as they are.
    EXPECT_EQ(FoldAccents("åØý"), "åØý");
}

}  // namespace
