/*
 * Puts the UserDialogs seam onto Qt. Message, warning and question boxes run modally over the
 * parent window, while notify shows a box that lets the caller go on and deletes itself when
 * closed. askQuestion maps the seam's buttons and default answer onto Qt standard buttons and maps
 * the pressed button back; ask is askQuestion with no details and no default. Both file dialogs
 * start in the folder that folders_ picks for the asked directory and tell it the chosen path
 * afterwards.
 */
#include "platform/ui/qt_user_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace kor57 {

namespace {
// The title of message, notice and warning boxes; questions carry kQuestionCaption instead.
const QString kMessageCaption = QStringLiteral("KOR57");
const QString kQuestionCaption = QStringLiteral("Confirm");
} // namespace

void QtUserDialogs::message(const QString& text) {
    QMessageBox::information(parent_, kMessageCaption, text);
}

void QtUserDialogs::notify(const QString& text) {
    // Made on the heap because this function returns while the box stays on screen;
    // WA_DeleteOnClose frees it when the user closes it.
    auto* box =
        new QMessageBox(QMessageBox::Information, kMessageCaption, text, QMessageBox::Ok, parent_);
    box->setObjectName(QStringLiteral("notice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal and shown with show() rather than exec(), so the caller and its timers go on at
    // once.
    box->setWindowModality(Qt::NonModal);
    box->show();
}

DialogAnswer QtUserDialogs::ask(const QString& text, DialogButtons buttons) {
    return askQuestion(Question{text, buttons, {}, std::nullopt});
}

DialogAnswer QtUserDialogs::askQuestion(const Question& question) {
    // These starting values serve DialogButtons::Ok: only OK is shown, and Escape presses it.
    QMessageBox::StandardButtons shown = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (question.buttons) {
    case DialogButtons::Ok:
        break;
    case DialogButtons::YesNo:
        shown = QMessageBox::Yes | QMessageBox::No;
        // Escape gives the answer that changes nothing: No on a Yes/No box, Cancel when Cancel is
        // shown.
        escape = QMessageBox::No;
        break;
    case DialogButtons::YesNoCancel:
        shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    }
    QMessageBox box(QMessageBox::Question, kQuestionCaption, question.text, shown, parent_);
    box.setEscapeButton(escape);
    box.setInformativeText(question.details);
    // Turns the optional default answer into a Qt button; NoButton leaves the box's own default.
    const QMessageBox::StandardButton preferred = [&question] {
        if (!question.defaultAnswer) {
            return QMessageBox::NoButton;
        }
        switch (*question.defaultAnswer) {
        case DialogAnswer::Ok:
            return QMessageBox::Ok;
        case DialogAnswer::Yes:
            return QMessageBox::Yes;
        case DialogAnswer::No:
            return QMessageBox::No;
        case DialogAnswer::Cancel:
            return QMessageBox::Cancel;
        }
        return QMessageBox::NoButton;
    }();
    // A default whose button is not shown is ignored rather than added; e.g. shown = Yes|No and
    // preferred = Cancel gives (shown & Cancel) == 0, so no default is set.
    if (preferred != QMessageBox::NoButton && (shown & preferred) != 0) {
        box.setDefaultButton(preferred);
    }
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

void QtUserDialogs::warning(const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Warning, kMessageCaption, text, QMessageBox::Ok, parent_);
    box.setInformativeText(details);
    box.exec();
}

QString QtUserDialogs::saveFileName(const QString& caption, const QString& directory,
                                    const QString& filter, QString* selectedFilter) {
    // QFileDialog asks before replacing an existing file unless told otherwise.
    const QString path = QFileDialog::getSaveFileName(
        parent_, caption, folders_.startFor(directory), filter, selectedFilter);
    // Told of the path even when it is empty because the user cancelled.
    folders_.chosen(path);
    return path;
}

QString QtUserDialogs::openFileName(const QString& caption, const QString& directory,
                                    const QString& filter, QString* selectedFilter) {
    const QString path = QFileDialog::getOpenFileName(
        parent_, caption, folders_.startFor(directory), filter, selectedFilter);
    folders_.chosen(path);
    return path;
}

int QtUserDialogs::exec(QDialog& dialog) {
    return dialog.exec();
}

} // namespace kor57
