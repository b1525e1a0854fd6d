/*
 * A Qt table view that shows a dataset through model_ and keeps the view's current cell and the
 * dataset's active record in step. DataSetScrolled moves the view when the dataset moves, and
 * currentChanged moves the dataset when the user moves; the shared syncing_ flag stops each from
 * echoing the other. Column state lives in TWkColumn entries: the setters change an entry and then
 * ApplyColumn pushes it to the model, header widths and row height. TDelegate adds decimal-key
 * handling, two-line cells and room for the edit button that TGridEditButton places beside the
 * open editor. Title clicks reorder the dataset, and a pop-up menu, either built per show or
 * supplied from outside, offers font, colour, column visibility and export.
 */
#include "grid/WkDBGrid.h"

#include <QApplication>
#include <algorithm>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include "KivDatabase.h"
#include "buttons/WkButtons.h"
#include "KivText.h"
#include "WkDataSet.h"

// Used both as the export action's text and as the key HasExportItem matches on, so a menu is
// never given two export items.
const char* const kGridExportCaption = "Exportar Excel (*.xls)...";

namespace {
// The grid a shared pop-up menu is opening over.
const char* const kPopupOpener = "WkGridPopupOpener";
}  // namespace

namespace {
// A null field gives false, so callers may pass ColumnField results unchecked.
bool IsFloatField(const TField* f) { return f && (f->DataType == ftFloat || f->DataType == ftCurrency || f->DataType == ftBCD); }

// Typing "." or "," in a floating-point cell enters the decimal separator.
class TDecimalKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Only a "." or "," that differs from the locale separator is changed. With "," as separator,
    // typing "." is swallowed and "," inserted; typing "," itself returns false and reaches the
    // editor unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString t = key->text();
        const QChar sep = QLatin1Char(FormatSettings.DecimalSeparator);
        if ((t == QLatin1String(".") || t == QLatin1String(",")) && t[0] != sep) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->insert(QString(sep));
            return true;
        }
        return false;
    }
};

// An event filter made of a function (true swallows the event).
class TFunctionFilter : public QObject {
public:
    // The parent owns the filter, so it is deleted with the object it was parented to.
    TFunctionFilter(QObject* parent, std::function<bool(QEvent*)> fn) : QObject(parent), fn_(std::move(fn)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override { return fn_(event); }

private:
    std::function<bool(QEvent*)> fn_;
};

// The hand cursor over the title row while a click orders.
class THeaderCursor : public QObject {
public:
    explicit THeaderCursor(TWkDBGrid* grid) : QObject(grid), grid_(grid) {}

protected:
    // Returns false so the header still handles every event. MouseMove reaches the header without
    // a pressed button only because the constructor turns on its mouse tracking.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter || event->type() == QEvent::MouseMove) {
            if (auto* w = qobject_cast<QWidget*>(watched))
                w->setCursor(grid_->ActiveOrderBy ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        return false;
    }

private:
    TWkDBGrid* grid_;
};
}  // namespace

