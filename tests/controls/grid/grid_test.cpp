/*
 * Exercises TWkDBGrid over in-memory data sets: the model's columns and rows, the link between
 * cursor and current index, ordering by title click and row colours. It also covers the
 * cell-editor button, row heights, Enter navigation, editing, the popup menu and minimum column
 * widths. The GridTest fixture builds a three-record table, routes messages into its vector and
 * restores the previous handler in TearDown. RecNo is one-based while model rows are zero-based,
 * so row r is record r + 1 throughout. Tests that inspect paint show the grid, grab it and hide it
 * again.
 */
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "KivDatabase.h"
#include "QtTestApp.h"
#include "buttons/WkButtons.h"
#include "grid/WkDBGrid.h"

namespace {

// A grid over an in-memory client table: (3, "bia"), (1, "Ana"), (2, "Caio").
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages shown during a test are collected here instead of reaching whatever handler was
        // installed before; TearDown puts that handler back.
        oldHandler = SetWkMessageHandler([this](const std::string& t, TWkMsgKind) { messages.push_back(t); });
        table.Name = "CLIENTES";
        table.FieldDefs = {{"ID", ftInteger}, {"NOME", ftString, 20}, {"VALOR", ftFloat}};
        table.Open();
        table.FieldByName("NOME").SetDisplayLabel("Nome");
        AddRow(3, "bia", 1.5);
        AddRow(1, "Ana", 2.5);
        AddRow(2, "Caio", 0.5);
        // Returns the cursor to the first record so each test starts on row 0.
        table.First();
        source.SetDataSet(&table);
        grid.resize(400, 200);
        grid.SetDataSource(&source);
    }
    void TearDown() override { SetWkMessageHandler(oldHandler); }

    void AddRow(int id, const char* nome, double valor) {
        table.Append();
        table.FieldByName("ID").AsInteger(id);
        table.FieldByName("NOME").AsString(nome);
        table.FieldByName("VALOR").AsFloat(valor);
        table.Post();
    }
    // Reads the display text of a model cell; column 1 holds the names.
    std::string Cell(int row, int col) { return AnsiStr(grid.model()->index(row, col).data().toString()); }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int r = 0; r < grid.model()->rowCount(); ++r) out.push_back(Cell(r, 1));
        return out;
    }
    void ClickTitle(int column) {
        QHeaderView* h = grid.horizontalHeader();
        // Clicks the middle of the section in header viewport coordinates, so hidden or scrolled
        // columns are not hit by mistake.
        const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    }
    QStringList MenuTexts() {
        QStringList out;
        // Separators are shown as "-" so that whole menus can be compared as string lists.
        for (const QAction* a : grid.InternalPopup()->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }

    TWkMessageHandler oldHandler;
    std::vector<std::string> messages;
    TWkMemoryData table;
    TDataSource source;
    TWkDBGrid grid;
};

TEST_F(GridTest, ModelShowsVisibleFieldsAndFollowsTheDataSet) {
    table.FieldByName("VALOR").Visible = false;
    table.Close();
    // Closing and reopening empties the records but keeps the field definitions, including the
    // hidden VALOR, so two columns remain.
    table.Open();   // empty again, fields kept
    AddRow(7, "Davi", 1);
    AddRow(8, "Eva", 2);
    auto* m = grid.model();
    ASSERT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(AnsiStr(m->headerData(0, Qt::Horizontal).toString()), "ID");
    // The header uses the display label where one was set and the field name otherwise.
    EXPECT_EQ(AnsiStr(m->headerData(1, Qt::Horizontal).toString()), "Nome");
    EXPECT_EQ(grid.ColumnTitle(1), "Nome");
    EXPECT_EQ(Cell(1, 1), "Eva");
    // Numbers are right-aligned.
    EXPECT_TRUE(m->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    // A post elsewhere shows; closing empties the view.
    table.First();
    table.Edit();
    table.FieldByName("NOME").AsString("Davi R");
    table.Post();
    EXPECT_EQ(Cell(0, 1), "Davi R");
    table.Close();
    EXPECT_EQ(m->rowCount(), 0);
}

TEST_F(GridTest, CursorAndCurrentRowFollowEachOther) {
    EXPECT_EQ(grid.currentIndex().row(), 0);
    grid.setCurrentIndex(grid.model()->index(2, 1));
    // Row 2 is record 3; moving back with Prior puts the view on row 1 and keeps the current
    // column.
    EXPECT_EQ(table.RecNo(), 3);
    table.Prior();
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(grid.currentIndex().column(), 1);   // the column stays
    // Keyboard: Down moves the data set.
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(table.RecNo(), 3);
    // The whole current row is selected; without EditingSelectRow only the cell.
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(2, {}));
    grid.SetEditingSelectRow(false);
    grid.setCurrentIndex(grid.model()->index(0, 0));
    EXPECT_FALSE(grid.selectionModel()->isRowSelected(0, {}));
}

