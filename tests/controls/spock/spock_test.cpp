/*
 * Tests TWkSpockEdit, a line edit that can be bound to a data field, drop down a list, run a
 * lookup and drive companion widgets, mostly through a real dialog fed with QTest key and mouse
 * events. The SpockForm fixture builds a two-row in-memory table, a data source on it and a
 * dialog, and each test creates its edits as children of that dialog. SetUp installs a message
 * handler that collects every reported text in messages, and TearDown puts the previous handler
 * back. Checks that depend on focus call Show first, because keyboard focus only reaches an active
 * window. A few plain TEST cases check list matching and mask conversion on their own.
 */
#include <QClipboard>
#include <QKeyEvent>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "dataset/WkMemoryData.h"
#include "spock/WkSpock.h"

namespace {

// Base and TextColor read the palette roles the edit recolours, so the tests check what would be
// painted rather than the edit's Color property.
QColor Base(const QWidget* w) { return w->palette().color(QPalette::Base); }
QColor TextColor(const QWidget* w) { return w->palette().color(QPalette::Text); }

// A dialog with Spock edits placed by hand, a client table and its source.
class SpockForm : public ::testing::Test {
protected:
    // Order matters: field defs are set before Open, rows are appended after it, and First leaves
    // bound edits on the row with ID 1 before the source is attached.
    void SetUp() override {
        // The lambda captures this because messages is a member, so every text the library would
        // report is recorded for the tests to assert on.
        oldHandler = SetWkMessageHandler([this](const std::string& t, TWkMsgKind) { messages.push_back(t); });
        table.Name = "CLIENTES";
        table.FieldDefs = {{"ID", ftInteger}, {"NOME", ftString, 10}, {"SIGLA", ftString, 1}};
        table.Open();
        AddRow(1, "Ana", "A");
        AddRow(2, "Bruno", "B");
        table.First();
        source.SetDataSet(&table);
        form.resize(400, 300);
    }
    // The saved handler must come back here, because the installed lambda captures this and the
    // fixture is about to die.
    void TearDown() override { SetWkMessageHandler(oldHandler); }

    // Each row goes through Append, the field writes and Post, so the table is back in browse
    // state when a test starts.
    void AddRow(int id, const char* nome, const char* sigla) {
        table.Append();
        table.FieldByName("ID").AsInteger(id);
        table.FieldByName("NOME").AsString(nome);
        table.FieldByName("SIGLA").AsString(sigla);
        table.Post();
    }

    // Edits are parented to form, which deletes them; the fixed geometry of x 60, width 100 and
    // height 21 is what the panel, label and button positions below are computed from.
    TWkSpockEdit* NewEdit(int y, const char* name) {
        auto* e = new TWkSpockEdit(&form);
        e->setObjectName(name);
        e->setGeometry(60, y, 100, 21);
        return e;
    }

    // If activation fails, the ASSERT returns only from this helper, so the calling test still
    // runs on and reports its own failures.
    void Show() {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    TWkMessageHandler oldHandler;
    std::vector<std::string> messages;
    // Members are destroyed in reverse order: form goes first and deletes the edits that link to
    // source, then source, then table.
    TMemoryData table;
    TDataSource source;
    QDialog form;
};

TEST_F(SpockForm, FocusAndDisabledColoursComeAndGo) {
    auto* a = NewEdit(10, "A");
    auto* b = NewEdit(40, "B");
    // The colour value is read with red in the low byte, so 0x00FFFF gives red 255, green 255 and
    // blue 0, the QColor expected after focus.
    a->SetFocusColor(0x00FFFF);       // yellow
    a->SetFocusFontColor(clNavy);
    // 0xC0C0C0 gives 192 in every channel, matching the check after disabling.
    a->SetDisabledColor(0xC0C0C0);
    a->SetDisabledFontColor(clRed);
    // Captured before Show, so later checks compare against the palette the edit had before it
    // ever took focus.
    const QColor normal = Base(a);
    Show();

    a->setFocus();
    EXPECT_EQ(Base(a), QColor(255, 255, 0));
    EXPECT_EQ(TextColor(a), QColor(0, 0, 128));
    b->setFocus();
    EXPECT_EQ(Base(a), normal);
    // After the focus leaves, Color is still clWindow, so the focus colour only ever lands in the
    // palette and never in the property.
    EXPECT_EQ(a->Color(), clWindow);

    a->setEnabled(false);
    EXPECT_EQ(Base(a), QColor(192, 192, 192));
    EXPECT_EQ(TextColor(a), QColor(255, 0, 0));
    a->setEnabled(false);   // no change: the saved pair stays the normal one
    // Re-enabling puts back the pair saved on the first disable, which is why the second
    // setEnabled(false) must not overwrite it.
    a->setEnabled(true);
    EXPECT_EQ(Base(a), normal);
    EXPECT_EQ(a->Color(), clWindow);
}

TEST_F(SpockForm, EnterMovesTheFocusOnlyWithEnterToNext) {
    auto* a = NewEdit(10, "A");
    auto* b = NewEdit(40, "B");
    auto* c = NewEdit(70, "C");
    auto* ok = new QPushButton("OK", &form);
    ok->setGeometry(200, 200, 80, 25);
    ok->setDefault(true);
    int clicked = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicked; });
    for (auto* e : {a, b, c}) e->EnterToNext = true;
    Show();

