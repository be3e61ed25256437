/*
 * Turns a list table of date, time and level rows into a chart. PlanTableGraph checks the rows and
 * derives the chart set-up from the first and last rows' times, and PrepareChart applies it.
 * FillTableGraph then copies each row's values into the chart slots. For a file read straight to
 * values, graphTakenValues instead hands the table's value vectors to the chart. Rows that do not
 * read whole are counted in UnreadableRows, which UnreadableRowsMessage turns into text.
 * ReadGraphOfFile chooses between a stored chart file and a list file by GraphFileKind.
 */
#include "files/table_graph.h"

#include "chart/graph_file.h"
#include "files/graph_text_format.h"
#include "platform/date_time.h"
#include "platform/text_formats.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace kor57 {

std::optional<TableGraphPlan> PlanTableGraph(const ListTableModel& table, QString* error) {
    // Every failure goes through here: the message is stored only when the caller passed an error
    // string.
    auto fail = [&](const QString& text) -> std::optional<TableGraphPlan> {
        if (error != nullptr) {
            *error = text;
        }
        return std::nullopt;
    };
    const int n = table.rows();
    // Column 1 is the date: a list whose first row has a blank date counts as having no data.
    if (n == 0 || table.cell(0, 1).trimmed().isEmpty()) {
        return fail(QString::fromUtf16(NoDataToGraphMessage));
    }
    // The row limit is half of MaxSlots whether the list has one level or two.
    if (n > ChartModel::MaxSlots / 2) {
        return fail(QStringLiteral("The list has too many rows for a graph."));
    }
    // Only the first and last rows are read here, and they give the X range. The rows between are
    // not checked until the chart is filled.
    DateTime ends[2] = {0.0, 0.0};
    const int rows[2] = {0, n - 1};
    for (int e = 0; e < 2; ++e) {
        const QString date = table.cell(rows[e], 1);
        const QString time = table.cell(rows[e], 2);
        const std::optional<DateTime> x = ReadTableDateTime(date, time, table.dateOrder());
        if (!x) {
            const QString text = date + u' ' + time;
            // The row in the message is 1-based.
            return fail(QStringLiteral("'%1' is not a valid date and time (row %2)")
                            .arg(text.trimmed())
                            .arg(rows[e] + 1));
        }
        ends[e] = *x;
    }
    TableGraphPlan plan;
    plan.setup.subsets = table.hasSecondLevel() ? 2 : 1;
    // The Y range is fixed at 30 to 130 whatever the levels are.
    plan.setup.maxY = 130.0f;
    plan.setup.minY = 30.0f;
    plan.setup.minX = ends[0];
    plan.setup.maxX = ends[1];
    plan.setup.points = n;
    return plan;
}

QString UnreadableRowsMessage(const UnreadableRows& rows) {
    // When no row failed, the message is empty.
    if (rows.count == 0) {
        return {};
    }
    return QStringLiteral("%1 of %2 rows could not be read (the first at line %3): their date, "
                          "time or level is not valid")
        .arg(rows.count)
        .arg(rows.rows)
        .arg(rows.first);
}

