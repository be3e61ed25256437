#include "chart/ui/chart_picture.h"

#include "chart/ui/chart_view.h"

#include "chart/ui/custom_plot.h"
#include "platform/replacing_file.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace kor57 {

namespace {

// The largest picture side: a report picture, not a poster (and no allocation a damaged
// request could blow up).
constexpr int MaxSide = 20000;

bool fail(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// The writers below draw into memory: the picture libraries do not report a write that failed
// at the end of a file, so the bytes are written by the program itself.

bool writePng(QCustomPlot& plot, QIODevice& device, QSize size) {
    QImage image = plot.toPixmap(size.width(), size.height(), 1.0).toImage();
    if (image.isNull()) {
        return false;
    }
    const int dotsPerMeter = int(96 / 0.0254); // 96 dpi
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image.save(&device, "PNG");
}

bool writeSvg(QCustomPlot& plot, QIODevice& device, QSize size) {
    QSvgGenerator generator;
    generator.setOutputDevice(&device);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QStringLiteral("KOR57 graph"));
    QCPPainter painter;
    if (!painter.begin(&generator)) {
        return false;
    }
    painter.setMode(QCPPainter::pmVectorized);
    plot.toPainter(&painter, size.width(), size.height());
    return painter.end();
}

// One page exactly the picture's size in points, the chart drawn as vectors over all of it.
bool writePdf(QCustomPlot& plot, QIODevice& device, QSize size) {
    QPdfWriter writer(&device);
    writer.setCreator(QStringLiteral("KOR57"));
    writer.setTitle(QStringLiteral("KOR57 graph"));
    QPageLayout layout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    layout.setMode(QPageLayout::FullPageMode);
    if (!writer.setPageLayout(layout)) {
        return false;
    }
    QCPPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setWindow(QRect(QPoint(0, 0), size));
    plot.toPainter(&painter, size.width(), size.height());
    return painter.end();
}

// Earlier versions drew a picture into ".NAME.XXXXXX.part" beside the target; one left behind
// by a program that was killed meanwhile is removed the next time a picture of that name is
// written there. One younger than this may still be written by another run.
constexpr qint64 StalePartSeconds = 10 * 60;

QString partPattern(const QFileInfo& target) {
    return QStringLiteral(".%1.XXXXXX.part").arg(target.completeBaseName());
}

void removeStaleParts(const QFileInfo& target) {
    const QString pattern = partPattern(target);
    const qsizetype random = pattern.indexOf(QStringLiteral("XXXXXX"));
    const QString head = pattern.left(random);
    const QString tail = pattern.mid(random + 6);
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-StalePartSeconds);
    const QFileInfoList parts = target.absoluteDir().entryInfoList(
        {QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& part : parts) {
        const QString name = part.fileName();
        if (name.size() == pattern.size() && name.startsWith(head) && name.endsWith(tail) &&
            part.lastModified() < staleBefore) {
            QFile::remove(part.filePath());
        }
    }
}

} // namespace

PictureFormat PictureFormatFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        return PictureFormat::Png;
    }
    if (suffix == QLatin1String("svg")) {
        return PictureFormat::Svg;
    }
    if (suffix == QLatin1String("pdf")) {
        return PictureFormat::Pdf;
    }
    return PictureFormat::Unknown;
}

bool WriteChartPicture(QCustomPlot& plot, const QString& path, QSize size, QString* error) {
    const PictureFormat format = PictureFormatFor(path);
    if (format == PictureFormat::Unknown) {
        return fail(error, QStringLiteral("A picture is written as a .png, .svg or .pdf file."));
    }
    if (size.isEmpty()) {
        size = plot.size();
    }
    if (size.width() < 1 || size.height() < 1 || size.width() > MaxSide ||
        size.height() > MaxSide) {
        return fail(error,
                    QStringLiteral("A picture is 1 to %1 pixels wide and high.").arg(MaxSide));
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool drawn = false;
    switch (format) {
    case PictureFormat::Png:
        drawn = writePng(plot, buffer, size);
        break;
    case PictureFormat::Svg:
        drawn = writeSvg(plot, buffer, size);
        break;
    case PictureFormat::Pdf:
        drawn = writePdf(plot, buffer, size);
        break;
    case PictureFormat::Unknown:
        break;
    }
    buffer.close();
    // The exports lay the chart out at the picture's size; the chart on screen lays itself out
    // again at its own.
    plot.replot(QCustomPlot::rpQueuedReplot);
    if (!drawn || bytes.isEmpty()) {
        return fail(error,
                    QStringLiteral("%1 could not be written.").arg(QDir::toNativeSeparators(path)));
    }
    // The picture replaces an earlier file of the name only when it is complete.
    removeStaleParts(QFileInfo(path));
    if (const QString reason = WriteWholeFile(path, bytes); !reason.isEmpty()) {
        return fail(error, QStringLiteral("%1 could not be written: %2")
                               .arg(QDir::toNativeSeparators(path), reason));
    }
    return true;
}

bool WriteChartPicture(ChartView& view, const QString& path, QSize size, QString* error) {
    return WriteChartPicture(*view.plot(), path, size.isEmpty() ? view.plot()->size() : size,
                             error);
}

} // namespace kor57
