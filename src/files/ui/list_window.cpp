#include "files/ui/list_window.h"

#include "platform/ui/column_fit.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace kor57 {

TfrmList::TfrmList(QWidget* parent) : QWidget(parent), table_(new ListTableModel(this)) {
    setObjectName(QStringLiteral("frmList"));
    // The frame offers graphing a table while a window marked so is active.
    setProperty("tableWindow", true);
    setAttribute(Qt::WA_DeleteOnClose);

    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setModel(table_);
    Grid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setWordWrap(false);
    // Column 0 numbers the rows: the vertical header would repeat it.
    Grid1->verticalHeader()->hide();
    // Fixed row heights keep scrolling through 100,000 rows cheap.
    Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid1->verticalHeader()->setDefaultSectionSize(18);
    Grid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid1->horizontalHeader()->setHighlightSections(false);
    Grid1->setColumnWidth(0, 64);
    Grid1->setColumnWidth(1, 90);
    Grid1->setColumnWidth(2, 100);
    KeepColumnsFittingText(*Grid1, {1, 2}); // date and time

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid1);
    resize(520, 400);
}

} // namespace kor57