    b->setFocus();
    // Return moves to the next edit in tab order, which follows creation order a, b, c.
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), c);
    b->setFocus();
    // Shift+Return moves backwards through the same order.
    QTest::keyClick(b, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), a);

    // Without it Enter types nothing, keeps the focus and clicks no default button.
    a->EnterToNext = false;
    QTest::keyClicks(a, "x");
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), a);
    EXPECT_EQ(a->Text(), "x");
    // The OK button is the dialog's default, so a count of zero shows that the edit consumed
    // Return instead of passing it on.
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(SpockForm, CtrlEnterFiresOnCtrlEnterAndTypesNothing) {
    auto* a = NewEdit(10, "A");
    int fired = 0;
    a->OnCtrlEnter = [&](TWkSpockCustom&) { ++fired; };
    Show();
    a->setFocus();
    QTest::keyClicks(a, "ab");
    // Ctrl+Return calls OnCtrlEnter exactly once and leaves the typed text as it was.
    QTest::keyClick(a, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(a->Text(), "ab");
}

TEST_F(SpockForm, EscClosesTheFormUnlessTheEditUndoesAChange) {
    auto* plain = NewEdit(10, "Plain");
    auto* bound = NewEdit(40, "Bound");
    bound->SetDataSource(&source);
    // The lower-case name still binds the NOME field; the next test shows the name being stored in
    // the field's case.
    bound->SetDataField("nome");
    int finished = 0;
    QObject::connect(&form, &QDialog::finished, [&] { ++finished; });
    Show();

    bound->setFocus();
    // End clears the select-all done on focus, so the typed characters are appended.
    QTest::keyClick(bound, Qt::Key_End);
    QTest::keyClicks(bound, "zz");
    EXPECT_EQ(bound->Text(), "Anazz");
    QTest::keyClick(bound, Qt::Key_Escape);   // undoes the typing, the form stays
    EXPECT_EQ(bound->Text(), "Ana");
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(form.isVisible());

    plain->setFocus();
    QTest::keyClicks(plain, "abc");
    QTest::keyClick(plain, Qt::Key_Escape);   // nothing to undo: the form's cancel runs
    EXPECT_EQ(finished, 1);
    // Rejected shows that Esc reached the dialog's reject path.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(plain->Text(), "abc");          // an unbound edit keeps what was typed
}

TEST_F(SpockForm, BoundEditShowsEditsAndPostsTheField) {
    auto* nome = NewEdit(10, "Nome");
    auto* other = NewEdit(40, "Other");
    nome->SetDataSource(&source);
    nome->SetDataField("Nome");
    // DataField returns the field's own spelling, whatever case was passed in.
    EXPECT_EQ(nome->DataField(), "NOME");
    EXPECT_EQ(nome->Text(), "Ana");
    // MaxLength is taken from the string field's size of 10.
    EXPECT_EQ(nome->MaxLength(), 10);
    EXPECT_TRUE(nome->isReadOnly());   // browsing: read-only until a key asks to edit
    Show();

    nome->setFocus();
    QTest::keyClicks(nome, "B");          // typing over the selected text replaces it
    EXPECT_EQ(nome->Text(), "B");
    // Cancel returns the table to browse and reloads the field, so the edit shows the stored text
    // again.
    table.Cancel();
    nome->selectAll();
    // selectAll followed by End leaves the cursor at the end with nothing selected, so "lia" is
    // appended to the stored name.
    QTest::keyClick(nome, Qt::Key_End);
    QTest::keyClicks(nome, "lia");
    // The first edit key puts the data set into dsEdit and lifts read-only.
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_FALSE(nome->isReadOnly());
    EXPECT_EQ(nome->Text(), "Analia");
    other->setFocus();                  // leaving writes the field
    EXPECT_EQ(table.FieldByName("NOME").AsString(), "Analia");
    // Post stores the change; Next and First then show that the edit follows the current record.
    table.Post();
    table.Next();
    EXPECT_EQ(nome->Text(), "Bruno");
    table.First();
    EXPECT_EQ(nome->Text(), "Analia");

    // Setting the text of an unfocused bound edit writes the field at once.
    nome->SetText("Carla");
    // SetText also switches the data set to dsEdit.
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.FieldByName("NOME").AsString(), "Carla");
    // Cancel drops the written value and the edit goes back to the posted one.
    table.Cancel();
    EXPECT_EQ(nome->Text(), "Analia");

    // A closed data set leaves the edit empty; reopened with new fields it binds again.
    table.Close();
    // After Close the edit shows nothing and holds no field pointer.
    EXPECT_EQ(nome->Text(), "");
    EXPECT_EQ(nome->Field(), nullptr);
    // The new definitions still have a NOME field, and the edit binds to it again by name when the
    // table reopens.
    table.FieldDefs = {{"NOME", ftString, 20}};
    table.Open();
    table.Append();
    table.FieldByName("NOME").AsString("Dora");
    table.Post();
    EXPECT_EQ(nome->Text(), "Dora");
}

