/*
 * Pins the regular-expression dialect and calling rules of the wrapper in regex/WkRegExpr.h,
 * running the TRegExpr object and the free helpers on the same inputs so both paths stay in step.
 * Positions are 1-based and ExecNext resumes after the previous match. An unset group reads as
 * empty with position and length -1, and a group past the last one reads as empty. A pattern that
 * does not compile behaves as no match. The last test runs shared patterns on eight threads while
 * one thread clears the cache, and compares each result against a single-threaded run.
 */
#include "regex/WkRegExpr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// One dialect row. For a false row whole is empty, which pins that a failed Exec leaves group 0
// reading as empty.
struct Case {
    const char* pattern;
    std::string text;
    bool matches;
    std::string whole;   // group 0 when it matches
};

// Each row pins one rule of the dialect.
const std::vector<Case> kCases = {
    // \Z is the absolute end: a lazy group runs over the final CR LF.
    {"(.*?)\\Z", "abc\r\n", true, "abc\r\n"},
    {"c\\Z", "abc\r\n", false, ""},
    // "$" only at the very end, never before a final line break.
    {"abc$", "abc\r\n", false, ""},
    {"abc$", "xabc", true, "abc"},
    // "." takes CR and LF.
    {"a.b", "a\nb", true, "a\nb"},
    {"a..b", "a\r\nb", true, "a\r\nb"},
    // "^" only at the start unless (?m); then after CR, LF or CR LF.
    {"^X", "a\nX", false, ""},
    {"(?m)^X", "a\rX", true, "X"},
    {"(?m)^X", "a\nX", true, "X"},
    {"(?m)^X", "a\r\nX", true, "X"},
    {"(?m)a$", "a\r\nb", true, "a"},
    // Case-sensitive.
    {"abc", "ABC", false, ""},
    // \s: space, tab, LF, CR, FF; not VT, also inside classes.
    {"a\\sb", "a b", true, "a b"},
    {"a\\sb", "a\tb", true, "a\tb"},
    {"a\\sb", "a\fb", true, "a\fb"},
    {"a\\sb", "a\rb", true, "a\rb"},
    {"a\\sb", "a\vb", false, ""},
    {"a[\\s]b", "a\vb", false, ""},
    {"a[\\s]?b", "a\nb", true, "a\nb"},
    {"a\\Sb", "a\vb", true, "a\vb"},
    {"a[\\S]b", "a\vb", true, "a\vb"},
    {"a[\\S]b", "a b", false, ""},
    {"a[^\\s]b", "a\vb", true, "a\vb"},
    // \w and \d are ASCII only; \b sees accented letters as non-word.
    {"\\w", "\xE9", false, ""},
    {"\\w+", "\xE9_a1", true, "_a1"},
    {"\\d", "\xB9\xB2", false, ""},
    {"x\\b", "x\xE9", true, "x"},
    // A dash right after a class escape inside a class is literal.
    {"[^\\d-_=]+", "12-_=ab", true, "ab"},
    {"[\\w-]+", "a-b c", true, "a-b"},
    {"[\\s-]+", "x- -y", true, "- -"},
    {"[\\S-]+", "\v-a b", true, "\v-a"},
    // Unknown letter escapes are the letter; escaped symbols are literal.
    {"\\y\\q", "xyq", true, "yq"},
    {"\\h\\v\\R", "hvR", true, "hvR"},
    {"\\Q.\\E", "Q.E", true, "Q.E"},
    {"a\\.b", "axb a.b", true, "a.b"},
    {"[\\]]", "a]", true, "]"},
    {"[rn\\\\]+", "x\\rn", true, "\\rn"},
    // Known escapes keep their meaning.
    {"\\x41\\t", "A\t", true, "A\t"},
    // Classes of Windows-1252 bytes.
    {"[\xC0-\xFA]+", "a\xC0\xE9\xFA\xFB", true, "\xC0\xE9\xFA"},
    {"[c\xE7\xC7]", "a\xC7", true, "\xC7"},
    // Patterns that do not compile are no match.
    {"(abc", "abc", false, ""},
    {"[z-a]", "z", false, ""},
    {"abc\\", "abc\\", false, ""},
    {"(*UTF)a", "a", false, ""},
};

// Each row runs four ways: object Exec and Match(0), then ExecRegExpr and RegExprMatch with
// occurrence 0 and group 0. A row that does not compile, such as "(abc", must give false and empty
// on all four, and no exception may escape.
TEST(RegExpr, DialectTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("pattern ") + c.pattern);
        TRegExpr re(c.pattern);
        EXPECT_EQ(re.Exec(c.text), c.matches);
        EXPECT_EQ(re.Match(0), c.whole);
        EXPECT_EQ(ExecRegExpr(c.pattern, c.text), c.matches);
        EXPECT_EQ(RegExprMatch(c.pattern, c.text, 0, 0), c.whole);
    }
}