TEST_F(GridTest, TitleClickOrdersAscendingThenAlternates) {
    int after = 0, titleClicks = 0;
    grid.OnAfterOrderBy = [&](TWkDBGrid&) { ++after; };
    grid.OnTitleClick = [&](TWkDBGrid&, int) { ++titleClicks; };
    // Off: nothing is ordered and no title-click event fires.
    ClickTitle(1);
    // With ordering off a title click leaves the insertion order and fires no OnTitleClick.
    EXPECT_EQ(Names(), (std::vector<std::string>{"bia", "Ana", "Caio"}));
    EXPECT_EQ(titleClicks, 0);

    grid.ActiveOrderBy = true;
    table.SetRecNo(3);   // Caio
    ClickTitle(1);
    // The first click on a column orders it ascending and moves the cursor back to record 1.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ana", "bia", "Caio"}));   // case-insensitive
    EXPECT_TRUE(grid.OrderByAsc);
    EXPECT_EQ(grid.LastOrderField(), "NOME");
    EXPECT_EQ(table.RecNo(), 1);                 // back at the first record
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_TRUE(grid.horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    ClickTitle(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Caio", "bia", "Ana"}));
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    ClickTitle(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ana", "bia", "Caio"}));

    // Another column starts ascending although the last click was ascending.
    ClickTitle(0);
    EXPECT_TRUE(grid.OrderByAsc);
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(2, 0), "3");
    // Four ordering clicks were made while ordering was on, so both counters read 4; the click
    // made while ordering was off counts for neither.
    EXPECT_EQ(after, 4);
    EXPECT_EQ(titleClicks, 4);
}

TEST_F(GridTest, CalculatedFieldWithoutOriginIsNotOrderedButTitleClickFires) {
    TWkMemoryData calc;
    calc.FieldDefs = {{"N", ftInteger}, {"DOBRO", ftInteger, 0, fkCalculated}};
    // DOBRO is -2 times N. Had it been ordered ascending, N = 3 (-6) would come first, so finding
    // 1 then 3 shows that no ordering took place.
    calc.OnCalcFields = [](TDataSet& d) { d.FieldByName("DOBRO").AsInteger(d.FieldByName("N").AsInteger() * -2); };
    calc.Open();
    for (int n : {1, 3, 2}) {
        calc.Append();
        calc.FieldByName("N").AsInteger(n);
        calc.Post();
    }
    TDataSource calcSource;
    calcSource.SetDataSet(&calc);
    grid.SetDataSource(&calcSource);
    grid.ActiveOrderBy = true;
    int after = 0, titleClicks = 0;
    grid.OnAfterOrderBy = [&](TWkDBGrid&) { ++after; };
    grid.OnTitleClick = [&](TWkDBGrid&, int) { ++titleClicks; };
    ASSERT_EQ(grid.model()->columnCount(), 2);
    // The title click still fires OnTitleClick and records the field name, but OnAfterOrderBy does
    // not run.
    grid.TitleClick(1);
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(1, 0), "3");
    EXPECT_EQ(after, 0);
    EXPECT_EQ(titleClicks, 1);
    EXPECT_EQ(grid.LastOrderField(), "DOBRO");
}

TEST_F(GridTest, OnlyWkDataSetsAndWkMemoryDataAreOrdered) {
    TMemoryData plain;
    plain.FieldDefs = {{"N", ftInteger}};
    plain.Open();
    for (int n : {2, 1}) {
        plain.Append();
        plain.FieldByName("N").AsInteger(n);
        plain.Post();
    }
    TDataSource plainSource;
    plainSource.SetDataSet(&plain);
    grid.SetDataSource(&plainSource);
    grid.ActiveOrderBy = true;
    // A plain TMemoryData is not ordered: the rows stay 2 then 1.
    grid.TitleClick(0);
    EXPECT_EQ(Cell(0, 0), "2");
    EXPECT_TRUE(grid.OrderByAsc);
}

TEST_F(GridTest, SelectedTitleHoldsAtMostOneName) {
    grid.Column(0).CanSelectTitle = true;
    grid.Column(1).CanSelectTitle = true;
    // Selecting one title replaces the other, and clicking the selected title again clears the
    // list.
    grid.TitleClick(1);
    EXPECT_EQ(grid.SelCols, QStringList{QStringLiteral("NOME")});
    grid.TitleClick(0);
    EXPECT_EQ(grid.SelCols, QStringList{QStringLiteral("ID")});
    grid.TitleClick(0);
    EXPECT_TRUE(grid.SelCols.isEmpty());
    // Column 2 was never given CanSelectTitle, so clicking it selects nothing.
    grid.TitleClick(2);   // cannot be selected
    EXPECT_TRUE(grid.SelCols.isEmpty());
}

TEST_F(GridTest, AlternateRowColours) {
    const QColor window = ColorToQColor(clWindow);
    EXPECT_EQ(grid.RowColor(0), window);   // off: the grid's colour everywhere
    grid.SetRowAlternate(true);
    EXPECT_EQ(grid.RowColor(0), QColor(0xEA, 0xEA, 0xEA));   // record 1 is odd
    EXPECT_EQ(grid.RowColor(1), window);
    EXPECT_EQ(grid.RowColor(2), QColor(0xEA, 0xEA, 0xEA));
    // A TColor of 0x0000FF paints as red, so the low byte is red.
    grid.SetRowAlternateColor(0x0000FF);
    EXPECT_EQ(grid.RowColor(2), QColor(Qt::red));
    // The painted row: an unselected odd record shows the alternate colour.
    grid.SetEditingSelectRow(false);
    grid.setCurrentIndex(grid.model()->index(1, 0));
    grid.show();
    QImage shot = grid.grab().toImage();
    // The cell rectangle is in viewport coordinates and is shifted into the grabbed widget's
    // coordinates before sampling.
    const QRect cell = grid.visualRect(grid.model()->index(2, 2)).translated(grid.viewport()->pos());
    EXPECT_EQ(shot.pixelColor(cell.left() + 2, cell.center().y()), QColor(Qt::red));
    grid.hide();
}

// In a multi-select grid a bookmarked record keeps the selection colour
// where the alternate colour would paint it; an odd record that is not
// bookmarked still gets the alternate colour.
TEST_F(GridTest, BookmarkedRowsKeepTheSelectionColour) {
    grid.SetRowAlternate(true);
    grid.SetRowAlternateColor(0x0000FF);
    grid.SetMultiSelect(true);
    // Row 1 is current and row 2 is bookmarked; in multi-select both count as bookmarked, giving
    // rows 1 and 2.
    grid.setCurrentIndex(grid.model()->index(1, 0));   // record 2, even
    grid.SetRowBookmarked(2, true);                    // record 3, odd
    EXPECT_EQ(grid.BookmarkedRows(), (std::vector<int>{1, 2}));
    grid.show();
    const QImage shot = grid.grab().toImage();
    auto pixel = [&](int row) {
        const QRect cell = grid.visualRect(grid.model()->index(row, 2)).translated(grid.viewport()->pos());
        return shot.pixelColor(cell.left() + 2, cell.center().y());
    };
    EXPECT_EQ(pixel(0), QColor(Qt::red));
    EXPECT_NE(pixel(2), QColor(Qt::red));
    // Bookmarked row 2 is painted like current row 1, not in the alternate colour; turning
    // multi-select off drops all bookmarks.
    EXPECT_EQ(pixel(2), pixel(1));
    grid.SetRowBookmarked(2, false);
    EXPECT_EQ(grid.BookmarkedRows(), (std::vector<int>{1}));
    grid.SetMultiSelect(false);
    EXPECT_TRUE(grid.BookmarkedRows().empty());
    grid.hide();
}

// The edit button: hidden beside nothing until a cell editor of a column
// with HasEditButton opens, then right of the narrowed editor; its click
// and Ctrl+Enter fire OnEditButtonClick; it goes with the editor.
TEST_F(GridTest, EditButtonBesideTheCellEditor) {
    int clicks = 0;
    grid.OnEditButtonClick = [&](TWkDBGrid& g) { EXPECT_EQ(&g, &grid); ++clicks; };
    TGridEditButton& props = grid.EditButtonProps();
    TWkSpeedButton* button = props.Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(props.ButtonKind(), bkRed);
    EXPECT_EQ(props.CtrlShortCut, snNone);
    EXPECT_FALSE(props.Flat);
    EXPECT_EQ(button->parentWidget(), grid.viewport());
    EXPECT_FALSE(button->isVisibleTo(&grid));
    // The button is TGridEditButton::Width wide and one grid row high.
    EXPECT_EQ(button->size(), QSize(TGridEditButton::Width, grid.MyRowHeight));
    EXPECT_TRUE(button->font().bold() && button->font().underline());
    EXPECT_EQ(button->Caption(), "...");

    grid.Column(1).HasEditButton = true;
    grid.SetColumnWidth(1, 120);
    grid.show();
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    grid.edit(grid.currentIndex());
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    const QRect cell = grid.visualRect(grid.currentIndex());
    // In a column with the button, the editor is narrowed by exactly the button's width and the
    // button sits just right of it.
    EXPECT_EQ(editor->width(), cell.width() - TGridEditButton::Width);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->pos(), QPoint(editor->geometry().right() + 1, editor->y()));
    EXPECT_EQ(button->FontColor(), 0x0000FF);

    button->click();
    EXPECT_EQ(clicks, 1);
    // Ctrl+Return in the editor clicks the button without closing the editor.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);   // swallowed: the editor stays
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(grid.Editing());
    QTest::keyClick(editor, Qt::Key_Escape);
    // The closed editor is only deleted by deferred deletion, so those events are processed before
    // Editing() and the button's visibility are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the closed editor goes
    EXPECT_FALSE(grid.Editing());
    EXPECT_FALSE(button->isVisible());

    // Ctrl+Enter on the cell (no editor) clicks it too, only in such a column.
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 3);
    grid.setCurrentIndex(grid.model()->index(0, 2));
    // Column 2 has no edit button, so Ctrl+Return there leaves the count at 3.
    QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 3);
    grid.edit(grid.currentIndex());   // a column without the button: full width, no button
    editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->width(), grid.visualRect(grid.currentIndex()).width());
    EXPECT_FALSE(button->isVisible());
    QTest::keyClick(editor, Qt::Key_Escape);
    grid.hide();

    // The kinds' colours; a glyph makes the kind custom and keeps the colour.
    const struct {
        TButtonKind kind;
        TColor color;
    } kinds[] = {{bkYellow, 0x00FFFF}, {bkBlue, 0xFF0000}, {bkBlack, 0x000000}, {bkGreen, 0x00FF00}, {bkRed, 0x0000FF}};
    for (const auto& k : kinds) {
        props.SetButtonKind(k.kind);
        EXPECT_EQ(button->FontColor(), k.color) << k.kind;
    }
    props.Flat = true;
    props.CtrlShortCut = snCtrl_3;
    QImage glyph(16, 16, QImage::Format_ARGB32);
    glyph.fill(Qt::blue);
    // A glyph turns the kind into custom and clears the "..." caption, while the red font colour,
    // Flat and the short cut all carry over to the button.
    props.SetGlyph(glyph);
    EXPECT_EQ(props.ButtonKind(), bkCustom);
    EXPECT_EQ(button->FontColor(), 0x0000FF);
    EXPECT_TRUE(button->Flat());
    EXPECT_EQ(button->property("CtrlShortCut").toInt(), static_cast<int>(snCtrl_3));
    EXPECT_EQ(button->Caption(), "");
}