// Shared item delegate holding a back pointer to its grid for column settings, row height and the
// edit button.
class TWkDBGrid::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TWkDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // Both filters are parented to the editor, so they die with it; the hide filter makes sure the
    // button vanishes however editing ends.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (!editor) return editor;
        if (IsFloatField(grid_->ColumnField(index.column()))) editor->installEventFilter(new TDecimalKeyFilter(editor));
        // The edit button goes when the editor does.
        TWkDBGrid* grid = grid_;
        editor->installEventFilter(new TFunctionFilter(editor, [grid](QEvent* e) {
            if (e->type() == QEvent::Hide) grid->HideEditButton();
            return false;
        }));
        return editor;
    }

    // Ctrl+Enter in the editor of a column with the edit button clicks it
    // (before Enter's commit and move).
    bool eventFilter(QObject* editor, QEvent* event) override {
        // The view installs the delegate as a filter on its editors, so this runs before the base
        // handles Enter. Returning true keeps the base from committing and closing. The column
        // bounds check covers a current index of -1.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int column = grid_->currentIndex().column();
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & Qt::ControlModifier) && column >= 0 && column < grid_->ColumnCount() &&
                grid_->Column(column).HasEditButton) {
                grid_->ClickEditButton();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

    // The base fits the editor to the cell, then it is shrunk. With a button, the editor loses
    // TGridEditButton::Width and the button is set at r.right() + 1, which is the editor's left
    // plus its new width, so both together fill the cell. In a two-line row, the editor keeps only
    // the top MyRowHeight, leaving the second field's text visible beneath.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        const int column = index.column();
        const bool button = column >= 0 && column < grid_->ColumnCount() && grid_->Column(column).HasEditButton;
        QRect r = editor->geometry();
        if (button) r.setWidth(std::max(0, r.width() - TGridEditButton::Width));
        if (SecondLineField(column)) r.setHeight(std::max(0, r.height() - grid_->MyRowHeight));
        editor->setGeometry(r);
        if (button) grid_->ShowEditButton(r);
        else grid_->HideEditButton();
    }

    // The base paints the cell top-aligned so its text sits on the first line. The second field is
    // then drawn MyRowHeight lower with 2 pixels of side margin, in the highlighted-text colour on
    // selected rows. If DisplayTextAt throws, that line stays empty.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TField* second = SecondLineField(index.column());
        if (!second) return QStyledItemDelegate::paint(painter, option, index);
        // Two lines: the cell's own text on the first, the second field below.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const Qt::Alignment horizontal = opt.displayAlignment & Qt::AlignHorizontal_Mask;
        opt.displayAlignment = horizontal | Qt::AlignTop;
        QStyledItemDelegate::paint(painter, opt, index);
        const TDataSet* ds = grid_->DataSet();
        std::string text;
        try {
            text = ds->DisplayTextAt(index.row(), second->Index());
        } catch (const std::exception&) {
        }
        QRect r = option.rect.adjusted(2, grid_->MyRowHeight, -2, 0);
        painter->save();
        painter->setPen(option.palette.color((option.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                    : QPalette::Text));
        painter->drawText(r, static_cast<int>(horizontal | Qt::AlignTop), QtStr(text));
        painter->restore();
    }

    // Null unless multi-line mode is on, the column is in range, it names a second field and the
    // dataset is open. A name that FindField does not resolve also gives null, and the cell then
    // paints as one line.
    const TField* SecondLineField(int column) const {
        if (!grid_->MultiLine() || column < 0 || column >= grid_->ColumnCount()) return nullptr;
        const TWkColumn& c = grid_->Column(column);
        const TDataSet* ds = grid_->DataSet();
        if (c.SecondLine.empty() || !ds || !ds->Active()) return nullptr;
        return ds->FindField(c.SecondLine);
    }

protected:
    // Selected rows keep the style's highlight, and the alternating colour is applied to all other
    // rows.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (grid_->RowAlternate() && !(option->state & QStyle::State_Selected))
            option->backgroundBrush = grid_->RowColor(index.row());
    }

private:
    TWkDBGrid* grid_;
};