TEST_F(SpockForm, ReadOnlyBoundEditNeitherTypesNorEdits) {
    auto* nome = NewEdit(10, "Nome");
    auto* other = NewEdit(40, "Other");
    nome->SetDataSource(&source);
    nome->SetDataField("NOME");
    nome->SetReadOnly(true);
    Show();
    other->setFocus();
    // FocusControl is given the address of a field pointer, not the field itself.
    TField* field = &table.FieldByName("NOME");
    nome->DataLink().FocusControl(&field);   // a field error puts the user on its edit
    EXPECT_EQ(QApplication::focusWidget(), nome);
    // Typing, Backspace and Delete are all checked, so no editing key gets through while ReadOnly
    // is set.
    QTest::keyClick(nome, Qt::Key_End);
    QTest::keyClicks(nome, "xy");
    QTest::keyClick(nome, Qt::Key_Backspace);
    QTest::keyClick(nome, Qt::Key_Delete);
    EXPECT_EQ(nome->Text(), "Ana");
    EXPECT_EQ(table.State(), dsBrowse);
    // The cursor is still at the end from the earlier End key, so after read-only is cleared "s"
    // is appended and starts the edit.
    nome->SetReadOnly(false);
    QTest::keyClicks(nome, "s");
    EXPECT_EQ(nome->Text(), "Anas");
    EXPECT_EQ(table.State(), dsEdit);
}

TEST_F(SpockForm, ABadValueClearsTheEditAndReportsIt) {
    auto* id = NewEdit(10, "Id");
    id->SetDataSource(&source);
    id->SetDataField("ID");
    int errors = 0;
    id->OnUpdateError = [&](TWkSpockCustom&) { ++errors; };
    Show();

    id->setFocus();
    QTest::keyClick(id, Qt::Key_End);
    QTest::keyClicks(id, "x5");            // the integer field refuses the letter
    // The edit started as "1", the ID of the first row; End then "x5" drops the refused letter and
    // appends the digit, giving "15".
    EXPECT_EQ(id->Text(), "15");

    // Without focus, SetText takes the path that writes the field at once.
    id->clearFocus();
    // Cancel discards the pending "15" so that only the next write is checked.
    table.Cancel();
    id->SetText("abc");                    // unfocused: written at once, and refused
    EXPECT_EQ(errors, 1);
    // A refused write clears the text, leaves the field null and raises OnUpdateError once.
    EXPECT_EQ(id->Text(), "");
    EXPECT_TRUE(table.FieldByName("ID").IsNull());
}

