#pragma once

#include "graph/ui/graph_window.h"
#include "station/station_readings.h"

#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QMdiArea;
class QPushButton;

namespace kor57 {

class UserDialogs;

// "Station Readings": the time range of a station database to graph. It shows the span that
// holds readings and starts on the last 24 hours of it (ending at the last reading, or the
// whole span when that is shorter); times are local, to the second.
class StationRangeDialog : public QDialog {
    Q_OBJECT
public:
    StationRangeDialog(const station::ReadingSpan& span, QWidget* parent = nullptr);

    // The range chosen, in Unix seconds. The end takes in the whole second it shows, so that
    // the last reading, taken within that second, is in the range.
    double rangeStart() const;
    double rangeEnd() const;

    QLabel* lblSpan;
    QDateTimeEdit* edtFrom;
    QDateTimeEdit* edtTo;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Opens the station database at path (read only) as a graph window in the area: asks for the
// range with StationRangeDialog, then shows the readings of that range, one point per reading,
// an empty slot where readings are missing, with the statistics, cursors and noise statistics
// of any graph. A file that is no station database, one without readings, an empty range and a
// range without readings are told in a message; then no window is made. Returns the window, or
// null when none was made (the user cancelled too).
TfrmGraph* OpenStationGraph(QMdiArea& area, const GraphContext& context, UserDialogs& dialogs,
                            const QString& path, QWidget* dialogParent = nullptr);

// The open dialog's filter entry of station databases.
QString StationDatabaseFilter();

} // namespace kor57
