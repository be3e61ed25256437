#pragma once

#include <QDialog>
#include <QSize>

class QPushButton;
class QSpinBox;

namespace kor57 {

class TfrmGraph;
class UserDialogs;

// Asks for the size of a PNG picture in pixels, starting from the chart's size on screen.
class PictureSizeDialog : public QDialog {
    Q_OBJECT

public:
    explicit PictureSizeDialog(QSize initial, QWidget* parent = nullptr);
    QSize pictureSize() const;

    QSpinBox* edtWidth;
    QSpinBox* edtHeight;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// File > Export Picture on a graph window: the file to write (PNG, SVG or PDF by its
// extension; a name without one takes the chosen filter's), for PNG the size in pixels, then
// the chart's picture as the window shows it. Every failure is shown as a message. Returns true
// when a picture was written.
bool ExportGraphPicture(TfrmGraph& graph, UserDialogs& dialogs, const QString& folder);

} // namespace kor57
