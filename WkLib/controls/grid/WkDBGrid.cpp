#include "grid/WkDBGrid.h"

#include <QApplication>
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
#include "KivText.h"
#include "WkDataSet.h"

const char* const kGridExportCaption = "Exportar Excel (*.xls)...";

namespace {
// The grid a shared pop-up menu is opening over.
const char* const kPopupOpener = "WkGridPopupOpener";
}  // namespace

namespace {
bool IsFloatField(const TField* f) { return f && (f->DataType == ftFloat || f->DataType == ftCurrency || f->DataType == ftBCD); }

// Typing "." or "," in a floating-point cell enters the decimal separator.
class TDecimalKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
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

// The hand cursor over the title row while a click orders.
class THeaderCursor : public QObject {
public:
    explicit THeaderCursor(TWkDBGrid* grid) : QObject(grid), grid_(grid) {}

protected:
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

class TWkDBGrid::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TWkDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor && IsFloatField(grid_->ColumnField(index.column())))
            editor->installEventFilter(new TDecimalKeyFilter(editor));
        return editor;
    }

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

    const TField* SecondLineField(int column) const {
        if (!grid_->MultiLine() || column < 0 || column >= grid_->ColumnCount()) return nullptr;
        const TWkColumn& c = grid_->Column(column);
        const TDataSet* ds = grid_->DataSet();
        if (c.SecondLine.empty() || !ds || !ds->Active()) return nullptr;
        return ds->FindField(c.SecondLine);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (grid_->RowAlternate() && !(option->state & QStyle::State_Selected))
            option->backgroundBrush = grid_->RowColor(index.row());
    }

private:
    TWkDBGrid* grid_;
};

TWkDBGrid::TWkDBGrid(QWidget* parent)
    : TWkCommonControl<QTableView>(parent),
      model_(std::make_unique<TWkDataSetModel>(static_cast<TDataSource*>(nullptr))),
      internalPopup_(std::make_unique<QMenu>()) {
    model_->ReadOnly = false;
    setModel(model_.get());
    setItemDelegate(new TDelegate(this));
    verticalHeader()->hide();   // no indicator column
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
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < ColumnCount() && size > 0 && !horizontalHeader()->isSectionHidden(section))
            Column(section).Width = size;
    });
    connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumns();
        DataSetScrolled(DataSet() && DataSet()->Active() ? DataSet()->ActiveRow() : -1);
    });
    model_->OnScrolled = [this](int row) { DataSetScrolled(row); };
    model_->OnColumnsRebuilt = [this] { ApplyColumns(); };

    internalPopup_->setObjectName(QStringLiteral("InternalPopUp"));
    connect(internalPopup_.get(), &QMenu::aboutToShow, this, [this] {
        // Opened over a grid that shares this menu: that grid's columns and export.
        QObject* from = internalPopup_->property(kPopupOpener).value<QObject*>();
        internalPopup_->setProperty(kPopupOpener, QVariant());
        auto* opener = dynamic_cast<TWkDBGrid*>(from);
        if (opener && opener != this) opener->BuildGridPopup(internalPopup_.get());
        else BuildGridPopup();
    });
    popup_ = internalPopup_.get();
    UpdateRowHeight();
}

TWkDBGrid::~TWkDBGrid() {
    popup_ = nullptr;
    internalPopup_.reset();
    if (SaveColumnSettings) StoreColumnSettings();
    setModel(nullptr);
}

void TWkDBGrid::SetDataSource(TDataSource* source) {
    model_->SetDataSource(source);
    ApplyColumns();
    DataSetScrolled(DataSet() && DataSet()->Active() ? DataSet()->ActiveRow() : -1);
}

// ---------------------------------------------------------------- columns

void TWkDBGrid::ApplyColumns() {
    for (int i = 0; i < ColumnCount(); ++i) {
        const TWkColumn& c = Column(i);
        setColumnHidden(i, !c.Visible);
        if (c.Visible) QTableView::setColumnWidth(i, c.Width);
    }
    UpdateRowHeight();
    ApplySortIndicator();
}

void TWkDBGrid::ApplyColumn(int index) {
    if (index < 0 || index >= ColumnCount()) return;
    const TWkColumn& c = Column(index);
    setColumnHidden(index, !c.Visible);
    if (c.Visible) QTableView::setColumnWidth(index, c.Width);
    model_->ColumnChanged(index);
    UpdateRowHeight();
}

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
    model_->ColumnChanged(index);
}

