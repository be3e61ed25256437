/*
 * Opens the logger setup window and runs Erase Memory. EraseMemoryCommand receives the recording
 * flag, a function that erases under a wait cursor, and a function that gives the facts text.
 * CurrentEraseFacts and EraseMeterMemory each take the meter through a lease for their exchange
 * only.
 */
#include "logger/ui/logger_setup_controller.h"

#include "link/command_exchange.h"
#include "logger/logger_setup.h"
#include "logger/ui/setup_window.h"
#include "session/meter_session.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kor57 {

LoggerSetupController::LoggerSetupController(MeterSession& session,
                                             const DataLoggerState& dataLogger, QMdiArea& area,
                                             UserDialogs& dialogs, QObject* parent)
    : QObject(parent), session_(session), dataLogger_(dataLogger), area_(area), dialogs_(dialogs) {}

void LoggerSetupController::Setup1Click() {
    // A setup window that is still open is restored and activated instead of opening a second one.
    if (setup_) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(setup_->parentWidget())) {
            sub->showNormal();
            area_.setActiveSubWindow(sub);
        }
        return;
    }
    setup_ = new TfrmSetup(session_, dialogs_);
    QMdiSubWindow* sub = area_.addSubWindow(setup_);
    // The subwindow, and the setup window inside it, are deleted when closed.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
}

void LoggerSetupController::EraseMemory1Click() {
    (void)EraseMemoryCommand(
        session_.state().panel.MeterRecording, dialogs_,
        [this] {
            // The wait cursor covers the blocking erase and is restored before the status is
            // returned.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const int status = EraseMeterMemory();
            QApplication::restoreOverrideCursor();
            return status;
        },
        [this] { return EraseFactsText(CurrentEraseFacts()); });
}

EraseFacts LoggerSetupController::CurrentEraseFacts() {
    EraseFacts facts;
    {
        MeterLease lease = session_.takeMeter();
        QByteArray serialNumber;
        ReplyBuffer& reply = lease.link().SetupReplyBuffer;
        // meterSets is filled only on Success; otherwise it keeps EraseFacts' default.
        if (MeterInformationExchange(lease.device(), reply, serialNumber) == StatusCode::Success) {
            facts.meterSets = MeterDataSetCount(reply);
        }
    }
    const DataLoggerState& logger = dataLogger_;
    // These two fields are set by DataLoggerController's download and save.
    facts.downloadedSets = logger.LastDownloadSets;
    facts.downloadSaved = logger.LastDownloadSaved;
    return facts;
}

int LoggerSetupController::EraseMeterMemory() {
    MeterLease lease = session_.takeMeter();
    return EraseMemoryExchange(lease.device(), lease.link().MainReplyBuffer);
}

} // namespace kor57
