/*
 * Checks SplitScript, which turns script lines into statements using ";" as the starting
 * terminator, against a table of named cases. The cases cover comments, blank lines, changes of
 * terminator with set term, literals, quoted identifiers and terminators placed in odd spots. The
 * expected statements drop the final terminator and join continuation lines with "\r\n". A
 * callback passed to SplitScript is invoked as the lines are processed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isql/WkIsqlText.h"

namespace {

struct SplitCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> statements;
};

TStringList ListOf(const std::vector<std::string>& lines) {
    TStringList l;
    for (const auto& s : lines) l.Add(s);
    return l;
}

// Also checks SplitScript's return value. Whatever was collected in out is returned even when the
// split fails.
std::vector<std::string> Split(const std::vector<std::string>& lines, bool expectOk = true) {
    TStringList out;
    EXPECT_EQ(WkIsql::SplitScript(ListOf(lines), ";", out), expectOk);
    return out.Items();
}

const SplitCase kCases[] = {
    {"only comments, blanks and terminator changes",
     {"", "/* header", "   of the script */", "   ", "set TERM ^ ;", "/* one line */", "set TERM ; ^"},
     {}},
    {"statement after a one-line comment is kept",
     {"/* note */ create table A (B integer);"},
     {"create table A (B integer)"}},
    {"statement after a one-line comment that goes on",
     {"/* note */ create table A (", "B integer);"},
     {"create table A ( B integer)"}},
    {"text after a closing comment goes in front of the next statement",
     {"/* a", "b */ create table A (", "B integer);"},
     {"create table A ( B integer)"}},
    {"text after a comment closing at the very end is a last statement",
     {"select 1 from T;", "/* a", "*/ select 2 from T"},
     {"select 1 from T", "select 2 from T"}},
    {"complete statement after a closing comment is not merged with the next",
     {"/* a", "b */ select 1 from T;", "select 2 from T;"},
     {"select 1 from T", "select 2 from T"}},
    {"blank after the terminator on the first line still ends it",
     {"update VERSAO set NUMERO = '1.02' where ID = 1; ", "commit work;"},
     {"update VERSAO set NUMERO = '1.02' where ID = 1", "commit work"}},
    {"blank after the terminator on a continuation line hides it",
     {"update VERSAO", "set NUMERO = '1.02'; ", "where ID = 1;"},
     {"update VERSAO\r\nset NUMERO = '1.02' \r\nwhere ID = 1;"}},
    {"terminator inside a literal does not end the statement",
     {"insert into T values ('a;b');", "commit;"},
     {"insert into T values ('a;b')", "commit"}},
    {"terminator inside a literal on a continuation line",
     {"insert into T (A, B)", "values ('x;y', 'it''s;');", "commit;"},
     {"insert into T (A, B)\r\nvalues ('x;y', 'it''s;')", "commit"}},
    {"terminator inside a quoted identifier",
     {"create table \"A;B\" (C integer);", "commit;"},
     {"create table \"A;B\" (C integer)", "commit"}},
    {"terminator inside a comment within a statement",
     {"create table A (", "  B integer /* ; */", ");"},
     {"create table A (\r\n  B integer /* ; */\r\n)"}},
    {"terminator before a comment ends the line's statement",
     {"create table A (B integer); /* it's a note */", "commit;"},
     {"create table A (B integer) /* it's a note */", "commit"}},
    {"apostrophe in a line comment opens no literal",
     {"insert into T values (1); -- don't", "commit;"},
     {"insert into T values (1) -- don't", "commit"}},
    {"trigger body under ^ ends only at the line ending with ^",
     {"set TERM ^ ;", "create trigger X for T", "active before insert position 0", "as", "begin",
      "  if (new.ID is null) then new.ID = gen_id(G, 1);", "end^", "set TERM ; ^", "commit work;"},
     {"create trigger X for T\r\nactive before insert position 0\r\nas\r\nbegin\r\n"
      "  if (new.ID is null) then new.ID = gen_id(G, 1);\r\nend",
      "commit work"}},
    {"last statement needs no terminator",
     {"create table A (B integer);", "select 1", "from T"},
     {"create table A (B integer)", "select 1\r\nfrom T"}},
    {"a lone closing mark is appended to the last statement",
     {"*/", "select 1 from T;", "  */  "},
     {"select 1 from T*/"}},
    {"an empty new terminator keeps the current one",
     {"set term ;", "select 1 from T;", "select 2 from T;"},
     {"select 1 from T", "select 2 from T"}},
};

TEST(IsqlSplit, CasesTable) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Split(c.lines), c.statements);
    }
}

TEST(IsqlSplit, UnterminatedCommentFails) {
    Split({"select 1 from T;", "/* never", "closed"}, false);
    // A comment that is opened after a closed one on the same line, and never closed, fails even
    // though a statement follows it.
    Split({"/* a */ /* b", "select 1 from T;"}, false);
}

TEST(IsqlSplit, ProcessesMessagesAsItGoes) {
    int calls = 0;
    TStringList out;
    // The callback runs once per input line: three lines give three calls, even though they form
    // two statements.
    ASSERT_TRUE(WkIsql::SplitScript(ListOf({"select 1", "from T;", "commit;"}), ";", out, [&] { ++calls; }));
    EXPECT_EQ(calls, 3);
}

}  // namespace
