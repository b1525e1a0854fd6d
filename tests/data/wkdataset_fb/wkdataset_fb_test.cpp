// TWkDataSet and the statement data set against the real server.
#include <gtest/gtest.h>

#include "FbTestEnv.h"
#include "KivDatabase.h"
#include "WkDataSet.h"

namespace {

// Each test gets a fresh database holding CLIENTE, two unique constraints and three rows whose ID
// order (bruno, ana, carla) differs from name order. The data set is named and bound but not
// opened. TearDown closes it before dropping the database.
class WkDataSetDb : public ::testing::Test {
protected:
    void SetUp() override {
        db.DatabaseName = folder.DatabaseName("wkdataset.fdb");
        db.Params = FbTestEnv::ConnectParams();
        db.CreateDatabase();
        tr.SetDefaultDatabase(&db);
        tr.Params = {"read_committed", "rec_version", "nowait"};
        tr.StartTransaction();
        for (const char* sql : {
                 "create table CLIENTE (ID integer not null primary key, NOME varchar(30), A integer, B integer,"
                 " C integer, constraint UQ_1 unique (A, B), constraint UQ_2 unique (C))"}) {
            TWkIBSQL q(&db, &tr);
            q.SetSQL(sql);
            q.ExecQuery();
        }
        tr.Commit();
        tr.StartTransaction();
        TWkIBSQL ins(&db, &tr);
        ins.SetSQL("insert into CLIENTE (ID, NOME) values (:ID, :NOME)");
        const char* names[] = {"bruno", "ana", "carla"};
        for (int i = 0; i < 3; ++i) {
            ins.ParamByName("ID").AsInteger(i + 1);
            ins.ParamByName("NOME").AsString(names[i]);
            ins.ExecQuery();
        }
        tr.Commit();
        ds.SetName("CLIENTE");
        ds.SetDatabase(&db);
        ds.SetTransaction(&tr);
    }
    void TearDown() override {
        ds.Close();
        db.DropDatabase();
    }
    // Walks from the first record, leaving the cursor at Eof, and ends each NOME with ';'.
    std::string Names() {
        std::string out;
        for (ds.First(); !ds.Eof(); ds.Next()) out += ds.FieldByName("NOME").AsString() + ";";
        return out;
    }
    FbTestEnv::TempFolder folder;
    TKivIBDatabase db;
    TKivIBTransaction tr;
    TWkDataSet ds;
};

// Sorting by a field's Origin rewrites the select text itself, putting C.NOME DESC in place of
// order by C.ID. :MINID keeps its value across close and open.
TEST_F(WkDataSetDb, GridSortRewritesTheSelectAndKeepsParameters) {
    ds.SetSelectSQL("select C.ID, C.NOME from CLIENTE C where C.ID > :MINID order by C.ID");
    ds.ParamByName("MINID").AsInteger(1);
    ds.Open();
    EXPECT_EQ(Names(), "ana;carla;");   // the transaction was started for it
    const std::string origin = ds.FieldByName("NOME").Origin;
    EXPECT_EQ(origin, "\"CLIENTE\".\"NOME\"");
    EXPECT_EQ(ds.FieldByName("NOME").DataType, ftString);
    EXPECT_EQ(ds.FieldByName("NOME").Size, 30);

    ds.Close();
    ds.SetOrderByFields(origin + " DESC");
    ds.Open();
    EXPECT_EQ(ds.SelectSQL(), "select C.ID, C.NOME from CLIENTE C where C.ID > :MINID order by C.NOME DESC");
    EXPECT_EQ(Names(), "carla;ana;");
    ds.Close();
    ds.SetOrderByFields("");
    ds.Open();   // the last sort stays in the text
    EXPECT_EQ(Names(), "carla;ana;");
    EXPECT_EQ(ds.LastID(), 2);   // ID of the active record at the previous close

    ds.Close();
    ds.SetOrderByFields("CLIENTE.NADA");
    EXPECT_THROW(ds.Open(), EFbError);   // a bad sort item fails as the open's database error
}

// The count is cast before the open, so N arrives as ftInteger. With NOME set to 'ana', it counts
// bruno and carla.
TEST_F(WkDataSetDb, CountIsOpenedAsInteger) {
    ds.SetSelectSQL("select count(*) as N from CLIENTE where NOME <> :NOME");
    ds.ParamByName("NOME").AsString("ana");
    ds.Open();
    EXPECT_EQ(ds.SelectSQL(), "select CAST( count ( * ) as INTEGER ) as N from CLIENTE where NOME <> :NOME");
    EXPECT_EQ(ds.FieldByName("N").DataType, ftInteger);
    EXPECT_EQ(ds.FieldByName("N").AsInteger(), 2);
}

// The primary key on ID is left out, leaving A;B and C in constraint order. Loading leaves tr out
// of a transaction and the connection open. With the database closed and a quoted name, it yields
// no keys and leaves the database closed.
TEST_F(WkDataSetDb, UniqueKeysListTheUniqueIndexesButId) {
    ds.LoadUniqueKeys();
    ASSERT_EQ(ds.UniqueKeys.Count(), 2);
    EXPECT_EQ(ds.UniqueKeys[0], "A;B");
    EXPECT_EQ(ds.UniqueKeys[1], "C");
    EXPECT_FALSE(tr.InTransaction());   // put back as it was
    EXPECT_TRUE(db.Connected());
    db.Close();
    ds.SetTableName("NADA'; drop table CLIENTE; --");
    ds.LoadUniqueKeys();
    EXPECT_EQ(ds.UniqueKeys.Count(), 0);
    EXPECT_FALSE(db.Connected());
    db.Open();
}

// Without InsertSQL, ModifySQL and DeleteSQL, the set cannot be modified and Edit raises. With
// them, ana is renamed, ID 9 appended and bruno (first by ID) deleted, so after commit the names
// read in ID order.
TEST_F(WkDataSetDb, EditsGoThroughTheUpdateStatements) {
    ds.SetSelectSQL("select ID, NOME from CLIENTE order by ID");
    ds.Open();
    EXPECT_FALSE(ds.CanModify());
    EXPECT_THROW(ds.Edit(), EDatabaseError);
    ds.Close();
    ds.InsertSQL = "insert into CLIENTE (ID, NOME) values (:ID, :NOME)";
    ds.ModifySQL = "update CLIENTE set NOME = :NOME where ID = :OLD_ID";
    ds.DeleteSQL = "delete from CLIENTE where ID = :OLD_ID";
    ds.Open();
    ds.Locate("NOME", "ana");
    ds.Edit();
    ds.FieldByName("NOME").AsString("Ana Maria");
    ds.Post();
    ds.Append();
    ds.FieldByName("ID").AsInteger(9);
    ds.FieldByName("NOME").AsString("N\xE3o");
    ds.Post();
    ds.First();
    ds.Delete();
    tr.Commit();
    ds.Close();
    ds.Open();
    EXPECT_EQ(Names(), "Ana Maria;carla;N\xE3o;");
}

// Cancelling an append on an empty result leaves nothing behind: the set is empty, at Eof, and the
// field reads null.
TEST_F(WkDataSetDb, CancelledInsertIntoEmptyResultLeavesNoRecord) {
    ds.SetSelectSQL("select ID, NOME from CLIENTE where ID < 0");
    ds.InsertSQL = "insert into CLIENTE (ID, NOME) values (:ID, :NOME)";
    ds.Open();
    ds.Append();
    ds.FieldByName("ID").AsInteger(5);
    ds.Cancel();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.FieldByName("ID").IsNull());
}

}  // namespace
