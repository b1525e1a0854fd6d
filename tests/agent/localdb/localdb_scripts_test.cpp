#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "isql/WkIsqlText.h"
#include "localdb/LocalDbScripts.h"
#include "scripts/WkScriptsSQL.h"

namespace {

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
            const int words = 1 + static_cast<int>(std::count(head.begin(), head.end(), ' '));
            EXPECT_EQ(FirstWords(s, words), head) << s;
            EXPECT_EQ(WkIsql::ClassifyIsqlCommand(s).Command, TIsqlCommand::Sql) << s;
            EXPECT_EQ(s.find('^'), std::string::npos) << s;
        }
    }
    const std::string trigger = [&] {
        TStringList st;
        WkIsql::SplitScript(scripts.Versions().Items(0).Script, ";", st);
        return st[3];
    }();
    EXPECT_NE(trigger.find("new.ID = gen_id(GEN_FILES_ID, 1);"), std::string::npos);
    EXPECT_EQ(trigger.substr(trigger.size() - 3), "end");
}

}  // namespace
