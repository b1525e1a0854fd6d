// The OCR programs' vocabulary: which of the engine's own choices a line of
// recognised words is read with.
#include "OcrDoubtedDigits.h"
#include "OcrVocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A word read as text, 20-pixel glyphs side by side from left; symbol k also
// offers the characters alts[k].
TOcrWord Word(const std::u16string& text, std::map<size_t, std::u16string> alts = {}, int left = 0,
              float altScore = 40) {
    TOcrWord w;
    w.Left = left;
    for (size_t k = 0; k < text.size(); ++k) {
        TOcrSymbol s;
        s.Best = text.substr(k, 1);
        s.Confidence = 90;
        s.Alternatives.push_back({s.Best, 90});
        for (char16_t c : alts[k]) s.Alternatives.push_back({std::u16string(1, c), altScore});
        s.Left = left + 20 * static_cast<int>(k);
        s.Right = s.Left + 20;
        w.Symbols.push_back(s);
    }
    w.Right = left + 20 * static_cast<int>(text.size());
    return w;
}

// The word read as text, its glyphs in the given boxes (left, right).
TOcrWord Boxed(const std::u16string& text, const std::vector<std::pair<int, int>>& boxes) {
    TOcrWord w = Word(text);
    for (size_t k = 0; k < boxes.size(); ++k) std::tie(w.Symbols[k].Left, w.Symbols[k].Right) = boxes[k];
    return w;
}

// The word's text as the engine read it.
std::u16string BestOf(const TOcrWord& w) {
    std::u16string t;
    for (const TOcrSymbol& s : w.Symbols) t += s.Best;
    return t;
}

// The words laid after one another with the given gaps (pixels).
std::vector<TOcrWord> Line(std::vector<std::pair<std::u16string, std::map<size_t, std::u16string>>> words,
                           int gap) {
    std::vector<TOcrWord> line;
    int x = 0;
    for (auto& [text, alts] : words) {
        line.push_back(Word(text, alts, x));
        x = line.back().Right + gap;
    }
    return line;
}

// The line as written (ASCII; anything else as '?'): blanks between words,
// none where a word joins the next.
std::string Written(const std::vector<TOcrWord>& line) {
    std::string out;
    for (const TOcrWordReading& r : ReadLineWithVocabulary(line, 32)) {
        for (char16_t c : r.Text) out += c < 0x80 ? static_cast<char>(c) : '?';
        if (!r.JoinsNext) out += ' ';
    }
    if (!out.empty()) out.pop_back();
    return out;
}

struct TCase {
    const char* Behaviour;
    std::vector<std::pair<std::u16string, std::map<size_t, std::u16string>>> Words;
    int Gap;
    const char* Expected;
};

// A word read alone, its text and its rivals ("_" where none) as expected.
struct TWordCase {
    const char* Behaviour;
    TOcrWord Word;
    const char* Text;
    const char* Rivals;
};

void ExpectReadAs(const TWordCase& c) {
    const TOcrWordReading r = ReadLineWithVocabulary({c.Word}, 32)[0];
    std::string text, rivals;
    for (char16_t ch : r.Text) text += static_cast<char>(ch);
    for (char16_t ch : r.Rivals) rivals += ch ? static_cast<char>(ch) : '_';
    EXPECT_EQ(text, c.Text) << c.Behaviour;
    EXPECT_EQ(rivals, c.Rivals) << c.Behaviour;
}

}  // namespace

TEST(OcrVocabulary, ReadsOnlyTheEnginesChoicesThatFormALabelOrAShape) {
    const TCase cases[] = {
        {"a stop read as a colon inside a CNPJ", {{u"CNPJ:", {}}, {u"11.222:333/0001-81", {{6, u";."}}}}, 16,
         "CNPJ: 11.222.333/0001-81"},
        {"no choice that fits: left as read", {{u"11.222:333/0001-81", {{6, u";"}}}}, 16, "11.222:333/0001-81"},
        {"a shape as read is kept, whatever else is offered", {{u"10/08/2024", {{4, u"3"}}}}, 16, "10/08/2024"},
        {"a time must exist on the clock", {{u"1S:30", {{1, u"5"}}}, {u"2S:30", {{1, u"5"}}}}, 16, "15:30 2S:30"},
        {"a time split by narrow gaps, its hour misread",
         {{u"as", {}}, {u"ta:", {{0, u"1l"}, {1, u"4d"}}}, {u"05:", {}}, {u"09", {}}}, 4, "as 14:05:09"},
        {"the same words apart by a blank stay apart", {{u"14:", {}}, {u"05:09", {}}}, 16, "14: 05:09"},
        {"a CNPJ split three ways beside its separators", {{u"11.", {}}, {u"222:333/0001", {{3, u"."}}}, {u"-81", {}}}, 10,
         "11.222.333/0001-81"},
        {"a time split inside its hour by a very narrow gap", {{u"1", {}}, {u"4:30", {}}}, 4, "14:30"},
        {"two runs of digits a wider gap apart are two numbers", {{u"11.222.333/00", {}}, {u"01-81", {}}}, 10,
         "11.222.333/00 01-81"},
        {"a receipt number split and misread, a stop trailing",
         {{u"te.", {{0, u"J1"}, {1, u"2"}}}, {u"34.56.78.90-12.", {}}}, 4, "12.34.56.78.90-12."},
        {"a receipt number split after each of its stops",
         {{u"12.", {}}, {u"34.", {}}, {u"56.", {}}, {u"78.", {}}, {u"90-12", {}}}, 2, "12.34.56.78.90-12"},
        {"a benefits return's number split after each of its stops",
         {{u"12345678.", {}}, {u"0324.", {}}, {u"123456.", {}}, {u"1.", {}}, {u"12345678-12", {}}}, 2,
         "12345678.0324.123456.1.12345678-12"},
        {"a GIA-ST control number, its hyphens read as other marks",
         {{u"12345678.9:123456", {{8, u"-"}, {10, u"-"}}}}, 16, "12345678-9-123456"},
        {"letters are not made a number", {{u"as:bc:de", {{0, u"1"}, {1, u"2"}, {3, u"3"}}}}, 16, "as:bc:de"},
        {"a label with a glyph misread", {{u"CNP):", {{3, u"]J"}}}}, 16, "CNPJ:"},
        {"a long label with a letter misread", {{u"RECIRO", {{4, u"B"}}}}, 16, "RECIBO"},
        {"a short word a letter away from a label is a word", {{u"MAS", {{2, u"R"}}}}, 16, "MAS"},
        {"a declaration's name with a glyph misread", {{u"DAP!", {{3, u"I"}}}}, 16, "DAPI"},
        {"a label without its accents is the label", {{u"DECLARACAO", {{8, u"Ã"}}}}, 16, "DECLARACAO"},
        {"an ordinary word is left alone", {{u"recebida", {{0, u"t"}}}}, 16, "recebida"},
        {"a label split by a narrow gap, a letter misread", {{u"PROTC", {{4, u"O"}}}, {u"COLO", {}}}, 4, "PROTOCOLO"},
        {"the same words a blank apart", {{u"PROTC", {{4, u"O"}}}, {u"COLO", {}}}, 16, "PROTC COLO"},
        {"a label split by a narrow gap, every letter read right", {{u"Retif", {}}, {u"icadora:", {}}}, 4,
         "Retificadora:"},
        {"words a blank apart that together spell a label", {{u"Retif", {}}, {u"icadora:", {}}}, 16, "Retif icadora:"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Written(Line(c.Words, c.Gap)), c.Expected) << c.Behaviour;
    }
    // A letter the engine was sure of stays, even a letter away from a label.
    EXPECT_EQ(Written({Word(u"ABRIR", {{4, u"L"}}, 0, 2)}), "ABRIR");
    EXPECT_EQ(Written({Word(u"ABRIR", {{4, u"L"}}, 0, 60)}), "ABRIL");
}

TEST(OcrVocabulary, AReceiptNumberWithAWrongSeparatorHasItUnread) {
    const struct {
        const char* Behaviour;
        std::u16string Text;
        const char* Expected;
    } cases[] = {
        {"a comma for a stop", u"Recibo: 12.34.56.78,90-12", "Recibo: 12.34.56.78?90-12"},
        {"two separators misread", u"12:34.56.78,90-12", "12?34.56.78?90-12"},
        {"a colon beside a stop", u"12.:34.56.78.90-12.", "12?34.56.78.90-12."},
        {"a stop read twice", u"12..34.56.78.90-12", "12?34.56.78.90-12"},
        {"the yearly simplified return's number", u"12.34.12345,1234567-1", "12.34.12345?1234567-1"},
        {"the added-value return's number", u"123.456.789.012,3", "123.456.789.012?3"},
        {"the GIA-ST control number", u"12345678.9:123456", "12345678?9?123456"},
        {"a receipt number read right", u"12.34.56.78.90-12.", "12.34.56.78.90-12."},
        {"a date: its digits are its value", u"10/04,2024", "10/04,2024"},
        {"a CNPJ: its digits are its value", u"11.222,333/0001-81", "11.222,333/0001-81"},
        {"more digits than the shape's", u"12.34.56.78,90-123", "12.34.56.78,90-123"},
        {"a digit before it", u"112.34.56.78,90-12", "112.34.56.78,90-12"},
        {"a place already unread", u"12.34.56.78?90-12", "12.34.56.78?90-12"},
    };
    for (const auto& c : cases) {
        std::string out;
        for (char16_t ch : UnreadMisreadReceiptSeparators(c.Text)) out += static_cast<char>(ch);
        EXPECT_EQ(out, c.Expected) << c.Behaviour;
    }
}

// The number shapes a further settling of unread digits applies to.
TEST(OcrVocabulary, TellsANumberOfItsShapesWithDigitsUnread) {
    const struct {
        const char* Text;
        bool Shaped;
    } cases[] = {
        {"12.34.56.78.90-12", true}, {"1?.34.56.78.90-12", true}, {"11.222.333/?001-81", true},
        {"?2/2023", true},           {"12/2023", true},           {"13/2023", false},
        {"31/13/2023", false},       {"12.34.56.78.90-1", false}, {"12/2023.", false},
        {"1A.34.56.78.90-12", false},
    };
    for (const auto& c : cases) {
        const std::string text = c.Text;
        EXPECT_EQ(HasNumberShape(std::u16string(text.begin(), text.end())), c.Shaped) << c.Text;
    }
}

