// The data-set framework over the in-memory table.
#include <gtest/gtest.h>

#include "dataset/WkMemoryData.h"

namespace {

// The fixture table has a 30-character text field, an integer, a BCD that the conversion test
// shows rounding to two decimals, and a date; it is opened empty for each test.
class MemoryTable : public ::testing::Test {
protected:
    void SetUp() override {
        t.Name = "T";
        t.FieldDefs = {{"NOME", ftString, 30}, {"ID", ftInteger}, {"VALOR", ftBCD, 0, fkData, 2}, {"DIA", ftDate}};
        t.Open();
    }
    // Appends and posts one record. An empty valor text leaves VALOR NULL, which the sort cases
    // rely on for NULL ordering.
    void Add(const char* nome, int id, const char* valor = "") {
        t.Append();
        t.FieldByName("NOME").AsString(nome);
        t.FieldByName("ID").AsInteger(id);
        t.FieldByName("VALOR").AsString(valor);
        t.Post();
    }
    // Joins a field's display text over all records in storage order, reading by row index rather
    // than navigating.
    std::string Column(const char* field) {
        std::string out;
        for (int r = 0; r < t.RecordCount(); ++r)
            out += (r ? "," : "") + t.DisplayTextAt(r, t.FieldByName(field).Index());
        return out;
    }
    TMemoryData t;
};

TEST_F(MemoryTable, EditingStatesAndNavigation) {
    // An empty open table is at both Bof and Eof, with RecNo 0.
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Bof());
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 0);
    Add("ana", 1, "10,5");
    Add("bia", 2);
    Add("caio", 3);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_THROW(t.FieldByName("NOME").AsString("x"), EDatabaseError);   // not editing

    t.First();
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.FieldByName("VALOR").AsString(), "10,5");
    EXPECT_EQ(t.FieldByName("VALOR").AsCurrency(), 10.5);
    std::string seen;
    // The loop ends with Eof set while RecNo stays on the last record, 3.
    for (t.First(); !t.Eof(); t.Next()) seen += t.FieldByName("NOME").AsString() + ";";
    EXPECT_EQ(seen, "ana;bia;caio;");
    EXPECT_EQ(t.RecNo(), 3);

    t.SetRecNo(2);
    t.Edit();
    EXPECT_EQ(t.State(), dsEdit);
    t.FieldByName("NOME").AsString("BIA");
    EXPECT_EQ(t.DisplayTextAt(1, 0), "BIA");   // a view sees the edit buffer
    t.Cancel();
    EXPECT_EQ(t.FieldByName("NOME").AsString(), "bia");

    t.Insert();   // before the active record
    // Insert on record 2 (bia) puts the new record at position 2 and pushes bia to 3.
    EXPECT_EQ(t.RecNo(), 2);
    t.FieldByName("NOME").AsString("novo");
    t.Next();     // leaving a modified insert posts it
    EXPECT_EQ(Column("NOME"), "ana,novo,bia,caio");

    t.Insert();
    t.Cancel();   // untouched insert goes away, the cursor returns
    EXPECT_EQ(t.RecordCount(), 4);
    // The cursor is back on bia, which is record 3 since the insert.
    EXPECT_EQ(t.FieldByName("NOME").AsString(), "bia");

    // Deleting bia moves the cursor to the record after it, caio.
    t.Delete();
    EXPECT_EQ(Column("NOME"), "ana,novo,caio");
    EXPECT_EQ(t.FieldByName("NOME").AsString(), "caio");
    t.Close();
    EXPECT_EQ(t.State(), dsInactive);
    t.Open();
    EXPECT_TRUE(t.IsEmpty());
}

TEST_F(MemoryTable, CancelledInsertIntoEmptyTableLeavesItEmpty) {
    // Append on an empty table followed by Cancel drops the pending record, and the field reads
    // NULL again.
    t.Append();
    t.FieldByName("ID").AsInteger(1);
    t.Cancel();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.FieldByName("ID").IsNull());
}

