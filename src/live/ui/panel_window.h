#pragma once

#include "live/live_decoder.h"
#include "live/ui/lcd_glyphs.h"

#include <QPoint>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QToolButton;

namespace kor57 {

class UserDialogs;

// The control panel: an on-screen replica of the meter. It paints the state the live decoder
// gives it and turns clicks on the keys of its face into key commands for the meter.
//
// The panel is a frameless 184 x 471 widget. As a top-level window it uses
// Qt::FramelessWindowHint; inside the main window it goes into an MDI area with
//     QMdiSubWindow* sub = mdiArea->addSubWindow(panel, Qt::FramelessWindowHint);
//     sub->move(0, 0);
// and then its minimize, close and drag act on that sub-window.
class TfrmPanel : public QWidget {
    Q_OBJECT

public:
    // Sends one key command to the meter; false when the meter could not be reached.
    using KeySender = std::function<bool(char code)>;
    // True while a MAX/MIN blink tick is being handled.
    using BusyCheck = std::function<bool()>;

    static constexpr int ClientWidth = 184;
    static constexpr int ClientHeight = 471;

    explicit TfrmPanel(UserDialogs& dialogs, KeySender sendKey = {}, QWidget* parent = nullptr);

    void setKeySender(KeySender sendKey) { sendKey_ = std::move(sendKey); }
    void setMaxMinBusyCheck(BusyCheck busy) { maxMinBusy_ = std::move(busy); }

    // Paints a decoded state: indicators, digits, clock, scale and bar.
    void applyState(const PanelState& state);
    // The state painted last (the design-time state until the first applyState).
    const PanelState& shownState() const { return shown_; }

    // Shows or hides "No Connection"; switched when the connection is made or lost.
    void setNoConnectionVisible(bool visible);

    // The window that moves, minimizes and closes: the MDI sub-window holding the panel,
    // or the panel itself when it is a window of its own.
    QWidget* frameWidget();

    // Components of the face, named as the meter's parts.
    QLabel* imgPanel = nullptr;
    QLabel* MainD1 = nullptr;
    QLabel* MainD2 = nullptr;
    QLabel* MainD3 = nullptr;
    QLabel* MainD4 = nullptr;
    QLabel* imgPoint = nullptr;
    QLabel* LCDT1 = nullptr;
    QLabel* LCDT2 = nullptr;
    QLabel* LCDT3 = nullptr;
    QLabel* LCDT4 = nullptr;
    QLabel* LCDT5 = nullptr;
    QLabel* LCDT6 = nullptr;
    QLabel* LCDT7 = nullptr;
    QLabel* LCDT8 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* lblRangeLow = nullptr;
    QLabel* lblRangeHigh = nullptr;
    QLabel* imgColorBar = nullptr;
    QLabel* lbldBA = nullptr;
    QLabel* lbldBC = nullptr;
    QLabel* lblFAST = nullptr;
    QLabel* lblSLOW = nullptr;
    QLabel* lblMAX = nullptr;
    QLabel* lblMIN = nullptr;
    QLabel* lblREC = nullptr;
    QLabel* lblFULL = nullptr;
    QLabel* imgUNDER = nullptr;
    QLabel* imgOVER = nullptr;
    QLabel* imgBat = nullptr;
    QLabel* imgAutoOff = nullptr;
    QLabel* lblNoConnection = nullptr;
    QLabel* btnPower = nullptr;
    QLabel* btnAC = nullptr;
    QLabel* btnMaxMin = nullptr;
    QLabel* btnFast = nullptr;
    QLabel* btnREC = nullptr;
    QLabel* btnLevel = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;

Q_SIGNALS:
    // A key of the face was clicked; code is the key command ("C", "M", "N", "F", "R", "L").
    void keyPressed(char code);
    // The panel has accepted its close and is about to go.
    void panelClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFace();
    QLabel* addImage(const char* name, QRect place, const QPixmap& pixmap);
    QLabel* addLabel(const char* name, QPoint place, const QString& text, int pixelSize);
    QLabel* addKey(const char* name, QRect place, const QString& hint);
    void sendKey(char code);
    void keyClicked(QLabel* key);
    bool isDragSurface(QObject* watched) const;

    UserDialogs& dialogs_;
    KeySender sendKey_;
    BusyCheck maxMinBusy_;
    LcdDigitImages digits_;
    PanelState shown_;
    std::array<QLabel*, 4> mainDigits_{};
    std::array<QLabel*, 6> clockDigits_{};
    QLabel* pressedKey_ = nullptr;
    bool dragging_ = false;
    QPoint dragLast_;
};

} // namespace kor57
