// The SELECT rewrites of TWkDataSet and the session globals.
#include <gtest/gtest.h>

#include "KivDatabase.h"
#include "WkDataSet.h"
#include "WkSQLGlobals.h"

namespace {

// The sort list is given as the grid hands it: table-qualified items separated by ';'. The rewrite
// puts the FROM clause's alias in place of the table name and joins the items with ", ". It
// replaces an ORDER BY only when that clause is written with single blanks, and appends one
// otherwise. An empty list leaves the text as it is.
TEST(WkDataSetRewrite, OrderedSelectText) {
    struct Case { const char* select; const char* order; const char* expect; };
    const Case cases[] = {
        {"select * from CLIENTE C where C.ID > 0", "CLIENTE.NOME;CLIENTE.ID DESC",
         "select * from CLIENTE C where C.ID > 0 order by C.NOME, C.ID DESC"},
        {"select C.ID, C.NOME from CLIENTE C where C.ATIVO = 1", "CLIENTE.NOME DESC",
         "select C.ID, C.NOME from CLIENTE C where C.ATIVO = 1 order by C.NOME DESC"},
        // the word after the table is a keyword: no alias
        {"select * from CLIENTE where ATIVO = 1", "CLIENTE.NOME DESC",
         "select * from CLIENTE where ATIVO = 1 order by CLIENTE.NOME DESC"},
        {"select * from CLIENTE C order by C.ID ", "CLIENTE.NOME", "select * from CLIENTE C order by C.NOME"},
        // an ORDER BY not written with one blank is not seen
        {"select * from CLIENTE C order  by C.ID", "CLIENTE.NOME",
         "select * from CLIENTE C order  by C.ID order by C.NOME"},
        {"select * from CLIENTE C order\nby C.ID", "CLIENTE.NOME",
         "select * from CLIENTE C order\nby C.ID order by C.NOME"},
        // a table name that ends a line is not found
        {"select *\nfrom CLIENTE\nwhere X = 1", "CLIENTE.NOME", "select *\nfrom CLIENTE\nwhere X = 1 order by CLIENTE.NOME"},
        {"select ID, NOME from CLIENTE C", "2 DESC", "select ID, NOME from CLIENTE C order by 2 DESC"},
        // a field's origin as the grid gives it
        {"select * from CLIENTE C", "\"CLIENTE\".\"NOME\" ASC", "select * from CLIENTE C order by C.NOME ASC"},
        {"select * from \"CLIENTE\" C", "CLIENTE.NOME", "select * from \"CLIENTE\" C order by C.NOME"},
        {"select * from CLIENTE C", "", "select * from CLIENTE C"},
    };
    for (const auto& c : cases) {
        TWkDataSet ds;
        ds.SetSelectSQL(c.select);
        ds.SetOrderByFields(c.order);
        // All cases share one test, so the streamed select and sort name the case that fails.
        EXPECT_EQ(ds.BuildOrderedSelectSQL(), c.expect) << c.select << " / " << c.order;
    }
}

// Every count(...) is wrapped in CAST( ... as INTEGER ), with blanks put around its parentheses.
// An upper-case CAST( directly around the count leaves it alone, as in the third case. The
// lower-case cast in the fourth case does not, so that count is wrapped again.
TEST(WkDataSetRewrite, CountsCastToInteger) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"select count(*) from FILES", "select CAST( count ( * ) as INTEGER ) from FILES"},
        {"select COUNT (ID) from F", "select CAST( COUNT  ( ID ) as INTEGER ) from F"},
        {"select CAST(count(*) as INTEGER) from F", "select CAST(count(*) as INTEGER) from F"},
        // one cast and one not: both are wrapped
        {"select cast(count(*) as integer), count(ID) from F",
         "select cast(CAST( count ( * ) as INTEGER ) as integer), CAST( count ( ID ) as INTEGER ) from F"},
        // the argument is cut at its first closing parenthesis
        {"select count(coalesce(A,B)) from F", "select CAST( count ( coalesce(A,B ) as INTEGER )) from F"},
        {"select ID from F", "select ID from F"},
    };
    for (const auto& c : cases) EXPECT_EQ(CastCountToInteger(c.in), c.out) << c.in;
    // HasUncastCount tells whether a rewrite is needed. A CAST with a blank before its parenthesis
    // still counts as a cast here.
    EXPECT_TRUE(HasUncastCount("select count(*) from F"));
    EXPECT_FALSE(HasUncastCount("select CAST (count(*) as integer) from F"));
}

