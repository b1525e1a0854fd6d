/*
 * Adapts one data set to Qt's read-only table model. The constructor points an owned data source
 * at the data set and attaches a private data link to it. Activation, data changes and layout
 * changes all call Reset, which rebuilds the visible-field column map and the cached row count
 * inside a model reset. Cell and header lookups go through that map, so a view column is a
 * position in columns_, not a field index.
 */
#include "DataSetModel.h"

#include "AgentQt.h"

// Forwards the link's notifications to the model. Scrolling is ignored because cells are read by
// row number, not through the current record.
class TDataSetModel::TLink : public TDataLink {
public:
    explicit TLink(TDataSetModel* model) : model_(model) {}

protected:
    void ActiveChanged() override { model_->Reset(); }
    void DataSetChanged() override { model_->Reset(); }
    void LayoutChanged() override { model_->Reset(); }
    void DataSetScrolled(int) override {}

private:
    TDataSetModel* model_;
};

TDataSetModel::TDataSetModel(TDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), link_(std::make_unique<TLink>(this)) {
    source_.SetDataSet(dataSet_);
    link_->SetDataSource(&source_);
    // Runs once here so that a data set that is already open shows without waiting for a
    // notification.
    Reset();
}

TDataSetModel::~TDataSetModel() {
    // Undoes the constructor's wiring in reverse order: the link leaves the source before the
    // source drops the data set.
    link_->SetDataSource(nullptr);
    source_.SetDataSet(nullptr);
}

std::vector<int> TDataSetModel::VisibleFields() const {
    std::vector<int> out;
    // A missing or closed data set gives no columns.
    if (!dataSet_ || !dataSet_->Active()) return out;
    for (int i = 0; i < dataSet_->FieldCount(); ++i)
        if (dataSet_->Fields(i).Visible) out.push_back(i);
    return out;
}

void TDataSetModel::Reset() {
    beginResetModel();
    columns_ = VisibleFields();
    // The row count is cached here and used by rowCount until the next Reset.
    rows_ = dataSet_ && dataSet_->Active() ? dataSet_->RecordCount() : 0;
    endResetModel();
}

// A flat table: only the invisible root has rows, and any valid parent has none.
int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || !dataSet_ || !dataSet_->Active()) return {};
    // Rows past the data set's current record count and columns past the map are answered empty
    // instead of being read.
    if (index.row() >= dataSet_->RecordCount() || index.column() >= static_cast<int>(columns_.size())) return {};
    // A field whose display text throws shows as an empty cell, so the exception does not reach
    // the view.
    try {
        // The view column is mapped to a field: with fields 0 and 2 visible, view column 1 reads
        // field 2.
        return QStr(dataSet_->DisplayTextAt(index.row(), columns_[index.column()]));
    } catch (const std::exception&) {
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row headers are record numbers counted from 1, so section 0 shows 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (!dataSet_ || section < 0 || section >= static_cast<int>(columns_.size())) return {};
    return QStr(dataSet_->Fields(columns_[section]).DisplayLabel());
}