void TWkDBGrid::SetColumnColor(int index, TColor color) {
    if (index < 0 || index >= ColumnCount()) return;
    Column(index).Color = color;
    model_->ColumnChanged(index);
}

void TWkDBGrid::SetColumnFont(int index, const QFont& font) {
    if (index < 0 || index >= ColumnCount()) return;
    Column(index).Font = font;
    ApplyColumn(index);
}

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

QColor TWkDBGrid::RowColor(int row) const {
    // Record numbers count from 1: the first record is odd.
    if (rowAlternate_ && (row + 1) % 2 != 0) return ColorToQColor(rowAlternateColor_);
    return ColorToQColor(color_);
}

void TWkDBGrid::UpdateRowHeight() {
    std::vector<QFont> fonts{font()};
    for (int i = 0; i < ColumnCount(); ++i)
        if (Column(i).Font) fonts.push_back(*Column(i).Font);
    for (const QFont& f : fonts) {
        const int h = QFontMetrics(f).height();
        if (MyRowHeight < h) MyRowHeight = h + 4;
    }
    verticalHeader()->setDefaultSectionSize(multiLine_ ? 2 * MyRowHeight : MyRowHeight);
}

// ---------------------------------------------------------------- ordering

void TWkDBGrid::TitleClick(int column) {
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
    if (!ActiveOrderBy || !field) {
        ApplySortIndicator();
        return;
    }
    OrderByAsc = !OrderByAsc;
    if (col.FieldName != lastOrderField_) {
        lastOrderField_ = col.FieldName;
        OrderByAsc = true;
    }
    if (!(field->Calculated() && field->Origin.empty())) OrderBy(column);
    ApplySortIndicator();
    viewport()->update();
    horizontalHeader()->viewport()->update();
    if (OnTitleClick) OnTitleClick(*this, column);
}

void TWkDBGrid::OrderBy(int column) {
    TDataSet* ds = DataSet();
    if (!ds) return;
    auto* sqlData = dynamic_cast<TWkDataSet*>(ds);
    auto* memData = dynamic_cast<TWkMemoryData*>(ds);
    if (!sqlData && !memData) return;
    const std::string fieldName = Column(column).FieldName;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ds->DisableControls();
    try {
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
    DataSetScrolled(ds->Active() ? ds->ActiveRow() : -1);
}

void TWkDBGrid::DoAfterOrderBy() {
    if (OnAfterOrderBy) OnAfterOrderBy(*this);
}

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
    QTableView::closeEditor(editor, enter ? QAbstractItemDelegate::NoHint : hint);
    if (!enter) return;
    const QModelIndex before = currentIndex();
    MoveToNextColumn();
    if (currentIndex().isValid() && currentIndex() != before) edit(currentIndex());
}

void TWkDBGrid::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != QAbstractItemView::EditingState) {
        const int col = SelectedIndex();
        if (event->modifiers() & Qt::ControlModifier) {
            if (col >= 0 && Column(col).HasEditButton && OnEditButtonClick) OnEditButtonClick(*this);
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

void TWkDBGrid::SetPopupMenu(QMenu* menu) {
    popup_ = menu ? menu : internalPopup_.get();
    AddExportItem();
}

void TWkDBGrid::AddExportItem() {
    if (!popup_ || popup_ == internalPopup_.get() || HasExportItem(popup_)) return;
    popup_->addSeparator();
    popup_->addAction(QLatin1String(kGridExportCaption), this, [this] { SaveGridAsXls(); });
}

void TWkDBGrid::Loaded() {
    if (!objectName().isEmpty()) internalPopup_->setObjectName(QStringLiteral("InternalPopUp") + objectName());
    if (SaveColumnSettings) RestoreColumnSettings();
    AddExportItem();
}

void TWkDBGrid::BuildGridPopup() { BuildGridPopup(internalPopup_.get()); }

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
    QColor c = ColorToQColor(Column(col).Color == clNone ? color_ : Column(col).Color);
    bool ok = false;
    if (ColorDialog) ok = ColorDialog(c);
    else {
        c = QColorDialog::getColor(c, this);
        ok = c.isValid();
    }
    if (ok) SetColumnColor(col, static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16)));
}
