/*
 * Pins the Delphi-style text helpers on Windows-1252 bytes: case mapping and comparison, 1-based
 * Copy, Pos, Delete and Insert, and trimming. It also covers StringReplace flags, integer and
 * float conversion with a comma as decimal separator, a Format subset, and conversion to and from
 * UTF-8 and UTF-16. TStringList is tested for splitting, sorting, name=value access, delimited
 * text and file round trips.
 */
#include "KivText.h"
#include "KivTypes.h"
#include "TestTempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(TextCase, Windows1252TableBothWays) {
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const unsigned char up = static_cast<unsigned char>(AnsiUpperChar(ch));
        int expected = c;
        // In the expected upper case, ASCII letters and bytes 0xE0..0xFE except 0xF7 move down by
        // 32, and four more bytes map to their listed partners; every other byte maps to itself.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) expected = c - 32;
        if (c == 0x9A) expected = 0x8A;
        if (c == 0x9C) expected = 0x8C;
        if (c == 0x9E) expected = 0x8E;
        if (c == 0xFF) expected = 0x9F;
        EXPECT_EQ(up, expected) << "byte " << c;
        // Lowering is checked only where upper casing changed the byte, since those pairs must map
        // back exactly.
        if (expected != c) {
            EXPECT_EQ(static_cast<unsigned char>(AnsiLowerChar(static_cast<char>(up))), c);
        }
    }
    // The signs ÷, µ and ß stay as they are, while ÿ moves to Ÿ.
    EXPECT_EQ(AnsiUpperCase("ação ÿ÷µß"), "AÇÃO Ÿ÷µß");
    EXPECT_EQ(AnsiLowerCase("AÇÃO ŠŒŽ×"), "ação šœž×");
    EXPECT_EQ(UpperCase("ação"), "AçãO");
    EXPECT_EQ(LowerCase("AÇÃO"), "aÇÃo");
}

