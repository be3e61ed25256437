/*
 * Tests for reading list text into a ListTableModel, reading its date, time and level cells,
 * graphing the table, and writing it back out. Each test builds bytes in memory or in a temporary
 * file. It reads them through ReadListText or ReadListFile, then checks the cells, the
 * ListReadResult, or the chart that GraphListTable, PlanTableGraph or ReadGraphOfFile build from
 * the table. The round-trip tests write a chart with WriteGraphText and then check that reading
 * and graphing the file gives back the same times and levels. The export tests write a table with
 * WriteGridText and compare the bytes or reopen the file.
 */
#include "files/graph_text_writer.h"
#include "files/grid_export.h"
#include "files/list_table.h"
#include "files/table_graph.h"
#include "platform/date_time.h"
#include "support/test_environment.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kor57 {
namespace {

using Cells = std::vector<QString>;

// Reads text as a list file with the separator; the rows' six field cells.
std::vector<Cells> readRows(const QByteArray& text, QChar separator,
                            ListReadResult* result = nullptr) {
    // QBuffer takes a non-const QByteArray pointer, so the const input is copied. The buffer reads
    // from that copy, and the copy lives until the function returns.
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ListTableModel table;
    // The file name is always "list.txt", so any message a test compares, such as the long-line
    // text, names that file.
    const ListReadResult r = ReadListText(buffer, separator, table, "list.txt");
    if (result != nullptr) {
        *result = r;
    }
    std::vector<Cells> rows;
    // Columns run from 1 to FieldCount because column 0 holds the row number ("No" in the
    // heading). Each row therefore comes back as exactly FieldCount cells.
    for (int row = 0; row < table.rows(); ++row) {
        Cells cells;
        for (int column = 1; column <= ListTableModel::FieldCount; ++column) {
            cells.push_back(table.cell(row, column));
        }
        rows.push_back(cells);
    }
    return rows;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file. The export
    // tests rely on this only for files they have just written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 msOf(DateTime x) {
    // This treats a DateTime as a count of days and rounds it to whole milliseconds, so times
    // compare exactly. For example, a quarter of a day gives 21,600,000.
    return std::llround(x * 86'400'000.0);
}

// --- splitting lines into cells -------------------------------------------------------------

struct SplitCase {
    const char* what;
    QByteArray line;
    QChar separator;
    // An empty cells vector does not mean an empty row. It means the line produced no row at all;
    // a row of six blank cells is written out in full.
    Cells cells; // empty: the line makes no row
};

TEST(ListTableReading, SplitsEachLineIntoTheFieldsAsTheyStand) {
    // 177 characters of 'y' plus the two characters "x\t" make the 179 characters a line keeps. So
    // the second cell of a 302-character line is cut to exactly these 177 characters.
    const QString cut(177, u'y');
    const SplitCase cases[] = {
        {"tab text, one level",
         "3/15/2009\t09:05:07.250\t65.3",
         u'\t',
         {"3/15/2009", "09:05:07.250", "65.3", "", "", ""}},
        {"tab text, two levels",
         "3/15/2009\t09:05:07.250\t65.3\t64.9",
         u'\t',
         {"3/15/2009", "09:05:07.250", "65.3", "64.9", "", ""}},
        {"comma text keeps the blank after each comma",
         "3/15/2009, 09:05:07.250, 65.3,64.9",
         u',',
         {"3/15/2009", " 09:05:07.250", " 65.3", "64.9", "", ""}},
        {"an exported line ends in separators",
         "3/15/2009\t09:05:07.250\t65.3\t\t\t\t",
         u'\t',
         {"3/15/2009", "09:05:07.250", "65.3", "", "", ""}},
        {"fields beyond the sixth are ignored",
         "1\t2\t3\t4\t5\t6\t7\t8",
         u'\t',
         {"1", "2", "3", "4", "5", "6"}},
        {"the last field has no separator after it",
         "1,2,3,4,5,6",
         u',',
         {"1", "2", "3", "4", "5", "6"}},
        {"a lone separator gives an empty row", "\t", u'\t', {"", "", "", "", "", ""}},
        {"no separator makes no row", "3/15/2009 09:05:07 65.3", u'\t', {}},
        {"the other file's separator is no separator", "3/15/2009\t09:05:07\t65.3", u',', {}},
        {"a line is cut after 179 characters",
         "x\t" + QByteArray(300, 'y'),
         u'\t',
         {"x", cut, "", "", "", ""}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each line gets a CR LF ending so that splitting is tested apart from how the last line
        // of a file ends.
        const std::vector<Cells> rows = readRows(c.line + "\r\n", c.separator);
        if (c.cells.empty()) {
            EXPECT_TRUE(rows.empty());
        } else {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0], c.cells);
        }
    }
}

struct ReadCase {
    const char* what;
    QByteArray text;
    size_t rows;
    ListReadOutcome outcome;
    // stoppedAtLine is a 1-based line number and is 0 whenever the reading completed.
    qint64 stoppedAtLine;
};

