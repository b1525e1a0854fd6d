// A start of the agent stopped at any point of the local database's
// creation, upgrade or migration: the next start finishes the work, and the
// agent captures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FbTestEnv.h"
#include "LocalDbCheck.h"
#include "isql/WkIsqlText.h"
#include "localdb/dmFireBird.h"

namespace {

// The schema one uninterrupted start builds, as LocalDbCheck::Schema reads it.
const std::vector<std::string> kSchema = {
    "column|FILES|COMENTARIO|4|37|254|0",
    "column|FILES|HASH|2|37|32|0",
    "column|FILES|ID|0|8|4|1",
    "column|FILES|MODULO|1|37|20|0",
    "column|FILES|PARAMETRO|3|37|1024|0",
    "column|FOLDERS|DATA_HORA|3|37|30|0",
    "column|FOLDERS|FOLDER|2|37|1024|0",
    "column|FOLDERS|HASH|1|37|32|0",
    "column|FOLDERS|ID|0|8|4|1",
    "column|FOLDERS_READ_INDEX|FOLDER|2|37|1024|0",
    "column|FOLDERS_READ_INDEX|FOLDER_INDEX|3|8|4|0",
    "column|FOLDERS_READ_INDEX|HASH|1|37|32|0",
    "column|FOLDERS_READ_INDEX|ID|0|8|4|1",
    "column|FOLDERS_READ_INDEX|INSTANCIA|4|8|4|0",
    "column|VERSAO|ID|0|8|4|1",
    "column|VERSAO|NUMERO|2|37|10|0",
    "column|VERSAO|SCRIPT|1|37|30|0",
    "constraint|FILES|NOT NULL||",
    "constraint|FILES|PRIMARY KEY|PK_FILES|PK_FILES",
    "constraint|FOLDERS|NOT NULL||",
    "constraint|FOLDERS|PRIMARY KEY|PK_FOLDERS|PK_FOLDERS",
    "constraint|FOLDERS_READ_INDEX|NOT NULL||",
    "constraint|FOLDERS_READ_INDEX|PRIMARY KEY|PK_FOLDERS_READ_INDEX|PK_FOLDERS_READ_INDEX",
    "constraint|VERSAO|NOT NULL||",
    "constraint|VERSAO|PRIMARY KEY|PK_VERSAO|PK_VERSAO",
    "index|IDX_HASH_FILES|FILES|0|0|0|HASH",
    "index|IDX_HASH_FOLDERS|FOLDERS|0|0|0|HASH",
    "index|IDX_HASH_FOLDERS_READ_INDEX|FOLDERS_READ_INDEX|0|0|0|HASH",
    "index|IDX_ID_FILES|FILES|0|1|0|ID",
    "index|PK_FILES|FILES|1|0|0|ID",
    "index|PK_FOLDERS|FOLDERS|1|0|0|ID",
    "index|PK_FOLDERS_READ_INDEX|FOLDERS_READ_INDEX|1|0|0|ID",
    "index|PK_VERSAO|VERSAO|1|0|0|ID",
    "trigger|TG_FILES|FILES|1|0|0|as\r\nbegin\r\n  if (new.ID is null) then\r\n"
    "    new.ID = gen_id(GEN_FILES_ID, 1);\r\nend",
    "trigger|TG_FOLDERS|FOLDERS|1|0|0|as\r\nbegin\r\n  if (new.ID is null) then\r\n"
    "    new.ID = gen_id(GEN_FOLDERS_ID, 1);\r\nend",
    "trigger|TG_FOLDERS_READ_INDEX|FOLDERS_READ_INDEX|1|0|0|as\r\nbegin\r\n  if (new.ID is null) then\r\n"
    "    new.ID = gen_id(GEN_FOLDERS_READ_INDEX_ID, 1);\r\nend",
    "generator|GEN_FILES_ID",
    "generator|GEN_FOLDERS_ID",
    "generator|GEN_FOLDERS_READ_INDEX_ID",
    "version|1|DATA.SQL|1.03",
};

// What a kill does to the start: nothing after it runs. Not an Exception,
// so no handler of the agent takes it for an error to deal with.
struct TKilled {};

class LocalDbRestart : public ::testing::Test {
protected:
    // The files starts were building a new database in.
    std::vector<std::string> BuildingFiles() const {
        std::vector<std::string> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(DataFolder(), ec))
            if (TdmFireBird::IsBuildingFileName(e.path().filename().string())) files.push_back(e.path().string());
        return files;
    }

