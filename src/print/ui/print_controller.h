#pragma once

#include "print/grid_printout.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QAbstractItemModel;
class QPrinter;
class QWidget;

namespace kor57 {

class ChartView;
class UserDialogs;

// File > Print and File > Printer Setup. The printer set-up's printer lives as long as the
// program, so that what the user chose there applies to every later print job. Each job prints
// on a printer of its own made from it: what one job changes (a chart's print layout, the
// choices in its print dialog) does not reach the jobs after it.
class PrintController : public QObject {
    Q_OBJECT
public:
    // `window` parents the dialogs.
    PrintController(UserDialogs& dialogs, QWidget* window, QObject* parent = nullptr);
    ~PrintController() override;

    // The printer the printer set-up changes.
    QPrinter& printer() { return *printer_; }

    // The Print command on the active window: a graph window through the chart's customisation
    // (without its font, titles, plot and subsets pages) and then its print dialog; a table
    // window (TablePrintSource, or a window showing one table view) through PrintGrid. Any other
    // window, the control panel included, or none: nothing.
    void btnPrintClick(QWidget* activeWindow);
    // The system's printer set-up dialog; its choices apply to later print jobs.
    void PrinterSetup1Click();

    // A graph: customisation step, then the chart's print dialog. True when printed.
    bool PrintChart(ChartView& chart);
    // A table: the print dialog, then the fixed-width lines. True when printed.
    bool PrintTable(const QAbstractItemModel& model, GridHeading heading = GridHeading::FromModel);

private:
    // A printer for one job, as the printer set-up left its printer.
    std::unique_ptr<QPrinter> jobPrinter() const;

    UserDialogs& dialogs_;
    QPointer<QWidget> window_;
    std::unique_ptr<QPrinter> printer_;
};

} // namespace kor57