TEST_F(SpockForm, ListKindShowsTheDescriptionAndSelectsTheRow) {
    auto* e = NewEdit(10, "Tipo");
    auto* panel = new QLabel(&form);
    e->SetWkPanel(panel);
    // The panel sits right of the edit with a 4-pixel gap: 60 + 100 + 4 = 164.
    EXPECT_EQ(panel->x(), e->x() + e->width() + 4);
    e->SetEditKind(ekList);
    // The separator splits each item into a key and a description, so "1 - One" has the key "1"
    // and the description "One".
    e->SpockList().Separator = " - ";
    e->SpockList().Items = {"1 - One", "2 - Two"};
    Show();

    e->setFocus();
    // For the list kind, Ctrl+Return drops the list down.
    QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(e->SpockList().Dropped());
    TWkListBox* box = e->SpockList().ListBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
    // Typing "2" selects the row whose key matches, row 1, and the panel shows its description.
    QTest::keyClicks(e, "2");
    EXPECT_EQ(panel->text(), "Two");
    EXPECT_EQ(box->currentRow(), 1);
    QTest::keyClick(e, Qt::Key_Up);            // moves the row and copies it in
    EXPECT_EQ(e->Text(), "1");
    EXPECT_EQ(panel->text(), "One");
    QTest::keyClick(e, Qt::Key_Down);
    QTest::keyClick(e, Qt::Key_Return);        // takes the row and closes
    EXPECT_FALSE(e->SpockList().Dropped());
    EXPECT_EQ(e->Text(), "2");
    EXPECT_EQ(panel->text(), "Two");
    // While the list is open, Return is taken by the list and never reaches the dialog.
    EXPECT_TRUE(form.isVisible());

    // Esc while open puts the text back and closes the list, not the form.
    QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Up);
    // Up changed the text to "1" while the list was open; Esc restores "2", the text from before
    // it opened.
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_FALSE(e->SpockList().Dropped());
    EXPECT_EQ(e->Text(), "2");
    EXPECT_TRUE(form.isVisible());
}

TEST_F(SpockForm, ListLosingTheFocusTakesTheSelectedRow) {
    auto* e = NewEdit(10, "Tipo");
    auto* other = NewEdit(40, "Other");
    e->SetEditKind(ekList);
    e->SpockList().Separator = " - ";
    e->SpockList().Items = {"1 - One", "2 - Two"};
    int closed = 0, dropped = 0;
    e->OnCloseUp = [&](TWkSpockCustom&) { ++closed; };
    e->OnDropDown = [&](TWkSpockCustom&) { ++dropped; };
    Show();
    e->setFocus();
    // WM_WK_DROPDOWN toggles the list; opening it fires OnDropDown.
    SendWkMessage(e, WM_WK_DROPDOWN);
    ASSERT_TRUE(e->SpockList().Dropped());
    EXPECT_EQ(dropped, 1);
    e->SpockList().ListBox()->setCurrentRow(1);
    // Losing focus closes the list, copies the selected row's key into the edit and fires
    // OnCloseUp once.
    other->setFocus();
    EXPECT_FALSE(e->SpockList().Dropped());
    EXPECT_EQ(e->Text(), "2");
    EXPECT_EQ(closed, 1);

    // A click on a row takes it and closes the list.
    e->setFocus();
    SendWkMessage(e, WM_WK_DROPDOWN);
    TWkListBox* box = e->SpockList().ListBox();
    ASSERT_NE(box, nullptr);
    // The click point is the centre of row 0 in viewport coordinates, which is what mouseClick on
    // the viewport expects.
    const QPoint row0 = box->visualItemRect(box->item(0)).center();
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, row0);
    EXPECT_FALSE(e->SpockList().Dropped());
    EXPECT_EQ(e->Text(), "1");
    EXPECT_EQ(closed, 2);
}

// A closed list's window is deleted later (the close may run inside its own
// event); an edit destroyed before that must leave no hook behind that calls
// into the freed list. The sanitizer build reports the use after free.
TEST_F(SpockForm, EditDestroyedWhileItsClosedListAwaitsDeletion) {
    // The same sequence runs once for each way of closing, by CloseUp and by a mouse click.
    for (bool byMouse : {false, true}) {
        SCOPED_TRACE(byMouse);
        auto* e = NewEdit(10, "Tipo");
        e->SetEditKind(ekList);
        e->SpockList().Items = {"1", "2"};
        Show();
        // A widget created after its parent was shown stays hidden until shown itself.
        e->show();
        e->setFocus();
        SendWkMessage(e, WM_WK_DROPDOWN);
        ASSERT_TRUE(e->SpockList().Dropped());
        // QPointer turns null when the list box is deleted, which the checks after delete rely on.
        QPointer<TWkListBox> box = e->SpockList().ListBox();
        if (byMouse)
            QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier,
                              box->visualItemRect(box->item(1)).center());
        else
            e->SpockList().CloseUp();
        ASSERT_FALSE(e->SpockList().Dropped());
        ASSERT_FALSE(box.isNull());   // still waiting for its deferred deletion
        // Deleting the edit must delete the pending list box at once, as the next check shows.
        delete e;
        EXPECT_TRUE(box.isNull());
        // Running the queued DeferredDelete events here executes whatever the close posted, before
        // the next iteration makes a fresh edit.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SpockForm, EmptyListOpensFourPixelsHighWithNoRow) {
    auto* e = NewEdit(10, "Tipo");
    e->SetEditKind(ekList);
    Show();
    e->setFocus();
    SendWkMessage(e, WM_WK_DROPDOWN);
    ASSERT_TRUE(e->SpockList().Dropped());
    // An empty list opens 4 pixels high and exactly as wide as the edit.
    EXPECT_EQ(e->SpockList().Form()->height(), 4);
    EXPECT_EQ(e->SpockList().Form()->width(), e->width());
    EXPECT_EQ(e->SpockList().ListBox()->currentRow(), -1);
    // The second message closes the list, confirming the toggle.
    SendWkMessage(e, WM_WK_DROPDOWN);   // a second call closes it
    EXPECT_FALSE(e->SpockList().Dropped());
}

