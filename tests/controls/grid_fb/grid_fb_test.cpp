// Title-click ordering of a statement data set on the real server.
#include <QHeaderView>
#include <gtest/gtest.h>

#include "FbTestEnv.h"
#include "KivDatabase.h"
#include "QtTestApp.h"
#include "WkDataSet.h"
#include "grid/WkDBGrid.h"

namespace {

// Each test gets its own database file with table CLIENTE holding three rows, a data set over it
// ordered by ID, and the grid bound through a source with title-click ordering switched on.
class GridDb : public ::testing::Test {
protected:
    void SetUp() override {
        db.DatabaseName = folder.DatabaseName("grid.fdb");
        db.Params = FbTestEnv::ConnectParams();
        db.CreateDatabase();
        tr.SetDefaultDatabase(&db);
        tr.Params = {"read_committed", "rec_version", "nowait"};
        tr.StartTransaction();
        TWkIBSQL q(&db, &tr);
        q.SetSQL("create table CLIENTE (ID integer not null primary key, NOME varchar(30))");
        q.ExecQuery();
        // The table is committed before a second transaction inserts, so the inserts run against a
        // committed definition.
        tr.Commit();
        tr.StartTransaction();
        TWkIBSQL ins(&db, &tr);
        ins.SetSQL("insert into CLIENTE (ID, NOME) values (:ID, :NOME)");
        // IDs 1 to 3 go to bruno, ana and carla, so the opening ID order differs from both name
        // orders.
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
        // The columns are ID, NOME and DOBRO at 0, 1 and 2; DOBRO is an expression, so it has no
        // origin.
        ds.SetSelectSQL("select C.ID, C.NOME, C.ID * 2 as DOBRO from CLIENTE C order by C.ID");
        ds.Open();
        source.SetDataSet(&ds);
        grid.SetDataSource(&source);
        grid.ActiveOrderBy = true;
    }
    void TearDown() override {
        // The grid is unbound before the data set closes and the database file is dropped.
        grid.SetDataSource(nullptr);
        ds.Close();
        db.DropDatabase();
    }
    std::string Names() {
        // Reads column 1 (NOME) of every model row, each followed by a semicolon.
        std::string out;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            out += AnsiStr(grid.model()->index(r, 1).data().toString()) + ";";
        return out;
    }
    FbTestEnv::TempFolder folder;
    TKivIBDatabase db;
    TKivIBTransaction tr;
    TWkDataSet ds;
    TDataSource source;
    TWkDBGrid grid;
};

TEST_F(GridDb, TitleClickReopensInTheFieldsOrder) {
    ASSERT_FALSE(ds.FieldByName("NOME").Origin.empty());
    int after = 0;
    grid.OnAfterOrderBy = [&](TWkDBGrid&) { ++after; };
    grid.TitleClick(1);
    EXPECT_EQ(ds.OrderByFields(), ds.FieldByName("NOME").Origin + " ASC");
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(Names(), "ana;bruno;carla;");
    // A second click on the same title reverses the order to descending.
    grid.TitleClick(1);
    EXPECT_EQ(Names(), "carla;bruno;ana;");
    // After the reopen the grid's current row follows the data set's active row.
    EXPECT_EQ(grid.currentIndex().row(), ds.ActiveRow());
    EXPECT_EQ(after, 2);

    // An expression column has no origin: the order text is emptied and the
    // data set keeps the order of its last sort.
    ASSERT_TRUE(ds.FieldByName("DOBRO").Origin.empty());
    grid.TitleClick(2);
    EXPECT_EQ(ds.OrderByFields(), "");
    EXPECT_EQ(Names(), "carla;bruno;ana;");
    EXPECT_EQ(after, 3);
}

}  // namespace
