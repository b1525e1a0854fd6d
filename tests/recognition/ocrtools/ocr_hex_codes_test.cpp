// Hexadecimal receipt codes: found on a line as read, and each character
// settled against further readings or left unread.
#include "OcrHexCodes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A random code of the receipts' length: receipts carry random values, so
// nothing may hang on one code's characters.
std::u16string RandomCode(unsigned seed) {
    std::mt19937 random(seed);
    const char16_t* const hex = u"0123456789abcdef";
    std::u16string code;
    while (code.size() < kHexCodeLength) code += hex[random() % 16];
    return code;
}

// code with the characters of changes written over it at their places.
std::u16string With(std::u16string code, std::initializer_list<std::pair<size_t, char16_t>> changes) {
    for (const auto& [k, c] : changes) code[k] = c;
    return code;
}

// The places of a code read as `read`, the engine offering at each place
// its reading alone, and the extra characters of `offered` where given.
std::vector<THexPlace> Places(const std::u16string& read,
                              std::initializer_list<std::pair<size_t, std::u16string>> offered = {},
                              std::initializer_list<size_t> doubted = {}) {
    std::vector<THexPlace> places(read.size());
    for (size_t k = 0; k < read.size(); ++k) {
        places[k].Read = read[k];
        places[k].Offered = read[k] == kUnreadDigit ? u"" : std::u16string(1, read[k]);
    }
    for (const auto& [k, extra] : offered) places[k].Offered += extra;
    for (size_t k : doubted) places[k].Doubted = true;
    return places;
}

}  // namespace

