/*
 * Exercises the label, panel, speed-button and area controls on a dialog whose data comes from an
 * in-memory client table with two rows, Ana/SP and Bruno/RJ. A label or panel linked to a
 * companion edit through SetFocusControl follows that edit's focus, enabled state and position. A
 * bound label or panel shows a field's value instead of its caption. The zoom window and the
 * locate dialog are opened from a label, and areas and page areas enable or disable their child
 * edits from the data set state. Messages the controls raise are collected in the fixture instead
 * of being shown.
 */
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "buttons/WkButtons.h"
#include "dataset/WkMemoryData.h"
#include "label/WkLabel.h"
#include "spock/WkSpockDate.h"
#include "spock/WkSpockFloat.h"

namespace {

// FontOf reads the WindowText palette role and BackOf the Window role; the tests compare these to
// detect recolouring.
QColor FontOf(const QWidget* w) { return w->palette().color(QPalette::WindowText); }
QColor BackOf(const QWidget* w) { return w->palette().color(QPalette::Window); }

// A dialog with a client table and its source.
class LabelForm : public ::testing::Test {
protected:
    void SetUp() override {
        // Each message text is appended to messages, and TearDown restores the handler returned
        // here.
        oldHandler = SetWkMessageHandler([this](const std::string& t, TWkMsgKind) { messages.push_back(t); });
        table.Name = "CLIENTES";
        // NOME holds 10 characters and NASC is a date; the locate-dialog test relies on ID, NASC
        // and NOME being of different kinds.
        table.FieldDefs = {{"ID", ftInteger}, {"NOME", ftString, 10}, {"UF", ftString, 2}, {"NASC", ftDate}};
        table.Open();
        AddRow(1, "Ana", "SP");
        AddRow(2, "Bruno", "RJ");
        // Returns the cursor to the first appended row, so bound controls start on Ana.
        table.First();
        source.SetDataSet(&table);
        form.resize(500, 400);
    }
    void TearDown() override { SetWkMessageHandler(oldHandler); }

    void AddRow(int id, const char* nome, const char* uf) {
        table.Append();
        table.FieldByName("ID").AsInteger(id);
        table.FieldByName("NOME").AsString(nome);
        table.FieldByName("UF").AsString(uf);
        table.Post();
    }

    TWkSpockEdit* NewEdit(QWidget* parent, int y, const char* name) {
        auto* e = new TWkSpockEdit(parent);
        e->setObjectName(name);
        // Every edit is 100x21 at x = 60; the position checks add their offsets to these numbers.
        e->setGeometry(60, y, 100, 21);
        return e;
    }

