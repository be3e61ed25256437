#pragma once

#include "leq/leq_measurement.h"
#include "leq/leq_table_model.h"
#include "session/meter_session.h"

#include <QObject>
#include <QTimer>
#include <optional>

namespace kor57 {

// Runs LEQ measurements on the session's meter: it holds the meter lease from Start to the end
// of the run, so the live polling (and with it the control panel and the connection state)
// stands still meanwhile, and its LEQTimer reads the meter every 40 ms. Every end of a run
// (time over, too many failed reads, Stop, the runner going away, an exception in a tick)
// switches the timer off, gives the meter back to the polling and closes the log.
class LeqRunner : public QObject {
    Q_OBJECT
public:
    // logPath is the reading log made afresh at every Start (temp/LEQ.txt).
    LeqRunner(MeterSession& session, QString logPath, QObject* parent = nullptr);
    ~LeqRunner() override;

    QTimer* LEQTimer;

    LeqTableModel& table() { return table_; }
    const LeqMeasurement& measurement() const { return measurement_; }
    bool running() const { return lease_.has_value(); }

    // Start: a new run of `seconds` from scratch, also while a run is going on.
    void start(qint32 seconds);
    // Stop, and every other end of a run; nothing happens when no run is going on.
    void stop();

public Q_SLOTS:
    void LEQTimerTimer();

Q_SIGNALS:
    // A second was completed: its row is in the table and the measurement's texts are new.
    void secondCompleted();
    // The run ended; failed after too many failed reads (the message is LeqFailMessage).
    void runEnded(bool failed);
    // The reading log could not be written: the message to show; the run goes on without it.
    void logFailed(const QString& message);

private:
    MeterSession& session_;
    QString logPath_;
    LeqTableModel table_;
    LeqMeasurement measurement_;
    std::optional<MeterLease> lease_;
};

} // namespace kor57