// The model starts with no data source and is editable until SetReadOnly or a second-line field
// turns it off.
TWkDBGrid::TWkDBGrid(QWidget* parent)
    : TWkCommonControl<QTableView>(parent),
      model_(std::make_unique<TWkDataSetModel>(static_cast<TDataSource*>(nullptr))),
      internalPopup_(std::make_unique<QMenu>()) {
    editButton_ = std::make_unique<TGridEditButton>(this);
    model_->ReadOnly = false;
    setModel(model_.get());
    setItemDelegate(new TDelegate(this));
    verticalHeader()->hide();   // no indicator column
    // A minimum of 1 and fixed sizing let UpdateRowHeight's default section size decide every
    // row's height, even when it is small.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionsMovable(canMove_);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->installEventFilter(new THeaderCursor(this));
    horizontalHeader()->setMouseTracking(true);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) { TitleClick(section); });
    // A drag below the title's width is undone: with a title needing 60 dragged to 40,
    // resizeSection sets 60, and that call emits sectionResized again, which stores Width = 60.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section >= ColumnCount() || size <= 0 || horizontalHeader()->isSectionHidden(section)) return;
        // Dragged narrower than its title: the title stays whole.
        const int least = TitleWidth(section);
        if (size < least) return horizontalHeader()->resizeSection(section, least);
        Column(section).Width = size;
    });
    // After a reset, widths and the sort mark are reapplied and the current cell moves to the
    // dataset's active row, or is cleared when there is none.
    connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumns();
        DataSetScrolled(DataSet() && DataSet()->Active() ? DataSet()->ActiveRow() : -1);
    });
    model_->OnScrolled = [this](int row) { DataSetScrolled(row); };
    model_->OnColumnsRebuilt = [this] { ApplyColumns(); };

    internalPopup_->setObjectName(QStringLiteral("InternalPopUp"));
    // The opener mark is read and then cleared, so a later opening with no mark builds this grid's
    // own items.
    connect(internalPopup_.get(), &QMenu::aboutToShow, this, [this] {
        // Opened over a grid that shares this menu: that grid's columns and export.
        QObject* from = internalPopup_->property(kPopupOpener).value<QObject*>();
        internalPopup_->setProperty(kPopupOpener, QVariant());
        auto* opener = dynamic_cast<TWkDBGrid*>(from);
        if (opener && opener != this) opener->BuildGridPopup(internalPopup_.get());
        else BuildGridPopup();
    });
    // popup_ may later point at an outside menu; internalPopup_ stays owned here either way.
    popup_ = internalPopup_.get();
    UpdateRowHeight();
}

// The button goes first and popup_ is cleared before the internal menu is freed, so popup_ never
// points at a deleted menu. Column settings are stored while the model is still attached.
TWkDBGrid::~TWkDBGrid() {
    editButton_.reset();
    popup_ = nullptr;
    internalPopup_.reset();
    if (SaveColumnSettings) StoreColumnSettings();
    setModel(nullptr);
}

// The same steps as on a model reset: reapply columns, then put the current cell on the active
// record.
void TWkDBGrid::SetDataSource(TDataSource* source) {
    model_->SetDataSource(source);
    ApplyColumns();
    DataSetScrolled(DataSet() && DataSet()->Active() ? DataSet()->ActiveRow() : -1);
}

// ---------------------------------------------------------------- columns

int TWkDBGrid::TitleWidth(int index) const {
    // The header's own measure: the title's text in the header's font with
    // the section's margins, and the sort mark when it is shown there.
    return horizontalHeader()->sectionSizeHint(index);
}

// Hidden columns are only hidden. A visible column's stored Width is raised to at least its title
// width: Width 30 with a title needing 55 becomes 55 both in the view and in the entry.
void TWkDBGrid::ApplyWidth(int index) {
    TWkColumn& c = Column(index);
    setColumnHidden(index, !c.Visible);
    if (!c.Visible) return;
    c.Width = std::max(c.Width, TitleWidth(index));
    QTableView::setColumnWidth(index, c.Width);
}

// The sort mark is set first because TitleWidth counts it in the header's size hint, so widths
// measured before it would be too small.
void TWkDBGrid::ApplyColumns() {
    ApplySortIndicator();
    for (int i = 0; i < ColumnCount(); ++i) ApplyWidth(i);
    UpdateRowHeight();
}

// The model is told first so titles, fonts and colours repaint; the row height follows because a
// new font may be taller.
void TWkDBGrid::ApplyColumn(int index) {
    if (index < 0 || index >= ColumnCount()) return;
    model_->ColumnChanged(index);
    ApplyWidth(index);
    UpdateRowHeight();
}

// Out-of-range indexes are ignored silently, as in every column setter.
void TWkDBGrid::SetColumnWidth(int index, int width) {
    if (index < 0 || index >= ColumnCount()) return;
    Column(index).Width = width;
    ApplyColumn(index);
}

void TWkDBGrid::SetColumnVisible(int index, bool visible) {
    if (index < 0 || index >= ColumnCount()) return;
    Column(index).Visible = visible;
    ApplyColumn(index);
}

