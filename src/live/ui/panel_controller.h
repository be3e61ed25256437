#pragma once

#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;

namespace kor57 {

class MeterSession;
class TfrmPanel;
class UserDialogs;

// The control panel's life cycle in the frame's MDI area: the panel opens at start-up and again
// from View > Control Panel, comes back from minimized, and shows every live reading, MAX/MIN
// blink and connection change the session publishes. The panel itself only paints and sends
// the keys clicked on its face.
class PanelController : public QObject {
    Q_OBJECT
public:
    PanelController(MeterSession& session, QMdiArea& area, UserDialogs& dialogs,
                    QObject* parent = nullptr);

    // The control panel, when it is open.
    TfrmPanel* panel() const;
    // Whether sub is the control panel's sub-window.
    bool holds(const QMdiSubWindow* sub) const;
    // The width of the open panel's frame, 0 when it is closed.
    int frameWidth() const;

    // At start-up: the panel at the top left of the area, "No Connection" shown while the meter
    // has not answered.
    void openAtStartUp();
    // Once the polling runs: the panel shows the start-up state.
    void showStartUpState();
    // View > Control Panel: an open panel is brought back, also from minimized; a closed one
    // opens anew showing the state kept while it was closed.
    void ControlPanel1Click();
    // Brings the open panel back at its size and activates it.
    void restore();

Q_SIGNALS:
    // The panel was opened or brought back (true), or closed (false).
    void panelOpenChanged(bool open);

private:
    void create();
    QMdiSubWindow* subWindow() const;

    MeterSession& session_;
    QMdiArea& area_;
    UserDialogs& dialogs_;
    QPointer<TfrmPanel> panel_;
};

} // namespace kor57