    void TearDown() override {
        // The program ends: the attachments its scans kept open go.
        TFbDatabase::CloseIdleAttachments();
        std::vector<std::string> files = BuildingFiles();
        files.push_back(DataFolder() + TdmFireBird::DatabaseFileName);
        for (const std::string& path : files) {
            if (!std::filesystem::exists(path)) continue;
            try {
                TFbDatabase db;
                db.DatabaseName = FbTestEnv::Host() + ":" + path;
                db.Params = FbTestEnv::ConnectParams();
                db.Open();
                db.DropDatabase();
            } catch (const Exception&) {
                std::filesystem::remove(path);
            }
        }
        std::error_code ec;
        for (const char* sub : {"Log", "captura", "monitorada"}) std::filesystem::remove_all(folder.Path() + sub, ec);
    }

    std::string DataFolder() const { return folder.Path() + "Log/Data/"; }

    // Each start is a new module, as each start of the program is.
    std::unique_ptr<TdmFireBird> Start() {
        auto dm = std::make_unique<TdmFireBird>(folder.Path());
        dm->Port = "3050";
        dm->UserName = FbTestEnv::User();
        dm->LocalFbPassword = FbTestEnv::Password();
        dm->Log = &log;
        return dm;
    }

    // The statements of the scripts newer than `version`.
    int StatementsAfter(const std::string& version) {
        auto dm = Start();
        int n = 0;
        for (int i = 0; i < dm->Scripts.Versions().Count(); ++i) {
            const TKivSQLScriptVersion& item = dm->Scripts.Versions().Items(i);
            TStringList statements;
            if (item.Version > version && WkIsql::SplitScript(item.Script, ";", statements)) n += statements.Count();
        }
        return n;
    }

    // A start killed right after the k-th statement its scripts run.
    void StartKilledAfter(int k) {
        auto dm = Start();
        int ran = 0;
        dm->IBSQLObj.OnStatementDone = [&](const std::string&) {
            if (++ran == k) throw TKilled{};
        };
        EXPECT_THROW(dm->PrepareLocalDatabase(), TKilled) << "the start ran only " << ran << " statements";
    }

    // The next start: the schema is whole and the agent captures.
    void StartAndCheck() {
        auto dm = Start();
        try {
            dm->PrepareLocalDatabase();
        } catch (const Exception& e) {
            FAIL() << e.Message;
        }
        EXPECT_EQ(BuildingFiles(), std::vector<std::string>{});
        EXPECT_EQ(LocalDbCheck::Schema(dm->ConnectionName()), kSchema);
        EXPECT_EQ(LocalDbCheck::Capture(*dm, folder.Path()), 2);
    }

    // A database as an earlier program left it: the first `counts[i]`
    // statements of script i ran (all of them for -1), nothing else.
    void BuildAsLeft(const std::vector<int>& counts) {
        std::filesystem::create_directories(DataFolder());
        chmod(DataFolder().c_str(), 0777);
        chmod((folder.Path() + "Log").c_str(), 0777);
        auto dm = Start();
        TFbDatabase db;
        db.DatabaseName = dm->ConnectionName();
        db.Params = FbTestEnv::ConnectParams();
        db.Params.push_back("page_size=4096");
        db.CreateDatabase();
        for (size_t i = 0; i < counts.size(); ++i) {
            TFbTransaction def(&db), ddl(&db);
            TWkIBSQLObj runner;
            runner.Database = &db;
            runner.DefaultTransIDX = db.FindTransaction(&def);
            runner.DDLTransIDX = db.FindTransaction(&ddl);
            runner.Query = &dm->Scripts.Versions().Items(static_cast<int>(i)).Script;
            int seen = 0;
            runner.OnStatementFilter = [&](const std::string&) { return counts[i] < 0 || seen++ < counts[i]; };
            runner.ExecuteScript();
            if (def.InTransaction()) def.Commit();
            if (ddl.InTransaction()) ddl.Commit();
        }
    }