TEST(TextCase, Comparisons) {
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("abc", "abd"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    // CompareText folds ASCII only, so ç and Ç differ; AnsiCompareText below folds accented
    // letters too but still tells a from á.
    EXPECT_NE(CompareText("ç", "Ç"), 0);
    EXPECT_TRUE(SameText("Vantor", "VANTOR"));
    EXPECT_EQ(AnsiCompareText("ÇÃO", "ção"), 0);
    EXPECT_NE(AnsiCompareText("a", "á"), 0);
    // Accented letters sort beside their plain letter, not after "z".
    EXPECT_LT(AnsiCompareText("ábaco", "b"), 0);
    EXPECT_GT(AnsiCompareText("b", "ábaco"), 0);
}

TEST(TextCopyPos, DelphiClamping) {
    struct Case { const char* s; int index, count; const char* expected; };
    // An index below 1 counts as 1 without shortening the count. An index past the end, or a count
    // of 0 or less, gives "". A huge count reads to the end without overflow.
    const Case cases[] = {
        {"abcdef", 1, 3, "abc"}, {"abcdef", 0, 3, "abc"}, {"abcdef", -5, 2, "ab"},
        {"abcdef", 4, 100, "def"}, {"abcdef", 6, 1, "f"}, {"abcdef", 7, 1, ""},
        {"abcdef", 2, 0, ""}, {"abcdef", 2, -1, ""}, {"", 1, 1, ""},
        {"abcdef", 2, 2147483647, "bcdef"},
    };
    for (const auto& c : cases) EXPECT_EQ(Copy(c.s, c.index, c.count), c.expected) << c.s << " " << c.index << " " << c.count;

    // Positions are 1-based and 0 means not found; an empty needle, or one longer than the text,
    // is never found.
    EXPECT_EQ(Pos("cd", "abcdcd"), 3);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(Pos("abcd", "abc"), 0);
    // PosEx searches from a 1-based start, so from 4 it finds the "cd" at 5; a start of 0 or past
    // the end gives 0.
    EXPECT_EQ(PosEx("cd", "abcdcd", 4), 5);
    EXPECT_EQ(PosEx("cd", "abcdcd", 0), 0);
    EXPECT_EQ(PosEx("cd", "abcdcd", 7), 0);

    EXPECT_EQ(Delete("abcdef", 2, 2), "adef");
    // Unlike Copy, Delete does nothing at index 0; Insert at 0 prepends, and past the end it
    // appends.
    EXPECT_EQ(Delete("abcdef", 0, 2), "abcdef");
    EXPECT_EQ(Delete("abcdef", 5, 99), "abcd");
    EXPECT_EQ(Insert("XY", "abc", 2), "aXYbc");
    EXPECT_EQ(Insert("XY", "abc", 0), "XYabc");
    EXPECT_EQ(Insert("XY", "abc", 99), "abcXY");
    EXPECT_EQ(StringOfChar('0', 3), "000");
    EXPECT_EQ(StringOfChar('0', -1), "");
}

TEST(TextTrim, BytesUpToSpace) {
    // The literal's own \x00 ends it as a C string, so the explicit one-character string is what
    // puts a real NUL at the end.
    const std::string s = std::string("\x01\t \r\n") + "a b" + "\x1F \x00" + std::string(1, '\0');
    EXPECT_EQ(Trim(s), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim("\xA0" "a"), "\xA0" "a");   // no-break space is not trimmed
    EXPECT_EQ(Trim("   "), "");
}

TEST(TextReplace, Flags) {
    EXPECT_EQ(StringReplace("a.b.c", ".", "", rfReplaceAll), "abc");
    EXPECT_EQ(StringReplace("a.b.c", ".", "-", rfNone), "a-b.c");
    // rfIgnoreCase folds accented letters too, so "ção" matches "ÇÃO".
    EXPECT_EQ(StringReplace("Ação AÇÃO", "ção", "x", rfReplaceAll | rfIgnoreCase), "Ax Ax");
    EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
}

TEST(TextIntegers, StrToIntDefTable) {
    struct Case { const char* s; int expected; };
    constexpr int D = 777;   // the default: the text is not an integer
    // Only the 32-bit range with one sign is accepted. Leading spaces are skipped, but tabs and
    // trailing blanks are not. Hex needs $ or 0x; $FFFFFFFF wraps to -1, and nine hex digits give
    // the default.
    const Case cases[] = {
        {"0", 0}, {"123", 123}, {"-123", -123}, {"+7", 7}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", D}, {"-2147483649", D}, {"99999999999", D},
        {"", D}, {"-", D}, {"+", D}, {"1 ", D}, {" ", D}, {"- 1", D}, {"\t1", D},
        {" 1", 1}, {"  -12", -12}, {" +7", 7}, {" $1F", 31},   // leading blanks are skipped, as Val does
        {"1a", D}, {"1.0", D}, {"1,0", D}, {"--1", D},
        {"$1F", 31}, {"0x1F", 31}, {"0X1f", 31}, {"-$10", -16}, {"$FFFFFFFF", -1}, {"$", D}, {"0x", D},
        {"$100000000", D}, {"1F", D},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.s, D), c.expected) << '"' << c.s << '"';
    EXPECT_EQ(StrToIntDef("abc", 42), 42);
    EXPECT_THROW(StrToInt("12x"), EConvertError);
    EXPECT_EQ(StrToInt64Def("9223372036854775807", 0), INT64_MAX);
    EXPECT_EQ(StrToInt64Def("9223372036854775808", 5), 5);
    EXPECT_EQ(StrToInt64Def("-9223372036854775808", 0), INT64_MIN);
    EXPECT_EQ(StrToInt64Def(" 42", 0), 42);
    EXPECT_EQ(StrToInt(" 42"), 42);
    EXPECT_EQ(IntToStr(-42), "-42");
}

