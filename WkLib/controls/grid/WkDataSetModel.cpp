/*
 * Implements the Qt table model over a data set. TLink is the data link that turns the data set's
 * notifications into model resets, row repaints and OnScrolled calls. Reset is the single path for
 * structural change: when the columns follow the fields and those fields changed, it rebuilds the
 * columns through AutoColumns; otherwise it only grows or shrinks the rows at the end and
 * repaints. rows_ is the model's copy of the record count, and comparing it with the data set's
 * count is how an insert or delete is told apart from a plain move. Cells are read by row index
 * without moving the cursor, and setData moves the cursor before it edits.
 */
#include "grid/WkDataSetModel.h"

#include <QBrush>
#include <QColor>

class TWkDataSetModel::TLink : public TDataLink {
public:
    explicit TLink(TWkDataSetModel* model) : model_(model) {}

protected:
    // Opening, closing, a general change and a field layout change all go through Reset, which
    // chooses between rebuilding the columns and adjusting the rows.
    void ActiveChanged() override { model_->Reset(); }
    void DataSetChanged() override { model_->Reset(); }
    void LayoutChanged() override { model_->Reset(); }
    void DataSetScrolled(int) override {
        const TDataSet* ds = DataSet();
        // A scroll onto a row the model does not know yet (an insert) is a change.
        if (ds && ds->RecordCount() != model_->rows_) model_->Reset();
        // Called after any reset, with the cursor's row, or -1 when the link has no data set.
        if (model_->OnScrolled) model_->OnScrolled(ds ? ds->ActiveRow() : -1);
    }
    // A record edit that changes the count (an append taking 10 records to 11, say) resets the
    // model; otherwise only the current row is repainted.
    void RecordChanged(TField*) override {
        const TDataSet* ds = DataSet();
        if (!ds) return;
        if (ds->RecordCount() != model_->rows_) model_->Reset();
        else model_->RowChanged(ds->ActiveRow());
    }

private:
    TWkDataSetModel* model_;
};

// The own data source gets the data set before the link is attached to it, so the first Reset
// already sees the data set.
TWkDataSetModel::TWkDataSetModel(TDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), ownSource_(std::make_unique<TDataSource>()), link_(std::make_unique<TLink>(this)) {
    ownSource_->SetDataSet(dataSet);
    link_->SetDataSource(ownSource_.get());
    Reset();
}

TWkDataSetModel::TWkDataSetModel(TDataSource* source, QObject* parent)
    : QAbstractTableModel(parent), link_(std::make_unique<TLink>(this)) {
    link_->SetDataSource(source);
    Reset();
}

// The link is detached first, so the data source stops notifying this model while its members are
// destroyed; the model's own source also lets go of its data set.
TWkDataSetModel::~TWkDataSetModel() {
    link_->SetDataSource(nullptr);
    if (ownSource_) ownSource_->SetDataSet(nullptr);
}

TDataSource* TWkDataSetModel::DataSource() const { return link_->DataSource(); }

void TWkDataSetModel::SetDataSource(TDataSource* source) {
    // Setting the same source again does nothing, so no reset is done.
    if (source == link_->DataSource()) return;
    link_->SetDataSource(source);
    Reset();
}

TDataSet* TWkDataSetModel::DataSet() const { return link_->DataSet(); }

// Uses a full model reset because the number and meaning of the columns may change; custom_ stops
// AutoColumns from replacing these columns. rows_ is left as it was.
void TWkDataSetModel::SetColumns(std::vector<TWkColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    custom_ = true;
    endResetModel();
    if (OnColumnsRebuilt) OnColumnsRebuilt();
}

// With columns_ empty and custom_ false, Reset rebuilds the columns from the data set's visible
// fields.
void TWkDataSetModel::ClearColumns() {
    custom_ = false;
    columns_.clear();
    Reset();
}

// Returns null for an out-of-range column, a closed or missing data set, or a field name the data
// set does not have.
TField* TWkDataSetModel::Field(int column) const {
    const TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || column < 0 || column >= ColumnCount()) return nullptr;
    return ds->FindField(columns_[column].FieldName);
}

// The title comes from the column's own title, then the field's display label, then the bare field
// name when the field is missing or the data set is closed.
std::string TWkDataSetModel::ColumnTitle(int column) const {
    if (column < 0 || column >= ColumnCount()) return {};
    if (!columns_[column].Title.empty()) return columns_[column].Title;
    if (const TField* f = Field(column)) return f->DisplayLabel();
    return columns_[column].FieldName;
}

void TWkDataSetModel::ColumnChanged(int column) {
    if (column < 0 || column >= ColumnCount()) return;
    emit headerDataChanged(Qt::Horizontal, column, column);
    // Cells are repainted only when there are rows, since index(rows_ - 1, column) would be
    // invalid at zero rows.
    if (rows_ > 0) emit dataChanged(index(0, column), index(rows_ - 1, column));
}

