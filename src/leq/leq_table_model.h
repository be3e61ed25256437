#pragma once

#include "platform/clock.h"

#include <QAbstractTableModel>
#include <QString>
#include <optional>
#include <vector>

namespace kor57 {

// The columns of the LEQ table.
enum class LeqColumn {
    No,   // "No": the row's number, from 1
    Date, // "Date": the date of the reading that opened the second (short date format)
    Time, // "TIME": its time of day (long time format)
    Spl,  // "SPL": the arithmetic mean of the second's readings in dB
    Leq,  // "Leq": the LEQ of every second up to and including this one
};
constexpr int LeqColumnCount = 5;

// One completed second of an LEQ measurement.
struct LeqRow {
    qint32 number = 0;
    // The date-time of the reading that opened the second, to the whole second, as the date
    // and time texts show it.
    DateTime time = 0.0;
    QString dateText;
    QString timeText;
    // Both empty for a second in which no reading followed the opening one.
    std::optional<float> spl;
    std::optional<float> leq;
};

// The LEQ table: one row per completed second, in order; the headings are the model's header.
// Levels show as level texts with one decimal.
class LeqTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LeqTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const std::vector<LeqRow>& rows() const { return rows_; }
    // The text of a cell as the table shows it; empty outside the table.
    QString cellText(int row, LeqColumn column) const;

    // Cuts the table back to its headings.
    void clear();
    void append(LeqRow row);

private:
    std::vector<LeqRow> rows_;
};

// The headings "No", "Date", "TIME", "SPL", "Leq".
QStringList LeqTableHeadings();

// One line of the table as the LEQ window saves it, without the line end: every column after
// "No", each followed by the separator (date, tab, time, tab, SPL, tab, Leq, tab).
QString LeqExportLine(const LeqTableModel& table, int row, QChar separator = u'\t');

// Writes every row of the table to the file, tab-separated whatever the file's extension, CR LF
// line ends, no heading line. An existing file is replaced only once the new one is complete.
// Returns an empty string, or the message to show when the file could not be written.
QString WriteLeqTable(const QString& path, const LeqTableModel& table);

} // namespace kor57