void TWkDBGrid::SetColumnTitle(int index, const std::string& title) {
    if (index < 0 || index >= ColumnCount()) return;
    Column(index).Title = title;
    ApplyColumn(index);
}

void TWkDBGrid::SetColumnColor(int index, TColor color) {
    if (index < 0 || index >= ColumnCount()) return;
    Column(index).Color = color;
    // Only repainting is needed: a colour changes neither width nor row height.
    model_->ColumnChanged(index);
}

void TWkDBGrid::SetColumnFont(int index, const QFont& font) {
    if (index < 0 || index >= ColumnCount()) return;
    Column(index).Font = font;
    ApplyColumn(index);
}

// Setting a field turns the grid read-only and multi-line; clearing it later does not undo either.
void TWkDBGrid::SetColumnSecondLine(int index, const std::string& fieldName) {
    if (index < 0 || index >= ColumnCount()) return;
    Column(index).SecondLine = fieldName;
    if (!fieldName.empty()) {
        SetReadOnly(true);
        multiLine_ = true;
    }
    UpdateRowHeight();
    viewport()->update();
}

// Returns the current column, not the row; -1 when there is no current cell.
int TWkDBGrid::SelectedIndex() const {
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.column() : -1;
}

// ---------------------------------------------------------------- settings

void TWkDBGrid::SetCanMoveColumns(bool v) {
    canMove_ = v;
    horizontalHeader()->setSectionsMovable(v);
}

void TWkDBGrid::SetMultiLine(bool v) {
    multiLine_ = v;
    UpdateRowHeight();
    viewport()->update();
}

