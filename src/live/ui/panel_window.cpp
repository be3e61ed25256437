/*
 * Builds the control panel from widgets placed over the painted meter face and updates them from a
 * PanelState. Digits, labels and marks are QLabels at fixed places in the client area. The keys
 * are blank labels over the painted keys. eventFilter handles the keys and the drag surfaces: a
 * left click becomes a key code passed to the KeySender, and a drag moves the window or its MDI
 * sub-window. applyState repaints only what changed since the last state it showed. On close, the
 * panel waits out any running MAX/MIN blink tick, then emits panelClosed and is deleted.
 */
#include "live/ui/panel_window.h"

#include "live/ui/meter_face.h"
#include "platform/user_dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace kor57 {

namespace {

// The same ink as the face's scale marks, so the labels look printed on the glass.
const QColor LcdInk(28, 32, 30);

QFont faceLabelFont(int pixelSize) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

// Glyphs of the two small title buttons.
QIcon titleButtonIcon(bool close) {
    // 16 x 14 matches the icon size that buildFace gives the two title buttons.
    QPixmap pixmap(16, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(225, 228, 232), 1.6, Qt::SolidLine, Qt::RoundCap));
    if (close) {
        p.drawLine(QPointF(4.5, 3.5), QPointF(11.5, 10.5));
        p.drawLine(QPointF(11.5, 3.5), QPointF(4.5, 10.5));
    } else {
        p.drawLine(QPointF(4.5, 10), QPointF(11.5, 10));
    }
    return QIcon(pixmap);
}

void setShown(QWidget* widget, bool shown) {
    // Compares against visibility relative to the parent, so a panel that is hidden or minimized
    // still tracks each label, and setVisible runs only on a change.
    if (widget->isVisibleTo(widget->parentWidget()) != shown) {
        widget->setVisible(shown);
    }
}

} // namespace

