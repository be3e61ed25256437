#include "files/graph_text_writer.h"

#include "files/chunked_save_file.h"
#include "platform/text_formats.h"

#include <QDir>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace kor57 {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;

std::optional<qint64> readWholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    // A bound with a minus sign counts without it (the lowest number has no positive twin).
    if (value == std::numeric_limits<qint64>::min()) {
        return std::numeric_limits<qint64>::max();
    }
    return value < 0 ? -value : value;
}

// A date-time as whole milliseconds since its epoch, rounded half away from zero; the date and
// the time of a line both come from it, so they always agree. Values no clock can reach give 0.
qint64 totalMs(DateTime x) {
    if (!std::isfinite(x) || std::fabs(x) >= 3.0e6) {
        return 0;
    }
    // Half away from zero, as std::llround, without a call per line: the product is far below
    // 2^52, so its whole part and the rest are exact.
    const double product = x * static_cast<double>(kMsPerDay);
    // Without branches: the rest of a time read from a file is as good as random.
    const auto whole = static_cast<qint64>(product);
    const double rest = product - static_cast<double>(whole);
    return whole + qint64(rest >= 0.5) - qint64(rest <= -0.5);
}

qint64 dayOf(qint64 ms) {
    return ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
}

// The milliseconds since the start of the day of a time (see totalMs).
std::uint32_t msInDay(qint64 ms) {
    return static_cast<std::uint32_t>(ms - dayOf(ms) * kMsPerDay);
}

// The date text of a day, kept with room after it: lines copy a fixed number of its bytes, a
// single move, whatever its length.
struct DateText {
    static constexpr qsizetype kCopied = 32;
    std::array<char, kCopied> padded{};
    qsizetype size = 0;
    QByteArray longer; // a date of more than kCopied bytes, copied at its length

    void set(const QByteArray& text) {
        size = text.size();
        if (size <= kCopied) {
            std::memcpy(padded.data(), text.constData(), size_t(size));
            longer.clear();
        } else {
            longer = text;
        }
    }
    // Writes the date at `at`, which has room for kCopied bytes at least; returns its end.
    char* put(char* at) const {
        if (size <= kCopied) {
            std::memcpy(at, padded.data(), size_t(kCopied));
        } else {
            std::memcpy(at, longer.constData(), size_t(size));
        }
        return at + size;
    }
};

// Remembers the date text of the last day written: the points of a graph share few dates.
class DateTextCache {
public:
    explicit DateTextCache(const QLocale& locale) : locale_(locale) {}
    const DateText& textFor(qint64 day) {
        if (!valid_ || day != day_) {
            text_.set(shortDateText(static_cast<double>(day), locale_).toUtf8());
            day_ = day;
            valid_ = true;
        }
        return text_;
    }

private:
    const QLocale& locale_;
    qint64 day_ = 0;
    bool valid_ = false;
    DateText text_;
};

// The most bytes one line needs beyond its date: separators, time, two levels of any size
// (LevelTextMaxBytes each, with a decimal separator of a few bytes), and the bytes that fixed
// copies of the date and of a level may write past the line's end.
constexpr qsizetype kLineBytesBeyondDate = 1024;

// The room a line with this date needs.
qsizetype lineRoom(const DateText& date) {
    return std::max(date.size, DateText::kCopied) + kLineBytesBeyondDate;
}
static_assert(GraphTextLineBuilder::MaxLineBytes == 64 + kLineBytesBeyondDate,
              "the room promised for a date text of 64 bytes");

// The three digits of every count of milliseconds, 000 to 999.
constexpr auto kThreeDigits = [] {
    std::array<std::array<char, 4>, 1000> digits{};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        digits[i] = {char('0' + i / 100), char('0' + i / 10 % 10), char('0' + i % 10), '\0'};
    }
    return digits;
}();