TEST(ListTableReading, ReadsLineByLineUntilTheFileOrTheUsableLinesEnd) {
    const QByteArray longLine = "x\t" + QByteArray(300, 'y');
    // "x\t" plus 177 characters is exactly 179 long. The case using it shows that the limit itself
    // is still accepted and the line after it is still read.
    const QByteArray exactLine = "x\t" + QByteArray(177, 'y');
    const ReadCase cases[] = {
        {"CR LF lines", "a\tb\r\nc\td\r\n", 2, ListReadOutcome::Complete, 0},
        {"LF lines and no last line end", "a\tb\nc\td", 2, ListReadOutcome::Complete, 0},
        {"an empty file", "", 0, ListReadOutcome::Complete, 0},
        {"an empty last line", "a\tb\r\n\r\n", 1, ListReadOutcome::Complete, 0},
        {"a line of exactly 179 characters", exactLine + "\r\nc\td\r\n", 2,
         ListReadOutcome::Complete, 0},
        {"a first line without separator", "Date Time Level\r\na\tb\r\n", 0,
         ListReadOutcome::NoSeparator, 1},
        {"an empty line before more lines", "a\tb\r\n\r\nc\td\r\n", 1, ListReadOutcome::NoSeparator,
         2},
        {"a long line ends the reading after its first 179 characters",
         "a\tb\r\n" + longLine + "\r\nc\td\r\n", 2, ListReadOutcome::LineTooLong, 2},
        {"a line longer than any read", "a\tb\r\n" + QByteArray(100000, '\t'), 2,
         ListReadOutcome::LineTooLong, 2},
        {"CR line ends (old Mac files)", "a\tb\rc\td\re\tf\r", 3, ListReadOutcome::Complete, 0},
        {"CR line ends and no last line end", "a\tb\rc\td", 2, ListReadOutcome::Complete, 0},
        {"a lone CR inside CR LF lines", "a\tb\r\nc\td\re\tf\r\n", 3, ListReadOutcome::Complete, 0},
        {"CR, LF and CR LF mixed", "a\tb\nc\td\r\ne\tf\rg\th\n", 4, ListReadOutcome::Complete, 0},
        {"doubled CRs before LF end one line", "a\tb\r\r\nc\td\r\r\n", 2, ListReadOutcome::Complete,
         0},
        {"CR line ends with a long line", "a\tb\r" + longLine + "\rc\td\r", 2,
         ListReadOutcome::LineTooLong, 2},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ListReadResult result;
        // The outcome and line are taken through the optional result pointer while the row count
        // comes from the returned cells. Both describe the same reading.
        EXPECT_EQ(readRows(c.text, u'\t', &result).size(), c.rows);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.stoppedAtLine, c.stoppedAtLine);
        // A message is expected exactly when the outcome is not Complete. An empty file is
        // Complete, so it has no message.
        EXPECT_EQ(result.message.isEmpty(), c.outcome == ListReadOutcome::Complete);
    }
}

TEST(ListTableReading, EveryLineEndSeparatesTheRowsCells) {
    const auto row = [](const char* a, const char* b) { return Cells{a, b, "", "", "", ""}; };
    // CR alone, CR LF and LF each end a line, and the last line "x\ty" has no ending. That gives
    // four rows of two cells each.
    EXPECT_EQ(readRows("a\tb\rc\td\r\ne\tf\nx\ty", u'\t'),
              (std::vector<Cells>{row("a", "b"), row("c", "d"), row("e", "f"), row("x", "y")}));
    // Lines that span the reader's pieces of the file.
    QByteArray many;
    for (int i = 0; i < 20000; ++i) {
        // The three endings rotate by line number, so over 20000 lines each ending falls on the
        // reader's internal piece boundaries at some point. Every row must still come back as its
        // number and "v".
        many += QByteArray::number(i) + (i % 3 == 0 ? "\tv\r" : i % 3 == 1 ? "\tv\n" : "\tv\r\n");
    }
    const std::vector<Cells> rows = readRows(many, u'\t');
    ASSERT_EQ(rows.size(), 20000u);
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(rows[size_t(i)], row(QByteArray::number(i).constData(), "v")) << i;
    }
}

TEST(ListTableReading, TellsAtWhichLineALongLineStoppedTheReading) {
    ListReadResult result;
    readRows("a\tb\r\nc\td\r\nx\t" + QByteArray(200, 'y') + "\r\ne\tf\r\n", u'\t', &result);
    EXPECT_EQ(result.message, "Reading \"list.txt\" stopped at line 3: the line is longer than "
                              "179 characters. Its first 179 characters were taken; the lines "
                              "after it were not read.");
}

TEST(ListTableReading, DecodesUtf8AndOlderLatin1TextAndSkipsTheByteOrderMark) {
    // The three leading bytes are a byte order mark. They must not become part of the first cell,
    // which must read exactly "15.03.2009".
    EXPECT_EQ(readRows("\xEF\xBB\xBF"
                       "15.03.2009\tcaf\xC3\xA9",
                       u'\t')
                  .at(0)
                  .at(0),
              "15.03.2009");
    EXPECT_EQ(readRows("15.03.2009\tcaf\xC3\xA9", u'\t').at(0).at(1), u"caf\u00e9");
    // The same word, once in UTF-8 and once with a single high byte, must decode to the same cell.
    // This shows that text which is not valid UTF-8 is read as Latin-1.
    EXPECT_EQ(readRows("15.03.2009\tcaf\xE9", u'\t').at(0).at(1), u"caf\u00e9");
}

TEST(ListTableReading, CancelKeepsTheRowsReadSoFar) {
    QByteArray text;
    for (int i = 0; i < 10; ++i) {
        text += "a\tb\r\n";
    }
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    ListTableModel table;
    bool cancel = false;
    ListReadProgress progress;
    progress.cancelRequested = &cancel;
    // cancelRequested is polled through the pointer, and lineRead sets it once three rows are in.
    // So the fourth line is never appended and the outcome is Cancelled, not Complete.
    progress.lineRead = [&](qint64 rows) { cancel = rows == 3; };
    const ListReadResult result = ReadListText(buffer, u'\t', table, "list.txt", progress);
    EXPECT_EQ(result.outcome, ListReadOutcome::Cancelled);
    EXPECT_EQ(table.rows(), 3);
}