TfrmPanel::TfrmPanel(UserDialogs& dialogs, KeySender sendKey, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), dialogs_(dialogs), sendKey_(std::move(sendKey)) {
    setObjectName(QStringLiteral("frmPanel"));
    setWindowTitle(QStringLiteral("Control Panel"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The size is fixed because every place on the face is an absolute coordinate in this client
    // area.
    setFixedSize(ClientWidth, ClientHeight);
    buildFace();
}

QLabel* TfrmPanel::addImage(const char* name, QRect place, const QPixmap& pixmap) {
    auto* image = new QLabel(this);
    image->setObjectName(QLatin1String(name));
    image->setGeometry(place);
    // The pixmap is anchored at the label's top left, so making the label narrower crops the image
    // from the right.
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setPixmap(pixmap);
    return image;
}

QLabel* TfrmPanel::addLabel(const char* name, QPoint place, const QString& text, int pixelSize) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setFont(faceLabelFont(pixelSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, LcdInk);
    label->setPalette(palette);
    label->move(place);
    // Fitting the label to its text makes its geometry give the text's right edge; buildFace uses
    // that edge to place "No Connection".
    label->adjustSize();
    return label;
}

QLabel* TfrmPanel::addKey(const char* name, QRect place, const QString& hint) {
    auto* key = new QLabel(this);
    key->setObjectName(QLatin1String(name));
    key->setGeometry(place);
    key->setCursor(Qt::PointingHandCursor);
    // The hint is kept with the key for assistive tools; only MIN MAX shows it as a tip.
    key->setAccessibleDescription(hint);
    // The label has no click handling of its own; the panel's eventFilter turns its mouse events
    // into key codes.
    key->installEventFilter(this);
    return key;
}

void TfrmPanel::buildFace() {
    imgPanel =
        addImage("imgPanel", QRect(QPoint(MeterFaceLeft, 0), MeterFaceSize), DrawMeterFace());
    // The face pixmap is filled edge to edge, so Qt need not erase behind it.
    imgPanel->setAttribute(Qt::WA_OpaquePaintEvent);

    // These are the four large digit places. The decimal point at x 120 sits over the third
    // place's right edge (84 + 39 = 123), just before the fourth place at 133.
    const int digitLeft[4] = {0, 40, 84, 133};
    const int digitTop[4] = {146, 145, 144, 144};
    const char* digitNames[4] = {"MainD1", "MainD2", "MainD3", "MainD4"};
    for (int i = 0; i < 4; ++i) {
        // The places start empty; applyState fills them from LcdDigitImages by index.
        mainDigits_[static_cast<std::size_t>(i)] = addImage(
            digitNames[i], QRect(QPoint(digitLeft[i], digitTop[i]), LargeDigitSize), QPixmap());
    }
    MainD1 = mainDigits_[0];
    MainD2 = mainDigits_[1];
    MainD3 = mainDigits_[2];
    MainD4 = mainDigits_[3];
    imgPoint = addImage("imgPoint", QRect(120, 200, 8, 8), DrawLcdDecimalPoint());

    const int clockLeft[8] = {31, 44, 57, 70, 89, 104, 123, 137};
    const char* clockNames[8] = {"LCDT1", "LCDT2", "LCDT3", "LCDT4",
                                 "LCDT5", "LCDT6", "LCDT7", "LCDT8"};
    std::array<QLabel*, 8> clock{};
    for (int i = 0; i < 8; ++i) {
        clock[static_cast<std::size_t>(i)] =
            addImage(clockNames[i], QRect(QPoint(clockLeft[i], 89), SmallDigitSize), QPixmap());
    }
    LCDT1 = clock[0];
    LCDT2 = clock[1];
    LCDT3 = clock[2];
    LCDT4 = clock[3];
    LCDT5 = clock[4];
    LCDT6 = clock[5];
    LCDT7 = clock[6];
    LCDT8 = clock[7];
    // applyState drives only LCDT3 to LCDT8. All eight places still drag the window.
    clockDigits_ = {LCDT3, LCDT4, LCDT5, LCDT6, LCDT7, LCDT8};
    // The colons sit in the gaps after LCDT6 (104 + 13 = 117) and after LCDT4 (70 + 13 = 83, colon
    // at 84), so the six driven places read as three pairs.
    Image1 = addImage("Image1", QRect(117, 88, 4, 22), DrawLcdClockColon());
    Image2 = addImage("Image2", QRect(84, 87, 4, 22), DrawLcdClockColon());

    lblRangeLow = addLabel("lblRangeLow", QPoint(9, 35), QStringLiteral("30"), 11);
    lblRangeHigh = addLabel("lblRangeHigh", QPoint(150, 35), QStringLiteral("130"), 11);
    // The bar starts at full width; applyState narrows the label to state.colorBarWidth, which
    // crops the left-anchored bar image.
    imgColorBar = addImage("imgColorBar", QRect(12, 55, ColorBarFullWidth, 25), DrawLcdLevelBar());

    lbldBA = addLabel("lbldBA", QPoint(133, 118), QStringLiteral("dBA"), 14);
    lbldBC = addLabel("lbldBC", QPoint(93, 118), QStringLiteral("dBC"), 14);
    // At build, dBA and FAST show and their alternatives are hidden; the first applyState sets
    // every one of these.
    lbldBC->hide();
    lblFAST = addLabel("lblFAST", QPoint(57, 15), QStringLiteral("FAST"), 11);
    lblSLOW = addLabel("lblSLOW", QPoint(94, 15), QStringLiteral("SLOW"), 11);
    lblSLOW->hide();
    lblMAX = addLabel("lblMAX", QPoint(47, 119), QStringLiteral("MAX"), 11);
    lblMAX->hide();
    lblMIN = addLabel("lblMIN", QPoint(17, 119), QStringLiteral("MIN"), 11);
    lblMIN->hide();
    lblREC = addLabel("lblREC", QPoint(89, 223), QStringLiteral("REC"), 11);
    lblREC->hide();
    lblFULL = addLabel("lblFULL", QPoint(127, 223), QStringLiteral("FULL"), 11);
    lblFULL->hide();
    imgUNDER = addImage("imgUNDER", QRect(13, 16, 34, 12), DrawLcdUnderMark());
    imgUNDER->hide();
    imgOVER = addImage("imgOVER", QRect(140, 16, 34, 12), DrawLcdOverMark());
    imgOVER->hide();
    imgBat = addImage("imgBat", QRect(12, 225, 22, 11), DrawLcdBattery());
    imgAutoOff = addImage("imgAutoOff", QRect(63, 223, 22, 12), DrawLcdAutoOff());
    imgAutoOff->hide();

    lblNoConnection = new QLabel(QStringLiteral("No Connection"), this);
    lblNoConnection->setObjectName(QStringLiteral("lblNoConnection"));
    // Between the range labels, on their row, so that both stay readable.
    const int noConnectionLeft = lblRangeLow->geometry().right() + 3;
    const int noConnectionWidth = lblRangeHigh->x() - 3 - noConnectionLeft;
    lblNoConnection->setGeometry(noConnectionLeft, 31, noConnectionWidth, 24);
    lblNoConnection->setAlignment(Qt::AlignCenter);
    {
        // Bold Arial 20 px, narrowed until it fits between the range labels.
        QFont font = faceLabelFont(20);
        // Shrinks the font 1 px at a time until the text fits, but stops at 10 px even if it is
        // still too wide.
        while (font.pixelSize() > 10 &&
               QFontMetrics(font).horizontalAdvance(lblNoConnection->text()) > noConnectionWidth) {
            font.setPixelSize(font.pixelSize() - 1);
        }
        lblNoConnection->setFont(font);
        QPalette palette = lblNoConnection->palette();
        palette.setColor(QPalette::WindowText, QColor(Qt::red));
        lblNoConnection->setPalette(palette);
    }
    lblNoConnection->hide();

    btnPower = addKey("btnPower", PowerKeyRect, QStringLiteral("Close Control Panel"));
    btnAC = addKey("btnAC", ACKeyRect, QStringLiteral("Frequency Weighting select button"));
    btnMaxMin =
        addKey("btnMaxMin", MaxMinKeyRect,
               QStringLiteral("single click to change MAX/MIN mode, double click  to cancel ."));
    btnMaxMin->setToolTip(btnMaxMin->accessibleDescription());
    btnFast = addKey("btnFast", FastKeyRect, QStringLiteral("Time weighting select button"));
    // REC and LEVEL carry no hint.
    btnREC = addKey("btnREC", RecKeyRect, QString());
    btnLevel = addKey("btnLevel", LevelKeyRect, QString());

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(145, 1, 16, 14);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(titleButtonIcon(false));
    SpeedButton1->setIconSize(QSize(16, 14));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    // frameWidget() is the MDI sub-window when there is one, so the whole frame minimizes, not
    // just the face inside it.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { frameWidget()->showMinimized(); });

    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(164, 1, 16, 14);
    SpeedButton2->setAutoRaise(true);
    SpeedButton2->setIcon(titleButtonIcon(true));
    SpeedButton2->setIconSize(QSize(16, 14));
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { frameWidget()->close(); });

    // The face drags the window: the face itself and the digit places on it.
    imgPanel->installEventFilter(this);
    // The keys got their filter in addKey; these surfaces get the same filter but are handled as
    // drag areas.
    for (QLabel* digit : mainDigits_) {
        digit->installEventFilter(this);
    }
    for (QLabel* digit : clock) {
        digit->installEventFilter(this);
    }
}

void TfrmPanel::applyState(const PanelState& state) {
    setShown(lblREC, state.showREC);
    setShown(lblFULL, state.showFULL);
    setShown(lbldBA, state.showdBA);
    setShown(lbldBC, state.showdBC);
    setShown(lblFAST, state.showFAST);
    setShown(lblSLOW, state.showSLOW);
    setShown(imgUNDER, state.showUNDER);
    setShown(imgOVER, state.showOVER);
    setShown(lblMAX, state.showMAX);
    setShown(lblMIN, state.showMIN);

    for (std::size_t i = 0; i < mainDigits_.size(); ++i) {
        // shown_ holds the last state applied, so unchanged places are not repainted. An index
        // outside the image table gives an empty pixmap, which clears the place.
        if (shown_.mainDigits[i] != state.mainDigits[i]) {
            mainDigits_[i]->setPixmap(digits_.large(state.mainDigits[i]));
        }
    }
    for (std::size_t i = 0; i < clockDigits_.size(); ++i) {
        if (shown_.clockDigits[i] != state.clockDigits[i]) {
            clockDigits_[i]->setPixmap(digits_.small(state.clockDigits[i]));
        }
    }

    if (lblRangeLow->text() != state.rangeLow) {
        lblRangeLow->setText(state.rangeLow);
        lblRangeLow->adjustSize();
    }
    if (lblRangeHigh->text() != state.rangeHigh) {
        lblRangeHigh->setText(state.rangeHigh);
        lblRangeHigh->adjustSize();
    }
    // Negative widths are clamped to 0, which leaves no bar visible; for example, 78 shows the
    // left half of the 156 px bar image.
    imgColorBar->resize(std::max(0, state.colorBarWidth), imgColorBar->height());
    // Saved only after all updates, so the next call compares against what is now on screen.
    shown_ = state;
}

void TfrmPanel::setNoConnectionVisible(bool visible) {
    lblNoConnection->setVisible(visible);
}

QWidget* TfrmPanel::frameWidget() {
    // Inside the MDI area the panel's parent is its sub-window; moving, minimizing and closing
    // must act on that frame.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        return sub;
    }
    return this;
}

