#include "files/list_table.h"
#include "files/table_graph.h"
#include "platform/date_time.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace kor57 {
namespace {

ListReadResult readList(const QByteArray& text, ListTableModel& table,
                        const ListReadProgress& progress = {},
                        const ListReadOptions& options = {}) {
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadListText(buffer, u'\t', table, "list.txt", progress, options);
}

bool operator==(const ListTableModel::RowValues& a, const ListTableModel::RowValues& b) {
    return a.readable == b.readable && (!a.has(a.Time) || a.x == b.x) &&
           (!a.has(a.Level) || a.level[0] == b.level[0]) &&
           (!a.has(a.SecondLevel) || a.level[1] == b.level[1]);
}

// A list read to be graphed keeps the values of every row and the text of its first and last
// rows only; what it graphs is what the whole list graphs.
TEST(ListStorage, ValuesOnlyKeepsEveryRowsValuesAndTheTextOfTheEnds) {
    const QByteArray lines[] = {
        "3/5/2024\t10:15:40.125\t65.3\t64.9",
        "3/5/2024\t10:15:40.625\t66.0", // one level
        "3/5/2024\tnoon\t58.2\t64.1",   // no time
        "3/5/2024\t10:15:41.625\tloud\t64.1",
        "3/6/2024\t10:15:42.125\t\xC3\xA9\t1", // not ASCII
        "3/6/2024\t10:15:42.625\t70.0\t60.0",
    };
    for (qsizetype count = 1; count <= qsizetype(std::size(lines)); ++count) {
        SCOPED_TRACE(count);
        QByteArray text;
        for (qsizetype i = 0; i < count; ++i) {
            text += lines[i] + "\r\n";
        }
        // A line refused after the last row leaves it as it was.
        text += "a line without a separator, longer than the rows before it\r\nmore\r\n";
        ListTableModel whole;
        ListTableModel values;
        readList(text, whole);
        ListReadOptions valuesOnly;
        valuesOnly.storage = ListTableModel::Storage::ValuesOnly;
        const ListReadResult read = readList(text, values, {}, valuesOnly);
        ASSERT_EQ(read.rows, count);
        ASSERT_EQ(values.rows(), whole.rows());
        for (int row = 0; row < whole.rows(); ++row) {
            EXPECT_TRUE(values.rowValues(row) == whole.rowValues(row)) << row;
            const bool end = row == 0 || row == whole.rows() - 1;
            for (int column = 1; column <= ListTableModel::FieldCount; ++column) {
                EXPECT_EQ(values.cell(row, column), end ? whole.cell(row, column) : QString())
                    << row << ", " << column;
            }
        }
        EXPECT_EQ(values.hasSecondLevel(), whole.hasSecondLevel());
        ChartModel fromWhole;
        ChartModel fromValues;
        QString whyWhole;
        QString whyValues;
        EXPECT_EQ(GraphListTable(values, fromValues, QString(), &whyValues),
                  GraphListTable(whole, fromWhole, QString(), &whyWhole));
        EXPECT_EQ(whyValues, whyWhole);
        EXPECT_EQ(fromValues, fromWhole);
    }
}

// A text file graphed without a window (its values taken from the list as they were read)
// gives the chart and the count of unreadable rows that graphing the whole list gives.
TEST(ListStorage, AFileGraphedFromItsValuesIsGraphedAsItsWholeList) {
    const QByteArray good = "3/5/2024\t10:15:40.125\t65.3\r\n";
    const QByteArray two = "3/5/2024\t10:15:41.125\t65.3\t61.0\r\n";
    struct Case {
        const char* what;
        QByteArray text;
    };
    const Case cases[] = {
        {"one level", good + good + "3/5/2024\t10:15:42.0\t70\r\n"},
        {"bad rows", good + "3/5/2024\tnoon\t58.2\r\n3/5/2024\t10:15:41.625\tloud\r\n" +
                         "2/31/2024\t10:15:42.0\t1\r\n" + good},
        {"two levels", two + two + "3/5/2024\t10:15:42.0\t70\t\r\n3/5/2024\tx\t70\t71\r\n" +
                           "3/5/2024\t10:15:43.0\tloud\t71\r\n3/5/2024\t10:15:44.0\t70\tq\r\n" +
                           two},
        {"a second level later", good + two + good},
        {"a first second level that does not read",
         "3/5/2024\t10:15:40.125\t65.3\tq\r\n" + good + two + two},
        {"a first level that does not read", "3/5/2024\t10:15:40.125\tq\r\n" + good + two},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("list.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        ListTableModel whole;
        ReadListFile(path, whole);
        ChartModel fromWhole;
        UnreadableRows wholeRows;
        ASSERT_TRUE(GraphListTable(whole, fromWhole, QString(), nullptr, &wholeRows));
        ChartModel fromFile;
        UnreadableRows fileRows;
        QString error;
        ASSERT_TRUE(ReadGraphOfFile(path, GraphFileKind::TabText, fromFile, &error, &fileRows))
            << error.toStdString();
        EXPECT_EQ(fromFile, fromWhole);
        EXPECT_EQ(fileRows.count, wholeRows.count);
        EXPECT_EQ(fileRows.first, wholeRows.first);
        EXPECT_EQ(fileRows.rows, wholeRows.rows);
    }
}

// The list window: dates of another locale are read in the form of the first date, and a
// first date that reads both ways is asked about once; without an answer the list still opens.
TEST(ListStorage, TheFormOfTheFirstDateIsUsedOrAskedFor) {
    const QByteArray rest = "\t10:15:40.125\t65.3\r\n";
    struct Case {
        QByteArray text;
        std::optional<DateOrder> answer;
        int questions;
        std::vector<QDate> days; // invalid: the row's date does not read
        const char* note;
    };
    const Case cases[] = {
        {"3/5/2024" + rest + "3/6/2024" + rest, {}, 0, {{2024, 3, 5}, {2024, 3, 6}}, ""},
        {"13/12/2026" + rest + "14/12/2026" + rest,
         {},
         0,
         {{2026, 12, 13}, {2026, 12, 14}},
         "day/month/year"},
        {"05.06.2026" + rest + "13.06.2026" + rest,
         DateOrder::DayMonthYear,
         1,
         {{2026, 6, 5}, {2026, 6, 13}},
         "as asked"},
        {"05.06.2026" + rest + "06.07.2026" + rest,
         DateOrder::MonthDayYear,
         1,
         {{2026, 5, 6}, {2026, 6, 7}},
         "as asked"},
        {"05.06.2026" + rest + "06.07.2026" + rest, std::nullopt, 1, {QDate(), QDate()}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(10).toStdString());
        int questions = 0;
        ListReadProgress progress;
        progress.askDateOrder = [&](const DateFormChoice& choice) {
            ++questions;
            EXPECT_EQ(choice.outcome, DateFormChoice::Outcome::Ambiguous);
            return c.answer;
        };
        ListTableModel table;
        const ListReadResult read = readList(c.text, table, progress);
        EXPECT_EQ(read.outcome, ListReadOutcome::Complete);
        EXPECT_EQ(questions, c.questions);
        EXPECT_TRUE(read.dateNote.contains(c.note)) << read.dateNote.toStdString();
        std::vector<QDate> days;
        for (int row = 0; row < table.rows(); ++row) {
            const ListTableModel::RowValues v = table.rowValues(row);
            days.push_back(v.has(v.Time) ? fromDateTime(v.x).date() : QDate());
        }
        EXPECT_EQ(days, c.days);
        // Graphing reads the ends in the same form.
        ChartModel chart;
        EXPECT_EQ(GraphListTable(table, chart, QString()), c.days.front().isValid());
    }
}

// Lines are cut from large reads: lines across their edges, a last line without its end and a
// line longer than any read of a line are read as one line each, wherever they fall.
TEST(ListStorage, LinesAcrossTheEdgesOfTheReadsAreWhole) {
    for (const int shift : {0, 1, 7, 150}) {
        SCOPED_TRACE(shift);
        QByteArray text(size_t(shift), ' ');
        text = "3/5/2024\t" + text + "\t1\r\n"; // the first row, of a varying length
        std::vector<QByteArray> levels;
        for (int i = 0; text.size() < 700 * 1024; ++i) {
            levels.push_back(QByteArray::number(40 + i % 900 / 10.0, 'f', 1));
            text += "3/5/2024\t10:15:" + QByteArray::number(10 + i % 50) + ".0\t" + levels.back() +
                    (i % 3 == 0 ? "\n" : "\r\n");
        }
        ListTableModel table;
        ListReadResult read = readList(text + "3/5/2024\t10:15:00.0\t99.5", table);
        EXPECT_EQ(read.outcome, ListReadOutcome::Complete);
        ASSERT_EQ(table.rows(), qsizetype(levels.size()) + 2);
        for (size_t i = 0; i < levels.size(); ++i) {
            ASSERT_EQ(table.cell(int(i) + 1, 3), QString::fromLatin1(levels[i])) << i;
        }
        EXPECT_EQ(table.cell(table.rows() - 1, 3), "99.5");
        // A line of 5000 characters at the end stops the reading there.
        read = readList(text + "3/5/2024\t" + QByteArray(5000, 'x') + "\r\nmore\r\n", table);
        EXPECT_EQ(read.outcome, ListReadOutcome::LineTooLong);
        EXPECT_EQ(read.stoppedAtLine, qint64(levels.size()) + 2);
    }
}

// A line is kept without the bytes it shares with the line before: every cell reads back as it
// stood, whichever way the rows are visited, with lines alike, shorter, longer, of the longest
// length, and not ASCII (at the edges of the blocks the lines are kept in and between them).
TEST(ListStorage, EveryCellReadsBackAsItStoodInWhateverOrder) {
    std::vector<QString> lines;
    for (int i = 0; i < 70; ++i) {
        QString line = QStringLiteral("3/5/2024\t10:15:%1.%2\t%3")
                           .arg(10 + i / 4)
                           .arg(i % 4 * 250)
                           .arg(40 + i % 9 / 10.0, 0, 'f', 1);
        if (i % 7 == 3) {
            line += QStringLiteral("\t61.0\textra\tmore\tbeyond");
        }
        if (i == 10) {
            line = lines.back(); // the same line twice
        }
        if (i == 11) {
            line = lines.back().left(10); // what it shares is all of it
        }
        if (i == 20 || i == 31) {
            line = QStringLiteral("3/5/2024\t") + QString(170, u'9'); // the longest line
        }
        if (i == 15 || i == 16 || i == 17 || i == 40) {
            line = QStringLiteral("3/5/2024\t10:16:00.0\t\u00e9t\u00e9 %1").arg(i);
        }
        lines.push_back(line);
    }
    QByteArray text;
    for (const QString& line : lines) {
        text += line.toUtf8() + "\r\n";
    }
    ListTableModel table;
    ASSERT_EQ(readList(text, table).rows, qint64(lines.size()));
    const auto check = [&](int row) {
        const QStringList fields = lines[size_t(row)].split(u'\t');
        for (int column = 1; column <= ListTableModel::FieldCount; ++column) {
            ASSERT_EQ(table.cell(row, column),
                      column <= fields.size() ? fields[column - 1] : QString())
                << row << ", " << column;
        }
    };
    for (int row = 0; row < table.rows(); ++row) {
        check(row);
    }
    for (int row = table.rows() - 1; row >= 0; --row) {
        check(row);
    }
    for (int step = 0; step < 300; ++step) {
        check(step * 37 % table.rows());
    }
}

// A long file read for its values has its second half read on a thread of its own: what it
// reads is what reading it in one piece reads, whatever line lies in either half or across
// their edge, and wherever the reading stops.
TEST(ListStorage, AFileReadInTwoHalvesReadsAsInOnePiece) {
    const QByteArray one = "3/5/2024\t10:15:40.125\t65.3";
    const QByteArray two = "3/5/2024\t10:15:41.125\t65.3\t61.0";
    const QByteArray dayFirst = "13/12/2026\t10:15:40.125\t65.3";
    struct Line {
        const char* what;
        QByteArray text;
    };
    const Line firsts[] = {{"one level", one}, {"two levels", two}, {"day first", dayFirst}};
    const Line odds[] = {
        {"a usual row", one},
        {"a second level", two},
        {"a second level that does not read", one + "\tq"},
        {"a time that does not read", "3/5/2024\tnoon\t58.2"},
        {"a level that does not read", "3/5/2024\t10:15:41.625\tloud"},
        {"another date", "14/12/2026\t10:15:40.125\t65.3"},
        {"not ASCII", "3/6/2024\t10:15:42.125\t\xC3\xA9t\xC3\xA9"},
        {"no separator", "a line without one"},
        {"a blank line", ""},
        {"too long", "3/5/2024\t" + QByteArray(300, 'x')},
        {"a line end of CR alone", one + "\r" + one},
        {"CRs doubled before LF", one + "\r\r"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("halves.txt");
    ListTableModel::Storage storage = ListTableModel::Storage::TextAndValues;
    const auto read = [&](ListTableModel& table, qint64 halvesFrom) {
        ListReadOptions options;
        options.storage = storage;
        options.halvesFrom = halvesFrom;
        return ReadListFile(path, table, {}, options);
    };
    for (const auto kept :
         {ListTableModel::Storage::TextAndValues, ListTableModel::Storage::ValuesOnly}) {
        storage = kept;
        for (const Line& first : firsts) {
            for (const Line& odd : odds) {
                for (const int lines : {2, 3, 12, 70}) {
                    for (int at = 1; at<lines; at += lines> 12 ? 6 : 1) {
                        for (const QByteArray end : {"", "\r\n \r\n"}) {
                            SCOPED_TRACE(std::string(storage == ListTableModel::Storage::ValuesOnly
                                                         ? "values only, "
                                                         : "text and values, ") +
                                         first.what + ", " + odd.what + " at line " +
                                         std::to_string(at + 1) + " of " + std::to_string(lines) +
                                         (end.isEmpty() ? "" : ", blanks at the end"));
                            QByteArray text = first.text + "\r\n";
                            for (int i = 1; i < lines; ++i) {
                                text += (i == at ? odd.text : first.text) + "\r\n";
                            }
                            QFile file(path);
                            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                            file.write(text + end);
                            file.close();
                            ListTableModel whole;
                            ListTableModel halves;
                            const ListReadResult a =
                                read(whole, std::numeric_limits<qint64>::max());
                            const ListReadResult b = read(halves, 1);
                            EXPECT_EQ(b.outcome, a.outcome);
                            EXPECT_EQ(b.rows, a.rows);
                            EXPECT_EQ(b.stoppedAtLine, a.stoppedAtLine);
                            EXPECT_EQ(b.message, a.message);
                            EXPECT_EQ(b.dateNote, a.dateNote);
                            ASSERT_EQ(halves.rows(), whole.rows());
                            for (int row = 0; row < whole.rows(); ++row) {
                                EXPECT_TRUE(halves.rowValues(row) == whole.rowValues(row)) << row;
                            }
                            for (int row = 0; row < whole.rows(); ++row) {
                                for (int column = 1; column <= ListTableModel::FieldCount;
                                     ++column) {
                                    EXPECT_EQ(halves.cell(row, column), whole.cell(row, column))
                                        << row << ", " << column;
                                }
                            }
                            EXPECT_EQ(halves.hasSecondLevel(), whole.hasSecondLevel());
                            ChartModel fromWhole;
                            ChartModel fromHalves;
                            EXPECT_EQ(GraphListTable(halves, fromHalves, QString()),
                                      GraphListTable(whole, fromWhole, QString()));
                            EXPECT_EQ(fromHalves, fromWhole);
                        }
                    }
                }
            }
        }
    }
}

// Rows read apart and added to a list read as the same lines appended to it: whichever row the
// added rows begin at within the blocks the lines are kept in, and added more than once.
TEST(ListStorage, RowsAddedFromAnotherFillingReadAsAppended) {
    std::vector<QByteArray> lines;
    for (int i = 0; i < 75; ++i) {
        lines.push_back("3/5/2024\t10:15:" + QByteArray::number(10 + i / 4) + "." +
                        QByteArray::number(i % 4 * 250) + "\t" +
                        QByteArray::number(40 + i % 9 / 10.0, 'f', 1) +
                        (i % 11 == 5 ? "\t61.0" : ""));
    }
    lines[30] = "3/5/2024\t10:16:00.0\t\xC3\xA9t\xC3\xA9"; // not ASCII
    const auto fill = [&](ListTableModel& table, size_t from, size_t to) {
        table.beginFill();
        for (size_t i = from; i < to; ++i) {
            if (table.appendAsciiLine(lines[i].constData(), lines[i].size(), '\t') ==
                ListTableModel::AsciiLine::NotAscii) {
                table.appendLine(QString::fromUtf8(lines[i]), u'\t');
            }
        }
    };
    ListTableModel whole;
    fill(whole, 0, lines.size());
    whole.endFill();
    // Where the pieces begin: at the start of a block, within one, and a second piece within a
    // block after a first that began within one.
    const std::vector<std::vector<size_t>> splits = {
        {16, 48}, {5, 21}, {5, 29, 40}, {1, 2, 3}, {32, 33, 74}};
    for (const auto& split : splits) {
        SCOPED_TRACE(::testing::PrintToString(split));
        ListTableModel table;
        fill(table, 0, split[0]);
        for (size_t piece = 0; piece < split.size(); ++piece) {
            ListTableModel rest;
            fill(rest, split[piece], piece + 1 < split.size() ? split[piece + 1] : lines.size());
            table.appendRowsOf(rest);
        }
        table.endFill();
        ASSERT_EQ(table.rows(), whole.rows());
        EXPECT_EQ(table.hasSecondLevel(), whole.hasSecondLevel());
        for (int row : {74, 0, 3, 40, 17, 16, 15, 30, 31}) {
            EXPECT_TRUE(table.rowValues(row) == whole.rowValues(row)) << row;
        }
        for (int row = 0; row < whole.rows(); ++row) {
            for (int column = 1; column <= ListTableModel::FieldCount; ++column) {
                ASSERT_EQ(table.cell(row, column), whole.cell(row, column))
                    << row << ", " << column;
            }
        }
    }
}

// Cancel while the second half of a long file is still being read: the reading stops, and the
// rows of the first half stay, each as it stands in the file. (A second half read to its end
// before the first ends is kept whole, cancelled or not.)
TEST(ListStorage, CancelWhileTheSecondHalfIsReadKeepsTheRowsReadSoFar) {
    // The second half is still being read when the first has been read: its dates are in a
    // form that takes the general (slow) reader.
    constexpr int kRows = 40'000;
    QByteArray text;
    for (int i = 0; i < kRows; ++i) {
        text += (i < kRows / 2 ? "3/5/2024\t" : "3/5/2024 x\t") + QByteArray("10:15:") +
                QByteArray::number(10 + i % 50) + ".0\t" +
                QByteArray::number(40 + i % 900 / 10.0, 'f', 1) + "\r\n";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("long.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    ListTableModel whole;
    ASSERT_EQ(ReadListFile(path, whole).rows, kRows);
    for (const qint64 cancelAt : {10'000, 22'000, 35'000}) {
        SCOPED_TRACE(cancelAt);
        bool cancel = false;
        qint64 last = 0;
        ListReadProgress progress;
        progress.cancelRequested = &cancel;
        progress.lineRead = [&](qint64 rows) {
            EXPECT_GT(rows, 0);
            last = rows;
            cancel = cancel || rows >= cancelAt;
        };
        ListReadOptions options;
        options.halvesFrom = 1;
        ListTableModel table;
        const ListReadResult read = ReadListFile(path, table, progress, options);
        EXPECT_EQ(read.outcome,
                  table.rows() < kRows ? ListReadOutcome::Cancelled : ListReadOutcome::Complete);
        EXPECT_EQ(read.rows, table.rows());
        EXPECT_GE(last, cancelAt);
        if (cancelAt < kRows / 2) {
            EXPECT_EQ(table.rows(), cancelAt); // seen after the row that asked for it
        } else {
            // The first half's rows, or all when the second had been read.
            EXPECT_TRUE(table.rows() < cancelAt || table.rows() == kRows) << table.rows();
        }
        for (int row = 0; row < table.rows(); row += 997) {
            ASSERT_EQ(table.cell(row, 2), whole.cell(row, 2)) << row;
            ASSERT_EQ(table.cell(row, 3), whole.cell(row, 3)) << row;
        }
        ASSERT_EQ(table.cell(table.rows() - 1, 3), whole.cell(table.rows() - 1, 3));
    }
}

// A long filling has its memory made ready ahead of it on another thread; what it keeps is the
// same. Its room is short of what the rows need, so it grows under the thread as well.
TEST(ListStorage, ALongFillingKeepsEveryRowWhileItsMemoryIsMadeReadyAhead) {
    const auto lineOf = [](int i) {
        return "13/12/2026\t" + QByteArray::number(10 + i / 360000 % 14) + ":" +
               QByteArray::number(10 + i / 6000 % 50) + ":" +
               QByteArray::number(10 + i / 100 % 50) + "." + QByteArray::number(100 + i % 100 * 9) +
               "\t" + QByteArray::number(40 + i % 900 / 10.0, 'f', 1);
    };
    ListTableModel table;
    table.beginFill();
    const int rows = 300'000; // past the first row at which more is asked for
    table.reserve(qint64(rows) * 8, qint64(rows) - 1000);
    for (int i = 0; i < rows; ++i) {
        const QByteArray line = lineOf(i);
        ASSERT_EQ(table.appendAsciiLine(line.constData(), line.size(), '\t'),
                  ListTableModel::AsciiLine::Added);
    }
    table.endFill();
    ASSERT_EQ(table.rows(), rows);
    for (int i = 0; i < rows; i += 997) {
        const QList<QByteArray> fields = lineOf(i).split('\t');
        ASSERT_EQ(table.cell(i, 2), QString::fromLatin1(fields[1])) << i;
        ASSERT_EQ(table.cell(i, 3), QString::fromLatin1(fields[2])) << i;
        ASSERT_EQ(table.rowValues(i).level[0], fields[2].toFloat()) << i;
    }
}

} // namespace
} // namespace kor57