// How sure of a letter the engine must be unsure for the letter to be read
// as a label's, by the label's length and kind.
TEST(OcrVocabulary, ReadsALetterAsALabelsWhereNoOtherWordCouldStand) {
    const struct {
        const char* Behaviour;
        TOcrWord Word;
        const char* Expected;
    } cases[] = {
        {"a name of four capitals, a letter in doubt", Word(u"SMEA", {{2, u"F"}}, 0, 72), "SMFA"},
        {"the same letter the engine was sure of", Word(u"SMEA", {{2, u"F"}}, 0, 2), "SMEA"},
        {"a name is no word: in small letters it stays", Word(u"Smea", {{2, u"f"}}, 0, 72), "Smea"},
        {"a short name as a field's label, a letter in doubt", Word(u"TE:", {{0, u"I"}}, 0, 81), "IE:"},
        {"the same short name with no colon after it", Word(u"TE", {{0, u"I"}}, 0, 81), "TE"},
        {"a long label, a letter offered faintly", Word(u"CONTROLI:", {{7, u"E"}}, 0, 17), "CONTROLE:"},
        {"two letters offered faintly", Word(u"CQNTROLI", {{1, u"O"}, {7, u"E"}}, 0, 17), "CQNTROLI"},
        {"a shorter label needs the engine's doubt", Word(u"REMESSI", {{6, u"A"}}, 0, 17), "REMESSI"},
        {"a closing quote also taken for a colon", Word(u"Chave\"", {{5, u":"}}, 0, 73), "Chave:"},
        {"the same quote scarcely taken for a colon", Word(u"Chave\"", {{5, u":"}}, 0, 10), "Chave\""},
        {"a quoted label keeps its quotes", Word(u"\"Chave\"", {{6, u":"}}, 0, 73), "\"Chave\""},
        {"a closing quote after a word of no label", Word(u"Chove\"", {{5, u":"}}, 0, 73), "Chove\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Written({c.Word}), c.Expected) << c.Behaviour;
}

// The patterns of the recognition look for the names as printed, in
// capitals; a name read with a letter in the other case is written so.
TEST(OcrVocabulary, ANameReadInTheOtherCaseIsWrittenInCapitals) {
    const struct {
        const char* Behaviour;
        const char16_t* Read;
        const char* Expected;
    } cases[] = {
        {"a field's label, its last letter small", u"CNPj:", "CNPJ:"},
        {"a field's label in small letters but the first", u"Cnpj:", "CNPJ:"},
        {"a short field's label", u"Cpf:", "CPF:"},
        {"one small letter among capitals", u"CNPj", "CNPJ"},
        {"small letters with no colon after them may be printed so", u"Cnpj", "Cnpj"},
        {"a short name, one small letter, no colon", u"CPf", "CPf"},
        {"a name printed in both cases", u"DCTFWeb", "DCTFWeb"},
        {"a label keeps the case it was read in", u"Data:", "Data:"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written({Word(c.Read)}), c.Expected) << c.Behaviour;
}

// One glyph read as a letter and a mark, or as two dashes, is read once.
TEST(OcrVocabulary, AMarkOrDashReadTwiceOverOneGlyphIsReadOnce) {
    // Symbol k of the word given the extent [left, right).
    auto placed = [](TOcrWord w, std::vector<std::pair<int, int>> extents) {
        for (size_t k = 0; k < extents.size(); ++k) {
            w.Symbols[k].Left = extents[k].first;
            w.Symbols[k].Right = extents[k].second;
        }
        w.Left = extents.front().first;
        w.Right = extents.back().second;
        for (const auto& e : extents) w.Right = std::max(w.Right, e.second);
        return w;
    };
    const struct {
        const char* Behaviour;
        TOcrWord Word;
        const char* Expected;
    } cases[] = {
        {"a colon inside the letter before it", placed(Word(u"DE:"), {{0, 20}, {22, 47}, {37, 47}}), "DE"},
        {"a colon beside its letter", placed(Word(u"DE:"), {{0, 20}, {22, 47}, {50, 56}}), "DE:"},
        {"a letter inside the letter before it, each offering the other",
         placed(Word(u"FwWe", {{1, u"W"}, {2, u"w"}}), {{0, 20}, {22, 42}, {30, 40}, {44, 60}}), "Fwe"},
        {"the same, neither offering the other", placed(Word(u"FwWe"), {{0, 20}, {22, 42}, {30, 40}, {44, 60}}),
         "FwWe"},
        {"a letter holding the same letter of the other case before it, each offering the other",
         placed(Word(u"FwWe", {{1, u"W"}, {2, u"w"}}), {{0, 20}, {22, 32}, {22, 42}, {44, 60}}), "Fwe"},
        {"the same, neither offering the other", placed(Word(u"FwWe"), {{0, 20}, {22, 32}, {22, 42}, {44, 60}}),
         "FwWe"},
        {"another letter inside the letter before it, each offering the other",
         placed(Word(u"Dec", {{1, u"c"}, {2, u"e"}}), {{0, 20}, {22, 42}, {26, 40}}), "Dec"},
        {"a hyphen and a dash over it", placed(Word(u"-\u2014", {{0, u"\u2014"}, {1, u"-"}}), {{0, 10}, {0, 24}}),
         "-"},
        {"the same, no hyphen offered", placed(Word(u"\u2014\u2014"), {{0, 10}, {0, 24}}), "??"},
        {"dashes as wide as an em dash", placed(Word(u"-\u2014", {{0, u"\u2014"}, {1, u"-"}}), {{0, 30}, {0, 60}}),
         "-?"},
        {"two dashes side by side", placed(Word(u"--"), {{0, 10}, {12, 22}}), "--"},
        {"a lone dash as narrow, the engine in doubt between it and a hyphen",
         placed(Word(u"\u2014", {{0, u"-"}}, 0, 71), {{0, 19}}), "-"},
        {"the same, a hyphen offered faintly", placed(Word(u"\u2014", {{0, u"-"}}, 0, 10), {{0, 19}}), "?"},
        {"a lone dash as wide as an em dash", placed(Word(u"\u2014", {{0, u"-"}}, 0, 71), {{0, 40}}), "?"},
        // A 200-dpi receipt number: the bar of the 4 read again as a hyphen,
        // 9 of its 11 pixels within the 4's box.
        {"a hyphen mostly within the digit after it",
         placed(Word(u"12.3-4.56.78.90-12"),
                {{0, 8}, {17, 37}, {41, 48}, {52, 71}, {71, 82}, {73, 95}, {99, 105}, {109, 128}, {131, 153},
                 {156, 162}, {166, 186}, {190, 209}, {213, 219}, {223, 244}, {245, 255}, {258, 282}, {291, 299},
                 {308, 327}}),
         "12.34.56.78.90-12"},
        // A light print's receipt number: the engine's box of the 0 took in
        // the hyphen after it.
        {"a number's hyphen within a digit's box, the shape holding it",
         placed(Word(u"12.34.56.78.90-12"),
                {{0, 20}, {20, 40}, {40, 60}, {60, 80}, {80, 100}, {100, 120}, {120, 140}, {140, 160}, {160, 180},
                 {180, 200}, {200, 220}, {220, 240}, {240, 260}, {260, 280}, {262, 276}, {300, 320}, {320, 340}}),
         "12.34.56.78.90-12"},
        {"a hyphen half within it", placed(Word(u"3-4"), {{0, 19}, {19, 31}, {25, 43}}), "3-4"},
        {"a hyphen beside its digits", placed(Word(u"90-12"), {{0, 21}, {22, 32}, {35, 59}, {68, 76}, {85, 104}}),
         "90-12"},
        {"a hyphen within a letter", placed(Word(u"3-A"), {{0, 19}, {21, 32}, {21, 43}}), "3-A"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written({c.Word}), c.Expected) << c.Behaviour;
}

TEST(OcrVocabulary, ALetterReadAsTwoIsReadOnceWhereThatMakesAName) {
    // The word with its symbols at the extents given, symbol k read with
    // confidence confidences[k] (90 where not given).
    auto placed = [](TOcrWord w, std::vector<std::pair<int, int>> extents, std::map<size_t, float> confidences) {
        for (size_t k = 0; k < extents.size(); ++k) {
            w.Symbols[k].Left = extents[k].first;
            w.Symbols[k].Right = extents[k].second;
        }
        w.Left = extents.front().first;
        w.Right = extents.back().second;
        for (const auto& [k, c] : confidences) w.Symbols[k].Confidence = c;
        return w;
    };
    // "DHMED": a narrow "H" and an "M" over one printed "M" of "DMED".
    const std::vector<std::pair<int, int>> overOne = {{0, 20}, {22, 30}, {31, 46}, {48, 68}, {70, 90}};
    const std::vector<std::pair<int, int>> sideBySide = {{0, 20}, {22, 42}, {44, 64}, {66, 86}, {88, 108}};
    const TOcrWord offering = Word(u"DHMED", {{1, u"M"}, {2, u"H"}});
    const struct {
        const char* Behaviour;
        TOcrWord Word;
        const char* Expected;
    } cases[] = {
        {"two letters in one letter's room, each offering the other", placed(offering, overOne, {{1, 80}}), "DMED"},
        {"the more confident reading stays, though it makes no name", placed(offering, overOne, {{1, 99}}), "DHMED"},
        {"side by side they are two letters", placed(offering, sideBySide, {{1, 80}}), "DHMED"},
        {"in one room, neither offering the other", placed(Word(u"DHMED"), overOne, {{1, 80}}), "DHMED"},
        {"the word's first letter read twice",
         placed(Word(u"ISMFA", {{0, u"S"}, {1, u"I"}}), {{0, 8}, {9, 24}, {26, 46}, {48, 68}, {70, 90}}, {{0, 70}}),
         "SMFA"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written({c.Word}), c.Expected) << c.Behaviour;
}

// "DCTFWelb": the stem of a blurred "b" read "l" within the "b"'s box.
TEST(OcrVocabulary, ALetterReadWithinAnotherIsReadOnceWhereThatMakesAName) {
    // The word's last two letters given the extents l and b.
    auto placed = [](TOcrWord w, std::pair<int, int> l, std::pair<int, int> b) {
        const size_t n = w.Symbols.size();
        std::tie(w.Symbols[n - 2].Left, w.Symbols[n - 2].Right) = l;
        std::tie(w.Symbols[n - 1].Left, w.Symbols[n - 1].Right) = b;
        w.Right = std::max(l.second, b.second);
        return w;
    };
    const TOcrWord offering = Word(u"DCTFWelb", {{6, u"b"}, {7, u"l"}});
    const struct {
        const char* Behaviour;
        TOcrWord Word;
        const char* Expected;
    } cases[] = {
        {"within the other's box, each offering the other", placed(offering, {142, 152}, {140, 160}), "DCTFWeb"},
        {"reaching a pixel out of it", placed(offering, {139, 152}, {140, 160}), "DCTFWeb"},
        {"reaching two pixels out of it", placed(offering, {138, 152}, {140, 160}), "DCTFWelb"},
        {"the holding letter stays, and leaves no name", placed(offering, {140, 160}, {142, 152}), "DCTFWelb"},
        {"neither offering the other", placed(Word(u"DCTFWelb"), {142, 152}, {140, 160}), "DCTFWelb"},
        {"side by side they are two letters", placed(offering, {140, 150}, {152, 172}), "DCTFWelb"},
        {"no name either way", placed(Word(u"Dcelb", {{3, u"b"}, {4, u"l"}}), {82, 92}, {80, 100}), "Dcelb"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written({c.Word}), c.Expected) << c.Behaviour;
}

TEST(OcrVocabulary, AGlyphReadAsTwoDigitsIsReadOnce) {
    // "9" and "3" on one printed 3, each offering the other.
    TOcrWord w = Word(u"12934", {{2, u"3"}, {3, u"9"}});
    w.Symbols[2].Left = 40;
    w.Symbols[2].Right = 53;
    w.Symbols[3].Left = 44;
    w.Symbols[3].Right = 64;
    w.Symbols[3].Confidence = 93;
    EXPECT_EQ(Written({w}), "1234");
    // Side by side they are two digits.
    EXPECT_EQ(Written({Word(u"12934", {{2, u"3"}, {3, u"9"}})}), "12934");
    // As narrow, but one does not offer the other: both stay.
    w.Symbols[2].Alternatives.resize(1);
    EXPECT_EQ(Written({w}), "12934");
    // Together in the room of one and a half digits, each offering the other
    // (at a score of 0), but with a blank between their boxes: a blurred
    // "1234567" whose "3" the engine boxed narrow beside the "2".
    TOcrWord apart = Word(u"1234567", {{1, u"3"}, {2, u"2"}}, 0, 0);
    const int boxes[][2] = {{0, 10}, {17, 35}, {39, 46}, {46, 81}, {83, 103}, {104, 125}, {127, 156}};
    for (size_t k = 0; k < apart.Symbols.size(); ++k) {
        apart.Symbols[k].Left = boxes[k][0];
        apart.Symbols[k].Right = boxes[k][1];
    }
    EXPECT_EQ(Written({apart}), "1234567");
    // The same boxes touching are one glyph read twice.
    apart.Symbols[2].Left = 35;
    EXPECT_EQ(Written({apart}), "124567");
}

TEST(OcrVocabulary, AGlyphReadAsADigitAndALetterIsOneUnreadDigit) {
    // A code "1A2B3C4D" whose 2 was read "2Z2": the Z inside the 2's box,
    // the second 2 over both, each offering the reading of its neighbours.
    auto code = [](const std::vector<std::pair<int, int>>& boxes) {
        TOcrWord w = Word(u"1A2Z2B3C4D", {{2, u"Z"}, {3, u"2"}, {4, u"Z"}}, 0, 82);
        for (size_t k = 0; k < boxes.size(); ++k) {
            w.Symbols[k].Left = boxes[k].first;
            w.Symbols[k].Right = boxes[k].second;
        }
        return w;
    };
    const std::vector<std::pair<int, int>> read = {{0, 8},    {13, 39},   {41, 58},   {51, 56},   {55, 63},
                                                   {59, 81},  {84, 100},  {102, 126}, {127, 145}, {148, 173}};
    EXPECT_EQ(Written({code(read)}), "1A?B3C4D");
    // Side by side, each in its own room, they are glyphs of their own.
    std::vector<std::pair<int, int>> apart;
    for (int k = 0; k < 10; ++k) apart.push_back({20 * k, 20 * k + 17});
    EXPECT_EQ(Written({code(apart)}), "1A2Z2B3C4D");
    // Over each other, but the letter offers no digit: as read.
    TOcrWord silent = code(read);
    silent.Symbols[3].Alternatives.resize(1);
    EXPECT_EQ(Written({silent}), "1A2Z2B3C4D");
    // A digit over a digit stays the pair read once, as before.
    TOcrWord digits = Word(u"12934", {{2, u"3"}, {3, u"9"}});
    digits.Symbols[2].Left = 40;
    digits.Symbols[2].Right = 53;
    digits.Symbols[3].Left = 44;
    digits.Symbols[3].Right = 64;
    digits.Symbols[3].Confidence = 93;
    EXPECT_EQ(Written({digits}), "1234");
}

// The digits the engine doubted, each with the other digit it saw there.
TEST(OcrVocabulary, MarksTheDigitsTheEngineDoubted) {
    auto rivals = [](const std::vector<TOcrWord>& line) {
        std::string out;
        for (const TOcrWordReading& r : ReadLineWithVocabulary(line, 32)) {
            EXPECT_EQ(r.Rivals.size(), r.Text.size());
            for (char16_t c : r.Rivals) out += c ? static_cast<char>(c) : '_';
            out += ' ';
        }
        return out;
    };
    const struct {
        const char* Behaviour;
        std::vector<TOcrWord> Line;
        const char* Expected;
    } cases[] = {
        {"another digit offered at the doubt score", {Word(u"2028", {{3, u"3"}}, 0, kDigitDoubt)}, "___3 "},
        {"another digit scored below it", {Word(u"2028", {{3, u"3"}}, 0, kDigitDoubt / 2)}, "____ "},
        {"a letter offered is no rival", {Word(u"2028", {{3, u"B"}})}, "____ "},
        {"each word of the line", {Word(u"2028", {{3, u"3"}}), Word(u"15:30", {{0, u"4"}}, 100)}, "___3 4____ "},
        {"letters have no rivals", {Word(u"ABRIL", {{4, u"1"}})}, "_____ "},
        {"a letter of a hexadecimal code, another of its characters offered",
         {Word(u"0123456789abedef", {{12, u"c"}})}, "____________c___ "},
        {"the same offered below the engine's doubt", {Word(u"0123456789abedef", {{12, u"c"}}, 0, 20)},
         "________________ "},
        {"a character no code holds offered", {Word(u"0123456789abcdef", {{15, u"r"}})}, "________________ "},
        {"letters a to f without digits are no code", {Word(u"abcdefabcdefabcd", {{2, u"e"}})},
         "________________ "},
    };
    for (const auto& c : cases) EXPECT_EQ(rivals(c.Line), c.Expected) << c.Behaviour;
}

// The letter o, which no hexadecimal code holds, read in one: a 0 that
// further readings are to confirm (the o its rival), or unread where the
// engine also saw another character of the code. Other words keep their o.
TEST(OcrVocabulary, ALetterOInAHexadecimalCodeIsNoReadCharacter) {
    const TWordCase cases[] = {
        {"a printed c read as o, c offered", Word(u"0123456789abodef", {{12, u"c"}}, 0, 10), "0123456789ab?def",
         "________________"},
        {"a digit offered at the digits' doubt", Word(u"0123456789abodef", {{12, u"6"}}, 0, kDigitDoubt),
         "0123456789ab?def", "________________"},
        {"0 offered alone: a 0 to confirm", Word(u"o123456789abcdef", {{0, u"0"}}), "0123456789abcdef",
         "o_______________"},
        {"0 offered below the doubt", Word(u"o123456789abcdef", {{0, u"0"}}, 0, 20), "?123456789abcdef",
         "________________"},
        {"0 and a letter of the code offered", Word(u"o123456789abcdef", {{0, u"0c"}}), "?123456789abcdef",
         "________________"},
        {"nothing else offered", Word(u"o123456789abcdef"), "?123456789abcdef", "________________"},
        {"a capital O, 0 offered", Word(u"0123456789abcdefO", {{16, u"0"}}), "0123456789abcdef0",
         "________________O"},
        {"digits and o without a letter of a code", Word(u"0123456789012345o"), "0123456789012345o",
         "_________________"},
        {"too short for a code", Word(u"12ab3o"), "12ab3o", "______"},
        {"a letter no code holds beside the o", Word(u"0123456789abodefx"), "0123456789abodefx",
         "_________________"},
    };
    for (const auto& c : cases) ExpectReadAs(c);
}

// A mark no number holds, read between two digits of a word, is written as
// the one digit the engine offered for it, the mark its rival, or as an
// unread digit with the unread digit as its rival: a further reading
// settles either.
TEST(OcrVocabulary, AMarkInsideADigitRunIsNeverWrittenAsRead) {
    const TWordCase cases[] = {
        {"a speck read as a plus, nothing offered", Word(u"12345678901234567890123+4"), "12345678901234567890123?4",
         "_______________________?_"},
        {"one digit offered for it", Word(u"2024/12'45678", {{7, u"3"}}), "2024/12345678", "_______'_____"},
        {"the digit offered below the doubt", Word(u"2024/12'45678", {{7, u"3"}}, 0, 20), "2024/12?45678",
         "_______?_____"},
        {"two digits offered", Word(u"2024/12'45678", {{7, u"38"}}), "2024/12?45678", "_______?_____"},
        {"a quote for a slash between a month and a year", Word(u"05/05'2024"), "05/05?2024", "_____?____"},
        {"a mark after a word's digits", Word(u"Abril/2024*"), "Abril/2024*", "___________"},
        {"a mark where a blank parts a date and a time", Word(u"10/04/2024'10:11:12"), "10/04/2024 10:11:12",
         "___________________"},
        {"a mark between a letter and a digit", Word(u"1A+3"), "1A+3", "____"},
        {"a plus between a number's separator and a digit", Word(u"2024/+23456"), "2024/?23456", "_____?_____"},
        {"a plus between a digit and a number's separator", Word(u"2024+/23456", {{4, u"1"}}), "20241/23456",
         "____+______"},
        {"a mark after a separator that follows no digit", Word(u"R$/+2"), "R$/+2", "_____"},
        {"separators stay", Word(u"12.345.678/0001-95"), "12.345.678/0001-95", "__________________"},
        {"a colon in a run of digits no time has", Word(u"123456:7890"), "123456?7890", "______?____"},
        {"a time's colon", Word(u"14:30"), "14:30", "_____"},
        {"a colon among other separators", Word(u"11.222:333/0001-81"), "11.222:333/0001-81", "__________________"},
    };
    for (const auto& c : cases) ExpectReadAs(c);
}

// The glyph of a 1 read as a mark like it where a CNPJ's or CPF's last
// check digit stands is a digit that further readings and the check are to
// settle; the ends of other numbers stay as read.
TEST(OcrVocabulary, AOneReadAsAMarkLikeItAtATaxpayersEndIsADigitToSettle) {
    // Whole, with the 1 offered, the shape reads it as the 1; the part of a
    // number split where the scan lost a stop forms no shape.
    const TWordCase cases[] = {
        {"a CNPJ's last 1 read as a bracket, 1 offered", Word(u"333/0001-8]", {{10, u"1"}}), "333/0001-81",
         "__________]"},
        {"the same, 1 and 4 offered", Word(u"333/0001-8]", {{10, u"14"}}), "333/0001-8?", "__________?"},
        {"the same, nothing offered", Word(u"11.222.333/0001-8]"), "11.222.333/0001-8?", "_________________?"},
        {"read as a small l", Word(u"333/0001-8l", {{10, u"1"}}), "333/0001-81", "__________l"},
        {"a CPF's last 1 read as a bar", Word(u"111.444.777-3|"), "111.444.777-3?", "_____________?"},
        {"a registration of the CPF's tail", Word(u"12.345.678-9|"), "12.345.678-9|", "_____________"},
        {"a receipt number's end", Word(u"56.78.90-1]", {{10, u"2"}}), "56.78.90-1]", "___________"},
        {"another registration's end", Word(u"123456.12-1]", {{11, u"2"}}), "123456.12-1]", "____________"},
        {"a bracket closing a CPF", Word(u"111.444.777-35)", {{14, u"1"}}), "111.444.777-35)", "_______________"},
        {"a word of letters", Word(u"ABCD/EFGH-I|"), "ABCD/EFGH-I|", "____________"},
    };
    for (const auto& c : cases) ExpectReadAs(c);
}

// A mark read for a number's first digit ("+5/03/2024" for "15/03/2024")
// is an unread digit, never taken out again (no rival); a mark before a
// whole number stays as read.
TEST(OcrVocabulary, AMarkReadForANumbersFirstDigitIsUnread) {
    const TWordCase cases[] = {
        {"a date's first 1 read as a plus, nothing offered", Word(u"+5/03/2024"), "?5/03/2024", "__________"},
        {"the same, 1 offered: the date's shape reads it", Word(u"+5/03/2024", {{0, u"1"}}), "15/03/2024",
         "__________"},
        {"a stop after the date", Word(u"+5/03/2024."), "?5/03/2024.", "___________"},
        {"a time's first digit read as a quote", Word(u"'4:05:09"), "?4:05:09", "________"},
        {"a bracket before a whole date", Word(u"(10/03/2024", {{0, u"1"}}), "(10/03/2024", "___________"},
        {"a mark before a whole CNPJ", Word(u"*12.345.678/0001-95"), "*12.345.678/0001-95", "___________________"},
        {"a month of one digit, printed so", Word(u"+3/2024", {{0, u"1"}}), "+3/2024", "_______"},
        {"a dash before a date", Word(u"-5/03/2024"), "-5/03/2024", "__________"},
        {"a mark before a digit of no shape", Word(u"+5"), "+5", "__"},
        {"a mark before a date with a letter", Word(u"+5/03/2O24"), "+5/03/2O24", "__________"},
    };
    for (const auto& c : cases) ExpectReadAs(c);
    // A further reading that clipped the glyph, the date's digits without
    // it, does not take the place out.
    const TOcrWordReading r = ReadLineWithVocabulary({Word(u"+5/03/2024")}, 32)[0];
    EXPECT_EQ(SettleDoubtedDigits(r.Text, r.Rivals, {u"5/03/2024", u"5/03/2024"}), u"?5/03/2024");
}

// A digit the engine missed inside a run leaves the room of a digit.
TEST(OcrVocabulary, ADigitMissedInsideARunIsUnread) {
    auto shifted = [](std::u16string text, size_t from, int by) {
        TOcrWord w = Word(text);
        for (size_t k = from; k < w.Symbols.size(); ++k) {
            w.Symbols[k].Left += by;
            w.Symbols[k].Right += by;
        }
        w.Right += by;
        return Written({w});
    };
    EXPECT_EQ(shifted(u"2024012345", 3, 20), "202?4012345");
    // The gap's unread digit has the unread digit as its rival, so a further
    // reading may clear it.
    TOcrWord gap = Word(u"2024012345");
    for (size_t k = 3; k < gap.Symbols.size(); ++k) gap.Symbols[k].Left += 20, gap.Symbols[k].Right += 20;
    EXPECT_EQ(ReadLineWithVocabulary({gap}, 32)[0].Rivals, std::u16string(u"\0\0\0?\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(shifted(u"2024012345", 3, 10), "2024012345");   // a wider gap, no room for a digit
    EXPECT_EQ(shifted(u"12.345", 3, 20), "12.345");           // too few digits side by side to know their pitch
    EXPECT_EQ(shifted(u"1234/5678", 5, 20), "1234/5678");     // a separator's gap
}

namespace {

// The line's words with the separators they lost restored, written with
// blanks between; again[first] are the further readings of the box of the
// words from first on, asked counts the boxes read again.
std::string WithSeparators(const std::vector<TOcrWord>& line, std::map<size_t, std::vector<std::u16string>> again,
                           int& asked, const std::vector<std::u16string>& rivals = {}) {
    std::vector<std::u16string> texts;
    for (const TOcrWord& w : line) {
        texts.emplace_back();
        for (const TOcrSymbol& s : w.Symbols) texts.back() += s.Best;
    }
    asked = 0;
    auto readAgain = [&](size_t first, size_t) {
        ++asked;
        return again[first];
    };
    std::string out;
    for (const TRestoredWord& r : RestoreLostSeparators(line, texts, rivals, 32, readAgain)) {
        for (char16_t c : r.Text) out += c < 0x80 ? static_cast<char>(c) : '~';
        out += ' ';
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// A run of digits with a room of extra pixels after its digit at; taken:
// the room in that digit's box, as the engine may take a separator in.
TOcrWord RoomAfter(const std::u16string& text, size_t at, int extra, bool taken = false, int left = 0) {
    TOcrWord w = Word(text, {}, left);
    if (taken) w.Symbols[at].Right += extra;
    for (size_t k = at + 1; k < w.Symbols.size(); ++k) {
        w.Symbols[k].Left += extra;
        w.Symbols[k].Right += extra;
    }
    w.Right += extra;
    return w;
}

struct TSeparatorCase {
    const char* Behaviour;
    std::vector<TOcrWord> Line;
    std::map<size_t, std::vector<std::u16string>> Again;
    const char* Expected;
    bool Asked;   // whether a box is read again
};

}  // namespace

TEST(OcrVocabulary, WritesALostSeparatorOnlyWhereAFurtherReadingShowsIt) {
    const TSeparatorCase cases[] = {
        {"a registration's stop read as a blank, seen again",
         Line({{u"Estadual:", {}}, {u"15", {}}, {u"123.456-7", {}}}, 16), {{1, {u":15.123.456-7"}}},
         "Estadual: 15.123.456-7", true},
        {"a time's colon read as a blank, seen again by the second reading",
         Line({{u"\u00e0s", {}}, {u"14:05", {}}, {u"09", {}}}, 16), {{1, {u"14:0509", u"14:05:09"}}}, "~s 14:05:09",
         true},
        {"a month's slash lost in the room it stood in", {RoomAfter(u"022024", 1, 12)}, {{0, {u"02/2024"}}},
         "02/2024", true},
        {"a slash taken into the box of the digit before it", {RoomAfter(u"022024", 1, 10, true)},
         {{0, {u"02/2024"}}}, "02/2024", true},
        {"a digit as wide, its neighbour no further: no room", {RoomAfter(u"022024", 1, 4, true)},
         {{0, {u"02/2024"}}}, "022024", false},
        {"a stop after the number stays after it", {RoomAfter(u"022024.", 1, 12)}, {{0, {u"02/2024"}}}, "02/2024.",
         true},
        {"no reading shows the separator: left as read", Line({{u"15", {}}, {u"123.456-7", {}}}, 16),
         {{0, {u"15123.456-7", u"15 123.456-7"}}}, "15 123.456-7", true},
        {"a reading with another digit confirms nothing", Line({{u"15", {}}, {u"123.456-7", {}}}, 16),
         {{0, {u"15.123.456-1"}}}, "15 123.456-7", true},
        {"a reading with another separator confirms nothing", {RoomAfter(u"022024", 1, 12)}, {{0, {u"02.2024"}}},
         "022024", true},
        {"a run printed without separators has no room for one", {Word(u"202403")}, {{0, {u"20/2403"}}}, "202403",
         false},
        {"words that already form shapes are not read again",
         Line({{u"01/2024", {}}, {u"e", {}}, {u"02/2024", {}}, {u"14:05:09", {}}}, 16), {}, "01/2024 e 02/2024 14:05:09",
         false},
        {"numbers far apart are two numbers", Line({{u"15", {}}, {u"123.456-7", {}}}, 60), {{0, {u"15.123.456-7"}}},
         "15 123.456-7", false},
        {"a time that is on no clock is no time", Line({{u"14:75", {}}, {u"09", {}}}, 16), {{0, {u"14:75:09"}}},
         "14:75 09", false},
        {"a separator read twice across a blank, seen once again",
         Line({{u"12.34.56.78.90-", {}}, {u"-12", {}}}, 16), {{0, {u"12.34.56.78.90-12"}}}, "12.34.56.78.90-12", true},
        {"a separator read twice, no reading shows it once", Line({{u"12.34.56.78.90-", {}}, {u"-12", {}}}, 16),
         {{0, {u"12.34.56.78.90--12", u"12.34.56.78.90-13"}}}, "12.34.56.78.90- -12", true},
        {"a stop read as a comma, seen again", {Word(u"12.34,56.78.90-12")}, {{0, {u"12.34.56.78.90-12"}}},
         "12.34.56.78.90-12", true},
        {"a time's colon read as a semicolon, seen again", Line({{u"\u00e0s", {}}, {u"14;05:09", {}}}, 16),
         {{1, {u"14:05:09"}}}, "~s 14:05:09", true},
        {"a misread separator no reading shows", {Word(u"12.34,56.78.90-12")}, {{0, {u"12.34,56.78.90-12"}}},
         "12.34,56.78.90-12", true},
        {"a misread separator never lets a longer span take a shape",
         {RoomAfter(u"10/032024", 5, 10, true), Word(u"8", {}, 220), Word(u"10", {}, 260)}, {{0, {u"10/03/2024"}}},
         "10/03/2024 8 10", true},
        {"two misread separators, seen again", {Word(u"12,34,56.78.90-12")}, {{0, {u"12.34.56.78.90-12"}}},
         "12.34.56.78.90-12", true},
        {"three misread separators are no shape", {Word(u"12,34,56,78.90-12")}, {{0, {u"12.34.56.78.90-12"}}},
         "12,34,56,78.90-12", false},
        {"a stop read as a comma before the blank that split the number, seen again",
         Line({{u"11.222,", {}}, {u"333/0001-44", {}}}, 16), {{0, {u"11.222.333/0001-44"}}}, "11.222.333/0001-44",
         true},
        {"a stop read as a comma after the blank that split the number, seen again",
         Line({{u"11.222", {}}, {u",333/0001-44", {}}}, 16), {{0, {u"11.222.333/0001-44"}}}, "11.222.333/0001-44",
         true},
        {"a stop read as a comma before a split and a dash lost, seen again",
         Line({{u"11.222,", {}}, {u"333/0001", {}}, {u"44", {}}}, 16), {{0, {u"11.222.333/0001-44"}}},
         "11.222.333/0001-44", true},
        {"a separator misread and another lost, seen again", Line({{u"12.34,56", {}}, {u"78.90-12", {}}}, 16),
         {{0, {u"12.34.56.78.90-12"}}}, "12.34.56.78.90-12", true},
        {"a separator misread and another lost, no reading shows both", Line({{u"12.34,56", {}}, {u"78.90-12", {}}}, 16),
         {{0, {u"12.34,56.78.90-12", u"12.34.5678.90-12"}}}, "12.34,56 78.90-12", true},
        {"a shape of fewer words is tried where no reading shows one of more",
         Line({{u"14;05", {}}, {u"2024", {}}}, 16), {{0, {u"14:05"}}}, "14:05 2024", true},
        {"another separator after the blank is no repeat", Line({{u"12.34.56.78.90-", {}}, {u".12", {}}}, 16),
         {{0, {u"12.34.56.78.90-12"}}}, "12.34.56.78.90- .12", false},
        {"a stop read beside another mark, seen once again", {Word(u"12.:34.56.78.90-12")},
         {{0, {u"12.34.56.78.90-12"}}}, "12.34.56.78.90-12", true},
        {"another mark read before a stop, seen once again", {Word(u"12:.34.56.78.90-12")},
         {{0, {u"12.34.56.78.90-12"}}}, "12.34.56.78.90-12", true},
        {"a stop beside another mark, no reading shows it once", {Word(u"12.:34.56.78.90-12")},
         {{0, {u"12.:34.56.78.90-12"}}}, "12.:34.56.78.90-12", true},
        {"a separator read twice side by side in one word, seen once again", {Word(u"123.456..789.012")},
         {{0, {u"123.456..789.012", u"123.456.789.012"}}}, "123.456.789.012", true},
        {"a time split by a blank after its colon, seen whole again", Line({{u"08:09:", {}}, {u"10", {}}}, 16),
         {{0, {u"08:09:10"}}}, "08:09:10", true},
        {"a number split by a blank before its dash, seen whole again",
         Line({{u"12.34.56.78.90", {}}, {u"-12", {}}}, 16), {{0, {u"12.34.56.78.90-12"}}}, "12.34.56.78.90-12", true},
        {"a split no reading shows closed stays", Line({{u"08:09:", {}}, {u"10", {}}}, 16), {{0, {u"08:09:18"}}},
         "08:09: 10", true},
        {"a split beside a misread and a lost separator is one fault too many",
         Line({{u"12,34", {}}, {u"56.78.90", {}}, {u"-12", {}}}, 16), {{0, {u"12.34.56.78.90-12"}}},
         "12,34 56.78.90 -12", true},
        {"a time's last colon lost in the room it stood in, its last four digits one word",
         {Word(u"10"), RoomAfter(u"1112", 1, 12, false, 56)}, {{0, {u"10:11:12"}}}, "10:11:12", true},
        {"the same four digits standing at one pitch: no room", {Word(u"14"), Word(u"1112", {}, 56)},
         {{0, {u"14:11:12"}}}, "14 1112", false},
        {"four digits with room are no time where the reading shows none", {Word(u"10"), RoomAfter(u"1112", 1, 12, false, 56)},
         {{0, {u"10 1112", u"1011:12"}}}, "10 1112", true},
        {"a mark inside a time's group, seen clean again", {Word(u"15:16:1:7")}, {{0, {u"15:16:17"}}}, "15:16:17",
         true},
        {"a mark inside a time's group no reading leaves out stays", {Word(u"15:16:1:7")},
         {{0, {u"15:16:1:7", u"15:16:1.7"}}}, "15:16:1:7", true},
        {"a mark inside a date's year, seen clean again", {Word(u"10/04/20'24")}, {{0, {u"10/04/2024"}}},
         "10/04/2024", true},
        {"a time split inside a group beside a misread colon, seen whole again",
         Line({{u"10,1", {}}, {u"1:12", {}}}, 16), {{0, {u"10:11:12"}}}, "10:11:12", true},
        {"a time split inside a group, the reading gives another digit", Line({{u"10,1", {}}, {u"1:12", {}}}, 16),
         {{0, {u"10:14:12"}}}, "10,1 1:12", true},
        {"a split group beside a misread colon and a mark is one fault too many",
         Line({{u"10,1", {}}, {u"1:1'2", {}}}, 16), {{0, {u"10:11:12"}}}, "10,1 1:1'2", false},
        {"only a date or time is read over a split group", Line({{u"11.2", {}}, {u"22.333/0001-81", {}}}, 16),
         {{0, {u"11.222.333/0001-81"}}}, "11.2 22.333/0001-81", false},
        {"a stop of the added-value return's receipt lost, seen again",
         Line({{u"123.456", {}}, {u"789.012-3", {}}}, 16), {{0, {u"123.456.789.012-3"}}}, "123.456.789.012-3", true},
        {"a federal receipt number in four words, two stops lost, seen again",
         Line({{u"12", {}}, {u"34", {}}, {u"56.78", {}}, {u"90-12", {}}}, 16), {{0, {u"12.34.56.78.90-12"}}},
         "12.34.56.78.90-12", true},
        {"a federal receipt number in four words, a stop lost in the room inside one, seen again",
         {Word(u"12"), RoomAfter(u"3456", 1, 12, false, 56), Word(u"78", {}, 164), Word(u"90-12", {}, 220)},
         {{0, {u"12.34.56.78.90-12"}}}, "12.34.56.78.90-12", true},
        {"the same four digits standing at one pitch: no room",
         {Word(u"12"), Word(u"3456", {}, 56), Word(u"78", {}, 152), Word(u"90-12", {}, 208)},
         {{0, {u"12.34.56.78.90-12"}}}, "12 3456 78 90-12", true},
        {"the same with room, no reading shows the whole number",
         {Word(u"12"), RoomAfter(u"3456", 1, 12, false, 56), Word(u"78", {}, 164), Word(u"90-12", {}, 220)},
         {{0, {u"12.34.56.", u"12 3456 78 90-12"}}}, "12 3456 78 90-12", true},
        {"a federal receipt number in six words, seen again",
         Line({{u"12", {}}, {u"34", {}}, {u"56", {}}, {u"78", {}}, {u"90", {}}, {u"12", {}}}, 16),
         {{0, {u"12.34.56.78.90-12"}}}, "12.34.56.78.90-12", true},
        {"a date's slash read as a colon and the next as a quote after a blank, seen again",
         Line({{u"em", {}}, {u"10:03", {}}, {u"'2024", {}}}, 16), {{1, {u"-10/03/2024:", u"10/03/20242"}}},
         "em 10/03/2024", true},
        {"the same, no reading shows both slashes", Line({{u"em", {}}, {u"10:03", {}}, {u"'2024", {}}}, 16),
         {{1, {u"10/03'2024", u"10/03 2024", u"10/03/2O24"}}}, "em 10:03 '2024", true},
        {"a quote after a blank with a misread and a lost separator is one fault too many",
         Line({{u"10:03", {}}, {u"2024", {}}, {u"'10", {}}}, 16), {{0, {u"10/03/2024/10"}}}, "10:03 2024 '10", true},
        {"a quote opening the next number stays", Line({{u"10/04/2024", {}}, {u"'10:11:12", {}}}, 16),
         {{0, {u"10/04/2024/10:11:12"}}}, "10/04/2024 '10:11:12", false},
        {"a receipt number with two stops lost and blanks after two separators read, seen again",
         Line({{u"12.34", {}}, {u"56", {}}, {u"78.", {}}, {u"90-", {}}, {u"12:", {}}}, 16),
         {{0, {u"12.34.56.78.90-12:", u"12.34,56.78.90-12-"}}}, "12.34.56.78.90-12:", true},
        {"the same, no reading shows the whole number",
         Line({{u"12.34", {}}, {u"56", {}}, {u"78.", {}}, {u"90-", {}}, {u"12:", {}}}, 16),
         {{0, {u"12.34.56.", u"12.34,56.78.90-12-"}}}, "12.34 56 78. 90- 12:", true},
    };
    for (const TSeparatorCase& c : cases) {
        int asked = 0;
        EXPECT_EQ(WithSeparators(c.Line, c.Again, asked), c.Expected) << c.Behaviour;
        EXPECT_EQ(asked > 0, c.Asked) << c.Behaviour;
    }
}

// A blank read inside a group of a number's digits where the page shows no
// room for one (the digits on both sides one pitch apart, as the rest) split
// the number: the words are one where a further reading gives the shape.
// Two numbers printed apart, and a number with a blank's room inside, stay.
TEST(OcrVocabulary, ABlankWithoutRoomInsideANumbersGroupSplitTheNumber) {
    // 20-pixel glyphs side by side: a pitch of 20; the gap adds to it.
    const TSeparatorCase cases[] = {
        {"a receipt number split without room, seen again",
         Line({{u"Recibo:", {}}, {u"123.456.789.01", {}}, {u"2-3", {}}}, 4), {{1, {u"123.456.789.01 2-3"}}},
         "Recibo: 123.456.789.012-3", true},
        {"the same, the reading gives another digit", Line({{u"Recibo:", {}}, {u"123.456.789.01", {}}, {u"2-3", {}}}, 4),
         {{1, {u"123.456.789.01 2-8"}}}, "Recibo: 123.456.789.01 2-3", true},
        {"the same with a blank's room", Line({{u"Recibo:", {}}, {u"123.456.789.01", {}}, {u"2-3", {}}}, 10),
         {{1, {u"123.456.789.012-3"}}}, "Recibo: 123.456.789.01 2-3", true},
        {"a CNPJ split without room, seen again", Line({{u"11.2", {}}, {u"22.333/0001-81", {}}}, 4),
         {{0, {u"11.222.333/0001-81"}}}, "11.222.333/0001-81", true},
        {"a time and a fraction printed close", Line({{u"14:05:09", {}}, {u"1/2", {}}}, 4), {{0, {u"14:05:091/2"}}},
         "14:05:09 1/2", false},
        {"a CNPJ and a code printed close", Line({{u"11.222.333/0001-81", {}}, {u"1234", {}}}, 4),
         {{0, {u"11.222.333/0001-811234"}}}, "11.222.333/0001-81 1234", false},
        {"a registration split without room, seen again", Line({{u"12.34", {}}, {u"5.678", {}}}, 4),
         {{0, {u"12.345.678"}}}, "12.345.678", true},
        {"a registration split where the page shows room", Line({{u"12.34", {}}, {u"5.678", {}}}, 12),
         {{0, {u"12.345.678"}}}, "12.34 5.678", true},
    };
    for (const TSeparatorCase& c : cases) {
        int asked = 0;
        EXPECT_EQ(WithSeparators(c.Line, c.Again, asked), c.Expected) << c.Behaviour;
        EXPECT_EQ(asked > 0, c.Asked) << c.Behaviour;
    }
}

// A month of one digit and its year whose slash the cleaning dropped, the
// engine reading a blank there: the slash is written only where the page
// shows a slash's stroke in the blank and a further reading gives the two
// with the slash between them. A blank printed there stands the words as
// far apart, so nothing else tells them apart.
TEST(OcrVocabulary, AMonthOfOneDigitGetsBackItsSlashWhereThePageShowsIt) {
    struct TCase {
        const char* Behaviour;
        std::vector<TOcrWord> Line;
        bool SlashInk;
        std::vector<std::u16string> Again;
        const char* Expected;
        bool Asked;   // whether the blank's ink is looked at
    };
    const TCase cases[] = {
        {"a slash's stroke in the blank, seen again", Line({{u"Compet:", {}}, {u"3", {}}, {u"2024", {}}}, 10), true,
         {u":3/2024.", u"3/2024"}, "Compet: 3/2024", true},
        {"no slash's ink in the blank: a blank", Line({{u"Compet:", {}}, {u"3", {}}, {u"2024", {}}}, 10), false,
         {u"3/2024"}, "Compet: 3 2024", true},
        {"the ink, no reading gives the slash", Line({{u"Compet:", {}}, {u"3", {}}, {u"2024", {}}}, 10), true,
         {u"3 2024", u"32024", u"3/2O24"}, "Compet: 3 2024", true},
        {"the ink, the reading gives another digit", Line({{u"Compet:", {}}, {u"3", {}}, {u"2024", {}}}, 10), true,
         {u"8/2024"}, "Compet: 3 2024", true},
        {"a month 0 is no month", Line({{u"Compet:", {}}, {u"0", {}}, {u"2024", {}}}, 10), true, {u"0/2024"},
         "Compet: 0 2024", false},
        {"four digits that are no year", Line({{u"Compet:", {}}, {u"3", {}}, {u"1234", {}}}, 10), true,
         {u"3/1234"}, "Compet: 3 1234", false},
        {"digits at one pitch: no room for a slash", Line({{u"Compet:", {}}, {u"3", {}}, {u"2024", {}}}, 2), true,
         {u"3/2024"}, "Compet: 3 2024", false},
        {"a blank's room wider than a slash's", Line({{u"Compet:", {}}, {u"3", {}}, {u"2024", {}}}, 40), true,
         {u"3/2024"}, "Compet: 3 2024", false},
        {"another number close beside", Line({{u"3", {}}, {u"2024", {}}, {u"15", {}}}, 10), true, {u"3/2024"},
         "3 2024 15", false},
        {"a longer run before the year", Line({{u"Compet:", {}}, {u"13", {}}, {u"20245", {}}}, 10), true,
         {u"13/20245"}, "Compet: 13 20245", false},
    };
    for (const TCase& c : cases) {
        std::vector<std::u16string> texts;
        for (const TOcrWord& w : c.Line) {
            texts.emplace_back();
            for (const TOcrSymbol& s : w.Symbols) texts.back() += s.Best;
        }
        bool asked = false;
        std::string out;
        for (const TRestoredWord& r : RestoreLostSeparators(
                 c.Line, texts, {}, 32, [&](size_t, size_t) { return c.Again; }, {}, {},
                 [&](size_t) {
                     asked = true;
                     return c.SlashInk;
                 })) {
            for (char16_t ch : r.Text) out += static_cast<char>(ch);
            out += ' ';
        }
        if (!out.empty()) out.pop_back();
        EXPECT_EQ(out, c.Expected) << c.Behaviour;
        EXPECT_EQ(asked, c.Asked) << c.Behaviour;
    }
}

TEST(OcrVocabulary, AStopReadAsTwoMarksIsReadOnceWhereThePageShowsAStop) {
    // No further reading gives the CNPJ once: a speck beside the stop reads
    // as a second mark again.
    std::vector<std::pair<size_t, size_t>> looked;
    auto restore = [&](const std::vector<TOcrWord>& line, const std::vector<std::u16string>& again, bool stop) {
        std::vector<std::u16string> texts;
        for (const TOcrWord& w : line) {
            texts.emplace_back();
            for (const TOcrSymbol& s : w.Symbols) texts.back() += s.Best;
        }
        looked.clear();
        std::string out;
        for (const TRestoredWord& r : RestoreLostSeparators(
                 line, texts, {}, 32, [&](size_t, size_t) { return again; },
                 [&](size_t word, size_t at, size_t marks) {
                     EXPECT_EQ(marks, 2u);
                     looked.push_back({word, at});
                     return stop;
                 })) {
            for (char16_t c : r.Text) out += static_cast<char>(c);
            out += ' ';
        }
        if (!out.empty()) out.pop_back();
        return out;
    };
    const std::vector<TOcrWord> cnpj = Line({{u"CNPJ:", {}}, {u"11.222:.333/0001-81", {}}}, 16);
    EXPECT_EQ(restore(cnpj, {u"11.222..333/0001-81"}, true), "CNPJ: 11.222.333/0001-81");
    EXPECT_EQ(looked, (std::vector<std::pair<size_t, size_t>>{{1, 6}}));   // the word and its ':'
    EXPECT_EQ(restore(cnpj, {u"11.222..333/0001-81"}, false), "CNPJ: 11.222:.333/0001-81");
    EXPECT_EQ(restore({Word(u"11.222.:333/0001-81")}, {}, true), "11.222.333/0001-81");
    EXPECT_EQ(looked, (std::vector<std::pair<size_t, size_t>>{{0, 6}}));
    // The stop's ink answers for that fault alone: with a dash lost as well
    // the number waits for a reading that shows it whole.
    EXPECT_EQ(restore(Line({{u"11.222:.333/0001", {}}, {u"81", {}}}, 16), {u"11.222..333/0001-81"}, true),
              "11.222:.333/0001 81");
    // A colon the shape does not hold a stop for is not looked at.
    EXPECT_EQ(restore({Word(u"12:.34")}, {}, true), "12:.34");
    EXPECT_TRUE(looked.empty());
}

TEST(OcrVocabulary, AStopReadAsAnotherSeparatorAgainIsKeptWhereThePageShowsAStop) {
    // The stop's places asked about: the word and the place of the mark in it.
    std::vector<std::pair<size_t, size_t>> looked;
    auto restore = [&](const std::vector<std::pair<std::u16string, std::map<size_t, std::u16string>>>& words,
                       const std::vector<std::u16string>& again, bool stop) {
        const std::vector<TOcrWord> line = Line(words, 16);
        std::vector<std::u16string> texts;
        for (const auto& w : words) texts.push_back(w.first);
        looked.clear();
        std::string out;
        for (const TRestoredWord& r : RestoreLostSeparators(
                 line, texts, {}, 32, [&](size_t, size_t) { return again; },
                 [&](size_t word, size_t at, size_t marks) {
                     if (marks == 1) looked.push_back({word, at});
                     return stop;
                 })) {
            for (char16_t c : r.Text) out += static_cast<char>(c);
            out += ' ';
        }
        if (!out.empty()) out.pop_back();
        return out;
    };
    // A blank after the fourth stop, the dash lost in the next blank; the
    // reading gives the dash, and the third stop as a colon.
    const std::vector<std::pair<std::u16string, std::map<size_t, std::u16string>>> receipt = {
        {u"12.34.56.78.", {}}, {u"90", {}}, {u"12", {}}};
    EXPECT_EQ(restore(receipt, {u"12.34.56:78.90-12"}, true), "12.34.56.78.90-12");
    EXPECT_EQ(looked, (std::vector<std::pair<size_t, size_t>>{{0, 8}}));
    EXPECT_EQ(restore(receipt, {u"12.34.56:78.90-12"}, false), "12.34.56.78. 90 12");
    // The colon in the reading stands where the words lost the separator:
    // nothing on the page was read there to look at.
    EXPECT_EQ(restore(receipt, {u"12.34.56.78.90:12"}, true), "12.34.56.78. 90 12");
    EXPECT_TRUE(looked.empty());
    // Two separators otherwise, or a digit otherwise, confirm nothing.
    EXPECT_EQ(restore(receipt, {u"12.34:56:78.90-12"}, true), "12.34.56.78. 90 12");
    EXPECT_EQ(restore(receipt, {u"12.34.56:78.90-17"}, true), "12.34.56.78. 90 12");
    EXPECT_TRUE(looked.empty());
    // A reading that gives the shape's colon where the words read a stop
    // weighs no stop: only a stop of the shape is looked for.
    EXPECT_EQ(restore({{u"10:11.", {}}, {u"12", {}}}, {u"10.11:12"}, true), "10:11. 12");
}

TEST(OcrVocabulary, AReceiptNumberWhoseEveryFaultIsAStopIsWrittenWhereThePageShowsStops) {
    // The readings see the same specks: none gives the number whole.
    const struct {
        const char* Behaviour;
        std::vector<std::pair<std::u16string, std::map<size_t, std::u16string>>> Words;
        std::u16string Again;
        bool StopInk;   // what the page shows at every place asked about
        const char* Expected;
    } cases[] = {
        {"a stop read as a comma, another as two marks", {{u"12.34,56.:78.90-12", {}}}, u"12.34,56.78.90-12",
         true, "12.34.56.78.90-12"},
        {"the same, a colon's ink on the page", {{u"12.34,56.:78.90-12", {}}}, u"12.34,56.78.90-12", false,
         "12.34,56.:78.90-12"},
        {"a stop read as a colon, another lost in the blank", {{u"12.34:56.78", {}}, {u"90-12", {}}},
         u"12.34:56.78.90-12", true, "12.34:56.78 90-12"},
        {"the yearly simplified return's number", {{u"12.34,12345.1234567-1", {}}}, u"", true,
         "12.34.12345.1234567-1"},
        {"a dash read as a comma: no stop", {{u"12.34.56.78.90,12", {}}}, u"", true, "12.34.56.78.90,12"},
        {"a CNPJ: its digits are its value", {{u"11.222,333/0001-81", {}}}, u"", true, "11.222,333/0001-81"},
        {"a digit fewer", {{u"12.34,56.78.90-1", {}}}, u"", true, "12.34,56.78.90-1"},
    };
    for (const auto& c : cases) {
        const std::vector<TOcrWord> line = Line(c.Words, 16);
        std::vector<std::u16string> texts;
        for (const auto& w : c.Words) texts.push_back(w.first);
        std::string out;
        for (const TRestoredWord& r : RestoreLostSeparators(
                 line, texts, {}, 32, [&](size_t, size_t) { return std::vector<std::u16string>{c.Again}; },
                 [&](size_t, size_t, size_t) { return c.StopInk; }, [&](size_t) { return c.StopInk; })) {
            for (char16_t ch : r.Text) out += static_cast<char>(ch);
            out += ' ';
        }
        if (!out.empty()) out.pop_back();
        EXPECT_EQ(out, c.Expected) << c.Behaviour;
    }
}

TEST(OcrVocabulary, ADigitRunSplitIsWeighedOnAllItsDigitsNotOnOneBoxStandingOff) {
    // 20-pixel digits one pitch of 20 apart; the engine's box of the digit
    // at one side of the split stands off its glyph (a 1 boxed over the 0
    // before it), so that the two centres beside the split stand 1.3
    // pitches apart however the words stand.
    struct TOffCase {
        const char* Behaviour;
        std::u16string First, Second;
        int Gap;             // pixels the second word stands further than one pitch
        int LastOff;         // pixels the first word's last box takes in on its left
        int FirstOff;        // pixels the second word's first box takes in on its right
        const char* Expected;
    };
    const TOffCase cases[] = {
        {"a receipt split, its last 1 boxed over the 0", u"123456789012345678901", u"234", 0, 12, 0,
         "123456789012345678901234"},
        {"the next word's first box wide", u"123456789012345678901", u"234", 0, 0, 12, "123456789012345678901234"},
        {"a short first piece", u"12", u"34567890", 0, 12, 0, "1234567890"},
        {"a blank of half a pitch", u"123456789012345678901", u"234", 10, 12, 0, "123456789012345678901 234"},
        {"a quarter of a pitch: no join", u"123456789012345678901", u"234", 5, 12, 0,
         "123456789012345678901 234"},
        {"two numbers a blank apart", u"2024", u"12345678", 10, 12, 0, "2024 12345678"},
        {"too few digits to know their pitch", u"12", u"3", 0, 12, 0, "12 3"},
    };
    for (const TOffCase& c : cases) {
        std::vector<TOcrWord> line = {Word(c.First)};
        line[0].Symbols.back().Left -= c.LastOff;
        line.push_back(Word(c.Second, {}, line[0].Right + c.Gap));
        line[1].Symbols.front().Right += c.FirstOff;
        EXPECT_EQ(Written(line), c.Expected) << c.Behaviour;
    }
}

TEST(OcrVocabulary, ADigitRunSplitIsWeighedOnItsStepsWhereSeveralBoxesStandOff) {
    // The boxes the engine gave for a protocol "20240012345" in heavy
    // blurred 7-point print, split "2024001" "2345" 8 pixels apart: the two
    // 0s the blur broke are boxed short and the 1 after them wide, up to 9
    // pixels left of where the run's pitch of about 22 sets them.
    const std::vector<std::pair<int, int>> first = {{507, 527}, {528, 550}, {552, 570}, {572, 593},
                                                    {594, 603}, {608, 624}, {629, 653}};
    const std::vector<std::pair<int, int>> second = {{661, 680}, {683, 702}, {704, 724}, {727, 745}};
    auto line = [&](int shift) {
        auto word = [](const std::u16string& text, const std::vector<std::pair<int, int>>& boxes, int shift) {
            TOcrWord w = Word(text);
            for (size_t k = 0; k < boxes.size(); ++k) {
                w.Symbols[k].Left = boxes[k].first + shift;
                w.Symbols[k].Right = boxes[k].second + shift;
            }
            w.Left = w.Symbols.front().Left;
            w.Right = w.Symbols.back().Right;
            return w;
        };
        std::vector<TOcrWord> l = {Word(u"Protocolo:"), word(u"2024001", first, 0), word(u"2345", second, shift)};
        l[0].Left = 315;
        l[0].Right = 499;
        for (size_t k = 0; k < l[0].Symbols.size(); ++k) {
            l[0].Symbols[k].Left = 315 + 18 * static_cast<int>(k);
            l[0].Symbols[k].Right = l[0].Symbols[k].Left + 17;
        }
        return l;
    };
    const struct {
        const char* Behaviour;
        int Shift;   // pixels the second word stands further than on the page
        const char* Expected;
    } cases[] = {
        {"the digits after the split go on at the run's pitch", 0, "Protocolo: 20240012345"},
        {"a quarter of a pitch further: no join", 6, "Protocolo: 2024001 2345"},
        {"a blank's half a pitch further: two numbers", 11, "Protocolo: 2024001 2345"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(line(c.Shift)), c.Expected) << c.Behaviour;
}

TEST(OcrVocabulary, ANumberSplitRightAfterASeparatorWithoutABlankIsOneNumber) {
    // 20-pixel digits and marks side by side: a pitch of 20; a blank leaves
    // 10 pixels and more.
    const TCase cases[] = {
        {"a CNPJ parted after a stop and a dash", {{u"1.234.", {}}, {u"567/0001-", {}}, {u"95", {}}}, 2,
         "1.234.567/0001-95"},
        {"a date parted after a slash", {{u"10/04/", {}}, {u"2024", {}}}, 3, "10/04/2024"},
        {"a blank after the separator", {{u"1.234.", {}}, {u"567/0001-", {}}, {u"95", {}}}, 10,
         "1.234. 567/0001- 95"},
        {"a quarter of a pitch", {{u"1.234.", {}}, {u"567/0001-", {}}, {u"95", {}}}, 5, "1.234. 567/0001- 95"},
        {"a word ending in a letter and a stop", {{u"Ltda.", {}}, {u"1234", {}}}, 2, "Ltda. 1234"},
        {"a separator alone", {{u"-", {}}, {u"1234", {}}}, 2, "- 1234"},
        {"a comma, which amounts hold", {{u"1.234,", {}}, {u"567", {}}}, 2, "1.234, 567"},
        {"a word after that starts with a letter", {{u"10/04/", {}}, {u"a2024", {}}}, 2, "10/04/ a2024"},
        {"a number ending in a digit", {{u"10/04/2024", {}}, {u"10:11:12", {}}}, 2, "10/04/2024 10:11:12"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Written(Line(c.Words, c.Gap)), c.Expected) << c.Behaviour;
}

TEST(OcrVocabulary, AStopLostInABlankIsWrittenWhereThePageShowsAStopThere) {
    // The blanks asked about: the word of the line each follows.
    std::vector<size_t> asked;
    auto restore = [&](const std::vector<std::u16string>& words, const std::vector<std::u16string>& again,
                       bool stop) {
        std::vector<std::pair<std::u16string, std::map<size_t, std::u16string>>> laid;
        for (const std::u16string& w : words) laid.push_back({w, {}});
        asked.clear();
        std::string out;
        for (const TRestoredWord& r : RestoreLostSeparators(
                 Line(laid, 16), words, {}, 32, [&](size_t, size_t) { return again; },
                 [](size_t, size_t, size_t) { return false; },
                 [&](size_t word) {
                     asked.push_back(word);
                     return stop;
                 })) {
            for (char16_t c : r.Text) out += static_cast<char>(c);
            out += ' ';
        }
        if (!out.empty()) out.pop_back();
        return out;
    };
    struct TLostStopCase {
        const char* Behaviour;
        std::vector<std::u16string> Words, Again;
        bool Stop;
        const char* Expected;
        std::vector<size_t> Asked;
    };
    const TLostStopCase cases[] = {
        {"a receipt's first stop read again as a comma, its ink there",
         {u"Recibo:", u"12", u"34.56.78.90-12"}, {u"12,34.56.78.90-12"}, true, "Recibo: 12.34.56.78.90-12", {1}},
        {"no stop's ink in the blank", {u"Recibo:", u"12", u"34.56.78.90-12"}, {u"12,34.56.78.90-12"}, false,
         "Recibo: 12 34.56.78.90-12", {1}},
        {"a CNPJ's stop read again as a colon", {u"11.222", u"333/0001-81"}, {u"11.222:333/0001-81"}, true,
         "11.222.333/0001-81", {0}},
        {"read again as the stop: no ink weighed", {u"12", u"34.56.78.90-12"}, {u"12.34.56.78.90-12"}, false,
         "12.34.56.78.90-12", {}},
        // The shape's separator in the blank is a dash: a stop's ink tells nothing of it.
        {"a dash lost in the blank", {u"12.34.56.78.90", u"12"}, {u"12.34.56.78.90:12"}, true, "12.34.56.78.90 12", {}},
        // One digit otherwise, or a second separator otherwise, confirms nothing.
        {"a digit otherwise as well", {u"12", u"34.56.78.90-12"}, {u"12,34.56.78.90-17"}, true,
         "12 34.56.78.90-12", {}},
        {"another separator otherwise as well", {u"12", u"34.56.78.90-12"}, {u"12,34.56:78.90-12"}, true,
         "12 34.56.78.90-12", {}},
        // Nothing stands in the blank in the reading: the blank may be a blank.
        {"read again with no mark there", {u"12", u"34.56.78.90-12"}, {u"1234.56.78.90-12"}, true,
         "12 34.56.78.90-12", {}},
    };
    for (const TLostStopCase& c : cases) {
        EXPECT_EQ(restore(c.Words, c.Again, c.Stop), c.Expected) << c.Behaviour;
        EXPECT_EQ(asked, c.Asked) << c.Behaviour;
    }
}

TEST(OcrVocabulary, ADigitRunSplitWithoutRoomIsOneNumber) {
    // 20-pixel digits side by side: a pitch of 20; the gap adds to it.
    const TCase cases[] = {
        {"a protocol split where the page shows no room", {{u"12", {}}, {u"34567890", {}}}, 4, "1234567890"},
        {"the room a separator or a blank leaves", {{u"12", {}}, {u"34567890", {}}}, 6, "12 34567890"},
        {"two numbers a blank apart", {{u"2024", {}}, {u"12345678", {}}}, 10, "2024 12345678"},
        {"too few digits to know their pitch", {{u"12", {}}, {u"3", {}}}, 0, "12 3"},
        {"a word with a letter", {{u"12", {}}, {u"34a", {}}}, 0, "12 34a"},
        {"a date and a time side by side", {{u"10/04/2024", {}}, {u"14:30", {}}}, 0, "10/04/2024 14:30"},
        {"a label before, a word after", {{u"Protocolo:", {}}, {u"12", {}}, {u"34567890", {}}, {u"SIM", {}}}, 4,
         "Protocolo: 1234567890 SIM"},
        {"a number's piece close after the two", {{u"15", {}}, {u"123", {}}, {u"456-7", {}}}, 4, "15 123 456-7"},
        {"a number's piece close before the two", {{u"15.123", {}}, {u"456", {}}, {u"789", {}}}, 4,
         "15.123 456 789"},
        {"a receipt split twice, no room at either split", {{u"1234567890", {}}, {u"1234567890", {}}, {u"1234", {}}},
         4, "123456789012345678901234"},
        {"three numbers a blank apart", {{u"1234567890", {}}, {u"1234567890", {}}, {u"1234", {}}}, 10,
         "1234567890 1234567890 1234"},
        {"a run split twice before a number's piece", {{u"12", {}}, {u"345", {}}, {u"678", {}}, {u"9-1", {}}}, 4,
         "12 345 678 9-1"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Written(Line(c.Words, c.Gap)), c.Expected) << c.Behaviour;
    // One split without room, the next with a blank's: the number close
    // after the two may have lost a separator to the blank.
    const std::vector<TOcrWord> line = {Word(u"1234567890"), Word(u"1234567890", {}, 204), Word(u"1234", {}, 414)};
    EXPECT_EQ(Written(line), "1234567890 1234567890 1234");
}

// A 1 read as a bracket or a bar at an end of a word of digits, where it
// stands at a place of the run, is the digit the engine offered for it,
// doubted (the mark its rival), so the run split at it is one number again;
// a mark off the run's places stays as read, and one the engine offered no
// single digit for is unread.
TEST(OcrVocabulary, AOneReadAsAMarkAtARunsEdgeIsADoubtedDigitWhereItStandsAtThePlaceOfOne) {
    // 20-pixel digits side by side: a pitch of 20.
    auto written = [](const std::vector<TOcrWord>& line) {
        std::string text, rivals;
        for (const TOcrWordReading& r : ReadLineWithVocabulary(line, 32)) {
            for (char16_t ch : r.Text) text += static_cast<char>(ch);
            for (char16_t ch : r.Rivals) rivals += ch ? static_cast<char>(ch) : '_';
            if (!r.JoinsNext) text += ' ';
        }
        return text.substr(0, text.size() - 1) + "|" + rivals;
    };
    auto off = [](TOcrWord w, size_t k, int by) {
        w.Symbols[k].Left += by;
        w.Symbols[k].Right += by;
        if (k == 0) w.Left += by;
        return w;
    };
    const std::string run = "123456789012345678901234", sure(24, '_');
    const std::vector<std::pair<const char*, std::pair<std::vector<TOcrWord>, std::string>>> cases = {
        {"a first 1 read as an opening bracket",
         {{Word(u"[2345678901", {{0, u"1"}}), Word(u"2345678901234", {}, 220)}, run + "|[" + sure.substr(1)}},
        {"a 1 read as a closing bracket before the run's split",
         {{Word(u"1234567890]", {{10, u"1"}}), Word(u"234567890", {}, 220), Word(u"1234", {}, 400)},
          run + "|" + std::string(10, '_') + "]" + std::string(13, '_')}},
        {"the bracket's box wide over the blank before its glyph, the run going on after it",
         {{[&] {
               TOcrWord w = Word(u"1234567890]", {{10, u"1"}});
               w.Symbols[10].Left -= 8;
               return w;
           }(),
           Word(u"234567890", {}, 220), Word(u"1234", {}, 400)},
          run + "|" + std::string(10, '_') + "]" + std::string(13, '_')}},
        {"a bracket half a pitch before the number",
         {{off(Word(u"[2345678901", {{0, u"1"}}), 0, -10)}, "[2345678901|" + std::string(11, '_')}},
        {"a closing bracket off the run's places, nothing after",
         {{off(Word(u"1234567890]", {{10, u"1"}}), 10, 10)}, "1234567890]|" + std::string(11, '_')}},
        {"two digits offered for the bracket",
         {{Word(u"[2345678901", {{0, u"17"}}), Word(u"2345678901234", {}, 220)},
          "?2345678901 2345678901234|?" + sure.substr(1)}},
        {"too few digits to know the run's pitch", {{Word(u"[234", {{0, u"1"}})}, "[234|____"}},
    };
    for (const auto& [behaviour, c] : cases) EXPECT_EQ(written(c.first), c.second) << behaviour;
}

// A separator mark read between two digits that stand one pitch apart, as
// the rest of the run, is a speck or a glyph's stroke: never written as
// read, it goes the way of any mark inside a run (an unread digit a further
// reading without it takes out). A printed separator leaves room.
TEST(OcrVocabulary, ASeparatorWithoutRoomInADigitRunIsNeverWrittenAsRead) {
    // 20-pixel digits side by side; the mark's narrow box over the seam
    // of the two digits beside it, the digits after it one pitch on.
    auto speck = [](const std::u16string& text, size_t at, std::u16string offered = u"") {
        TOcrWord w = RoomAfter(text, at, -20);
        w.Symbols[at].Left = 20 * static_cast<int>(at) - 4;
        w.Symbols[at].Right = 20 * static_cast<int>(at) + 4;
        for (char16_t d : offered) w.Symbols[at].Alternatives.push_back({std::u16string(1, d), 40});
        return w;
    };
    const TWordCase cases[] = {
        {"a hyphen in a receipt's run of digits", speck(u"123-456789012345678901234", 3),
         "123?456789012345678901234", "___?_____________________"},
        {"a stop offering one digit", speck(u"2024.0123456", 4, u"7"), "202470123456", "____._______"},
        {"a hyphen offering two digits", speck(u"2024-0123456", 4, u"17"), "2024?0123456", "____?_______"},
        {"a hyphen printed a pitch wide", Word(u"1234-5678901234"), "1234-5678901234", "_______________"},
        {"a stop printed narrower than a digit", RoomAfter(u"1234.5678", 4, -6), "1234.5678", "_________"},
        {"a postal code's hyphen", RoomAfter(u"12345-678", 5, -8), "12345-678", "_________"},
        {"a month and a year the shape holds", speck(u"03/2024", 2), "03/2024", "_______"},
        {"a mark among other separators", speck(u"12.345678-90", 9), "12.345678-90", "____________"},
        {"a hyphen with three digits on each side, stops further on", speck(u"123-45678.0324.123456", 3),
         "123?45678.0324.123456", "___?_________________"},
        {"a stop the shape holds there, among the others", speck(u"123.456.789.012", 3), "123.456.789.012",
         "_______________"},
        {"a month and a year short of the shape's first digit", speck(u"3/2024", 1), "3/2024", "______"},
        {"a slash in a run", speck(u"2024/0123456", 4), "2024/0123456", "____________"},
        {"two digits before the mark", speck(u"12-34567890", 2), "12-34567890", "___________"},
        {"too few digits to know their pitch", speck(u"12-34", 2), "12-34", "_____"},
    };
    for (const auto& c : cases) ExpectReadAs(c);
}

TEST(OcrVocabulary, ALostSeparatorKeepsTheDoubtsBesideTheDigits) {
    // An unread digit written for the gap the slash left stands for the slash.
    const std::vector<std::u16string> gapRivals = {std::u16string(2, 0) + kUnreadDigit + std::u16string(4, 0)};
    int asked = 0;
    EXPECT_EQ(WithSeparators({Word(u"02?2024")}, {{0, {u"02/2024"}}}, asked, gapRivals), "02/2024");
    // The rival of a doubted digit stays beside its digit; the separator
    // written has none.
    const std::vector<TOcrWord> line = Line({{u"14:05", {}}, {u"09", {}}}, 16);
    const std::vector<std::u16string> texts = {u"14:05", u"09"};
    const std::vector<std::u16string> rivals = {std::u16string(u"\0\0\0\0\x36", 5), std::u16string(u"\0\x38", 2)};
    const std::vector<TRestoredWord> restored =
        RestoreLostSeparators(line, texts, rivals, 32, [](size_t, size_t) {
            return std::vector<std::u16string>{u"14:05:09"};
        });
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].Text, u"14:05:09");
    EXPECT_EQ(restored[0].Rivals, std::u16string(u"\0\0\0\0\x36\0\0\x38", 8));
    EXPECT_EQ(restored[0].Count, 2u);
}

// A slash lost between two runs of digits is no shape of the vocabulary:
// it is written only where a reading gives the same two runs with the
// slash between them, and the box is read again only where the page shows
// the room a separator leaves there. 20-pixel digits: a pitch of 20; the
// gap between two words adds to it.
TEST(OcrVocabulary, ASlashLostBetweenTwoRunsOfDigitsIsWrittenOnlyWhereAReadingGivesIt) {
    const TSeparatorCase cases[] = {
        {"two runs a slash's room apart, seen again", Line({{u"123456", {}}, {u"2024", {}}}, 10),
         {{0, {u"123456/2024"}}}, "123456/2024", true},
        {"marks of the box's margin around the reading are left out", Line({{u"123456", {}}, {u"2024", {}}}, 10),
         {{0, {u"-123456/2024.", u"123456 2024"}}}, "123456/2024", true},
        {"the reading with a blank beside the slash", Line({{u"123456", {}}, {u"2024", {}}}, 10),
         {{0, {u"123456/ 2024", u"123456 /2024"}}}, "123456 2024", true},
        {"the reading with a digit more or another", Line({{u"123456", {}}, {u"2024", {}}}, 10),
         {{0, {u"123456/20241", u"1234567/2024", u"123456/2021"}}}, "123456 2024", true},
        {"the reading with another mark or none", Line({{u"123456", {}}, {u"2024", {}}}, 10),
         {{0, {u"123456-2024", u"123456 2024", u"1234562024"}}}, "123456 2024", true},
        {"runs standing at one pitch: no room", Line({{u"123456", {}}, {u"2024", {}}}, 4), {{0, {u"123456/2024"}}},
         "123456 2024", false},
        {"runs further apart than a separator puts them", Line({{u"123456", {}}, {u"2024", {}}}, 30),
         {{0, {u"123456/2024"}}}, "123456 2024", false},
        {"a run of two digits", Line({{u"12", {}}, {u"345678", {}}}, 10), {{0, {u"12/345678"}}}, "12 345678", false},
        {"a run with a letter", Line({{u"123456", {}}, {u"2O24", {}}}, 10), {{0, {u"123456/2024"}}}, "123456 2O24",
         false},
        {"a piece of another number close before the runs",
         Line({{u"15", {}}, {u"123456", {}}, {u"2024", {}}}, 10), {{0, {u"15 123456/2024"}}, {1, {u"123456/2024"}}},
         "15 123456 2024", false},
        {"one word with a slash's room between two digits, seen again", {RoomAfter(u"2024123456", 3, 12)},
         {{0, {u"2024/123456"}}}, "2024/123456", true},
        {"one word with the slash taken into the box of the digit before it",
         {RoomAfter(u"2024123456", 3, 12, true)}, {{0, {u"2024/123456"}}}, "2024/123456", true},
        {"one word whose reading gives the slash elsewhere", {RoomAfter(u"2024123456", 3, 12)},
         {{0, {u"20241/23456", u"2024/ 123456"}}}, "2024123456", true},
        {"one word printed without a separator", {Word(u"2024123456")}, {{0, {u"2024/123456"}}}, "2024123456",
         false},
        {"one word with the room after two digits", {RoomAfter(u"12345678", 1, 12)}, {{0, {u"12/345678"}}},
         "12345678", false},
    };
    for (const TSeparatorCase& c : cases) {
        int asked = 0;
        EXPECT_EQ(WithSeparators(c.Line, c.Again, asked), c.Expected) << c.Behaviour;
        EXPECT_EQ(asked > 0, c.Asked) << c.Behaviour;
    }
    // A date that lost both slashes shows room at two places: the slash
    // rule offers no place there, and a reading of one slash confirms nothing.
    TOcrWord date = RoomAfter(u"10042024", 3, 12);
    for (size_t k = 2; k < date.Symbols.size(); ++k) {
        date.Symbols[k].Left += 12;
        date.Symbols[k].Right += 12;
    }
    date.Right += 12;
    int asked = 0;
    EXPECT_EQ(WithSeparators({date}, {{0, {u"1004/2024"}}}, asked), "10042024");
    EXPECT_EQ(WithSeparators({date}, {{0, {u"10/04/2024"}}}, asked), "10/04/2024");
    // The digits keep their doubts; the slash written has none.
    const std::vector<TRestoredWord> restored = RestoreLostSeparators(
        Line({{u"123456", {}}, {u"2024", {}}}, 10), {u"123456", u"2024"},
        {std::u16string(u"\0\0\0\0\0\x38", 6), std::u16string(u"\x37\0\0\0", 4)}, 32,
        [](size_t, size_t) { return std::vector<std::u16string>{u"123456/2024"}; });
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].Text, u"123456/2024");
    EXPECT_EQ(restored[0].Rivals, std::u16string(u"\0\0\0\0\0\x38\0\x37\0\0\0", 11));
    EXPECT_EQ(restored[0].Count, 2u);
}

namespace {

// A word of a line and what its box read again gives.
struct TMisreadCase {
    const char* Behaviour;
    std::u16string Word;
    std::vector<std::u16string> Readings;
    std::u16string Expected;
};

}  // namespace

TEST(OcrVocabulary, AMisreadLabelIsReadOnlyWhereAFurtherReadingGivesIt) {
    const TMisreadCase cases[] = {
        {"a letter read as two", u"Coritribuições", {u"Contribuições"}, u"Contribuições"},
        {"a letter read as another", u"REVIBO", {u"RECIBO"}, u"RECIBO"},
        {"two letters read as one", u"CERTIHCADO", {u"CERTIFICADO"}, u"CERTIFICADO"},
        {"the stops around the label stay", u"(Coritribuições:", {u"Contribuições"}, u"(Contribuições:"},
        {"marks the box's margin takes in are left out", u"REVIBO", {u"|RECIBO.-"}, u"RECIBO"},
        {"any further reading may confirm it", u"REVIBO", {u"REV1BO", u"RECIBO"}, u"RECIBO"},
        {"an h read as ri, then as h by the reading as one line", u"Criancela", {u"Criancela", u"Chancela."},
         u"Chancela"},
        {"a reading as misread confirms nothing", u"Coritribuições", {u"Coritribuições"}, u"Coritribuições"},
        {"no reading: left as read", u"REVIBO", {}, u"REVIBO"},
        {"the label's accents must be read", u"Coritribuições", {u"Contribuicoes"}, u"Coritribuições"},
        {"another word read again is no confirmation", u"REVIBO", {u"RECIBOS"}, u"REVIBO"},
        {"a word one misreading from a word the documents print near the label", u"ENTREGNE", {u"ENTREGA"},
         u"ENTREGNE"},
        {"a word further from the printed word near the label", u"Pericdo", {u"Período"}, u"Período"},
        {"two letters each read as one often taken for it", u"Chservações", {u"Observações"}, u"Observações"},
        {"two misread letters in a label of fewer than eight", u"EMLSSÃC", {u"EMISSÃO"}, u"EMLSSÃC"},
        {"two letters read as others seldom taken for them", u"OBSFRVAÇÕFS", {u"OBSERVAÇÕES"}, u"OBSFRVAÇÕFS"},
        {"two misread letters in a name", u"SlNFEGRA", {u"SINTEGRA"}, u"SlNFEGRA"},
        {"the DECLAN receipt's marker word", u"defimtivo:", {u"definitivo"}, u"definitivo:"},
        {"the label after a DMA's registration", u"Renficadora:", {u"Retificadora:"}, u"Retificadora:"},
        {"the label after a DMD's registration, n read as m", u"Mumicípio:", {u"Município:"}, u"Município:"},
        {"the same, a letter read as two", u"Muinicípio", {u"Município"}, u"Município"},
        {"the municipal registration's label stays apart from it", u"Municipai", {u"Municipal"}, u"Municipal"},
        {"a label of fewer than six letters", u"CHAVF", {u"CHAVE"}, u"CHAVF"},
        {"a word near two labels", u"DETEMBRO", {u"SETEMBRO"}, u"DETEMBRO"},
        {"a word two misreadings away", u"Inserção", {u"Inscrição"}, u"Inserção"},
        {"a word with a digit", u"REC1BO", {u"RECIBO"}, u"REC1BO"},
        {"a name of four letters, read again in capitals", u"DCTE", {u"\u201Cpeter", u"DCTF:"}, u"DCTF"},
        {"a short name read again in small letters", u"DCTE", {u"Dctf"}, u"DCTE"},
        {"a name another kind's name stands one misreading from", u"OIRF", {u"DIRF"}, u"OIRF"},
        {"a word of three letters", u"DCT", {u"DCTF"}, u"DCT"},
        {"a hyphen the engine took into the word stays after it", u"DAPt-", {u"DAPI-"}, u"DAPI-"},
        {"a letter read as two in a longer name", u"DCTFWweb", {u"DCTFWeb"}, u"DCTFWeb"},
        // Pieces of print the engine takes for others that look like them.
        {"an F read as E in a name another name stands a letter from", u"DIRE", {u"DiRr.", u"DIRF"}, u"DIRF"},
        {"an I read as an exclamation mark and a bar", u"DAP!|", {u"DAPI"}, u"DAPI"},
        {"ri read as n and c as e in a long label", u"Insenção", {u"Inscrição"}, u"Inscrição"},
        {"f read as t and ni as m in a long label", u"detimtivo:", {u"definitivo:"}, u"definitivo:"},
        {"the same, read again as read", u"detimtivo:", {u"detimtivo:"}, u"detimtivo:"},
        {"a look-alike in a short name read again in small letters", u"DIRE", {u"Dirf"}, u"DIRE"},
        {"two look-alikes in a name", u"DlRE", {u"DIRF"}, u"DlRE"},
        {"two look-alikes in a label of fewer than eight letters", u"EMLSSÃC", {u"EMISSÃO"}, u"EMLSSÃC"},
        {"a word beginning with a mark", u"|NSCRIÇÃO", {u"INSCRIÇÃO"}, u"|NSCRIÇÃO"},
        {"a look-alike from a label of fewer than six letters", u"CHAVC", {u"CHAVE"}, u"CHAVC"},
        // A speck above or below a letter read as its accent or cedilla.
        {"a cedilla where the label prints a bare c", u"Insçrição", {u"Inscrição"}, u"Inscrição"},
        {"the same, read again with the cedilla", u"Insçrição", {u"Insçrição"}, u"Insçrição"},
        {"a label's own accents left out stay as read", u"Inscricao", {u"Inscrição"}, u"Inscricao"},
        {"an economic registration's label", u"Ecanômico:", {u"Econômico:"}, u"Econômico:"},
        {"a closing's stamp label", u"Enceirada", {u"Encerrada"}, u"Encerrada"},
    };
    for (const TMisreadCase& c : cases) {
        const std::vector<std::u16string> read =
            ReadMisreadLabels({u"às", c.Word, u"14:30"}, [&](size_t i) {
                EXPECT_EQ(i, 1u) << c.Behaviour;
                return c.Readings;
            });
        EXPECT_EQ(read, (std::vector<std::u16string>{u"às", c.Expected, u"14:30"})) << c.Behaviour;
    }
}

TEST(OcrVocabulary, WordsAlreadyRightAreNeverReadAgain) {
    // Labels as printed, in any case, and words the documents print one
    // misreading from a label.
    const std::vector<std::u16string> line = {u"RECIBO", u"Contribuições:", u"Escrituração", u"INSCRICAO",
                                              u"Entregue", u"Competências", u"Sociedade", u"Especial"};
    int readings = 0;
    const std::vector<std::u16string> read = ReadMisreadLabels(line, [&](size_t) {
        ++readings;
        return std::vector<std::u16string>{u"RECIBO"};
    });
    EXPECT_EQ(read, line);
    EXPECT_EQ(readings, 0);
    for (const std::u16string& w : line) EXPECT_TRUE(MisreadLabelOf(w).empty());
    EXPECT_EQ(MisreadLabelOf(u"Coritribuições"), u"CONTRIBUIÇÕES");
}

// A label's colon whose upper dot printed faintly is read as a stop; the
// further readings of the label's box that see both dots give it back.
TEST(OcrVocabulary, ALabelsColonReadAsAStopIsTheColonTheReadingsAllSee) {
    struct TCase {
        const char* Behaviour;
        std::u16string Word;
        std::vector<std::u16string> Readings;
        std::u16string Expected;
    };
    const std::vector<TCase> cases = {
        {"every reading gives the colon", u"Protocolo.", {u"Protocolo:", u"Protocolo:"}, u"Protocolo:"},
        {"three readings, accents and case folded", u"Número.", {u"NUMERO:", u"Numero:", u"Número:"}, u"Número:"},
        {"a reading gives the stop", u"Protocolo.", {u"Protocolo:", u"Protocolo."}, u"Protocolo."},
        {"a reading gives nothing", u"Protocolo.", {u"Protocolo:", u""}, u"Protocolo."},
        {"one reading alone", u"Protocolo.", {u"Protocolo:"}, u"Protocolo."},
        {"a reading with a mark more", u"Protocolo.", {u"Protocolo:", u"Protocolo:."}, u"Protocolo."},
        {"a reading of other letters", u"Protocolo.", {u"Protocolo:", u"Protocola:"}, u"Protocolo."},
        {"a word no label", u"Versão.", {u"Versão:", u"Versão:"}, u"Versão."},
        {"a label with no stop", u"Protocolo", {u"Protocolo:", u"Protocolo:"}, u"Protocolo"},
        {"a label with a comma", u"Protocolo,", {u"Protocolo:", u"Protocolo:"}, u"Protocolo,"},
        {"a label phrase's words", u"do.", {u"do:", u"do:"}, u"do."},
        // A semicolon shows the colon's upper dot already.
        {"a semicolon every reading gives as the colon", u"Declaração;", {u"Declaração:", u"Declaração:"},
         u"Declaração:"},
        {"a semicolon read again as semicolon and colon, a margin mark before",
         u"Declaração;", {u"Declaração:", u"|Declaração;:"}, u"Declaração:"},
        {"a semicolon a reading gives as such", u"Declaração;", {u"Declaração:", u"Declaração;"}, u"Declaração;"},
        {"a stop read again with a margin mark before", u"Protocolo.", {u"Protocolo:", u"|Protocolo:"},
         u"Protocolo."},
    };
    for (const TCase& c : cases) EXPECT_EQ(LabelColonReadAgain(c.Word, c.Readings), c.Expected) << c.Behaviour;
    EXPECT_TRUE(IsLabelWithStop(u"RECIBO."));
    EXPECT_FALSE(IsLabelWithStop(u"RECIBO:"));
    EXPECT_TRUE(IsLabelWithStop(u"CNPJ.")) << "the name of a taxpayer's number labels it";
    EXPECT_TRUE(IsLabelWithStop(u"CPF."));
    EXPECT_FALSE(IsLabelWithStop(u"DCTF.")) << "the name of a declaration labels no number";
    EXPECT_FALSE(IsLabelWithStop(u"."));
}

// A stop of a receipt split in three, read as a time's colon by the
// vocabulary ("12:34"), is weighed as the engine read it: with it, the two
// lost stops would be one fault too many.
TEST(OcrVocabulary, ALostSeparatorIsWeighedBesideTheSeparatorsTheEngineRead) {
    const std::vector<std::u16string> again = {u"12.34.56.78.90-12"};
    auto restored = [&](const std::u16string& engine) {
        const std::vector<TOcrWord> line = Line({{engine, {}}, {u"56.78", {}}, {u"90-12", {}}}, 16);
        const std::vector<std::u16string> texts = {u"12:34", u"56.78", u"90-12"};
        std::u16string out;
        for (const TRestoredWord& r : RestoreLostSeparators(line, texts, {}, 32, [&](size_t, size_t) { return again; }))
            out += r.Text + u" ";
        return out;
    };
    EXPECT_EQ(restored(u"12.34"), u"12.34.56.78.90-12 ");
    EXPECT_EQ(restored(u"12:34"), u"12:34 56.78 90-12 ");   // the engine read the colon itself
}

// A label and a number glued into one word part where the number starts,
// the marks after the label's colon kept with the label; no other word parts.
TEST(OcrVocabulary, ANumberGluedToItsLabelStartsAtItsFirstDigit) {
    const struct {
        std::u16string Text;
        size_t Expected;
    } cases[] = {
        {u"recibo:.12.34.56.", 8},
        {u"CNPJ:11.222.333/0001-81", 5},
        {u"12:34", std::u16string::npos},               // a time, no label
        {u"\u00e0s14:05:09", std::u16string::npos},     // a time glued to the word before it
        {u"recibo:", std::u16string::npos},
        {u"Nome:ACME", std::u16string::npos},
        {u":12.34", std::u16string::npos},
        {u"recibo:.12a", std::u16string::npos},         // no number after it
        {u"recibo:.?2.34", std::u16string::npos},       // an unread first digit is no start to weigh
        {u"Per\u00edodo:02/2024", 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberAfterLabel(c.Text), c.Expected) << std::string(c.Text.begin(), c.Text.end());
}

TEST(OcrVocabulary, TellsATaxpayersLabel) {
    const struct {
        std::u16string Word;
        bool Label;
    } cases[] = {
        {u"CNPJ:", true},  {u"CNPJ", true},   {u"cnpj:", true},         {u"CPF;", true},
        {u"CNPJ/CPF:", true}, {u"(CNPJ", true}, {u"CNPj:", true},
        {u"CNPJ:11.222.333/0001-81", false}, {u"Nome:", false}, {u"CN", false}, {u"CNAE:", false},
        {u"11.222.333/0001-81", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTaxpayerLabel(c.Word), c.Label) << std::string(c.Word.begin(), c.Word.end());
}

TEST(OcrVocabulary, TellsASpeckReadAsADigitByTheEnginesScores) {
    auto symbol = [](const char16_t* best, std::vector<TOcrChoice> alternatives) {
        TOcrSymbol s;
        s.Best = best;
        s.Alternatives = std::move(alternatives);
        return s;
    };
    const struct {
        const char* Behaviour;
        TOcrSymbol Symbol;
        bool Speck;
    } cases[] = {
        {"a weak 0 with a stop scored just under it", symbol(u"0", {{u"0", 62}, {u".", 57}, {u":", 40}}), true},
        {"a weak 1 with a colon scored over it", symbol(u"1", {{u":", 82}, {u"1", 69}, {u",", 62}}), true},
        {"a weak 1 with a quote scored as high", symbol(u"1", {{u"1", 71}, {u"\u201C", 71}}), true},
        // Digits.
        {"a weak 0 offering no mark", symbol(u"0", {{u"0", 62}, {u"9", 20}}), false},
        {"a weak 0 whose stop lies far under it", symbol(u"0", {{u"0", 70}, {u".", 45}}), false},
        {"a sure 2 offering a quote", symbol(u"2", {{u"2", 90}, {u"'", 96}}), false},
        {"a 2 the engine does not offer: its choices are a neighbour's",
         symbol(u"2", {{u"'", 96}, {u"\"", 31}}), false},
        {"a weak 4 offering a plus, which no speck is read as", symbol(u"4", {{u"+", 96}, {u"4", 59}}), false},
        {"a mark itself", symbol(u".", {{u".", 62}, {u"0", 57}}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(SpeckReadAsDigit(c.Symbol), c.Speck) << c.Behaviour;
}

namespace {

// The line's words as WithoutMarksInLabelPhrases writes them, the words
// each took in ("NUMERO DA DECLARAÇÃO:" <- 3).
std::vector<std::u16string> PhrasesRead(const std::vector<std::u16string>& line) {
    std::vector<std::u16string> out;
    size_t next = 0;
    for (const TRestoredWord& r : WithoutMarksInLabelPhrases(line)) {
        EXPECT_EQ(r.First, next);
        next = r.First + r.Count;
        const std::u16string count(1, static_cast<char16_t>(u'0' + r.Count));
        out.push_back(r.Count == 1 ? r.Text : r.Text + u" <- " + count);
    }
    EXPECT_EQ(next, line.size());
    return out;
}

}  // namespace

TEST(OcrVocabulary, AMarkBetweenTheWordsOfALabelPhraseIsDropped) {
    const struct {
        const char* Behaviour;
        std::vector<std::u16string> Line, Expected;
    } cases[] = {
        {"a speck read as a colon after the first word",
         {u".", u"NUMERO:", u"DA", u"DECLARAÇÃO:", u"12345678.0324.123456.1.12345678-12"},
         {u".", u"NUMERO DA DECLARAÇÃO: <- 3", u"12345678.0324.123456.1.12345678-12"}},
        {"a semicolon, the label's own colon kept", {u"Número;", u"de", u"Recibo:", u"123456789012345678"},
         {u"Número de Recibo: <- 3", u"123456789012345678"}},
        {"a quote before a word", {u"NUMERO", u"\"DA", u"DECLARAÇÃO:"}, {u"NUMERO DA DECLARAÇÃO: <- 3"}},
        {"a stop glued between two words of one word", {u"Período", u"da.DIEF:", u"202403"},
         {u"Período da DIEF: <- 2", u"202403"}},
        {"a mark standing alone between two words", {u"Período", u"da", u".", u"DIEF:"},
         {u"Período da DIEF: <- 4"}},
        {"a stop after a word in small letters", {u"Numero", u"do.", u"recibo:", u"12345678"},
         {u"Numero do recibo: <- 3", u"12345678"}},
        {"marks before the label and after it kept", {u"(Inscrição;", u"Estadual):"},
         {u"(Inscrição Estadual): <- 2"}},
        {"a stop between the base year's words, one word", {u"Ano.Base:", u"2023"}, {u"Ano Base:", u"2023"}},
    };
    for (const auto& c : cases) EXPECT_EQ(PhrasesRead(c.Line), c.Expected) << c.Behaviour;
}

TEST(OcrVocabulary, WordsThatAreNoLabelPhraseWithAMarkStayAsRead) {
    const struct {
        const char* Behaviour;
        std::vector<std::u16string> Line;
    } cases[] = {
        {"a label phrase read right", {u"NUMERO", u"DA", u"DECLARAÇÃO:", u"123"}},
        {"a colon truly printed between a label and words that are no label", {u"Data:", u"de", u"pagamento"}},
        {"a mark between words that are no label", {u"Recibo.", u"De", u"entrega"}},
        {"a hyphen between the words", {u"Período", u"da-DIEF:"}},
        {"a digit between the words", {u"Número", u"1", u"da", u"declaração"}},
        {"a word more between the words", {u"Número", u"da", u"nova", u"declaração"}},
        {"a word that runs on past the label", {u"Número:", u"da", u"declarações"}},
        {"a number glued to the label's end", {u"Número:", u"do", u"recibo:123"}},
        {"a letter misread in the label", {u"Número:", u"da", u"declaraçõo"}},
        {"the label's colon alone", {u"Inscrição", u"Estadual", u":", u"123"}},
    };
    for (const auto& c : cases) EXPECT_EQ(PhrasesRead(c.Line), c.Line) << c.Behaviour;
}

// A label word of a phrase read with a letter lost or changed, in small
// print, where the phrase's other words are read as printed.
TEST(OcrVocabulary, AMisreadLabelWordOfAPhraseIsReadAsTheLabels) {
    const struct {
        const char* Behaviour;
        std::vector<std::u16string> Line, Expected;
    } cases[] = {
        {"ri read as r and c as e before the municipal registration's label",
         {u"Inserção", u"Municipal:", u"12345-6"}, {u"Inscrição", u"Municipal:", u"12345-6"}},
        {"the same before the state registration's, no colon read", {u"Inserção", u"Estadual", u"062.123456.00-12"},
         {u"Inscrição", u"Estadual", u"062.123456.00-12"}},
        {"read in capitals, marks around it kept", {u"(INSERÇÃO", u"ESTADUAL:"}, {u"(INSCRIÇÃO", u"ESTADUAL:"}},
        {"read without accents, written with the label's", {u"Insercao", u"Municipal"},
         {u"Inscrição", u"Municipal"}},
        {"ri read as n and c as e", {u"Insenção", u"Municipal:"}, {u"Inscrição", u"Municipal:"}},
        {"an E read as F in the bookkeeping's name ending the receipt's title",
         {u"Contábil", u"-", u"Entrega", u"-", u"FCD", u"-"}, {u"Contábil", u"-", u"Entrega", u"-", u"ECD", u"-"}},
        {"the phrase's words read without accents", {u"CONTABIL", u"-", u"ENTREGA", u"-", u"FCD"},
         {u"CONTABIL", u"-", u"ENTREGA", u"-", u"ECD"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadLabelWordsOfPhrases(c.Line), c.Expected) << c.Behaviour;
}

TEST(OcrVocabulary, WordsOfAPhraseThatMayStandThereStayAsRead) {
    const struct {
        const char* Behaviour;
        std::vector<std::u16string> Line;
    } cases[] = {
        {"the label word read right", {u"Inscrição", u"Municipal:", u"12345-6"}},
        {"another bookkeeping's name, a name of its own", {u"Contábil", u"-", u"Entrega", u"-", u"EFD"}},
        {"a misread word with no phrase around it", {u"Inserção", u"12345-6"}},
        {"another word after it", {u"Inserção", u"Federal:", u"12345-6"}},
        {"a word of the phrase misread too", {u"Inserção", u"Muricipal:", u"12345-6"}},
        {"the phrase's word before it missing", {u"Entrega", u"-", u"FCD"}},
        {"a word between the phrase's words", {u"Contábil", u"-", u"Entrega", u"da", u"-", u"FCD"}},
        {"three look-alikes from the label", {u"Insenjão", u"Municipal:"}},
        {"two look-alikes from a short label", {u"Contábil", u"-", u"Entrega", u"-", u"FED"}},
        {"a misread word holding a digit", {u"Insen5ão", u"Municipal:"}},
        {"an E read as F in a word of no phrase", {u"Entrega", u"-", u"FFD", u"ICMS", u"IPI"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadLabelWordsOfPhrases(c.Line), c.Line) << c.Behaviour;
}

// A month's name misread before a year ("/2024" in the word, or "2024" the
// next word) is read as the one month its letters stand a misread piece
// from, where the engine offered the month's letter for the glyph or the
// glyph's shape may stand for it ("ri" read as "n", "m" as "rn", "o" as
// "c"). A month cut to three letters is read so only where the engine
// offered its letter.
TEST(OcrVocabulary, AMonthsNameMisreadBeforeAYearIsReadAsTheMonth) {
    const TCase cases[] = {
        {"ri read as n, the engine offering r", {{u"Abnl/2024", {{2, u"r"}}}}, 40, "Abril/2024"},
        {"ri read as n, by its shape alone", {{u"Abnl/2024", {}}}, 40, "Abril/2024"},
        {"r read as n, the engine offering r", {{u"Abnil/2024", {{2, u"r"}}}}, 40, "Abril/2024"},
        {"m read as rn", {{u"Dezernbro/2024", {}}}, 40, "Dezembro/2024"},
        {"o read as c in capitals", {{u"AGOSTC/2024", {}}}, 40, "AGOSTO/2024"},
        {"two misread pieces in a long name", {{u"SETFMBRC/2024", {{3, u"E"}}}}, 40, "SETEMBRO/2024"},
        {"the year the next word", {{u"Abnl", {}}, {u"2024", {}}}, 40, "Abril 2024"},
        {"a short name, the engine offering the letter", {{u"JAM", {{2, u"N"}}}, {u"2024.", {}}}, 40,
         "JAN 2024."},
        {"a short name whose letter the engine offered in small", {{u"FEY/2024", {{2, u"v"}}}}, 40, "FEV/2024"},
    };
    for (const TCase& c : cases) {
        std::vector<std::pair<std::u16string, std::map<size_t, std::u16string>>> words = c.Words;
        EXPECT_EQ(Written(Line(words, c.Gap)), c.Expected) << c.Behaviour;
    }
    // The year's digits keep the doubts the engine had about them.
    ExpectReadAs({"a doubted digit of the year", Word(u"Abnl/2028", {{8, u"3"}}), "Abril/2028", "_________3"});
}

// The documents print a blank or a slash between a month's name and its
// year. A mark read there in a word of both is the slash the engine offered
// for it, or, a stop or a comma, a speck in the blank; with the slash, a
// misread month is read as the month. Other marks, other words and other
// numbers stay as read.
TEST(OcrVocabulary, AMarkBetweenAMonthsNameAndItsYearIsTheBlankOrTheSlash) {
    const TCase cases[] = {
        {"a stop in the blank", {{u"JAN.2024", {}}}, 40, "JAN 2024"},
        {"a comma in the blank, a stop after the year", {{u"Marco,2024.", {}}}, 40, "Marco 2024."},
        {"a quote the engine offered a slash for", {{u"ABRIL'2024", {{5, u"/"}}}}, 40, "ABRIL/2024"},
        {"the same, the month misread", {{u"Abnil'2024,", {{2, u"r"}, {5, u"/"}}}}, 40, "Abril/2024,"},
        {"a stop offered as a slash", {{u"FEV.2024", {{3, u"/"}}}}, 40, "FEV/2024"},
        {"a quote, no slash offered", {{u"ABRIL'2024", {}}}, 40, "ABRIL'2024"},
        {"a stop after a misread month", {{u"Abnil.2024", {{2, u"r"}}}}, 40, "Abnil.2024"},
        {"a stop after a word of its own", {{u"ANO.2024", {}}}, 40, "ANO.2024"},
        {"a slash offered after letters no month is", {{u"Casa'2024", {{4, u"/"}}}}, 40, "Casa'2024"},
        {"a slash offered, the month not read as one", {{u"Abnil'2024", {{5, u"/"}}}}, 40, "Abnil'2024"},
        {"a number of five digits after it", {{u"JAN.20245", {}}}, 40, "JAN.20245"},
        {"no year of this age", {{u"JAN.1024", {}}}, 40, "JAN.1024"},
        {"two marks", {{u"JAN..2024", {}}}, 40, "JAN..2024"},
    };
    for (const TCase& c : cases) {
        std::vector<std::pair<std::u16string, std::map<size_t, std::u16string>>> words = c.Words;
        EXPECT_EQ(Written(Line(words, c.Gap)), c.Expected) << c.Behaviour;
    }
    // The year's digits keep the doubts the engine had about them.
    ExpectReadAs({"a doubted digit of the year", Word(u"JAN.2028", {{7, u"3"}}), "JAN 2028", "_______3"});
}

// A number and the name after it are printed with a slash standing apart
// between them. A stop or a comma read glued between the number and the
// slash is a speck in the blank, and so is a quote there before the name of
// a system data came from; a lone mark the engine scored the slash for no
// lower than its reading, before such a name, is the slash. Dashes, other
// words and other numbers stay as read.
TEST(OcrVocabulary, AMarkBetweenANumberAndANameIsTheSlashPrintedThere) {
    const TCase cases[] = {
        {"a stop glued before the slash", {{u"12345678./", {}}, {u"eSocial", {}}}, 40, "12345678 / eSocial"},
        {"a comma glued before the slash", {{u"12345678,/", {}}, {u"eSocial", {}}}, 40, "12345678 / eSocial"},
        {"a number after the slash", {{u"12345678./", {}}, {u"2024", {}}}, 40, "12345678./ 2024"},
        {"digits glued after the slash", {{u"12345678./2024", {}}}, 40, "12345678./2024"},
        {"letters before the stop", {{u"ABC./", {}}, {u"eSocial", {}}}, 40, "ABC./ eSocial"},
        {"a stop with no slash", {{u"12345678.", {}}, {u"eSocial", {}}}, 40, "12345678. eSocial"},
        {"an apostrophe glued before the slash", {{u"12345678'/", {}}, {u"eSocial", {}}}, 40, "12345678 / eSocial"},
        {"an apostrophe before another word", {{u"12345678'/", {}}, {u"ACME", {}}}, 40, "12345678'/ ACME"},
        {"a stop glued after the slash", {{u"12345678", {}}, {u"/.eSocial", {}}}, 40, "12345678 / eSocial"},
        {"a comma glued after the slash, the name misread", {{u"12345678", {}}, {u"/,eSociai", {}}}, 40,
         "12345678 / eSociai"},
        {"letters before the slash and stop", {{u"Origem", {}}, {u"/.eSocial", {}}}, 40, "Origem /.eSocial"},
        {"digits after the slash and stop", {{u"12345678", {}}, {u"/.2024", {}}}, 40, "12345678 /.2024"},
        {"a colon glued after the slash", {{u"12345678", {}}, {u"/:eSocial", {}}}, 40, "12345678 /:eSocial"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Written(Line(c.Words, c.Gap)), c.Expected) << c.Behaviour;

    struct TMarkCase {
        const char* Behaviour;
        std::u16string Before, Mark, After;
        float MarkScore, SlashScore;
        const char* Expected;
    };
    const TMarkCase marks[] = {
        {"the slash scored above the mark read", u"12345678", u"+", u"eSocial", 76, 81, "12345678 / eSocial"},
        {"the slash scored as high as the mark", u"12345678", u"|", u"eSocial", 60, 60, "12345678 / eSocial"},
        {"the slash scored under the mark", u"12345678", u"+", u"eSocial", 90, 40, "12345678 + eSocial"},
        {"the slash scored low", u"12345678", u"+", u"eSocial", 20, 25, "12345678 + eSocial"},
        {"a dash", u"12345678", u"-", u"ACME", 76, 81, "12345678 - ACME"},
        {"a colon", u"12345678", u":", u"ACME", 76, 81, "12345678 : ACME"},
        {"letters before the mark", u"Origem", u"+", u"eSocial", 76, 81, "Origem + eSocial"},
        {"a number after the mark", u"12345678", u"+", u"2024", 76, 81, "12345678 + 2024"},
        {"another system's name", u"12345678", u"*", u"REINF", 50, 70, "12345678 / REINF"},
        {"a label after the mark", u"12345678", u"*", u"Competencia:", 50, 70, "12345678 * Competencia:"},
    };
    for (const TMarkCase& c : marks) {
        std::vector<TOcrWord> line = Line({{c.Before, {}}, {c.Mark, {}}, {c.After, {}}}, 40);
        TOcrSymbol& s = line[1].Symbols[0];
        s.Alternatives = {{c.Mark, c.MarkScore}, {u"/", c.SlashScore}};
        EXPECT_EQ(Written(line), c.Expected) << c.Behaviour;
    }
}

// The slash between a number and a system's name read as two marks of one
// glyph each, their boxes overlapping, both offering the slash, is the one
// slash. Marks apart, a mark not offering the slash, or another word after
// them stay as read.
TEST(OcrVocabulary, ASlashReadAsTwoOverlappingMarksIsTheSlash) {
    struct TMarksCase {
        const char* Behaviour;
        std::u16string Before, After;
        float FirstSlash, SecondSlash;
        int Overlap;   // pixels the second mark's box reaches into the first's
        const char* Expected;
    };
    const TMarksCase cases[] = {
        {"overlapping, the slash offered for both", u"12345678", u"eSocial", 52, 39, 1, "12345678 / eSocial"},
        {"another system's name", u"12345678", u"REINF", 52, 39, 4, "12345678 / REINF"},
        {"boxes touching, not overlapping", u"12345678", u"eSocial", 52, 39, 0, "12345678 : ! eSocial"},
        {"the slash not offered for one", u"12345678", u"eSocial", 52, 20, 1, "12345678 : ! eSocial"},
        {"a label after them", u"12345678", u"Competencia:", 52, 39, 1, "12345678 : ! Competencia:"},
        {"letters before them", u"Origem", u"eSocial", 52, 39, 1, "Origem : ! eSocial"},
    };
    for (const TMarksCase& c : cases) {
        std::vector<TOcrWord> line = Line({{c.Before, {}}, {u":", {}}, {u"!", {}}, {c.After, {}}}, 40);
        line[1].Symbols[0].Alternatives = {{u":", 94}, {u"/", c.FirstSlash}};
        line[2].Symbols[0].Alternatives = {{u"!", 94}, {u"/", c.SecondSlash}};
        const int shift = line[2].Left - (line[1].Right - c.Overlap);
        for (size_t w = 2; w < line.size(); ++w) {
            line[w].Left -= shift;
            line[w].Right -= shift;
            for (TOcrSymbol& s : line[w].Symbols) {
                s.Left -= shift;
                s.Right -= shift;
            }
        }
        EXPECT_EQ(Written(line), c.Expected) << c.Behaviour;
    }
}

TEST(OcrVocabulary, WordsThatMayStandBeforeAYearStayAsRead) {
    const TCase cases[] = {
        {"a month as printed", {{u"ABRIL/2024", {}}}, 40, "ABRIL/2024"},
        {"a month read without its accent", {{u"Marco", {}}, {u"2024", {}}}, 40, "Marco 2024"},
        {"r read as n, no r offered", {{u"Abnil/2024", {}}}, 40, "Abnil/2024"},
        {"a short name, its letter not offered", {{u"JAM", {}}, {u"2024", {}}}, 40, "JAM 2024"},
        {"a letter from two months", {{u"MAL/2024", {{2, u"I"}}}}, 40, "MAL/2024"},
        {"a letter read as two from two months", {{u"Juriho/2024", {}}}, 40, "Juriho/2024"},
        {"a word of its own, the month's letter offered", {{u"MAIS", {{3, u"O"}}}, {u"2024", {}}}, 40, "MAIS 2024"},
        {"a word of its own before a year", {{u"Ano", {}}, {u"2024", {}}}, 40, "Ano 2024"},
        {"no year after it", {{u"Abnl", {}}, {u"de", {}}, {u"2024", {}}}, 40, "Abnl de 2024"},
        {"a number of five digits after it", {{u"Abnl/20245", {}}}, 40, "Abnl/20245"},
        {"no year of this age", {{u"Abnl/1024", {}}}, 40, "Abnl/1024"},
        {"a letter or a mark in the year", {{u"Abnl/2O24", {}}}, 40, "Abnl/2O24"},
        {"a month's place after other letters", {{u"deAbnl/2024", {}}}, 40, "deAbnl/2024"},
        {"three misread pieces", {{u"SFTFMBRC/2024", {{1, u"E"}, {3, u"E"}}}}, 40, "SFTFMBRC/2024"},
    };
    for (const TCase& c : cases) {
        std::vector<std::pair<std::u16string, std::map<size_t, std::u16string>>> words = c.Words;
        EXPECT_EQ(Written(Line(words, c.Gap)), c.Expected) << c.Behaviour;
    }
}

// A word of three letters one letter from a label's is as often a word of
// the language: it is read as the label's only beside the rest of the
// label's phrase, and only where the engine offered the label's letter.
TEST(OcrVocabulary, AShortLabelWordIsReadAsTheLabelsOnlyBesideItsPhrase) {
    const TCase cases[] = {
        {"o read as a, the engine offering o", {{u"Ana", {{2, u"o"}}}, {u"Base:", {}}, {u"2023", {}}}, 40,
         "Ano Base: 2023"},
        {"the same in capitals", {{u"ANA", {{2, u"O"}}}, {u"BASE:", {}}}, 40, "ANO BASE:"},
        {"the label's letter not offered", {{u"Ana", {}}, {u"Base:", {}}}, 40, "Ana Base:"},
        {"offered in the other case alone", {{u"Ana", {{2, u"O"}}}, {u"Base:", {}}}, 40, "Ana Base:"},
        {"no phrase: another word after it", {{u"Ana", {{2, u"o"}}}, {u"Maria", {}}}, 40, "Ana Maria"},
        {"no phrase: nothing after it", {{u"Ana", {{2, u"o"}}}}, 40, "Ana"},
        {"the phrase's next word itself misread", {{u"Ana", {{2, u"o"}}}, {u"Basc:", {}}}, 40, "Ana Basc:"},
        {"two letters off", {{u"Aua", {{1, u"n"}, {2, u"o"}}}, {u"Base:", {}}}, 40, "Aua Base:"},
        {"a longer word", {{u"Anos", {{2, u"o"}}}, {u"Base:", {}}}, 40, "Anos Base:"},
        {"read as printed", {{u"Ano", {{2, u"a"}}}, {u"Base:", {}}}, 40, "Ano Base:"},
    };
    for (const TCase& c : cases) {
        std::vector<std::pair<std::u16string, std::map<size_t, std::u16string>>> words = c.Words;
        EXPECT_EQ(Written(Line(words, c.Gap)), c.Expected) << c.Behaviour;
    }
    // The engine scarcely offering the label's letter.
    EXPECT_EQ(Written({Word(u"Ana", {{2, u"o"}}, 0, 10), Word(u"Base:", {}, 100)}), "Ana Base:");
}

// A lone dash as wide as a hyphen of the same line is that hyphen.
TEST(OcrVocabulary, ADashAsWideAsTheLinesHyphenIsAHyphen) {
    // A word of one dash, width pixels wide, from left.
    auto dash = [](char16_t c, int left, int width) {
        TOcrWord w = Word(std::u16string(1, c), {}, left);
        w.Symbols[0].Right = w.Right = left + width;
        return w;
    };
    const struct {
        const char* Behaviour;
        std::vector<TOcrWord> Words;
        const char* Expected;
    } cases[] = {
        {"em dashes as wide as the hyphen before them",
         {Word(u"PMS", {}, 0), dash(u'-', 76, 25), Word(u"SEFAZ", {}, 117), dash(0x2014, 233, 25),
          Word(u"IVA", {}, 274), dash(0x2014, 350, 24), Word(u"SALVADOR", {}, 390)},
         "PMS - SEFAZ - IVA - SALVADOR"},
        {"an en dash as wide as the hyphen after it",
         {Word(u"A", {}, 0), dash(0x2013, 36, 12), Word(u"B", {}, 64), dash(u'-', 100, 13)}, "A - B -"},
        {"no hyphen on the line", {Word(u"SEFAZ", {}, 0), dash(0x2014, 116, 25), Word(u"IVA", {}, 157)},
         "SEFAZ ? IVA"},
        {"a dash half as wide again as the hyphen",
         {Word(u"A", {}, 0), dash(u'-', 36, 16), dash(0x2014, 68, 24), Word(u"B", {}, 108)}, "A - ? B"},
        {"a dash as wide as the line's x-height",
         {Word(u"A", {}, 0), dash(u'-', 36, 32), dash(0x2014, 84, 32), Word(u"B", {}, 132)}, "A - ? B"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.Words), c.Expected) << c.Behaviour;
}

// A lone dash as wide as a hyphen of another line of the page is that
// hyphen: "AMAZONAS — SEFAZ" on one line, "DAM -— DECLARACAO" on another,
// its hyphen read twice over one glyph 24 pixels wide.
TEST(OcrVocabulary, ADashAsWideAsAHyphenOfThePageIsAHyphen) {
    auto dash = [](const std::u16string& dashes, int left, std::vector<int> widths) {
        TOcrWord w = Word(dashes, {}, left);
        for (size_t k = 0; k < widths.size(); ++k) w.Symbols[k].Right = left + widths[k];
        w.Right = left + *std::max_element(widths.begin(), widths.end());
        for (TOcrSymbol& s : w.Symbols) s.Left = left;
        return w;
    };
    const std::vector<TOcrWord> other = {Word(u"DAM", {}, 0), dash(u"-\u2014", 92, {4, 24}),
                                         Word(u"DECLARACAO", {}, 151)};
    EXPECT_EQ(LoneHyphenWidths(other, 32), std::vector<int>{24});
    EXPECT_EQ(LoneHyphenWidths({Word(u"SEFAZ", {}, 0), dash(u"\u2014", 116, {25})}, 32), std::vector<int>{});
    const std::vector<TOcrWord> line = {Word(u"AMAZONAS", {}, 0), dash(u"\u2014", 196, {25}),
                                        Word(u"SEFAZ", {}, 257)};
    const struct {
        const char* Behaviour;
        std::vector<int> PageHyphens;
        const char* Expected;
    } cases[] = {
        {"a hyphen of the page as wide", {24}, "AMAZONAS - SEFAZ"},
        {"one of the page's hyphens as wide", {16, 25}, "AMAZONAS - SEFAZ"},
        {"the page's hyphens narrower", {16, 18}, "AMAZONAS ? SEFAZ"},
        {"no hyphen on the page", {}, "AMAZONAS ? SEFAZ"},
    };
    for (const auto& c : cases) {
        std::string written;
        for (const TOcrWordReading& r : ReadLineWithVocabulary(line, 32, c.PageHyphens)) {
            for (char16_t ch : r.Text) written += ch < 0x80 ? static_cast<char>(ch) : '?';
            written += ' ';
        }
        written.pop_back();
        EXPECT_EQ(written, c.Expected) << c.Behaviour;
    }
}

// A quote read over the end of the lone hyphen before its word is that
// hyphen's ink read again.
TEST(OcrVocabulary, AQuoteReadOverTheHyphenBeforeItIsLeftOut) {
    // "Entrega" "-" (156 to 171) and a word from 176 whose first glyph, a
    // quote, starts at quoteLeft and offers the marks given at 57.
    auto line = [](int quoteLeft, std::u16string offered) {
        TOcrWord hyphen = Word(u"-", {}, 156);
        hyphen.Symbols[0].Right = hyphen.Right = 171;
        TOcrWord word = Word(u"\"ECD", {{0, offered}}, 176, 57);
        word.Symbols[0].Left = word.Left = quoteLeft;
        return std::vector<TOcrWord>{Word(u"Entrega"), hyphen, word};
    };
    EXPECT_EQ(Written(line(164, u"-")), "Entrega - ECD");
    EXPECT_EQ(Written(line(176, u"-")), "Entrega - \"ECD") << "a quote past the hyphen";
    EXPECT_EQ(Written(line(164, u"")), "Entrega - \"ECD") << "no hyphen offered for it";
    EXPECT_EQ(Written({Word(u"Entrega"), Word(u"-x", {}, 156), Word(u"\"ECD", {{0, u"-"}}, 164, 57)}),
              "Entrega -x \"ECD")
        << "no lone hyphen before it";
}

// The last word of a label phrase read with one letter off is the label's
// where the engine offered the label's letter for it.
TEST(OcrVocabulary, ALabelWordOfAPhraseIsReadAsTheLabelsWhereTheEngineOfferedTheLetter) {
    const std::vector<std::pair<std::u16string, std::map<size_t, std::u16string>>> before = {
        {u"Cont\u00e1bil", {}}, {u"-", {}}, {u"Entrega", {}}, {u"-", {}}};
    const struct {
        const char* Behaviour;
        std::pair<std::u16string, std::map<size_t, std::u16string>> Last;
        bool WholePhrase;
        const char* Expected;
    } cases[] = {
        {"D read as O, the engine offering D", {u"ECO", {{2, u"D"}}}, true, "Cont?bil - Entrega - ECD"},
        {"the same, a stop after it", {u"ECO.", {{2, u"D"}}}, true, "Cont?bil - Entrega - ECD."},
        {"D not offered", {u"ECO", {{2, u"0"}}}, true, "Cont?bil - Entrega - ECO"},
        {"D offered in small letters alone", {u"ECO", {{2, u"d"}}}, true, "Cont?bil - Entrega - ECO"},
        {"two letters off", {u"EDO", {{1, u"C"}, {2, u"D"}}}, true, "Cont?bil - Entrega - EDO"},
        {"a name of its own", {u"EFD", {{1, u"C"}}}, true, "Cont?bil - Entrega - EFD"},
        {"the phrase not whole before it", {u"ECO", {{2, u"D"}}}, false, "Entrega - ECO"},
    };
    for (const auto& c : cases) {
        auto words = c.WholePhrase ? before : decltype(before)(before.begin() + 2, before.end());
        words.push_back(c.Last);
        EXPECT_EQ(Written(Line(words, 16)), c.Expected) << c.Behaviour;
    }
    // The engine scarcely offering the label's letter.
    std::vector<TOcrWord> line = Line(before, 16);
    line.push_back(Word(u"ECO", {{2, u"D"}}, line.back().Right + 16, 10));
    EXPECT_EQ(Written(line), "Cont?bil - Entrega - ECO");
}

// A title's name printed with its system's by a hyphen is no label as a
// whole: each name is read on its own.
TEST(OcrVocabulary, NamesJoinedByAHyphenAreReadEachOnItsOwn) {
    const TCase cases[] = {
        {"a letter of the first name misread, the engine offering it", {{u"DECIAN-IPM", {{3, u"L"}}}}, 16,
         "DECLAN-IPM"},
        {"the same, the name's letter not offered", {{u"DECIAN-IPM", {{3, u"1"}}}}, 16, "DECIAN-IPM"},
        {"a letter of the second name misread", {{u"GIA-DAPL", {{7, u"I"}}}}, 16, "GIA-DAPI"},
        {"a label of its own with a hyphen stays whole", {{u"ANO-CALENDARIO", {}}}, 16, "ANO-CALENDARIO"},
        {"a short word beside a hyphen is no name", {{u"e-Fisco", {{0, u"E"}}}}, 16, "e-Fisco"},
        {"a digit among the letters", {{u"DECIAN-1PM", {{3, u"L"}}}}, 16, "DECIAN-1PM"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Written(Line(c.Words, c.Gap)), c.Expected) << c.Behaviour;
    // A letter the engine was sure of stays.
    EXPECT_EQ(Written({Word(u"DECIAN-IPM", {{3, u"L"}}, 0, 2)}), "DECIAN-IPM");
}

// A word among others whose box the misread-label step may read again,
// each time with Readings: what it writes for the word, and how often it
// read the box.
struct TReadAgainCase {
    const char* Behaviour;
    TOcrWord Word;
    std::vector<std::u16string> Readings;
    std::u16string Expected;
    int ReadAgain;
};

void ExpectReadAgain(const TReadAgainCase& c, const std::vector<std::u16string>& texts, size_t at) {
    std::vector<TOcrWord> symbols(texts.size());
    symbols[at] = c.Word;
    int readings = 0;
    const std::vector<std::u16string> read = ReadMisreadLabels(
        texts,
        [&](size_t) {
            ++readings;
            return c.Readings;
        },
        symbols);
    EXPECT_EQ(read[at], c.Expected) << c.Behaviour;
    EXPECT_EQ(readings, c.ReadAgain) << c.Behaviour;
}

// A label two letters off as read, one of them a letter the engine offered
// the label's letter for, or a glyph the engine cut into letters over one
// another, is read as the label where a further reading of its box gives it.
TEST(OcrVocabulary, ALabelTwoMisreadingsOffIsReadWhereTheEngineOrThePageShowsOneAndAFurtherReadingGivesIt) {
    const struct {
        const char* Behaviour;
        TOcrWord Word;
        std::vector<std::u16string> Readings;
        std::u16string Expected;
        int ReadAgain;   // how often the box is read again
    } cases[] = {
        {"the E offering P, read again as the label", Word(u"CNES:", {{2, u"P"}}, 0, 82), {u"CNPJ:"}, u"CNPJ:", 1},
        {"the same, read again as read", Word(u"CNES:", {{2, u"P"}}, 0, 82), {u"CNES:", u"CNPS"}, u"CNES:", 1},
        {"the same, read again in small letters", Word(u"CNES:", {{2, u"P"}}, 0, 82), {u"Cnpj:"}, u"CNES:", 1},
        {"the label's letter scarcely offered", Word(u"CNES:", {{2, u"P"}}, 0, 10), {u"CNPJ:"}, u"CNES:", 0},
        {"no letter offered", Word(u"CNES:"), {u"CNPJ:"}, u"CNES:", 0},
        {"a name as read", Word(u"DIEF:", {{2, u"R"}}, 0, 82), {u"DIRF:"}, u"DIEF:", 0},
    };
    for (const auto& c : cases) {
        int readings = 0;
        const std::vector<std::u16string> read = ReadMisreadLabels(
            {u"às", BestOf(c.Word), u"14:30"},
            [&](size_t i) {
                EXPECT_EQ(i, 1u) << c.Behaviour;
                ++readings;
                return c.Readings;
            },
            {TOcrWord(), c.Word, TOcrWord()});
        EXPECT_EQ(read, (std::vector<std::u16string>{u"às", c.Expected, u"14:30"})) << c.Behaviour;
        EXPECT_EQ(readings, c.ReadAgain) << c.Behaviour;
    }
    // One glyph the engine cut into pieces: three letters over one another
    // in the room of one, read again as the name.
    const TOcrWord crammed = Boxed(u"DEFEAT", {{0, 22}, {24, 31}, {31, 35}, {32, 41}, {42, 64}, {65, 86}});
    const TOcrWord apart = Boxed(u"DEFEAT", {{0, 22}, {24, 46}, {48, 70}, {72, 94}, {96, 118}, {120, 142}});
    const TOcrWord wide = Boxed(u"DEFEAT", {{0, 22}, {24, 36}, {36, 45}, {44, 54}, {56, 78}, {80, 101}});
    const TOcrWord seamed = Boxed(u"DEFEAT", {{0, 29}, {32, 41}, {42, 47}, {43, 53}, {56, 83}, {86, 137}});
    const TOcrWord seamsOnly = Boxed(u"DEFEAT", {{0, 29}, {32, 39}, {40, 46}, {47, 53}, {56, 83}, {86, 137}});
    const TReadAgainCase crammedCases[] = {
        {"letters over one another in the room of one", crammed, {u"DFAT."}, u"DFAT", 1},
        {"the same, read again as read", crammed, {u"DEFEAT"}, u"DEFEAT", 1},
        {"letters side by side", apart, {u"DFAT"}, u"DEFEAT", 0},
        {"letters over one another wider than one", wide, {u"DFAT"}, u"DEFEAT", 0},
        {"a seam of a column beside pieces over one another", seamed, {u"DFAT"}, u"DFAT", 1},
        {"seams of a column with no pieces over one another", seamsOnly, {u"DFAT"}, u"DEFEAT", 0},
    };
    for (const auto& c : crammedCases) ExpectReadAgain(c, {u"-", u"DEFEAT", u"-"}, 1);
    // Without the engine's symbols, the word is two misreadings off.
    EXPECT_EQ(ReadMisreadLabels({u"CNES:"}, [](size_t) { return std::vector<std::u16string>{u"CNPJ:"}; }),
              std::vector<std::u16string>{u"CNES:"});
}

// A name held back from the misreadings for standing a letter from another
// name ("DIEF" and "DIRF") is read where the word stands one misread letter
// from it alone, its letters each in a room of their own, and a further
// reading of its box gives the name; two letters in the room of one may be
// one glyph cut in two, a shorter name read a letter longer.
TEST(OcrVocabulary, ANameNearAnotherIsReadWhereItsLettersStandApartAndAFurtherReadingGivesIt) {
    const TOcrWord apart = Boxed(u"DIEr", {{0, 24}, {27, 44}, {43, 71}, {75, 96}});
    const TOcrWord crammed = Boxed(u"DIEr", {{0, 26}, {34, 52}, {46, 58}, {58, 70}});
    const TReadAgainCase cases[] = {
        {"letters apart, read again as the name", apart, {u"o", u"DIEF.", u"a"}, u"DIEF", 1},
        {"letters apart, read again as read", apart, {u"DIER"}, u"DIEr", 1},
        {"letters apart, read again in small letters", apart, {u"Dief"}, u"DIEr", 1},
        {"two letters in the room of one", crammed, {u"DIEF"}, u"DIEr", 0},
    };
    for (const auto& c : cases) ExpectReadAgain(c, {u"ARQUIVO", u"-", BestOf(c.Word)}, 2);
}

// A word two letters off a name of its length with its first letter, one
// of them a letter the engine offered the name's for, its letters each in
// a room of their own, is read as the name where every further reading of
// its box (two at least) gives that name in capitals: the print shows as
// many glyphs as the name has letters.
TEST(OcrVocabulary, AWordTwoLettersOffANameIsReadWhereEveryFurtherReadingGivesIt) {
    auto boxed = [](TOcrWord w, const std::vector<std::pair<int, int>>& boxes) {
        for (size_t k = 0; k < boxes.size(); ++k) std::tie(w.Symbols[k].Left, w.Symbols[k].Right) = boxes[k];
        return w;
    };
    const std::vector<std::pair<int, int>> rooms = {{0, 28}, {42, 61}, {71, 100}, {106, 136}};
    const TOcrWord apart = boxed(Word(u"Dizr", {{3, u"F"}}, 0, 40), rooms);
    const TOcrWord crammed = boxed(Word(u"Dizr", {{3, u"F"}}, 0, 40), {{0, 28}, {34, 52}, {46, 58}, {58, 70}});
    const TOcrWord scarcely = boxed(Word(u"Dizr", {{3, u"F"}}, 0, 10), rooms);
    const TOcrWord other = boxed(Word(u"Bizr", {{3, u"F"}}, 0, 40), rooms);
    const TReadAgainCase cases[] = {
        {"the engine's letter scarcely offered", scarcely, {u"DIEF", u"DIEF"}, u"Dizr", 0},
        {"every reading gives the name", apart, {u"DIEF.", u"DIEF."}, u"DIEF", 1},
        {"the readings give two names", apart, {u"DIEF.", u"DIRF"}, u"Dizr", 1},
        {"one reading alone", apart, {u"DIEF."}, u"Dizr", 1},
        {"a reading gives something else", apart, {u"DIEF.", u"Dizr"}, u"Dizr", 1},
        {"the name in small letters", apart, {u"Dief", u"Dief"}, u"Dizr", 1},
        {"two letters in the room of one", crammed, {u"DIEF", u"DIEF"}, u"Dizr", 0},
        {"no name begins with its first letter", other, {u"DIEF", u"DIEF"}, u"Bizr", 0},
    };
    for (const auto& c : cases) ExpectReadAgain(c, {u"ARQUIVO", u"-", BestOf(c.Word)}, 2);
}

// A month's name glued to its year, one letter off two months as read, is
// read as the one month the engine's choices lead to where a further
// reading of its box gives that month and the year.
TEST(OcrVocabulary, AMonthGluedToItsYearIsReadAsTheOfferedMonthWhereAFurtherReadingGivesIt) {
    const struct {
        const char* Behaviour;
        TOcrWord Word;
        std::vector<std::u16string> Readings;
        std::u16string Expected;
        int ReadAgain;   // how often the box is read again
    } cases[] = {
        {"the L offering I, read again as the month", Word(u"MAL/2024", {{2, u"I"}}, 0, 84), {u"MAs", u"MAI/2024", u""},
         u"MAI/2024", 1},
        {"the marks the box's margin takes in left out", Word(u"MAL/2024", {{2, u"I"}}, 0, 84), {u"|MAI/2024."},
         u"MAI/2024", 1},
        {"read again as read", Word(u"MAL/2024", {{2, u"I"}}, 0, 84), {u"MAL/2024"}, u"MAL/2024", 1},
        {"read again with another year", Word(u"MAL/2024", {{2, u"I"}}, 0, 84), {u"MAI/2023"}, u"MAL/2024", 1},
        {"the L offering I and R", Word(u"MAL/2024", {{2, u"IR"}}, 0, 84), {u"MAI/2024"}, u"MAL/2024", 0},
        {"the month's letter scarcely offered", Word(u"MAL/2024", {{2, u"I"}}, 0, 10), {u"MAI/2024"}, u"MAL/2024",
         0},
        {"a month as printed", Word(u"MAR/2024", {{2, u"I"}}, 0, 84), {u"MAI/2024"}, u"MAR/2024", 0},
        {"no year glued to it", Word(u"MAL", {{2, u"I"}}, 0, 84), {u"MAI"}, u"MAL", 0},
    };
    for (const auto& c : cases) {
        int readings = 0;
        const std::vector<std::u16string> read = ReadMonthsOfferedAgain(
            {u"Período:", BestOf(c.Word), u"2024"}, {TOcrWord(), c.Word, TOcrWord()}, [&](size_t i) {
                EXPECT_EQ(i, 1u) << c.Behaviour;
                ++readings;
                return c.Readings;
            });
        EXPECT_EQ(read, (std::vector<std::u16string>{u"Período:", c.Expected, u"2024"})) << c.Behaviour;
        EXPECT_EQ(readings, c.ReadAgain) << c.Behaviour;
    }
}

// A speck under the line read as a word of one digit right before a date
// is left out, so that it never glues to it; a printed digit stays.
TEST(OcrVocabulary, TellsASpeckWordBeforeANumberByItsHeight) {
    const struct {
        const char* Behaviour;
        const char16_t* Text;
        int Height;
        const char16_t* Next;
        bool Speck;
    } cases[] = {
        {"a speck 4 pixels tall before a date", u"1", 4, u"10/03/2024", true},
        {"a speck before a time", u"1", 4, u"14:05:09", true},
        {"a speck before a receipt number", u"7", 5, u"12.34.56.78.90-12", true},
        {"a printed 1 before a date", u"1", 24, u"10/03/2024", false},
        {"a printed 1 of a page count", u"1", 24, u"de", false},
        {"a speck before a word", u"1", 4, u"de", false},
        {"a speck before a date that is on no calendar", u"1", 4, u"40/03/2024", false},
        {"two digits", u"11", 4, u"10/03/2024", false},
        {"a mark", u".", 4, u"10/03/2024", false},
        {"a digit just half the x-height tall", u"1", 12, u"10/03/2024", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeckWordBeforeNumber(c.Text, c.Height, 24, c.Next), c.Speck) << c.Behaviour;
}

TEST(OcrVocabulary, AStopTheEngineScoredLevelWithItsBestReadingIsNoMisreading) {
    // A receipt number whose first stop the engine read as a comma and
    // offered as a stop scored stopScore (the comma 90); the vocabulary took
    // a colon for it, the span's other stops lost in blanks.
    auto restore = [](float stopScore, const std::u16string& again) {
        std::vector<TOcrWord> line = {Word(u"12,34", {{2, u".:"}}, 0, stopScore)};
        for (const char16_t* t : {u"56", u"78", u"90-12"}) line.push_back(Word(t, {}, line.back().Right + 16));
        const std::vector<std::u16string> texts = {u"12:34", u"56", u"78", u"90-12"};
        auto readAgain = [&](size_t, size_t) { return std::vector<std::u16string>{again}; };
        std::string out;
        for (const TRestoredWord& r : RestoreLostSeparators(line, texts, {}, 32, readAgain)) {
            for (char16_t c : r.Text) out += static_cast<char>(c);
            out += ' ';
        }
        if (!out.empty()) out.pop_back();
        return out;
    };
    EXPECT_EQ(restore(90, u"12.34.56.78.90-12"), "12.34.56.78.90-12");
    EXPECT_EQ(restore(89.5f, u"12.34.56.78.90-12"), "12.34.56.78.90-12");
    // Offered lower, the stop is a misreading beside three lost: one fault too many.
    EXPECT_EQ(restore(60, u"12.34.56.78.90-12"), "12:34 56 78 90-12");
    // No reading gives the whole number.
    EXPECT_EQ(restore(90, u"12.34.56."), "12:34 56 78 90-12");
}

TEST(OcrVocabulary, ADigitAloneBetweenTwoDatesIsTheSpansWordWhereTheEngineOfferedIt) {
    const TCase cases[] = {
        {"the word offered", {{u"01/01/2024", {}}, {u"4", {{0, u"a"}}}, {u"31/01/2024", {}}}, 40,
         "01/01/2024 a 31/01/2024"},
        {"the word not offered", {{u"01/01/2024", {}}, {u"4", {{0, u"q"}}}, {u"31/01/2024", {}}}, 40,
         "01/01/2024 4 31/01/2024"},
        {"a word of two digits", {{u"01/01/2024", {}}, {u"41", {{0, u"a"}}}, {u"31/01/2024", {}}}, 40,
         "01/01/2024 41 31/01/2024"},
        {"no date after it", {{u"01/01/2024", {}}, {u"4", {{0, u"a"}}}, {u"3101/2024", {}}}, 40,
         "01/01/2024 4 3101/2024"},
        {"a time before it", {{u"10:11:12", {}}, {u"4", {{0, u"a"}}}, {u"31/01/2024", {}}}, 40,
         "10:11:12 4 31/01/2024"},
        {"a date that does not exist", {{u"01/13/2024", {}}, {u"4", {{0, u"a"}}}, {u"31/01/2024", {}}}, 40,
         "01/13/2024 4 31/01/2024"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Written(Line(c.Words, c.Gap)), c.Expected) << c.Behaviour;

    // Offered under the engine's doubt, the digit stays.
    std::vector<TOcrWord> line = Line({{u"01/01/2024", {}}, {u"4", {}}, {u"31/01/2024", {}}}, 40);
    line[1].Symbols[0].Alternatives = {{u"4", 93}, {u"a", 20}};
    EXPECT_EQ(Written(line), "01/01/2024 4 31/01/2024");
    line[1].Symbols[0].Alternatives = {{u"4", 93}, {u"a", 44}};
    EXPECT_EQ(Written(line), "01/01/2024 a 31/01/2024");
}