TEST(ListTableReading, AFileThatCannotBeOpenedIsReported) {
    ListTableModel table;
    // The path cannot exist, so opening fails. The message begins with a fixed text naming the
    // path, and the table stays empty.
    const ListReadResult result = ReadListFile("/nonexistent/folder/list.txt", table);
    EXPECT_EQ(result.outcome, ListReadOutcome::OpenFailed);
    EXPECT_TRUE(result.message.startsWith("The file \"/nonexistent/folder/list.txt\" could not "
                                          "be opened: "));
    EXPECT_EQ(table.rows(), 0);
}

TEST(ListTableReading, CommaSeparatedFilesOfADecimalCommaLocaleKeepTheirLevelsWhole) {
    // The scope makes German the current locale for this test, so levels use a decimal comma. That
    // is what lets the reader join "65,3" back into one cell.
    const test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* what;
        QByteArray line;
        Cells cells;
    };
    const Case cases[] = {
        {"semicolons between the fields",
         "15.03.2009;09:05:11,000;65,3;64,9",
         {"15.03.2009", "09:05:11,000", "65,3", "64,9", "", ""}},
        {"commas, one level split at its decimal comma",
         "15.03.2009, 09:05:11.000, 65,3",
         {"15.03.2009", " 09:05:11.000", " 65,3", "", "", ""}},
        {"commas, two levels split at their decimal commas",
         "15.03.2009, 09:05:11.000, 65,3,64,9",
         {"15.03.2009", " 09:05:11.000", " 65,3", "64,9", "", ""}},
        {"commas, a list export with its trailing comma",
         "15.03.2009, 09:05:11.000, -5,3,",
         {"15.03.2009", " 09:05:11.000", " -5,3", "", "", ""}},
        {"commas, fields that are no level stay apart",
         "15.03.2009, 09:05:11.000, loud,3",
         {"15.03.2009", " 09:05:11.000", " loud", "3", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListReadResult result;
        // Each line is read twice, first ending in CR LF and then as the file's unended last line.
        // Both must split the same way.
        const std::vector<Cells> rows = readRows(c.line + "\r\n" + c.line, u',', &result);
        EXPECT_EQ(result.outcome, ListReadOutcome::Complete);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], c.cells);
        EXPECT_EQ(rows[1], c.cells);
    }
}

TEST(ListTableModelTest, HeadingNamesTwoLevelsSplAndLeqAndNumbersTheRows) {
    auto heading = [](const QByteArray& text) {
        QByteArray bytes = text;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ListTableModel table;
        ReadListText(buffer, u'\t', table, "list.txt");
        QStringList labels;
        for (int c = 0; c < table.columnCount(); ++c) {
            labels << table.headerData(c, Qt::Horizontal).toString();
        }
        // After the column headers, the last label collected is column 0 of the last row. That
        // cell shows the 1-based row number, so two rows give "2".
        labels << table.data(table.index(table.rowCount() - 1, 0)).toString();
        return labels;
    };
    // With one level the fourth header is "Value". When any row has a fourth number, the third and
    // fourth headers become "SPL" and "Leq".
    EXPECT_EQ(heading("d\tt\t65.3\r\nd\tt\t65.4\r\n"),
              QStringList({"No", "Date", "Time", "Value", "", "", "", "2"}));
    EXPECT_EQ(heading("d\tt\t65.3\t64.9\r\n"),
              QStringList({"No", "Date", "Time", "SPL", "Leq", "", "", "1"}));
    // An exported one-level list: its empty fourth field keeps "Value".
    EXPECT_EQ(heading("d\tt\t65.3\t\t\t\t\r\n"),
              QStringList({"No", "Date", "Time", "Value", "", "", "", "1"}));
}

TEST(ListTableModelTest, SeparatorFollowsTheExtension) {
    // Only the extension counts, in either letter case: .csv takes a comma, and .txt takes a tab.
    EXPECT_EQ(ListSeparatorFor("/data/a.CSV"), u',');
    EXPECT_EQ(ListSeparatorFor("/data/a.csv"), u',');
    EXPECT_EQ(ListSeparatorFor("/data/a.txt"), u'\t');
    EXPECT_EQ(ListSeparatorFor("/data/a.TXT"), u'\t');
}

// --- reading cells for a graph ----------------------------------------------------------------

