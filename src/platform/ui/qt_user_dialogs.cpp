#include "platform/ui/qt_user_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace kor57 {

namespace {
const QString kMessageCaption = QStringLiteral("KOR57");
const QString kQuestionCaption = QStringLiteral("Confirm");
} // namespace

void QtUserDialogs::message(const QString& text) {
    QMessageBox::information(parent_, kMessageCaption, text);
}

void QtUserDialogs::notify(const QString& text) {
    auto* box =
        new QMessageBox(QMessageBox::Information, kMessageCaption, text, QMessageBox::Ok, parent_);
    box->setObjectName(QStringLiteral("notice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

DialogAnswer QtUserDialogs::ask(const QString& text, DialogButtons buttons) {
    QMessageBox::StandardButtons shown = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (buttons) {
    case DialogButtons::Ok:
        break;
    case DialogButtons::YesNo:
        shown = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
    case DialogButtons::YesNoCancel:
        shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    }
    QMessageBox box(QMessageBox::Question, kQuestionCaption, text, shown, parent_);
    box.setEscapeButton(escape);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return DialogAnswer::Ok;
    case QMessageBox::Yes:
        return DialogAnswer::Yes;
    case QMessageBox::No:
        return DialogAnswer::No;
    default:
        // Closing the box with its close box is Cancel.
        return DialogAnswer::Cancel;
    }
}

QString QtUserDialogs::saveFileName(const QString& caption, const QString& directory,
                                    const QString& filter, QString* selectedFilter) {
    // QFileDialog asks before replacing an existing file unless told otherwise.
    return QFileDialog::getSaveFileName(parent_, caption, directory, filter, selectedFilter);
}

QString QtUserDialogs::openFileName(const QString& caption, const QString& directory,
                                    const QString& filter, QString* selectedFilter) {
    return QFileDialog::getOpenFileName(parent_, caption, directory, filter, selectedFilter);
}

int QtUserDialogs::exec(QDialog& dialog) {
    return dialog.exec();
}

} // namespace kor57
