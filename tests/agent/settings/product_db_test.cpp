// Locating and probing the other products' database on the real server.
#include "settings/ProductDatabase.h"

#include "FbTestEnv.h"
#include "KivText.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Each test gets a fresh temporary folder holding a Firebird database named LEDGRA.FDB, whose
// MODULO table has a single row for module 8; TearDown drops it again.
class ProductDb : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT failure here skips the test body, because the database is created and later
        // opened with the environment's credentials.
        ASSERT_TRUE(SameText(FbTestEnv::User(), "SYSDBA"));   // the product connection logs in as SYSDBA
        name = folder.DatabaseName("LEDGRA.FDB");
        FbTestEnv::Create(name, {"create table MODULO (ID integer not null, NOME varchar(30))",
                                 "insert into MODULO (ID, NOME) values (8, 'contabil')"});
    }
    void TearDown() override { FbTestEnv::Drop(name); }
    // Writes the connection.ini that OpenProductDatabase looks for in the folder, with CRLF line
    // ends; an empty databaseName leaves DATABASENAME with an empty value.
    void WriteConnectionIni(const std::string& databaseName) {
        std::ofstream(folder.Path() + "connection.ini") << "[CONNECTION]\r\nDATABASENAME=" << databaseName << "\r\n";
    }
    FbTestEnv::TempFolder folder;
    std::string name;
};

// With module 8 present and module 9 absent in MODULO, the probe should report both flags and give
// back the connected name exactly as written in connection.ini.
TEST_F(ProductDb, ProbeFindsTheProductsModules) {
    WriteConnectionIni(name);
    TProductProbe p = OpenProductDatabase(folder.Path(), FbTestEnv::Password());
    EXPECT_TRUE(p.Connected);
    EXPECT_EQ(p.DatabaseName, name);
    EXPECT_TRUE(p.HasModule8);
    EXPECT_FALSE(p.HasModule9);
}

TEST_F(ProductDb, UnreachableDatabasesGiveNoConnection) {
    // Three ways to fail are covered: a wrong password on the real database, a name that points at
    // no file, and an empty name. Each must also leave DatabaseName empty rather than echo the ini
    // value.
    struct Case { const char* what; std::string ini; std::string password; } cases[] = {
        {"wrong password", name, "errada"},
        {"no such file", folder.DatabaseName("NADA.FDB"), FbTestEnv::Password()},
        {"empty name", "", FbTestEnv::Password()},
    };
    for (const Case& c : cases) {
        WriteConnectionIni(c.ini);
        TProductProbe p = OpenProductDatabase(folder.Path(), c.password);
        EXPECT_FALSE(p.Connected) << c.what;
        EXPECT_EQ(p.DatabaseName, "") << c.what;
    }
    // A folder that does not exist, and so has no connection.ini, also gives no connection.
    EXPECT_FALSE(OpenProductDatabase(folder.Path() + "sem_pasta/", FbTestEnv::Password()).Connected);
}

TEST_F(ProductDb, DatabaseWithoutModuleTableCountsAsUnreachable) {
    // A database that opens but has no MODULO table is treated the same as one that cannot be
    // opened.
    FbTestEnv::Exec(name, {"drop table MODULO"});
    WriteConnectionIni(name);
    EXPECT_FALSE(OpenProductDatabase(folder.Path(), FbTestEnv::Password()).Connected);
}

// Uses the lower-level object directly. Connecting takes only a database name, and a failed
// connect returns false without stopping a later connect to a good name.
TEST_F(ProductDb, ConnectAndModuleTestOnTheSchedulerConnection) {
    TProductDatabase pdb(FbTestEnv::Password());
    EXPECT_FALSE(pdb.ConnectProductDatabase(folder.DatabaseName("NADA.FDB")));
    ASSERT_TRUE(pdb.ConnectProductDatabase(name));
    // The caller starts the transaction on the Transaction member before HasProductModule runs its
    // query.
    pdb.Transaction.StartTransaction();
    EXPECT_TRUE(pdb.HasProductModule(8));
    EXPECT_FALSE(pdb.HasProductModule(9));
    pdb.DisconnectProductDatabase();
    // After DisconnectProductDatabase, the Database member reports that it is not connected.
    EXPECT_FALSE(pdb.Database.Connected());
}

}  // namespace
