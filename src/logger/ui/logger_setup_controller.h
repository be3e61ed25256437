#pragma once

#include "logger/data_logger_state.h"
#include "logger/logger_setup.h"
#include "logger/ui/setup_window.h"

#include <QObject>
#include <QPointer>

class QMdiArea;

namespace kor57 {

class MeterSession;
class UserDialogs;

// The Data Logger menu's Setup and Erase Memory: opens the one set-up window, and erases the
// logger memory after the user confirmed it.
class LoggerSetupController : public QObject {
    Q_OBJECT
public:
    // dataLogger is the data logger's state, for what the erase question tells of the last
    // download.
    LoggerSetupController(MeterSession& session, const DataLoggerState& dataLogger, QMdiArea& area,
                          UserDialogs& dialogs, QObject* parent = nullptr);

    // Data Logger > Setup: the set-up window, made when it does not exist, otherwise brought
    // back to its normal state.
    void Setup1Click();
    // Data Logger > Erase Memory: refused while the meter records; asks first, with No as the
    // default and beside the question how many data sets the meter holds and whether they have
    // been downloaded and saved; shows the outcome.
    void EraseMemory1Click();
    // What the erase question tells: the meter's data sets (read from the meter, holding it
    // meanwhile) and the last download.
    EraseFacts CurrentEraseFacts();
    // Erases the logger memory holding the meter (the live polling stops meanwhile). 0 or
    // 803-807.
    int EraseMeterMemory();

    // The set-up window while it is open.
    TfrmSetup* setupWindow() const { return setup_; }

private:
    MeterSession& session_;
    const DataLoggerState& dataLogger_;
    QMdiArea& area_;
    UserDialogs& dialogs_;
    QPointer<TfrmSetup> setup_;
};

} // namespace kor57
