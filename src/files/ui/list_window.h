#pragma once

#include "files/list_table.h"

#include <QTableView>
#include <QWidget>

namespace kor57 {

// The list window: an MDI child showing the table of a text file of one data set in its grid
// Grid1 (7 columns: "No", "Date", "Time", "Value" and the further fields; rows 18 pixels high,
// columns resizable, range selection). Its caption is the full path of the file. It is a table
// window: while it is active the frame offers "Output Tabular to graph".
class TfrmList : public QWidget {
    Q_OBJECT
public:
    explicit TfrmList(QWidget* parent = nullptr);

    ListTableModel& table() { return *table_; }
    const ListTableModel& table() const { return *table_; }

    QTableView* Grid1;

private:
    ListTableModel* table_;
};

} // namespace kor57
