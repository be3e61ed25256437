/*
 * Opens the control panel in the MDI area and passes the session's signals on to it. create()
 * builds the panel with two hooks: a key sender that goes to the session, and a MAX/MIN busy
 * check. It adds the panel frameless at the area's top left and marks the session's panel open;
 * the panel's panelClosed signal marks it closed again. The panel is held through a QPointer, so
 * once it deletes itself on close, panel() returns null and the forwarding slots skip it.
 */
#include "live/ui/panel_controller.h"

#include "live/ui/panel_window.h"
#include "session/meter_session.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace kor57 {

PanelController::PanelController(MeterSession& session, QMdiArea& area, UserDialogs& dialogs,
                                 QObject* parent)
    : QObject(parent), session_(session), area_(area), dialogs_(dialogs) {
    // Each slot looks the panel up when the signal arrives, so readings published while the panel
    // is closed are not applied here.
    connect(&session_, &MeterSession::liveReading, this, [this](const PanelState& state) {
        if (TfrmPanel* shown = panel()) {
            shown->applyState(state);
        }
    });
    connect(&session_, &MeterSession::maxMinBlinked, this, [this](const PanelState& shown) {
        if (TfrmPanel* open = panel()) {
            open->applyState(shown);
        }
    });
    connect(&session_, &MeterSession::connectionChanged, this, [this](bool connected) {
        if (TfrmPanel* open = panel()) {
            open->setNoConnectionVisible(!connected);
        }
    });
}

TfrmPanel* PanelController::panel() const {
    return panel_.data();
}

QMdiSubWindow* PanelController::subWindow() const {
    return panel_ ? qobject_cast<QMdiSubWindow*>(panel_->parentWidget()) : nullptr;
}

bool PanelController::holds(const QMdiSubWindow* sub) const {
    return panel_ != nullptr && sub != nullptr && sub->widget() == panel_;
}

int PanelController::frameWidth() const {
    return panel_ ? panel_->frameWidget()->width() : 0;
}

void PanelController::create() {
    // A false return from the session makes the panel show a message.
    auto* panel = new TfrmPanel(dialogs_, [this](char code) { return session_.sendKey(code); });
    panel->setMaxMinBusyCheck([this] { return session_.state().maxMin.MaxMinBusy; });
    connect(panel, &TfrmPanel::panelClosed, this, [this] {
        session_.setPanelOpen(false);
        Q_EMIT panelOpenChanged(false);
    });
    // Frameless, because the panel paints its own minimize and close buttons on its face.
    QMdiSubWindow* sub = area_.addSubWindow(panel, Qt::FramelessWindowHint);
    sub->move(0, 0);
    sub->show();
    panel_ = panel;
    session_.setPanelOpen(true);
    Q_EMIT panelOpenChanged(true);
}

void PanelController::openAtStartUp() {
    create();
    panel_->setNoConnectionVisible(!session_.state().connection.MeterConnected);
}

void PanelController::showStartUpState() {
    if (TfrmPanel* open = panel()) {
        // The start-up state replaces the session's kept panel state, so a later reopen starts
        // from it.
        session_.state().panel = StartUpPanelState();
        open->applyState(session_.state().panel);
    }
}

void PanelController::ControlPanel1Click() {
    if (panel() != nullptr) {
        // Open already: bring it back, also from minimized.
        restore();
        return;
    }
    create();
    PanelState& state = session_.state().panel;
    // The new panel is built with empty digit places, so the state derived from the one kept while
    // closed is applied at once.
    state = ReopenedPanelState(state);
    panel_->applyState(state);
    // A panel opened while no meter is there says so at once, rather than waiting for a
    // connection to come and go again.
    panel_->setNoConnectionVisible(!session_.state().connection.MeterConnected);
}

void PanelController::restore() {
    QMdiSubWindow* sub = subWindow();
    if (sub == nullptr) {
        return;
    }
    // A minimized frameless panel has nothing left to click on: bring it back at its size.
    if (sub->isMinimized() || sub->isMaximized()) {
        sub->showNormal();
    }
    const QSize wanted = sub->sizeHint();
    // Only a sub-window smaller than its size hint is resized; a larger one keeps its size.
    if (sub->width() < wanted.width() || sub->height() < wanted.height()) {
        sub->resize(wanted);
    }
    sub->show();
    area_.setActiveSubWindow(sub);
    Q_EMIT panelOpenChanged(true);
}

} // namespace kor57
