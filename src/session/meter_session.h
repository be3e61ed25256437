#pragma once

#include "link/meter_device.h"
#include "platform/clock.h"
#include "session/command_states.h"
#include "session/program_state.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace kor57 {

class MeterSession;

// The meter held by one operation for itself (a download, an LEQ run, a set-up operation, the
// erase): while a lease lives the live polling is stopped, and when it ends polling resumes,
// on every path out of the operation, errors and exceptions included. Leases may nest; polling
// resumes when the last one ends.
class [[nodiscard]] MeterLease {
public:
    MeterLease(MeterLease&& other) noexcept;
    MeterLease& operator=(MeterLease&&) = delete;
    MeterLease(const MeterLease&) = delete;
    MeterLease& operator=(const MeterLease&) = delete;
    ~MeterLease();

    // Gives the meter back before the lease goes out of scope.
    void release();
    bool held() const { return session_ != nullptr; }

    MeterDevice& device();
    LinkState& link();

private:
    friend class MeterSession;
    explicit MeterLease(MeterSession& session) : session_(&session) {}
    MeterSession* session_;
};

// The program's session with the meter: it owns the live polling (the main timer and its
// tick, the connection supervision, the decoding of every live reply), the blinking of MAX and
// MIN, the real-time recording and the rest of the program-wide state, and the rule for which
// commands can be used. Windows observe its signals and show what it computed; operations that
// need the meter for themselves take a lease.
class MeterSession : public QObject {
    Q_OBJECT
public:
    MeterSession(MeterDevice& device, Clock& clock, QObject* parent = nullptr);
    ~MeterSession() override;

    ProgramState& state() { return state_; }
    const ProgramState& state() const { return state_; }
    MeterDevice& device() { return device_; }
    Clock& clock() { return clock_; }

    // The live poll every 500 ms (a precise timer, so that recording at 0.5 s loses no poll to
    // timer slack) and the MAX/MIN blink.
    QTimer* MainTimer;
    QTimer* MaxMinTimer;
    // Every second: the samples written to the real-time recording's journal are forced onto
    // the disk, also while no polls come (the meter lost, the polling paused).
    QTimer* JournalTimer;

    // Starts the live polling (at start-up, once the windows are up).
    void startPolling();
    // Stops every timer for good (at shutdown).
    void stopPolling();

    // Takes the meter from the live polling: waits at most 2.5 s for a running tick (letting
    // events through meanwhile), then stops the main timer until the lease ends.
    MeterLease takeMeter();
    bool meterLeased() const { return leases_ > 0; }

    // Presses a key of the meter between two polls; false when the meter could not be reached.
    bool sendKey(char code);

    // Whether the control panel is open: the MAX/MIN blink then changes what it shows.
    void setPanelOpen(bool open) { panelOpen_ = open; }
    // Whether a table window is the active window (for graphing a table).
    void setTableWindowActive(bool active);

    CommandInputs commandInputs() const;
    CommandStates commandStates() const { return ComputeCommandStates(commandInputs()); }
    // Recomputes the command states and tells the windows; every change of what they depend on
    // ends here.
    void updateCommandStates();

public Q_SLOTS:
    void MainTimerTimer();
    void MaxMinTimerTimer();
    void JournalTimerTimer();

Q_SIGNALS:
    // The meter was found (true) or lost after five failed polls (false).
    void connectionChanged(bool connected);
    // A live reply was decoded: the panel's next state, whether or not a panel is open.
    void liveReading(const PanelState& panel);
    // The level of that reply, in tenths of a dB (the real-time recording takes it from here).
    void levelReading(int tenths);
    // The MAX/MIN blink turned: what the panel shows now.
    void maxMinBlinked(const PanelState& shown);
    void commandStatesChanged(const CommandStates& states);
    // The real-time recording's journal could not be written: the message to show, once per
    // recording.
    void journalFailed(const QString& message);
    // The meter could not be opened for a reason the user can act on (a refused permission,
    // several meters to choose from): the device's words, once each time the reason appears.
    void meterProblem(const QString& text);

private:
    friend class MeterLease;
    void endLease();

    MeterDevice& device_;
    Clock& clock_;
    ProgramState state_;
    int leases_ = 0;
    bool polling_ = false;
    bool panelOpen_ = false;
    bool meterLost_ = false;
    bool tableWindowActive_ = false;
    QString meterProblem_; // the device's open problem after the last tick
};

} // namespace kor57
