#include "files/list_table.h"

#include "platform/file_from.h"
#include "platform/large_pages.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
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

// True when every byte is ASCII; eight at a time.
bool isAscii(const char* bytes, qsizetype size) {
    quint64 any = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word = 0;
        std::memcpy(&word, bytes + i, sizeof word);
        any |= word;
    }
    for (; i < size; ++i) {
        any |= static_cast<unsigned char>(bytes[i]);
    }
    return (any & 0x8080808080808080ull) == 0;
}

// Where the first LF or CR of the bytes is (size when there is none); sixteen at a time.
qsizetype findLineEnd(const char* bytes, qsizetype size) {
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const int ends =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (ends != 0) {
            return i + std::countr_zero(unsigned(ends));
        }
    }
#endif
    while (i < size && bytes[i] != '\n' && bytes[i] != '\r') {
        ++i;
    }
    return i;
}

// Where the next separator is from `from` on (size when there is none).
template <typename Char> int find(const Char* chars, int from, int size, Char separator) {
    while (from < size && chars[from] != separator) {
        ++from;
    }
    return from;
}

// Where the first separators of a line of bytes are, in `at`; false when a byte is not ASCII.
// Sixteen bytes at a time.
bool scanAscii(const char* bytes, int size, char separator, ListTableModel::Separators& at) {
    int i = 0;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi8(separator);
    int high = 0;
    auto scan = [&](const char* chunk, int from, unsigned valid) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk));
        high |= _mm_movemask_epi8(v) & int(valid);
        auto found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted))) & valid;
        for (; found != 0 && at.count < ListTableModel::FieldCount; found &= found - 1) {
            at.position[size_t(at.count++)] = from + std::countr_zero(found);
        }
    };
    for (; i + 16 <= size; i += 16) {
        scan(bytes + i, i, 0xFFFFu);
    }
    if (i < size && size >= 16) {
        // The last sixteen bytes, without those scanned already.
        const int start = size - 16;
        scan(bytes + start, start, 0xFFFFu & ~((1u << (i - start)) - 1));
    } else if (i < size) {
        alignas(16) char rest[16] = {};
        std::memcpy(rest, bytes + i, size_t(size - i));
        scan(rest, i, (1u << (size - i)) - 1);
    }
    return high == 0;
#else
    for (; i < size; ++i) {
        if (bytes[i] == separator && at.count < ListTableModel::FieldCount) {
            at.position[size_t(at.count++)] = i;
        }
    }
    return isAscii(bytes, size);
#endif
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
    return cell(index.row(), index.column());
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

QString ListTableModel::cell(int row, int column) const {
    if (column < 1 || column > FieldCount) {
        return {};
    }
    const Line line = lineOf(row);
    if (!line) {
        return {};
    }
    const Fields& fields = madeFields_;
    qsizetype begin = 0;
    for (int f = 0; f < column - 1; ++f) {
        begin += fields.length[size_t(f)] + 1;
    }
    const qsizetype length = fields.length[size_t(column - 1)];
    if (length == 0) {
        return {};
    }
    return line.chars != nullptr
               ? QString(reinterpret_cast<const QChar*>(line.chars) + begin, length)
               : QString::fromLatin1(line.bytes + begin, length);
}

bool ListTableModel::hasSecondLevel() const {
    return lineOf(0) && madeFields_.length[3] != 0;
}

void ListTableModel::beginFill(Storage storage) {
    beginResetModel();
    storage_ = storage;
    separator_ = u'\t';
    ahead_.reset();
    text_.reset();
    textSize_ = 0;
    textRoom_ = 0;
    shapes_ = {};
    blockStart_ = {};
    wide_ = {};
    wideText_.clear();
    previous_ = {};
    seam_ = std::numeric_limits<qint64>::max();
    seamBlock_ = 0;
    first_ = {};
    last_ = {};
    madeRow_ = -1;
    x_ = {};
    level_ = {};
    secondLevel_ = {};
    secondLevels_ = false;
    odd_ = {};
    usual_ = 0;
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
    // Room the rows may never fill costs address space only.
    rows = std::min<qint64>(rows, MaxRows);
    x_.reserve(size_t(rows));
    level_.reserve(size_t(rows));
    PreferLargePages(x_.data(), x_.capacity() * sizeof(double));
    PreferLargePages(level_.data(), level_.capacity() * sizeof(float));
    if (storage_ == Storage::TextAndValues) {
        // The lines' own bytes are fewer than the file's.
        if (characters > textRoom_) {
            growText(qsizetype(characters));
        }
        shapes_.reserve(size_t(rows));
        PreferLargePages(shapes_.data(), shapes_.capacity() * sizeof(Shape));
        blockStart_.reserve(size_t(rows / kBlockRows + 1));
    }
    if (rows >= kAheadRows && !ahead_) {
        ahead_ = std::make_unique<Ahead>();
        prepareAhead(qint64(x_.size()));
    }
}