namespace {

// The subsets of a graph of two levels.
void labelTwoLevels(ChartModel& chart) {
    chart.setSubsetLabel(0, QStringLiteral("SPL"));
    chart.setSubsetLabel(1, QStringLiteral("Leq"));
    chart.setSubsetColor(0, PEargb(255, 0, 0, 0));
    chart.setSubsetColor(1, PEargb(255, 255, 0, 0));
}

// GraphListTable for a table filled with ValuesOnly, with the same result: its values become
// the chart's slots as they are, and only the rows that did not read whole are mended, so that
// a list of millions of rows is graphed without a second copy of its points.
bool graphTakenValues(ListTableModel& table, ChartModel& chart, QString* error,
                      UnreadableRows* unreadable) {
    std::optional<TableGraphPlan> plan = PlanTableGraph(table, error);
    if (!plan) {
        return false;
    }
    const int n = plan->setup.points;
    plan->setup.points = 0; // the slots come from the table
    if (!PrepareChart(chart, plan->setup, QString(), error)) {
        return false;
    }
    // Two subsets are graphed only if the chart has two subsets and the table has a second level.
    const bool twoLevels = chart.subsets() >= 2 && table.hasSecondLevel();
    if (twoLevels) {
        labelTwoLevels(chart);
    }
    // The value vectors are taken out of the table, which is why the table here is not const.
    ListTableModel::TakenValues values = table.takeValues();
    const auto none = float(chart.nullDataValueY());
    std::vector<double>& x = values.x;
    std::vector<float>& level = values.level;
    std::vector<float>& second = values.secondLevel;
    // The vectors are made exactly n long. Any added tail is filled with zeros and is mended like
    // any other row.
    x.resize(size_t(n));
    level.resize(size_t(n));
    if (twoLevels) {
        second.resize(size_t(n), 0.0f);
    }
    using Flags = ListTableModel::RowValues;
    const quint8 whole = Flags::Time | Flags::Level | (twoLevels ? Flags::SecondLevel : 0);
    UnreadableRows bad;
    bad.rows = n;
    // A row whose date and time do not read keeps its slot empty; a level that does not read
    // leaves the point without it.
    auto mend = [&](size_t row, quint8 readable) {
        if ((readable & whole) == whole) {
            return;
        }
        // The first bad row is recorded 1-based, for the message.
        if (bad.count++ == 0) {
            bad.first = qint64(row) + 1;
        }
        const bool time = (readable & Flags::Time) != 0;
        // A row without a time gets x 0 and no levels at all. For example, a row whose only flag
        // is Level ends up with x 0 and level `none`.
        x[row] = time ? x[row] : 0.0;
        level[row] = time && (readable & Flags::Level) != 0 ? level[row] : none;
        if (twoLevels) {
            second[row] = time && (readable & Flags::SecondLevel) != 0 ? second[row] : none;
        }
    };
    // If the usual flags are already whole, only the rows listed as odd need mending. Otherwise
    // every row is walked in order alongside the odd list, which must be sorted by row for the
    // pairing to work.
    if ((values.usual & whole) == whole) {
        // The rows not listed read whole (so it is for every list: the usual flags are those
        // of a row whose every value read): their values are the points as they stand.
        for (const ListTableModel::OddRow& odd : values.odd) {
            // Odd rows at or past n are ignored.
            if (odd.row < quint32(n)) {
                mend(odd.row, odd.readable);
            }
        }
    } else {
        auto odd = values.odd.begin();
        for (size_t row = 0; row < size_t(n); ++row) {
            const bool listed = odd != values.odd.end() && odd->row == row;
            mend(row, listed ? (odd++)->readable : values.usual);
        }
    }
    std::vector<std::vector<double>> xs;
    std::vector<std::vector<float>> ys;
    if (twoLevels) {
        // The second subset's copy of x is made before x is moved into the first subset; after the
        // move the copy would be empty.
        xs.push_back(x);
    }
    xs.insert(xs.begin(), std::move(x));
    ys.push_back(std::move(level));
    if (twoLevels) {
        ys.push_back(std::move(second));
    }
    // Each subset gets its own X vector, and both hold the same values.
    chart.adoptPoints(std::move(xs), std::move(ys));
    if (unreadable != nullptr) {
        *unreadable = bad;
    }
    return true;
}

} // namespace