TEST(TableGraphCells, DateAndTimeAreReadWithBlanksIgnoredAndMillisecondsAsWritten) {
    // This is the millisecond count of midnight on 15 March 2009. Each case adds its expected
    // milliseconds into the day to it, or expects no value at all.
    const qint64 day = msOf(toDateTime(QDateTime(QDate(2009, 3, 15), QTime(0, 0))));
    struct Case {
        const char* date;
        const char* time;
        std::optional<qint64> msOfDay;
    };
    // For example, 09:05:07.250 is ((9·60+5)·60+7)·1000+250 = 32,707,250 ms. The digits after the
    // point are read as written, so ".5" is 5 ms, not 500.
    const Case cases[] = {
        {"3/15/2009", "09:05:07.250", ((9 * 60 + 5) * 60 + 7) * 1000 + 250},
        {"3/15/2009", " 09:05:07.250", ((9 * 60 + 5) * 60 + 7) * 1000 + 250},
        {" 3/15/2009 ", "00:00:00.5", 5}, // older files: the digits are milliseconds
        {"3/15/2009", "00:00:00.005", 5}, // three digits as the writer writes them now
        {"3/15/2009", "00:00:00.0", 0},
        // Semicolon-separated files of a decimal-comma locale mark the milliseconds with a comma.
        {"3/15/2009", "09:05:07,250", ((9 * 60 + 5) * 60 + 7) * 1000 + 250},
        {"3/15/2009", "09:05:07,5", ((9 * 60 + 5) * 60 + 7) * 1000 + 5},
        {"3/15/2009", "23:59:59", 86'399'000},
        {"3/15/2009", "9:05:07 AM", ((9 * 60 + 5) * 60 + 7) * 1000},
        {"3/15/2009", "9:05:07 PM", ((21 * 60 + 5) * 60 + 7) * 1000},
        {"3/15/2009", "24:00:00", std::nullopt},
        {"3/15/2009", "09:05:07.2500", std::nullopt},
        {"3/15/2009", "", 0}, // a date alone is midnight
        {"15/3/2009", "09:05:07", std::nullopt},
        {"", "09:05:07", std::nullopt},
        {"65.3", "x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " | " + c.time);
        // Date and time go in as separate cells. A blank time cell gives midnight, while a blank
        // date cell gives no value.
        const std::optional<DateTime> x = ReadTableDateTime(QString(c.date), QString(c.time));
        ASSERT_EQ(x.has_value(), c.msOfDay.has_value());
        if (x) {
            EXPECT_EQ(msOf(*x), day + *c.msOfDay);
        }
    }
}

TEST(TableGraphCells, LevelsAreReadAsTheGeneralNumberReaderReadsThem) {
    struct Case {
        const char* text;
        std::optional<float> level;
    };
    const Case cases[] = {
        {"65.3", 65.3f},
        {" 65.3", 65.3f},
        {"65.3 ", 65.3f},
        {"-0.5", -0.5f},
        {"130", 130.0f},
        {"1e2", 100.0f},
        {"65.300000000000000001", 65.3f},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"1,000.5", std::nullopt},
        {"65.3.1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadTableLevel(QString(c.text)), c.level);
    }
    const test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // In a German locale the comma is the decimal mark and the full stop is not. So "65.3", which
    // read as 65.3 above, now gives no value.
    EXPECT_EQ(ReadTableLevel(u"65,3"), 65.3f);
    EXPECT_EQ(ReadTableLevel(u"65.3"), std::nullopt);
}

// ASCII lines are split and read as the bytes they are, other lines as UTF-16 text; both must
// give the same cells and values, for every kind of row, in every locale and date order.
TEST(TableGraphCells, BytesAreReadAsTheSameTextInUtf16) {
    // Every row goes through both the byte path and the UTF-16 path. The rows include dates that
    // do not exist, NUL bytes, blank rows, too many fields and lines without a separator, so the
    // two paths are compared on failures as well as successes.
    const QByteArray rows[] = {
        "3/15/2009\t09:05:07.250\t65.3",
        "3/15/2009\t09:05:07.250\t65.3\t61.0", // the same date again: read from the last one
        "15/03/2009\t09:05:07.250\t65.3",
        "15.03.2009\t09:05:07,250\t65,3",
        "2009-03-15\t23:59:59.999\t-0.5",
        "2/29/2024\t00:00:00.0\t130",     // a leap day
        "2/29/2023\t00:00:00.0\t130",     // none that year
        "2/31/2024\t12:00:00.000\t40.0",  // 31 February
        "3/15/2009\t24:00:00\t40.0",      // hour 24
        "3/15/2009\t09:05:07\t40.0",      // no milliseconds
        "3/15/2009\t9:5:7.5\t40",         // one digit each
        "3/15/2009\t09:05:07.2500\t40.0", // four digits of milliseconds
        "3/15/09\t09:05:07.250\t40.0",    // a two-digit year
        "15/03/09\t09:05:07.250\t40.0",
        "3/15/2009\t9:05:07 PM\t40.0",
        "3/15/2009 09:05:07\t\t40.0", // date and time in one cell
        "3/15/2009\t\t40.0",          // a date alone
        " 3/15/2009 \t 09:05:07.250 \t 65.3 ",
        QByteArray("3/15/2009\t09:05:0\0.250\t6\0.3", 27), // NUL bytes
        "3/15/2009\t09:05:07.250\t1e2\t65.300000000000000001",
        "3/15/2009\t09:05:07.250\tloud\t-",
        "Sunday, March 15, 2009\t09:05:07\t65.3",
        "\t\t\t\t\t\t\t",
        "a,b\tc,d\t65,3\t7\t8\t9\t10\t11",  // more fields than columns
        "3/15/2009,09:05:07.250,65,3,61,0", // decimal commas split by the separator
        "3/15/2009,09:05:07.250,-65,3,61",
        "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30",
        "no separator at all, except commas",
    };
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::English, QLocale::UnitedKingdom),
                               QLocale(QLocale::German, QLocale::Germany), QLocale::c()};
    // std::nullopt leaves the date order to the model, and the other two force one order. Each of
    // the three is tried in each of the four locales with both separators, giving 24 fillings.
    const std::optional<DateOrder> orders[] = {std::nullopt, DateOrder::DayMonthYear,
                                               DateOrder::MonthDayYear};
    for (const QLocale& locale : locales) {
        const test::LocaleScope scope(locale);
        for (const std::optional<DateOrder> order : orders) {
            // With a comma separator, most rows split very differently from their tab form. The
            // two paths must still agree on which lines make a row.
            for (const char separator : {'\t', ','}) {
                SCOPED_TRACE(locale.name().toStdString() + " " + separator);
                ListTableModel bytes;
                ListTableModel text;
                bytes.beginFill();
                text.beginFill();
                bytes.useDateOrder(order);
                text.useDateOrder(order);
                for (const QByteArray& row : rows) {
                    const auto added =
                        bytes.appendAsciiLine(row.constData(), row.size(), separator);
                    const bool textAdded =
                        text.appendLine(QString::fromLatin1(row), QChar(char16_t(separator)));
                    // AsciiLine::Added must match appendLine returning true. A line refused by one
                    // path but taken by the other would shift every later row and break the
                    // comparisons.
                    ASSERT_EQ(added == ListTableModel::AsciiLine::Added, textAdded) << row.data();
                }
                bytes.endFill();
                text.endFill();
                ASSERT_EQ(bytes.rows(), text.rows());
                for (int row = 0; row < text.rows(); ++row) {
                    SCOPED_TRACE(row);
                    const ListTableModel::RowValues b = bytes.rowValues(row);
                    const ListTableModel::RowValues t = text.rowValues(row);
                    EXPECT_EQ(b.readable, t.readable);
                    EXPECT_EQ(b.x, t.x);
                    EXPECT_EQ(b.level, t.level);
                    for (int column = 1; column <= ListTableModel::FieldCount; ++column) {
                        EXPECT_EQ(bytes.cell(row, column), text.cell(row, column)) << column;
                    }
                }
            }
        }
    }
}