TEST_F(GridTest, CurrentColumnTitleTakesTheFocusColour) {
    grid.setCurrentIndex(grid.model()->index(0, 1));
    auto title = [&](int c) { return grid.model()->headerData(c, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(); };
    // The current column's title is drawn in red, and the others use clWindowText.
    EXPECT_EQ(title(1), QColor(Qt::red));
    grid.setCurrentIndex(grid.model()->index(0, 2));
    EXPECT_EQ(title(1), ColorToQColor(clWindowText));
    EXPECT_EQ(title(2), QColor(Qt::red));
}

TEST_F(GridTest, RowHeightFromFontsAndMultiLine) {
    const int text = QFontMetrics(grid.font()).height();
    // The row height is the text height plus 4.
    EXPECT_EQ(grid.MyRowHeight, text + 4);
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), text + 4);
    TWkDBGrid tall;
    // A height set above the text height survives UpdateRowHeight.
    tall.MyRowHeight = text + 10;   // set above the text height: kept
    tall.UpdateRowHeight();
    EXPECT_EQ(tall.MyRowHeight, text + 10);
    // A second-line field makes the grid multi-line and read-only; the
    // second field is painted under the first.
    grid.SetColumnSecondLine(1, "ID");
    EXPECT_TRUE(grid.MultiLine());
    EXPECT_TRUE(grid.ReadOnly());
    // A second-line field doubles the row to 2 * (text + 4) and makes the grid read-only.
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 2 * (text + 4));
    grid.SetColumnWidth(1, 120);
    grid.show();
    const QImage withSecond = grid.grab().toImage();
    grid.SetColumnSecondLine(1, "");
    const QImage without = grid.grab().toImage();
    // This samples the lower half of row 1's name cell, where the second line is drawn; the images
    // with and without it must differ there.
    const QRect lower = grid.visualRect(grid.model()->index(1, 1))
                            .adjusted(0, text + 4, 0, 0)
                            .translated(grid.viewport()->pos());
    EXPECT_NE(withSecond.copy(lower), without.copy(lower));
    grid.hide();
}