// The current cell is reselected at once so the new selection behaviour shows: the whole row when
// v is true, only the cell when false.
void TWkDBGrid::SetEditingSelectRow(bool v) {
    selectRow_ = v;
    setSelectionBehavior(v ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    const QModelIndex cur = currentIndex();
    if (cur.isValid())
        selectionModel()->setCurrentIndex(cur, QItemSelectionModel::ClearAndSelect |
                                                   (v ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    viewport()->update();
}

void TWkDBGrid::SetRowAlternate(bool v) {
    rowAlternate_ = v;
    viewport()->update();
}

void TWkDBGrid::SetRowAlternateColor(TColor v) {
    rowAlternateColor_ = v;
    viewport()->update();
}

// The triggers match those the constructor sets, so editing can be turned back on.
void TWkDBGrid::SetReadOnly(bool v) {
    model_->ReadOnly = v;
    setEditTriggers(v ? QAbstractItemView::NoEditTriggers
                      : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
}

void TWkDBGrid::SetColor(TColor v) {
    color_ = v;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ColorToQColor(v));
    setPalette(pal);
}

// Row 0 is record 1, odd, so it takes the alternating colour; row 1 takes the base colour.
QColor TWkDBGrid::RowColor(int row) const {
    // Record numbers count from 1: the first record is odd.
    if (rowAlternate_ && (row + 1) % 2 != 0) return ColorToQColor(rowAlternateColor_);
    return ColorToQColor(color_);
}

// MyRowHeight only grows: with MyRowHeight 16 and a font 18 high, it becomes 22; a later font 20
// high leaves it at 22. Smaller fonts never shrink it. In multi-line mode each row is two of these
// heights.
void TWkDBGrid::UpdateRowHeight() {
    std::vector<QFont> fonts{font()};
    for (int i = 0; i < ColumnCount(); ++i)
        if (Column(i).Font) fonts.push_back(*Column(i).Font);
    for (const QFont& f : fonts) {
        const int h = QFontMetrics(f).height();
        if (MyRowHeight < h) MyRowHeight = h + 4;
    }
    verticalHeader()->setDefaultSectionSize(multiLine_ ? 2 * MyRowHeight : MyRowHeight);
    if (editButton_ && editButton_->Button()) editButton_->Button()->resize(TGridEditButton::Width, MyRowHeight);
}

// ---------------------------------------------------------------- edit button

namespace {
// Font colours of the kinds (bkCustom leaves the colour alone).
constexpr TColor kButtonKindColors[] = {0x0000FF, 0x00FFFF, 0xFF0000, 0x000000, 0x00FF00};
}

// The button lives in the grid's viewport, parked above it at y = -50 and hidden until
// ShowEditButton places it. Its height is at least 1 even before a row height is known.
TGridEditButton::TGridEditButton(TWkDBGrid* grid) : grid_(grid), button_(new TWkSpeedButton(grid->viewport())) {
    button_->setObjectName(QStringLiteral("EditButton"));
    button_->Spacing = 0;
    button_->GlyphData().SetNumGlyphs(2);
    QFont f = button_->font();
    f.setFamily(grid->font().family());
    f.setPointSizeF(grid->font().pointSizeF());
    f.setBold(true);
    f.setUnderline(true);
    button_->setFont(f);
    button_->setGeometry(0, -50, Width, std::max(1, grid->MyRowHeight));
    button_->hide();
    // The click is forwarded to the grid's handler, if one is set.
    button_->OnClick = [grid](TWkSpeedButton&) {
        if (grid->OnEditButtonClick) grid->OnEditButtonClick(*grid);
    };
    Refresh();
}

TGridEditButton::~TGridEditButton() { delete button_.data(); }

TWkSpeedButton* TGridEditButton::Button() const { return button_.data(); }

void TGridEditButton::SetButtonKind(TButtonKind v) {
    kind_ = v;
    Refresh();
}

// A custom glyph switches the kind to bkCustom, so Refresh stops overriding the font colour.
void TGridEditButton::SetGlyph(const QImage& v) {
    glyph_ = v;
    kind_ = bkCustom;
    Refresh();
}

// The kind's colour is taken from the table by kind_, skipped for bkCustom. With no glyph the
// caption becomes "...", otherwise empty, so text and image never show together.
void TGridEditButton::Refresh() {
    if (!button_) return;
    if (kind_ != bkCustom) button_->SetFontColor(kButtonKindColors[kind_]);
    button_->setProperty("CtrlShortCut", static_cast<int>(CtrlShortCut));
    button_->SetFlat(Flat);
    button_->setCursor(Qt::ArrowCursor);
    button_->SetGlyph(glyph_);
    button_->SetCaption(glyph_.isNull() ? "..." : "");
}

// Refresh runs on each show so changes to CtrlShortCut, Flat or the glyph since the last show are
// applied. raise keeps the button above the editor.
void TWkDBGrid::ShowEditButton(const QRect& editorRect) {
    TWkSpeedButton* b = editButton_ ? editButton_->Button() : nullptr;
    if (!b) return;
    editButton_->Refresh();
    b->setGeometry(editorRect.right() + 1, editorRect.top(), TGridEditButton::Width, MyRowHeight);
    b->show();
    b->raise();
}

void TWkDBGrid::HideEditButton() {
    if (TWkSpeedButton* b = editButton_ ? editButton_->Button() : nullptr) b->hide();
}

void TWkDBGrid::ClickEditButton() {
    if (TWkSpeedButton* b = editButton_ ? editButton_->Button() : nullptr) b->click();
}

// ---------------------------------------------------------------- bookmarks

void TWkDBGrid::SetMultiSelect(bool v) {
    // Turning multi-select off collapses the selection back to the current row.
    multiSelect_ = v;
    setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (!v) DataSetScrolled(currentIndex().isValid() ? currentIndex().row() : -1);
}

// selectedIndexes lists every selected cell, so a row selected across five columns appears five
// times; sort and unique leave it once. Empty when multi-select is off.
std::vector<int> TWkDBGrid::BookmarkedRows() const {
    std::vector<int> rows;
    if (!multiSelect_) return rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The Rows flag extends the change from column 0 to the whole row.
void TWkDBGrid::SetRowBookmarked(int row, bool bookmarked) {
    if (!multiSelect_ || row < 0 || row >= model_->rowCount()) return;
    selectionModel()->select(model_->index(row, 0), (bookmarked ? QItemSelectionModel::Select
                                                                : QItemSelectionModel::Deselect) |
                                                        QItemSelectionModel::Rows);
    viewport()->update();
}

// ---------------------------------------------------------------- ordering

void TWkDBGrid::TitleClick(int column) {
    // With CanSelectTitle, clicking a selected title removes it from SelCols, and clicking any
    // other title replaces the list with that one upper-cased name.
    if (column < 0 || column >= ColumnCount()) return;
    const TWkColumn& col = Column(column);
    TField* field = ColumnField(column);
    if (col.CanSelectTitle && field) {
        const QString name = QtStr(AnsiUpperCase(field->FieldName));
        if (SelCols.contains(name)) SelCols.removeAll(name);
        else {
            SelCols.clear();
            SelCols.append(name);
        }
    }
    // With ordering off or no field, only the sort mark is refreshed.
    if (!ActiveOrderBy || !field) {
        ApplySortIndicator();
        return;
    }
    // The direction flips on each click on the same field, and any new field starts ascending: A
    // gives ASC, A again gives DESC, then B gives ASC.
    OrderByAsc = !OrderByAsc;
    if (col.FieldName != lastOrderField_) {
        lastOrderField_ = col.FieldName;
        OrderByAsc = true;
    }
    // A calculated field with no origin gets the sort mark but no reordering.
    if (!(field->Calculated() && field->Origin.empty())) OrderBy(column);
    ApplySortIndicator();
    ApplyWidth(column);   // room for the sort mark
    viewport()->update();
    horizontalHeader()->viewport()->update();
    if (OnTitleClick) OnTitleClick(*this, column);
}

// Only TWkDataSet and TWkMemoryData can be ordered; other datasets are left alone.
void TWkDBGrid::OrderBy(int column) {
    TDataSet* ds = DataSet();
    if (!ds) return;
    auto* sqlData = dynamic_cast<TWkDataSet*>(ds);
    auto* memData = dynamic_cast<TWkMemoryData*>(ds);
    if (!sqlData && !memData) return;
    const std::string fieldName = Column(column).FieldName;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Controls are disabled around the reorder and enabled in a separate try, so a failed sort
    // still re-enables them and restores the cursor.
    ds->DisableControls();
    try {
        // An SQL dataset is closed, given the new ORDER BY and reopened; memory data is sorted in
        // place and moved to its first record.
        if (sqlData) {
            const TField* f = sqlData->FindField(fieldName);
            // An empty origin keeps the order of the last sort.
            const std::string order =
                !f || f->Origin.empty() ? std::string() : f->Origin + (OrderByAsc ? " ASC" : " DESC");
            sqlData->Close();
            sqlData->SetOrderByFields(order);
            sqlData->Open();
        } else {
            memData->SortOnFields(fieldName, true, !OrderByAsc);
            memData->First();
        }
        DoAfterOrderBy();
    } catch (const std::exception&) {
        // An order that cannot be applied leaves the data as it is.
    }
    try {
        ds->EnableControls();
    } catch (const std::exception&) {
    }
    QApplication::restoreOverrideCursor();
    // Reopening or sorting moves the active record, so the view follows it.
    DataSetScrolled(ds->Active() ? ds->ActiveRow() : -1);
}

void TWkDBGrid::DoAfterOrderBy() {
    if (OnAfterOrderBy) OnAfterOrderBy(*this);
}

// The first column whose field matches the last ordered field gets the mark; when none matches the
// mark is hidden.
void TWkDBGrid::ApplySortIndicator() {
    int section = -1;
    if (ActiveOrderBy && !lastOrderField_.empty())
        for (int i = 0; i < ColumnCount() && section < 0; ++i)
            if (Column(i).FieldName == lastOrderField_) section = i;
    horizontalHeader()->setSortIndicatorShown(section >= 0);
    horizontalHeader()->setSortIndicator(section, OrderByAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// ---------------------------------------------------------------- cursor

void TWkDBGrid::DataSetScrolled(int row) {
    // syncing_ blocks re-entry: setCurrentIndex below calls currentChanged, which would otherwise
    // write the row back to the dataset. The current column is kept, or the first visible one is
    // used when there is none.
    if (syncing_) return;
    syncing_ = true;
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clearCurrentIndex();
    } else {
        int col = currentIndex().isValid() ? currentIndex().column() : -1;
        for (int i = 0; col < 0 && i < ColumnCount(); ++i)
            if (!isColumnHidden(i)) col = i;
        if (col >= 0) setCurrentIndex(model_->index(row, col));
    }
    syncing_ = false;
}

// Row r in the view is record r + 1 in the dataset, so a click on row 4 calls SetRecNo(5). If that
// throws, or the dataset ends on another record, the view snaps back to the dataset's row.
void TWkDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.column() != previous.column()) ColumnEntered(current.column(), previous.column());
    TDataSet* ds = DataSet();
    if (syncing_ || !current.isValid() || !ds || !ds->Active() || current.row() == ds->ActiveRow()) return;
    syncing_ = true;
    bool failed = false;
    try {
        ds->SetRecNo(current.row() + 1);
    } catch (const std::exception& e) {
        failed = true;
        WkShowMessage(e.what());
    }
    syncing_ = false;
    if (failed || ds->ActiveRow() != current.row()) DataSetScrolled(ds->ActiveRow());
}

// The previous title goes back to its base colour and the entered one takes FocusTitleColor; an
// index of -1 is skipped on either side.
void TWkDBGrid::ColumnEntered(int column, int previous) {
    if (previous >= 0 && previous < ColumnCount()) {
        Column(previous).TitleColor = Column(previous).BaseTitleColor;
        model_->ColumnChanged(previous);
    }
    if (column >= 0 && column < ColumnCount()) {
        Column(column).TitleColor = FocusTitleColor;
        model_->ColumnChanged(column);
    }
}

// ---------------------------------------------------------------- keys

void TWkDBGrid::MoveToNextColumn() {
    // Moves to the next visible column in the row; past the last one, to the first visible column
    // of the next row.
    const QModelIndex cur = currentIndex();
    if (!cur.isValid()) return;
    for (int i = cur.column() + 1; i < ColumnCount(); ++i)
        if (!isColumnHidden(i)) {
            setCurrentIndex(model_->index(cur.row(), i));
            return;
        }
    int first = -1;
    for (int i = 0; first < 0 && i < ColumnCount(); ++i)
        if (!isColumnHidden(i)) first = i;
    if (first < 0) return;
    TDataSet* ds = DataSet();
    if (cur.row() + 1 < model_->rowCount()) {
        setCurrentIndex(model_->index(cur.row() + 1, first));
    } else if (!ReadOnly() && ds && ds->Active() && ds->CanModify()) {
        try {
            ds->Append();
        } catch (const std::exception& e) {
            WkShowMessage(e.what());
            return;
        }
        setCurrentIndex(model_->index(ds->ActiveRow(), first));
    }
}

void TWkDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Enter in the cell editor commits (SubmitModelCache) and goes on editing
    // the next column; Esc (RevertModelCache) and Tab keep their meaning.
    const bool enter = hint == QAbstractItemDelegate::SubmitModelCache;
    // The base receives NoHint in place of the Enter hint, and the grid does its own move below.
    QTableView::closeEditor(editor, enter ? QAbstractItemDelegate::NoHint : hint);
    HideEditButton();
    if (!enter) return;
    const QModelIndex before = currentIndex();
    MoveToNextColumn();
    // Editing reopens only if the move changed the cell, so Enter on the last cell of a read-only
    // last row just closes the editor.
    if (currentIndex().isValid() && currentIndex() != before) edit(currentIndex());
}

void TWkDBGrid::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Outside editing, plain Enter moves like Tab across the row, and Ctrl+Enter clicks the edit
    // button of a column that has one. Editor keys go through the delegate and closeEditor
    // instead.
    if (enter && state() != QAbstractItemView::EditingState) {
        const int col = SelectedIndex();
        if (event->modifiers() & Qt::ControlModifier) {
            if (col >= 0 && Column(col).HasEditButton) ClickEditButton();
        } else {
            MoveToNextColumn();
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// ---------------------------------------------------------------- pop-up menu

void TWkDBGrid::contextMenuEvent(QContextMenuEvent* event) {
    // Only an outside menu is marked with the opener; a grid's own internal menu builds its own
    // items. With no menu at all, the event is left unaccepted.
    if (popup_) {
        if (popup_ != internalPopup_.get()) popup_->setProperty(kPopupOpener, QVariant::fromValue<QObject*>(this));
        popup_->exec(event->globalPos());
        event->accept();
    }
}

bool TWkDBGrid::HasExportItem(const QMenu* menu) const {
    if (!menu) return false;
    for (const QAction* a : menu->actions())
        if (a->text() == QLatin1String(kGridExportCaption)) return true;
    return false;
}

// Null returns the grid to its internal menu.
void TWkDBGrid::SetPopupMenu(QMenu* menu) {
    popup_ = menu ? menu : internalPopup_.get();
    AddExportItem();
}

void TWkDBGrid::AddExportItem() {
    // The internal menu is skipped because BuildGridPopup adds the export item on each build.
    if (!popup_ || popup_ == internalPopup_.get() || HasExportItem(popup_)) return;
    popup_->addSeparator();
    popup_->addAction(QLatin1String(kGridExportCaption), this, [this] { SaveGridAsXls(); });
}

void TWkDBGrid::Loaded() {
    // The internal menu takes the grid's name, so menus of different grids stay distinct.
    if (!objectName().isEmpty()) internalPopup_->setObjectName(QStringLiteral("InternalPopUp") + objectName());
    if (SaveColumnSettings) RestoreColumnSettings();
    AddExportItem();
}

void TWkDBGrid::BuildGridPopup() { BuildGridPopup(internalPopup_.get()); }

// The menu is rebuilt on each show so the check marks match current visibility. Only columns whose
// field exists and is visible are listed. The action checks i against ColumnCount when triggered
// because the columns may have changed since the menu was built.
void TWkDBGrid::BuildGridPopup(QMenu* m) {
    m->clear();
    m->addAction(QStringLiteral("Alterar Fonte"), this, [this] { ChangeColumnFont(); });
    m->addAction(QStringLiteral("Alterar Cor"), this, [this] { ChangeColumnColor(); });
    if (CanHideColumns) {
        m->addSeparator();
        for (int i = 0; i < ColumnCount(); ++i) {
            const TField* f = ColumnField(i);
            if (!f || !f->Visible) continue;
            QAction* a = m->addAction(QtStr(ColumnTitle(i)));
            a->setCheckable(true);
            a->setChecked(Column(i).Visible);
            connect(a, &QAction::triggered, this, [this, i, a] {
                const TDataSet* ds = DataSet();
                if (ds && i < ColumnCount()) SetColumnVisible(i, !Column(i).Visible);
                if (i < ColumnCount()) a->setChecked(Column(i).Visible);
            });
        }
    }
    if (!HasExportItem(m)) {
        m->addSeparator();
        m->addAction(QLatin1String(kGridExportCaption), this, [this] { SaveGridAsXls(); });
    }
}

// Starts from the column's own font or the grid's, on the current column; the FontDialog hook,
// when set, replaces the standard dialog.
void TWkDBGrid::ChangeColumnFont() {
    const int col = SelectedIndex();
    if (col < 0) return;
    QFont f = Column(col).Font ? *Column(col).Font : font();
    bool ok = false;
    if (FontDialog) ok = FontDialog(f);
    else f = QFontDialog::getFont(&ok, f, this);
    if (ok) SetColumnFont(col, f);
}

void TWkDBGrid::ChangeColumnColor() {
    const int col = SelectedIndex();
    if (col < 0) return;
    // A column without its own colour (clNone) starts from the grid's colour.
    QColor c = ColorToQColor(Column(col).Color == clNone ? color_ : Column(col).Color);
    bool ok = false;
    if (ColorDialog) ok = ColorDialog(c);
    else {
        c = QColorDialog::getColor(c, this);
        ok = c.isValid();
    }
    // The colour is packed red-low: QColor(0x12, 0x34, 0x56) becomes 0x563412.
    if (ok) SetColumnColor(col, static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16)));
}