    FbTestEnv::TempFolder folder;
    TLogCenter log{folder.Path()};
};

// The first start, killed after each statement in turn.
class FirstStartKilled : public LocalDbRestart, public ::testing::WithParamInterface<int> {};

TEST_P(FirstStartKilled, NextStartFinishes) {
    ASSERT_EQ(StatementsAfter("0.99"), 28);
    StartKilledAfter(GetParam());
    // Nothing half built carries the database's own name.
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + TdmFireBird::DatabaseFileName));
    EXPECT_EQ(BuildingFiles().size(), 1u);
    StartAndCheck();
}

INSTANTIATE_TEST_SUITE_P(AfterStatement, FirstStartKilled, ::testing::Range(1, 29));

// An existing database at an older version, its upgrade killed after each
// statement in turn.
struct TUpgradeKill {
    std::string from;
    std::vector<int> counts;   // BuildAsLeft
    int statements;            // of the upgrade
    int kill;
};

std::vector<TUpgradeKill> UpgradeKills() {
    std::vector<TUpgradeKill> kills;
    const TUpgradeKill from[] = {{"1.00", {-1}, 17, 0}, {"1.01", {-1, -1}, 12, 0}, {"1.02", {-1, -1, -1}, 4, 0}};
    for (const TUpgradeKill& f : from)
        for (int k = 1; k <= f.statements; ++k) kills.push_back({f.from, f.counts, f.statements, k});
    return kills;
}

void PrintTo(const TUpgradeKill& k, std::ostream* os) { *os << "from " << k.from << ", killed after " << k.kill; }

class UpgradeKilled : public LocalDbRestart, public ::testing::WithParamInterface<TUpgradeKill> {};

TEST_P(UpgradeKilled, NextStartFinishes) {
    ASSERT_EQ(StatementsAfter(GetParam().from), GetParam().statements);
    BuildAsLeft(GetParam().counts);
    StartKilledAfter(GetParam().kill);
    StartAndCheck();
}

INSTANTIATE_TEST_SUITE_P(AfterStatement, UpgradeKilled, ::testing::ValuesIn(UpgradeKills()),
                         [](const ::testing::TestParamInfo<TUpgradeKill>& info) {
                             std::string from = info.param.from;
                             from.erase(1, 1);
                             return "From" + from + "After" + std::to_string(info.param.kill);
                         });