TEST_F(SpockForm, MappedListWritesTheValueAndShowsTheItem) {
    auto* e = NewEdit(10, "Sigla");
    auto* other = NewEdit(40, "Other");
    e->SetEditKind(ekList);
    auto& list = e->SpockList();
    list.Separator = " - ";
    list.Items = {"1 - Ana", "2 - Bruno"};
    // Values run parallel to Items, so the field value "A" belongs to item 0, whose key is "1".
    list.Values = {"A", "B"};
    list.MapValues = true;
    e->SetDataSource(&source);
    e->SetDataField("SIGLA");
    EXPECT_EQ(e->Text(), "1");   // the field holds A, the edit shows the first key
    Show();

    e->setFocus();
    QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Down);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(e->Text(), "2");
    other->setFocus();
    // Leaving the edit writes the mapped value "B", not the key "2" it displays.
    EXPECT_EQ(table.FieldByName("SIGLA").AsString(), "B");
    EXPECT_EQ(e->Text(), "2");
}

TEST(SpockList, IndexOfItemAndValueFollowTheCompareRules) {
    TWkSpockEdit edit;
    auto& l = edit.SpockList();
    // Each case sets the separator, comparison type, trimming and items, then looks up value; for
    // example, "007" compared as stInteger equals key 7 at index 1, but as stString it matches
    // nothing.
    struct Case { const char* sep; TKivListDataType type; bool trim; std::vector<std::string> items; const char* value; int expected; };
    const Case cases[] = {
        {" - ", stInteger, true, {"5 - Cinco", "7 - Sete"}, "007", 1},
        {" - ", stString, true, {"5 - Cinco", "7 - Sete"}, "007", -1},
        {" - ", stString, true, {" 7 - Sete"}, "7 ", 0},
        {" - ", stString, false, {" 7 - Sete"}, "7", -1},
        {" - ", stString, false, {"Sem separador", "7 - Sete"}, "", 0},   // no separator: empty key
        {"", stString, true, {"Alfa", "Beta"}, "Beta", 1},              // no separator: the whole item
        {"  ", stString, true, {"Alfa", "Beta"}, "Gama", -1},
    };
    for (const auto& c : cases) {
        l.Separator = c.sep;
        l.ListDataType = c.type;
        l.TrimValue = c.trim;
        l.Items = c.items;
        // On failure the message prints the value and the first item of the case.
        EXPECT_EQ(l.IndexOfItem(c.value), c.expected) << c.value << " in " << c.items[0];
    }
    // Values are compared by MapDataType, not by ListDataType.
    l.Values = {"ab", "010"};
    l.MapDataType = stString;
    EXPECT_EQ(l.IndexOfValue("AB"), 0);   // text values compare without case
    EXPECT_EQ(l.IndexOfValue("10"), -1);
    l.MapDataType = stInteger;
    // Compared as integers, "010" equals 10, so index 1 matches.
    EXPECT_EQ(l.IndexOfValue("10"), 1);
}

TEST_F(SpockForm, LookupWithoutFunctionOrFormSaysSo) {
    auto* e = NewEdit(10, "Cliente");
    e->SetEditKind(ekLookup);
    e->SetText("7");
    // With no LookUpFunction, the drop-down reports that and stops.
    SendWkMessage(e, WM_WK_DROPDOWN);
    e->LookUpFunction = [](TDataSet*, const std::string&, const std::string&, const TWkFormClass&, const QVariant&) {
        return true;
    };
    // With the function set but no LookUpFormClass, the second message follows and the function is
    // never used, so the text stays "7".
    SendWkMessage(e, WM_WK_DROPDOWN);
    EXPECT_EQ(messages, (std::vector<std::string>{"Property LookUpFunction not Assigned",
                                                  "Property LookUpFormClass not Assigned"}));
    EXPECT_EQ(e->Text(), "7");
}

