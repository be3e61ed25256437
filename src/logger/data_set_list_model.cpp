/*
 * Presents the data set store as the eight-column data set list: free functions turn one set into
 * its cell texts, and DataSetListModel hands those texts to a Qt view by row and column. The model
 * keeps only a reference to the store and caches nothing, so every data() call reads the store
 * afresh; a view learns of a change only through reload() or startChanged(), which whoever changed
 * the store must call.
 */
#include "logger/data_set_list_model.h"

#include "platform/text_formats.h"

namespace kor57 {

QStringList DataSetListHeadings() {
    return {QStringLiteral("Set"),   QStringLiteral("DATE"), QStringLiteral("TIME"),
            QStringLiteral("Rate"),  QStringLiteral("Nums"), QStringLiteral("A/C"),
            QStringLiteral("Fa/Sl"), QStringLiteral("LEVEL")};
}

// Each column's text comes from the same helpers the chart legend uses for the mode byte, so list
// and legend agree.
QString DataSetCellText(const DataSetStore& store, int k, DataSetColumn column) {
    if (!store.contains(k)) {
        return {};
    }
    const DateTime start = store.SetStart[k];
    const quint8 flags = store.SetFlags[k];
    switch (column) {
    case DataSetColumn::Set:
        return QString::number(k + 1);
    case DataSetColumn::Date:
        return shortDateText(start);
    case DataSetColumn::Time:
        return clockTimeText(start);
    case DataSetColumn::Rate:
        return IntervalText(store.SetInterval[k]);
    case DataSetColumn::Nums:
        return QString::number(store.SetCount[k]);
    case DataSetColumn::Weighting:
        return WeightingText(flags);
    case DataSetColumn::Response:
        return ResponseText(flags);
    case DataSetColumn::Level:
        return RangeText(flags);
    }
    // Reached only for an integer outside the enum's values.
    return {};
}

QStringList DataSetRowTexts(const DataSetStore& store, int k) {
    QStringList cells;
    if (store.contains(k)) {
        // Walks the enum's values 0..7 in order, so the cells line up with DataSetListHeadings.
        for (int c = 0; c < DataSetColumnCount; ++c) {
            cells << DataSetCellText(store, k, static_cast<DataSetColumn>(c));
        }
    }
    return cells;
}

DataSetListModel::DataSetListModel(const DataSetStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store) {}

int DataSetListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent has no children: the list is a flat table.
    return parent.isValid() ? 0 : store_.size();
}

int DataSetListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : DataSetColumnCount;
}

QVariant DataSetListModel::data(const QModelIndex& index, int role) const {
    // Only display text is offered; any other role, a row past the store or a column outside 0..7
    // gives an empty QVariant.
    if (role != Qt::DisplayRole || !index.isValid() || !store_.contains(index.row()) ||
        index.column() < 0 || index.column() >= DataSetColumnCount) {
        return {};
    }
    return DataSetCellText(store_, index.row(), static_cast<DataSetColumn>(index.column()));
}

QVariant DataSetListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    // Row headings count from 1, matching the Set column.
    if (orientation == Qt::Vertical) {
        return QString::number(section + 1);
    }
    const QStringList headings = DataSetListHeadings();
    return section >= 0 && section < headings.size() ? QVariant(headings[section]) : QVariant();
}

// The store has already been replaced by the time this is called; the empty reset only makes views
// ask again for the row count and every cell.
void DataSetListModel::reload() {
    beginResetModel();
    endResetModel();
}

void DataSetListModel::startChanged(int k) {
    if (!store_.contains(k)) {
        return;
    }
    // Only DATE and TIME derive from the start, so just columns Date..Time of row k are reported
    // as changed.
    Q_EMIT dataChanged(index(k, int(DataSetColumn::Date)), index(k, int(DataSetColumn::Time)),
                       {Qt::DisplayRole});
}

} // namespace kor57