void ListTableModel::prepareAhead(qint64 row) {
    Ahead& ahead = *ahead_;
    ahead.nextRow = row + kAheadRows;
    const auto until = size_t(row + 2 * kAheadRows);
    const auto ask = [&](std::size_t which, const void* begin, std::size_t room,
                         std::size_t wanted) {
        wanted = std::min(wanted, room);
        if (wanted > ahead.asked[which]) {
            ahead.pages.prepare(static_cast<const char*>(begin) + ahead.asked[which],
                                wanted - ahead.asked[which]);
            ahead.asked[which] = wanted;
        }
    };
    ask(2, x_.data(), x_.capacity() * sizeof(double), until * sizeof(double));
    ask(3, level_.data(), level_.capacity() * sizeof(float), until * sizeof(float));
    if (storage_ == Storage::TextAndValues) {
        ask(1, shapes_.data(), shapes_.capacity() * sizeof(Shape), until * sizeof(Shape));
        // The lines so far tell how many bytes the next will keep.
        const double perRow = row > 0 ? double(textSize_) / double(row) : 16.0;
        ask(0, text_.get(), size_t(textRoom_), size_t(perRow * double(until)) + 4096);
    }
}

void ListTableModel::growText(qsizetype room) {
    auto text = std::make_unique_for_overwrite<char[]>(size_t(room));
    PreferLargePages(text.get(), size_t(room));
    if (textSize_ > 0) {
        std::memcpy(text.get(), text_.get(), size_t(textSize_));
    }
    text_ = std::move(text);
    textRoom_ = room;
}

void ListTableModel::useDateOrder(std::optional<DateOrder> order) {
    dateOrder_ = order;
    timeReader_ = TableDateTimeReader(order);
    // The rows so far (a choice is made at the first row) are read again.
    for (size_t i = 0; i < x_.size(); ++i) {
        if (const Line line = lineOf(int(i))) {
            keepValues(i, readKept(line, timeReader_, levelReader_), madeFields_.length[3] != 0);
        }
    }
}

