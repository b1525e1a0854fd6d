/*
 * Tests the data-aware grid's worksheet side. It exports the grid's visible columns to an .xls
 * file through a data source over an in-memory table. It also stores the grid's column settings in
 * a file under the program folder's Config directory, which a new grid with the same form and grid
 * names reads back when it is loaded. The helper table holds three records and leaves the cursor
 * on the second, so the export test can see whether the position survived.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "ControleUtils.h"
#include "QtTestApp.h"
#include "TestTempDir.h"
#include "dataset/WkMemoryData.h"
#include "grid/WkDBGrid.h"
#include "worksheet/WkXlsExport.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes, so the export can be compared byte for byte with records
// built by the same writer functions.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream b;
    b << in.rdbuf();
    return b.str();
}

struct Data {
    TMemoryData t;
    TDataSource src;
    Data() {
        t.FieldDefs = {{"A", ftString, 10}, {"B", ftInteger}};
        t.Open();
        for (int i = 1; i <= 3; ++i) {
            t.Append();
            t.FieldByName("A").AsString("Ação " + std::to_string(i));
            t.FieldByName("B").AsInteger(i);
            t.Post();
        }
        // Record 2 of 3 is chosen so that a cursor left on the first or last record after the
        // export would be noticed.
        t.SetRecNo(2);
        src.SetDataSet(&t);
    }
};

}  // namespace

TEST(GridWorksheet, ExportWritesTheGridsColumnsAndKeepsThePosition) {
    TTestTempDir tmp;
    const fs::path dir = tmp.Path();
    Data d;
    TWkDBGrid grid;
    const fs::path f = dir / "g.xls";
    EXPECT_FALSE(grid.ExportGridToXls(f.string()));   // no data source
    grid.SetDataSource(&d.src);
    grid.SetColumns({TWkColumn{"A", "Título"}, TWkColumn{"B"}});
    // Hiding column 0 leaves worksheet column 0 empty, so the expected bytes hold only column 1:
    // its title "B" (no title was given) and the values 1 to 3 as text.
    grid.SetColumnVisible(0, false);
    ASSERT_TRUE(grid.ExportGridToXls(f.string()));
    std::string want;
    XlsWriteBof(want);
    XlsWriteLabel(want, 1, 0, "B");
    for (int r = 1; r <= 3; ++r) XlsWriteLabel(want, 1, r, std::to_string(r));
    XlsWriteEof(want);
    EXPECT_EQ(ReadFile(f), want);
    EXPECT_EQ(d.t.RecNo(), 2);
    // Walking the records for the export must not leave the data set's controls disabled.
    EXPECT_FALSE(d.t.ControlsDisabled());
}

TEST(GridWorksheet, ColumnSettingsAreStoredAndRestoredUnderConfig) {
    TTestTempDir tmp;
    const fs::path dir = tmp.Path();
    const std::string oldFolder = GetProgramFolder();
    // The settings file is looked up under this folder, so the folder is pointed at the temporary
    // directory and set back at the end.
    SetProgramFolder(dir.string() + "/");
    QCoreApplication::setApplicationName("app");
    Data d;
    {
        QWidget form;
        form.setObjectName("frmMain");
        auto* grid = new TWkDBGrid(&form);
        grid->setObjectName("WkDBGrid1");
        grid->SaveColumnSettings = true;
        grid->SetDataSource(&d.src);
        grid->Loaded();   // no file yet: the columns stay
        ASSERT_EQ(grid->ColumnCount(), 2);
        grid->SetColumnWidth(0, 150);
        grid->SetColumnVisible(1, false);
        grid->SetColumnTitle(0, "Razão");
        grid->Column(1).HasEditButton = true;
        grid->Column(1).SecondLine = "A";
        grid->Column(1).SecondLineColor = 255;
    }   // the grid writes its file as it goes
    // The file name joins the application name, the form's object name and the grid's object name:
    // app + frmMain + WkDBGrid1.
    const fs::path file = dir / "Config" / "appfrmMainWkDBGrid1.grd";
    ASSERT_TRUE(fs::exists(file));

    QWidget form;
    form.setObjectName("frmMain");
    auto* grid = new TWkDBGrid(&form);
    grid->setObjectName("WkDBGrid1");
    grid->SaveColumnSettings = true;
    grid->SetDataSource(&d.src);
    grid->Loaded();
    ASSERT_EQ(grid->ColumnCount(), 2);
    EXPECT_EQ(grid->Column(0).Width, 150);
    EXPECT_EQ(grid->ColumnTitle(0), "Razão");
    EXPECT_FALSE(grid->Column(1).Visible);
    EXPECT_TRUE(grid->Column(1).HasEditButton);
    EXPECT_EQ(grid->Column(1).SecondLine, "A");
    EXPECT_EQ(grid->Column(1).SecondLineColor, clBtnShadow);   // not taken over
    // After loading, the grid reports both MultiLine and ReadOnly as set, and the saved column 1
    // carries both an edit button and a second line.
    EXPECT_TRUE(grid->MultiLine());
    EXPECT_TRUE(grid->ReadOnly());
    grid->SaveColumnSettings = false;
    SetProgramFolder(oldFolder);
}
