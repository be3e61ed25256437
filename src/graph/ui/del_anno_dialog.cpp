/*
 * Builds the erase dialog's grid and buttons, fills the grid from a list of annotation rows and
 * reports which listed rows the user chose. setMarks fills the grid and selectedRows reads the
 * choice. The Delete button follows the grid's selection through updateDeleteButton, and listed_
 * counts the grid rows that hold a mark, which tells them apart from the blank placeholder row.
 */
#include "graph/ui/del_anno_dialog.h"

#include "graph/ui/anno_edit_dialog.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>
#include <utility>

namespace kor57 {

TfrmDelAnno::TfrmDelAnno(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmDelAnno"));
    setWindowTitle(QStringLiteral("Erase Annotation"));
    setFixedSize(375, 314);

    StringGrid1 = new QTableWidget(1, 3, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(0, 0, 375, 241);
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("NO"), QStringLiteral("Time"), QStringLiteral("Contents")});
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->setColumnWidth(0, 50);
    StringGrid1->setColumnWidth(1, 120);
    StringGrid1->setColumnWidth(2, 200);
    StringGrid1->setShowGrid(true);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every change of selection, including the clearSelection and selectRow calls in setMarks,
    // enables or disables Delete again.
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateDeleteButton(); });

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Delete"),
                              this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(100, 266, 80, 27);
    // Delete starts disabled, so an empty grid cannot be accepted with it.
    BitBtn1->setEnabled(false);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(195, 266, 80, 27);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDelAnno::setMarks(const std::vector<AnnotationRow>& rows) {
    // listed_ is set before the grid changes, because any selection signal those changes raise
    // reaches selectedRows, which reads it.
    listed_ = int(rows.size());
    StringGrid1->clearContents();
    // With zero marks one blank row remains, and selectedRows ignores it because its index is not
    // below listed_.
    StringGrid1->setRowCount(std::max(1, listed_));
    for (int r = 0; r < listed_; ++r) {
        const AnnotationRow& row = rows[size_t(r)];
        StringGrid1->setItem(r, 0, new QTableWidgetItem(row.no));
        // The narrow columns may cut a long date or text: the whole of it shows on hovering.
        for (const auto& [column, text] : {std::pair{1, row.time}, std::pair{2, row.contents}}) {
            auto* item = new QTableWidgetItem(text);
            item->setToolTip(text);
            StringGrid1->setItem(r, column, item);
        }
    }
    StringGrid1->clearSelection();
    if (listed_ > 0) {
        StringGrid1->selectRow(0);
    }
    updateDeleteButton();
}

std::vector<int> TfrmDelAnno::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : StringGrid1->selectionModel()->selectedRows()) {
        // Rows at or past listed_ hold no mark and are skipped; adding 1 gives dialog numbering,
        // so grid row 0 is mark 1.
        if (index.row() < listed_) {
            rows.push_back(index.row() + 1);
        }
    }
    // Sorted so the result runs top to bottom whatever order the selection model reports the rows
    // in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfrmDelAnno::updateDeleteButton() {
    // Reuses selectedRows, so a chosen placeholder row alone leaves Delete disabled.
    BitBtn1->setEnabled(!selectedRows().empty());
}

void TfrmDelAnno::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

} // namespace kor57
