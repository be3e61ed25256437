#include "files/list_table.h"

#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <vector>

namespace kor57 {

namespace {

const QString kHeading[ListTableModel::ColumnCount] = {QStringLiteral("No"),
                                                       QStringLiteral("Date"),
                                                       QStringLiteral("Time"),
                                                       QStringLiteral("Value"),
                                                       QString(),
                                                       QString(),
                                                       QString()};

QString shown(const QString& name) {
    return QDir::toNativeSeparators(name);
}

} // namespace

ListTableModel::ListTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int ListTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : published_;
}

int ListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ListTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= published_ || index.column() >= ColumnCount ||
        (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    if (index.column() == 0) {
        return QString::number(index.row() + 1);
    }
    return cell(index.row(), index.column()).toString();
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return QString::number(section + 1);
    }
    if (section < 0 || section >= ColumnCount) {
        return {};
    }
    if (secondLevelHeader_ && section == 3) {
        return QStringLiteral("SPL");
    }
    if (secondLevelHeader_ && section == 4) {
        return QStringLiteral("Leq");
    }
    return kHeading[section];
}

bool ListTableModel::hasSecondLevel() const {
    return !cell(0, 4).isEmpty();
}

void ListTableModel::beginFill(Storage storage) {
    beginResetModel();
    text_.clear();
    textSize_ = 0;
    rows_.clear();
    x_ = {};
    level_ = {};
    secondLevel_ = {};
    secondLevels_ = false;
    odd_ = {};
    usual_ = 0;
    storage_ = storage;
    dateOrder_.reset();
    timeReader_ = TableDateTimeReader();
    levelReader_ = TableLevelReader(QLocale());
    decimalComma_ = QLocale().decimalPoint() == u",";
    published_ = 0;
    secondLevelHeader_ = false;
    endResetModel();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void ListTableModel::reserve(qint64 characters, qint64 rows) {
    rows = std::min<qint64>(rows, MaxRows);
    if (storage_ == Storage::ValuesOnly) {
        // Room the rows may never fill costs address space only.
        x_.reserve(size_t(rows));
        level_.reserve(size_t(rows));
        return;
    }
    if (characters > text_.size()) {
        text_.resize(qsizetype(characters)); // the characters beyond textSize_ are room only
    }
    rows_.reserve(size_t(rows));
}

void ListTableModel::useDateOrder(std::optional<DateOrder> order) {
    dateOrder_ = order;
    timeReader_ = TableDateTimeReader(order);
    // The rows so far (a choice is made at the first row: at most the first and the last).
    const qsizetype kept = storage_ == Storage::ValuesOnly ? std::min<qsizetype>(1, x_.size())
                                                           : qsizetype(rows_.size());
    for (qsizetype i = 0; i < qsizetype(rows_.size()); ++i) {
        readValues(rows_[size_t(i)], timeReader_, levelReader_);
    }
    for (qsizetype i = 0; i < kept && storage_ == Storage::ValuesOnly; ++i) {
        keepValues(size_t(i), rows_[size_t(i)]);
    }
}

void ListTableModel::keepValues(size_t row, const Row& values) {
    if (row == 0) {
        // Every value read, and the second level when the first row has one.
        usual_ = RowValues::Time | RowValues::Level |
                 (values.length[3] != 0 ? RowValues::SecondLevel : 0);
    }
    if (!secondLevels_ && (values.readable & RowValues::SecondLevel) != 0) {
        secondLevels_ = true;
        secondLevel_.reserve(std::max(x_.capacity(), x_.size() + 1));
        secondLevel_.assign(x_.size(), 0.0f);
    }
    const auto odd = std::lower_bound(odd_.begin(), odd_.end(), row,
                                      [](const OddRow& o, size_t r) { return o.row < r; });
    if (row == x_.size()) {
        x_.push_back(values.x);
        level_.push_back(values.level[0]);
        if (secondLevels_) {
            secondLevel_.push_back(values.level[1]);
        }
        if (values.readable != usual_) {
            odd_.push_back({quint32(row), values.readable});
        }
        return;
    }
    x_[row] = values.x;
    level_[row] = values.level[0];
    if (secondLevels_) {
        secondLevel_[row] = values.level[1];
    }
    const bool listed = odd != odd_.end() && odd->row == row;
    if (values.readable == usual_) {
        if (listed) {
            odd_.erase(odd);
        }
    } else if (listed) {
        odd->readable = values.readable;
    } else {
        odd_.insert(odd, {quint32(row), values.readable});
    }
}

ListTableModel::TakenValues ListTableModel::takeValues() {
    TakenValues taken;
    if (storage_ == Storage::ValuesOnly) {
        taken.x = std::move(x_);
        taken.level = std::move(level_);
        taken.secondLevel = std::move(secondLevel_);
        taken.odd = std::move(odd_);
        taken.usual = usual_;
    }
    beginFill(storage_);
    endFill();
    return taken;
}

void ListTableModel::rowAdded() {
    if (storage_ == Storage::TextAndValues) {
        return;
    }
    const Row& added = rows_.back();
    keepValues(x_.size(), added);
    if (rows_.size() == 1) {
        firstRowEnd_ = textSize_;
    }
    if (rows_.size() > 2) {
        // The row added is the last row now; its text stays where it is.
        rows_[1] = added;
        rows_.pop_back();
    }
}

void ListTableModel::prepareRow() {
    if (storage_ == Storage::ValuesOnly && rows_.size() == 2) {
        // Two places take turns after the first row's text: one holds the last row's text,
        // the next row's goes into the other.
        textSize_ = qsizetype(rows_[1].offset) == firstRowEnd_ ? firstRowEnd_ + MaxLineLength
                                                               : firstRowEnd_;
    }
}

char16_t* ListTableModel::room(qsizetype characters) {
    const qsizetype at = textSize_;
    if (at + characters > text_.size()) {
        text_.resize(std::max(at + characters, text_.size() + text_.size() / 2 + 4096));
    }
    textSize_ = at + characters;
    return reinterpret_cast<char16_t*>(text_.data()) + at;
}

bool ListTableModel::appendLine(QStringView line, QChar separator) {
    line = line.first(std::min(line.size(), MaxLineLength));
    if (filledRows() >= MaxRows) {
        return false;
    }
    // Field f runs from begin[f] to the next separator, or to the end of the line for the
    // last field; a line ending in a separator has no field after it.
    Row row;
    const char16_t* chars = line.utf16();
    const auto size = int(line.size());
    int fields = 0;
    int begin = 0;
    bool anySeparator = false;
    for (int i = 0; i < size && fields < FieldCount; ++i) {
        if (chars[i] == separator.unicode()) {
            row.begin[size_t(fields)] = quint8(begin);
            row.length[size_t(fields)] = quint8(i - begin);
            ++fields;
            begin = i + 1;
            anySeparator = true;
        }
    }
    if (!anySeparator) {
        return false;
    }
    if (fields < FieldCount && begin < size) {
        row.begin[size_t(fields)] = quint8(begin);
        row.length[size_t(fields)] = quint8(size - begin);
        ++fields;
    }
    if (decimalComma_ && separator == u',') {
        joinDecimalCommas(row, fields, chars);
    }
    prepareRow();
    row.offset = quint32(textSize_);
    std::copy_n(line.utf16(), line.size(), room(line.size()));
    readValues(row, timeReader_, levelReader_);
    rows_.push_back(row);
    rowAdded();
    return true;
}

ListTableModel::AsciiLine ListTableModel::appendAsciiLine(const char* bytes, qsizetype size,
                                                          char separator) {
    if (size > MaxLineLength || filledRows() >= MaxRows) {
        return AsciiLine::NotAscii;
    }
    prepareRow();
    const qsizetype offset = textSize_;
    char16_t* to = room(size);
    Row& row = rows_.emplace_back();
    row.offset = quint32(offset);
    const auto length = int(size);
    int fields = 0;
    int begin = 0;
    unsigned char any = 0;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        any |= c;
        to[i] = char16_t(c);
        if (c == static_cast<unsigned char>(separator) && fields < FieldCount) {
            row.begin[size_t(fields)] = quint8(begin);
            row.length[size_t(fields)] = quint8(i - begin);
            ++fields;
            begin = i + 1;
        }
    }
    if (any >= 0x80 || fields == 0) {
        textSize_ = offset;
        rows_.pop_back();
        return any >= 0x80 ? AsciiLine::NotAscii : AsciiLine::NoSeparator;
    }
    if (fields < FieldCount && begin < length) {
        row.begin[size_t(fields)] = quint8(begin);
        row.length[size_t(fields)] = quint8(length - begin);
        ++fields;
    }
    if (decimalComma_ && separator == ',') {
        joinDecimalCommas(row, fields, to);
    }
    readValues(row, timeReader_, levelReader_);
    rowAdded();
    return AsciiLine::Added;
}