// Databases that starts of earlier programs left for good: a kill inside a
// script, then starts that trusted what they found.
TEST_F(LocalDbRestart, DatabasesLeftHalfBuiltByEarlierProgramsAreFinished) {
    const struct {
        const char* name;
        std::vector<int> counts;
    } cases[] = {
        // Killed after FILES was made; the next start saw FILES without VERSAO,
        // took it for version 1.00 and ran 1.01 to 1.03: VERSAO says 1.03 and
        // FOLDERS is missing.
        {"VERSAO at 1.03 without FOLDERS", {5, -1, -1, -1}},
        // Killed after VERSAO was made: every later start found no version row
        // and ran every script from the first, failing on FILES.
        {"VERSAO without its row", {-1, 1}},
        {"1.02 without its index", {-1, -1, 4}},
        {"1.03 without INSTANCIA", {-1, -1, -1, 0}},
        {"FILES without its trigger", {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildAsLeft(c.counts);
        StartAndCheck();
        TearDown();
    }
}

// What a kill leaves of the building database when it comes before the
// first statement (inside the creation) or after the last (before the
// rename): the next start builds it again from nothing.
TEST_F(LocalDbRestart, LeftoverBuildingFileIsBuiltAgain) {
    for (const std::string leftover : {"", "not a database", "whole", "still held by the server"}) {
        SCOPED_TRACE("leftover: " + leftover);
        // The killed start's connection, not yet noticed gone by the server.
        TFbDatabase held;
        std::unique_ptr<TFbTransaction> heldWork;
        if (leftover == "still held by the server") {
            std::filesystem::create_directories(DataFolder());
            chmod(DataFolder().c_str(), 0777);
            held.DatabaseName = FbTestEnv::Host() + ":" + DataFolder() + "DATA.FDB.1-2-3.tmp";
            held.Params = FbTestEnv::ConnectParams();
            held.CreateDatabase();
            heldWork = std::make_unique<TFbTransaction>(&held);
            heldWork->StartTransaction();
        } else if (leftover == "whole") {
            auto dm = Start();
            dm->PrepareLocalDatabase();
            // The database as it was before its rename, a row already in it.
            TFbDatabase db;
            db.DatabaseName = dm->ConnectionName();
            db.Params = FbTestEnv::ConnectParams();
            db.Open();
            TFbTransaction tr(&db);
            tr.StartTransaction();
            TFbSQL q(&db, &tr);
            q.SetSQL("insert into FILES (MODULO, HASH) values ('GUIA', 'X')");
            q.ExecQuery();
            tr.Commit();
            db.Close();
            std::filesystem::rename(DataFolder() + TdmFireBird::DatabaseFileName,
                                    DataFolder() + "DATA.FDB.1-2-3.tmp");
        } else {
            std::filesystem::create_directories(DataFolder());
            std::ofstream(DataFolder() + "DATA.FDB.1-2-3.tmp", std::ios::binary) << leftover;
        }
        StartAndCheck();
        heldWork.reset();
        held.Close();
        EXPECT_EQ(LocalDbCheck::Rows(Start()->ConnectionName(), "select count(*) from FILES where HASH = 'X'"),
                  std::vector<std::string>{"0"});
        TearDown();
    }
}

// The legacy stores go in with one commit, and each store is renamed after
// it: killed before the commit the next start finds nothing in the tables,
// killed after it finds every row and adds none.
TEST_F(LocalDbRestart, StoreMigrationKilledBeforeItsRenameAddsNothingTwice) {
    const std::string fp(32, 'A');
    const std::string store = "GUIA:" + fp + ":C:\\d\\a.pdf: > 60Mb.\r\n"
                              "GUIA:" + fp + "::\r\n"
                              "GUIA:" + fp + "::\r\n"
                              "A_MODULE_NAME_LONGER_THAN_TWENTY:" + fp + ":x:y\r\n";
    const std::string folders = "/home/a|01/02/2024 10:00:00\r\n/home/a|01/02/2024 10:00:00\r\n";
    const std::vector<std::string> files = {"GUIA|" + fp + "|C:\\d\\a.pdf| > 60Mb.", "GUIA|" + fp + "||",
                                            "GUIA|" + fp + "||"};
    std::filesystem::create_directories(DataFolder());
    std::ofstream(DataFolder() + "Store.md5", std::ios::binary) << store;
    std::ofstream(DataFolder() + "StoreFolders.md5", std::ios::binary) << folders;
    auto dm = Start();
    dm->PrepareLocalDatabase();
    const std::string name = dm->ConnectionName();
    const std::string filesSql = "select MODULO, HASH, PARAMETRO, COMENTARIO from FILES order by ID";
    EXPECT_EQ(LocalDbCheck::Rows(name, filesSql), files);   // a line given twice is two rows, as always
    EXPECT_EQ(LocalDbCheck::Rows(name, "select count(*) from FOLDERS"), std::vector<std::string>{"2"});

    // Killed after the commit, before the renames.
    for (const char* s : {"Store.md5", "StoreFolders.md5"})
        std::filesystem::rename(DataFolder() + s + ".conv", DataFolder() + s);
    StartAndCheck();
    EXPECT_EQ(LocalDbCheck::Rows(name, filesSql + " rows 3"), files);
    EXPECT_EQ(LocalDbCheck::Rows(name, "select count(*) from FILES where HASH = '" + fp + "'"),
              std::vector<std::string>{"3"});
    EXPECT_EQ(LocalDbCheck::Rows(name, "select count(*) from FOLDERS where FOLDER = '/home/a'"),
              std::vector<std::string>{"2"});
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "Store.md5"));
    EXPECT_TRUE(std::filesystem::exists(DataFolder() + "Store.md5.conv"));
    EXPECT_TRUE(std::filesystem::exists(DataFolder() + "StoreFolders.md5.conv"));
}

}  // namespace
