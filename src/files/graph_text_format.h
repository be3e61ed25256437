#pragma once

#include "platform/clock.h"

#include <QLocale>
#include <QString>

namespace kor57 {

// The texts a graph's points are written and shown with. Every function takes the locale so
// that callers pass QLocale() (the user's settings) and tests can pin one.

// The time of day of a date-time as "hh:mm:ss.zzz": two-digit hours, minutes and seconds and
// three-digit milliseconds, with a literal colon and full stop whatever the locale says
// ("09:05:07.250", "00:00:00.005").
QString GraphTimeText(DateTime value);
void AppendGraphTimeText(QString& out, DateTime value);

// Levels, and dates and times as the windows show them, are in platform/text_formats.h
// (levelText, shortDateText, dateTimeText).

// Reads a floating-point number typed by the user with the locale's decimal separator;
// surrounding blanks are allowed, group separators are not. False when the text is no number.
bool ReadLocaleFloat(const QString& text, double& value, const QLocale& locale = QLocale());

// The error text for a number that could not be read, as the platform words its conversion
// errors: "'abc' is not a valid floating point value".
QString InvalidFloatMessage(const QString& text);

} // namespace kor57
