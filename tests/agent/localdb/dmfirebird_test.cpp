// The local state database module against the real local server.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ControleUtils.h"
#include "FbTestEnv.h"
#include "localdb/dmFireBird.h"

namespace {

// One call of the module's notifier, kept in the order it came so a test can count the messages
// and search their text for pieces of a password.
struct Shown {
    std::string caption;
    std::string text;
};

// Each test gets its own temporary folder, a log centre writing there and a module rooted there;
// SetUp only fills connection fields, so nothing reaches the server until a test calls
// PrepareLocalDatabase.
class LocalDb : public ::testing::Test {
protected:
    void SetUp() override { Configure(dm); }
    void TearDown() override {
        // The server owns the file: drop it through the server.
        if (std::filesystem::exists(DataFolder() + "DATA.FDB")) {
            // A failed drop is recorded as a test failure rather than thrown, so the Log folder
            // below is still removed.
            try {
                FbTestEnv::Drop(dm.ConnectionName());
            } catch (const Exception& e) {
                ADD_FAILURE() << e.Message;
            }
        }
        // The error_code overload keeps a file that cannot be removed from throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(folder.Path() + "Log", ec);
    }

    // Also used for a second module in BothMigrationsAndTheSecondStart, so both modules write to
    // the same log and the same list of shown messages.
    void Configure(TdmFireBird& m) {
        m.Port = "3050";
        m.UserName = FbTestEnv::User();
        m.LocalFbPassword = FbTestEnv::Password();
        m.Log = &log;
        m.Notifier = [this](const std::string& c, const std::string& t) { shown.push_back({c, t}); };
    }

    // Ends in a slash, so file names are appended directly: DATA.FDB, Store.md5 and
    // StoreFolders.md5 all live here.
    std::string DataFolder() const { return folder.Path() + "Log/Data/"; }

    // The data folder is made first because a fresh temporary folder has none; binary mode keeps
    // the \r\n line ends exactly as written.
    void WriteStore(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(DataFolder());
        std::ofstream(DataFolder() + name, std::ios::binary) << text;
    }

    // Rows of a query as "a|b|c" lines, through a connection of its own.
    std::vector<std::string> Rows(const std::string& sql) { return FbTestEnv::Rows(dm.ConnectionName(), sql); }

    // Prepares the local database and expects it made and current, with
    // nothing shown.
    void ExpectPrepared() {
        // Catching here lets the expectations below still run and show what state the database was
        // left in.
        try {
            dm.PrepareLocalDatabase();
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message;
        }
        // Only the first message is printed, and only when there is one, since indexing an empty
        // vector is undefined.
        EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0].text);
        EXPECT_EQ(Rows("select NUMERO from VERSAO"), std::vector<std::string>{"1.03"});
    }

    FbTestEnv::TempFolder folder;
    TLogCenter log{folder.Path()};
    TdmFireBird dm{folder.Path()};
    std::vector<Shown> shown;
};

TEST_F(LocalDb, FreshDatabaseReachesTheLatestVersion) {
    dm.PrepareLocalDatabase();
    EXPECT_FALSE(LocalDbBusy);
    EXPECT_TRUE(shown.empty());
    // A fresh database is recorded as a single VERSAO row for DATA.SQL at 1.03.
    EXPECT_EQ(Rows("select ID, SCRIPT, NUMERO from VERSAO"), std::vector<std::string>{"1|DATA.SQL|1.03"});
    EXPECT_EQ(Rows("select mon$page_size from mon$database"), std::vector<std::string>{"4096"});
    EXPECT_EQ(Rows("select trim(rdb$index_name) from rdb$indices where rdb$index_name starting with 'IDX_' "
                   "order by 1"),
              (std::vector<std::string>{"IDX_HASH_FILES", "IDX_HASH_FOLDERS", "IDX_HASH_FOLDERS_READ_INDEX",
                                        "IDX_ID_FILES"}));
    EXPECT_EQ(Rows("select count(*) from rdb$relation_fields where rdb$relation_name = 'FOLDERS_READ_INDEX' "
                   "and rdb$field_name = 'INSTANCIA'"),
              std::vector<std::string>{"1"});
    // What the export modules copy: the name and the two parameters.
    EXPECT_FALSE(dm.FDataBase.Connected());
    // After preparing, the connection is closed and its name is localhost/3050: followed by the
    // path under the test's folder.
    EXPECT_EQ(dm.FDataBase.DatabaseName, "localhost/3050:" + folder.Path() + "Log/Data/DATA.FDB");
    EXPECT_EQ(dm.FDataBase.Params,
              (std::vector<std::string>{"user_name=" + FbTestEnv::User(), "password=" + FbTestEnv::Password()}));
    // TransactionIndex gives -1 for a name it does not know, and the two named transactions get
    // distinct indexes.
    EXPECT_GE(dm.TransactionIndex("DefaultTrans"), 0);
    EXPECT_NE(dm.TransactionIndex("DefaultTrans"), dm.TransactionIndex("DDLTrans"));
    EXPECT_EQ(dm.TransactionIndex("Other"), -1);

    // The data folder is the server's and the owner's only.
    struct stat st;
    ASSERT_EQ(stat(DataFolder().c_str(), &st), 0);
    // No permission bits for others; when run as root, the folder must also belong to the firebird
    // group with mode 0770.
    EXPECT_EQ(st.st_mode & 07, 0u);
    if (geteuid() == 0) {
        const group* g = getgrnam("firebird");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(st.st_gid, g->gr_gid);
        EXPECT_EQ(st.st_mode & 0777, 0770u);
    }

    // A second start at "1.03" runs no script (each run adds ten statistics lines).
    const int statistics = dm.IBSQLObj.StatisticsList().Count();
    // At ten lines per run, as the comment above says, 40 lines means four runs on a fresh start.
    EXPECT_EQ(statistics, 40);
    dm.PrepareLocalDatabase();
    EXPECT_EQ(dm.IBSQLObj.StatisticsList().Count(), statistics);
    EXPECT_FALSE(dm.FDataBase.Connected());
}