TEST_F(SpockForm, LookupFillsTheKeyAndThePanel) {
    auto* e = NewEdit(10, "Cliente");
    auto* other = NewEdit(40, "Other");
    auto* panel = new QLabel(&form);
    e->SetWkPanel(panel);
    e->SetEditKind(ekLookup);
    e->SetLookUpDataSet(&table);
    e->SetLookUpKeyField("id");
    e->SetLookUpResultField("nome");
    // The field list reaches the function upper-cased as "ID;NOME", as gotFields shows.
    e->SetLookUpShowFields("id;nome");
    e->LookUpCaption = "Clientes";
    e->LookUpFormClass = [](QWidget*) -> QDialog* { return nullptr; };
    std::string gotFields, gotCaption;
    e->LookUpFunction = [&](TDataSet* ds, const std::string& fields, const std::string& caption, const TWkFormClass&,
                            const QVariant&) {
        gotFields = fields;
        gotCaption = caption;
        // Locate leaves the lookup table on the row with ID 2; the edit then takes that row's key
        // and the panel shows its result field.
        return ds->Locate("ID", "2");
    };
    std::vector<bool> founds;
    e->OnChangeLookUp = [&](TWkSpockCustom&, bool found) { founds.push_back(found); };
    std::string events;
    e->OnCtrlEnter = [&](TWkSpockCustom&) { events += "c"; };
    e->OnInitDialog = [&](TWkSpockCustom&) { events += "i"; };
    e->OnCloseDialog = [&](TWkSpockCustom&) { events += "d"; };
    Show();

    SendWkMessage(e, WM_WK_DROPDOWN);
    // Dropping down a lookup fires OnCtrlEnter, then OnInitDialog, then OnCloseDialog, in that
    // order.
    EXPECT_EQ(events, "cid");
    EXPECT_EQ(gotFields, "ID;NOME");
    EXPECT_EQ(gotCaption, "Clientes");
    EXPECT_EQ(e->Text(), "2");
    EXPECT_EQ(panel->text(), "Bruno");

    // Typing a key and leaving finds it in the lookup table; an unknown key clears the panel.
    e->setFocus();
    e->selectAll();
    // Typing a key and leaving makes the edit search the lookup table for it.
    QTest::keyClicks(e, "1");
    other->setFocus();
    EXPECT_EQ(panel->text(), "Ana");
    ASSERT_FALSE(founds.empty());
    EXPECT_TRUE(founds.back());
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "9");
    other->setFocus();
    // The unknown key 9 clears the panel and OnChangeLookUp reports false.
    EXPECT_EQ(panel->text(), "");
    EXPECT_FALSE(founds.back());

    // A result field the lookup table lacks shows nothing instead of failing.
    e->SetLookUpResultField("SOBRENOME");
    e->SetText("1");
    // UpdateLookUpPanel refreshes at once, so the missing result field is checked without a focus
    // change.
    e->UpdateLookUpPanel();
    EXPECT_EQ(panel->text(), "");
    EXPECT_FALSE(founds.back());
    e->SetLookUpResultField("NOME");

    // A bound lookup edit writes the chosen key into its field.
    auto* bound = NewEdit(70, "Bound");
    TMemoryData orders;
    orders.FieldDefs = {{"CLIENTE", ftInteger}};
    orders.Open();
    // The appended row leaves CLIENTE null until the lookup writes into it.
    orders.Append();
    orders.Post();
    TDataSource ordersSource;
    ordersSource.SetDataSet(&orders);
    bound->SetDataSource(&ordersSource);
    bound->SetDataField("CLIENTE");
    bound->SetEditKind(ekLookup);
    bound->SetLookUpDataSet(&table);
    bound->SetLookUpKeyField("ID");
    bound->SetLookUpResultField("NOME");
    bound->SetLookUpShowFields("NOME");
    bound->LookUpFormClass = e->LookUpFormClass;
    // Both edits share the same lambdas; the captured strings are still in scope.
    bound->LookUpFunction = e->LookUpFunction;
    SendWkMessage(bound, WM_WK_DROPDOWN);
    // The key chosen by Locate, 2, is written into the bound field, which is an integer field.
    EXPECT_EQ(orders.FieldByName("CLIENTE").AsInteger(), 2);
    EXPECT_EQ(bound->Text(), "2");
    bound->SetLookUpDataSet(nullptr);
    e->SetLookUpDataSet(nullptr);
}

