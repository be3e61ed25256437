#include "chart/ui/chart_picture.h"

#include "chart/ui/chart_view.h"

#include "chart/ui/custom_plot.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSvgGenerator>
#include <QTemporaryFile>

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

bool writeSvg(QCustomPlot& plot, const QString& path, QSize size) {
    QSvgGenerator generator;
    generator.setFileName(path);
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

// A picture is drawn into ".NAME.XXXXXX.part" beside the target; one left behind by a
// program that was killed meanwhile is removed the next time a picture of that name is written
// there. One younger than this may still be written by another run.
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

    // The picture goes into a file of its own beside the target and replaces the target only
    // when it is complete.
    const QFileInfo target(path);
    removeStaleParts(target);
    QTemporaryFile part(target.absoluteDir().filePath(partPattern(target)));
    if (!part.open()) {
        return fail(error, QStringLiteral("%1 could not be written: %2")
                               .arg(QDir::toNativeSeparators(path), part.errorString()));
    }
    part.close();
    const QString partPath = part.fileName();
    bool written = false;
    switch (format) {
    case PictureFormat::Png:
        written = plot.savePng(partPath, size.width(), size.height(), 1.0, -1, 96);
        break;
    case PictureFormat::Svg:
        written = writeSvg(plot, partPath, size);
        break;
    case PictureFormat::Pdf:
        written = plot.savePdf(partPath, size.width(), size.height(), QCP::epAllowCosmetic,
                               QStringLiteral("KOR57"), QStringLiteral("KOR57 graph"));
        break;
    case PictureFormat::Unknown:
        break;
    }
    // The exports lay the chart out at the picture's size; the chart on screen lays itself out
    // again at its own.
    plot.replot(QCustomPlot::rpQueuedReplot);
    if (!written || QFileInfo(partPath).size() == 0) {
        return fail(error,
                    QStringLiteral("%1 could not be written.").arg(QDir::toNativeSeparators(path)));
    }
    if (QFile::exists(path) && !QFile::remove(path)) {
        return fail(
            error, QStringLiteral("%1 could not be replaced.").arg(QDir::toNativeSeparators(path)));
    }
    if (!part.rename(path)) {
        return fail(error,
                    QStringLiteral("%1 could not be written.").arg(QDir::toNativeSeparators(path)));
    }
    part.setAutoRemove(false);
    return true;
}

bool WriteChartPicture(ChartView& view, const QString& path, QSize size, QString* error) {
    return WriteChartPicture(*view.plot(), path, size.isEmpty() ? view.plot()->size() : size,
                             error);
}

} // namespace kor57
