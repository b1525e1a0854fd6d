// The PDF declaration rule tables as data: scoring order, and the keyword
// lists of every kind pinned by count, entries and bytes, so that a keyword
// lost, added or altered in transcription fails here.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "classifier/ClassifierRules.h"

namespace {

// Summary of one declaration kind's rules. lists is a set of (term kind, words) pairs, so a
// keyword list repeated in several steps counts once, while the same words used once as List and
// once as All count as two lists.
struct KindData {
    std::set<std::pair<TTermKind, std::vector<std::string>>> lists;   // distinct [..] and all[..]
    // Counts every Found term met, repeats included.
    int founds = 0;
    // Texts of Tag steps; being a set, a tag written twice counts once.
    std::set<std::string> tags;
};

// Only List and All terms feed lists and only Found terms feed the count; every other term kind is
// passed over.
void Walk(const std::vector<TTerm>& terms, KindData& d) {
    for (const TTerm& t : terms) {
        if (t.Kind == TTermKind::List || t.Kind == TTermKind::All) d.lists.insert({t.Kind, t.Words});
        if (t.Kind == TTermKind::Found) ++d.founds;
    }
}

// Recurses through Then and Else, so keywords nested at any depth are counted. A step's Guard
// terms are read only when Guarded is set.
void Walk(const std::vector<TStep>& steps, KindData& d) {
    for (const TStep& s : steps) {
        Walk(s.Terms, d);
        if (s.Guarded) Walk(s.Guard.Terms, d);
        if (s.Op == TStepOp::Tag) d.tags.insert(s.Text);
        Walk(s.Then, d);
        Walk(s.Else, d);
    }
}

// out[r.Kind] creates the entry, so a kind with no keyword list still appears, and two rules of
// the same kind merge into one entry.
std::map<int, KindData> Collect() {
    std::map<int, KindData> out;
    for (const TKindRule& r : PdfDeclarationRules()) Walk(r.Steps, out[r.Kind]);
    return out;
}

// The expected kinds are 26 to 73 without 49, 57, 67 and 68, which is 44 kinds in ascending order.
// The vectors are compared whole, so a missing, extra or moved rule fails.
TEST(PdfDeclarationRules, ScoreTheDeclarationKindsInKindOrder) {
    std::vector<int> expected;
    for (int k = 26; k <= 73; ++k)
        if (k != 49 && k != 57 && k != 67 && k != 68) expected.push_back(k);
    std::vector<int> actual;
    for (const TKindRule& r : PdfDeclarationRules()) {
        actual.push_back(r.Kind);
        // No declaration rule may carry a Hook; the kind is printed to name the rule that does.
        EXPECT_EQ(r.Hook, nullptr) << int(r.Kind);
    }
    EXPECT_EQ(actual, expected);
}

TEST(PdfDeclarationRules, KeywordListsPerKind) {
    // kind, distinct lists ([..] and all[..]), entries, bytes of the entries
    // (Windows-1252, so an accent is one byte and a blank counts)
    struct Row {
        // lists counts distinct lists, entries the words in them, and bytes the sum of their
        // string sizes.
        int kind, lists, entries, bytes;
    };
    const Row rows[] = {
        {26, 3, 18, 147},   {27, 1, 10, 73},    {28, 3, 16, 121},   {29, 2, 12, 126},
        {30, 3, 19, 143},   {31, 3, 18, 151},   {32, 2, 13, 84},    {33, 7, 29, 218},
        {34, 7, 29, 230},   {35, 5, 22, 180},   {36, 7, 24, 197},   {37, 2, 11, 83},
        {38, 1, 10, 75},    {39, 1, 10, 87},    {40, 4, 23, 161},   {41, 16, 88, 767},
        {42, 4, 34, 285},   {43, 2, 14, 106},   {44, 2, 12, 91},    {45, 4, 34, 285},
        {46, 2, 12, 99},    {47, 17, 90, 1080}, {48, 26, 127, 1432}, {50, 2, 20, 151},
        {51, 2, 20, 143},   {52, 1, 10, 86},    {53, 2, 14, 103},   {54, 1, 10, 73},
        {55, 1, 10, 75},    {56, 1, 10, 80},    {58, 1, 10, 62},    {59, 1, 10, 71},
        {60, 1, 10, 80},    {61, 1, 10, 83},    {62, 1, 10, 75},    {63, 1, 10, 80},
        {64, 1, 10, 79},    {65, 1, 10, 77},    {66, 1, 10, 76},    {69, 1, 10, 90},
        {70, 1, 10, 141},   {71, 2, 18, 204},   {72, 2, 18, 199},   {73, 2, 18, 206},
    };
    const std::map<int, KindData> data = Collect();
    // The table's 44 rows against the collected kinds: a kind gained or lost stops the test here,
    // before the per-kind checks.
    ASSERT_EQ(data.size(), std::size(rows));
    int lists = 0, entries = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE("kind " + std::to_string(row.kind));
        ASSERT_TRUE(data.count(row.kind));
        const KindData& d = data.at(row.kind);
        int n = 0, bytes = 0;
        // w.size() counts bytes, not letters. A five-letter keyword with one accent is five bytes
        // in Windows-1252 but would be six in UTF-8.
        for (const auto& [kind, words] : d.lists)
            for (const std::string& w : words) {
                ++n;
                bytes += static_cast<int>(w.size());
            }
        EXPECT_EQ(static_cast<int>(d.lists.size()), row.lists);
        EXPECT_EQ(n, row.entries);
        EXPECT_EQ(bytes, row.bytes);
        // These totals add the table's own columns, not the collected data, so the two checks
        // below guard the table itself: a row edited without the matching totals fails.
        lists += row.lists;
        entries += row.entries;
    }
    EXPECT_EQ(lists, 151);
    EXPECT_EQ(entries, 933);
}