namespace {

// At least one digit and nothing else: the decimals of a level.
bool decimalsPart(const char16_t* at, const char16_t* end) {
    if (at == end) {
        return false;
    }
    for (; at != end; ++at) {
        if (*at < u'0' || *at > u'9') {
            return false;
        }
    }
    return true;
}

// Blanks, an optional minus sign and at least one digit: the whole part of a level.
bool wholePart(const char16_t* at, const char16_t* end) {
    while (at != end && (*at == u' ' || *at == u'\t')) {
        ++at;
    }
    at += (at != end && *at == u'-') ? 1 : 0;
    return decimalsPart(at, end);
}

} // namespace

void ListTableModel::joinDecimalCommas(Row& row, int fields, const char16_t* text) {
    int to = 2;
    for (int f = 2; f < fields; ++f, ++to) {
        const auto b = size_t(f);
        int length = row.length[b];
        if (f + 1 < fields) {
            const char16_t* whole = text + row.begin[b];
            const char16_t* decimals = text + row.begin[b + 1];
            if (wholePart(whole, whole + row.length[b]) &&
                decimalsPart(decimals, decimals + row.length[b + 1])) {
                length = row.begin[b + 1] + row.length[b + 1] - row.begin[b];
                ++f;
            }
        }
        const quint8 begin = row.begin[b];
        row.begin[size_t(to)] = begin;
        row.length[size_t(to)] = quint8(length);
    }
    for (; to < fields; ++to) {
        row.begin[size_t(to)] = 0;
        row.length[size_t(to)] = 0;
    }
}