TEST_F(GridTest, EnterMovesToTheNextColumnAndAppendsAtTheEnd) {
    grid.setFocus();
    table.Last();
    // Enter from column 1 moves to column 2. Enter on the last column of the last record appends a
    // record, so the count becomes 4 and the cursor goes to row 3, column 0.
    grid.setCurrentIndex(grid.model()->index(2, 1));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentIndex().column(), 2);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(grid.currentIndex().column(), 0);
    // Read-only: the last cell stays.
    table.Cancel();
    // In a read-only grid Enter on the last cell appends nothing and stays on row 2.
    grid.SetReadOnly(true);
    grid.setCurrentIndex(grid.model()->index(2, 2));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 2);
}

TEST_F(GridTest, EditingACellWritesTheField) {
    const QModelIndex valor = grid.model()->index(1, 2);
    ASSERT_TRUE(grid.model()->flags(valor) & Qt::ItemIsEditable);
    // The comma is accepted as the decimal separator; writing row 1 puts record 2 into edit state,
    // and posting stores 7.25.
    EXPECT_TRUE(grid.model()->setData(valor, QStringLiteral("7,25")));
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(table.State(), dsEdit);
    table.Post();
    EXPECT_DOUBLE_EQ(table.FieldByName("VALOR").AsFloat(), 7.25);
    grid.SetReadOnly(true);
    EXPECT_FALSE(grid.model()->flags(valor) & Qt::ItemIsEditable);
}

