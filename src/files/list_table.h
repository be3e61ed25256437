#pragma once

#include "files/date_forms.h"
#include "files/table_cells.h"
#include "platform/pages_ahead.h"

#include <QAbstractTableModel>
#include <QIODevice>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace kor57 {

// The table of a list window: the lines of a tab- or comma-separated text file of one data
// set, one row per line. Column 0 ("No") holds the row number; columns 1 to 6 hold the line's
// fields as they stand in the file: date, time, level and, for files with a second level
// column, the second level. The header reads "No", "Date", "Time", "Value", and "SPL" and "Leq"
// over columns 3 and 4 when the first row has a fourth field.
//
// The lines are kept as the file's bytes, each line without the bytes it shares at its start with
// the line before (lines of a log differ little from one to the next: mostly in the time and the
// level), so that a list of ten million lines takes less memory than the file; lines that are
// not ASCII are kept whole, as UTF-16. A cell is made into text only when it is shown. The rows'
// times and levels are read once, as they are added, and kept beside. Rows appended while the
// table is being filled stay out of sight of the views until the filling ends, so a view draws
// the whole list once.
class ListTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 7; // "No" and six fields
    static constexpr int FieldCount = ColumnCount - 1;
    // A line is read up to this many characters.
    static constexpr qsizetype MaxLineLength = 179;
    // The most rows a list holds.
    static constexpr qint64 MaxRows = 20'000'000;

    explicit ListTableModel(QObject* parent = nullptr);

    // --- QAbstractTableModel ------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The rows the views see (all rows once the filling has ended).
    int rows() const { return published_; }
    // The text of a field: row counted from 0, column 1..6. Empty outside the table.
    QString cell(int row, int column) const;
    // What a graph of the table reads from a row: its time (the date and time cells) and its
    // levels (columns 3 and 4). They are read as the row is added, with the number format of
    // the locale that was current when the filling began, so that graphing a long list costs
    // little more than building its points.
    struct RowValues {
        enum : quint8 { Time = 1, Level = 2, SecondLevel = 4 };
        double x = 0.0;
        std::array<float, 2> level{};
        quint8 readable = 0; // which of the above could be read
        bool has(quint8 what) const { return (readable & what) != 0; }
    };
    // The values of a row (counted from 0); nothing readable outside the table.
    RowValues rowValues(int row) const {
        if (row < 0 || qint64(row) >= filledRows()) {
            return {};
        }
        const auto i = size_t(row);
        return {x_[i], {level_[i], secondLevel_.empty() ? 0.0f : secondLevel_[i]}, readableOf(i)};
    }
    // The locale the values were read with.
    const QLocale& valuesLocale() const { return levelReader_.locale(); }
    // The day/month order the dates were read in; nothing for the locale's short date form.
    std::optional<DateOrder> dateOrder() const { return dateOrder_; }
    // Reads the dates of the rows from here on in that order, and those of the rows so far
    // again (for the first rows of a filling: a choice made from the file's first date).
    void useDateOrder(std::optional<DateOrder> order);
    // Reads the values of a row from its cells.
    static RowValues ReadRowValues(const ListTableModel& table, int row, TableDateTimeReader& times,
                                   const TableLevelReader& levels);

    // True when the first row has a fourth field (column 4): the file holds a second level.
    bool hasSecondLevel() const;

    // --- filling ------------------------------------------------------------------------------
    // What a filling keeps of each row: its text and values (a list to show), or its values
    // alone and the text of the first and the last row only (a list read to be graphed: a
    // tenth of the memory). Rows between have no cells.
    enum class Storage { TextAndValues, ValuesOnly };
    // Starts a new filling; rows appended are published by endFill().
    void beginFill(Storage storage = Storage::TextAndValues);
    Storage storage() const { return storage_; }
    // Makes room for about this many characters and rows.
    void reserve(qint64 characters, qint64 rows);
    // Splits a line (at most MaxLineLength characters) into the next row: for each of the six
    // field columns in turn, the text before the next separator goes into the column and
    // reading goes on after it; without a further separator the rest of the line, when there
    // is any, is the last field. Fields beyond column 6 are ignored. Returns false (and adds
    // nothing) for a line without separator, or when the table is full.
    bool appendLine(QStringView line, QChar separator);
    // The same for a line of at most MaxLineLength bytes, read straight from the file: when
    // every byte is ASCII the line is added (or refused for want of a separator) in one pass.
    enum class AsciiLine { Added, NoSeparator, NotAscii };
    AsciiLine appendAsciiLine(const char* bytes, qsizetype size, char separator);
    // Publishes the rows appended and relabels the header for a second level column.
    void endFill();
    // Rows appended so far, published or not.
    qint64 filledRows() const { return qint64(x_.size()); }

    // The values of a list filled with ValuesOnly, taken out of it (the table is empty after):
    // every row's time and level, every row's second level (none when no row has one), and
    // the rows whose readable flags are not `usual`, in rising order. A row's time, level or
    // second level that did not read holds 0.
    struct OddRow {
        quint32 row = 0;
        quint8 readable = 0;
    };
    struct TakenValues {
        std::vector<double> x;
        std::vector<float> level;
        std::vector<float> secondLevel;
        std::vector<OddRow> odd;
        quint8 usual = 0;
    };
    TakenValues takeValues();
    // Moves the rows of another filling of the same storage after these (the rest of a file,
    // read apart), as if they had been appended here; `other` may be left empty.
    void appendRowsOf(ListTableModel& other);

    // Where the first separators of a line are (at most FieldCount of them), as the reader of
    // a line's bytes finds them.
    struct Separators {
        std::array<int, FieldCount> position{};
        int count = 0;
    };