void ListTableModel::keepValues(size_t row, const RowValues& values, bool fourthField) {
    if (row == 0) {
        // Every value read, and the second level when the first row has one.
        usual_ = RowValues::Time | RowValues::Level | (fourthField ? RowValues::SecondLevel : 0);
    }
    if (!secondLevels_ && values.has(RowValues::SecondLevel)) {
        secondLevels_ = true;
        secondLevel_.reserve(std::max(x_.capacity(), x_.size() + 1));
        secondLevel_.assign(x_.size(), 0.0f);
    }
    if (row == x_.size()) {
        if (ahead_ && qint64(row) == ahead_->nextRow) {
            prepareAhead(qint64(row));
        }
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
    const auto odd = std::lower_bound(odd_.begin(), odd_.end(), row,
                                      [](const OddRow& o, size_t r) { return o.row < r; });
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

namespace {

// Bytes moved at a time when one list's rows are moved to another.
constexpr std::size_t kMoveStep = std::size_t(4) << 20;

// Appends the values of `from` to `to`, giving back the memory of each piece of `from` as soon as
// it is copied: the copy and the original are never held whole at once. `from` is empty after.
template <typename T> void moveAppend(std::vector<T>& to, std::vector<T>& from) {
    to.reserve(to.size() + from.size());
    constexpr std::size_t kStep = kMoveStep / sizeof(T);
    for (std::size_t i = 0; i < from.size(); i += kStep) {
        const std::size_t n = std::min(kStep, from.size() - i);
        to.insert(to.end(), from.begin() + std::ptrdiff_t(i), from.begin() + std::ptrdiff_t(i + n));
        ReleasePages(from.data() + i, n * sizeof(T));
    }
    std::vector<T>().swap(from);
}

} // namespace

void ListTableModel::appendRowsOf(ListTableModel& other) {
    const size_t count = other.x_.size();
    if (count == 0) {
        return;
    }
    const size_t at = x_.size();
    if (storage_ == Storage::TextAndValues &&
        (other.storage_ != Storage::TextAndValues || other.seam_ < other.filledRows() ||
         (blockOf(qint64(at)).first != qint64(at) && seam_ < qint64(at)))) {
        // Lines this list cannot take as they are kept there (a second seam): kept again.
        for (size_t i = 0; i < count; ++i) {
            const Line line = other.lineOf(int(i));
            if (line.bytes != nullptr) {
                keepBytes(line.bytes, line.size);
            } else {
                keepChars(QStringView(line.chars, line.size));
            }
            keepValues(x_.size(), other.rowValues(int(i)), other.madeFields_.length[3] != 0);
        }
        madeRow_ = -1;
        return;
    }
    if (at == 0) {
        usual_ = other.usual_;
        secondLevels_ = other.secondLevels_;
    }
    if (other.usual_ == usual_ && other.secondLevels_ == secondLevels_) {
        for (const OddRow& odd : other.odd_) {
            odd_.push_back({quint32(odd.row + at), odd.readable});
        }
        moveAppend(x_, other.x_);
        moveAppend(level_, other.level_);
        moveAppend(secondLevel_, other.secondLevel_);
    } else {
        // Told apart from the usual flags of this list, and with a second level column when
        // either list has one.
        for (size_t i = 0; i < count; ++i) {
            keepValues(x_.size(), other.rowValues(int(i)), false);
        }
    }
    if (storage_ == Storage::ValuesOnly) {
        if (at == 0) {
            first_ = other.first_;
            last_ = other.last_;
        } else {
            last_ = count == 1 ? other.first_ : other.last_;
        }
    } else {
        // The other's blocks begin at its first row: here, when that is within a block, the
        // rows from it on are in blocks of their own.
        if (blockOf(qint64(at)).first != qint64(at)) {
            seam_ = qint64(at);
            seamBlock_ = blockStart_.size();
        }
        if (textSize_ + other.textSize_ > textRoom_) {
            growText(textSize_ + other.textSize_);
        }
        for (qsizetype done = 0; done < other.textSize_; done += qsizetype(kMoveStep)) {
            const auto n = std::min(other.textSize_ - done, qsizetype(kMoveStep));
            std::memcpy(text_.get() + textSize_ + done, other.text_.get() + done, size_t(n));
            ReleasePages(other.text_.get() + done, size_t(n));
        }
        for (const quint64 start : other.blockStart_) {
            blockStart_.push_back(start + quint64(textSize_));
        }
        textSize_ += other.textSize_;
        moveAppend(shapes_, other.shapes_);
        for (const WideLine& wide : other.wide_) {
            wide_.push_back(
                {quint32(wide.row + at), quint32(wide.offset + wideText_.size()), wide.size});
        }
        wideText_ += other.wideText_;
        previous_ = other.previous_;
    }
    madeRow_ = -1;
    other.beginFill(other.storage_); // what is left of it is the memory given back above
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

namespace {

// How many bytes two lines share at their start.
int sharedStart(const char* a, int aSize, const char* b, int bSize) {
    const int n = std::min(aSize, bSize);
    int i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const unsigned differ = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(va, vb))) & 0xFFFFu;
        if (differ != 0) {
            return i + std::countr_zero(differ);
        }
    }
#endif
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

} // namespace

void ListTableModel::keepBytes(const char* bytes, qsizetype size) {
    const auto row = qint64(x_.size()); // the row being added
    if (storage_ == Storage::ValuesOnly) {
        (row == 0 ? first_ : last_).setBytes(bytes, size);
        return;
    }
    int shared = 0;
    if (blockOf(row).first == row) {
        blockStart_.push_back(quint64(textSize_));
    } else if (!previous_.wide) {
        shared = sharedStart(previous_.bytes.data(), previous_.size, bytes, int(size));
    }
    const qsizetype own = size - shared;
    if (textSize_ + own > textRoom_) {
        growText(std::max(textSize_ + own, textRoom_ + textRoom_ / 2 + 4096));
    }
    std::memcpy(text_.get() + textSize_, bytes + shared, size_t(own));
    textSize_ += own;
    shapes_.push_back({quint8(shared), quint8(own)});
    previous_.setBytes(bytes, size);
}

void ListTableModel::keepChars(QStringView chars) {
    const auto row = qint64(x_.size());
    if (storage_ == Storage::ValuesOnly) {
        (row == 0 ? first_ : last_).setChars(chars);
        return;
    }
    if (blockOf(row).first == row) {
        blockStart_.push_back(quint64(textSize_));
    }
    wide_.push_back({quint32(row), quint32(wideText_.size()), quint8(chars.size())});
    wideText_.append(chars);
    shapes_.push_back({});
    previous_.wide = true; // the next line shares nothing
}

ListTableModel::Line ListTableModel::lineOf(int row) const {
    if (row < 0 || qint64(row) >= filledRows()) {
        return {};
    }
    const auto r = qint64(row);
    if (r == madeRow_) {
        return made_.line();
    }
    if (storage_ == Storage::ValuesOnly) {
        // The first row, then the last.
        const WholeLine* whole = r == 0 ? &first_ : r == filledRows() - 1 ? &last_ : nullptr;
        if (whole == nullptr) {
            return {};
        }
        made_ = *whole;
    } else if (shapes_[size_t(r)].own == 0 && shapes_[size_t(r)].shared == 0) {
        // Every ASCII row has a separator, so this line is kept whole, as UTF-16.
        const auto wide =
            std::lower_bound(wide_.begin(), wide_.end(), r,
                             [](const WideLine& w, qint64 value) { return qint64(w.row) < value; });
        if (wide == wide_.end() || qint64(wide->row) != r) {
            return {};
        }
        made_.setChars(QStringView(wideText_).sliced(wide->offset, wide->size));
    } else {
        // From the line made last when it is the row before in the same block, or else from the
        // block's first line.
        const Block block = blockOf(r);
        qint64 from = block.first;
        quint64 at = blockStart_[block.index];
        if (madeRow_ >= from && madeRow_ < r && !made_.wide) {
            from = madeRow_ + 1;
            at = madeNext_;
        } else {
            made_.size = 0;
            made_.wide = false;
        }
        for (qint64 i = from; i <= r; ++i) {
            const Shape shape = shapes_[size_t(i)];
            if (shape.own == 0 && shape.shared == 0) {
                made_.size = 0; // a wide line: the next shares nothing
                continue;
            }
            std::memcpy(made_.bytes.data() + shape.shared, text_.get() + at, shape.own);
            made_.size = shape.shared + shape.own;
            made_.wide = false;
            at += shape.own;
        }
        madeNext_ = at;
    }
    madeRow_ = r;
    const Line line = made_.line();
    madeFields_ = fieldsOf(line);
    return line;
}

ListTableModel::Fields ListTableModel::fieldsOf(const Line& line) const {
    Fields fields;
    if (line.chars != nullptr) {
        split(line.chars, line.size, separator_, fields);
    } else if (line.bytes != nullptr) {
        split(line.bytes, line.size, char(separator_), fields);
    }
    return fields;
}

void ListTableModel::addRow(const RowValues& values, bool fourthField) {
    if (storage_ == Storage::ValuesOnly) {
        madeRow_ = -1; // the last row's line is another's now
    }
    keepValues(x_.size(), values, fourthField);
}

template <typename Char>
bool ListTableModel::split(const Char* chars, int size, Char separator, Fields& row) const {
    Separators at;
    for (int i = find(chars, 0, size, separator); i < size && at.count < FieldCount;
         i = find(chars, i + 1, size, separator)) {
        at.position[size_t(at.count++)] = i;
    }
    return splitAt(at, chars, size, separator, row);
}

template <typename Char>
bool ListTableModel::splitAt(const Separators& at, const Char* chars, int size, Char separator,
                             Fields& row) const {
    // Field f runs from begin[f] to the next separator, or to the end of the line for the
    // last field; a line ending in a separator has no field after it.
    if (at.count == 0) {
        return false;
    }
    std::array<int, FieldCount> begin{};
    int fields = 0;
    int from = 0;
    for (; fields < at.count; ++fields) {
        begin[size_t(fields)] = from;
        row.length[size_t(fields)] = quint8(at.position[size_t(fields)] - from);
        from = at.position[size_t(fields)] + 1;
    }
    if (fields < FieldCount && from < size) {
        begin[size_t(fields)] = from;
        row.length[size_t(fields)] = quint8(size - from);
        ++fields;
    }
    if (decimalComma_ && separator == Char(',')) {
        joinDecimalCommas(begin, row, fields, chars);
    }
    return true;
}

bool ListTableModel::appendLine(QStringView line, QChar separator) {
    line = line.first(std::min(line.size(), MaxLineLength));
    if (filledRows() >= MaxRows) {
        return false;
    }
    Fields fields;
    if (!split(line.utf16(), int(line.size()), char16_t(separator.unicode()), fields)) {
        return false;
    }
    const RowValues values = readValues(fields, line.utf16(), timeReader_, levelReader_);
    separator_ = char16_t(separator.unicode());
    keepChars(line);
    addRow(values, fields.length[3] != 0);
    return true;
}

ListTableModel::AsciiLine ListTableModel::appendAsciiLine(const char* bytes, qsizetype size,
                                                          char separator) {
    if (size > MaxLineLength || filledRows() >= MaxRows) {
        return AsciiLine::NotAscii;
    }
    // One pass over the bytes finds the separators and tells whether they are all ASCII.
    Separators at;
    if (!scanAscii(bytes, int(size), separator, at)) {
        return AsciiLine::NotAscii;
    }
    Fields fields;
    if (!splitAt(at, bytes, int(size), separator, fields)) {
        return AsciiLine::NoSeparator;
    }
    const RowValues values = readValues(fields, bytes, timeReader_, levelReader_);
    separator_ = char16_t(static_cast<unsigned char>(separator));
    keepBytes(bytes, size);
    addRow(values, fields.length[3] != 0);
    return AsciiLine::Added;
}

namespace {

// At least one digit and nothing else: the decimals of a level.
template <typename Char> bool decimalsPart(const Char* at, const Char* end) {
    if (at == end) {
        return false;
    }
    for (; at != end; ++at) {
        if (*at < Char('0') || *at > Char('9')) {
            return false;
        }
    }
    return true;
}

// Blanks, an optional minus sign and at least one digit: the whole part of a level.
template <typename Char> bool wholePart(const Char* at, const Char* end) {
    while (at != end && (*at == Char(' ') || *at == Char('\t'))) {
        ++at;
    }
    at += (at != end && *at == Char('-')) ? 1 : 0;
    return decimalsPart(at, end);
}

} // namespace

template <typename Char>
void ListTableModel::joinDecimalCommas(const std::array<int, FieldCount>& begin, Fields& row,
                                       int fields, const Char* text) {
    int to = 2;
    for (int f = 2; f < fields; ++f, ++to) {
        const auto b = size_t(f);
        int length = row.length[b];
        if (f + 1 < fields) {
            const Char* whole = text + begin[b];
            const Char* decimals = text + begin[b + 1];
            if (wholePart(whole, whole + row.length[b]) &&
                decimalsPart(decimals, decimals + row.length[b + 1])) {
                length = begin[b + 1] + row.length[b + 1] - begin[b];
                ++f;
            }
        }
        // Each field still begins one character after the one before ends.
        row.length[size_t(to)] = quint8(length);
    }
    for (; to < fields; ++to) {
        row.length[size_t(to)] = 0;
    }
}

namespace {

QStringView cellView(const char16_t* begin, qsizetype size) {
    return QStringView(begin, size);
}
QLatin1StringView cellView(const char* begin, qsizetype size) {
    return QLatin1StringView(begin, size);
}

} // namespace

template <typename Char>
ListTableModel::RowValues ListTableModel::readValues(const Fields& fields, const Char* line,
                                                     TableDateTimeReader& times,
                                                     const TableLevelReader& levels) {
    const auto& length = fields.length;
    const qsizetype time = length[0] + 1;
    const qsizetype level = time + length[1] + 1;
    const qsizetype second = level + length[2] + 1;
    RowValues v;
    if (const std::optional<DateTime> x =
            times.read(cellView(line, length[0]), cellView(line + time, length[1]))) {
        v.x = *x;
        v.readable |= RowValues::Time;
    }
    if (const std::optional<float> read = levels.read(cellView(line + level, length[2]))) {
        v.level[0] = *read;
        v.readable |= RowValues::Level;
    }
    if (length[3] != 0) {
        if (const std::optional<float> read = levels.read(cellView(line + second, length[3]))) {
            v.level[1] = *read;
            v.readable |= RowValues::SecondLevel;
        }
    }
    return v;
}

ListTableModel::RowValues ListTableModel::readKept(const Line& line, TableDateTimeReader& times,
                                                   const TableLevelReader& levels) const {
    const Fields fields = fieldsOf(line);
    if (line.chars != nullptr) {
        return readValues(fields, line.chars, times, levels);
    }
    return readValues(fields, line.bytes, times, levels);
}

ListTableModel::RowValues ListTableModel::ReadRowValues(const ListTableModel& table, int row,
                                                        TableDateTimeReader& times,
                                                        const TableLevelReader& levels) {
    if (table.storage_ == Storage::ValuesOnly) {
        return table.rowValues(row); // the text to read them again is not kept
    }
    const Line line = table.lineOf(row);
    return line ? table.readKept(line, times, levels) : RowValues();
}

void ListTableModel::endFill() {
    ahead_.reset();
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

    explicit LineSource(QIODevice& device)
        : device_(device), buffer_(size_t(kBufferBytes)), start_(device.pos()) {}

    // Where in the device the next line begins.
    qint64 offset() const { return start_ + read_ - (end_ - begin_); }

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
        const qsizetype i = findLineEnd(line, limit);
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
            read_ += n;
        }
        return true;
    }

    QIODevice& device_;
    std::vector<char> buffer_;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
    bool eof_ = false;
    qint64 start_ = 0; // the device's position when the reading began
    qint64 read_ = 0;  // bytes read from the device since
};

