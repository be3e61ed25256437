/*
 * Turns a date-time into fixed "hh:mm:ss.zzz" text of its time of day, reads user-typed numbers in
 * a locale, and words the error for unreadable ones.
 */
#include "files/graph_text_format.h"

#include "platform/date_time.h"

#include <cmath>

namespace kor57 {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;

void appendTwoDigits(QString& out, int value) {
    out += QChar(u'0' + value / 10);
    out += QChar(u'0' + value % 10);
}

} // namespace

void AppendGraphTimeText(QString& out, DateTime value) {
    qint64 ms = 0;
    // Non-finite or out-of-range values leave ms at 0 and print as midnight.
    if (std::isfinite(value) && std::fabs(value) < 3.0e6) {
        ms = std::llround(value * static_cast<double>(kMsPerDay)) % kMsPerDay;
        // % keeps the sign, so times before the epoch wrap into the day: -0.25 days gives
        // -21,600,000, then 64,800,000, "18:00:00.000".
        if (ms < 0) {
            ms += kMsPerDay;
        }
    }
    const int msOfDay = static_cast<int>(ms);
    appendTwoDigits(out, msOfDay / 3'600'000);
    out += u':';
    appendTwoDigits(out, msOfDay / 60'000 % 60);
    out += u':';
    appendTwoDigits(out, msOfDay / 1000 % 60);
    out += u'.';
    const int millis = msOfDay % 1000;
    // Hundreds digit, then two more: 5 ms gives "005".
    out += QChar(u'0' + millis / 100);
    appendTwoDigits(out, millis % 100);
}

QString GraphTimeText(DateTime value) {
    QString out;
    AppendGraphTimeText(out, value);
    return out;
}

bool ReadLocaleFloat(const QString& text, double& value, const QLocale& locale) {
    QLocale strict = locale;
    // With group separators rejected, "1,234" fails where commas group digits.
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double read = strict.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(read)) {
        return false;
    }
    value = read;
    return true;
}

QString InvalidFloatMessage(const QString& text) {
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

} // namespace kor57