// Builds the database by hand with only the first script, item 0 of the version list, plus one
// FILES row that must survive the upgrade.
TEST_F(LocalDb, DatabaseWithoutVersionTableIsUpgradedFrom101) {
    // A database as the first version left it, with a row of its own.
    {
        TFbDatabase db;
        std::filesystem::create_directories(DataFolder());
        // Both folders are opened to all so the server process can create the database file inside
        // them.
        chmod(DataFolder().c_str(), 0777);
        chmod((folder.Path() + "Log").c_str(), 0777);
        db.DatabaseName = dm.ConnectionName();
        db.Params = FbTestEnv::ConnectParams();
        db.CreateDatabase();
        TFbTransaction def(&db), ddl(&db);
        TWkIBSQLObj runner;
        runner.Database = &db;
        runner.DefaultTransIDX = db.FindTransaction(&def);
        runner.DDLTransIDX = db.FindTransaction(&ddl);
        runner.Query = &dm.Scripts.Versions().Items(0).Script;
        runner.ExecuteScript();
        TFbSQL ins(&db, &def);
        ins.SetSQL("insert into FILES (MODULO, HASH) values ('GUIA', 'X')");
        // The transaction is started only if the script run left it closed, so the insert always
        // runs inside one.
        if (!def.InTransaction()) def.StartTransaction();
        ins.ExecQuery();
        def.Commit();
    }
    dm.PrepareLocalDatabase();
    EXPECT_EQ(Rows("select NUMERO from VERSAO"), std::vector<std::string>{"1.03"});
    // The hand-written row keeps its values and gets ID 1 from the upgrade.
    EXPECT_EQ(Rows("select ID, MODULO, HASH from FILES"), std::vector<std::string>{"1|GUIA|X"});
    EXPECT_EQ(Rows("select count(*) from rdb$indices where rdb$index_name = 'IDX_ID_FILES'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(dm.IBSQLObj.StatisticsList().Count(), 30);   // 1.01, 1.02 and 1.03
}

// The store holds five lines: a full one, one with an empty parameter and comment, one whose
// comment has a byte outside ASCII, a blank one, and one whose module name is longer than twenty
// characters.
TEST_F(LocalDb, BothMigrationsAndTheSecondStart) {
    const std::string fp(32, 'A');
    WriteStore("Store.md5", "GUIA:" + fp + ":C:\\d\\a.pdf: > 60Mb.\r\n"
                            "GUIA:" + fp + "::\r\n"
                            "GUIA:" + fp + ":/home/x/b.pdf: N\xE3o reconhecido.\r\n"
                            "\r\n"
                            "A_MODULE_NAME_LONGER_THAN_TWENTY:" + fp + ":x:y\r\n");
    WriteStore("StoreFolders.md5", "/home/a|01/02/2024 10:00:00\r\n");
    dm.PrepareLocalDatabase();

    // Four rows come out: the blank line gives an all-empty row, and the long module name fails to
    // insert, which is the single log line checked below.
    EXPECT_EQ(Rows("select MODULO, HASH, PARAMETRO, COMENTARIO from FILES order by ID"),
              (std::vector<std::string>{"GUIA|" + fp + "|C:\\d\\a.pdf| > 60Mb.", "GUIA|" + fp + "||",
                                        "GUIA|" + fp + "|/home/x/b.pdf| N\xE3o reconhecido.", "|||"}));
    // The FOLDERS row gets its HASH column filled by the migration next to the path and date taken
    // from the line.
    EXPECT_EQ(Rows("select HASH, FOLDER, DATA_HORA from FOLDERS"),
              std::vector<std::string>{"140F1A897E73291F3AFD88CCF3FA3044|/home/a|01/02/2024 10:00:00"});
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "Store.md5"));
    // Migrated stores are renamed with a .conv suffix, which is what keeps the second start from
    // importing them again.
    EXPECT_TRUE(std::filesystem::exists(DataFolder() + "Store.md5.conv"));
    EXPECT_TRUE(std::filesystem::exists(DataFolder() + "StoreFolders.md5.conv"));
    TStringList logLines;
    logLines.LoadFromFile(log.FileName());
    ASSERT_EQ(logLines.Count(), 1);
    EXPECT_NE(logLines[0].find("]:Error SQL: Insert into FILES-> Insert Into FILES ( MODULO, HASH"), std::string::npos);

    // A second module on the same folder leaves the counts at 4 and 1.
    TdmFireBird second(folder.Path());
    Configure(second);
    second.PrepareLocalDatabase();
    EXPECT_EQ(Rows("select count(*) from FILES").front(), "4");
    EXPECT_EQ(Rows("select count(*) from FOLDERS").front(), "1");
}