// "hh:" for every hour and "mm:ss" for every second of an hour, as the bytes of a number in
// the order of the text.
constexpr auto kHourTexts = [] {
    std::array<std::uint64_t, 24> texts{};
    for (std::uint64_t h = 0; h < texts.size(); ++h) {
        texts[h] = ('0' + h / 10) | ('0' + h % 10) << 8 | std::uint64_t(':') << 16;
    }
    return texts;
}();
constexpr auto kMinuteSecondTexts = [] {
    std::array<std::uint64_t, 3600> texts{};
    for (std::uint64_t i = 0; i < texts.size(); ++i) {
        const std::uint64_t m = i / 60;
        const std::uint64_t s = i % 60;
        texts[i] = ('0' + m / 10) | ('0' + m % 10) << 8 | std::uint64_t(':') << 16 |
                   ('0' + s / 10) << 24 | ('0' + s % 10) << 32;
    }
    return texts;
}();

// Builds the lines straight as bytes into a buffer the caller keeps large enough: the writer's
// hot path. The points of a graph follow one another closely, so the text of the last second
// is kept, and levels in tenths of a decibel are few: the text of each is made once.
class LineBuilder {
public:
    // Lines end in CR LF, or in a bare LF with lfOnly.
    LineBuilder(GraphTextSeparator separator, const QLocale& locale, bool lfOnly = false)
        : decimalPoint_(locale.decimalPoint().toUtf8()) {
        if (lfOnly) {
            lineEnd_ = {'\n', '\0'};
            lineEndSize_ = 1;
        }
        if (separator == GraphTextSeparator::Tab) {
            fieldSeparator_ = {'\t', ' '};
            fieldSeparatorSize_ = 1;
            levelSeparator_ = '\t';
        } else if (decimalPoint_ == ",") {
            // The levels' decimal commas would split them: semicolons, as spreadsheets in such
            // locales expect, and a decimal comma before the milliseconds, without which they
            // take the time for text.
            fieldSeparator_ = {';', ' '};
            fieldSeparatorSize_ = 1;
            levelSeparator_ = ';';
            millisecondMark_ = ',';
        }
    }

    // One line with its line end at `at` for the point `msOfDay` milliseconds into the day of
    // `date`; returns the end. Needs lineRoom(date) bytes of room. The second level, when there
    // is one, comes as a flag and a value in registers: an optional in memory stalls each line.
    // Levels come as the floats of a graph or as doubles; both give the same text.
    template <typename Level>
    char* appendLine(char* at, const DateText& date, std::uint32_t msOfDay, Level level0,
                     bool twoLevels, Level level1) {
        at = date.put(at);
        at = fieldSeparator(at);
        at = appendTime(at, msOfDay);
        at = fieldSeparator(at);
        at = appendLevel(at, level0);
        if (twoLevels) {
            *at++ = levelSeparator_;
            at = appendLevel(at, level1);
        }
        std::memcpy(at, lineEnd_.data(), 2);
        return at + lineEndSize_;
    }

private:
    char* fieldSeparator(char* at) const {
        std::memcpy(at, fieldSeparator_.data(), 2);
        return at + fieldSeparatorSize_;
    }

    // "hh:mm:ss.fff" (with the millisecond mark): 12 bytes, 13 of room.
    char* appendTime(char* at, std::uint32_t t) {
        const std::uint32_t second = t / 1000;
        if (second != second_) {
            second_ = second;
            // "hh:mm:ss" put together in a register from the texts of the hour and of the
            // minute and second, and stored whole: a load of bytes stored one by one would wait
            // for them on every line.
            secondText_ = qToLittleEndian(kHourTexts[second / 3600 % 24] |
                                          kMinuteSecondTexts[second % 3600] << 24);
        }
        std::memcpy(at, &secondText_, 8);
        at[8] = millisecondMark_;
        std::memcpy(at + 9, kThreeDigits[t % 1000].data(), 4);
        return at + 12;
    }

    // As writeLevelText writes it. Levels below a thousand decibels are copied from the text of
    // their tenths; the bytes copied may run past the end, which the room allows.
    char* appendLevel(char* at, double level) {
        const double magnitude = std::fabs(level);
        if (!(magnitude < kTableLevels) || decimalPoint_.size() > kLongestDecimalPoint) {
            return writeLevelText(at, level, decimalPoint_); // not a number among them
        }
        const std::uint32_t tenths = roundedLevelTenths(magnitude);
        if (level < 0 && tenths != 0) {
            *at++ = '-';
        }
        LevelText& known = tenthsTexts_[tenths];
        if (known.size == 0) {
            known.size =
                quint8(writeLevelText(known.text, tenths / 10.0, decimalPoint_) - known.text);
        }
        std::memcpy(at, known.text, sizeof known.text);
        return at + known.size;
    }

