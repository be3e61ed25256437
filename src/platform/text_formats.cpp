/*
 * Turns levels, dates and times into text for the current locale and reads such text back.
 * levelText sizes a byte buffer and lets writeLevelText fill it, a path bulk writers can share.
 * Date and time formats are the locale's own, reworked by rewriteRuns. Parsing tries the exact
 * format first, then looser variants, and gives nothing when none fits.
 */
#include "platform/text_formats.h"

#include "platform/date_time.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace kor57 {

namespace {

// The locale for numbers: its decimal separator, never a group separator.
QLocale numberLocale() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator |
                            QLocale::RejectGroupSeparator);
    return locale;
}

// Rewrites every run of one format letter outside quoted text.
template <typename Rewrite>
QString rewriteRuns(const QString& format, QChar letter, Rewrite rewrite) {
    QString result;
    bool quoted = false;
    // A quote flips the quoted state and is copied as is, so a doubled quote leaves the state
    // unchanged; letters inside quotes are literal text and are kept.
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result += c;
            ++i;
            continue;
        }
        if (quoted || c != letter) {
            result += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        // The whole run is measured and handed over as one length: for "dd.MM.yy" and the letter y
        // the callback gets 2.
        while (end < format.size() && format.at(end) == letter) {
            ++end;
        }
        result += rewrite(end - i);
        i = end;
    }
    return result;
}

QString collapseBlanks(QString text) {
    // One replace pass only halves a long run of blanks, so it repeats: three blanks become two,
    // then one.
    while (text.contains(QLatin1String("  "))) {
        text.replace(QLatin1String("  "), QLatin1String(" "));
    }
    return text.trimmed();
}

std::optional<QDate> parseDateWith(const QString& text, const QString& format) {
    QDate date = QLocale().toDate(text, format);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

// Hours and minutes, optional seconds and milliseconds, optional AM/PM. The milliseconds are a
// decimal count written without leading zeros, so ".5" is 5 ms and ".250" is 250 ms.
std::optional<QTime> parseNumericTime(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:[.,](\d{1,3}))?)?(?:\s*(\S+))?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.hasCaptured(3) ? m.captured(3).toInt() : 0;
    const int ms = m.hasCaptured(4) ? m.captured(4).toInt() : 0;
    // Group 5 takes any non-blank word after the time; only the locale's AM/PM texts or the
    // English ones are accepted below.
    if (m.hasCaptured(5)) {
        const QString marker = m.captured(5);
        const QLocale locale;
        const bool am = marker.compare(locale.amText(), Qt::CaseInsensitive) == 0 ||
                        marker.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0;
        const bool pm = marker.compare(locale.pmText(), Qt::CaseInsensitive) == 0 ||
                        marker.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
        // With a marker the hour must be 1 to 12; then 12 AM gives 0, 9 PM gives 21, and 12 PM
        // stays 12.
        if ((!am && !pm) || hour < 1 || hour > 12) {
            return std::nullopt;
        }
        hour = hour % 12 + (pm ? 12 : 0);
    }
    // Catches values the pattern lets through, such as 24:00 or 10:75.
    if (!QTime::isValid(hour, minute, second, ms)) {
        return std::nullopt;
    }
    return QTime(hour, minute, second, ms);
}

} // namespace

