#pragma once

#include "logger/data_set_store.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace kor57 {

// The columns of the data set list.
enum class DataSetColumn {
    Set,       // "Set": the set's number, from 1
    Date,      // "DATE": start date in the locale's short date format
    Time,      // "TIME": start time as hh:mm:ss
    Rate,      // "Rate": interval as mm:ss
    Nums,      // "Nums": number of samples
    Weighting, // "A/C": dBA or dBC
    Response,  // "Fa/Sl": FAST or SLOW
    Level,     // "LEVEL": the level range
};
constexpr int DataSetColumnCount = 8;

// The headings of the list's columns, in order.
QStringList DataSetListHeadings();

// One cell of set k's row; empty when k is not a set of the store.
QString DataSetCellText(const DataSetStore& store, int k, DataSetColumn column);
// The eight cells of set k's row; empty when k is not a set of the store.
QStringList DataSetRowTexts(const DataSetStore& store, int k);

// The data set list: one row per set of the store (row k shows set k, numbered k + 1), the
// columns above. The model reads the store; whoever changes the store tells the model:
// reload() after the store was replaced, startChanged(k) after set k got a new start.
class DataSetListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetListModel(const DataSetStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void reload();
    void startChanged(int k);

private:
    const DataSetStore& store_;
};

} // namespace kor57