// Every byte value from 0 to 255 is tried alone against the anchored class, and exactly 0xC0
// through 0xFA must match. So both bounds are inclusive and 0xFB is out; streaming b names the
// failing byte.
TEST(RegExpr, AccentRangeCoversBytesC0ToFA) {
    TRegExpr re("^[\xC0-\xFA]$");
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(re.Exec(std::string(1, static_cast<char>(b))), b >= 0xC0 && b <= 0xFA) << b;
    }
}

TEST(RegExpr, NextMatchStartsAfterPreviousAndSkipsOneByteAfterEmpty) {
    TRegExpr re("a*");
    std::vector<std::pair<std::string, int>> got;
    // On "baac", the 1-based (text, position) pairs are: empty at 1 before the b, "aa" at 2, empty
    // at 4 right after the aa, and empty at 5 at the end. Each empty match moves the next search
    // on by one byte.
    for (bool ok = re.Exec("baac"); ok; ok = re.ExecNext()) got.emplace_back(re.Match(0), re.MatchPos(0));
    const std::vector<std::pair<std::string, int>> want = {{"", 1}, {"aa", 2}, {"", 4}, {"", 5}};
    EXPECT_EQ(got, want);
    EXPECT_FALSE(re.ExecNext());
    // Once ExecNext fails, the object reports -1, as it holds no match.
    EXPECT_EQ(re.SubExprMatchCount(), -1);

    // Occurrences of the free helper count the same way.
    EXPECT_EQ(RegExprMatch("a*", "baac", 1, 0), "aa");
    // RegExprMatch counts occurrences from 0 in the same order, so occurrence 3 is the empty match
    // at the end. The "\\d+" pair below shows that a missing occurrence also comes back as "", so
    // the two cases cannot be told apart.
    EXPECT_EQ(RegExprMatch("a*", "baac", 3, 0), "");
    EXPECT_EQ(RegExprMatch("\\d+", "1 22 333", 2, 0), "333");
    EXPECT_EQ(RegExprMatch("\\d+", "1 22 333", 3, 0), "");
    // Occurrence 1 of two digits in "12 34" is "34", and its group 2 is "4".
    EXPECT_EQ(RegExprMatch("(\\d)(\\d)", "12 34", 1, 2), "4");
    EXPECT_EQ(RegExprMatch("(\\d)", "12", 0, 5), "");
}

TEST(RegExpr, GroupsNumberedByOpeningParenthesisAndUnsetGroupsEmpty) {
    TRegExpr re("((a)(b))(c)");
    ASSERT_TRUE(re.Exec("xabc"));
    // Groups are numbered by opening parenthesis, so the outer (ab) is group 1 and c is group 4,
    // found at 1-based position 4 of "xabc".
    EXPECT_EQ(re.SubExprMatchCount(), 4);
    EXPECT_EQ(re.Match(1), "ab");
    EXPECT_EQ(re.Match(2), "a");
    EXPECT_EQ(re.Match(3), "b");
    EXPECT_EQ(re.Match(4), "c");
    EXPECT_EQ(re.MatchPos(4), 4);
    EXPECT_EQ(re.MatchLen(1), 2);
    EXPECT_EQ(re.Match(5), "");

    TRegExpr alt("(a)|(b)");
    ASSERT_TRUE(alt.Exec("b"));
    EXPECT_EQ(alt.SubExprMatchCount(), 2);
    EXPECT_EQ(alt.Match(1), "");
    EXPECT_EQ(alt.MatchPos(1), -1);
    EXPECT_EQ(alt.MatchLen(1), -1);
    EXPECT_EQ(alt.Match(2), "b");
    ASSERT_TRUE(alt.Exec("a"));
    // With only group 1 taking part, the count drops to 1. So SubExprMatchCount follows the
    // highest group that matched, not how many groups the pattern declares.
    EXPECT_EQ(alt.SubExprMatchCount(), 1);

    // A pattern joined from pieces: the groups of each piece follow on.
    const std::string digit = "[0-9oO\xB0l|TiI]";
    // Joining the pieces gives nine groups: 1, 3, 5, 7 and 9 are the digit runs with their
    // separators, and 2, 4, 6 and 8 are the optional separators inside them. On the sample, group
    // 6 is the "/" before the letter-O run, and group 8's class admits "-".
    const std::string cnpj = "(" + digit + "{2}(\\.|\\,| )?)(" + digit + "{3}(\\.|\\,| )?)(" + digit +
                             "{3}([^a-zA-Z0-9TiI]{1,2})?)(" + digit + "{4}([^a-eg-zA-Z0-9TiI])?)(" + digit + "{2})";
    TRegExpr joined(cnpj);
    ASSERT_TRUE(joined.Exec("CNPJ 12.345.678/OOO1-95 fim"));
    EXPECT_EQ(joined.Match(0), "12.345.678/OOO1-95");
    EXPECT_EQ(joined.Match(1), "12.");
    EXPECT_EQ(joined.Match(3), "345.");
    EXPECT_EQ(joined.Match(5), "678/");
    EXPECT_EQ(joined.Match(6), "/");
    EXPECT_EQ(joined.Match(7), "OOO1-");
    EXPECT_EQ(joined.Match(9), "95");
}