    // A level of a graph: the text of the same float is copied from the last time it came, as
    // levels in tenths and a settling LEQ come again and again.
    char* appendLevel(char* at, float level) {
        if (decimalPoint_.size() > kLongestDecimalPoint) {
            return appendLevel(at, double(level));
        }
        const auto bits = std::bit_cast<std::uint32_t>(level);
        FloatText& known = floatTexts_[(bits * 2654435761u) >> kFloatTextShift];
        if (known.size == 0 || known.bits != bits) {
            // The longest text with the widest decimal point, and the bytes copied past it.
            char text[LevelTextMaxBytes + kLongestDecimalPoint + 32];
            const auto size = appendLevel(text, double(level)) - text;
            if (size > qsizetype(sizeof known.text)) {
                std::memcpy(at, text, size_t(size));
                return at + size;
            }
            known.bits = bits;
            known.size = quint8(size);
            std::memcpy(known.text, text, sizeof known.text);
        }
        std::memcpy(at, known.text, sizeof known.text);
        return at + known.size;
    }

    // "1000.0" at most, with a decimal point of up to kLongestDecimalPoint bytes.
    static constexpr double kTableLevels = 1000.0;
    static constexpr qsizetype kLongestDecimalPoint = 8;
    struct LevelText {
        quint8 size = 0; // 0: not made yet
        char text[15] = {};
    };

    // A slot of a cache line's half: the text is copied in one aligned load.
    struct alignas(32) FloatText {
        char text[16] = {};
        std::uint32_t bits = 0;
        quint8 size = 0; // 0: not made yet
    };
    static constexpr int kFloatTextShift = 20; // 4096 texts
    std::vector<FloatText> floatTexts_ =
        std::vector<FloatText>(std::size_t(1) << (32 - kFloatTextShift));

    QByteArray decimalPoint_;
    std::array<char, 2> fieldSeparator_{',', ' '};
    qsizetype fieldSeparatorSize_ = 2;
    char levelSeparator_ = ',';
    char millisecondMark_ = '.';
    std::array<char, 2> lineEnd_{'\r', '\n'};
    qsizetype lineEndSize_ = 2;
    std::uint32_t second_ = std::numeric_limits<std::uint32_t>::max(); // of secondText_
    std::uint64_t secondText_ = 0; // its 8 bytes in the order of the text
    std::vector<LevelText> tenthsTexts_ =
        std::vector<LevelText>(std::size_t(kTableLevels * 10.0) + 1);
};

} // namespace

struct GraphTextLineBuilder::Parts {
    Parts(GraphTextSeparator separator, LineEnd end, const QLocale& l)
        : locale(l), dates(locale), lines(separator, locale, end == LineEnd::Lf) {}
    // The lines of x[done...] while they fit before `end`; see GraphTextLineBuilder.
    char* appendLines(char* at, const char* end, std::span<const double> x,
                      std::span<const float> level0, std::span<const float> level1,
                      std::size_t& done) {
        const bool twoLevels = !level1.empty();
        const std::size_t count =
            std::min(x.size(), twoLevels ? std::min(level0.size(), level1.size()) : level0.size());
        std::size_t i = done;
        for (; i < count; ++i) {
            const DateTime point = x[i];
            if (point == 0.0) {
                continue; // no time
            }
            const qint64 ms = totalMs(point);
            if (ms < dayStart || ms >= dayEnd) {
                const qint64 day = dayOf(ms);
                date = &dates.textFor(day);
                room = lineRoom(*date);
                dayStart = day * kMsPerDay;
                dayEnd = dayStart + kMsPerDay;
            }
            if (end - at < room) {
                break;
            }
            at = lines.appendLine(at, *date, std::uint32_t(ms - dayStart), level0[i], twoLevels,
                                  twoLevels ? level1[i] : 0.0f);
        }
        done = i;
        return at;
    }

    QLocale locale;
    DateTextCache dates;
    LineBuilder lines;
    // The day of the last line of appendLines, its first millisecond and the one after it.
    const DateText* date = nullptr;
    qsizetype room = 0;
    qint64 dayStart = 0;
    qint64 dayEnd = 0;
};