    void Show() {
        form.show();
        form.activateWindow();
        // The setFocus calls in the tests need an active window; the assertion stops the test if
        // the window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    TWkMessageHandler oldHandler;
    std::vector<std::string> messages;
    TMemoryData table;
    TDataSource source;
    QDialog form;
};

TEST_F(LabelForm, LabelTurnsRedWhileItsControlHasTheFocusAndMovesWithIt) {
    auto* date = NewEdit(&form, 40, "Inicio");
    auto* other = NewEdit(&form, 80, "Outro");
    auto* label = new TWkLabel(&form);
    // The label sits 20 pixels above an edit placed at y = 40, so moving the edit by (10, 10)
    // should carry the label to (70, 30).
    label->setGeometry(60, 20, 80, 15);
    label->SetFontColor(clNavy);
    label->SetFocusControl(date);
    const QColor back = BackOf(label);
    Show();

    date->setFocus();
    EXPECT_EQ(FontOf(label), QColor(255, 0, 0));
    EXPECT_EQ(BackOf(label), back);   // FocusColor is never applied
    other->setFocus();
    // Losing focus restores the navy set by SetFontColor instead of leaving the label red.
    EXPECT_EQ(FontOf(label), QColor(0, 0, 128));

    date->move(date->x() + 10, date->y() + 10);
    EXPECT_EQ(label->pos(), QPoint(70, 30));

    // Another companion takes the listener; the old one no longer recolours it.
    label->SetFocusControl(other);
    date->setFocus();
    // The old companion's focus no longer affects the label, while the new one turns it red.
    EXPECT_EQ(FontOf(label), QColor(0, 0, 128));
    other->setFocus();
    EXPECT_EQ(FontOf(label), QColor(255, 0, 0));
    delete other;   // a destroyed companion is dropped
    // Deleting the companion clears FocusControl and puts back the normal font colour.
    EXPECT_EQ(label->FocusControl(), nullptr);
    EXPECT_EQ(FontOf(label), QColor(0, 0, 128));
}

TEST_F(LabelForm, PanelFollowsFocusEnabledAndPositionButNotAControlWithoutProperties) {
    auto* edit = NewEdit(&form, 40, "Codigo");
    auto* other = NewEdit(&form, 80, "Outro");
    auto* panel = new TWkPanel(&form);
    panel->setGeometry(170, 40, 100, 21);
    panel->FocusColor = 0x00FFFF;
    panel->FocusFontColor = clRed;
    // The panel starts 110 pixels right of the edit, so moving the edit 10 to the left should put
    // the panel at (160, 40).
    panel->SetFocusControl(edit);
    const QColor back = BackOf(panel), font = FontOf(panel);
    auto* plain = new QLineEdit(&form);
    auto* loose = new TWkPanel(&form);
    loose->setGeometry(170, 120, 100, 21);
    // loose is linked to a plain QLineEdit, which has none of the common properties; it must
    // follow neither its enabled state nor its position.
    loose->SetFocusControl(plain);
    Show();

    edit->setFocus();
    EXPECT_EQ(BackOf(panel), QColor(255, 255, 0));
    EXPECT_EQ(FontOf(panel), QColor(255, 0, 0));
    other->setFocus();
    EXPECT_EQ(BackOf(panel), back);
    EXPECT_EQ(FontOf(panel), font);

    edit->setEnabled(false);
    EXPECT_FALSE(panel->isEnabled());
    edit->setEnabled(true);
    EXPECT_TRUE(panel->isEnabled());
    edit->move(edit->x() - 10, edit->y());
    EXPECT_EQ(panel->pos(), QPoint(160, 40));

    plain->setEnabled(false);
    plain->move(0, 0);
    EXPECT_TRUE(loose->isEnabled());
    EXPECT_EQ(loose->pos(), QPoint(170, 120));
}

TEST_F(LabelForm, EditCompanionsAreTheSetsOwnAndUnlinkFromTheEdit) {
    auto* edit = NewEdit(&form, 60, "Nome");
    // Each companion is created bound to this edit and keeps a reference back to it.
    edit->CreateWkLabel();
    edit->CreateWkPanel();
    edit->CreateWkSpeedButton();
    auto* label = dynamic_cast<TWkLabel*>(edit->WkLabel());
    auto* panel = dynamic_cast<TWkPanel*>(edit->WkPanel());
    auto* button = dynamic_cast<TWkSpeedButton*>(edit->WkSpeedButton());
    ASSERT_TRUE(label && panel && button);
    EXPECT_EQ(label->FocusControl(), edit);
    EXPECT_EQ(panel->FocusControl(), edit);
    EXPECT_EQ(button->FocusControl(), edit);
    EXPECT_EQ(button->WkIcon(), bcBlack);
    EXPECT_EQ(button->Layout, blGlyphRight);
    EXPECT_TRUE(button->Flat());

    auto* other = NewEdit(&form, 120, "Outro");
    // Moving each companion to another edit clears the first edit's reference to it.
    label->SetFocusControl(other);
    panel->SetFocusControl(other);
    button->SetFocusControl(other);
    EXPECT_EQ(edit->WkLabel(), nullptr);
    EXPECT_EQ(edit->WkPanel(), nullptr);
    EXPECT_EQ(edit->WkSpeedButton(), nullptr);
}

TEST_F(LabelForm, BoundLabelAndPanelShowTheFieldAndIgnoreCaptionWrites) {
    auto* label = new TWkLabel(&form);
    label->SetCaption("Cliente");
    label->SetDataSource(&source);
    // The lower-case name is stored in upper case, as the next check expects.
    label->SetDataField("nome");
    auto* panel = new TWkPanel(&form);
    panel->SetDataSource(&source);
    panel->SetDataField("UF");
    EXPECT_EQ(label->DataField(), "NOME");
    EXPECT_EQ(label->Caption(), "Ana");
    EXPECT_EQ(panel->Caption(), "SP");
    // While bound, a caption write is ignored and the field value stays.
    label->SetCaption("Outro");
    EXPECT_EQ(label->Caption(), "Ana");
    table.Next();
    EXPECT_EQ(label->Caption(), "Bruno");
    EXPECT_EQ(panel->Caption(), "RJ");
    // With the table closed the bound caption becomes empty.
    table.Close();
    EXPECT_EQ(label->Caption(), "");
}

TEST_F(LabelForm, ZoomAndLocateExcludeEachOtherAndTheZoomWindowListsItsFields) {
    auto* label = new TWkLabel(&form);
    label->setGeometry(10, 10, 80, 15);
    label->SetCaption("Cliente");
    EXPECT_TRUE(label->LocateEnabled());
    // Turning zoom on switches locate off, and turning locate on switches zoom off again.
    label->ZoomOptions().SetEnabled(true);
    EXPECT_FALSE(label->LocateEnabled());
    label->SetLocateEnabled(true);
    EXPECT_FALSE(label->ZoomOptions().Enabled());

    label->ZoomOptions().SetEnabled(true);
    EXPECT_FALSE(label->CanZoom());   // no data source, no items
    label->ZoomOptions().DataSource = &source;
    // ZoomItems name fields in lower case; the zoom window resolves them against the table's
    // fields.
    label->ZoomItems = {TZoomItem("id"), TZoomItem("nome"), TZoomItem("uf")};
    table.FieldByName("NOME").SetDisplayLabel("Nome do cliente");
    EXPECT_TRUE(label->CanZoom());
    Show();

    label->ToggleZoom();
    QWidget* zoom = label->ZoomWindow();
    ASSERT_NE(zoom, nullptr);
    // The height of 61 is expected for these three items.
    EXPECT_EQ(zoom->height(), 61);
    EXPECT_EQ(zoom->windowTitle(), "Cliente");
    // Panels are numbered from zero, so pnlValue1 and pnlDescr1 belong to the second item, NOME,
    // and its description is the display label followed by a colon.
    auto* value = zoom->findChild<TWkPanel*>("pnlValue1");
    auto* descr = zoom->findChild<TWkPanel*>("pnlDescr1");
    ASSERT_TRUE(value && descr);
    EXPECT_EQ(value->Caption(), "Ana");
    EXPECT_EQ(descr->Caption(), "Nome do cliente:");
    int widest = 0;
    for (const char* f : {"ID", "NOME", "UF"}) widest = std::max(widest, table.FieldByName(f).DisplayWidth());
    // Value panels are 12 pixels per character of the widest field plus 2; for a widest display
    // width of 10 that is 122, and the window is the description width plus 125.
    EXPECT_EQ(value->width(), widest * 12 + 2);
    EXPECT_EQ(value->x(), descr->width() + 2);
    EXPECT_EQ(zoom->width(), descr->width() + widest * 12 + 5);
    table.Next();
    EXPECT_EQ(value->Caption(), "Bruno");

    // Closing the window releases it; the next click builds a new one.
    QPointer<QWidget> gone(zoom);
    zoom->close();
    EXPECT_EQ(label->ZoomWindow(), nullptr);
    // Flushing deferred deletions proves the closed window was scheduled for deletion and not just
    // hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    // With zoom enabled, a click on the label builds a fresh window, and ToggleZoom closes an open
    // one.
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_NE(label->ZoomWindow(), nullptr);
    label->ToggleZoom();
    EXPECT_EQ(label->ZoomWindow(), nullptr);

    // A field the data set lacks: nothing stays open, the user is told.
    label->ZoomItems = {TZoomItem("FALTA")};
    // The missing field leaves no window open and produces exactly one message.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(label->ZoomWindow(), nullptr);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(LabelForm, LocateDialogSearchesTheCompanionsDataSet) {
    auto* edit = NewEdit(&form, 60, "Nome");
    edit->SetDataSource(&source);
    edit->SetDataField("NOME");
    auto* label = new TWkLabel(&form);
    label->setGeometry(60, 40, 80, 15);
    label->SetFocusControl(edit);
    label->SetCaption("Cliente");
    EXPECT_TRUE(label->BoundCompanion());
    EXPECT_TRUE(label->CanLocate());
    Show();
    // Entering a label whose companion can be located shows a pointing hand; leaving it restores
    // the arrow.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(61, 41));
    QApplication::sendEvent(label, &enter);
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);

