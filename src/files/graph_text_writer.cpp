#include "files/graph_text_writer.h"

#include "files/graph_text_format.h"

#include <QDir>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace kor57 {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;
// Lines are collected into chunks of about this many characters before they are written.
constexpr qsizetype kChunkChars = 32 * 1024;

std::optional<qint64> readWholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    // A bound with a minus sign counts without it.
    return value < 0 ? -value : value;
}

// The date part of a date-time as a day number, rounded the way the time text rounds its
// milliseconds, so that date and time of a point always agree.
qint64 dayNumber(DateTime x) {
    if (!std::isfinite(x) || std::fabs(x) >= 3.0e6) {
        return 0;
    }
    const qint64 ms = std::llround(x * static_cast<double>(kMsPerDay));
    return ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
}

// Remembers the date text of the last day written: the points of a graph share few dates.
class DateTextCache {
public:
    explicit DateTextCache(const QLocale& locale) : locale_(locale) {}
    const QString& textFor(DateTime x) {
        const qint64 day = dayNumber(x);
        if (!valid_ || day != day_) {
            text_ = ShortDateText(static_cast<double>(day), locale_);
            day_ = day;
            valid_ = true;
        }
        return text_;
    }

private:
    const QLocale& locale_;
    qint64 day_ = 0;
    bool valid_ = false;
    QString text_;
};

void appendLine(QString& out, const QString& date, DateTime x, float level0, const float* level1,
                GraphTextSeparator separator, QChar decimalPoint) {
    const bool tab = separator == GraphTextSeparator::Tab;
    out += date;
    if (tab) {
        out += u'\t';
    } else {
        out += u", ";
    }
    AppendGraphTimeText(out, x);
    if (tab) {
        out += u'\t';
    } else {
        out += u", ";
    }
    AppendLevelText(out, level0, decimalPoint);
    if (level1 != nullptr) {
        out += tab ? u'\t' : u',';
        AppendLevelText(out, *level1, decimalPoint);
    }
}

} // namespace

qsizetype GraphTextPoints::count() const {
    qsizetype n = std::min<qsizetype>(x.size(), level0.size());
    if (!level1.empty()) {
        n = std::min<qsizetype>(n, level1.size());
    }
    return n;
}

std::optional<GraphTextRange> GraphTextRangeFor(bool all, const QString& fromText,
                                                const QString& toText, qint64 points) {
    if (all) {
        return GraphTextRange{1, points};
    }
    const std::optional<qint64> from = readWholeNumber(fromText);
    const std::optional<qint64> to = readWholeNumber(toText);
    if (!from || !to) {
        return std::nullopt;
    }
    GraphTextRange range{std::min(*from, *to), std::max(*from, *to)};
    range.to = std::min(range.to, points);
    if (range.from == 0) {
        range.from = 1;
    }
    return range;
}

void AppendGraphTextLine(QString& out, DateTime x, float level0, const float* level1,
                         GraphTextSeparator separator, const QLocale& locale) {
    appendLine(out, ShortDateText(x, locale), x, level0, level1, separator,
               locale.decimalPoint().at(0));
}

QString GraphTextWriteError(const QString& path, const QString& reason) {
    return QStringLiteral("The file \"%1\" could not be written: %2.")
        .arg(QDir::toNativeSeparators(path), reason);
}

GraphTextResult WriteGraphText(const QString& path, const GraphTextPoints& points,
                               GraphTextRange range, GraphTextSeparator separator,
                               const GraphTextProgress& progress, const QLocale& locale) {
    GraphTextResult result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = GraphTextWriteError(path, file.errorString());
        return result;
    }

    const qint64 available = points.count();
    const qint64 first = std::max<qint64>(range.from, 1);
    const qint64 last = std::min<qint64>(range.to, available);
    const bool twoLevels = !points.level1.empty();
    const QChar decimalPoint = locale.decimalPoint().at(0);
    DateTextCache dates(locale);

    QString chunk;
    chunk.reserve(kChunkChars + 256);
    bool writeFailed = false;
    auto flush = [&] {
        if (chunk.isEmpty() || writeFailed) {
            return;
        }
        const QByteArray bytes = chunk.toUtf8();
        if (file.write(bytes) != bytes.size()) {
            writeFailed = true;
        }
        chunk.clear();
    };

    result.outcome = GraphTextOutcome::Complete;
    for (qint64 p = first; p <= last; ++p) {
        const qsizetype i = static_cast<qsizetype>(p - 1);
        const DateTime x = points.x[i];
        if (x == 0.0) {
            // Slots from here on were never filled.
            break;
        }
        appendLine(chunk, dates.textFor(x), x, points.level0[i],
                   twoLevels ? &points.level1[i] : nullptr, separator, decimalPoint);
        chunk += u"\r\n";
        ++result.linesWritten;
        if (chunk.size() >= kChunkChars) {
            flush();
            if (writeFailed) {
                break;
            }
        }
        if (progress.lineWritten) {
            progress.lineWritten(result.linesWritten);
        }
        if (progress.cancelRequested != nullptr && *progress.cancelRequested) {
            result.outcome = GraphTextOutcome::Cancelled;
            break;
        }
    }
    flush();

    // A cancelled file keeps the lines written so far; only a failure leaves the old file.
    if (writeFailed || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        result.outcome = GraphTextOutcome::Failed;
        result.error = GraphTextWriteError(path, reason);
    }
    return result;
}

} // namespace kor57