void TfrmPanel::sendKey(char code) {
    Q_EMIT keyPressed(code);
    // keyPressed is emitted for each code whatever the outcome. The message appears only when a
    // sender is set and it returns false.
    if (sendKey_ && !sendKey_(code)) {
        dialogs_.message(QStringLiteral("Connect fail"));
    }
}

void TfrmPanel::keyClicked(QLabel* key) {
    // POWER closes the panel instead of sending a code to the meter.
    if (key == btnPower) {
        frameWidget()->close();
    } else if (key == btnAC) {
        sendKey('C');
    } else if (key == btnMaxMin) {
        sendKey('M');
    } else if (key == btnFast) {
        sendKey('F');
    } else if (key == btnREC) {
        sendKey('R');
    } else if (key == btnLevel) {
        sendKey('L');
    }
}

// The drag surfaces are the face, the four main digit places and all eight clock places; the keys
// are handled separately.
bool TfrmPanel::isDragSurface(QObject* watched) const {
    if (watched == imgPanel) {
        return true;
    }
    for (QLabel* digit : mainDigits_) {
        if (watched == digit) {
            return true;
        }
    }
    return watched == LCDT1 || watched == LCDT2 || watched == LCDT3 || watched == LCDT4 ||
           watched == LCDT5 || watched == LCDT6 || watched == LCDT7 || watched == LCDT8;
}

