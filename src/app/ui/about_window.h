#pragma once

#include "app/ui/version_info_label.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace kor57 {

// The About window, also shown without its OK button as the splash at start-up. It stays on
// top and frees itself when closed.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    // Shows the window as the splash: without OK, not modal, centred, painted at once.
    void ShowAsSplash();

    QLabel* ProgramIcon;
    QLabel* lblTitle;
    QLabel* lblVersionCaption;
    QLabel* lblVersion;
    QPushButton* OKButton;
    TVersionInfo* VersionInfo1;

private:
    void centreOnScreen();
};

} // namespace kor57
