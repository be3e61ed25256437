#pragma once

#include "print/grid_printout.h"

class QAbstractItemModel;

namespace kor57 {

// A window whose File > Print prints a table (the data set list window, the LEQ window): it
// hands over the model its table shows.
class TablePrintSource {
public:
    virtual ~TablePrintSource() = default;
    // The table to print; null when there is none.
    virtual const QAbstractItemModel* tableModel() const = 0;
    // Whether the model's horizontal headings are the table's heading row (None when the
    // heading row is the model's row 0).
    virtual GridHeading tableHeading() const { return GridHeading::FromModel; }
};

} // namespace kor57