void ListTableModel::readValues(Row& row, TableDateTimeReader& times,
                                const TableLevelReader& levels) const {
    row.readable = 0;
    if (const std::optional<DateTime> x = times.read(field(row, 0), field(row, 1))) {
        row.x = *x;
        row.readable |= RowValues::Time;
    }
    if (const std::optional<float> level = levels.read(field(row, 2))) {
        row.level[0] = *level;
        row.readable |= RowValues::Level;
    }
    if (row.length[3] != 0) {
        if (const std::optional<float> level = levels.read(field(row, 3))) {
            row.level[1] = *level;
            row.readable |= RowValues::SecondLevel;
        }
    }
}

ListTableModel::RowValues ListTableModel::ReadRowValues(const ListTableModel& table, int row,
                                                        TableDateTimeReader& times,
                                                        const TableLevelReader& levels) {
    if (table.storage_ == Storage::ValuesOnly) {
        return table.rowValues(row); // the text to read them again is not kept
    }
    if (row < 0 || size_t(row) >= table.rows_.size()) {
        return {};
    }
    Row r = table.rows_[size_t(row)];
    table.readValues(r, times, levels);
    return {r.x, r.level, r.readable};
}

void ListTableModel::endFill() {
    const qsizetype total = qsizetype(filledRows());
    if (total > published_) {
        beginInsertRows(QModelIndex(), published_, int(total - 1));
        published_ = int(total);
        endInsertRows();
    }
    const bool second = hasSecondLevel();
    if (second != secondLevelHeader_) {
        secondLevelHeader_ = second;
        Q_EMIT headerDataChanged(Qt::Horizontal, 3, 4);
    }
}

// --- reading ------------------------------------------------------------------------------------

QChar ListSeparatorFor(const QString& path) {
    return QFileInfo(path).suffix().compare(u"csv", Qt::CaseInsensitive) == 0 ? QChar(u',')
                                                                              : QChar(u'\t');
}

