/*
 * Checks the .xls writer at three levels. The first is the raw begin, label and end records, with
 * their sizes and limits. The second is building a worksheet from a data set's columns or from a
 * list's columns and items, with the titles in row 0 and one row per record below. The third is
 * the file side: exports write owner-only files and leave nothing behind on failure, and the save
 * handler picks the name, asks before overwriting and replaces a file only when the export
 * succeeds. Expected output is composed from the same Label helper plus the fixed begin and end
 * constants, so most tests compare whole byte strings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "KivDate.h"
#include "dataset/WkMemoryData.h"
#include "worksheet/WkXlsExport.h"

namespace fs = std::filesystem;

namespace {

// Values above 127 are narrowed through char, so an entry such as 0xE7 becomes the same single
// byte the writer emits.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back(static_cast<char>(v));
    return s;
}

// Fixed begin and end records that the expected worksheets in these tests start and end with.
const std::string kBof = Bytes({0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00});
const std::string kEof = Bytes({0x0A, 0x00, 0x00, 0x00});

// Builds one label record on its own, so expected output can be composed cell by cell.
std::string Label(int col, int row, const std::string& text) {
    std::string s;
    XlsWriteLabel(s, col, row, text);
    return s;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream b;
    b << in.rdbuf();
    return b.str();
}

// mkdtemp fills in the XXXXXX template to make a unique directory; the destructor removes it with
// its contents and ignores removal errors through the error_code overload.
class TempDir {
public:
    TempDir() {
        std::string t = (fs::temp_directory_path() / "wkxlsXXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { std::error_code ec; fs::remove_all(path, ec); }
    fs::path path;
};

// NOME (text), VALOR (float, two decimals), DATA (date), OBS (memo).
struct People {
    TMemoryData t;
    People() {
        t.FieldDefs = {{"NOME", ftString, 40}, {"VALOR", ftFloat}, {"DATA", ftDate}, {"OBS", ftMemo}};
        t.Open();
        t.FieldByName("VALOR").DisplayFormat = "0.00";
        t.FieldByName("DATA").DisplayFormat = "dd/mm/yyyy";
        t.FieldByName("NOME").SetDisplayLabel("Nome completo");
        t.Append();
        t.FieldByName("NOME").AsString("João Açaí");
        t.FieldByName("VALOR").AsFloat(1234.5);
        t.FieldByName("DATA").AsDateTime(EncodeDate(2024, 3, 7));
        t.FieldByName("OBS").AsString("nota");
        t.Post();
        t.Append();   // a record of empty cells
        t.Post();
        // Leaves the cursor on record 1 of 2.
        t.First();
    }
};

}  // namespace

// A label is a 12-byte header followed by the text bytes, so three characters give 15 bytes in
// all.
TEST(XlsRecords, LabelOfThreeBytesIsFifteenBytesAndAccentsStayWindows1252) {
    EXPECT_EQ(Label(2, 1, "abc"), Bytes({0x04, 0x02, 0x0B, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00,
                                         'a', 'b', 'c'}));
    // "ção" is three Windows-1252 bytes.
    EXPECT_EQ(Label(0x0102, 0x0304, "ção"), Bytes({0x04, 0x02, 0x0B, 0x00, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00,
                                                  0x03, 0x00, 0xE7, 0xE3, 'o'}));
    // Empty text gives the 12-byte header alone.
    EXPECT_EQ(Label(0, 0, ""), Bytes({0x04, 0x02, 0x08, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::string s;
    XlsWriteBof(s);
    XlsWriteEof(s);
    EXPECT_EQ(s, kBof + kEof);
}

TEST(XlsRecords, OutOfRangeCellsFailInsteadOfWrappingAndLongTextIsCutToFit) {
    std::string s;
    // 65535 is the largest row and column accepted; one past it, or a negative value, throws
    // EXlsError instead of being cut to 16 bits.
    EXPECT_NO_THROW(XlsWriteLabel(s, 65535, 65535, "x"));
    EXPECT_THROW(XlsWriteLabel(s, 0, 65536, "x"), EXlsError);
    EXPECT_THROW(XlsWriteLabel(s, 65536, 0, "x"), EXlsError);
    EXPECT_THROW(XlsWriteLabel(s, -1, 0, "x"), EXlsError);
    s.clear();
    // A 70000-byte text is cut to kXlsMaxText, and bytes 2 and 3 of the record, read low byte
    // first, hold 0xFFFF.
    XlsWriteLabel(s, 0, 0, std::string(70000, 'a'));
    ASSERT_EQ(s.size(), 12 + kXlsMaxText);
    EXPECT_EQ(static_cast<unsigned char>(s[2]) | static_cast<unsigned char>(s[3]) << 8, 0xFFFF);
}

TEST(XlsGridExport, GoldenBytesOfTextNumberDateMemoAndEmptyCells) {
    People p;
    // The fourth column has no field: an empty cell in every row.
    std::vector<TXlsGridColumn> cols = {
        {"Nome", "NOME"}, {"Valor", "VALOR"}, {"Data", "DATA"}, {"Obs", "OBS"}, {"", ""}};
    // Row 0 holds the titles, then there is one row per record; the second record has every field
    // empty and so gives empty labels rather than missing cells.
    std::string want = kBof;
    want += Label(0, 0, "Nome") + Label(1, 0, "Valor") + Label(2, 0, "Data") + Label(3, 0, "Obs") + Label(4, 0, "");
    // VALOR shows as 1234,50 through its 0.00 display format with a comma decimal, and DATA shows
    // as 07/03/2024 through dd/mm/yyyy.
    want += Label(0, 1, "João Açaí") + Label(1, 1, "1234,50") + Label(2, 1, "07/03/2024") + Label(3, 1, "nota") +
            Label(4, 1, "");
    want += Label(0, 2, "") + Label(1, 2, "") + Label(2, 2, "") + Label(3, 2, "") + Label(4, 2, "");
    want += kEof;
    // Passing false turns off multi-line, so each grid column takes exactly one worksheet column.
    EXPECT_EQ(BuildDataSetXls(cols, p.t, false), want);
    // The label row 1 of "João Açaí" byte by byte.
    EXPECT_EQ(Label(0, 1, "João Açaí"),
              Bytes({0x04, 0x02, 0x11, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 'J', 'o', 0xE3, 'o', ' ',
                     'A', 0xE7, 0x61, 0xED}));
}

TEST(XlsGridExport, HiddenColumnsKeepTheirIndexAndSecondLinesOpenSlots) {
    People p;
    // Hidden first column: worksheet column 0 stays empty.
    std::vector<TXlsGridColumn> hidden = {{"Nome", "NOME", false}, {"Valor", "VALOR"}};
    // A hidden column writes no cells at all, not even its title, yet the next column still lands
    // at index 1.
    EXPECT_EQ(BuildDataSetXls(hidden, p.t, false),
              kBof + Label(1, 0, "Valor") + Label(1, 1, "1234,50") + Label(1, 2, "") + kEof);

    // MultiLine: column 0 at 0, its second line at 1, column 1 at 2 (its
    // slot at 3 has no second line and stays empty).
    std::vector<TXlsGridColumn> multi = {{"Valor", "VALOR", true, "NOME"}, {"Data", "DATA"}};
    // With multi-line on, grid column i takes worksheet column 2*i for its field and 2*i+1 for its
    // second-line field. The title of the second-line cell is that field's display label, here
    // Nome completo rather than Nome.
    EXPECT_EQ(BuildDataSetXls(multi, p.t, true),
              kBof + Label(0, 0, "Valor") + Label(1, 0, "Nome completo") + Label(2, 0, "Data") +
                  Label(0, 1, "1234,50") + Label(1, 1, "João Açaí") + Label(2, 1, "07/03/2024") +
                  Label(0, 2, "") + Label(1, 2, "") + Label(2, 2, "") + kEof);
}

TEST(XlsGridExport, EmptyDataSetGivesTitlesOnlyAndCursorStays) {
    TMemoryData t;
    t.FieldDefs = {{"A", ftString, 10}, {"B", ftInteger}};
    t.Open();
    std::vector<TXlsGridColumn> cols = {{"A", "A"}, {"B", "B"}};
    // An open but empty table gives the title row alone.
    EXPECT_EQ(BuildDataSetXls(cols, t, false), kBof + Label(0, 0, "A") + Label(1, 0, "B") + kEof);

    People p;
    // The cursor is put on the last record (2 of 2) before the export; afterwards it must still be
    // there, with controls enabled again.
    p.t.Last();
    BuildDataSetXls({{"Nome", "NOME"}}, p.t, false);
    EXPECT_EQ(p.t.RecNo(), 2);
    EXPECT_FALSE(p.t.ControlsDisabled());
}

TEST(XlsGridExport, FileIsOwnerOnlyAndFailuresLeaveNoFile) {
    TempDir dir;
    People p;
    const fs::path f = dir.path / "dados.xls";
    // The file bytes must equal the in-memory build, and the file's permission bits must be
    // exactly 0600.
    ASSERT_TRUE(ExportDataSetToXls(f.string(), {{"Nome", "NOME"}}, &p.t, false));
    EXPECT_EQ(ReadFile(f), BuildDataSetXls({{"Nome", "NOME"}}, p.t, false));
    struct stat st{};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A null data set makes the export return false.
    EXPECT_FALSE(ExportDataSetToXls(f.string(), {{"Nome", "NOME"}}, nullptr, false));
    // A closed data set is shown as an empty grid: its titles alone.
    TMemoryData closed;
    closed.FieldDefs = {{"A", ftString, 10}};
    const fs::path g = dir.path / "closed.xls";
    EXPECT_TRUE(ExportDataSetToXls(g.string(), {{"A", "A"}}, &closed, false));
    EXPECT_EQ(ReadFile(g), kBof + Label(0, 0, "A") + kEof);
    // A target inside a directory that does not exist makes the export return false rather than
    // throw.
    EXPECT_FALSE(ExportDataSetToXls((dir.path / "missing" / "x.xls").string(), {{"A", "A"}}, &p.t, false));
    // A name with shell characters is just a name.
    const fs::path odd = dir.path / "a;b $(x) 'c'.xls";
    EXPECT_TRUE(ExportDataSetToXls(odd.string(), {{"Nome", "NOME"}}, &p.t, false));
    EXPECT_TRUE(fs::exists(odd));
}

TEST(XlsListExport, NarrowColumnsAreLeftOutAndShortItemsFail) {
    // Columns of width 0 or 1 are left out but keep their index, so Data stays at worksheet column
    // 2. Each item's own text goes to column 0 and its sub-item k to column k+1, so "x" and "y"
    // fall in the left-out columns.
    std::vector<TXlsListColumn> cols = {{"Arquivo", 100}, {"Oculta", 1}, {"Data", 80}, {"Zero", 0}};
    std::vector<TXlsListItem> items = {{"a.pdf", {"x", "01/02/2024", "y"}}, {"b.pdf", {"", "", ""}}};
    EXPECT_EQ(BuildListXls(cols, items),
              kBof + Label(0, 0, "Arquivo") + Label(2, 0, "Data") + Label(0, 1, "a.pdf") + Label(2, 1, "01/02/2024") +
                  Label(0, 2, "b.pdf") + Label(2, 2, "") + kEof);

    TempDir dir;
    const fs::path f = dir.path / "lista.xls";
    EXPECT_TRUE(ExportListToXls(f.string(), cols, items));
    EXPECT_EQ(ReadFile(f), BuildListXls(cols, items));
    // An item with fewer sub-items than the columns need makes the build throw EXlsError.
    items.push_back({"c.pdf", {"only one"}});
    EXPECT_THROW(BuildListXls(cols, items), EXlsError);
    // A failed export writes nothing: a new name is not created, an existing
    // file is not touched.
    const fs::path g = dir.path / "nova.xls";
    EXPECT_FALSE(ExportListToXls(g.string(), cols, items));
    EXPECT_FALSE(fs::exists(g));
    const std::string before = ReadFile(f);
    EXPECT_FALSE(ExportListToXls(f.string(), cols, items));
    EXPECT_EQ(ReadFile(f), before);
}

TEST(XlsSaveHandler, FileNameAndOverwriteQuestion) {
    // A name that already ends in .xls, in any letter case, is kept as it is. Any other name,
    // including .xlsx and .txt, gets .xls appended, and a dot in a directory name does not count
    // as an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/data", "/tmp/data.xls"},           {"/tmp/data.XLS", "/tmp/data.XLS"},
        {"/tmp/data.xlsx", "/tmp/data.xlsx.xls"}, {"/tmp/report.txt", "/tmp/report.txt.xls"},
        {"/tmp/a.b/data", "/tmp/a.b/data.xls"},   {"/tmp/data.Xls", "/tmp/data.Xls"},
    };
    for (auto [in, want] : cases) EXPECT_EQ(XlsSaveFileName(in), want) << in;
    // The question starts with the full path, followed by a fixed Windows-1252 text.
    EXPECT_EQ(XlsOverwriteQuestion("/tmp/a.xls"), "/tmp/a.xls j\xE1 existe.\nDeseja substitu\xED-lo?");
}

TEST(XlsSaveHandler, CancelNoYesAndFailure) {
    TempDir dir;
    const std::string base = (dir.path / "data").string();
    std::vector<std::string> exported, asked;
    std::string answerName;
    bool answerYes = false, exportOk = true;
    TXlsSavePrompts p;
    // An empty answer stands for a cancelled dialog, and the prompt returns false for it.
    p.AskFileName = [&](std::string& n) { n = answerName; return !n.empty(); };
    p.ConfirmOverwrite = [&](const std::string& n) { asked.push_back(n); return answerYes; };
    // Records each name passed to the exporter and writes "new" only when the export is set to
    // succeed, so a failing export leaves any existing file as it was.
    auto exporter = [&](const std::string& n) {
        exported.push_back(n);
        if (exportOk) XlsWriteFileOwnerOnly(n, "new");
        return exportOk;
    };

    EXPECT_FALSE(RunXlsSaveHandler(p, exporter));   // cancelled
    answerName = base;
    // With no existing file, the handler exports to the name with .xls added and asks nothing.
    EXPECT_TRUE(RunXlsSaveHandler(p, exporter));
    EXPECT_EQ(exported, std::vector<std::string>{base + ".xls"});
    EXPECT_TRUE(asked.empty());

    // The target now exists, so the handler asks first; answering No returns false without calling
    // the exporter.
    std::ofstream(base + ".xls", std::ios::binary) << "old";
    EXPECT_FALSE(RunXlsSaveHandler(p, exporter));    // No: untouched
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(exported.size(), 1u);
    EXPECT_EQ(ReadFile(base + ".xls"), "old");

    exportOk = false;
    answerYes = true;
    EXPECT_FALSE(RunXlsSaveHandler(p, exporter));    // Yes, but the export fails: the file stays
    EXPECT_EQ(exported.size(), 2u);
    EXPECT_EQ(ReadFile(base + ".xls"), "old");
    exportOk = true;
    // Yes with a working export replaces "old" with "new".
    EXPECT_TRUE(RunXlsSaveHandler(p, exporter));
    EXPECT_EQ(ReadFile(base + ".xls"), "new");
}