// CharCase keeps typed, set and shown text in its case (accents too);
// PasswordChar shows every character as itself.
TEST_F(SpockForm, CharCaseAndPasswordChar) {
    auto* upper = NewEdit(10, "Upper");
    upper->SetCharCase(ecUpperCase);
    Show();
    upper->setFocus();
    for (QChar c : QString::fromUtf16(u"joão")) {   // key clicks cannot name "ã"
        // A key press with Key_unknown and explicit text makes the edit act on that text alone.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(upper, &press);
    }
    EXPECT_EQ(upper->Text(), "JOÃO");
    // After the case conversion the cursor sits at 4, the end of the text, so typing continues
    // there.
    EXPECT_EQ(upper->cursorPosition(), 4);   // typing goes on at the end
    QTest::keyClicks(upper, "x");
    EXPECT_EQ(upper->Text(), "JOÃOX");
    upper->SetText("maria");
    EXPECT_EQ(upper->Text(), "MARIA");
    upper->SetCharCase(ecLowerCase);         // switching converts what is there
    EXPECT_EQ(upper->Text(), "maria");

    auto* nome = NewEdit(40, "Nome");
    nome->SetCharCase(ecUpperCase);
    nome->SetDataSource(&source);
    nome->SetDataField("NOME");
    // The field is shown upper-cased, but the data set stays in browse, so nothing was written.
    EXPECT_EQ(nome->Text(), "ANA");
    EXPECT_EQ(table.State(), dsBrowse);      // showing the field does not write it

    auto* senha = NewEdit(70, "Senha");
    senha->SetText("abc");
    senha->SetPasswordChar('*');
    EXPECT_EQ(senha->PasswordChar(), '*');
    EXPECT_EQ(senha->displayText(), QStringLiteral("***"));
    EXPECT_EQ(senha->Text(), "abc");
    senha->SetPasswordChar('\xB7');        // a Windows-1252 middle dot
    // The byte is read as Windows-1252, so each character is displayed as U+00B7.
    EXPECT_EQ(senha->displayText(), QString(3, QChar(0x00B7)));
    // Zero turns masking off and the real text shows again.
    senha->SetPasswordChar(0);
    EXPECT_EQ(senha->displayText(), QStringLiteral("abc"));
}

// A bound edit whose own mask is blank takes its field's; one with a mask
// keeps it.
TEST_F(SpockForm, BlankEditMaskIsTakenFromTheField) {
    table.FieldByName("SIGLA").EditMask = ">L;1;_";
    auto* sigla = NewEdit(10, "Sigla");
    auto* own = NewEdit(40, "Own");
    own->SetEditMask("0;1;_");
    for (TWkSpockEdit* e : {sigla, own}) {
        e->SetDataSource(&source);
        e->SetDataField("SIGLA");
    }
    EXPECT_EQ(sigla->EditMask(), ">L;1;_");
    // The converted Qt mask keeps '>' and the blank '_', turns L into A and drops the
    // save-literals flag.
    EXPECT_EQ(sigla->inputMask(), QStringLiteral(">A;_"));
    EXPECT_EQ(own->EditMask(), "0;1;_");
    auto* plain = NewEdit(70, "Plain");
    plain->SetDataSource(&source);
    plain->SetDataField("NOME");   // a field without a mask leaves the edit without one
    EXPECT_EQ(plain->EditMask(), "");
}

TEST(SpockMask, EditMasksBecomeInputMasks) {
    // Each pair maps an edit mask to a Qt input mask: 9 and 0 swap, L becomes A, c becomes x, A
    // and a become N and n, a leading ! is dropped, "<>" becomes "!", an edit-mask '_' becomes a
    // space, a missing blank defaults to '_', and letters Qt reads as mask characters, such as H
    // and d, are escaped.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"!99/99/9999;1; ", "00/00/0000; "},
        {"!00/00;1;_", "99/99;_"},
        {"LLL-000;0", "AAA-999;_"},
        {">ccc;1;*", ">xxx;*"},
        {"0\\;0;1", "9\\;9;_"},
        {"<>Aa_9", "!Nn 0;_"},
        {"\\D#", "\\D#;_"},
        {"Hd", "\\H\\d;_"},
    };
    for (const auto& [delphi, qt] : cases) EXPECT_EQ(EditMaskToInputMask(delphi), qt) << delphi;
}

