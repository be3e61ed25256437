#include "leq/ui/leq_graphs.h"

#include "leq/leq_chart.h"
#include "platform/user_dialogs.h"

#include <QMdiSubWindow>

namespace kor57 {

namespace {

void message(const GraphContext& context, const QString& text) {
    if (context.dialogs != nullptr) {
        context.dialogs->message(text);
    }
}

// Sets up the chart of a new LEQ window, fills it and shows it with its statistics.
template <typename Fill>
void showLeqChart(TfrmGraph& window, const ChartSetupArguments& setup, Fill fill) {
    window.setCalLeqEnabled(false);
    QString error;
    if (!window.PrepareChart(setup, &error)) {
        message(window.context(), error);
        return;
    }
    fill(window.chart());
    if (QMdiSubWindow* sub = window.subWindow()) {
        sub->showNormal();
    }
    window.RefreshGraphStatistics();
    window.RedrawChartUnzoomed();
    window.RedrawChart();
}

} // namespace

void CloseWithOwner(QObject& owner, TfrmGraph& window) {
    QMdiSubWindow* sub = window.subWindow();
    QWidget* target = sub != nullptr ? static_cast<QWidget*>(sub) : &window;
    // Queued, so that a window going down with the whole frame is not asked to close.
    QObject::connect(&owner, &QObject::destroyed, target, &QWidget::close, Qt::QueuedConnection);
}

TfrmGraph* ShowLeqCurveWindow(TfrmGraph& source, QMdiArea& area) {
    const std::optional<ChartSetupArguments> setup = LeqCurveSetup(source.chart());
    if (!setup) {
        message(source.context(), NoLeqDataMessage);
        return nullptr;
    }
    // The caption is the source's, the role a plain graph's: the new window holds no data of
    // its own to ask about.
    TfrmGraph* window = TfrmGraph::CreateGraphWindow(area, source.context(), GraphRole::Other,
                                                     source.windowTitle());
    CloseWithOwner(source, *window);
    const ChartModel& levels = source.chart();
    showLeqChart(*window, *setup, [&levels](ChartModel& chart) { FillLeqCurve(levels, chart); });
    return window;
}

TfrmGraph* ShowLeqTableGraph(const LeqTableModel& table, QWidget& owner, QMdiArea& area,
                             const GraphContext& context) {
    const std::optional<ChartSetupArguments> setup = LeqTableChartSetup(table);
    if (!setup) {
        message(context, NoGraphDataMessage);
        return nullptr;
    }
    TfrmGraph* window =
        TfrmGraph::CreateGraphWindow(area, context, GraphRole::Other, LeqGraphCaption);
    CloseWithOwner(owner, *window);
    showLeqChart(*window, *setup, [&table](ChartModel& chart) { FillLeqTableChart(table, chart); });
    // One row a second.
    window->showSamplingRate(QStringLiteral("1"));
    return window;
}

} // namespace kor57