TEST_F(GridTest, PopupMenuItemsAndColumnToggles) {
    grid.BuildGridPopup();
    // Building the menu twice checks that the items are rebuilt rather than added again.
    grid.BuildGridPopup();   // opening twice does not duplicate items
    const QStringList expected{QStringLiteral("Alterar Fonte"), QStringLiteral("Alterar Cor"), QStringLiteral("-"),
                               QStringLiteral("ID"), QStringLiteral("Nome"), QStringLiteral("VALOR"),
                               QStringLiteral("-"), QLatin1String(kGridExportCaption)};
    EXPECT_EQ(MenuTexts(), expected);
    // Item 4 is the Nome column's toggle, after the two first items, the separator and ID.
    QAction* nome = grid.InternalPopup()->actions().at(4);
    EXPECT_TRUE(nome->isChecked());
    nome->trigger();
    EXPECT_FALSE(grid.Column(1).Visible);
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_FALSE(nome->isChecked());
    nome->trigger();
    EXPECT_FALSE(grid.isColumnHidden(1));

    // With hiding disabled the column toggles and their separator are left out.
    grid.CanHideColumns = false;
    grid.BuildGridPopup();
    EXPECT_EQ(MenuTexts(), (QStringList{QStringLiteral("Alterar Fonte"), QStringLiteral("Alterar Cor"),
                                        QStringLiteral("-"), QLatin1String(kGridExportCaption)}));
}

TEST_F(GridTest, ColumnFontAndColourActOnTheCurrentColumn) {
    QFont chosen = grid.font();
    chosen.setPointSize(chosen.pointSize() + 6);
    int asked = 0;
    grid.FontDialog = [&](QFont& f) { ++asked; f = chosen; return true; };
    grid.ColorDialog = [&](QColor& c) { ++asked; c = QColor(0x10, 0x20, 0x30); return true; };
    grid.selectionModel()->clearCurrentIndex();
    grid.BuildGridPopup();
    // With no current column the first item asks nothing; with column 2 current, the first two
    // items open the injected font and colour dialogs.
    grid.InternalPopup()->actions().at(0)->trigger();   // no current column: nothing
    EXPECT_EQ(asked, 0);
    grid.setCurrentIndex(grid.model()->index(0, 2));
    grid.BuildGridPopup();
    grid.InternalPopup()->actions().at(0)->trigger();
    grid.InternalPopup()->actions().at(1)->trigger();
    ASSERT_TRUE(grid.Column(2).Font.has_value());
    EXPECT_EQ(grid.Column(2).Font->pointSize(), chosen.pointSize());
    // QColor(0x10, 0x20, 0x30) is stored as the TColor 0x302010, red in the low byte.
    EXPECT_EQ(grid.Column(2).Color, 0x302010);
    EXPECT_EQ(grid.model()->index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0x10, 0x20, 0x30));
    EXPECT_GE(grid.MyRowHeight, QFontMetrics(chosen).height() + 4);   // the bigger font raises the rows
}