    std::string title;
    bool stayedOpen = false;
    // The dialog is modal inside the mouse click, so the steps run from a zero timer that fires in
    // its event loop.
    QTimer::singleShot(0, [&] {
        QDialog* d = label->LocateDialog();
        ASSERT_NE(d, nullptr);
        title = AnsiStr(d->windowTitle());
        auto* find = d->findChild<TWkSpockCustom*>(TWkLabel::kLocateEditName);
        ASSERT_NE(find, nullptr);
        find->SetText("zzz");
        // An unmatched text keeps the dialog open and reports one message; the second search finds
        // Bruno (ID 2) and closes it.
        QTest::keyClick(find, Qt::Key_Return);
        stayedOpen = d->isVisible();
        find->SetText("BRU");
        QTest::keyClick(find, Qt::Key_Return);
    });
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(title, "Procurar por <Cliente>");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages, std::vector<std::string>{"Não encontrado"});
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(label->LocateDialog(), nullptr);

    // Escape closes the dialog, and LocateDialog returns null afterwards.
    QTimer::singleShot(0, [&] { QTest::keyClick(label->LocateDialog(), Qt::Key_Escape); });
    label->ShowLocateDialog();
    EXPECT_EQ(label->LocateDialog(), nullptr);

    table.Edit();   // no locate while the record is being edited
    EXPECT_FALSE(label->CanLocate());
    table.Cancel();
    auto* unbound = new TWkLabel(&form);
    // The companion edit has no data source, so there is nothing to search.
    unbound->SetFocusControl(NewEdit(&form, 100, "Livre"));
    EXPECT_FALSE(unbound->CanLocate());
}

