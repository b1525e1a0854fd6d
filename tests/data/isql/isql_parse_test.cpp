/*
 * Checks the ISQL text helpers against tables of statements and the results each one should give.
 * ClassifyIsqlCommand maps a statement to a command kind, argument, on/off switch and dialect.
 * GetDdlObjectType sets the DDL action and object type. ParseCreateDatabase and ParseConnect pull
 * out the file or database and its parameters, and return false on malformed text. Each row runs
 * under SCOPED_TRACE with its statement, so a failed expectation names the row that caused it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isql/WkIsqlText.h"

namespace {

using C = TIsqlCommand;

// One expected classification. Rows that carry no argument or dialect expect "" and 0, and their
// switch stays true.
struct ClassifyCase {
    const char* statement;
    TIsqlCommand command;
    const char* argument;
    bool on;
    int dialect;
};

// Leading blanks and letter case do not matter ("  quit", "EDIT"), and short keywords are accepted
// ("IN", "set auto"). The input argument is trimmed, so "IN  x.sql " gives "x.sql", while the
// names argument is upper-cased. "set stats maybe" still expects true, and only "off" gives false.
// SET statements that are not runner commands, such as "set transaction" and "set generator", are
// classified as Sql.
const ClassifyCase kClassify[] = {
    {"show tables", C::Ignored, "", true, 0},
    {"  quit", C::Ignored, "", true, 0},
    {"EDIT", C::Ignored, "", true, 0},
    {"input /tmp/Scripts/Upgrade.sql", C::Input, "/tmp/Scripts/Upgrade.sql", true, 0},
    {"IN  x.sql ", C::Input, "x.sql", true, 0},
    {"output Result.txt", C::Output, "Result.txt", true, 0},
    {"set count on", C::SetCount, "", true, 0},
    {"SET ECHO OFF", C::SetEcho, "", false, 0},
    {"set list", C::SetList, "", true, 0},
    {"set plan off", C::SetPlan, "", false, 0},
    {"set stats maybe", C::SetStats, "", true, 0},
    {"set time off", C::SetTime, "", false, 0},
    {"set names win1252", C::SetNames, "WIN1252", true, 0},
    {"set sql dialect 1", C::SetSqlDialect, "", true, 1},
    {"set autoddl off", C::SetAutoDDL, "", false, 0},
    {"set auto off", C::SetAutoDDL, "", false, 0},
    {"SET AUTODDL ON", C::SetAutoDDL, "", true, 0},
    {"insert into T values (1)", C::Sql, "", true, 0},
    {"set transaction read committed", C::Sql, "", true, 0},
    {"set generator G to 5", C::Sql, "", true, 0},
    {"execute procedure P", C::Sql, "", true, 0},
};

TEST(IsqlClassify, CommandKinds) {
    for (const auto& c : kClassify) {
        SCOPED_TRACE(c.statement);
        const TIsqlClassified r = WkIsql::ClassifyIsqlCommand(c.statement);
        EXPECT_EQ(r.Command, c.command);
        EXPECT_EQ(r.Argument, c.argument);
        EXPECT_EQ(r.Switch, c.on);
        EXPECT_EQ(r.Dialect, c.dialect);
    }
}

// A dialect word that is not a number raises the conversion error instead of coming back as
// Dialect 0.
TEST(IsqlClassify, DialectThatIsNoNumberRaisesConversionError) {
    EXPECT_THROW(WkIsql::ClassifyIsqlCommand("set sql dialect three"), EConvertError);
}

TEST(IsqlParse, DdlObjectTypes) {
    const struct {
        const char* statement;
        TSQLEvent action;
        TSQLSubEvent object;
    } cases[] = {
        {"create table FILES (ID integer)", seCreate, ssTable},
        {"CREATE VIEW V as select 1 from T", seCreate, ssView},
        {"drop procedure P", seDrop, ssProcedure},
        {"alter domain D set default 0", seAlter, ssDomain},
        {"create trigger TG_FILES for FILES\r\nactive before insert", seCreate, ssTrigger},
        {"create generator GEN_FILES_ID", seCreate, ssGenerator},
        {"create exception E 'x'", seCreate, ssException},
        {"create role R", seCreate, ssRole},
        {"drop external function F", seDrop, ssExternal},
        {"create filter F", seCreate, ssFilter},
        {"create descending index IDX_ID_FILES on FILES (ID)", seCreate, ssNone},
        {"alter\r\ntable FILES add X integer", seAlter, ssNone},
        {"declare external function F", seOther, ssNone},
        {"recreate table T (A integer)", seOther, ssNone},
    };
    // An index and "alter" followed by a line break before "table" give ssNone, while "declare"
    // and "recreate" give seOther.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        // Both outputs are seeded with values that no row expects, so a row expecting seOther or
        // ssNone proves the call wrote them.
        TSQLEvent action = seOther;
        TSQLSubEvent object = ssDialect3;
        WkIsql::GetDdlObjectType(c.statement, action, object);
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(object, c.object);
    }
}

// The expected params keep everything after the file name, with double quotes turned into single
// ones. The apostrophe inside 'it's.fdb' is dropped from the file name. An unclosed quote or a
// missing name returns false.
TEST(IsqlParse, CreateDatabase) {
    const struct {
        const char* statement;
        bool ok;
        const char* file;
        const char* params;
    } cases[] = {
        {"CREATE DATABASE 'localhost/3050:/tmp/a b/DATA.FDB' USER \"SYSDBA\" PASSWORD \"x\" PAGE_SIZE 4096", true,
         "localhost/3050:/tmp/a b/DATA.FDB", "  USER 'SYSDBA' PASSWORD 'x' PAGE_SIZE 4096"},
        {"create schema \"x.fdb\"", true, "x.fdb", " "},
        {"create database 'it's.fdb'\r\npage_size 8192", true, "its.fdb", " \r\npage_size 8192"},
        {"CREATE DATABASE 'x.fdb", false, "", ""},
        {"CREATE DATABASE", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string file, params;
        ASSERT_EQ(WkIsql::ParseCreateDatabase(c.statement, file, params), c.ok);
        // After a false return the outputs are not checked, because no row defines them.
        if (!c.ok) continue;
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(params, c.params);
    }
}

// USER or USERNAME becomes USER_NAME, PASSWORD or PASS becomes PASSWORD, ROLE becomes
// SQL_ROLE_NAME and CACHE becomes NUM_BUFFERS. Role and cache values keep their quotes in the
// output. An unquoted database name with no clauses gives an empty list.
TEST(IsqlParse, Connect) {
    const struct {
        const char* statement;
        bool ok;
        const char* database;
        std::vector<std::string> params;
    } cases[] = {
        {"CONNECT 'localhost/3050:/db/DATA.FDB' USER 'SYSDBA' PASSWORD \"secret\"", true,
         "localhost/3050:/db/DATA.FDB", {"USER_NAME=SYSDBA", "PASSWORD=secret"}},
        {"connect /db/a.fdb", true, "/db/a.fdb", {}},
        {"connect /db/a.fdb username u pass 'p' role 'Admin' cache '100'", true, "/db/a.fdb",
         {"USER_NAME=u", "PASSWORD=p", "SQL_ROLE_NAME='Admin'", "NUM_BUFFERS='100'"}},
        {"connect a.fdb user u foo b", true, "a.fdb", {"USER_NAME=u", "USER_NAME=ub"}},
        {"connect a.fdb user u extra", true, "a.fdb", {"USER_NAME=u", "USER_NAME=u extra"}},
        {"connect 'a.fdb", false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string database;
        TStringList params;
        ASSERT_EQ(WkIsql::ParseConnect(c.statement, database, params), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(database, c.database);
        EXPECT_EQ(params.Items(), c.params);
    }
}

}  // namespace
