#pragma once

#include "graph/graph_marks.h"

#include <QDialog>
#include <vector>

class QPushButton;
class QTableWidget;

namespace kor57 {

// The erase dialog: the marks of one chart in a grid ("NO", "Time", "Contents"), one or more
// rows chosen at once, "Delete" (closes with OK) and "Cancel". "Delete" is enabled while at
// least one listed row is chosen; with no listed mark only Cancel closes the dialog.
class TfrmDelAnno : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDelAnno(QWidget* parent = nullptr);

    // Fills the grid with the listed marks, one per row from row 1 on, and chooses the first.
    // The grid keeps one empty row when nothing is listed.
    void setMarks(const std::vector<AnnotationRow>& rows);

    // The chosen rows that list a mark, as dialog rows (1 for the first mark), top to bottom.
    std::vector<int> selectedRows() const;

    QTableWidget* StringGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // Delete
    QPushButton* BitBtn2 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateDeleteButton();

    int listed_ = 0;
};

} // namespace kor57
