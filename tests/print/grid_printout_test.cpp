#include "print/grid_printout.h"

#include <QAbstractTableModel>
#include <gtest/gtest.h>
#include <memory>

namespace kor57 {
namespace {

// A table of texts with headings, as the table windows' models give it.
class TextTable final : public QAbstractTableModel {
public:
    TextTable(QStringList headings, std::vector<QStringList> rows)
        : headings_(std::move(headings)), rows_(std::move(rows)) {}
    int rowCount(const QModelIndex& = {}) const override { return int(rows_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return int(headings_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        const QStringList& row = rows_[std::size_t(index.row())];
        return role == Qt::DisplayRole && index.column() < row.size() ? row[index.column()]
                                                                      : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        return orientation == Qt::Horizontal && role == Qt::DisplayRole ? headings_[section]
                                                                        : QVariant();
    }

private:
    QStringList headings_;
    std::vector<QStringList> rows_;
};

std::unique_ptr<TextTable> table(const QStringList& headings,
                                 const std::vector<QStringList>& rows) {
    return std::make_unique<TextTable>(headings, rows);
}

TEST(GridPrintoutTest, ListWindowPrintsColumnsZeroToFivePadded) {
    // The list window's seven columns, the last three without text.
    const auto model = table({"No", "Date", "Time", "Value", "", "", ""},
                             {{"1", "03/07/2009", "14:05:09", "65.3"}});
    const QStringList lines = GridPrintLines(*model);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("No        Date      Time             Value     ") +
                            QString(20, u' '));
    // The 10-character date fills its cell: one blank still keeps it off the time.
    EXPECT_EQ(lines[1], QStringLiteral("1         03/07/2009 ") + QStringLiteral("14:05:09") +
                            QString(9, u' ') + QStringLiteral("65.3      ") + QString(20, u' '));
    EXPECT_EQ(lines[0].size(), 10 + 10 + 17 + 10 + 10 + 10);
}

TEST(GridPrintoutTest, LastColumnPrintsWhenItHoldsText) {
    // The LEQ table: its last column is the LEQ itself.
    const auto leq = table({"No", "Date", "TIME", "SPL", "Leq"},
                           {{"1", "03/07/2009", "14:05:09", "65.3", "64.9"}});
    const QStringList lines = GridPrintLines(*leq);
    EXPECT_EQ(lines[0], "No        Date      TIME             SPL       Leq       ");
    EXPECT_TRUE(lines[1].endsWith("65.3      64.9      "));

    // A last column whose heading is empty still prints when a cell holds text.
    const auto cellOnly = table({"A", "B", ""}, {{"1", "2", ""}, {"3", "4", "x"}});
    EXPECT_EQ(GridPrintLines(*cellOnly)[2], "3         4         x                ");
}

TEST(GridPrintoutTest, CellsThatFillTheirWidthAreWrittenWholeWithABlankAfterThem) {
    const std::pair<QStringList, QString> cases[] = {
        // A cell of 12 characters pushes the rest of its line 3 characters to the right.
        {{"123456789012", "B"}, "123456789012 B         "},
        // A cell exactly as wide as its column still keeps a blank before the next one.
        {{"1234567890", "B"}, "1234567890 B         "},
        {{"12/13/2026", "2:21:04 AM"}, "12/13/2026 2:21:04 AM "},
        {{"", "", "12345678901234567890", "x"},
         QString(20, u' ') + "12345678901234567890 x         "},
        {{"", "", "12345678901234567", "x"}, QString(20, u' ') + "12345678901234567 x         "},
        // Shorter cells are padded to their width as before.
        {{"", "", "short"}, QString(20, u' ') + "short            "},
        {{"123456789", "B"}, "123456789 B         "},
    };
    for (const auto& [cells, line] : cases) {
        EXPECT_EQ(GridPrintLine(cells), line) << cells.join('|').toStdString();
    }
}

TEST(GridPrintoutTest, HeadingRowCanComeFromTheModel) {
    const auto model = table({"1", "2", "3"}, {{"No", "Date", "x"}, {"1", "d", "y"}});
    const QStringList lines = GridPrintLines(*model, GridHeading::None);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("No        Date"));
    const auto empty = table({}, {});
    EXPECT_EQ(GridPrintLines(*empty), QStringList{""});
}

TEST(GridPrintoutTest, PagesContinueWithTheNextRow) {
    QStringList lines;
    for (int i = 0; i < 23; ++i) {
        lines << QString::number(i);
    }
    // Height 100, line height 10: 10 - 1 = 9 lines per page.
    const auto placed = LayOutGridLines(lines, 10, 100);
    ASSERT_EQ(placed.size(), 23u);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(placed[i].text, lines[static_cast<qsizetype>(i)]); // every row, in order
        EXPECT_EQ(placed[i].page, static_cast<int>(i) / 9);
        EXPECT_EQ(placed[i].y, (static_cast<int>(i) % 9 + 1) * 10);
        EXPECT_EQ(placed[i].x, 1);
    }
    EXPECT_EQ(placed[8].page, 0);
    EXPECT_EQ(placed[9].page, 1);
    EXPECT_EQ(placed[9].y, 10);
    EXPECT_EQ(placed.back().page, 2);
}

TEST(GridPrintoutTest, LinesPerPage) {
    const std::tuple<int, int, int> cases[] = {
        {100, 10, 9},
        {109, 10, 9},
        {110, 10, 10},
        {11000, 200, 54},
        // A page that holds no more than a line or two still prints one line per page.
        {15, 10, 1},
        {5, 10, 1},
        {100, 0, 1}};
    for (const auto& [height, lineHeight, expected] : cases) {
        EXPECT_EQ(GridLinesPerPage(height, lineHeight), expected) << height << " " << lineHeight;
    }
    const auto placed = LayOutGridLines({"a", "b", "c"}, 10, 5);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[2].page, 2);
}

} // namespace
} // namespace kor57
