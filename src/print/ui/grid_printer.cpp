#include "print/ui/grid_printer.h"

#include "platform/user_dialogs.h"

#include <QAbstractItemModel>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace kor57 {

QFont GridPrintFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(u'i') != metrics.horizontalAdvance(u'M')) {
        // A platform without a fixed-pitch system font (a bare X server, offscreen): the
        // font matcher's monospace family keeps the columns in line.
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    font.setPointSize(10);
    return font;
}

int GridLineHeight(QPrinter& printer) {
    const QFontMetrics metrics(GridPrintFont(), &printer);
    return metrics.size(Qt::TextSingleLine, QString::fromUtf16(GridLineHeightSample)).height() +
           GridLineSpacing;
}

bool PrintGridLines(QPrinter& printer, const QStringList& lines) {
    const int lineHeight = GridLineHeight(printer);
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    painter.setFont(GridPrintFont());
    // A line is placed by its top; the painter draws text on its base line.
    const int ascent = QFontMetrics(painter.font(), &printer).ascent();
    int page = 0;
    for (const PlacedGridLine& line : LayOutGridLines(lines, lineHeight, pageHeight)) {
        if (line.page != page) {
            printer.newPage();
            page = line.page;
        }
        painter.drawText(line.x, line.y + ascent, line.text);
    }
    return painter.end();
}

bool PrintGrid(const QAbstractItemModel& model, QPrinter& printer, UserDialogs& dialogs,
               QWidget* parent, GridHeading heading) {
    QPrintDialog dialog(&printer, parent);
    if (dialogs.exec(dialog) != QDialog::Accepted) {
        return false;
    }
    return PrintGridLines(printer, GridPrintLines(model, heading));
}

} // namespace kor57
