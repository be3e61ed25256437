#pragma once

#include <QString>
#include <optional>

class QDialog;

namespace kor57 {

// The status bar's word that a file was written: "Saved " and the whole path.
QString SavedFileStatus(const QString& path);

enum class DialogButtons { Ok, YesNo, YesNoCancel };
enum class DialogAnswer { Ok, Yes, No, Cancel };

// A confirmation question with more to it than its text: the facts shown beside the question,
// and the button that Enter presses (a question whose Yes cannot be undone defaults to No).
struct Question {
    QString text;
    DialogButtons buttons = DialogButtons::YesNo;
    // Shown with the question, below it; empty for none.
    QString details;
    // The answer of the default button; none leaves the box's usual choice.
    std::optional<DialogAnswer> defaultAnswer;
};

// Every message box, question, file dialog and modal dialog goes through this seam, so that
// tests can read the texts shown and answer from a script.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // An information or error message with an OK button.
    virtual void message(const QString& text) = 0;
    // A message with an OK button that does not hold the program up: the caller goes on at
    // once, and the timers keep running while it is shown (a recording or a measurement that
    // reports a failure must not pause until someone clicks OK). Doubles that never wait may
    // keep this default.
    virtual void notify(const QString& text) { message(text); }
    // A failure, with the warning icon: what failed (text) and, below it, what it means and what
    // to do (details; empty for none). Dialogs that cannot show them apart show the details as
    // a second paragraph of the text.
    virtual void warning(const QString& text, const QString& details) {
        message(details.isEmpty() ? text : text + QStringLiteral("\n\n") + details);
    }
    // A short message in the program's status bar that needs no answer and holds nothing up
    // ("Saved FILE"). Doubles that do not look at the status bar may keep this default, which
    // shows nothing.
    virtual void showStatus(const QString& text) { (void)text; }
    // A confirmation question; Cancel (or closing the box) answers Cancel.
    virtual DialogAnswer ask(const QString& text, DialogButtons buttons) = 0;
    // A question with its details and default button. Dialogs that cannot show them apart show
    // the details as a second paragraph of the text.
    virtual DialogAnswer askQuestion(const Question& question) {
        return ask(question.details.isEmpty()
                       ? question.text
                       : question.text + QStringLiteral("\n\n") + question.details,
                   question.buttons);
    }
    // A save dialog that asks before replacing a file. Returns the chosen path, or an empty
    // string when the user cancelled. selectedFilter (when given) receives the chosen filter.
    virtual QString saveFileName(const QString& caption, const QString& directory,
                                 const QString& filter, QString* selectedFilter = nullptr) = 0;
    virtual QString openFileName(const QString& caption, const QString& directory,
                                 const QString& filter, QString* selectedFilter = nullptr) = 0;
    // Shows a dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int exec(QDialog& dialog) = 0;
};

} // namespace kor57