TEST_F(GridTest, ForeignPopupGetsOneExportItem) {
    QMenu shared;
    shared.addAction(QStringLiteral("Outro"));
    grid.SetPopupMenu(&shared);
    TWkDBGrid second;
    // A menu that already holds the export item gets no second one, so it holds the original
    // action, a separator and the export item: 3 in all.
    second.SetPopupMenu(&shared);   // already has one: not added again
    ASSERT_EQ(shared.actions().size(), 3);
    EXPECT_TRUE(shared.actions().at(1)->isSeparator());
    EXPECT_EQ(shared.actions().at(2)->text(), QLatin1String(kGridExportCaption));
    EXPECT_EQ(grid.PopupMenu(), &shared);
    // Clearing the popup falls back to the grid's internal menu.
    grid.SetPopupMenu(nullptr);
    EXPECT_EQ(grid.PopupMenu(), grid.InternalPopup());
}

TEST_F(GridTest, DecimalKeyInFloatCellEntersTheSeparator) {
    grid.show();
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 2));
    grid.edit(grid.currentIndex());
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClicks(editor, "3.5");
    // The decimal key typed as '.' enters the comma separator in a float cell.
    EXPECT_EQ(editor->text(), QStringLiteral("3,5"));
    // Enter writes the value and goes on editing the next column's cell.
    QTest::keyClick(editor, Qt::Key_Return);
    // Pending events are processed so that the post and the move to the next editor happen before
    // the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(Cell(0, 2), "3,5");   // posted when the cursor left the record
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(1, 0));
    EXPECT_TRUE(grid.Editing());
    grid.hide();
}

}  // namespace

namespace {

// A column is never narrower than its title: not at its default width, not
// when set narrower, not when its title grows, not when dragged narrower
// (the titles of the monitor window's lists).
TEST(GridTitles, AColumnIsNeverNarrowerThanItsTitle) {
    TWkMemoryData t;
    t.FieldDefs = {{"ID", ftInteger},          {"PARAMETRO", ftString, 250},        {"COMENTARIO", ftString, 250},
                   {"INSTANCIA", ftInteger},   {"PASTA_LIDER_INDEX", ftString, 20}, {"X", ftString, 1}};
    t.Open();
    TDataSource source;
    source.SetDataSet(&t);
    TWkDBGrid grid;
    grid.resize(300, 120);
    grid.SetDataSource(&source);
    grid.show();
    QHeaderView* header = grid.horizontalHeader();
    // The allowed minimum is the title's text width plus the header margin on both sides.
    const int margin = 2 * grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    auto expectWhole = [&](const char* when) {
        for (int i = 0; i < grid.ColumnCount(); ++i) {
            const QString title = QString::fromStdString(grid.ColumnTitle(i));
            SCOPED_TRACE(std::string(when) + ": " + title.toStdString());
            EXPECT_GE(grid.columnWidth(i), header->fontMetrics().horizontalAdvance(title) + margin);
            // Each column's stored Width must match the width shown in the view.
            EXPECT_EQ(grid.Column(i).Width, grid.columnWidth(i));
        }
    };
    expectWhole("default widths");
    for (int i = 0; i < grid.ColumnCount(); ++i) grid.SetColumnWidth(i, 10);
    expectWhole("set narrower");
    grid.SetColumnTitle(5, "UM_TITULO_BEM_MAIS_LONGO");
    expectWhole("a longer title");
    // Resizing the header sections directly, as a drag would, is still held at the title width.
    for (int i = 0; i < grid.ColumnCount(); ++i) header->resizeSection(i, 5);
    expectWhole("dragged narrower");
    // Wider is kept as asked.
    grid.SetColumnWidth(0, 300);
    EXPECT_EQ(grid.columnWidth(0), 300);
}

}  // namespace
