/*
 * Tests the grid column-settings text format and its file storage. FormatColumnSettings writes a
 * "WKGRD 1" header and a Column...End block per column, and ParseColumnSettings must read it back
 * equal. Damaged text must fail as a whole and leave the output vector unchanged. The file
 * functions keep settings under a Config folder and must leave an earlier file intact when a write
 * fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "TestTempDir.h"
#include "worksheet/WkColumnSettings.h"

namespace fs = std::filesystem;

namespace {

// Column a sets every property, with a backslash, a non-ASCII letter, CRLF and an empty entry in
// the pick list; b sets nothing; c sets two properties to empty values, which must come back as
// set.
std::vector<TWkColumnSettings> Sample() {
    TWkColumnSettings a;
    a.FieldName = "NOME";
    a.TitleCaption = "Razão social";
    a.Width = 220;
    a.Visible = false;
    a.Font = TWkFontSettings{"Tahoma", 9, 255, 1};
    a.TitleFont = TWkFontSettings{"Arial", 8, 0, 5};
    a.PickList = std::vector<std::string>{"um", "dois\\tr\u00EAs", "linha\r\nnova", ""};
    a.HasEditButton = true;
    a.CanSelectTitle = true;
    a.SecondLine = "CNPJ";
    a.SecondLineColor = -16777200;
    a.Alignment = 1;
    a.ReadOnly = true;
    a.Expanded = false;
    a.DropDownRows = 7;
    a.ButtonStyle = 2;
    a.Color = 0xEAEAEA;
    a.ImeMode = 3;
    a.ImeName = "x=y";
    a.PopupMenu = "pm";
    a.TitleAlignment = 2;
    a.TitleColor = 12;
    TWkColumnSettings b;   // nothing stored
    TWkColumnSettings c;
    c.FieldName = "";
    c.PickList = std::vector<std::string>{};
    return {a, b, c};
}

}  // namespace

TEST(ColumnSettings, RoundTripKeepsEveryPropertyAndOnlyWhatWasSet) {
    const auto cols = Sample();
    const std::string text = FormatColumnSettings(cols);
    std::vector<TWkColumnSettings> back;
    ASSERT_TRUE(ParseColumnSettings(text, back));
    EXPECT_EQ(back, cols);
    // A column with nothing set writes only the header and an empty block.
    EXPECT_EQ(FormatColumnSettings({TWkColumnSettings{}}), "WKGRD 1\nColumn\nEnd\n");

    TTestTempDir tmp;
    const fs::path dir = tmp.Path();
    const std::string path = ColumnSettingsPath(dir.string(), "app", "frmMain", "WkDBGrid1");
    // The file name joins the application, form and grid names, with a .grd ending, inside Config.
    EXPECT_EQ(path, (dir / "Config" / "appfrmMainWkDBGrid1.grd").string());
    std::vector<TWkColumnSettings> fromFile;
    EXPECT_FALSE(ReadColumnSettingsFile(path, fromFile));     // missing: nothing read ...
    // Reading a missing file fails, yet the Config folder has already been created.
    EXPECT_TRUE(fs::is_directory(dir / "Config"));       // ... but the folder is made
    ASSERT_TRUE(WriteColumnSettingsFile(path, cols));
    ASSERT_TRUE(ReadColumnSettingsFile(path, fromFile));
    EXPECT_EQ(fromFile, cols);
    // The only entry left in Config is the settings file itself.
    EXPECT_EQ(fs::directory_iterator(dir / "Config")->path().filename(), "appfrmMainWkDBGrid1.grd");
    // An empty path makes the write fail.
    EXPECT_FALSE(WriteColumnSettingsFile("", cols));
}

TEST(ColumnSettings, DamagedFilesAreRejectedWhole) {
    const std::string good = FormatColumnSettings(Sample());
    const std::string bad[] = {
        "",
        "WKGRD 2\n",
        good.substr(0, good.size() - 1),            // cut in the last line
        good.substr(0, good.rfind("End")),          // cut before the last End
        "WKGRD 1\nColumn\nWidth=abc\nEnd\n",
        "WKGRD 1\nColumn\nVisible=yes\nEnd\n",
        "WKGRD 1\nColumn\nNoEquals\nEnd\n",
        "WKGRD 1\nColumn\nFieldName=a\\q\nEnd\n",
        "WKGRD 1\nColumn\nPickList.Count=2\nPickList=a\nEnd\n",
        "WKGRD 1\nColumn\nPickList=a\nEnd\n",
        "WKGRD 1\nWidth=3\n",
    };
    // out starts with one element, so every failed parse must leave its size at 1.
    std::vector<TWkColumnSettings> out = {TWkColumnSettings{}};
    for (const std::string& t : bad) {
        EXPECT_FALSE(ParseColumnSettings(t, out)) << t;
        EXPECT_EQ(out.size(), 1u);
    }
    // Unknown keys of a later version are skipped; CRLF line ends are read.
    ASSERT_TRUE(ParseColumnSettings("WKGRD 1\r\nColumn\r\nWidth=40\r\nFuture=1\r\nEnd\r\n", out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Width, 40);
    ASSERT_TRUE(ParseColumnSettings("WKGRD 1\n", out));
    // A header with no blocks parses as no columns and empties out.
    EXPECT_TRUE(out.empty());
}

TEST(ColumnSettings, FailedStoreKeepsThePreviousFile) {
    TTestTempDir tmp;
    const fs::path dir = tmp.Path();
    const std::string path = (dir / "g.grd").string();
    ASSERT_TRUE(WriteColumnSettingsFile(path, Sample()));
    // Read and execute only, so a write into the folder should fail.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    const bool canWrite = access(dir.c_str(), W_OK) == 0;   // root writes anyway
    // When the permission does not block the write, the failure checks are skipped.
    if (!canWrite) {
        EXPECT_FALSE(WriteColumnSettingsFile(path, {}));
    }
    // Write permission comes back so the folder can be read and removed.
    fs::permissions(dir, fs::perms::owner_all);
    std::vector<TWkColumnSettings> back;
    ASSERT_TRUE(ReadColumnSettingsFile(path, back));
    if (!canWrite) {
        EXPECT_EQ(back, Sample());
    }
    // A single entry shows that the failed write left no extra file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}