// The caller supplies LevelTextMaxBytes plus the separator's size in room; NaN and infinities are
// written in ASCII, never localised.
char* writeLevelText(char* at, double level, QByteArrayView decimalPoint) {
    const auto put = [&at](const char* bytes, std::size_t size) {
        std::memcpy(at, bytes, size);
        at += size;
    };
    if (std::isnan(level)) {
        put("nan", 3);
        return at;
    }
    if (std::isinf(level)) {
        level < 0 ? put("-inf", 4) : put("inf", 3);
        return at;
    }
    const double magnitude = std::fabs(level);
    std::uint32_t tenths = 0;
    // Below a million the tenths stay under 10^7, so they fit the seven digits and a uint32.
    if (magnitude < 1.0e6) {
        tenths = roundedLevelTenths(magnitude);
    } else {
        // Seven digits before the point leave none for the decimal.
        const double rounded = std::round(magnitude);
        if (rounded >= 1.0e7) {
            // More than seven digits do not fit the fixed notation.
            const QByteArray text = QLocale::c().toString(level, 'e', 6).toLatin1();
            // Only the C locale's point is swapped for the given separator; the mantissa digits
            // and the exponent are kept, the text being spliced round the point.
            const qsizetype point = text.indexOf('.');
            put(text.constData(), std::size_t(point));
            put(decimalPoint.data(), std::size_t(decimalPoint.size()));
            put(text.constData() + point + 1, std::size_t(text.size() - point - 1));
            return at;
        }
        // The tenths digit is then always 0: 1234567.6 rounds to 1234568, tenths 12345680, written
        // "1234568.0".
        tenths = static_cast<std::uint32_t>(rounded) * 10;
    }
    // A sign goes out only when a nonzero digit follows: -0.04 gives tenths 0 and reads "0.0".
    if (level < 0 && tenths != 0) {
        *at++ = '-';
    }
    // The whole part has at most seven digits; they are written backwards from the array's end,
    // and the do-loop writes a single 0 for zero. For 65.27, tenths 653 and whole 65 give "65",
    // then the separator and "3".
    char digits[8];
    char* first = std::end(digits);
    std::uint32_t whole = tenths / 10;
    do {
        *--first = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    put(first, std::size_t(std::end(digits) - first));
    if (decimalPoint.size() == 1) {
        *at++ = decimalPoint.front();
    } else {
        put(decimalPoint.data(), std::size_t(decimalPoint.size()));
    }
    *at++ = char('0' + tenths % 10);
    return at;
}

QString levelText(double level, const QLocale& locale) {
    const QByteArray decimalPoint = locale.decimalPoint().toUtf8();
    QByteArray text(LevelTextMaxBytes + decimalPoint.size(), Qt::Uninitialized);
    const char* end = writeLevelText(text.data(), level, decimalPoint);
    return QString::fromUtf8(text.constData(), end - text.constData());
}

QString levelTextWithUnit(double level) {
    return levelText(level) + QStringLiteral("dB");
}

std::optional<double> parseLevelText(const QString& text) {
    QString t = text.trimmed();
    // The unit is matched case-insensitively and the blanks before it trimmed, so "65.3 db" reads
    // as 65.3 under a point locale.
    if (t.endsWith(QLatin1String("dB"), Qt::CaseInsensitive)) {
        t.chop(2);
        t = t.trimmed();
    }
    bool ok = false;
    const double value = numberLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString shortDateFormat(const QLocale& locale) {
    // Only runs of exactly two y become four: "M/d/yy" gives "M/d/yyyy", and other lengths stay.
    return rewriteRuns(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('y'),
                       [](qsizetype n) { return QString(n == 2 ? 4 : n, QLatin1Char('y')); });
}

QString longTimeFormat(const QLocale& locale) {
    // Every run of t is dropped and the blanks it leaves are collapsed: "h:mm:ss AP t" gives
    // "h:mm:ss AP".
    const QString withoutZone = rewriteRuns(locale.timeFormat(QLocale::LongFormat),
                                            QLatin1Char('t'), [](qsizetype) { return QString(); });
    return collapseBlanks(withoutZone);
}

QString shortDateText(DateTime value, const QLocale& locale) {
    const QDateTime dt = fromDateTime(value);
    return dt.isValid() ? locale.toString(dt.date(), shortDateFormat(locale)) : QString();
}

QString longTimeText(DateTime value) {
    const QDateTime dt = fromDateTime(value);
    return dt.isValid() ? QLocale().toString(dt.time(), longTimeFormat()) : QString();
}

QString dateTimeText(DateTime value, const QLocale& locale) {
    const QDateTime dt = fromDateTime(value);
    if (!dt.isValid()) {
        return {};
    }
    return locale.toString(dt.date(), shortDateFormat(locale)) + QLatin1Char(' ') +
           locale.toString(dt.time(), longTimeFormat(locale));
}

QString clockTimeText(DateTime value) {
    const QDateTime dt = fromDateTime(value);
    return dt.isValid() ? dt.time().toString(QStringLiteral("hh:mm:ss")) : QString();
}

std::optional<DateTime> parseShortDate(const QString& text) {
    const QString t = text.trimmed();
    const QString format = shortDateFormat();
    if (auto date = parseDateWith(t, format)) {
        return combineDateTime(*date, QTime(0, 0));
    }
    // Day and month written with one digit where the format has two, and two-digit years.
    QString lenient = rewriteRuns(format, QLatin1Char('d'), [](qsizetype n) {
        return QString(n == 2 ? 1 : n, QLatin1Char('d'));
    });
    lenient = rewriteRuns(lenient, QLatin1Char('M'),
                          [](qsizetype n) { return QString(n == 2 ? 1 : n, QLatin1Char('M')); });
    if (auto date = parseDateWith(t, lenient)) {
        return combineDateTime(*date, QTime(0, 0));
    }
    const QString shortYear = rewriteRuns(lenient, QLatin1Char('y'),
                                          [](qsizetype n) { return QString(n == 4 ? 2 : n, 'y'); });
    // "3/5/09" then fits "M/d/yy"; a year read below 2000 moves forward a century, so 1909 becomes
    // 2009.
    if (auto date = parseDateWith(t, shortYear)) {
        // Two-digit years belong to this century, as the meter's own clock does.
        const QDate inCentury = date->addYears(date->year() < 2000 ? 100 : 0);
        return combineDateTime(inCentury, QTime(0, 0));
    }
    return std::nullopt;
}

std::optional<DateTime> parseTimeText(const QString& text) {
    const QString t = collapseBlanks(text);
    if (t.isEmpty()) {
        return std::nullopt;
    }
    // Numeric forms come first, then the long and the locale's short time format; the first valid
    // time wins.
    std::optional<QTime> time = parseNumericTime(t);
    if (!time) {
        const QLocale locale;
        for (const QString& format : {longTimeFormat(), locale.timeFormat(QLocale::ShortFormat)}) {
            const QTime parsed = locale.toTime(t, format);
            if (parsed.isValid()) {
                time = parsed;
                break;
            }
        }
    }
    if (!time) {
        return std::nullopt;
    }
    return combineDateTime(QDate(1899, 12, 30), *time);
}

std::optional<DateTime> parseDateTimeText(const QString& text) {
    const QString t = collapseBlanks(text);
    if (auto date = parseShortDate(t)) {
        return date;
    }
    // The date may itself contain blanks: try every split, the shortest date first.
    for (qsizetype blank = t.indexOf(QLatin1Char(' ')); blank > 0;
         blank = t.indexOf(QLatin1Char(' '), blank + 1)) {
        // For "3/15/2009 9:05:07 AM" the first blank splits it into a date and a time that both
        // parse; when the date holds blanks itself, later splits are tried until both halves
        // parse.
        const auto date = parseShortDate(t.left(blank));
        if (!date) {
            continue;
        }
        const auto time = parseTimeText(t.mid(blank + 1));
        if (!time) {
            continue;
        }
        // The date of one result and the time of day of the other are joined into one date-time.
        const QDateTime d = fromDateTime(*date);
        const QDateTime tm = fromDateTime(*time);
        return combineDateTime(d.date(), tm.time());
    }
    return std::nullopt;
}

} // namespace kor57