TEST_F(MemoryTable, FieldConversionsAndTexts) {
    t.FieldByName("DIA").DisplayFormat = "mm/yyyy";
    // The handler changes the text only when display is true, so DisplayText gets the # prefix and
    // Text does not.
    t.FieldByName("ID").OnGetText = [](TField& f, std::string& text, bool display) {
        if (display) text = "#" + text;
    };
    t.Append();
    t.FieldByName("ID").AsString("42");
    // 1234.567 is kept rounded to two decimals and reads back as 1234,57.
    t.FieldByName("VALOR").AsFloat(1234.567);
    t.FieldByName("DIA").AsString("15/03/2024");
    t.Post();
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 42);
    EXPECT_EQ(t.FieldByName("ID").DisplayText(), "#42");
    EXPECT_EQ(t.FieldByName("ID").Text(), "42");
    EXPECT_EQ(t.FieldByName("VALOR").AsString(), "1234,57");
    EXPECT_EQ(t.FieldByName("DIA").DisplayText(), "03/2024");
    EXPECT_EQ(t.FieldByName("DIA").Text(), "15/03/2024");
    EXPECT_EQ(t.DisplayTextAt(0, t.FieldByName("ID").Index()), "#42");
    t.Edit();
    // Non-numeric text for an integer field throws, while empty text sets the field to NULL.
    EXPECT_THROW(t.FieldByName("ID").AsString("x1"), EDatabaseError);
    t.FieldByName("ID").AsString("");
    EXPECT_TRUE(t.FieldByName("ID").IsNull());
    // With no display label set, the label falls back to the field name, and the display width
    // falls back to the string size, 30.
    EXPECT_EQ(t.FieldByName("NOME").DisplayLabel(), "NOME");
    EXPECT_EQ(t.FieldByName("NOME").DisplayWidth(), 30);
}

TEST_F(MemoryTable, LocateAndBookmarks) {
    Add("Maria Clara", 1);
    Add("JOSE", 2);
    Add("maria", 3);
    // recNo 0 marks a search that must fail; in that case the cursor must stay on record 2.
    struct Case { const char* value; unsigned options; int recNo; };
    // An exact "maria" matches only record 3. A partial "Maria" matches "Maria Clara" first. "jos"
    // without a partial key finds nothing, even when case is ignored.
    const Case cases[] = {
        {"maria", loNone, 3},
        {"MARIA", loCaseInsensitive, 3},
        {"Maria", loPartialKey, 1},
        {"jos", loCaseInsensitive | loPartialKey, 2},
        {"jos", loCaseInsensitive, 0},
    };
    for (const auto& c : cases) {
        t.SetRecNo(2);
        const bool found = t.Locate("NOME", c.value, c.options);
        EXPECT_EQ(found, c.recNo != 0) << c.value;
        EXPECT_EQ(t.RecNo(), found ? c.recNo : 2) << c.value;
    }
    TFbVariant nome, id;
    nome.AsString("maria");
    id.AsInteger(3);
    // The field names are separated by ';' with one value each, and all of them must match;
    // "maria" has ID 3, not 1.
    EXPECT_TRUE(t.Locate("NOME;ID", {nome, id}));
    id.AsInteger(1);
    EXPECT_FALSE(t.Locate("NOME;ID", {nome, id}));

    t.First();
    const TBookmark b = t.GetBookmark();
    // Sorting reorders the rows, but the cursor stays on the same record, and a bookmark taken
    // before the sort still leads to it.
    t.SortOnFields("NOME");
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);   // still the same record
    t.Last();
    t.GotoBookmark(b);
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
    t.Delete();
    // A bookmark to a deleted record becomes invalid, and going to it throws.
    EXPECT_FALSE(t.BookmarkValid(b));
    EXPECT_THROW(t.GotoBookmark(b), EDatabaseError);
}