private:
    // The lengths of a line's fields, each of which begins one character after the one before
    // ends.
    struct Fields {
        std::array<quint8, FieldCount> length{};
    };
    // A row's line: ASCII bytes, or UTF-16 for a line that is not ASCII (exactly one is set).
    struct Line {
        const char* bytes = nullptr;
        const char16_t* chars = nullptr;
        int size = 0;
        explicit operator bool() const { return bytes != nullptr || chars != nullptr; }
    };
    // How a row's line is kept: the first `shared` bytes are those of the line before (an ASCII
    // line of the same block), the next `own` bytes follow in text_ those of the row before.
    // A line that is not ASCII has neither (its text is in wideText_), and a line after it
    // shares nothing.
    struct Shape {
        quint8 shared = 0;
        quint8 own = 0;
    };
    // Rows are kept in blocks whose first line is whole: a line is made again from at most
    // this many. The blocks are of kBlockRows rows from the first row, and from the seam on
    // (the first row of a second half added by appendRowsOf) again from the seam.
    static constexpr qint64 kBlockRows = 16;
    struct Block {
        qint64 first = 0; // its first row
        size_t index = 0; // in blockStart_
    };
    Block blockOf(qint64 row) const {
        if (row < seam_) {
            return {row - row % kBlockRows, size_t(row / kBlockRows)};
        }
        const qint64 after = row - seam_;
        return {row - after % kBlockRows, seamBlock_ + size_t(after / kBlockRows)};
    }
    struct WideLine {
        quint32 row = 0;
        quint32 offset = 0; // in wideText_
        quint8 size = 0;
    };
    // A line kept whole: the first and the last row of a ValuesOnly list, the line a row was
    // last made into.
    struct WholeLine {
        std::array<char, MaxLineLength> bytes{};
        int size = 0;
        bool wide = false;
        QString chars; // the line when it is wide
        Line line() const {
            Line l;
            l.size = wide ? int(chars.size()) : size;
            if (wide) {
                l.chars = reinterpret_cast<const char16_t*>(chars.constData());
            } else {
                l.bytes = bytes.data();
            }
            return l;
        }
        void setBytes(const char* from, qsizetype n) {
            std::memcpy(bytes.data(), from, size_t(n));
            size = int(n);
            wide = false;
        }
        void setChars(QStringView from) {
            chars = from.toString();
            wide = true;
        }
    };

    // The line of a row (counted from 0); nothing outside the table or for a row whose text is
    // not kept. Valid until the next call.
    Line lineOf(int row) const;
    // Splits a line into its fields as the filling split it.
    Fields fieldsOf(const Line& line) const;
    // Splits a line into `fields`; false without a separator. Levels split at a decimal comma
    // are joined back (see joinDecimalCommas).
    template <typename Char>
    bool split(const Char* chars, int size, Char separator, Fields& fields) const;
    // The same with the separators found.
    template <typename Char>
    bool splitAt(const Separators& at, const Char* chars, int size, Char separator,
                 Fields& fields) const;
    // In a locale whose decimal separator is a comma, a comma-separated line splits its levels
    // at their decimal commas ("65,3" comes as "65" and "3"): the level fields (from the third
    // of `fields` on) are joined back where a whole number is followed by a field of digits.
    // `text` is the line, `begin` where each field begins in it.
    template <typename Char>
    static void joinDecimalCommas(const std::array<int, FieldCount>& begin, Fields& row, int fields,
                                  const Char* text);
    // Reads the values of a row from its line (UTF-16, or the bytes of an ASCII line).
    template <typename Char>
    static RowValues readValues(const Fields& fields, const Char* line, TableDateTimeReader& times,
                                const TableLevelReader& levels);
    // The same for a kept line.
    RowValues readKept(const Line& line, TableDateTimeReader& times,
                       const TableLevelReader& levels) const;
    // Moves the lines' own bytes into room of this many bytes.
    void growText(qsizetype room);
    // Keeps the line of the next row.
    void keepBytes(const char* bytes, qsizetype size);
    void keepChars(QStringView chars);
    // Adds the values of the row whose line was kept last.
    void addRow(const RowValues& values, bool fourthField);

    Storage storage_ = Storage::TextAndValues;
    char16_t separator_ = u'\t'; // of the filling
    // TextAndValues: the lines.
    // The own bytes of the ASCII lines: the first textSize_ of textRoom_ (room that is not yet
    // written is not even cleared).
    std::unique_ptr<char[]> text_;
    qsizetype textSize_ = 0;
    qsizetype textRoom_ = 0;
    std::vector<Shape> shapes_;       // one per row
    std::vector<quint64> blockStart_; // where each block's own bytes begin in text_
    std::vector<WideLine> wide_;      // the rows whose lines are not ASCII, in rising order
    QString wideText_;
    WholeLine previous_;                               // the line of the last row, when it is ASCII
    qint64 seam_ = std::numeric_limits<qint64>::max(); // see blockOf
    size_t seamBlock_ = 0;
    // ValuesOnly: the lines of the first and the last row.
    WholeLine first_;
    WholeLine last_;
    // The line made last, with where the own bytes of the row after it begin: a view asks for
    // the cells of a row one after another, and walks the rows in order.
    mutable WholeLine made_;
    mutable qint64 madeRow_ = -1;
    mutable quint64 madeNext_ = 0;
    mutable Fields madeFields_;

    // The values of every row. The flags of most rows are alike (every value read), so only
    // the rows whose flags differ from usual_ are listed; a one-level file has no second
    // levels, so their column is made only when a row has one.
    std::vector<double> x_;
    std::vector<float> level_;
    std::vector<float> secondLevel_;
    bool secondLevels_ = false; // secondLevel_ holds one per row
    std::vector<OddRow> odd_;
    quint8 usual_ = 0;
    quint8 readableOf(size_t row) const {
        const auto at = std::lower_bound(odd_.begin(), odd_.end(), row,
                                         [](const OddRow& o, size_t r) { return o.row < r; });
        return at != odd_.end() && at->row == row ? at->readable : usual_;
    }
    // Keeps the values of a row: the next row, or one kept before.
    void keepValues(size_t row, const RowValues& values, bool fourthField);
    // Asks for the memory of the rows after `row` to be made ready while a long filling goes
    // on (see PagesAhead); from reserve() until endFill().
    void prepareAhead(qint64 row);
    // A filling of at least this many rows has its memory made ready this many rows ahead.
    static constexpr qint64 kAheadRows = qint64(1) << 18;
    struct Ahead {
        PagesAhead pages;
        qint64 nextRow = 0; // the row at which to ask again
        // How far each block of room was asked for, in bytes: text_, shapes_, x_, level_.
        std::array<std::size_t, 4> asked{};
    };
    std::unique_ptr<Ahead> ahead_;
    std::optional<DateOrder> dateOrder_;
    TableDateTimeReader timeReader_;
    TableLevelReader levelReader_;
    int published_ = 0;
    bool secondLevelHeader_ = false;
    bool decimalComma_ = false; // the locale of the filling writes levels with a decimal comma
};