// The rows of a file from a line's start to its end, read on a thread of their own while the
// rows before are read as usual. They are taken only when every line was an ASCII row (or
// blank lines ended the file) and the reading before reaches that line; anything else (a line
// that is not ASCII, too long, without a separator, a failed read) is left to the usual
// reading, which then goes on from that line as if the second half had never been read.
// Kept on cache lines of its own: the two threads would otherwise slow each other down.
class alignas(64) SecondHalf {
public:
    // Starts reading when the device is a file with at least `least` bytes after `from` and a
    // line start near the middle of them; nothing otherwise.
    static std::unique_ptr<SecondHalf> Start(QIODevice& device, qint64 from, qint64 least,
                                             ListTableModel::Storage storage, char separator,
                                             std::optional<DateOrder> order) {
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        if (file == nullptr || device.isSequential() || device.size() - from < least ||
            std::thread::hardware_concurrency() < 2) {
            return {};
        }
        const qint64 size = device.size();
        const qint64 middle = from + (size - from) / 2;
        // The line start after the middle: a line end within the next few lines.
        char bytes[4 * kLineBytes];
        const qint64 n = FileFrom::ReadAt(*file, bytes, sizeof bytes, middle);
        const char* const lf = n > 0 ? std::find(bytes, bytes + n, '\n') : bytes + 0;
        if (n <= 0 || lf == bytes + n || middle + (lf - bytes) + 1 >= size) {
            return {}; // no LF near the middle (CR alone ends the lines), or only the last line
        }
        auto half = std::unique_ptr<SecondHalf>(new SecondHalf(middle + (lf - bytes) + 1));
        try {
            half->thread_ = std::thread([h = half.get(), file, size, storage, separator, order] {
                h->read(*file, size, storage, separator, order);
            });
        } catch (const std::system_error&) {
            return {}; // no thread to be had: the whole file is read as usual
        }
        return half;
    }