// --- graphing a table ------------------------------------------------------------------------

ListTableModel* tableOf(const QByteArray& text, ListTableModel& table) {
    // The input is copied for the same reason as in readRows. The table passed in is filled in
    // place, and its address is returned for convenience.
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ReadListText(buffer, u'\t', table, "list.txt");
    return &table;
}

TEST(TableGraph, PlansOnePointPerRowFromTheFirstToTheLastRowsTime) {
    ListTableModel table;
    tableOf("3/15/2009\t09:00:00.0\t60.0\r\n3/15/2009\tbad\t61.0\r\n3/15/2009\t09:00:02.0\t"
            "62.0\r\n",
            table);
    QString error;
    // Planning only looks at the table: how many subsets, how many points, and the x and y ranges.
    // The unreadable middle row still counts toward the three points.
    const std::optional<TableGraphPlan> plan = PlanTableGraph(table, &error);
    ASSERT_TRUE(plan) << error.toStdString();
    const DateTime first = toDateTime(QDateTime(QDate(2009, 3, 15), QTime(9, 0)));
    EXPECT_EQ(plan->setup.subsets, 1);
    EXPECT_EQ(plan->setup.points, 3);
    EXPECT_EQ(msOf(plan->setup.minX), msOf(first));
    EXPECT_EQ(msOf(plan->setup.maxX), msOf(first) + 2000);
    // The y range is expected to be 30 to 130 whatever the levels are. Here the levels only run
    // from 60 to 62.
    EXPECT_EQ(plan->setup.minY, 30.0f);
    EXPECT_EQ(plan->setup.maxY, 130.0f);
}