namespace {

// Bytes taken per read. A line that does not end within them is far beyond 179 characters.
constexpr qsizetype kLineBytes = 4096;
// Files up to this size get their room in the table before reading.
constexpr qint64 kReserveLimit = 256 * 1024 * 1024;

bool isAscii(const char* bytes, qsizetype size) {
    unsigned char any = 0;
    for (qsizetype i = 0; i < size; ++i) {
        any |= static_cast<unsigned char>(bytes[i]);
    }
    return any < 0x80;
}

// Decodes one line: UTF-8 as this program writes it, Latin-1 for older files that are not.
void decodeLine(const char* bytes, qsizetype size, QString& out) {
    if (isAscii(bytes, size)) {
        // Widened in place: the buffer of the previous line is reused.
        out.resize(size);
        char16_t* to = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype i = 0; i < size; ++i) {
            to[i] = char16_t(static_cast<unsigned char>(bytes[i]));
        }
        return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = utf8.decode(QByteArrayView(bytes, size));
    if (utf8.hasError()) {
        out = QString::fromLatin1(bytes, size);
    }
}

bool isBlankByte(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The lines of a device, read in large pieces. A line ends with CR LF, LF or a CR alone (old
// Mac files); CRs doubled before an LF ("CR CR LF", from a file converted twice) end one line.
class LineSource {
public:
    enum class Next { Line, End, Failed };

    explicit LineSource(QIODevice& device) : device_(device), buffer_(size_t(kBufferBytes)) {}

    // The next line without its end, at most kLineBytes bytes: `ended` is false when no line
    // end came within them.
    Next next(const char*& bytes, qsizetype& size, bool& ended) {
        if (end_ - begin_ <= kLineBytes && !fill()) {
            return Next::Failed;
        }
        if (begin_ == end_) {
            return Next::End;
        }
        const char* const line = buffer_.data() + begin_;
        const qsizetype available = end_ - begin_;
        const qsizetype limit = std::min(available, kLineBytes);
        qsizetype i = 0;
        while (i < limit && line[i] != '\n' && line[i] != '\r') {
            ++i;
        }
        bytes = line;
        size = i;
        ended = i < limit;
        if (!ended) {
            begin_ += i;
            return Next::Line;
        }
        qsizetype after = i + 1;
        if (line[i] == '\r') {
            qsizetype j = after;
            while (j < available && line[j] == '\r') {
                ++j;
            }
            if (j < available && line[j] == '\n') {
                after = j + 1;
            }
        }
        begin_ += after;
        return Next::Line;
    }

    // True when no byte follows.
    bool atEnd() { return begin_ == end_ && (eof_ || (fill() && begin_ == end_)); }

    // True when nothing but blanks and line ends follows.
    bool onlyBlanksFollow() {
        for (;;) {
            if (!std::all_of(buffer_.data() + begin_, buffer_.data() + end_, isBlankByte)) {
                return false;
            }
            begin_ = end_;
            if (eof_ || !fill() || begin_ == end_) {
                return true;
            }
        }
    }

    QString errorString() const { return device_.errorString(); }

private:
    // Bytes kept at once: many lines, so that a line never waits for a read.
    static constexpr qsizetype kBufferBytes = 64 * 1024;

    // Moves the unread bytes to the front and reads until more than a line's worth is there or
    // the device ends. False when the device failed.
    bool fill() {
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, size_t(end_ - begin_));
            end_ -= begin_;
            begin_ = 0;
        }
        while (!eof_ && end_ <= kLineBytes) {
            const qint64 n = device_.read(buffer_.data() + end_, kBufferBytes - end_);
            if (n < 0) {
                return false;
            }
            eof_ = n == 0;
            end_ += qsizetype(n);
        }
        return true;
    }

    QIODevice& device_;
    std::vector<char> buffer_;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
    bool eof_ = false;
};

QString separatorName(QChar separator) {
    switch (separator.unicode()) {
    case u',':
        return QStringLiteral("comma");
    case u';':
        return QStringLiteral("semicolon");
    default:
        return QStringLiteral("tab");
    }
}

} // namespace