    ~SecondHalf() {
        if (thread_.joinable()) {
            stop_.store(true, std::memory_order_relaxed);
            thread_.join();
        }
    }

    // Where its first line begins.
    qint64 from() const { return from_; }

    enum class Taken { All, Cancelled, None };
    // Waits for the reading to end, telling `progress` of each row read as the rows before
    // were, and adds the rows to the table when they can be taken (Taken::All). When the user
    // cancels before the reading has ended, it stops at once and its rows are dropped: the
    // table keeps the rows before them (Taken::Cancelled).
    Taken addTo(ListTableModel& table, const ListReadProgress& progress) {
        const qint64 before = table.filledRows();
        qint64 told = 0;
        const auto cancelled = [&] {
            return progress.cancelRequested != nullptr && *progress.cancelRequested;
        };
        const auto tell = [&](qint64 read) {
            for (; told < read && progress.lineRead && !cancelled(); ++told) {
                progress.lineRead(before + told + 1);
            }
        };
        bool done = false;
        while (!done && !cancelled()) {
            {
                std::unique_lock lock(mutex_);
                done =
                    ended_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
            }
            tell(rowsRead_.load(std::memory_order_relaxed));
        }
        if (!done) {
            stop_.store(true, std::memory_order_relaxed);
            thread_.join();
            return Taken::Cancelled;
        }
        thread_.join();
        if (!whole_ || table.filledRows() + rows_.filledRows() > ListTableModel::MaxRows) {
            return Taken::None;
        }
        table.appendRowsOf(rows_);
        tell(rows_.filledRows());
        return Taken::All;
    }

private:
    explicit SecondHalf(qint64 from) : from_(from) {}

