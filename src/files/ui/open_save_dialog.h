#pragma once

#include <QDialog>

class QPushButton;

namespace kor57 {

// The choice of File > Open and of File > Save on the data logger window: all data sets as a
// collection file, or a single data set (a graph or text file), or nothing. A small fixed
// dialog, centred and kept on top, whose three buttons stand one under the other.
class TfrmOpenSave : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Save, Open };
    // The dialog's results: the collection file, a single file, or Cancel.
    static constexpr int CollectionFileResult = 1;
    static constexpr int SingleFileResult = 7;
    static constexpr int CancelResult = 2;

    explicit TfrmOpenSave(Purpose purpose, QWidget* parent = nullptr);

    QPushButton* btnOpenSets;
    QPushButton* btnOpenSingleSet;
    QPushButton* Button1;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace kor57