TEST(RegExpr, RunawayMatchIsNoMatchNotAnError) {
    const std::string text(40, 'a');
    // The alternatives overlap, so a failing match on forty a's can split the text in
    // exponentially many ways before the missing b or c shows. Both helpers must come back with
    // false and an empty string.
    EXPECT_FALSE(ExecRegExpr("^(a|a|aa)+[bc]", text));
    EXPECT_EQ(RegExprMatch("^(a|a|aa)+[bc]", text, 0, 0), "");
    // The same pattern still matches where it can.
    EXPECT_TRUE(ExecRegExpr("^(a|a|aa)+[bc]", "aaab"));
}

TEST(RegExpr, ReplaceAll) {
    struct R {
        const char* pattern;
        const char* text;
        const char* replacement;
        bool substitute;
        const char* result;
    };
    const R rows[] = {
        {"(COUNT\\s*)(\\()([^)]*)(\\))", "select COUNT (*), COUNT(x) from t", "CAST( $1 $2 $3 $4 as INTEGER )", true,
         "select CAST( COUNT  ( * ) as INTEGER ), CAST( COUNT ( x ) as INTEGER ) from t"},
        {"(a)(b)", "xaby", "$1", false, "x$1y"},
        {"(a)(b)", "xaby", "\\2\\1", true, "xbay"},
        {"(a)(b)", "xaby", "${2}$&$0", true, "xbababy"},
        {"(a)(b)", "xaby", "\\$1\\\\", true, "x$1\\y"},
        {"(a)(b)", "xaby", "[$9]", true, "x[]y"},
        {"(a)|(b)", "ab", "<$2>", true, "<><b>"},
        {"x*", "ab", "-", false, "-a-b-"},
        {"(123", "a(123", "z", false, "a(123"},
        {"\\d", "", "z", false, ""},
    };
    for (const R& r : rows) {
        SCOPED_TRACE(r.pattern);
        EXPECT_EQ(ReplaceRegExpr(r.pattern, r.text, r.replacement, r.substitute), r.result);
        TRegExpr re(r.pattern);
        EXPECT_EQ(re.Replace(r.text, r.replacement, r.substitute), r.result);
    }
}

TEST(RegExpr, SubstituteUsesCurrentMatch) {
    TRegExpr re("(\\d+)-(\\d+)");
    ASSERT_TRUE(re.Exec("a 12-34 b"));
    // Substitute expands the template against the groups of the last successful Exec, so it needs
    // one first.
    EXPECT_EQ(re.Substitute("$2/$1"), "34/12");
    EXPECT_EQ(re.InputString(), "a 12-34 b");
}

TEST(RegExpr, SharedPatternsGiveTheSameResultsOnManyThreads) {
    const std::string text = "NUMERO 12.345.678/0001-95 DATA 31/12/2020\r\nOUTRA LINHA 01/01/2021\r\n";
    const char* patterns[] = {"(\\d{2})/(\\d{2})/(\\d{4})", "(?m)^OUTRA(.*?)\\Z", "[^\\d-_=]+", "(foo"};
    std::vector<std::string> expected;
    for (const char* p : patterns)
        for (int k = 0; k < 3; ++k) expected.push_back(RegExprMatch(p, text, k, 1) + "|" + RegExprMatch(p, text, k, 0));

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Thread 0 clears the cache every tenth round while the others construct and
                // execute the same patterns. Clearing must not change any result seen beside it.
                if (t == 0 && round % 10 == 0) ClearRegExprCache();
                size_t idx = 0;
                for (const char* p : patterns) {
                    TRegExpr re(p);
                    bool ok = re.Exec(text);
                    for (int k = 0; k < 3; ++k) {
                        // Once an Exec or ExecNext fails, ok stays false, so the rest of that
                        // pattern's occurrences give "|" and ExecNext is not called again.
                        const std::string got = ok ? re.Match(1) + "|" + re.Match(0) : std::string("|");
                        if (got != expected[idx++]) ++failures;
                        ok = ok && re.ExecNext();
                    }
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // The date pattern must skip 678/0001 in the document number, so occurrence 0 is the date on
    // the first line and occurrence 1 the date on the second.
    EXPECT_EQ(expected[0], "31|31/12/2020");
    EXPECT_EQ(expected[1], "01|01/01/2021");
}

}  // namespace
