#include "chart/ui/chart_picture.h"

#include "chart/ui/chart_view.h"

#include "chart/ui/custom_plot.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// A new file beside a target, with a name of its own: ".<name>.<random>.part". It is removed
// again unless it was renamed to the target.
class NewPartFile : public QFile {
public:
    explicit NewPartFile(const QFileInfo& target) : target_(target) {}
    ~NewPartFile() override {
        if (autoRemove_) {
            remove();
        }
    }
    bool open() {
        for (int attempt = 0; attempt < 16; ++attempt) {
            setFileName(target_.absoluteDir().filePath(
                QStringLiteral(".%1.%2.part")
                    .arg(target_.completeBaseName())
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
            if (QFile::open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                autoRemove_ = true;
                return true;
            }
            if (!exists()) {
                break; // not a name taken by another file: the folder refuses
            }
        }
        return false;
    }
    void setAutoRemove(bool remove) { autoRemove_ = remove; }

private:
    QFileInfo target_;
    bool autoRemove_ = false; // true once this object made the file
};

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
    // It is made as any new file is, so that its mode follows the umask (a temporary file's
    // would be private to its owner).
    NewPartFile part(target);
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
