#include "ground/FieldPrimitives.h"
#include "ground/OcrPatterns.h"

#include "KivText.h"
#include "regex/WkRegExpr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RegexGroup, OccurrenceAndGroup) {
    const std::string text = "A=1 B=22 C=333";
    EXPECT_EQ(RegexGroup("(\\w)=(\\d+)", text, 0, 0), "A=1");
    EXPECT_EQ(RegexGroup("(\\w)=(\\d+)", text, 1, 2), "22");
    EXPECT_EQ(RegexGroup("(\\w)=(\\d+)", text, 2, 1), "C");
    EXPECT_EQ(RegexGroup("(\\w)=(\\d+)", text, 3, 0), "");
    EXPECT_EQ(RegexGroup("(\\w)=(\\d+", text, 0, 0), "");
    EXPECT_EQ(RegexGroup("(X)?(\\d)", text, 0, 1), "");
}

TEST(Extractors, CnpjIsRepairedAndChecked) {
    struct { std::string text; int n; std::string result; } rows[] = {
        {"CNPJ: 12.345.678/OOO1-95 fim", 0, "12.345.678/0001-95"},
        {"CNPJ: 12.345.678/OOO1-96 fim", 0, ""},                                // wrong check digits
        {"l2 345 678/0001-95", 0, "12 345 678/0001-95"},
        {"11.222.333/0001-81 e 12.345.678/0001-95", 1, "12.345.678/0001-95"},
        {"11.222.333/0001-80 e 12.345.678/0001-95", 0, ""},                     // only match N is tested
        {"11.222.333/0001-81", 1, ""},
        {"sem numero", 0, ""},
    };
    for (const auto& r : rows) EXPECT_EQ(ExtractCnpj(r.text, r.n), r.result) << r.text;
}

