/*
 * Checks the embedded local-database scripts that LoadLocalDbScripts loads. Each of the four
 * versions must split on ";" into statements whose leading words match a fixed list, and each
 * statement must classify as plain SQL and contain no '^'. A second test passes every statement
 * through LocalDbStepOf and compares the resulting steps, in order across all versions, with one
 * expected list. FirstWords gives the leading words used in the first comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "isql/WkIsqlText.h"
#include "localdb/LocalDbSchema.h"
#include "localdb/LocalDbScripts.h"
#include "scripts/WkScriptsSQL.h"

namespace {

// Any byte up to ' ' counts as a separator, so CR/LF and tabs split words too: "  create\r\n table
// FILES (" with 3 gives "create table FILES". A statement with fewer words than asked gets a
// trailing space and no longer matches.
std::string FirstWords(const std::string& statement, int words) {
    std::string out;
    size_t i = 0;
    for (int w = 0; w < words; ++w) {
        while (i < statement.size() && static_cast<unsigned char>(statement[i]) <= ' ') ++i;
        const size_t start = i;
        while (i < statement.size() && static_cast<unsigned char>(statement[i]) > ' ') ++i;
        if (!out.empty()) out += ' ';
        out += statement.substr(start, i - start);
    }
    return out;
}

// Each embedded script splits into exactly the statements the schema needs,
// every one of them plain SQL for the server.
TEST(LocalDbScripts, EmbeddedScriptsSplitIntoTheSchemaStatements) {
    // One inner list per script version, in load order, holding the leading words of each
    // statement the split must produce.
    const std::vector<std::vector<std::string>> expected = {
        {"create table FILES", "create generator GEN_FILES_ID", "commit", "create trigger TG_FILES",
         "create index IDX_HASH_FILES", "create table FOLDERS", "create generator GEN_FOLDERS_ID", "commit",
         "create trigger TG_FOLDERS", "create index IDX_HASH_FOLDERS", "commit work"},
        {"CREATE TABLE \"VERSAO\"", "create descending index", "commit work", "insert into VERSAO", "commit work"},
        {"create table FOLDERS_READ_INDEX", "create generator GEN_FOLDERS_READ_INDEX_ID", "commit",
         "create trigger TG_FOLDERS_READ_INDEX", "create index IDX_HASH_FOLDERS_READ_INDEX", "commit work",
         "update VERSAO set", "commit work"},
        {"alter table FOLDERS_READ_INDEX", "commit work", "update VERSAO set", "commit work"},
    };
    TWkScriptsSQL scripts;
    LoadLocalDbScripts(scripts);
    ASSERT_EQ(scripts.Versions().Count(), 4);
    const char* versions[] = {"1.00", "1.01", "1.02", "1.03"};
    for (int v = 0; v < 4; ++v) {
        const TKivSQLScriptVersion& item = scripts.Versions().Items(v);
        SCOPED_TRACE(item.GetDisplayName());
        EXPECT_EQ(item.Name, "DATA.SQL");
        EXPECT_EQ(item.Version, versions[v]);
        TStringList statements;
        ASSERT_TRUE(WkIsql::SplitScript(item.Script, ";", statements));
        ASSERT_EQ(statements.Count(), static_cast<int>(expected[v].size()));
        for (int i = 0; i < statements.Count(); ++i) {
            const std::string& s = statements[i];
            const std::string& head = expected[v][static_cast<size_t>(i)];
            // The number of words compared is the number of spaces in the expected head plus one,
            // so "create table FILES" compares exactly 3 words.
            const int words = 1 + static_cast<int>(std::count(head.begin(), head.end(), ' '));
            EXPECT_EQ(FirstWords(s, words), head) << s;
            // Commit lines must classify as Sql too.
            EXPECT_EQ(WkIsql::ClassifyIsqlCommand(s).Command, TIsqlCommand::Sql) << s;
            EXPECT_EQ(s.find('^'), std::string::npos) << s;
        }
    }
    // Statement 3 of version 1.00 is the TG_FILES trigger. Its body keeps the inner "gen_id(...);"
    // and ends in "end", which shows the split did not cut at the semicolon inside begin...end.
    const std::string trigger = [&] {
        TStringList st;
        WkIsql::SplitScript(scripts.Versions().Items(0).Script, ";", st);
        return st[3];
    }();
    EXPECT_NE(trigger.find("new.ID = gen_id(GEN_FILES_ID, 1);"), std::string::npos);
    EXPECT_EQ(trigger.substr(trigger.size() - 3), "end");
}

// What each statement of the embedded scripts leaves in the database: a
// start after an interrupted one skips the statements whose step is there.
// A statement of a new kind that creates something must show up here.
TEST(LocalDbScripts, EveryStatementNamesWhatItLeaves) {
    using K = TLocalDbStep;
    // One entry per statement across all scripts, 11+5+8+4 = 28. For example, "create descending
    // index" in version 1.01 must read as Index IDX_ID_FILES.
    const std::vector<std::string> expected = {
        "Table FILES", "Generator GEN_FILES_ID", "Other", "Trigger TG_FILES", "Index IDX_HASH_FILES",
        "Table FOLDERS", "Generator GEN_FOLDERS_ID", "Other", "Trigger TG_FOLDERS", "Index IDX_HASH_FOLDERS",
        "Other",
        "Table VERSAO", "Index IDX_ID_FILES", "Other", "VersionRow", "Other",
        "Table FOLDERS_READ_INDEX", "Generator GEN_FOLDERS_READ_INDEX_ID", "Other", "Trigger TG_FOLDERS_READ_INDEX",
        "Index IDX_HASH_FOLDERS_READ_INDEX", "Other", "VersionNumber 1.02", "Other",
        "Column FOLDERS_READ_INDEX.INSTANCIA", "Other", "VersionNumber 1.03", "Other"};
    // Renders a step as its kind plus its name. A Column step joins Relation and Name with a dot,
    // and Other yields just "Other".
    auto text = [](const TLocalDbStep& s) -> std::string {
        switch (s.Kind) {
        case K::Table: return "Table " + s.Name;
        case K::Generator: return "Generator " + s.Name;
        case K::Trigger: return "Trigger " + s.Name;
        case K::Index: return "Index " + s.Name;
        case K::Column: return "Column " + s.Relation + "." + s.Name;
        case K::VersionRow: return "VersionRow";
        case K::VersionNumber: return "VersionNumber " + s.Name;
        case K::Other: break;
        }
        return "Other";
    };
    TWkScriptsSQL scripts;
    LoadLocalDbScripts(scripts);
    std::vector<std::string> steps;
    for (int v = 0; v < scripts.Versions().Count(); ++v) {
        TStringList statements;
        ASSERT_TRUE(WkIsql::SplitScript(scripts.Versions().Items(v).Script, ";", statements));
        for (int i = 0; i < statements.Count(); ++i) steps.push_back(text(LocalDbStepOf(statements[i])));
    }
    EXPECT_EQ(steps, expected);

    // The forms the reader knows beyond the scripts' own.
    const std::pair<const char*, const char*> forms[] = {
        {"CREATE SEQUENCE s", "Generator S"},
        {"create unique ascending index \"Ix\" on T (A)", "Index Ix"},
        {"alter table t add column c integer", "Column T.C"},
        {"alter table T drop C", "Other"},
        {"update VERSAO set NUMERO = NUMERO", "Other"},
        {"create view V as select 1 from rdb$database", "Other"},
        {"create table", "Other"},
    };
    // Unquoted names come back upper-cased while the quoted "Ix" keeps its case. CREATE SEQUENCE
    // reads as a generator and "add column" as a column. A drop, a view, an update of NUMERO to
    // itself and a bare "create table" all give Other.
    for (const auto& [statement, step] : forms) EXPECT_EQ(text(LocalDbStepOf(statement)), step) << statement;
}

}  // namespace