// --- reading a text file ------------------------------------------------------------------------

// The field separator of a list file: a comma for .csv, a tab for anything else (.txt). A
// comma-separated file whose first line holds a semicolon is read with semicolons (as it is
// written where the decimal separator is a comma).
QChar ListSeparatorFor(const QString& path);

enum class ListReadOutcome {
    Complete,    // to the end of the file, or to an empty last line
    Cancelled,   // stopped by the user; the rows read so far stay
    LineTooLong, // a line of more than 179 characters: its first 179 characters are the last row
    NoSeparator, // a line without separator, with more text after it: the rows before it stay
    TooManyRows, // the list is full (MaxRows)
    OpenFailed,  // the file could not be opened, or is no regular file: nothing was read
    ReadFailed,  // the file could not be read to its end: the rows read so far stay
    UnreadableFirstRow, // dates required, and the first row's date and time do not read
    DateOrderUnknown,   // dates required, and the first date reads day first and month first
};

struct ListReadResult {
    ListReadOutcome outcome = ListReadOutcome::Complete;
    qint64 rows = 0;
    // For every outcome but Complete and Cancelled: the line (from 1) at which reading
    // stopped, and a message for the user naming the file, the line and the reason.
    qint64 stoppedAtLine = 0;
    QString message;
    // When the dates were read in another form than the locale's: which, and why.
    QString dateNote;
};

