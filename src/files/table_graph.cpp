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
    auto fail = [&](const QString& text) -> std::optional<TableGraphPlan> {
        if (error != nullptr) {
            *error = text;
        }
        return std::nullopt;
    };
    const int n = table.rows();
    if (n == 0 || table.cell(0, 1).trimmed().isEmpty()) {
        return fail(QString::fromUtf16(NoDataToGraphMessage));
    }
    if (n > ChartModel::MaxSlots / 2) {
        return fail(QStringLiteral("The list has too many rows for a graph."));
    }
    DateTime ends[2] = {0.0, 0.0};
    const int rows[2] = {0, n - 1};
    for (int e = 0; e < 2; ++e) {
        const QStringView date = table.cell(rows[e], 1);
        const QStringView time = table.cell(rows[e], 2);
        const std::optional<DateTime> x = ReadTableDateTime(date, time, table.dateOrder());
        if (!x) {
            const QString text = date.toString() + u' ' + time.toString();
            return fail(QStringLiteral("'%1' is not a valid date and time (row %2)")
                            .arg(text.trimmed())
                            .arg(rows[e] + 1));
        }
        ends[e] = *x;
    }
    TableGraphPlan plan;
    plan.setup.subsets = table.hasSecondLevel() ? 2 : 1;
    plan.setup.maxY = 130.0f;
    plan.setup.minY = 30.0f;
    plan.setup.minX = ends[0];
    plan.setup.maxX = ends[1];
    plan.setup.points = n;
    return plan;
}

QString UnreadableRowsMessage(const UnreadableRows& rows) {
    if (rows.count == 0) {
        return {};
    }
    return QStringLiteral("%1 of %2 rows could not be read (the first at line %3): their date, "
                          "time or level is not valid")
        .arg(rows.count)
        .arg(rows.rows)
        .arg(rows.first);
}

bool FillTableGraph(const ListTableModel& table, ChartModel& chart,
                    const TableGraphProgress& progress, UnreadableRows* unreadable) {
    const int n = std::min(table.rows(), chart.points());
    const bool twoLevels = chart.subsets() >= 2 && table.hasSecondLevel();
    if (twoLevels) {
        chart.setSubsetLabel(0, QStringLiteral("SPL"));
        chart.setSubsetLabel(1, QStringLiteral("Leq"));
        chart.setSubsetColor(0, PEargb(255, 0, 0, 0));
        chart.setSubsetColor(1, PEargb(255, 255, 0, 0));
    }
    // The table read its rows' times and levels while it was filled; they are read again only
    // when the number format has changed since.
    const QLocale locale;
    const bool readAgain = table.valuesLocale() != locale;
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
        if (progress.rowDone) {
            progress.rowDone(i + 1);
        }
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
    FillTableGraph(table, chart, {}, unreadable);
    return true;
}

bool ReadGraphOfFile(const QString& path, GraphFileKind kind, ChartModel& chart, QString* error,
                     UnreadableRows* unreadable, const GraphOfTextOptions& text) {
    switch (kind) {
    case GraphFileKind::GraphFile:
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
    options.datesRequired = true;
    const ListReadResult read = ReadListFile(path, table, {}, options);
    if (text.dateNote != nullptr) {
        *text.dateNote = read.dateNote;
    }
    if (text.outcome != nullptr) {
        *text.outcome = read.outcome;
    }
    if (read.outcome != ListReadOutcome::Complete) {
        if (error != nullptr) {
            *error = read.message;
        }
        return false;
    }
    return GraphListTable(table, chart, QString(), error, unreadable);
}

} // namespace kor57
