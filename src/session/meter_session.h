#pragma once

#include "link/meter_device.h"
#include "platform/clock.h"
#include "session/command_states.h"
#include "session/session_state.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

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

// Every second the session asks its subscribers to force what they journal onto the disk.
constexpr int FlushTimerIntervalMs = 1000;

// The program's session with the meter: it owns the live polling (the main timer and its
// tick, the connection supervision, the decoding of every live reply), the blinking of MAX and
// MIN, and the rule for which commands can be used. It publishes what it computed as signals
// to subscribers it does not know: the real-time recording, the control panel and the other
// windows observe them and keep their own state. Operations that need the meter for
// themselves take a lease.
class MeterSession : public QObject {
    Q_OBJECT
public:
    MeterSession(MeterDevice& device, Clock& clock, QObject* parent = nullptr);
    ~MeterSession() override;

    SessionState& state() { return state_; }
    const SessionState& state() const { return state_; }
    MeterDevice& device() { return device_; }
    Clock& clock() { return clock_; }

    // The live poll every 500 ms (a precise timer, so that recording at 0.5 s loses no poll to
    // timer slack) and the MAX/MIN blink.
    QTimer* MainTimer;
    QTimer* MaxMinTimer;
    // Every second, also while no polls come (the meter lost, the polling paused): flushDue
    // tells the subscribers that keep a journal to force it onto the disk.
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

    // A part of the program built on the session adds what it knows to the command inputs (the
    // real-time recording: whether it runs, whether its window is open). Each contributor is
    // asked every time the states are computed.
    using InputsContributor = std::function<void(CommandInputs&)>;
    void addCommandInputs(InputsContributor contributor);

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
    // Once per start: the polling has run for two seconds and no meter has answered yet.
    void noMeterAnswered();
    // A live reply was decoded: the panel's next state, whether or not a panel is open.
    void liveReading(const PanelState& panel);
    // The level of that reply, in tenths of a dB (the real-time recording takes it from here).
    void levelReading(int tenths);
    // Every second, and once more when the polling stops for good (lastTime, at shutdown, when
    // no one is left to tell about a failure): what was journalled goes to the disk now.
    void flushDue(bool lastTime);
    // The MAX/MIN blink turned: what the panel shows now.
    void maxMinBlinked(const PanelState& shown);
    void commandStatesChanged(const CommandStates& states);
    // The meter could not be opened for a reason the user can act on (a refused permission,
    // several meters to choose from): the device's words, once each time the reason appears.
    void meterProblem(const QString& text);

private:
    friend class MeterLease;
    void endLease();

    MeterDevice& device_;
    Clock& clock_;
    SessionState state_;
    std::vector<InputsContributor> contributors_;
    int leases_ = 0;
    bool polling_ = false;
    bool panelOpen_ = false;
    bool meterLost_ = false;
    // Ticks without a meter since the polling started, until a meter answers or the program has
    // said that none did.
    int ticksWithoutMeter_ = 0;
    bool noMeterSaid_ = false;
    bool tableWindowActive_ = false;
    QString meterProblem_; // the device's open problem after the last tick
};

} // namespace kor57
