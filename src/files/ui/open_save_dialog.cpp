/*
 * A small fixed-size dialog that offers a data set collection file, a single data file or Cancel,
 * worded for opening or for saving. Each button ends it with its own result code for exec to
 * return, and each time it is shown it centres itself on its screen.
 */
#include "files/ui/open_save_dialog.h"

#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kor57 {

TfrmOpenSave::TfrmOpenSave(Purpose purpose, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOpenSave"));
    // Only a system menu: no minimise, maximise or help button.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const bool saving = purpose == Purpose::Save;
    setWindowTitle(saving ? QStringLiteral("Save File") : QStringLiteral("Open File"));

    // Where the decimal separator is a comma, comma-separated files are not offered.
    const bool commaDecimal = QLocale().decimalPoint() == QStringLiteral(",");
    // When opening, the single-file label leaves out CSV where the decimal separator is a comma;
    // when saving, one label serves every locale.
    const QString single = saving ? QStringLiteral("Save single selected  data set to a  file")
                           : commaDecimal
                               ? QStringLiteral("Open single data flle(*.TXT,*.GHF)")
                               : QStringLiteral("Open single data file(*.TXT,*.CSV,*.GHF)");

    btnOpenSets = new QPushButton(
        saving ? QStringLiteral("Save all data sets to a data set collection file(*.set)")
               : QStringLiteral("Open a data set collection file(*.rec)"),
        this);
    btnOpenSets->setObjectName(QStringLiteral("btnOpenSets"));
    btnOpenSingleSet = new QPushButton(single, this);
    btnOpenSingleSet->setObjectName(QStringLiteral("btnOpenSingleSet"));
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));

    // The three codes let the caller tell the buttons apart by exec's return value alone.
    connect(btnOpenSets, &QPushButton::clicked, this, [this] { done(CollectionFileResult); });
    connect(btnOpenSingleSet, &QPushButton::clicked, this, [this] { done(SingleFileResult); });
    connect(Button1, &QPushButton::clicked, this, [this] { done(CancelResult); });

    auto* layout = new QVBoxLayout(this);
    for (QPushButton* button : {btnOpenSets, btnOpenSingleSet, Button1}) {
        button->setMinimumHeight(28);
        layout->addWidget(button);
    }
    // The dialog takes its size from the buttons' size hints, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmOpenSave::showEvent(QShowEvent* event) {
    // The base handler runs first; then the dialog, already sized, is moved so its centre lies on
    // the centre of its screen's available area. Without a screen it stays where it is.
    QDialog::showEvent(event);
    if (const QScreen* where = screen()) {
        move(where->availableGeometry().center() - rect().center());
    }
}

} // namespace kor57
