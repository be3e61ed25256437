#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kor57 {

// Moves a dialog to the centre of the screen it is on (of the primary screen before it has
// one). Used by the mark dialogs when they are shown.
void CentreOnScreen(QWidget& dialog);

// The text dialog of the text tool: one field for the mark's text, OK and Cancel. It has no
// caption, stays on top and opens centred on the screen with an empty field.
class TfrmAnnoEdit : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAnnoEdit(QWidget* parent = nullptr);

    // The text typed by the user.
    QString text() const;

    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace kor57