// Keyword matching ignores case, as "Suspend" shows. A plain identifier is one bare or quoted
// word, never a dotted name or a keyword. AliasPartOf and FieldPartOf split a sort item at its dot
// and drop the quotes. Without a dot, the alias is empty and the whole item is the field part.
TEST(WkDataSetRewrite, WordRoutines) {
    EXPECT_TRUE(IsSqlKeyword("where"));
    EXPECT_TRUE(IsSqlKeyword("Suspend"));
    EXPECT_FALSE(IsSqlKeyword("CLIENTE"));
    EXPECT_TRUE(IsPlainIdentifier("C_1"));
    EXPECT_TRUE(IsPlainIdentifier("\"C\""));
    EXPECT_FALSE(IsPlainIdentifier("C.ID"));
    EXPECT_FALSE(IsPlainIdentifier("join"));
    EXPECT_EQ(AliasPartOf("\"T\".\"F\" DESC"), "T");
    EXPECT_EQ(AliasPartOf("F DESC"), "");
    EXPECT_EQ(FieldPartOf("\"T\".\"F\" DESC"), "F DESC");
    EXPECT_EQ(FieldPartOf("F"), "F");
}

// Naming sets the table name only the first time, and not while Loading is set. A data set
// registers with the globals it is given, moves when given others, and leaves on destruction, so g
// counts 0 after the block.
TEST(WkDataSetRewrite, NamingSetsTableNameAndGlobalsTrackDataSets) {
    TWkSQLGlobals g;
    {
        TWkDataSet a;
        a.SetName("CLIENTE");
        EXPECT_EQ(a.TableName(), "CLIENTE");
        a.SetName("OUTRO");
        EXPECT_EQ(a.TableName(), "CLIENTE");
        TWkDataSet b;
        b.Loading = true;
        b.SetName("X");
        EXPECT_EQ(b.TableName(), "");
        a.SetSQLGlobals(&g);
        b.SetSQLGlobals(&g);
        EXPECT_EQ(g.DataSetCount(), 2);
        TWkSQLGlobals h;
        b.SetSQLGlobals(&h);
        EXPECT_EQ(g.DataSetCount(), 1);
        EXPECT_EQ(h.DataSetCount(), 1);
    }
    EXPECT_EQ(g.DataSetCount(), 0);
}

// The broadcast is a static hook, so it is cleared at the end to keep later tests from calling the
// lambda. SetMascara does not notify. Each date setter notifies even when the date stays as it
// was: three SetData, two SetMes, one SetDia and one SetAno make 7.
TEST(DataAtual, PartsCaptionAndNotifications) {
    int notified = 0;
    TWkSQLGlobals::DateChangedBroadcast() = [&] { ++notified; };
    TWkSQLGlobals g;
    TDataAtual& d = g.DataAtual();
    EXPECT_EQ(d.Data(), Date());
    EXPECT_EQ(d.Mascara(), "dd/mm/yyyy");
    d.SetData(EncodeDate(2024, 1, 31));
    EXPECT_EQ(g.CaptionSuffix(), " - (31/01/2024)");
    d.SetMes(2);   // 31/02 is no date: unchanged, still notified
    EXPECT_EQ(d.Data(), EncodeDate(2024, 1, 31));
    // 31/01/2024 becomes 29/01, then SetMes(2) gives 29/02/2024, since 2024 is a leap year.
    // SetAno(2023) is then refused.
    d.SetDia(29);
    d.SetMes(2);
    d.SetAno(2023);   // 29/02/2023 is no date either
    EXPECT_EQ(d.Data(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(d.Dia(), 29);
    EXPECT_EQ(d.Ano(), 2024);
    d.SetMascara("mm/yyyy");
    // A zero date empties the suffix. Any other date gives " - (" plus the date in the current
    // mask plus ")".
    d.SetData(0);
    EXPECT_EQ(g.CaptionSuffix(), "");
    d.SetData(EncodeDate(2024, 3, 1));
    EXPECT_EQ(g.CaptionSuffix(), " - (03/2024)");
    EXPECT_EQ(notified, 7);
    TWkSQLGlobals::DateChangedBroadcast() = nullptr;
}

}  // namespace
