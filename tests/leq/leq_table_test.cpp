// The LEQ table: its headings, cells and the LEQ window's Save.
#include "leq/leq_table_model.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// Appends two rows one second apart on the same date. The first has SPL and Leq of 61.25, which
// the table rounds; the second has neither level, which gives empty cells. Returns the same table
// so a call can be chained.
LeqTableModel& twoRows(LeqTableModel& table) {
    table.append({1, 45366.5, "3/15/2024", "12:00:00 PM", 61.25f, 61.25f});
    table.append({2, 45366.5, "3/15/2024", "12:00:01 PM", std::nullopt, std::nullopt});
    return table;
}

// Gives the marker "<missing>" when the file cannot be opened. A file that was never written then
// fails a comparison with an empty expectation instead of passing it.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(LeqTable, ShowsTheHeadingsAndOneRowPerSecond) {
    LeqTableModel table;
    EXPECT_EQ(table.columnCount(), 5);
    QStringList headings;
    for (int c = 0; c < table.columnCount(); ++c) {
        headings << table.headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headings, (QStringList{"No", "Date", "TIME", "SPL", "Leq"}));
    twoRows(table);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.data(table.index(0, 0)).toString(), "1");
    // 61.25 shows with one decimal as "61.3".
    EXPECT_EQ(table.data(table.index(0, 3)).toString(), "61.3");
    EXPECT_EQ(table.data(table.index(1, 4)).toString(), "");
    // Row 2 lies past the two appended rows, so the model answers with an invalid variant.
    EXPECT_FALSE(table.data(table.index(2, 0)).isValid());
    table.clear();
    EXPECT_EQ(table.rowCount(), 0);
}

TEST(LeqTable, LevelsFollowTheLocale) {
    // Under this locale the level's decimal separator is a comma, so 61.25 shows as "61,3".
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    LeqTableModel table;
    twoRows(table);
    EXPECT_EQ(table.cellText(0, LeqColumn::Leq), "61,3");
}

TEST(LeqTableSave, WritesEveryRowTabSeparatedWhateverTheExtension) {
    QTemporaryDir dir;
    LeqTableModel table;
    twoRows(table);
    // Upper and lower case extensions and a name with no extension all give the same tab-separated
    // content.
    for (const char* name : {"leq.txt", "leq.csv", "leq.CSV", "leq"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        EXPECT_EQ(WriteLeqTable(path, table), "");
        // The row number is not written. Date, TIME, SPL and Leq are each followed by a tab, and
        // each line ends in CRLF. A missing level leaves an empty field, so the second row has
        // three tabs in a row.
        EXPECT_EQ(readAll(path), "3/15/2024\t12:00:00 PM\t61.3\t61.3\t\r\n"
                                 "3/15/2024\t12:00:01 PM\t\t\t\r\n");
    }
}

TEST(LeqTableSave, AnEmptyTableWritesAnEmptyFile) {
    QTemporaryDir dir;
    EXPECT_EQ(WriteLeqTable(dir.filePath("empty.txt"), LeqTableModel()), "");
    EXPECT_EQ(readAll(dir.filePath("empty.txt")), "");
}

TEST(LeqTableSave, AFileThatCannotBeWrittenIsReported) {
    QTemporaryDir dir;
    LeqTableModel table;
    twoRows(table);
    // A file in a folder that does not exist.
    const QString missing = dir.filePath("no/such/folder/leq.txt");
    EXPECT_TRUE(WriteLeqTable(missing, table).startsWith("Cannot write "));
    // A failed write leaves no file behind.
    EXPECT_FALSE(QFile::exists(missing));
    // A folder where the file should be.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.txt"));
    EXPECT_TRUE(WriteLeqTable(dir.filePath("taken.txt"), table).startsWith("Cannot write "));
    // The folder standing at the file's path is neither replaced nor removed.
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.txt")).isDir());
}

} // namespace
} // namespace kor57