TEST(TableGraph, RefusesATableWithoutDataOrWithUnreadableEnds) {
    struct Case {
        const char* what;
        QByteArray text;
        QString error;
    };
    const Case cases[] = {
        {"no rows", "", "No data to graph !"},
        {"an empty first date", "\t09:00:00\t60.0\r\n3/15/2009\t09:00:01\t61.0\r\n",
         "No data to graph !"},
        {"a last row that is no date", "3/15/2009\t09:00:00\t60.0\r\nTotal\tof 2\t60.5\r\n",
         "'Total of 2' is not a valid date and time (row 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListTableModel table;
        tableOf(c.text, table);
        QString error;
        // Planning fails when there are no rows or the first date is empty, both with the same
        // short message. A last row that is not a date and time fails with a message quoting its
        // cells and its row number.
        EXPECT_FALSE(PlanTableGraph(table, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(TableGraph, RowsThatDoNotReadLeaveTheirSlotEmpty) {
    ListTableModel table;
    tableOf("3/15/2009\t09:00:00.0\t60.0\r\n"
            "3/15/2009\tlunch\t61.0\r\n"
            "3/15/2009\t09:00:02.0\tloud\r\n"
            "3/15/2009\t09:00:03.0\t63.0\r\n",
            table);
    ChartModel chart;
    QString error;
    ASSERT_TRUE(GraphListTable(table, chart, QString(), &error)) << error.toStdString();
    const DateTime first = toDateTime(QDateTime(QDate(2009, 3, 15), QTime(9, 0)));
    EXPECT_EQ(chart.points(), 4);
    EXPECT_EQ(chart.yData(0, 0), 60.0f);
    // A row whose time does not read keeps its slot but has x 0.0 and level 9999. A row whose
    // level alone does not read keeps its time and gets level 9999.
    EXPECT_EQ(chart.xDataII(0, 1), 0.0); // the time did not read: no point
    EXPECT_EQ(chart.yData(0, 1), 9999.0f);
    EXPECT_EQ(msOf(chart.xDataII(0, 2)), msOf(first) + 2000); // the level did not read
    EXPECT_EQ(chart.yData(0, 2), 9999.0f);
    EXPECT_EQ(chart.yData(0, 3), 63.0f);
}

TEST(TableGraph, RowsThatCannotBeReadAreCountedWithTheLineOfTheFirst) {
    QTemporaryDir dir;
    const QByteArray good = "3/15/2009\t09:00:00.000\t60.0\r\n";
    const QByteArray late = "3/15/2009\t09:00:04.000\t64.0\r\n";
    QByteArray nul = "3/15/2009\t09:00:0X.000\t61.0\r\n";
    // Index 17 is the 'X' in "09:00:0X" (nine date characters, a tab, then seven time characters).
    // So the NUL replaces the last seconds digit.
    nul[17] = '\0';
    struct Case {
        const char* what;
        QByteArray rows; // lines 2 and 3
        qint64 count;
        qint64 first;
    };
    const Case cases[] = {
        {"all good", "3/15/2009\t09:00:01.000\t61.0\r\n3/15/2009\t09:00:02.0\t62.0\r\n", 0, 0},
        {"31 February", "3/15/2009\t09:00:01.000\t61.0\r\n2/31/2009\t09:00:02.000\t62.0\r\n", 1, 3},
        {"hour 25", "3/15/2009\t25:00:01.000\t61.0\r\n3/15/2009\t09:00:02.000\t62.0\r\n", 1, 2},
        {"minute 61", "3/15/2009\t10:61:01.000\t61.0\r\n3/15/2009\t10:61:02.000\t62.0\r\n", 2, 2},
        {"a NUL in the time", nul + good, 1, 2},
        {"four digits of milliseconds", good + "3/15/2009\t09:00:02.1234\t62.0\r\n", 1, 3},
        {"a level that is no number", good + "3/15/2009\t09:00:02.000\tloud\r\n", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("bad.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Every file has five rows: one good row, the two rows of the case, and two late rows.
        // That is why unreadable.rows is always 5, and why first is 2 or 3, the line of the first
        // bad one among the middle rows.
        file.write(good + c.rows + late + late);
        file.close();
        ChartModel chart;
        QString error;
        UnreadableRows unreadable;
        ASSERT_TRUE(ReadGraphOfFile(path, GraphFileKind::TabText, chart, &error, &unreadable))
            << error.toStdString();
        EXPECT_EQ(unreadable.count, c.count);
        EXPECT_EQ(unreadable.first, c.first);
        EXPECT_EQ(unreadable.rows, 5);
    }
    EXPECT_EQ(UnreadableRowsMessage({2, 3, 5}), "2 of 5 rows could not be read (the first at "
                                                "line 3): their date, time or level is not valid");
    EXPECT_EQ(UnreadableRowsMessage({0, 0, 5}), QString());
}

TEST(TableGraph, ALongListIsGraphedInTheNumberFormatCurrentWhenItIsGraphed) {
    // The rows' times and levels are read once while the list is filled; a list filled in one
    // number format and graphed in another is read again. "65.3" is no number in Germany
    // (the full stop groups thousands) and is 65.3 in Switzerland; both write dates as 15.03.
    const QByteArray text = "15.03.2009\t09:00:00.0\t65.3\r\n15.03.2009\t09:00:01.0\t66.1\r\n";
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale swiss(QLocale::German, QLocale::Switzerland);
    // These checks pin down the premise of the cases: "65.3" is a number only where the decimal
    // mark is a full stop. If a locale's data changed, the test would fail here rather than below.
    ASSERT_EQ(german.decimalPoint(), u",");
    ASSERT_EQ(swiss.decimalPoint(), u".");
    struct Case {
        QLocale filled;
        QLocale graphed;
        float level; // 9999: no level
    };
    // The level depends only on the locale in force when graphing. A table filled in Germany and
    // graphed in Switzerland reads 65.3, and the reverse gives 9999.
    const Case cases[] = {{german, german, 9999.0f},
                          {german, swiss, 65.3f},
                          {swiss, swiss, 65.3f},
                          {swiss, german, 9999.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.filled.name() + QStringLiteral(" -> ") + c.graphed.name()).toStdString());
        ListTableModel table;
        {
            const test::LocaleScope filling(c.filled);
            tableOf(text, table);
        }
        const test::LocaleScope graphing(c.graphed);
        ChartModel chart;
        QString error;
        ASSERT_TRUE(GraphListTable(table, chart, QString(), &error)) << error.toStdString();
        const DateTime first = toDateTime(QDateTime(QDate(2009, 3, 15), QTime(9, 0)));
        EXPECT_EQ(msOf(chart.xDataII(0, 0)), msOf(first));
        EXPECT_EQ(chart.yData(0, 0), c.level);
    }
}

TEST(TableGraph, CancelKeepsThePointsGraphedSoFar) {
    ListTableModel table;
    tableOf("3/15/2009\t09:00:00\t60.0\r\n3/15/2009\t09:00:01\t61.0\r\n"
            "3/15/2009\t09:00:02\t62.0\r\n",
            table);
    ChartModel chart;
    const std::optional<TableGraphPlan> plan = PlanTableGraph(table);
    ASSERT_TRUE(plan);
    ASSERT_TRUE(PrepareChart(chart, plan->setup, QString()));
    bool cancel = false;
    TableGraphProgress progress;
    progress.cancelRequested = &cancel;
    // rowDone reports rows finished, so cancel is set once the second row has been graphed.
    // FillTableGraph then returns false.
    progress.rowDone = [&](qint64 rows) { cancel = rows == 2; };
    EXPECT_FALSE(FillTableGraph(table, chart, progress));
    // Point 1 (the second row) was filled before the cancel took effect, and point 2 keeps 9999,
    // the value for no level.
    EXPECT_EQ(chart.yData(0, 1), 61.0f);
    EXPECT_EQ(chart.yData(0, 2), 9999.0f);
}

// --- round trip: graph -> text -> list -> graph ------------------------------------------------

ChartModel sampleChart(int subsets, int points) {
    ChartModel chart;
    chart.setSubsets(subsets);
    chart.setPoints(points);
    // Start 15 March 2009 23:59:58.378, every 0.25 s: over midnight, with milliseconds.
    const DateTime start = toDateTime(QDateTime(QDate(2009, 3, 15), QTime(23, 59, 58, 378)));
    for (int i = 0; i < points; ++i) {
        chart.setXDataII(-1, i, start + i * 0.25 / SecondsPerDay);
        // Levels are rounded to one decimal so the text written keeps them exactly. For example, i
        // = 20 gives 740 % 600 = 140, so 45 + 14.0 = 59.0. The second subset cycles through 50.0
        // to 53.9.
        chart.setYData(0, i, float(std::round((45.0 + (i * 37) % 600 * 0.1) * 10.0) / 10.0));
        if (subsets == 2) {
            chart.setYData(1, i, float(std::round((50.0 + i % 40 * 0.1) * 10.0) / 10.0));
        }
    }
    return chart;
}

TEST(TableGraph, AGraphSavedAsTextGraphsBackWithTheSameTimesAndLevels) {
    QTemporaryDir dir;
    struct Case {
        int subsets;
        const char* name;
        GraphTextSeparator separator;
        QLocale locale;
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        {1, "one.txt", GraphTextSeparator::Tab, english},
        {2, "two.txt", GraphTextSeparator::Tab, english},
        {1, "one.csv", GraphTextSeparator::Comma, english},
        {2, "two.CSV", GraphTextSeparator::Comma, english},
        {2, "zwei.txt", GraphTextSeparator::Tab, german},
        {1, "eins.csv", GraphTextSeparator::Comma, german},
        {2, "zwei.csv", GraphTextSeparator::Comma, german},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::LocaleScope locale(c.locale);
        const ChartModel saved = sampleChart(c.subsets, 40);
        const QString path = dir.filePath(c.name);
        // The x values come from subset 0 only, since both subsets share the same times. The third
        // member, the second level, stays empty unless the chart has two subsets.
        GraphTextPoints points{saved.subsetX(0), saved.subsetY(0), {}};
        if (c.subsets == 2) {
            points.level1 = saved.subsetY(1);
        }
        // The range {1, 40} writes points 1 to 40, which is all of them. Each written line then
        // becomes one of the 40 table rows checked below.
        ASSERT_EQ(WriteGraphText(path, points, {1, 40}, c.separator, {}, c.locale).outcome,
                  GraphTextOutcome::Complete);

        ListTableModel table;
        ASSERT_EQ(ReadListFile(path, table).outcome, ListReadOutcome::Complete);
        ASSERT_EQ(table.rows(), 40);
        // A second level in the file must come back as hasSecondLevel, which is what makes the
        // graph two subsets labelled SPL and Leq.
        EXPECT_EQ(table.hasSecondLevel(), c.subsets == 2);
        ChartModel graphed;
        QString error;
        ASSERT_TRUE(GraphListTable(table, graphed, QString(), &error)) << error.toStdString();
        ASSERT_EQ(graphed.subsets(), c.subsets);
        ASSERT_EQ(graphed.points(), 40);
        for (int s = 0; s < c.subsets; ++s) {
            for (int i = 0; i < 40; ++i) {
                // Times are compared to the millisecond and levels exactly. So any loss in writing
                // or in reading, under either locale and separator, fails here.
                ASSERT_EQ(msOf(graphed.xDataII(s, i)), msOf(saved.xDataII(s, i))) << i;
                ASSERT_EQ(graphed.yData(s, i), saved.yData(s, i)) << i;
            }
        }
        if (c.subsets == 2) {
            EXPECT_EQ(graphed.subsetLabel(0), "SPL");
            EXPECT_EQ(graphed.subsetLabel(1), "Leq");
        }
    }
}

TEST(TableGraph, AnyGraphFileIsReadByItsKind) {
    // What the command line reads: a graph file whole, a text file through the list.
    QTemporaryDir dir;
    const ChartModel saved = sampleChart(2, 12);
    GraphTextPoints points{saved.subsetX(0), saved.subsetY(0), saved.subsetY(1)};
    const QString txt = dir.filePath("two.txt");
    const QString csv = dir.filePath("two.csv");
    ASSERT_EQ(WriteGraphText(txt, points, {1, 12}, GraphTextSeparator::Tab).outcome,
              GraphTextOutcome::Complete);
    ASSERT_EQ(WriteGraphText(csv, points, {1, 12}, GraphTextSeparator::Comma).outcome,
              GraphTextOutcome::Complete);
    const QString cut = dir.filePath("cut.txt");
    {
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first 200 bytes of a good file are followed by 300 'x' with no separator. The line
        // the cut falls in becomes longer than 179 characters, so the read stops with a "stopped
        // at line" error.
        file.write(fileBytes(txt).left(200) + QByteArray(300, 'x') + "\r\n");
    }
    struct Case {
        QString path;
        GraphFileKind kind;
        bool read;
        const char* errorPart;
    };
    const Case cases[] = {
        {txt, GraphFileKind::TabText, true, ""},
        {csv, GraphFileKind::CommaText, true, ""},
        {cut, GraphFileKind::TabText, false, "stopped at line"},
        {dir.filePath("missing.txt"), GraphFileKind::TabText, false, "missing.txt"},
        {dir.filePath("missing.ghf"), GraphFileKind::GraphFile, false, "missing.ghf"},
        {txt, GraphFileKind::Unknown, false, "is not a graph file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ChartModel chart;
        QString error;
        ASSERT_EQ(ReadGraphOfFile(c.path, c.kind, chart, &error), c.read);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
        if (c.read) {
            ASSERT_EQ(chart.subsets(), 2);
            ASSERT_EQ(chart.points(), 12);
            for (int i = 0; i < 12; ++i) {
                EXPECT_EQ(msOf(chart.xDataII(1, i)), msOf(saved.xDataII(1, i)));
                EXPECT_EQ(chart.yData(1, i), saved.yData(1, i));
            }
        }
    }
}

// --- table export ------------------------------------------------------------------------------

TEST(GridExport, WritesEveryFieldColumnFollowedByASeparator) {
    QTemporaryDir dir;
    ListTableModel table;
    tableOf("3/15/2009\t09:05:07.250\t65.3\r\n3/15/2009\t09:05:07.500\t65.4\r\n"
            "3/15/2009\t09:05:07.750\t65.5\r\n",
            table);
    const QString csv = dir.filePath("list.csv");
    ASSERT_EQ(WriteGridText(csv, table, {1, 3}, GridSeparatorFor(csv)).outcome,
              GraphTextOutcome::Complete);
    // Each line ends with six separators whatever its field count: three filled fields, three
    // empty ones, and one after each. This matches the "exported line" cases the reader accepts.
    EXPECT_EQ(fileBytes(csv), "3/15/2009,09:05:07.250,65.3,,,,\r\n"
                              "3/15/2009,09:05:07.500,65.4,,,,\r\n"
                              "3/15/2009,09:05:07.750,65.5,,,,\r\n");

    // Opened again, the export gives the same cells.
    const QString txt = dir.filePath("list.txt");
    ASSERT_EQ(WriteGridText(txt, table, {1, 3}, GridSeparatorFor(txt)).outcome,
              GraphTextOutcome::Complete);
    // Three lines of six tabs each give 18.
    EXPECT_EQ(fileBytes(txt).count('\t'), 18);
    ListTableModel reopened;
    ASSERT_EQ(ReadListFile(txt, reopened).outcome, ListReadOutcome::Complete);
    ASSERT_EQ(reopened.rows(), 3);
    for (int row = 0; row < 3; ++row) {
        // Column 0 is included, so the row numbers of the reopened table must match too, not just
        // the field cells.
        for (int column = 0; column < ListTableModel::ColumnCount; ++column) {
            EXPECT_EQ(reopened.data(reopened.index(row, column)),
                      table.data(table.index(row, column)));
        }
    }
    EXPECT_EQ(reopened.headerData(3, Qt::Horizontal), "Value");
}

TEST(GridExport, RangeRulesPickTheRowsWritten) {
    QTemporaryDir dir;
    ListTableModel table;
    tableOf("a\t1\r\nb\t2\r\nc\t3\r\nd\t4\r\ne\t5\r\n", table);
    struct Case {
        bool all;
        const char* from;
        const char* to;
        QByteArray written; // first cells of the rows written; "-" for "invalid integer"
    };
    // Each case gives the first letter of every row written, or "-" when the range is refused. An
    // "all" flag writes every row whatever the numbers, a text that is not a whole number refuses
    // the range, and the other cases record which rows the given numbers select.
    const Case cases[] = {
        {true, "2", "2", "abcde"}, {false, "2", "2", "b"},   {false, "0", "10", "abcde"},
        {false, "7", "3", "cde"},  {false, "9", "12", ""},   {false, "-2", "3", "bc"},
        {false, "x", "3", "-"},    {false, "2.5", "3", "-"}, {false, "", "3", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        const std::optional<GraphTextRange> range =
            GraphTextRangeFor(c.all, c.from, c.to, table.rowCount());
        if (c.written == "-") {
            EXPECT_FALSE(range);
            continue;
        }
        ASSERT_TRUE(range);
        const QString path = dir.filePath("range.txt");
        ASSERT_EQ(WriteGridText(path, table, *range, u'\t').outcome, GraphTextOutcome::Complete);
        QByteArray firsts;
        // Splitting at LF leaves each line's CR at its end, but only the first byte is used. The
        // empty piece after the last LF is skipped.
        for (const QByteArray& line : fileBytes(path).split('\n')) {
            if (!line.isEmpty()) {
                firsts += line.front();
            }
        }
        EXPECT_EQ(firsts, c.written);
    }
}

TEST(GridExport, SeparatorFilterAndDefaultExtensionFollowTheName) {
    EXPECT_EQ(GridSeparatorFor("/d/table.csv"), u',');
    EXPECT_EQ(GridSeparatorFor("/d/TABLE.CSV"), u',');
    EXPECT_EQ(GridSeparatorFor("/d/dataset.mycsv"), u',');
    EXPECT_EQ(GridSeparatorFor("/d/table.txt"), u'\t');
    // Only an ending of "csv" gives a comma, so ".cs" falls back to a tab, while ".mycsv" ends in
    // "csv" and gets a comma.
    EXPECT_EQ(GridSeparatorFor("/d/table.cs"), u'\t');
    // Where levels have a decimal comma, comma-separated files use semicolons.
    EXPECT_EQ(GridSeparatorFor("/d/table.csv", QLocale(QLocale::German)), u';');
    EXPECT_EQ(GridSeparatorFor("/d/table.txt", QLocale(QLocale::German)), u'\t');
    // A name without an extension gets ".TXT" in upper case, and a name that already has one is
    // left as it is.
    EXPECT_EQ(WithDefaultGridExtension("/d/table"), "/d/table.TXT");
    EXPECT_EQ(WithDefaultGridExtension("/d/table.csv"), "/d/table.csv");
    EXPECT_TRUE(GridExportFilter(QLocale(QLocale::English)).contains("*.CSV"));
    EXPECT_EQ(GridExportFilter(QLocale(QLocale::German)),
              " TXT file(*.txt,data seperated by tab) (*.TXT *.txt)");
}

TEST(GridExport, AFileThatCannotBeCreatedIsReportedAndAnEmptyTableWritesAnEmptyFile) {
    QTemporaryDir dir;
    ListTableModel table;
    tableOf("a\t1\r\n", table);
    const GraphTextResult missing =
        WriteGridText(dir.filePath("no/such/folder/t.txt"), table, {1, 1}, u'\t');
    EXPECT_EQ(missing.outcome, GraphTextOutcome::Failed);
    EXPECT_TRUE(missing.error.contains("could not be written")) << missing.error.toStdString();

    // A header-only table writes an empty file.
    ListTableModel empty;
    const QString path = dir.filePath("empty.txt");
    // The range {1, 0} selects no rows, and a table with no rows still writes successfully,
    // leaving an empty file.
    ASSERT_EQ(WriteGridText(path, empty, {1, 0}, u'\t').outcome, GraphTextOutcome::Complete);
    EXPECT_TRUE(fileBytes(path).isEmpty());
}

} // namespace
} // namespace kor57