TEST(TextFloats, FloatToStrFifteenDigits) {
    struct Case { double v; const char* expected; };
    // Output keeps fifteen significant digits: 1/3 shows fifteen threes, 2/3 ends in 7, and 0.1 +
    // 0.2 prints 0,3. Sixteen integer digits, or a value below 0.0001, switch to E notation.
    const Case cases[] = {
        {0.0, "0"}, {-0.0, "0"}, {1.0, "1"}, {-2.5, "-2,5"}, {2.345, "2,345"}, {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"}, {2.0 / 3, "0,666666666666667"},
        {123456789012345.0, "123456789012345"}, {1234567890123456.0, "1,23456789012346E15"},
        {1e20, "1E20"}, {0.0001, "0,0001"}, {0.00001, "1E-5"}, {0.000012345, "1,2345E-5"},
        {2.345 + 0.005 + 0.0001, "2,3501"}, {100.0, "100"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.expected) << c.v;
    EXPECT_EQ(FloatToStr(2.5, '.'), "2.5");

    double v = 0;
    EXPECT_TRUE(TryStrToFloat("2,35", v));
    EXPECT_DOUBLE_EQ(v, 2.35);
    EXPECT_TRUE(TryStrToFloat(" -1,5E2 ", v));
    EXPECT_DOUBLE_EQ(v, -150);
    EXPECT_TRUE(TryStrToFloat("7", v));
    EXPECT_DOUBLE_EQ(v, 7);
    EXPECT_TRUE(TryStrToFloat("2.5", v, '.'));
    // With the default comma, a dot, a thousands separator, a bare exponent marker, a lone comma
    // or two commas is rejected; surrounding spaces are accepted above.
    for (const char* bad : {"", "2.35", "1.000,5", "abc", "1e", ",", "1,2,3"})
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    EXPECT_THROW(StrToFloat("x"), EConvertError);
}

TEST(TextFormat, DelphiSubset) {
    EXPECT_EQ(Format("%s=%d", {"a", 5}), "a=5");
    EXPECT_EQ(Format("%.4d", {12}), "0012");
    EXPECT_EQ(Format("%.4d", {-12}), "-0012");
    EXPECT_EQ(Format("%5d|%-5d|", {42, 42}), "   42|42   |");
    EXPECT_EQ(Format("%x %.4x", {255, 10}), "FF 000A");
    EXPECT_EQ(Format("%x", {-1}), "FFFFFFFF");
    EXPECT_EQ(Format("%u", {7u}), "7");
    // 2.675 rounds up to 2,68, and -0.001 rounds to 0,00 without a minus sign; %f with no
    // precision gives two decimals.
    EXPECT_EQ(Format("%.2f", {2.675}), "2,68");
    EXPECT_EQ(Format("%.2f", {-0.001}), "0,00");
    EXPECT_EQ(Format("%f", {1.0}), "1,00");
    EXPECT_EQ(Format("%.0f", {2.5}), "3");
    // %n groups thousands with dots, %m puts the currency sign after the minus, and %e prints
    // fifteen digits with a signed three-digit exponent.
    EXPECT_EQ(Format("%n", {1234567.891}), "1.234.567,89");
    EXPECT_EQ(Format("%m", {-1234.5}), "-R$ 1.234,50");
    EXPECT_EQ(Format("%g", {0.5}), "0,5");
    EXPECT_EQ(Format("%e", {1234.5}), "1,23450000000000E+003");
    EXPECT_EQ(Format("%.3s|%6s", {"abcdef", "ab"}), "abc|    ab");
    EXPECT_EQ(Format("100%%", {}), "100%");
    // %1:s takes its argument by index. Each * takes the width or precision from the next
    // argument, so 4 and 7 print 7 in four columns, and precision 1 rounds 2.25 to 2,3.
    EXPECT_EQ(Format("%1:s %0:s", {"a", "b"}), "b a");
    EXPECT_EQ(Format("%*d|%-*d|%.*f", {4, 7, 3, 8, 1, 2.25}), "   7|8  |2,3");
    EXPECT_EQ(Format("%s", {std::string("Ç")}), "Ç");
    // A type that does not fit the conversion, too few arguments or an unknown conversion letter
    // throws EConvertError.
    EXPECT_THROW(Format("%d", {1.5}), EConvertError);
    EXPECT_THROW(Format("%s", {1}), EConvertError);
    EXPECT_THROW(Format("%f", {1}), EConvertError);
    EXPECT_THROW(Format("%d %d", {1}), EConvertError);
    EXPECT_THROW(Format("%q", {1}), EConvertError);
}

TEST(TextCodePages, Windows1252RoundTrip) {
    for (int c = 0; c < 256; ++c) {
        const std::string one(1, static_cast<char>(c));
        const std::string utf8 = AnsiToUtf8(one);
        ASSERT_TRUE(IsValidUtf8(utf8)) << c;
        EXPECT_EQ(Utf8ToAnsi(utf8), one) << c;
        EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(one)), one) << c;
        EXPECT_EQ(UnicodeToAnsiChar(AnsiCharToUnicode(static_cast<unsigned char>(c))), c);
    }
    EXPECT_EQ(AnsiToUtf8("€ç"), "\xE2\x82\xAC\xC3\xA7");
    EXPECT_EQ(AnsiCharToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(AnsiCharToUnicode(0x9F), U'\u0178');
    EXPECT_EQ(AnsiCharToUnicode(0x8D), U'\u008D');
    EXPECT_EQ(AnsiCharToUnicode(0x96), U'\u2013');
    EXPECT_EQ(UnicodeToAnsiChar(0x0100), -1);
    EXPECT_EQ(UnicodeToAnsiChar(0x0080), -1);   // C1 control with a Windows-1252 character of its own
    EXPECT_EQ(AnsiToUtf16("\x80"), u"\u20AC");
}

TEST(TextCodePages, StrictUtf8) {
    // Characters with no Windows-1252 form become '?'.
    EXPECT_EQ(Utf8ToAnsi("a\xC4\x80" "b\xF0\x9F\x98\x80"), "a?b?");
    EXPECT_EQ(Utf16ToAnsi(u"a\u0100\U0001F600"), "a??");
    EXPECT_EQ(Utf16ToAnsi(std::u16string(1, char16_t(0xD800)) + u"x"), "?x");
    // Each entry breaks a UTF-8 rule: stray or missing continuation bytes, overlong forms,
    // surrogates, values past the Unicode range, or lead bytes UTF-8 never uses.
    const char* invalid[] = {
        "\x80", "\xC3", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\xC3\x28", "\xE2\x82", "\xFF",
    };
    for (const char* s : invalid) {
        const std::string text = std::string("ok") + s;
        EXPECT_FALSE(IsValidUtf8(text)) << text;
        // Even behind the valid "ok", one bad sequence makes Utf8ToAnsi return an empty string.
        EXPECT_EQ(Utf8ToAnsi(text), "");
        EXPECT_EQ(Utf8OrAnsiToAnsi(text), text);   // not UTF-8: kept as it stands
    }
    EXPECT_EQ(Utf8OrAnsiToAnsi("a\xC3\xA7\xC3\xA3o"), "a\xE7\xE3o");
    EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF"));
    EXPECT_TRUE(IsValidUtf8("\xED\x9F\xBF"));
    EXPECT_TRUE(IsValidUtf8(""));
}

TEST(TextStringList, TextSplitsAndJoins) {
    struct Case { const char* text; std::vector<std::string> lines; };
    // CR, LF and CRLF each end a line, so LF followed by CR is two breaks; a final break adds no
    // empty line.
    const Case cases[] = {
        {"", {}}, {"a", {"a"}}, {"a\r\n", {"a"}}, {"a\r\nb", {"a", "b"}}, {"a\nb\rc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}}, {"a\r\n\r\n", {"a", ""}}, {"\r\n", {""}}, {"\n\n", {"", ""}},
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetText(c.text);
        EXPECT_EQ(l.Items(), c.lines) << c.text;
    }
    TStringList l;
    l.Add("x");
    l.Add("");
    // Text() writes CRLF after every line, the last one included.
    EXPECT_EQ(l.Text(), "x\r\n\r\n");
    EXPECT_EQ(TStringList().Text(), "");
}

TEST(TextStringList, SortedDuplicatesFindIndexOf) {
    TStringList l;
    l.SetSorted(true);
    l.Add("banana");
    l.Add("Ábaco");
    l.Add("abacaxi");
    // Sorting follows AnsiCompareText, so Ábaco falls between abacaxi and banana.
    EXPECT_EQ(l.Add("BANANA"), 2);   // dupIgnore: the existing index
    EXPECT_EQ(l.Items(), (std::vector<std::string>{"abacaxi", "Ábaco", "banana"}));
    int index = -1;
    EXPECT_TRUE(l.Find("ÁBACO", index));
    EXPECT_EQ(index, 1);
    // On a miss, Find returns false and sets index to the insertion point, here just before
    // banana.
    EXPECT_FALSE(l.Find("b", index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(l.IndexOf("Banana"), 2);
    EXPECT_EQ(l.IndexOf("zz"), -1);
    // A sorted list refuses insert and put at a given position.
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
    EXPECT_THROW(l.Put(0, "x"), EStringListError);

    l.Duplicates = dupError;
    EXPECT_THROW(l.Add("banana"), EStringListError);
    l.Duplicates = dupAccept;
    l.Add("banana");
    EXPECT_EQ(l.Count(), 4);
    EXPECT_TRUE(l.Find("banana", index));
    EXPECT_EQ(index, 2);   // the first of equal items

    TStringList cs;
    cs.CaseSensitive = true;
    cs.Add("a");
    cs.Add("A");
    EXPECT_EQ(cs.IndexOf("A"), 1);
    EXPECT_THROW(cs[2], EStringListError);
    EXPECT_THROW(cs.Delete(-1), EStringListError);
}

TEST(TextStringList, NameValue) {
    TStringList l;
    l.SetText("CNPJ=123\r\nnome=Ana=B\r\nsem valor\r\n=x");
    // Names split at the first =, and lookups ignore case; a line with no = has no name.
    EXPECT_EQ(l.Values("cnpj"), "123");
    EXPECT_EQ(l.Values("NOME"), "Ana=B");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    EXPECT_EQ(l.IndexOfName("sem valor"), -1);
    EXPECT_EQ(l.Values(""), "x");
    // SetValue appends a missing name, rewrites a found line with the caller's spelling, and
    // deletes the line when the value is empty.
    l.SetValue("novo", "1");
    EXPECT_EQ(l[4], "novo=1");
    l.SetValue("Cnpj", "9");
    EXPECT_EQ(l[0], "Cnpj=9");
    l.SetValue("CNPJ", "");
    EXPECT_EQ(l.IndexOfName("cnpj"), -1);
    EXPECT_EQ(l.Count(), 4);
}

TEST(TextStringList, DelimitedText) {
    struct Case { const char* text; std::vector<std::string> items; };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}}, {"a b,c", {"a", "b", "c"}}, {"\"a b\",c", {"a b", "c"}},
        {"\"a\"\"b\",", {"a\"b", ""}}, {"a,,b", {"a", "", "b"}}, {"  a , b ", {"a", "b"}}, {"", {}},
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetCommaText(c.text);
        EXPECT_EQ(l.Items(), c.items) << c.text;
    }
    TStringList l;
    for (const char* s : {"a", "b c", "d\"e", "", "f,g"}) l.Add(s);
    // Items with a space, quote or comma are quoted, and an empty item writes nothing between its
    // commas.
    EXPECT_EQ(l.CommaText(), "a,\"b c\",\"d\"\"e\",,\"f,g\"");
    TStringList back;
    back.SetCommaText(l.CommaText());
    EXPECT_EQ(back.Items(), l.Items());

    TStringList strict;
    strict.StrictDelimiter = true;
    strict.Delimiter = ';';
    strict.SetDelimitedText("a b; c;");
    // With StrictDelimiter only the delimiter splits, so spaces stay and the trailing semicolon
    // adds an empty item.
    EXPECT_EQ(strict.Items(), (std::vector<std::string>{"a b", " c", ""}));
}

TEST(TextStringList, FilesKeepBytes) {
    TTestTempDir tmp;
    const std::string dir = tmp.Path();
    const std::string file = dir + "/l.txt";
    TStringList l;
    l.Add("Ação €");
    l.Add("b");
    // Bytes are saved as given, each line ending in CRLF, in a file only its owner can read and
    // write.
    l.SaveToFile(file);
    TStringList r;
    r.LoadFromFile(file);
    EXPECT_EQ(r.Items(), l.Items());
    std::ifstream in(file, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(raw, "Ação €\r\nb\r\n");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_THROW(r.LoadFromFile(dir + "/missing.txt"), EFOpenError);
    EXPECT_THROW(l.SaveToFile(dir + "/no/such/dir.txt"), EFCreateError);
}
