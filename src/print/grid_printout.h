#pragma once

// A table printed as lines of fixed-width text: one line per row, the heading row first, each
// cell padded with blanks to its column's width. The lines are laid out on pages of a given
// height; the printer (print/ui/grid_printer.h) only draws them.

#include <QString>
#include <QStringList>
#include <vector>

class QAbstractItemModel;

namespace kor57 {

// The width of a cell in characters: 10, and 17 for column 2 (the time, which may carry a
// date).
constexpr int GridCellWidth = 10;
constexpr int GridWideColumn = 2;
constexpr int GridWideCellWidth = 17;
int GridColumnWidth(int column);

// The printed columns of a table of `columnCount` columns: 0 up to the next-to-last, and the last
// one too when it holds text. `lastColumnHasText` says whether it does.
int GridPrintedColumns(int columnCount, bool lastColumnHasText);

// One line: each cell followed by blanks up to its column's width; a text as long as its cell
// or longer is written whole, followed by one blank, and pushes the rest of the line to the
// right. Two columns are always at least one blank apart.
QString GridPrintLine(const QStringList& cells);

// Whether the model's table has a heading row to print first: the horizontal headings.
enum class GridHeading { FromModel, None };

// The lines of a table: the horizontal headings (unless None), then every row, each over the
// printed columns (GridPrintedColumns, where the last column counts as holding text when its
// heading or any of its cells is not blank).
QStringList GridPrintLines(const QAbstractItemModel& model,
                           GridHeading heading = GridHeading::FromModel);

// The text printed in the heading that "String Grid Printout" gives the line height: the
// height of that text in the printing font plus 4 device units.
inline constexpr char16_t GridLineHeightSample[] = u"String Grid Printout";
constexpr int GridLineSpacing = 4;

// Lines per page for a printable height and a line height: (height div line height) - 1, and
// at least 1, so that a tall font on a short page still prints every line.
int GridLinesPerPage(int pageHeight, int lineHeight);

// Where one line goes: its page (from 0) and the top of the line, x = 1 and
// y = (k + 1) x line height for the k-th line of its page, in device units from the top left
// of the printable area.
struct PlacedGridLine {
    int page = 0;
    int x = 1;
    int y = 0;
    QString text;

    friend bool operator==(const PlacedGridLine&, const PlacedGridLine&) = default;
};

// Every line on its page: line i on page i div L at position i mod L, L = GridLinesPerPage.
std::vector<PlacedGridLine> LayOutGridLines(const QStringList& lines, int lineHeight,
                                            int pageHeight);

} // namespace kor57