    void read(const QFileDevice& file, qint64 size, ListTableModel::Storage storage, char separator,
              std::optional<DateOrder> order) {
        try {
            rows_.beginFill(storage);
            rows_.useDateOrder(order);
            const qint64 bytes = std::min(size - from_, kReserveLimit);
            rows_.reserve(bytes, bytes / 16);
            readLines(file, separator);
        } catch (const std::bad_alloc&) {
            whole_ = false; // left to the usual reading, which says what it can
        }
        rowsRead_.store(rows_.filledRows(), std::memory_order_relaxed);
        const std::lock_guard lock(mutex_);
        done_ = true;
        ended_.notify_one();
    }

    void readLines(const QFileDevice& file, char separator) {
        FileFrom device(file, from_);
        LineSource lines(device);
        for (qint64 n = 1;; ++n) {
            if (n % 4096 == 0) {
                rowsRead_.store(rows_.filledRows(), std::memory_order_relaxed);
                if (stop_.load(std::memory_order_relaxed)) {
                    return;
                }
            }
            const char* bytes = nullptr;
            qsizetype size = 0;
            bool ended = false;
            const LineSource::Next got = lines.next(bytes, size, ended);
            if (got != LineSource::Next::Line) {
                whole_ = got == LineSource::Next::End;
                return;
            }
            if (!ended && !lines.atEnd()) {
                return;
            }
            switch (rows_.appendAsciiLine(bytes, size, separator)) {
            case ListTableModel::AsciiLine::Added:
                continue;
            case ListTableModel::AsciiLine::NoSeparator:
                // A blank line with nothing but blanks after it ends the file quietly.
                whole_ =
                    QLatin1StringView(bytes, size).trimmed().isEmpty() && lines.onlyBlanksFollow();
                return;
            case ListTableModel::AsciiLine::NotAscii:
                return;
            }
        }
    }