// A code is found as one word, split by blanks, with one stray mark, with
// a few characters misread as letters no code holds; anything further from
// a code is none.
TEST(OcrHexCodes, ACodeIsFoundAsReadOnItsLine) {
    const std::u16string code = RandomCode(1);
    const std::u16string head = code.substr(0, 2), middle = code.substr(2, 15), tail = code.substr(17);
    const struct {
        const char* Behaviour;
        std::vector<std::u16string> Line;
        size_t First, Count, Skipped;
    } cases[] = {
        {"one word after its label", {u"Autenticação:", code}, 1, 1, std::u16string::npos},
        {"split in three by blanks", {u"recibo:", head, middle, tail, u"|"}, 1, 3, std::u16string::npos},
        {"a stray mark as a word of its own", {u"recibo:", code.substr(0, 20), u".", code.substr(20)}, 1, 3, 20},
        {"a stray mark inside it", {u"recibo:", code.substr(0, 9) + u"'" + code.substr(9)}, 1, 1, 9},
        {"unread places and misread letters", {With(code, {{3, u'?'}, {7, u't'}, {20, u'o'}, {30, u'l'}})}, 0, 1,
         std::u16string::npos},
        {"a mark read for one of its characters", {With(code, {{15, u'£'}})}, 0, 1, std::u16string::npos},
        {"an accented vowel read for a letter", {With(code, {{26, u'á'}, {13, u'é'}})}, 0, 1, std::u16string::npos},
        {"a u read for an a", {u"recibo:", With(code, {{10, u'u'}})}, 1, 1, std::u16string::npos},
        {"a character short", {u"recibo:", code.substr(1)}, 0, 0, 0},
        {"a character over", {code + u"a"}, 0, 0, 0},
        {"two stray marks", {code.substr(0, 10) + u"." + code.substr(10, 10) + u"," + code.substr(20)}, 0, 0, 0},
        {"five misread letters", {With(code, {{0, u't'}, {1, u't'}, {2, u't'}, {3, u't'}, {4, u't'}})}, 0, 0, 0},
        {"digits alone", {u"01234567890123456789012345678901"}, 0, 0, 0},
        {"a word of the language among them", {u"Número", u"do", u"recibo", code.substr(0, 20)}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const THexCodeSpan span = FindHexCode(c.Line);
        EXPECT_EQ(span.Count, c.Count) << c.Behaviour;
        if (c.Count == 0 || span.Count == 0) continue;
        EXPECT_EQ(span.First, c.First) << c.Behaviour;
        EXPECT_EQ(span.Skipped, c.Skipped) << c.Behaviour;
    }
}

// Each place is written as the character every reading of 32 characters
// gives there, where the engine read or offered it; else unread. The
// harm to avoid is a letter of the code read as another letter of it.
TEST(OcrHexCodes, EachCharacterIsReadRightOrNotAtAll) {
    for (unsigned seed : {2u, 3u, 4u}) {
        const std::u16string code = RandomCode(seed);
        // A character of the code other than the one at k.
        auto other = [&](size_t k) { return code[k] == u'c' ? u'e' : u'c'; };
        const std::u16string withA = With(code, {{26, u'a'}});
        // A code with a 0, an f and a 1 at places 7, 20 and 25, and read
        // with the engine's usual misreadings of them there.
        const std::u16string plain = With(code, {{7, u'0'}, {20, u'f'}, {25, u'1'}});
        const std::u16string misread = With(plain, {{7, u'o'}, {20, u't'}, {25, u'|'}});
        const struct {
            const char* Behaviour;
            std::vector<THexPlace> Places;
            std::vector<std::u16string> Again;
            std::u16string Expected;
        } cases[] = {
            {"read and read again alike", Places(code), {code, code, code}, code},
            {"a misread letter the readings settle, the printed one offered",
             Places(With(code, {{5, other(5)}}), {{5, std::u16string(1, code[5])}}, {5}), {code, code, code}, code},
            {"the printed one never offered", Places(With(code, {{5, other(5)}})), {code, code, code},
             With(code, {{5, u'?'}})},
            {"the readings split", Places(code), {code, With(code, {{9, other(9)}}), code}, With(code, {{9, u'?'}})},
            {"an unread place the engine offered a character for",
             Places(With(code, {{12, u'?'}}), {{12, std::u16string(1, code[12])}}), {code, code},
             code},
            {"an unread place with no glyph", Places(With(code, {{12, u'?'}})), {code, code},
             With(code, {{12, u'?'}})},
            {"a letter no code holds, the printed one offered",
             Places(With(code, {{31, u't'}}), {{31, std::u16string(1, code[31])}}), {code, code}, code},
            {"readings of another length are no witnesses", Places(code, {}, {4}),
             {code.substr(1), code + u"0", code}, With(code, {{4, u'?'}})},
            {"no readings: the engine's undoubted characters", Places(With(code, {{20, u't'}}), {}, {4}), {},
             With(code, {{4, u'?'}, {20, u'?'}})},
            // A speck over an a read as its accent ("á", offered "ã" alone).
            {"an accented vowel the readings give plain", Places(With(withA, {{26, u'á'}}), {{26, u"ã"}}),
             {withA, withA}, withA},
            {"an accented vowel with no readings", Places(With(withA, {{26, u'á'}})), {},
             With(withA, {{26, u'?'}})},
            {"an accented vowel the readings give as another letter", Places(With(withA, {{26, u'á'}})),
             {With(withA, {{26, u'e'}}), With(withA, {{26, u'e'}})}, With(withA, {{26, u'?'}})},
            // The engine's o, t and | stand for 0, f and 1 alone.
            {"letters read for a 0, an f and a 1 that the readings settle", Places(misread), {plain, plain, plain},
             plain},
            {"an unread place the engine read as an o", Places(With(plain, {{7, u'?'}}), {{7, u"o"}}),
             {plain, plain}, plain},
            {"an r offered beside a t for an f", Places(With(plain, {{20, u'!'}}), {{20, u"r"}}), {plain, plain},
             plain},
            // A heavy 0 read o by the engine and 6 by every reading.
            {"an o the readings give as another character", Places(With(plain, {{7, u'o'}})),
             {With(plain, {{7, u'6'}}), With(plain, {{7, u'6'}})}, With(plain, {{7, u'?'}})},
            {"an o with no readings", Places(misread), {}, With(plain, {{7, u'?'}, {20, u'?'}, {25, u'?'}})},
            // A heavy 0 the engine read 0, offering 6, and every reading 6.
            {"a digit the readings give as another digit", Places(plain, {{7, u"6"}}, {7}),
             {With(plain, {{7, u'6'}}), With(plain, {{7, u'6'}})}, With(plain, {{7, u'?'}})},
            // A u is read for an a and for a 0.
            {"a u stands for no character", Places(With(withA, {{26, u'u'}})), {withA, withA},
             With(withA, {{26, u'?'}})},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Ascii(SettleHexCode(c.Places, c.Again)), Ascii(c.Expected)) << c.Behaviour << ", seed " << seed;
    }
}

// Where the readings split between two characters at a place the engine
// doubted, the letter most of them give is written only where the page's
// print votes for it; never a digit, never a letter the engine did not
// offer there.
TEST(OcrHexCodes, ALetterTheReadingsSplitOverIsWrittenWhereThePagesPrintVotesForIt) {
    for (unsigned seed : {5u, 6u}) {
        std::u16string code = RandomCode(seed);
        code[12] = u'c';
        code[20] = u'6';
        const std::u16string withE = With(code, {{12, u'e'}}), withB = With(code, {{20, u'b'}});
        const std::u16string unreadC = With(code, {{12, u'?'}}), unreadSix = With(code, {{20, u'?'}});
        // The page's vote at a place between a letter and another character.
        struct TVote {
            size_t Place;
            char16_t For;
        };
        const struct {
            const char* Behaviour;
            std::vector<THexPlace> Places;
            std::vector<std::u16string> Again;
            TVote Vote;
            std::u16string Expected;
        } cases[] = {
            {"read e, c offered; three readings c, one e; the print votes c", Places(withE, {{12, u"c"}}, {12}),
             {code, withE, code, code}, {12, u'c'}, code},
            {"read c, e offered; the same split", Places(code, {{12, u"e"}}, {12}), {code, code, code, withE},
             {12, u'c'}, code},
            {"the print gives no vote", Places(withE, {{12, u"c"}}, {12}), {code, withE, code, code}, {12, 0},
             unreadC},
            {"the print votes for the fewer readings' letter", Places(withE, {{12, u"c"}}, {12}),
             {code, withE, code, code}, {12, u'e'}, unreadC},
            {"the readings split two and two", Places(withE, {{12, u"c"}}, {12}), {code, withE, code, withE},
             {12, u'c'}, unreadC},
            {"read c, e offered; two readings c, two e; the print votes c", Places(code, {{12, u"e"}}, {12}),
             {code, withE, code, withE}, {12, u'c'}, code},
            {"the same split, the print votes e", Places(code, {{12, u"e"}}, {12}), {code, withE, code, withE},
             {12, u'e'}, unreadC},
            {"the same split, no vote", Places(code, {{12, u"e"}}, {12}), {code, withE, code, withE}, {12, 0},
             unreadC},
            {"read 6, b offered; split two and two; the print votes 6", Places(code, {{20, u"b"}}, {20}),
             {code, withB, withB, code}, {20, u'6'}, unreadSix},
            {"the readings split over three characters", Places(withE, {{12, u"c"}}, {12}),
             {code, withE, code, With(code, {{12, u'0'}}), code}, {12, u'c'}, unreadC},
            {"the letter never offered", Places(withE), {code, withE, code, code}, {12, u'c'}, unreadC},
            {"most readings give a digit", Places(withB, {{20, u"6"}}, {20}), {code, withB, code, code},
             {20, u'6'}, unreadSix},
            {"most readings give the letter over a digit", Places(code, {{20, u"b"}}, {20}),
             {withB, withB, code, withB}, {20, u'b'}, withB},
        };
        for (const auto& c : cases) {
            const std::u16string settled =
                SettleHexCode(c.Places, c.Again, [&](size_t k, char16_t letter, char16_t other) -> char16_t {
                    const bool pair = (letter == c.Vote.For || other == c.Vote.For) && letter != other;
                    return k == c.Vote.Place && pair ? c.Vote.For : 0;
                });
            EXPECT_EQ(Ascii(settled), Ascii(c.Expected)) << c.Behaviour << ", seed " << seed;
        }
    }
}

// A glyph read as two letters of the code is told by one box lying within
// the other's, each offering the other's reading; letters side by side,
// or a reading the other does not offer, are two glyphs.
TEST(OcrHexCodes, OneGlyphReadAsTwoLettersIsToldByItsBoxes) {
    // Glyphs 16 pixels apart from 0, read as text; glyph `at` with the box
    // and offers given.
    auto glyphs = [](const std::u16string& text, size_t at, int left, int right, const std::u16string& offered,
                     const std::u16string& before) {
        std::vector<THexGlyph> out;
        for (size_t k = 0; k < text.size(); ++k)
            out.push_back({text[k], std::u16string(1, text[k]), 16 * static_cast<int>(k), 16 * static_cast<int>(k) + 16});
        out[at].Left = left;
        out[at].Right = right;
        out[at].Offered += offered;
        out[at - 1].Offered += before;
        return out;
    };
    constexpr size_t kNone = std::u16string::npos;
    const struct {
        const char* Behaviour;
        std::vector<THexGlyph> Glyphs;
        size_t Expected;
    } cases[] = {
        // "abcedef": the e boxed over the right part of the c.
        {"a narrow e within the c's box, each offering the other", glyphs(u"abcedef", 3, 41, 48, u"c", u"e"), 3},
        {"a pixel past the c's right edge", glyphs(u"abcedef", 3, 41, 49, u"c", u"e"), 3},
        {"the e offering no c", glyphs(u"abcedef", 3, 41, 49, u"", u"e"), kNone},
        {"the c offering no e", glyphs(u"abcedef", 3, 41, 49, u"c", u""), kNone},
        {"side by side", glyphs(u"abcedef", 3, 48, 64, u"c", u"e"), kNone},
        {"reaching past the c's box", glyphs(u"abcedef", 3, 44, 52, u"c", u"e"), kNone},
        {"a digit within a letter's box", glyphs(u"ab3def", 2, 20, 28, u"b", u"3"), kNone},
        {"one letter read twice alike", glyphs(u"abccdef", 3, 41, 47, u"c", u"c"), kNone},
    };
    for (const auto& c : cases) EXPECT_EQ(GlyphReadTwice(c.Glyphs), c.Expected) << c.Behaviour;
}