// Returns new columns only when they follow the fields and the visible field names differ from the
// current columns in name or order; nullopt means keep the columns. Example: columns A,B and
// visible fields A,C give A with its old settings and a fresh C. If a name repeats, the last
// matching old column wins.
std::optional<std::vector<TWkColumn>> TWkDataSetModel::AutoColumns() const {
    if (custom_) return std::nullopt;
    std::vector<std::string> names;
    const TDataSet* ds = DataSet();
    // A closed or missing data set gives no names, so any existing columns are all dropped.
    if (ds && ds->Active())
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i).Visible) names.push_back(ds->Fields(i).FieldName);
    bool same = names.size() == columns_.size();
    for (size_t i = 0; same && i < names.size(); ++i) same = names[i] == columns_[i].FieldName;
    if (same) return std::nullopt;
    std::vector<TWkColumn> cols;
    for (auto& n : names) {
        TWkColumn c;
        c.FieldName = n;
        // A column whose field stays keeps its settings.
        for (const auto& old : columns_)
            if (old.FieldName == n) c = old;
        cols.push_back(std::move(c));
    }
    return cols;
}

// A closed or missing data set counts as zero rows.
void TWkDataSetModel::Reset() {
    const TDataSet* ds = DataSet();
    const int rows = ds && ds->Active() ? ds->RecordCount() : 0;
    // Changed columns need a full reset. OnColumnsRebuilt runs after endResetModel, so views
    // re-apply widths to sections that already exist.
    if (auto cols = AutoColumns()) {
        beginResetModel();
        columns_ = std::move(*cols);
        rows_ = rows;
        endResetModel();
        if (OnColumnsRebuilt) OnColumnsRebuilt();
        return;
    }
    // Same columns: rows are added or removed at the end and the rest is
    // repainted, so the views keep their sections and current cell.
    if (rows < rows_) {
        // Example: 12 known rows and 10 records removes rows 10 to 11; 10 known rows and 12
        // records inserts rows 10 to 11.
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    } else if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    // Every cell and title is repainted because values may change while the count stays the same,
    // as after a sort.
    if (rows_ > 0 && !columns_.empty()) emit dataChanged(index(0, 0), index(rows_ - 1, ColumnCount() - 1));
    if (!columns_.empty()) emit headerDataChanged(Qt::Horizontal, 0, ColumnCount() - 1);
}

void TWkDataSetModel::RowChanged(int row) {
    if (row < 0 || row >= rows_ || columns_.empty()) return;
    emit dataChanged(index(row, 0), index(row, ColumnCount() - 1));
}

int TWkDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TWkDataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount(); }

namespace {
// Numeric field types are right-aligned; every other type is left-aligned.
bool RightAligned(TFieldType t) {
    switch (t) {
    case ftSmallint: case ftInteger: case ftLargeint: case ftFloat: case ftCurrency: case ftBCD: return true;
    default: return false;
    }
}
}  // namespace

// Rows beyond the data set's current count return nothing, since rows_ can lag behind it until the
// next Reset.
QVariant TWkDataSetModel::data(const QModelIndex& index, int role) const {
    const TDataSet* ds = DataSet();
    if (!index.isValid() || !ds || !ds->Active() || index.row() >= ds->RecordCount()) return {};
    const TWkColumn& col = columns_.at(index.column());
    const TField* f = Field(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (!f) return QString();
        try {
            // Editing the current row takes the field's Text; every other row is read through
            // DisplayTextAt, so the cursor stays where it is.
            if (role == Qt::EditRole && index.row() == ds->ActiveRow()) return QtStr(f->Text());
            return QtStr(ds->DisplayTextAt(index.row(), f->Index()));
        } catch (const std::exception&) {
            return QString();
        }
    case Qt::TextAlignmentRole:
        if (f && RightAligned(f->DataType)) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // clNone returns no brush, so the view paints its own background.
        if (col.Color != clNone) return QBrush(ColorToQColor(col.Color));
        return {};
    case Qt::FontRole:
        if (col.Font) return *col.Font;
        return {};
    default:
        return {};
    }
}

QVariant TWkDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers are 1-based record numbers.
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= ColumnCount()) return {};
    if (role == Qt::DisplayRole) return QtStr(ColumnTitle(section));
    // Uses TitleColor, not BaseTitleColor, so the current column's focus colour shows.
    if (role == Qt::ForegroundRole) return QBrush(ColorToQColor(columns_[section].TitleColor));
    return {};
}

Qt::ItemFlags TWkDataSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    const TDataSet* ds = DataSet();
    const TField* f = index.isValid() ? Field(index.column()) : nullptr;
    // ds is never null here when f is set, because Field returns null without an open data set.
    if (!ReadOnly && f && ds->CanModify() && !f->ReadOnly && !f->Calculated()) fl |= Qt::ItemIsEditable;
    return fl;
}

bool TWkDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Refuses anything flags would not allow, so the read-only rules live only in flags.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    TDataSet* ds = DataSet();
    TField* f = Field(index.column());
    try {
        // Moves the cursor to the edited row (SetRecNo is 1-based) unless a record is being
        // inserted, where the cursor must stay on the new record.
        if (ds->ActiveRow() != index.row() && ds->State() != dsInsert) ds->SetRecNo(index.row() + 1);
        if (ds->State() == dsBrowse) {
            // Browse state is switched to edit through the link; if that is refused, false is
            // returned and the field is left alone.
            if (!link_->Edit()) return false;
        }
        const std::string text = AnsiStr(value.toString());
        // An empty text clears the field instead of assigning an empty string.
        if (text.empty()) f->Clear();
        else f->AsString(text);
        return true;
    } catch (const std::exception& e) {
        WkShowMessage(e.what());
        return false;
    }
}