    const qint64 from_;
    alignas(64) ListTableModel rows_;
    bool whole_ = false; // every line read into rows_, to the end of the file
    std::thread thread_;
    // Shared with the reading thread.
    alignas(64) std::atomic<bool> stop_{false};
    std::atomic<qint64> rowsRead_{0};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false; // under mutex_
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
        const QString date = table.cell(0, 1);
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
            const QString text = date + u' ' + table.cell(0, 2);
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
    // A long file: its second half is read on another thread.
    std::unique_ptr<SecondHalf> half;
    bool halfConsidered = false;
    for (;;) {
        if (!halfConsidered && result.rows > 0) {
            // The first row has settled the separator and the form of the dates.
            halfConsidered = true;
            half = SecondHalf::Start(device, lines.offset(), options.halvesFrom, options.storage,
                                     char(separator.unicode() & 0x7F), table.dateOrder());
        }
        if (half && lines.offset() == half->from()) {
            const SecondHalf::Taken taken = half->addTo(table, progress);
            if (taken != SecondHalf::Taken::None) {
                result.rows = table.filledRows();
                if (taken == SecondHalf::Taken::Cancelled) {
                    result.outcome = ListReadOutcome::Cancelled;
                }
                break;
            }
            half.reset(); // the lines from here on are read as usual
        }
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
    half.reset();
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
