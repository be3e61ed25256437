#pragma once

#include "files/date_forms.h"
#include "platform/date_time.h"

#include <QLatin1StringView>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace kor57 {

// Reading the date, time and level cells of a list row as a graph needs them. Blanks around a
// cell are ignored (a .csv field keeps the blank that followed the comma). The digits after
// the full stop of a time are a whole number of milliseconds: "09:05:07.250" and
// "09:05:07.5" (5 ms) alike.

// Reads the rows' dates and times one after another. The rows of a list share few dates, so
// the last date read is kept with its text.
class TableDateTimeReader {
public:
    // Dates in the short date form of the locale, or in the numeric order given (for a file
    // written under another locale; then no other form is tried).
    explicit TableDateTimeReader(std::optional<DateOrder> order = std::nullopt) : order_(order) {}
    std::optional<DateTime> read(QStringView dateCell, QStringView timeCell);
    // The same for cells of Latin-1 bytes (an ASCII line as it stands in the file), with the
    // same result as for the cells widened to UTF-16.
    std::optional<DateTime> read(QLatin1StringView dateCell, QLatin1StringView timeCell);

private:
    template <typename Char>
    std::optional<DateTime> readCells(const Char* dateBegin, const Char* dateEnd,
                                      const Char* timeBegin, const Char* timeEnd);

    QString dateText_;
    // dateText_ as the bytes it was read from, when it was read from bytes; size -1 otherwise.
    std::array<uchar, 32> dateBytes_{};
    qsizetype dateBytesSize_ = -1;
    double day_ = 0.0;
    bool haveDate_ = false; // dateText_ is the date of day_
    bool noDate_ = false;   // dateText_ is no date
    std::optional<DateOrder> order_;
};

// Levels in the number format of a locale. Levels as this program writes them (optionally
// signed, the locale's decimal separator) are read exactly as the general number reader reads
// them, without its cost.
class TableLevelReader {
public:
    explicit TableLevelReader(const QLocale& locale = QLocale());
    std::optional<float> read(QStringView cell) const;
    std::optional<float> read(QLatin1StringView cell) const; // as read(QStringView) widened
    const QLocale& locale() const { return locale_; }

private:
    template <typename Char>
    std::optional<float> readCell(const Char* begin, const Char* end) const;

    QLocale locale_;
    char16_t decimalPoint_;
};

std::optional<DateTime> ReadTableDateTime(QStringView date, QStringView time,
                                          std::optional<DateOrder> order = std::nullopt);
std::optional<float> ReadTableLevel(QStringView level, const QLocale& locale = QLocale());

} // namespace kor57
