/*
 * Opens a station database as a graph window. OpenStationGraph reads the span that holds readings,
 * asks for a time range with StationRangeDialog, reads the series of that range and copies its
 * times and levels into subset 0 of a new graph window. The dialog turns Unix seconds into local
 * date-time edits to the second and back, widening the end to the last moment of the second shown.
 * A failed read, an empty database or a chart that cannot be prepared is told in a message and
 * returns null; a cancelled dialog returns null with no message.
 */
#include "station/ui/station_graph.h"

#include "platform/ui/mdi_placement.h"
#include "platform/user_dialogs.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace kor57 {

namespace {

// The length of the range the dialog starts on, in Unix seconds; a local day with a clock change
// is longer or shorter than this.
constexpr qint64 DaySeconds = 24 * 3600;

// Floors rather than truncates, so times 100.0 and 100.9 give the same second. The QDateTime is in
// local time, which is what the edits and labels show.
QDateTime localSecond(double unixTime) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(unixTime)));
}

// The same format as the edits, so the label and the caption read like the fields.
QString localText(double unixTime) {
    return localSecond(unixTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The dialog is the parent, so Qt deletes the edit with it. The calendar popup lets the date be
// picked from a calendar.
QDateTimeEdit* timeEdit(const QString& name, QWidget* parent) {
    auto* edit = new QDateTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

StationRangeDialog::StationRangeDialog(const station::ReadingSpan& span, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("StationRangeDialog"));
    setWindowTitle(QStringLiteral("Station Readings"));
    // first and last fill %1 and %2 in one arg call, and the count fills %3 in a second call.
    lblSpan = new QLabel(QStringLiteral("Readings from %1 to %2 (%3 readings).")
                             .arg(localText(span.first), localText(span.last))
                             .arg(span.count),
                         this);
    lblSpan->setObjectName(QStringLiteral("lblSpan"));
    edtFrom = timeEdit(QStringLiteral("edtFrom"), this);
    edtTo = timeEdit(QStringLiteral("edtTo"), this);
    // The last 24 hours that hold readings, or all of them when they span less.
    edtTo->setDateTime(localSecond(span.last));
    // When the readings cover less than a day, span.last - DaySeconds falls below span.first and
    // max starts at the first reading. For example, first = 1000 and last = 5000 give max(1000,
    // -81400) = 1000.
    edtFrom->setDateTime(localSecond(std::max(span.first, span.last - double(DaySeconds))));

    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The box's roles route OK to accept and Cancel to reject, which sets the result that exec
    // returns.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("From:"), edtFrom);
    form->addRow(QStringLiteral("To:"), edtTo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSpan);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

double StationRangeDialog::rangeStart() const {
    // The whole start second is included: a reading taken exactly at that second is in the range.
    return double(edtFrom->dateTime().toSecsSinceEpoch());
}

// For positive times, nextafter toward 0.0 gives the largest double below second + 1. An edit
// showing 5000 gives just under 5001, so a reading at 5000.999 is kept and one at 5001 is not.
double StationRangeDialog::rangeEnd() const {
    // The last moment of the second shown.
    return std::nextafter(double(edtTo->dateTime().toSecsSinceEpoch() + 1), 0.0);
}

QString StationDatabaseFilter() {
    return QStringLiteral("Station database (*.sqlite *.SQLITE)");
}

TfrmGraph* OpenStationGraph(QMdiArea& area, const GraphContext& context, UserDialogs& dialogs,
                            const QString& path, QWidget* dialogParent) {
    // The absolute path with native separators names the window. The message about an empty
    // database uses path as it was given.
    const QString name = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const auto span = station::ReadReadingSpan(path);
    // The result has two levels: the outer one fails when the file cannot be read as a station
    // database, and the inner one is empty when it holds no readings.
    if (!span) {
        dialogs.message(span.error().message);
        return nullptr;
    }
    if (!*span) {
        dialogs.message(QStringLiteral("%1 holds no readings: there is nothing to graph.")
                            .arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }
    // The dialog is modal and lives on the stack. Only an accepted dialog goes on; a cancel
    // returns null with no message.
    StationRangeDialog range(**span, dialogParent);
    if (dialogs.exec(range) != QDialog::Accepted) {
        return nullptr;
    }
    const double start = range.rangeStart();
    const double end = range.rangeEnd();
    // times is read with front() and back() below, so a series that succeeds must hold at least
    // one reading.
    const auto series = station::ReadStationSeries(path, start, end);
    if (!series) {
        dialogs.message(series.error().message);
        return nullptr;
    }

    const int points = int(series->times.size());
    // Times are in days, one second being 1/SecondsPerDay of a day. A single reading at t gives an
    // axis from t to t plus one second.
    const DateTime first = series->times.front();
    // A single reading still gets a time scale of one second.
    const DateTime last = std::max(series->times.back(), first + 1.0 / SecondsPerDay);
    // end floors back to the second the To edit showed, so the caption repeats both edits.
    const QString caption =
        QStringLiteral("%1 (%2 to %3)").arg(name, localText(start), localText(end));
    TfrmGraph* window = TfrmGraph::CreateGraphWindow(area, context, GraphRole::Other, caption);
    QString error;
    // One subset on a Y axis fixed from 30 to 130, with the X axis spanning the readings. points
    // matches the count copied into the subset below.
    if (!window->PrepareChart({.subsets = 1,
                               .maxY = 130.0f,
                               .minY = 30.0f,
                               .maxX = last,
                               .minX = first,
                               .points = points},
                              &error)) {
        // The chart template could not be read: no half-made graph is left.
        dialogs.message(error);
        // The window may have no MDI sub-window; when it has one, closing it removes the graph.
        if (QMdiSubWindow* sub = window->subWindow()) {
            sub->close();
        }
        return nullptr;
    }
    ChartModel& chart = window->chart();
    // Times and levels are copied with the same count, so levels is read with the length of times.
    chart.copySubsetX(0, series->times.data(), points);
    chart.copySubsetY(0, series->levels.data(), points);
    if (QMdiSubWindow* sub = window->subWindow()) {
        // The window is placed only once its data is in, and only when it sits in an MDI
        // sub-window.
        PlaceAsOpenedGraph(area, *sub);
    }
    // The statistics are worked out from the copied points before the chart is drawn.
    window->RefreshGraphStatistics();
    window->RedrawChart();
    return window;
}

} // namespace kor57