TEST_F(MemoryTable, SortsOnFieldLists) {
    Add("beta", 2, "1");
    Add("Alfa", 3, "10");
    Add("alfa", 1, "2,5");
    Add("Beta", 1, "");
    struct Case { const char* fields; bool ci; bool desc; const char* ids; };
    // Each sort starts from the order the previous case left. The byte sort gives Alfa, Beta,
    // alfa, beta (ids 3,1,1,2); the stable descending sort that ignores case then gives Beta,
    // beta, Alfa, alfa (ids 1,2,3,1).
    const Case cases[] = {
        {"NOME", true, false, "3,1,2,1"},       // equal keys keep their order
        {"NOME", false, false, "3,1,1,2"},      // bytes: upper case first
        {"NOME", true, true, "1,2,3,1"},     // sorts are stable from the last order
        {"NOME;ID", true, false, "1,3,1,2"},
        {"VALOR", true, false, "1,2,1,3"},      // NULL first, then by value not by text
        {"VALOR", true, true, "3,1,2,1"},
    };
    for (const auto& c : cases) {
        t.SortOnFields(c.fields, c.ci, c.desc);
        EXPECT_EQ(Column("ID"), c.ids) << c.fields << c.ci << c.desc;
    }
    // Sorting on an unknown field name throws.
    EXPECT_THROW(t.SortOnFields("NADA"), EDatabaseError);
}

// Logs each notification the link receives into one string, so the order of events can be compared
// in a single check.
struct RecordingLink : TDataLink {
    std::string log;
    void ActiveChanged() override { log += Active() ? "active;" : "inactive;"; }
    void EditingChanged() override { log += Editing() ? "editing;" : "browsing;"; }
    void DataSetChanged() override { log += "changed;"; }
    void DataSetScrolled(int d) override { log += "scroll" + std::to_string(d) + ";"; }
    void RecordChanged(TField* f) override { log += "record:" + (f ? f->FieldName : std::string("-")) + ";"; }
};

TEST_F(MemoryTable, DataLinksFollowTheDataSet) {
    TDataSource ds;
    RecordingLink link;
    link.SetDataSource(&ds);
    ds.SetDataSet(&t);
    // Attaching the source to an already open table reports the link active at once.
    EXPECT_EQ(link.log, "active;");
    Add("a", 1);
    Add("b", 2);
    link.log.clear();
    t.First();
    t.Next();
    // First from the last record gives a full change, and Next then gives a scroll by one.
    EXPECT_EQ(link.log, "changed;scroll1;");
    link.log.clear();
    t.Edit();
    t.FieldByName("ID").AsInteger(5);
    t.Post();
    // Edit announces editing and then a record change with no field; each field assignment names
    // its field; Post returns to browsing with a full change.
    EXPECT_EQ(link.log, "editing;record:-;record:ID;browsing;changed;");

    link.log.clear();
    t.DisableControls();
    t.First();
    t.Append();
    t.FieldByName("ID").AsInteger(6);
    t.Post();
    // While controls are disabled the link hears nothing, and enabling them sends a single change.
    EXPECT_EQ(link.log, "");
    t.EnableControls();
    EXPECT_EQ(link.log, "changed;");

    TFieldDataLink edit;
    std::string shown;
    edit.FieldName = "ID";
    edit.OnDataChange = [&] { shown = edit.Field() ? edit.Field()->Text() : "?"; };
    // OnUpdateData is where the control writes its pending text; Post calls it because SetModified
    // marked the link as modified.
    edit.OnUpdateData = [&] { edit.Field()->AsString("77"); };
    edit.SetDataSource(&ds);
    EXPECT_EQ(shown, "6");
    EXPECT_TRUE(edit.Edit());
    edit.SetModified();
    t.Post();   // the control writes its pending text first
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 77);
    EXPECT_EQ(shown, "77");

    link.log.clear();
    t.Close();
    EXPECT_EQ(link.log, "inactive;");
}

TEST(MemoryTableCalc, CalculatedFieldsAreFilledOnPost) {
    TMemoryData t;
    t.FieldDefs = {{"A", ftInteger}, {"DOBRO", ftInteger, 0, fkCalculated}};
    // The calculated field is filled by OnCalcFields and stays unset while A is NULL.
    t.OnCalcFields = [](TDataSet& ds) {
        if (!ds.FieldByName("A").IsNull()) ds.FieldByName("DOBRO").AsInteger(ds.FieldByName("A").AsInteger() * 2);
    };
    t.Open();
    t.Append();
    t.FieldByName("A").AsInteger(21);
    t.Post();
    EXPECT_EQ(t.FieldByName("DOBRO").AsInteger(), 42);
}

}  // namespace