TEST(Extractors, CheckedTaxpayerDropsOnlyCnpjsAndCpfsThatFailTheirCheck) {
    struct { std::string number; std::string result; } rows[] = {
        {"11.222.333/0001-81", "11.222.333/0001-81"},   // valid CNPJ, kept as given
        {"11222333000182", ""},                         // fourteen digits, wrong check digits
        {"20210312345678", ""},                         // a protocol number of the same shape
        {"123.456.789-09", "123.456.789-09"},           // valid CPF
        {"12345678900", ""},                            // eleven digits, wrong check digits
        {"123456789012", "123456789012"},               // twelve digits: no CNPJ or CPF, untouched
        {"151234567", "151234567"},                     // a state registration, untouched
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(CheckedTaxpayer(r.number), r.result) << r.number;
}

TEST(Extractors, OtherShapes) {
    struct { std::string (*fn)(std::string_view, int); std::string text; int n; std::string result; } rows[] = {
        {ExtractDate, "em 31/12/2020.", 0, "31/12/2020"},
        {ExtractDate, "em 31.12.2020", 0, "31.12.2020"},
        {ExtractDate, "em 31//12//2020", 0, "31//12//2020"},
        {ExtractDate, "em 31 12 2020", 0, ""},
        {ExtractDate, "em 31122020", 0, ""},
        {ExtractDate, "3l/O1/2O2l e 01/02/2021", 0, "31/01/2021"},
        {ExtractDate, "3l/O1/2O2l e 01/02/2021", 1, "01/02/2021"},
        {ExtractCpf, "CPF 123.456.789-09", 0, "123.456.789-09"},
        {ExtractCpf, "CPF l23.456.789/O9", 0, "123.456.789/09"},
        {ExtractCei, "CEI 12.345.67890/12", 0, "12.345.67890/12"},
        {ExtractNit, "NIT 123.45678.90-1", 0, "123.45678.90-1"},
        {ExtractNit, "NIT l23.4567T.9O-I", 0, "123.45677.90-1"},
    };
    for (const auto& r : rows) EXPECT_EQ(r.fn(r.text, r.n), r.result) << r.text;
}

TEST(Extractors, Value) {
    EXPECT_EQ(ExtractValue("Total 1.234,56 ", 0), "1.234,56 ");
    EXPECT_EQ(ExtractValue("Total 1.234,56", 0), "");   // needs the character after the decimals
    EXPECT_EQ(ExtractValue("a 1,00; b 2.5O\r\n", 1), "2.50\r");
    EXPECT_EQ(ExtractValue("R$ 10,00 R$ 20,00 ", 0, "R\\$ (\\d+),(\\d+)"), "R$ 10,00");
    EXPECT_EQ(ExtractValue("R$ 10,00", 0, "(broken"), "");
}

TEST(Amounts, SixtyFourBitsAndOneDecimal) {
    struct { std::string text; Currency raw; } values[] = {
        {"1.234,56 ", 12345600},
        {"12,5", 125000},             // one decimal is tenths
        {"12,5 ", 125000},
        {"0,05", 500},
        {"21.474.836,48 ", 2147483648LL * 100},   // beyond 32 bits
        {"99.999.999.999,99", 9999999999999LL * 100},
        {"", 0},
        {"1.234", 123400},            // no decimal part: the digits are cents
    };
    for (const auto& v : values) EXPECT_EQ(AmountOfValue(v.text), v.raw) << v.text;

    EXPECT_EQ(AmountOfDigits("123456"), 12345600);
    EXPECT_EQ(AmountOfDigits("2147483648"), 2147483648LL * 100);
    EXPECT_EQ(AmountOfDigits("12a"), 0);
    EXPECT_EQ(AmountOfDigits(""), 0);
    EXPECT_EQ(AmountOfDigits("99999999999999999999"), 0);   // does not fit
}

TEST(KeywordScore, Rules) {
    const std::string text = "recibo da dirf\r\nD I R F ano 2020\r\n   \r\n";
    struct { std::vector<std::string> keywords; int score; } rows[] = {
        {{"DIRF", "DIRF"}, 2},             // each entry found in the upper-cased text
        {{"Dirf"}, 1},                     // only through its OCR-tolerant pattern
        {{"\\ano (\\d{4})"}, 2},           // a pattern keyword
        {{"\\\\s{3}"}, 0},                 // matches only blanks
        {{"\\(broken"}, 0},
        {{""}, 0},
        {{"XYZW"}, 0},
        {{"RECIBA"}, 1},                   // one misread letter through the variants
        {{"RECIBO", "\\dirf", "XYZW", "Dirf"}, 4},
        {{}, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(KeywordScore(r.keywords, text), r.score) << (r.keywords.empty() ? "" : r.keywords[0]);
    }
}

// KeywordScore decides plain words with cheaper scans; the score must be
// the one the full pattern gives, on texts made to match or nearly match.
TEST(KeywordScore, ShortcutAgreesWithTheFullPattern) {
    uint32_t seed = 12345;
    auto next = [&](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    const std::string letters = "DIRFECOSTNAMdirfecostnam\xC9\xE7\xBA- ";
    const std::string noise = "|1l0O\xB0 \r\n.-_/xX\xE9";
    int checked = 0;
    int agreed = 0;
    int found = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string word;
        const uint32_t len = round % 20 == 0 ? 42 + next(6) : 1 + next(14);
        for (uint32_t i = 0; i < len; ++i) word += letters[next(letters.size())];
        std::string text;
        for (uint32_t i = 0, n = next(6); i < n; ++i) text += noise[next(noise.size())];
        for (char c : word) {
            const uint32_t roll = next(20);
            if (roll == 0) continue;                              // a character lost
            text += roll == 1 ? noise[next(noise.size())] : c;    // or misread
            if (next(8) == 0) text += ' ';                        // a blank inside the word
        }
        for (uint32_t i = 0, n = next(3); i < n; ++i) text += noise[next(noise.size())];

        if (!TRegExpr(BuildOcrRegex(word, 0, true)).IsValid()) continue;   // too large: next test
        const bool literal = AnsiUpperCase(text).find(word) != std::string::npos;
        const bool byPattern = !Trim(RegexGroup(BuildOcrRegex(word, 0, true), text, 0, 0)).empty();
        const int expected = literal || byPattern ? 1 : 0;
        const int got = KeywordScore({word}, text);
        EXPECT_EQ(got, expected) << "word [" << word << "] text [" << text << "]";
        ++checked;
        agreed += got == expected;
        found += expected;
    }
    EXPECT_EQ(agreed, checked);
    EXPECT_GT(checked, 1800);
    EXPECT_GT(found, 200);       // both answers were exercised
    EXPECT_GT(checked - found, 200);
}

// Words of 30 or more characters make patterns with variants too large for
// the engine to compile; they must still score as their pattern says.
TEST(KeywordScore, LongWordsWithOneMisreadCharacter) {
    const std::string word = "DOCUMENTO DE ARRECADACAO DO SIMPLES NACIONAL";   // 44 characters
    ASSERT_FALSE(TRegExpr(BuildOcrRegex(word, 0, true)).IsValid());
    struct { std::string keyword; std::string text; int score; } rows[] = {
        {word, "x DOCUMENTO DE ARRECADACAO DO SIMPLES NACIONAL x", 1},
        {word, "documento de arrecadaçao do simples naci0nal", 1},
        {word, "documento de arrecadaXao do simples naci0nal", 1},     // one misread
        {word, "documento de arrecadaXao do simples nacXonal", 0},     // two
        {word + "S", "documento de arrecadaXao do simples nacionais", 0},   // 45: no variants
        // pattern syntax in the word: the alternatives are searched one by one
        {"DOCUMENTO.DE ARRECADACAO DO SIMPLES NACIONAL", "documento de arrecadaXao do simples nacional", 1},
        {"DOCUMENTO.DE ARRECADACAO DO SIMPLES NACIONAL", "documento de arrecadaXao do simplXs nacional", 0},
        {"(DOCUMENTO DE ARRECADACAO DO SIMPLES NACIONA", "(documento de arrecadaXao do simples naciona", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(KeywordScore({r.keyword}, r.text), r.score) << r.text;
}

}  // namespace