TEST_F(SpockForm, AnUnfinishedMaskKeepsTheFocusAndSaysWhy) {
    auto* e = NewEdit(10, "Codigo");
    auto* other = NewEdit(40, "Other");
    e->SetDataSource(&source);
    e->SetDataField("NOME");
    // The mask needs four digits around a slash literal, with '_' as the blank.
    e->SetEditMask("!00/00;1;_");
    Show();
    e->setFocus();
    e->selectAll();
    // A single digit leaves the mask unfinished.
    QTest::keyClicks(e, "1");
    other->setFocus();
    // Pending events are run so that the return of focus to the edit has happened before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), e);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Invalid input value"), std::string::npos);
    // The field keeps its old value because the unfinished text was never written.
    EXPECT_EQ(table.FieldByName("NOME").AsString(), "Ana");

    QTest::keyClicks(e, "1234");   // the text came back selected
    other->setFocus();
    // The slash is stored with the digits because the mask's save-literals flag is 1.
    EXPECT_EQ(table.FieldByName("NOME").AsString(), "12/34");
    // A complete value adds no further message.
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(SpockForm, PastingSeveralLinesPastesTheFirst) {
    auto* e = NewEdit(10, "Obs");
    Show();
    e->setFocus();
    // Both CRLF and LF line ends cut the pasted text at the first line.
    for (const char* text : {"primeira\r\nsegunda", "primeira\nsegunda"}) {
        e->clear();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e->Text(), "primeira") << text;
        // The clipboard itself is rewritten to the first line.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "primeira");
    }
}

TEST_F(SpockForm, DataFieldSizesTheEditAndCompanionsNeedTheSameParent) {
    auto* e = NewEdit(40, "Nome");
    auto* label = new QLabel(&form);
    label->resize(40, 13);
    e->SetWkLabel(label);
    // The label sits above the edit at the same x, raised by its height of 13 plus a 2-pixel gap:
    // 40 - 15 = 25.
    EXPECT_EQ(label->pos(), QPoint(e->x(), e->y() - 13 - 2));
    e->SetDataSource(&source);
    e->SetDataField("NOME");       // display width 10
    EXPECT_EQ(e->width(), 69);
    // Binding a field also sets the label's text to the field name.
    EXPECT_EQ(label->text(), "NOME");
    label->resize(90, 13);
    e->SetDataField("ID");         // display width 11: 77, under the label's 90
    // The edit grows to at least the label's width, so the label's 90 wins over the field's 77 and
    // gives 93.
    EXPECT_EQ(e->width(), 93);

    QWidget elsewhere;
    auto* stray = new QLabel(&elsewhere);
    // A label with a different parent is refused and the previous label stays.
    e->SetWkLabel(stray);
    EXPECT_EQ(e->WkLabel(), label);
    e->SetWkLabel(nullptr);
    EXPECT_EQ(e->WkLabel(), nullptr);

    e->CreateWkLabel();
    ASSERT_NE(e->WkLabel(), nullptr);
    // CreateWkLabel creates a label and names it "WkLabel1".
    EXPECT_EQ(e->WkLabel()->objectName(), "WkLabel1");

    auto* button = new QPushButton(&form);
    e->SetWkSpeedButton(button);
    // The button is a square the edit's height (21) set left of the edit with a 2-pixel gap, at x
    // = 60 - 21 - 2 = 37.
    EXPECT_EQ(button->geometry(), QRect(e->x() - e->height() - 2, e->y(), e->height(), e->height()));
}

TEST_F(SpockForm, StaticFieldGrowsTheEditAndShowsItsCaption) {
    auto* e = NewEdit(40, "Valor1");
    const int h = e->height();
    e->StaticField().SetVisible(true);
    ASSERT_NE(e->StaticField().Label(), nullptr);
    const int lh = e->StaticField().Label()->height();
    EXPECT_GT(lh, 0);
    // Showing the caption grows the edit by the label's height and sets the top text margin to the
    // same amount, so the text sits below the caption.
    EXPECT_EQ(e->height(), h + lh);
    EXPECT_EQ(e->StaticField().Label()->text(), "ValorTitle");
    EXPECT_EQ(e->textMargins().top(), lh);
    e->StaticField().SetVisible(false);
    // Hiding it undoes both the growth and the margin.
    EXPECT_EQ(e->height(), h);
    EXPECT_EQ(e->textMargins().top(), 0);

    e->StaticField().SetDataSource(&source);
    e->StaticField().SetDataField("nome");
    // Once bound, the caption shows the field's value and follows the current record.
    EXPECT_EQ(e->StaticField().Label()->text(), "Ana");
    table.Next();
    EXPECT_EQ(e->StaticField().Label()->text(), "Bruno");
}

}  // namespace