// Found terms exist only in kinds 26, 32 and 37, two in each, and tags only in 41, 42 and 45;
// every other collected kind must have none.
TEST(PdfDeclarationRules, PatternsAndSubKindTags) {
    const std::map<int, KindData> data = Collect();
    const std::map<int, int> founds = {{26, 2}, {32, 2}, {37, 2}};
    const std::map<int, std::set<std::string>> tags = {
        {41,
         {"GIA_ST_MINAS_GERAIS", "GIA_ST_RIO_DE_JANEIRO", "GIA_ST_RIO_GRANDE_DO_SUL", "GIA_ST_PARANA",
          "GIA_ST_SANTA_CATARINA", "GIA_ST_BAHIA", "GIA_ST_PERNAMBUCO", "GIA_ST_RIO_GRANDE_DO_NORTE"}},
        {42, {"DIPAM_GUARULHOS", "DIPAM_ITAQUAQUECETUBA"}},
        {45, {"DES_BARUERI", "DES_RONDONOPOLIS"}},
    };
    for (const auto& [kind, d] : data) {
        // The ternaries make 0 founds and an empty tag set the expectation for every kind not
        // listed above.
        EXPECT_EQ(d.founds, founds.count(kind) ? founds.at(kind) : 0) << kind;
        EXPECT_EQ(d.tags, tags.count(kind) ? tags.at(kind) : std::set<std::string>{}) << kind;
    }
}

TEST(PdfDeclarationRules, KeywordsKeepTheirBytes) {
    // Blanks at the ends, lower case, accents as single Windows-1252 bytes
    // and the pattern marker are kept as the forms print them.
    const std::map<int, KindData> data = Collect();
    // True when any list of the kind, List or All, holds exactly the word; data.at throws for a
    // kind that was not collected.
    auto has = [&](int kind, const std::string& word) {
        for (const auto& [k, words] : data.at(kind).lists)
            for (const std::string& w : words)
                if (w == word) return true;
        return false;
    };
    EXPECT_TRUE(has(46, " VAF"));
    EXPECT_TRUE(has(69, " DAI "));
    EXPECT_TRUE(has(69, "S\xC3O PAULO"));
    EXPECT_TRUE(has(41, "PARAN\xC1"));
    // The accented and the plain spelling are separate entries, and both must be kept.
    EXPECT_TRUE(has(41, "PARANA"));
    // The literal is split because a hex escape takes in every hex digit that follows it: written
    // as one string, the e after \xF5 would join the escape.
    EXPECT_TRUE(has(72, "EFD Contribui\xE7\xF5" "es"));
    // The doubled backslash is one backslash byte in the keyword.
    EXPECT_TRUE(has(73, "\\ega - ECD"));
    // The bar sits inside a single entry; it does not separate two entries.
    EXPECT_TRUE(has(47, "SAO LOURENCO DA SERRA|TATUI"));
    EXPECT_TRUE(has(29, "Contribuinte"));
}

}  // namespace
