#pragma once
// A read-only Qt table model over one of our data sets: one column per
// visible field (its display label as header, its display text as cell),
// one row per record. It follows the data set through a data link, so
// opening, closing and refreshing the data set reset the view.
#include <QAbstractTableModel>

#include <memory>

#include "dataset/WkDB.h"

class TDataSetModel : public QAbstractTableModel {
public:
    explicit TDataSetModel(TDataSet* dataSet, QObject* parent = nullptr);
    ~TDataSetModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Re-reads the rows and columns (the data link calls it).
    void Reset();

private:
    class TLink;
    std::vector<int> VisibleFields() const;
    TDataSet* dataSet_;
    TDataSource source_;
    std::unique_ptr<TLink> link_;
    std::vector<int> columns_;
    int rows_ = 0;
};
