/*
 * Holds the completed LEQ seconds as a Qt table model and renders them as text. cellText formats
 * every cell, and data and headerData use it to serve views. append and clear notify attached
 * views, and WriteLeqTable joins LeqExportLine lines into one file.
 */
#include "leq/leq_table_model.h"

#include "platform/replacing_file.h"
#include "platform/text_formats.h"

#include <QDir>

namespace kor57 {

LeqTableModel::LeqTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int LeqTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: any valid parent index has no rows and no columns.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LeqTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : LeqColumnCount;
}

QString LeqTableModel::cellText(int row, LeqColumn column) const {
    if (row < 0 || row >= rowCount()) {
        return QString();
    }
    const LeqRow& r = rows_[static_cast<std::size_t>(row)];
    switch (column) {
    case LeqColumn::No:
        return QString::number(r.number);
    case LeqColumn::Date:
        return r.dateText;
    case LeqColumn::Time:
        return r.timeText;
    case LeqColumn::Spl:
        // A second without readings leaves spl and leq unset, so its level cells are empty.
        return r.spl ? levelText(*r.spl) : QString();
    case LeqColumn::Leq:
        return r.leq ? levelText(*r.leq) : QString();
    }
    // Reached only for a column value outside the enum's five.
    return QString();
}

QVariant LeqTableModel::data(const QModelIndex& index, int role) const {
    // Only the display role gets a value; rows outside the table are left to cellText, which
    // returns empty text for them.
    if (!index.isValid() || role != Qt::DisplayRole || index.column() < 0 ||
        index.column() >= LeqColumnCount) {
        return QVariant();
    }
    return cellText(index.row(), static_cast<LeqColumn>(index.column()));
}

QVariant LeqTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    if (orientation == Qt::Vertical) {
        // The vertical header numbers rows from 1, in step with the row numbers a run assigns.
        return section + 1;
    }
    const QStringList headings = LeqTableHeadings();
    return section >= 0 && section < headings.size() ? QVariant(headings[section]) : QVariant();
}

void LeqTableModel::clear() {
    // Clearing an empty table sends no model reset.
    if (rows_.empty()) {
        return;
    }
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void LeqTableModel::append(LeqRow row) {
    const int at = rowCount();
    // The insertion is announced for the last position before the row is added, as Qt's model
    // rules require.
    beginInsertRows(QModelIndex(), at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

QStringList LeqTableHeadings() {
    return {QStringLiteral("No"), QStringLiteral("Date"), QStringLiteral("TIME"),
            QStringLiteral("SPL"), QStringLiteral("Leq")};
}

QString LeqExportLine(const LeqTableModel& table, int row, QChar separator) {
    QString line;
    // The loop starts at 1, so the "No" column is left out, and every cell is followed by the
    // separator, so a line ends with one: "date\ttime\t65.2\t65.2\t".
    for (int column = 1; column < LeqColumnCount; ++column) {
        line += table.cellText(row, static_cast<LeqColumn>(column));
        line += separator;
    }
    return line;
}

QString WriteLeqTable(const QString& path, const LeqTableModel& table) {
    ReplacingFile file(path);
    QString text;
    for (int row = 0; row < table.rowCount(); ++row) {
        text += LeqExportLine(table, row);
        text += QStringLiteral("\r\n");
    }
    // Open, write and commit stop at the first failure, whose reason goes into the message. An
    // empty table writes an empty file.
    if (!file.open() || !file.write(text.toUtf8()) || !file.commit()) {
        return QStringLiteral("Cannot write %1: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    }
    return QString();
}

} // namespace kor57
