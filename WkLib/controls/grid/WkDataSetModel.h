#pragma once
// A Qt table model over one of our data sets: one row per record, one
// column per grid column (by default one per visible field: its display
// label as title, its display text as cell). It follows the data set
// through a data link: opening, closing, posting and sorting refresh the
// view, and a move of the data set's cursor is reported through OnScrolled.
// Rows are read with DisplayTextAt, so painting never moves the cursor.
//
//   TWkDataSetModel model(&memoryData);      // or over a shared TDataSource
//   view->setModel(&model);
#include <QAbstractTableModel>
#include <QFont>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/WkCommon.h"
#include "dataset/WkDB.h"

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010);

// One grid column. FieldName ties it to a field of the data set; a column
// whose field is missing shows empty cells.
struct TWkColumn {
    std::string FieldName;
    std::string Title;               // empty: the field's display label
    int Width = 64;                  // pixels
    bool Visible = true;
    TColor Color = clNone;           // cell background; clNone: the grid's
    std::optional<QFont> Font;       // cell font; none: the grid's
    TColor TitleColor = clWindowText;    // as shown; the current column shows the grid's focus colour
    TColor BaseTitleColor = clWindowText; // the title colour the column has when not current
    bool CanSelectTitle = false;     // a title click selects or deselects it
    bool HasEditButton = false;
    std::string SecondLine;          // field shown on a second line of the row
    TColor SecondLineColor = clBtnShadow;
};

class TWkDataSetModel : public QAbstractTableModel {
public:
    // Over a data set through a data source of the model's own.
    explicit TWkDataSetModel(TDataSet* dataSet, QObject* parent = nullptr);
    // Over a shared data source (nullptr: none yet).
    explicit TWkDataSetModel(TDataSource* source, QObject* parent = nullptr);
    ~TWkDataSetModel() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    // Columns. While none were set explicitly, they follow the data set's
    // visible fields; a change of those fields rebuilds them.
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TWkColumn& Column(int index) { return columns_.at(index); }
    const TWkColumn& Column(int index) const { return columns_.at(index); }
    void SetColumns(std::vector<TWkColumn> columns);   // explicit columns
    void ClearColumns();                               // back to the fields
    bool CustomColumns() const { return custom_; }
    TField* Field(int column) const;                   // nullptr: no such field
    std::string ColumnTitle(int column) const;
    // Repaints one column's title or cells after its settings changed.
    void ColumnChanged(int column);

    // Cells are editable unless the model is read-only, the data set cannot
    // be modified or the field is read-only or calculated.
    bool ReadOnly = true;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Re-reads rows and columns (the data link calls it).
    void Reset();

    // The data set's cursor moved to a row (0-based, -1 when empty).
    std::function<void(int row)> OnScrolled;
    // The columns were rebuilt (views re-apply widths and visibility).
    std::function<void()> OnColumnsRebuilt;

private:
    class TLink;
    std::optional<std::vector<TWkColumn>> AutoColumns() const;
    void RowChanged(int row);

    std::unique_ptr<TDataSource> ownSource_;
    std::unique_ptr<TLink> link_;
    std::vector<TWkColumn> columns_;
    bool custom_ = false;
    int rows_ = 0;
};
