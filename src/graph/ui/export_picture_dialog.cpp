/*
 * Writes a graph window's chart to a PNG, SVG or PDF file chosen by the user. ExportGraphPicture
 * asks for a path through the UserDialogs seam, adds the chosen filter's extension when the name
 * has none, and maps the path to a PictureFormat. Only for PNG does it run PictureSizeDialog,
 * which starts from the plot's current size. The picture is written by WriteChartPicture and the
 * saved file is reported on the status line. A cancel at either dialog, or any failure, returns
 * false, and a failure is also shown as a message.
 */
#include "graph/ui/export_picture_dialog.h"

#include "chart/ui/chart_picture.h"
#include "graph/ui/graph_window.h"
#include "platform/user_dialogs.h"

#include "chart/ui/custom_plot.h"
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kor57 {

namespace {

// Both sides use the range 16 to 20000 pixels, and QSpinBox clamps the starting value into it, so
// a plot 10 px wide starts the width box at 16.
QSpinBox* makeSide(QWidget* parent, const char* name, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(16, 20000);
    box->setSuffix(QStringLiteral(" px"));
    box->setValue(value);
    return box;
}

} // namespace

PictureSizeDialog::PictureSizeDialog(QSize initial, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PictureSizeDialog"));
    setWindowTitle(QStringLiteral("Picture Size"));
    auto* form = new QFormLayout;
    edtWidth = makeSide(this, "edtWidth", initial.width());
    edtHeight = makeSide(this, "edtHeight", initial.height());
    form->addRow(QStringLiteral("Width"), edtWidth);
    form->addRow(QStringLiteral("Height"), edtHeight);
    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
}

QSize PictureSizeDialog::pictureSize() const {
    return {edtWidth->value(), edtHeight->value()};
}

bool ExportGraphPicture(TfrmGraph& graph, UserDialogs& dialogs, const QString& folder) {
    const QString png = QStringLiteral("PNG picture (*.png)");
    const QString svg = QStringLiteral("SVG drawing (*.svg)");
    const QString pdf = QStringLiteral("PDF document (*.pdf)");
    QString filter;
    QString path = dialogs.saveFileName(
        QStringLiteral("Export Picture"), folder,
        png + QStringLiteral(";;") + svg + QStringLiteral(";;") + pdf, &filter);
    // An empty path means the save dialog was cancelled, so nothing is written and no message is
    // shown.
    if (path.isEmpty()) {
        return false;
    }
    // Only a name without a suffix gets one, so "trace" saved with the SVG filter becomes
    // "trace.svg". Any filter other than SVG or PDF, including an empty one, gives ".png". A name
    // typed with a suffix is kept as it is and judged by PictureFormatFor.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += filter == svg   ? QStringLiteral(".svg")
                : filter == pdf ? QStringLiteral(".pdf")
                                : QStringLiteral(".png");
    }
    const PictureFormat format = PictureFormatFor(path);
    if (format == PictureFormat::Unknown) {
        dialogs.message(QStringLiteral("A picture is written as a .png, .svg or .pdf file."));
        return false;
    }
    QCustomPlot& plot = *graph.chartView().plot();
    QSize size = plot.size();
    // SVG and PDF are written at the plot's size on screen; only PNG asks for a pixel size.
    if (format == PictureFormat::Png) {
        PictureSizeDialog ask(size, &graph);
        if (dialogs.exec(ask) != QDialog::Accepted) {
            return false;
        }
        size = ask.pictureSize();
    }
    QString error;
    if (!WriteChartPicture(plot, path, size, &error)) {
        dialogs.message(error);
        return false;
    }
    dialogs.showStatus(SavedFileStatus(path));
    return true;
}

} // namespace kor57