GraphTextLineBuilder::GraphTextLineBuilder(GraphTextSeparator separator, LineEnd lineEnd,
                                           const QLocale& locale)
    : parts_(std::make_unique<Parts>(separator, lineEnd, locale)) {}

GraphTextLineBuilder::~GraphTextLineBuilder() = default;

char* GraphTextLineBuilder::appendLines(char* at, const char* end, std::span<const double> x,
                                        std::span<const float> level0,
                                        std::span<const float> level1, std::size_t& done) {
    return parts_->appendLines(at, end, x, level0, level1, done);
}

qsizetype GraphTextPoints::count() const {
    qsizetype n = std::min<qsizetype>(x.size(), level0.size());
    if (!level1.empty()) {
        n = std::min<qsizetype>(n, level1.size());
    }
    return n;
}

GraphTextPoints GraphTextPointsOf(std::span<const LevelSeries> series) {
    GraphTextPoints points;
    if (series.empty()) {
        return points;
    }
    points.x = series[0].times;
    points.level0 = series[0].levels;
    if (series.size() == 2) {
        points.level1 = series[1].levels;
    }
    return points;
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

void AppendGraphTextLine(QString& out, DateTime x, double level0, std::optional<double> level1,
                         GraphTextSeparator separator, const QLocale& locale) {
    const qint64 ms = totalMs(x);
    DateTextCache dates(locale);
    const DateText& date = dates.textFor(dayOf(ms));
    QByteArray line(lineRoom(date), Qt::Uninitialized);
    const char* end = LineBuilder(separator, locale)
                          .appendLine(line.data(), date, msInDay(ms), level0, level1.has_value(),
                                      level1.value_or(0.0));
    // Without its line end.
    out += QString::fromUtf8(line.constData(), end - line.constData() - 2);
}

QString GraphTextWriteError(const QString& path, const QString& reason) {
    return QStringLiteral("The file \"%1\" could not be written: %2.")
        .arg(QDir::toNativeSeparators(path), reason);
}

GraphTextResult WriteGraphText(const QString& path, const GraphTextPoints& points,
                               GraphTextRange range, GraphTextSeparator separator,
                               const GraphTextProgress& progress, const QLocale& locale) {
    GraphTextResult result;
    ChunkedSaveFile file(path);
    if (!file.open()) {
        result.error = file.error();
        return result;
    }

    const qint64 available = points.count();
    const qint64 first = std::max<qint64>(range.from, 1);
    const qint64 last = std::min<qint64>(range.to, available);
    const bool twoLevels = !points.level1.empty();
    GraphTextLineBuilder lines(separator, GraphTextLineBuilder::LineEnd::CrLf, locale);

    result.outcome = GraphTextOutcome::Complete;
    for (qint64 p = first; p <= last; ++p) {
        const auto i = static_cast<std::size_t>(p - 1);
        if (points.x[i] == 0.0) {
            continue; // no time: a slot never filled or a row that could not be read
        }
        // A line at a time, for the progress window and Cancel. The room takes any line whose
        // date text is of an ordinary length; a longer date gets more.
        std::size_t done = 0;
        for (qsizetype room = GraphTextLineBuilder::MaxLineBytes; done == 0; room *= 2) {
            char* const at = file.room(room);
            if (file.failed()) {
                break;
            }
            file.filled(lines.appendLines(
                at, at + room, points.x.subspan(i, 1), points.level0.subspan(i, 1),
                twoLevels ? points.level1.subspan(i, 1) : std::span<const float>(), done));
        }
        if (file.failed()) {
            break;
        }
        ++result.linesWritten;
        if (progress.lineWritten) {
            progress.lineWritten(result.linesWritten);
        }
        if (progress.cancelRequested != nullptr && *progress.cancelRequested) {
            result.outcome = GraphTextOutcome::Cancelled;
            break;
        }
    }
    // A cancelled file keeps the lines written so far; only a failure leaves the old file.
    if (!file.commit()) {
        result.outcome = GraphTextOutcome::Failed;
        result.error = file.error();
    }
    return result;
}

} // namespace kor57
