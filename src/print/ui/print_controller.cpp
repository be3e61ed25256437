#include "print/ui/print_controller.h"

#include "chart/ui/chart_view.h"
#include "graph/ui/graph_window.h"
#include "platform/user_dialogs.h"
#include "print/table_print_source.h"
#include "print/ui/grid_printer.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <QTableView>

namespace kor57 {

PrintController::PrintController(UserDialogs& dialogs, QWidget* window, QObject* parent)
    : QObject(parent), dialogs_(dialogs), window_(window),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

PrintController::~PrintController() = default;

void PrintController::btnPrintClick(QWidget* activeWindow) {
    if (activeWindow == nullptr) {
        return;
    }
    if (auto* graph = qobject_cast<TfrmGraph*>(activeWindow)) {
        PrintChart(graph->chartView());
        return;
    }
    if (const auto* source = dynamic_cast<const TablePrintSource*>(activeWindow)) {
        if (const QAbstractItemModel* model = source->tableModel()) {
            PrintTable(*model, source->tableHeading());
        }
        return;
    }
    // A table window that shows exactly one table prints that table.
    const QList<QTableView*> tables = activeWindow->findChildren<QTableView*>();
    if (tables.size() == 1 && tables.first()->model() != nullptr) {
        PrintTable(*tables.first()->model());
    }
}

void PrintController::PrinterSetup1Click() {
    QPageSetupDialog dialog(printer_.get(), window_);
    dialogs_.exec(dialog);
}

std::unique_ptr<QPrinter> PrintController::jobPrinter() const {
    // A print job changes its printer (a chart sets the orientation, margins and colours of its
    // print layout); a fresh printer per job keeps that from the jobs after it. What the
    // printer set-up chose carries over.
    const QPrinter& setup = *printer_;
    auto job = std::make_unique<QPrinter>(QPrinter::HighResolution);
    job->setOutputFormat(setup.outputFormat());
    if (setup.outputFormat() == QPrinter::NativeFormat) {
        job->setPrinterName(setup.printerName());
    }
    job->setOutputFileName(setup.outputFileName());
    job->setPageLayout(setup.pageLayout());
    job->setColorMode(setup.colorMode());
    job->setCopyCount(setup.copyCount());
    job->setCollateCopies(setup.collateCopies());
    job->setDuplex(setup.duplex());
    job->setFullPage(setup.fullPage());
    return job;
}

bool PrintController::PrintChart(ChartView& chart) {
    // The customisation step offers the print layout, not the four pages a print has no
    // business changing; then the chart's print dialog.
    chart.customizeForPrint();
    const std::unique_ptr<QPrinter> job = jobPrinter();
    return chart.printDialog(*job);
}

bool PrintController::PrintTable(const QAbstractItemModel& model, GridHeading heading) {
    const std::unique_ptr<QPrinter> job = jobPrinter();
    return PrintGrid(model, *job, dialogs_, window_, heading);
}

} // namespace kor57
