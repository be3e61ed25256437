/*
 * Turns a table model into fixed-width text lines and places them on pages. GridPrintLines decides
 * whether the last column prints, gathers the heading and row texts over the printed columns and
 * pads each row with GridPrintLine. LayOutGridLines then spreads the lines over pages with
 * GridLinesPerPage. Nothing here draws; it only computes texts and positions.
 */
#include "print/grid_printout.h"

#include <QAbstractItemModel>
#include <algorithm>

namespace kor57 {

namespace {

QString cellText(const QVariant& value) {
    return value.toString();
}

bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

int GridColumnWidth(int column) {
    return column == GridWideColumn ? GridWideCellWidth : GridCellWidth;
}

int GridPrintedColumns(int columnCount, bool lastColumnHasText) {
    if (columnCount <= 0) {
        return 0;
    }
    // A blank last column is dropped; e.g. 5 columns with an empty last one print 4.
    return lastColumnHasText ? columnCount : columnCount - 1;
}

QString GridPrintLine(const QStringList& cells) {
    QString line;
    for (qsizetype c = 0; c < cells.size(); ++c) {
        // A text that fills its cell still gets one blank, so that it never runs into the next
        // column (a 10-character date into the time).
        const int width =
            std::max(GridColumnWidth(static_cast<int>(c)), static_cast<int>(cells[c].size()) + 1);
        // With truncate false, leftJustified pads up to the width and never cuts a longer text.
        line += cells[c].leftJustified(width, u' ', false);
    }
    return line;
}

QStringList GridPrintLines(const QAbstractItemModel& model, GridHeading heading) {
    const int columns = model.columnCount();
    const int rows = model.rowCount();
    const bool withHeading = heading == GridHeading::FromModel;
    bool lastHasText = false;
    if (columns > 0) {
        const int last = columns - 1;
        // The heading counts only when it is printed; the loop stops at the first non-blank cell.
        lastHasText = withHeading && !blank(cellText(model.headerData(last, Qt::Horizontal)));
        for (int r = 0; r < rows && !lastHasText; ++r) {
            lastHasText = !blank(cellText(model.data(model.index(r, last))));
        }
    }
    const int printed = GridPrintedColumns(columns, lastHasText);

    QStringList lines;
    // One line per row, plus one for the heading.
    lines.reserve(rows + 1);
    QStringList cells;
    if (withHeading) {
        for (int c = 0; c < printed; ++c) {
            cells << cellText(model.headerData(c, Qt::Horizontal));
        }
        lines << GridPrintLine(cells);
    }
    for (int r = 0; r < rows; ++r) {
        // The same list is reused for every row, so it is emptied first.
        cells.clear();
        for (int c = 0; c < printed; ++c) {
            cells << cellText(model.data(model.index(r, c)));
        }
        lines << GridPrintLine(cells);
    }
    return lines;
}

int GridLinesPerPage(int pageHeight, int lineHeight) {
    // A zero or negative line height would divide by zero below; one line per page is used
    // instead.
    if (lineHeight <= 0) {
        return 1;
    }
    // One line of the page is left unused; e.g. a page of 1000 with lines of 45 gives 1000 / 45 -
    // 1 = 21.
    return std::max(1, pageHeight / lineHeight - 1);
}

std::vector<PlacedGridLine> LayOutGridLines(const QStringList& lines, int lineHeight,
                                            int pageHeight) {
    const int perPage = GridLinesPerPage(pageHeight, lineHeight);
    std::vector<PlacedGridLine> placed;
    placed.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int index = static_cast<int>(i);
        placed.push_back({index / perPage, 1, (index % perPage + 1) * lineHeight, lines[i]});
    }
    return placed;
}

} // namespace kor57