ListReadResult ReadListText(QIODevice& device, QChar separator, ListTableModel& table,
                            const QString& name, const ListReadProgress& progress,
                            const ListReadOptions& options) {
    ListReadResult result;
    auto stop = [&](ListReadOutcome outcome, qint64 line, const QString& why) {
        result.outcome = outcome;
        result.stoppedAtLine = line;
        result.message = QStringLiteral("Reading \"%1\" stopped at line %2: %3")
                             .arg(shown(name))
                             .arg(line)
                             .arg(why);
    };

    table.beginFill(options.storage);
    if (!device.isSequential()) {
        // Room for the whole file at once rather than growing line by line.
        const qint64 bytes = std::clamp<qint64>(device.size() - device.pos(), 0, kReserveLimit);
        table.reserve(bytes, bytes / 16);
    }
    // The form of the file's dates, from its first row; false when the reading ends there.
    auto firstRowRead = [&] {
        const QStringView date = table.cell(0, 1);
        if ((table.rowValues(0).has(ListTableModel::RowValues::Time) && !options.dateOrder) ||
            date.trimmed().isEmpty()) {
            return true;
        }
        DateFormChoice choice = ChooseDateForm(date, options.dateOrder);
        if (choice.outcome == DateFormChoice::Outcome::Ambiguous && progress.askDateOrder) {
            if (const std::optional<DateOrder> answer = progress.askDateOrder(choice)) {
                choice = ChooseDateForm(date, answer);
            }
        }
        if (choice.outcome == DateFormChoice::Outcome::Other) {
            table.useDateOrder(choice.order);
            result.dateNote = choice.note;
        }
        if (!options.datesRequired) {
            return true;
        }
        if (choice.outcome == DateFormChoice::Outcome::Ambiguous) {
            stop(ListReadOutcome::DateOrderUnknown, 1, choice.note);
            return false;
        }
        if (!table.rowValues(0).has(ListTableModel::RowValues::Time)) {
            // As graphing the list says it, at once rather than after the last row.
            const QString text = date.toString() + u' ' + table.cell(0, 2).toString();
            result.outcome = ListReadOutcome::UnreadableFirstRow;
            result.stoppedAtLine = 1;
            result.message =
                QStringLiteral("'%1' is not a valid date and time (row 1)").arg(text.trimmed());
            return false;
        }
        return true;
    };
    // Counts a row and lets the progress window follow; false when the user cancelled.
    auto rowAdded = [&] {
        ++result.rows;
        if (result.rows == 1 && !firstRowRead()) {
            return false;
        }
        if (progress.lineRead) {
            progress.lineRead(result.rows);
        }
        if (progress.cancelRequested != nullptr && *progress.cancelRequested) {
            result.outcome = ListReadOutcome::Cancelled;
            return false;
        }
        return true;
    };
    LineSource lines(device);
    QString line;
    qint64 lineNumber = 0;
    bool first = true;
    for (;;) {
        const char* bytes = nullptr;
        qsizetype size = 0;
        bool ended = false;
        const LineSource::Next got = lines.next(bytes, size, ended);
        if (got == LineSource::Next::End) {
            break;
        }
        if (got == LineSource::Next::Failed) {
            stop(ListReadOutcome::ReadFailed, lineNumber + 1, lines.errorString() + '.');
            break;
        }
        ++lineNumber;
        if (first) {
            if (size >= 3 && std::equal(bytes, bytes + 3, "\xEF\xBB\xBF")) {
                bytes += 3; // the UTF-8 byte order mark
                size -= 3;
            }
            // Where the decimal separator is a comma, comma-separated files separate their
            // fields with semicolons.
            if (separator == u',' && std::find(bytes, bytes + size, ';') != bytes + size) {
                separator = u';';
            }
            first = false;
        }
        if (ended || lines.atEnd()) {
            // The common line: whole, ASCII, short.
            const auto added = table.appendAsciiLine(bytes, size, char(separator.unicode() & 0x7F));
            if (added == ListTableModel::AsciiLine::Added) {
                if (!rowAdded()) {
                    break;
                }
                continue;
            }
        }
        decodeLine(bytes, size, line);
        // A line that did not end within the bytes read goes on beyond them.
        const bool tooLong =
            line.size() > ListTableModel::MaxLineLength || (!ended && !lines.atEnd());
        QStringView taken = QStringView(line).left(ListTableModel::MaxLineLength);
        if (!taken.isEmpty() && taken.back().isHighSurrogate() && tooLong) {
            taken.chop(1); // never half a character
        }

        if (table.filledRows() >= ListTableModel::MaxRows) {
            stop(ListReadOutcome::TooManyRows, lineNumber,
                 QStringLiteral("a list holds at most %1 rows.").arg(ListTableModel::MaxRows));
            break;
        }
        if (!table.appendLine(taken, separator)) {
            if (!taken.trimmed().isEmpty() || tooLong || !lines.onlyBlanksFollow()) {
                stop(ListReadOutcome::NoSeparator, lineNumber,
                     QStringLiteral("the line holds no %1, so it and the lines after it were "
                                    "not read.")
                         .arg(separatorName(separator)));
            }
            break;
        }
        if (tooLong) {
            ++result.rows;
            stop(ListReadOutcome::LineTooLong, lineNumber,
                 QStringLiteral("the line is longer than %1 characters. Its first %1 characters "
                                "were taken; the lines after it were not read.")
                     .arg(ListTableModel::MaxLineLength));
            break;
        }
        if (!rowAdded()) {
            break;
        }
    }
    table.endFill();
    return result;
}

ListReadResult ReadListFile(const QString& path, ListTableModel& table,
                            const ListReadProgress& progress, const ListReadOptions& options) {
    QFile file;
    QString reason;
    if (!OpenRegularFileForReading(file, path, &reason)) {
        ListReadResult result;
        result.outcome = ListReadOutcome::OpenFailed;
        result.message =
            QStringLiteral("The file \"%1\" could not be opened: %2.").arg(shown(path), reason);
        return result;
    }
    return ReadListText(file, ListSeparatorFor(path), table, path, progress, options);
}

} // namespace kor57