bool TfrmPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Only mouse events are handled here; all other events go on to the base class.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove) {
        return QWidget::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);

    if (isDragSurface(watched)) {
        // A top-level panel first asks the window system to move it. If that succeeds, the press
        // is consumed and dragging_ stays false, so the later mouse moves are ignored.
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // A window of its own is moved by the window system where it can; inside the
            // main window the sub-window follows the mouse.
            QWidget* frame = frameWidget();
            if (frame == this && windowHandle() != nullptr && windowHandle()->startSystemMove()) {
                return true;
            }
            dragging_ = true;
            // Global positions keep the delta correct while the frame moves under the mouse.
            dragLast_ = mouse->globalPosition().toPoint();
            return true;
        }
        if (type == QEvent::MouseMove && dragging_ && (mouse->buttons() & Qt::LeftButton)) {
            const QPoint now = mouse->globalPosition().toPoint();
            QWidget* frame = frameWidget();
            // For example, with dragLast_ at (500, 300) and the mouse now at (505, 298), the frame
            // moves by (5, -2).
            frame->move(frame->pos() + (now - dragLast_));
            dragLast_ = now;
            return true;
        }
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            dragging_ = false;
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    auto* key = qobject_cast<QLabel*>(watched);
    // Mouse moves report no button, so they fall through here and move nothing over a key.
    if (key == nullptr || key->parentWidget() != this || mouse->button() != Qt::LeftButton) {
        return QWidget::eventFilter(watched, event);
    }
    if (type == QEvent::MouseButtonPress) {
        pressedKey_ = key;
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        // A click is a press and a release on the same key.
        const bool click = pressedKey_ == key && key->rect().contains(mouse->position().toPoint());
        pressedKey_ = nullptr;
        if (click) {
            keyClicked(key);
        }
        return true;
    }
    // Qt delivers press, release, double click and release, so a double click on MIN MAX first
    // sends 'M' on the first release, then 'N'. The final release finds no pressed key and sends
    // nothing.
    if (type == QEvent::MouseButtonDblClick) {
        // The first click of a double click has already been sent; the second press is the
        // double click itself and gives no further click on release.
        pressedKey_ = nullptr;
        if (key == btnMaxMin) {
            sendKey('N');
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmPanel::closeEvent(QCloseEvent* event) {
    // A MAX/MIN blink tick that is running paints this panel: let it finish first.
    while (maxMinBusy_ && maxMinBusy_()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    event->accept();
    // The close is accepted before the signal; because of WA_DeleteOnClose, the panel is then
    // deleted.
    Q_EMIT panelClosed();
}

} // namespace kor57
