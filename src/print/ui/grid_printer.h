#pragma once

#include "print/grid_printout.h"

#include <QFont>
#include <QStringList>

class QAbstractItemModel;
class QPrinter;
class QWidget;

namespace kor57 {

class UserDialogs;

// The font of a table printout: the system's fixed-pitch font at 10 points.
QFont GridPrintFont();

// The line height of a table printout on a printer: the height of "String Grid Printout" in
// GridPrintFont plus 4 device units.
int GridLineHeight(QPrinter& printer);

// Prints lines of fixed-width text on a set-up printer, as LayOutGridLines places them on the
// printable area. False when the print job could not be started.
bool PrintGridLines(QPrinter& printer, const QStringList& lines);

// PrintGrid: the print dialog (through the dialogs seam); when the user confirms, the table as
// fixed-width lines on the chosen printer. True when it was printed.
bool PrintGrid(const QAbstractItemModel& model, QPrinter& printer, UserDialogs& dialogs,
               QWidget* parent = nullptr, GridHeading heading = GridHeading::FromModel);

} // namespace kor57
