#include "platform/ui/column_fit.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QVector>
#include <algorithm>

namespace kor57 {

void KeepColumnsFittingText(QTableView& view, std::initializer_list<int> columns) {
    QAbstractItemModel* model = view.model();
    if (model == nullptr) {
        return;
    }
    const QVector<int> fitted(columns);
    QTableView* table = &view;
    // The connections live as long as this helper object: a table given another model (or the
    // same one again) drops the connections made for the one before.
    static const QString kFitterName = QStringLiteral("columnFitter");
    delete view.findChild<QObject*>(kFitterName, Qt::FindDirectChildrenOnly);
    auto* fitter = new QObject(&view);
    fitter->setObjectName(kFitterName);
    const auto widen = [table, fitted] {
        for (const int column : fitted) {
            // The item view's public entry: the table view's own override is protected.
            const QAbstractItemView* items = table;
            const int needed = std::max(items->sizeHintForColumn(column),
                                        table->horizontalHeader()->sectionSizeHint(column));
            if (needed > table->columnWidth(column)) {
                table->setColumnWidth(column, needed);
            }
        }
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, fitter, widen);
    QObject::connect(model, &QAbstractItemModel::modelReset, fitter, widen);
    QObject::connect(model, &QAbstractItemModel::dataChanged, fitter, widen);
    widen();
}

} // namespace kor57