TEST_F(LocalDb, ConfiguredPasswordConnectsWithTheDerivedOneOnly) {
    // The derivation gives fixed results for these inputs, gives the same result for the same
    // arguments, and the extra arguments change it.
    EXPECT_EQ(DeriveLocalFbPassword(""), "plumtrain");
    EXPECT_EQ(DeriveLocalFbPassword("segredo"), "9b094afe");
    EXPECT_EQ(DeriveLocalFbPassword("segredo", "x", "other"), DeriveLocalFbPassword("segredo", "x", "other"));
    EXPECT_NE(DeriveLocalFbPassword("segredo", "x", "other"), "9b094afe");

    // A server account whose password is the derived one.
    const std::string user = "WKT_" + std::to_string(getpid());
    const std::string derived = DeriveLocalFbPassword("segredo");
    // The account's password is passed as a quoted SQL literal.
    FbTestEnv::TServerAccount account(folder.DatabaseName("admin.fdb"), user, "'" + derived + "'");
    dm.UserName = user;
    dm.LocalFbPassword = derived;
    ExpectPrepared();
    // No connection parameter carries the configured secret, only the derived one.
    for (const auto& p : dm.FDataBase.Params) EXPECT_EQ(p.find("segredo"), std::string::npos) << p;
}

// A password is handed to the server as it is, whatever it holds, and no
// message shows any of it.
TEST_F(LocalDb, PasswordWithQuotesAndBlanksCreatesTheDatabaseAndNeverShows) {
    const std::string user = "WKQ_" + std::to_string(getpid());
    const std::string password = "pa\"ss'w rd";
    // In the SQL literal the single quote is doubled, so the account's password is exactly the
    // string in password.
    FbTestEnv::TServerAccount account(folder.DatabaseName("admin.fdb"), user, "'pa\"ss''w rd'");

    // A wrong password of the same kind: the creation fails and says why,
    // without a piece of the password.
    dm.UserName = user;
    // The four pieces checked below are this password's runs between its quotes and its blank.
    dm.LocalFbPassword = "Zq9\"Xv8'Jk7 Wy6";
    try {
        dm.PrepareLocalDatabase();
        ADD_FAILURE() << "a wrong password must fail";
    } catch (const Exception& e) {
        for (const char* piece : {"Zq9", "Xv8", "Jk7", "Wy6"})
            EXPECT_EQ(e.Message.find(piece), std::string::npos) << e.Message;
    }
    // A failed creation shows exactly one message.
    ASSERT_EQ(shown.size(), 1u);
    for (const char* piece : {"Zq9", "Xv8", "Jk7", "Wy6"})
        EXPECT_EQ(shown[0].text.find(piece), std::string::npos) << shown[0].text;
    shown.clear();

    dm.LocalFbPassword = password;
    ExpectPrepared();
    EXPECT_EQ(dm.FDataBase.Params, (std::vector<std::string>{"user_name=" + user, "password=" + password}));
}

TEST_F(LocalDb, ServerOutOfReachIsShownAndRaised) {
    // Port 1 puts the server out of reach for this module.
    dm.Port = "1";
    WriteStore("Store.md5", "GUIA:X:a:b\r\n");
    EXPECT_THROW(dm.PrepareLocalDatabase(), Exception);
    // The busy flag is cleared even when PrepareLocalDatabase throws.
    EXPECT_FALSE(LocalDbBusy);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Aten\xE7\xE3o!");
    // The message is compared byte for byte: a fixed head with \r separators, and a tail ending in
    // the connection name with port 1.
    const std::string head = "O arquivo local banco de dados n\xE3o foi criado.\rFavor checar se o Firebird est\xE1 ativo.\r";
    EXPECT_EQ(shown[0].text.substr(0, head.size()), head);
    const std::string tail = "\rlocalhost/1:" + folder.Path() + "Log/Data/DATA.FDB";
    EXPECT_EQ(shown[0].text.substr(shown[0].text.size() - tail.size()), tail);
    // Without the database the store stays where it is.
    dm.MigrateStoreMd5();
    EXPECT_TRUE(std::filesystem::exists(DataFolder() + "Store.md5"));
}

}  // namespace