bool FillTableGraph(const ListTableModel& table, ChartModel& chart,
                    const TableGraphProgress& progress, UnreadableRows* unreadable) {
    // Only as many rows are filled as the chart has points, which can be fewer than the table's
    // rows.
    const int n = std::min(table.rows(), chart.points());
    const bool twoLevels = chart.subsets() >= 2 && table.hasSecondLevel();
    if (twoLevels) {
        labelTwoLevels(chart);
    }
    // The table read its rows' times and levels while it was filled; they are read again only
    // when the number format has changed since.
    const QLocale locale;
    // The default QLocale is the current number format, and it is compared with the one the table
    // used when it read its values.
    const bool readAgain = table.valuesLocale() != locale;
    // One reader is used for all rows, so that it keeps the last date read between rows.
    TableDateTimeReader times(table.dateOrder());
    const TableLevelReader levels(locale);
    const quint8 whole = ListTableModel::RowValues::Time | ListTableModel::RowValues::Level |
                         (twoLevels ? ListTableModel::RowValues::SecondLevel : 0);
    UnreadableRows bad;
    bad.rows = n;
    bool cancelled = false;
    // The slots of rows that do not read keep the values the set-up gave them: no point.
    for (int i = 0; i < n; ++i) {
        ListTableModel::RowValues v = table.rowValues(i);
        if (readAgain) {
            v = ListTableModel::ReadRowValues(table, i, times, levels);
        }
        // When every needed value read, the row's values go straight into the slots.
        if ((v.readable & whole) == whole) [[likely]] {
            chart.setXDataII(0, i, v.x);
            chart.setYData(0, i, v.level[0]);
            if (twoLevels) {
                chart.setXDataII(1, i, v.x);
                chart.setYData(1, i, v.level[1]);
            }
        } else {
            if (bad.count++ == 0) {
                bad.first = i + 1;
            }
            // A partial row is graphed only if its time read. A level that did not read leaves
            // that point's Y as the set-up left it.
            if (v.has(ListTableModel::RowValues::Time)) {
                chart.setXDataII(0, i, v.x);
                if (v.has(ListTableModel::RowValues::Level)) {
                    chart.setYData(0, i, v.level[0]);
                }
                if (twoLevels) {
                    chart.setXDataII(1, i, v.x);
                    if (v.has(ListTableModel::RowValues::SecondLevel)) {
                        chart.setYData(1, i, v.level[1]);
                    }
                }
            }
        }
        // Progress is reported after each row, counted 1-based.
        if (progress.rowDone) {
            progress.rowDone(i + 1);
        }
        // The cancel flag is checked after each row. On cancel, bad.rows becomes the number of
        // rows handled so far, and the function returns false.
        if (progress.cancelRequested != nullptr && *progress.cancelRequested) {
            cancelled = true;
            bad.rows = i + 1;
            break;
        }
    }
    if (unreadable != nullptr) {
        *unreadable = bad;
    }
    return !cancelled;
}

bool GraphListTable(const ListTableModel& table, ChartModel& chart, const QString& templatePath,
                    QString* error, UnreadableRows* unreadable) {
    const std::optional<TableGraphPlan> plan = PlanTableGraph(table, error);
    if (!plan || !PrepareChart(chart, plan->setup, templatePath, error)) {
        return false;
    }
    // No progress callback or cancel flag is passed, so the fill always runs to the end.
    FillTableGraph(table, chart, {}, unreadable);
    return true;
}

bool ReadGraphOfFile(const QString& path, GraphFileKind kind, ChartModel& chart, QString* error,
                     UnreadableRows* unreadable, const GraphOfTextOptions& text) {
    switch (kind) {
    case GraphFileKind::GraphFile:
        // A graph file is read as a stored chart; no list table is involved.
        return ReadChartFile(path, chart, error);
    case GraphFileKind::TabText:
    case GraphFileKind::CommaText:
        break;
    case GraphFileKind::Unknown:
        if (error != nullptr) {
            *error = QStringLiteral("\"%1\" is not a graph file (.ghf) or a text file (.txt, .csv)")
                         .arg(QDir::toNativeSeparators(path));
        }
        return false;
    }
    ListTableModel table;
    ListReadOptions options;
    options.storage = ListTableModel::Storage::ValuesOnly; // the rows are graphed, not shown
    options.dateOrder = text.dateOrder;
    // Rows must carry dates for a graph.
    options.datesRequired = true;
    const ListReadResult read = ReadListFile(path, table, {}, options);
    // The date note and the outcome are passed back even when the read fails.
    if (text.dateNote != nullptr) {
        *text.dateNote = read.dateNote;
    }
    if (text.outcome != nullptr) {
        *text.outcome = read.outcome;
    }
    // Any outcome short of Complete fails with the list reader's message.
    if (read.outcome != ListReadOutcome::Complete) {
        if (error != nullptr) {
            *error = read.message;
        }
        return false;
    }
    return graphTakenValues(table, chart, error, unreadable);
}

} // namespace kor57