// Lets a progress window follow the reading and stop it; both are consulted after each line.
struct ListReadProgress {
    std::function<void(qint64 rowsRead)> lineRead;
    const bool* cancelRequested = nullptr;
    // Asked when the first date of the file is not in the locale's form and reads both day
    // first and month first; the answer (nothing: neither) is the order the dates are read in.
    std::function<std::optional<DateOrder>(const DateFormChoice& choice)> askDateOrder;
};

// How a list is read.
struct ListReadOptions {
    ListTableModel::Storage storage = ListTableModel::Storage::TextAndValues;
    // The day/month order of the file's dates, when the user said it.
    std::optional<DateOrder> dateOrder;
    // The list is read to be graphed: a first row without a readable date and time ends the
    // reading there (UnreadableFirstRow), and so does a first date of an unknown day/month
    // order that nobody answered (DateOrderUnknown).
    bool datesRequired = false;
    // A file with at least this many bytes after its first line has the second half of them
    // read on a thread of its own.
    qint64 halvesFrom = 4 * 1024 * 1024;
};

// Reads the lines of a text file into the table, one row per line, until the end of the
// file, a line without separator, or a line longer than 179 characters (which is cut to 179
// and ends the reading). Line ends may be CR LF, LF or a CR alone; text is UTF-8 (a line that
// is not is read as Latin-1). A comma separator becomes a semicolon for a file whose first line
// holds one. `name` names the file in messages. The table is filled between beginFill() and
// endFill().
//
// When the first row's date does not read in the locale's short date form, the other forms
// of ChooseDateForm are tried and the one that reads it is used for every row (dateNote says
// which); when it reads both day first and month first, askDateOrder decides.
ListReadResult ReadListText(QIODevice& device, QChar separator, ListTableModel& table,
                            const QString& name, const ListReadProgress& progress = {},
                            const ListReadOptions& options = {});
// The same for a file, with the separator its extension says.
ListReadResult ReadListFile(const QString& path, ListTableModel& table,
                            const ListReadProgress& progress = {},
                            const ListReadOptions& options = {});

} // namespace kor57
