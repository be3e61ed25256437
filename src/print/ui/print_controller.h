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

// File > Print and File > Printer Setup. The printer lives as long as the program, so that
// what the user chose in the printer set-up applies to every later print job.
class PrintController : public QObject {
    Q_OBJECT
public:
    // `window` parents the dialogs.
    PrintController(UserDialogs& dialogs, QWidget* window, QObject* parent = nullptr);
    ~PrintController() override;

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
    UserDialogs& dialogs_;
    QPointer<QWidget> window_;
    std::unique_ptr<QPrinter> printer_;
};

} // namespace kor57