TEST_F(LabelForm, LocateDialogEditIsOfTheCompanionsKind) {
    struct Case {
        const char* field;
        TWkSpockCustom* companion;
        std::function<bool(TWkSpockCustom*)> isKind;
    };
    // The locate edit must match the companion's kind: float for ID, date for NASC, plain edit for
    // NOME.
    const Case cases[] = {
        {"ID", new TWkSpockFloat(&form), [](TWkSpockCustom* e) { return dynamic_cast<TWkSpockFloat*>(e) != nullptr; }},
        {"NASC", new TWkSpockDate(&form), [](TWkSpockCustom* e) { return dynamic_cast<TWkSpockDate*>(e) != nullptr; }},
        {"NOME", new TWkSpockEdit(&form), [](TWkSpockCustom* e) { return dynamic_cast<TWkSpockEdit*>(e) != nullptr; }},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        c.companion->SetDataSource(&source);
        c.companion->SetDataField(c.field);
        auto* label = new TWkLabel(&form);
        label->SetFocusControl(c.companion);
        bool ofKind = false;
        // The lambda captures c and label by reference; it runs inside ShowLocateDialog's modal
        // loop, before the loop iteration ends.
        QTimer::singleShot(0, [&] {
            QDialog* d = label->LocateDialog();
            ASSERT_NE(d, nullptr);
            ofKind = c.isKind(d->findChild<TWkSpockCustom*>(TWkLabel::kLocateEditName));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        label->ShowLocateDialog();
        EXPECT_TRUE(ofKind);
    }
}

// An area with a plain, an insert-only and an inverse edit, a control of
// another kind and a label.
class AreaForm : public LabelForm {
protected:
    void Build(QWidget* container) {
        plain = NewEdit(container, 10, "Plain");
        insertOnly = NewEdit(container, 40, "InsertOnly");
        // plain keeps its default commands, insertOnly is enabled only while inserting, inverse is
        // enabled only while browsing, and untouched has an empty set so the area leaves it alone.
        insertOnly->CommonProperties()->SetOwnerCommands({ocDoControl, ocInsertOnly});
        inverse = NewEdit(container, 70, "Inverse");
        inverse->CommonProperties()->SetOwnerCommands({ocDoControl, ocInverseBehave});
        untouched = NewEdit(container, 100, "Untouched");
        untouched->CommonProperties()->SetOwnerCommands({});
        // A QLineEdit and a label show that controls of other kinds are not switched by the area.
        other = new QLineEdit(container);
        label = new TWkLabel(container);
    }
    struct TEnabled {
        bool plain, insertOnly, inverse;
    };
    TEnabled Enabled() const { return {plain->isEnabled(), insertOnly->isEnabled(), inverse->isEnabled()}; }

    TWkSpockEdit *plain = nullptr, *insertOnly = nullptr, *inverse = nullptr, *untouched = nullptr;
    QLineEdit* other = nullptr;
    TWkLabel* label = nullptr;
};

TEST_F(AreaForm, DataSetStateDrivesTheAreasChildren) {
    auto* area = new TWkArea(&form);
    area->setGeometry(0, 0, 300, 200);
    Build(area);
    int activations = 0, deactivations = 0;
    area->AfterActivate = [&](QWidget&) { ++activations; };
    area->AfterDeactivate = [&](QWidget&) { ++deactivations; };
    // Binding while the table is browsing deactivates the area right away and fires
    // AfterDeactivate once.
    area->SetDataSource(&source);   // browsing: deactivated
    EXPECT_FALSE(area->Active());
    EXPECT_EQ(deactivations, 1);

    struct Case {
        const char* step;
        std::function<void()> run;
        bool active, plain, insertOnly, inverse;
        TColor insertOnlyBack;
    };
    // Inserting enables plain and insertOnly, editing enables only plain, and going back to browse
    // enables only inverse; insertOnly turns clBtnFace while editing disables it.
    const Case cases[] = {
        {"insert", [&] { table.Insert(); }, true, true, true, false, clWindow},
        {"cancel", [&] { table.Cancel(); }, false, false, false, true, clWindow},
        {"edit", [&] { table.Edit(); }, true, true, false, false, clBtnFace},
        {"post", [&] { table.Post(); }, false, false, false, true, clWindow},
    };
    for (const Case& c : cases) {
        c.run();
        SCOPED_TRACE(c.step);
        EXPECT_EQ(area->Active(), c.active);
        const TEnabled e = Enabled();
        EXPECT_EQ(e.plain, c.plain);
        EXPECT_EQ(e.insertOnly, c.insertOnly);
        EXPECT_EQ(e.inverse, c.inverse);
        if (!c.insertOnly) EXPECT_EQ(insertOnly->Color(), c.insertOnlyBack);
        // Disabled plain edits take the inactive-caption font colour, enabled ones the window-text
        // colour.
        EXPECT_EQ(plain->FontColor(), c.plain ? clWindowText : clInactiveCaptionText);
    }
    EXPECT_TRUE(untouched->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    EXPECT_TRUE(label->isEnabled());
    // Insert and edit each activate the area, so at least two activations are counted.
    EXPECT_GE(activations, 2);

    // Controls disabled on the data set: the area keeps its state.
    table.DisableControls();
    table.Edit();
    EXPECT_FALSE(area->Active());
    table.Cancel();
    table.EnableControls();
}

TEST_F(AreaForm, PageAreaWithoutDataSourceEnablesAndFocusesTheNewPage) {
    auto* pages = new TKivPageArea(&form);
    pages->setGeometry(0, 0, 400, 300);
    // The pages are created without a parent; addTab places them in the page area.
    auto* first = new QWidget;
    auto* firstEdit = NewEdit(first, 10, "First");
    auto* second = new QWidget;
    Build(second);
    // plain starts disabled, so its being enabled afterwards comes from the page change.
    plain->setEnabled(false);
    pages->addTab(first, "Um");
    pages->addTab(second, "Dois");
    int changes = 0;
    pages->OnChange = [&](TWkPageArea&) { ++changes; };
    Show();
    firstEdit->setFocus();

    pages->setCurrentIndex(1);
    EXPECT_EQ(changes, 1);
    const TEnabled e = Enabled();
    EXPECT_TRUE(e.plain);
    EXPECT_FALSE(e.insertOnly);   // no data source counts as editing
    EXPECT_FALSE(e.inverse);
    // The first control of the new page receives the focus and is reported by FirstControl.
    EXPECT_EQ(QApplication::focusWidget(), plain);
    EXPECT_EQ(pages->FirstControl(), plain);

    // A lookup edit on the page receives the area's lookup settings.
    auto* lookup = NewEdit(second, 130, "Lookup");
    lookup->SetEditKind(ekLookup);
    pages->LookUpFunction = [](TDataSet*, const std::string&, const std::string&, const TWkFormClass&,
                               const QVariant&) { return false; };
    // Activating the area copies its LookUpFunction onto the lookup edit on the page.
    pages->SetActive(true);
    EXPECT_TRUE(static_cast<bool>(lookup->LookUpFunction));
}

TEST_F(AreaForm, FieldFocusShowsThePageOfItsControl) {
    auto* pages = new TWkPageArea(&form);
    auto* first = new QWidget;
    auto* second = new QWidget;
    auto* nome = NewEdit(second, 10, "Nome");
    nome->SetDataSource(&source);
    nome->SetDataField("NOME");
    pages->addTab(first, "Um");
    pages->addTab(second, "Dois");
    pages->SetDataSource(&source);
    // UF has no bound control on any page, so the current page stays at 0; focusing NOME switches
    // to the page holding its edit.
    pages->DataLink().FocusControl(&table.FieldByName("UF"));   // no control for it
    EXPECT_EQ(pages->currentIndex(), 0);
    pages->DataLink().FocusControl(&table.FieldByName("NOME"));
    EXPECT_EQ(pages->currentIndex(), 1);
}

TEST_F(LabelForm, PanelPictureIsDrawnWithItsFrame) {
    auto* panel = new TWkPanel(&form);
    panel->setGeometry(0, 0, 60, 40);
    QPixmap red(20, 20);
    red.fill(Qt::red);
    panel->Picture = red;
    // The panel is rendered off-screen; the red picture covers (10, 10).
    const QImage img = panel->grab().toImage();
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::red));
    // Both sampled points lie outside the 20x20 picture, one near each side, and are expected in
    // the same colour.
    EXPECT_EQ(img.pixelColor(1, 30), QColor(199, 207, 220));
    EXPECT_EQ(img.pixelColor(58, 20), QColor(199, 207, 220));
}

}  // namespace
