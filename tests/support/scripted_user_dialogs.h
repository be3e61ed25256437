#pragma once

// A UserDialogs double for tests: it records everything the program shows and answers from a
// script the test writes beforehand. Nothing appears on screen.
//
//   kor57::test::ScriptedUserDialogs dialogs;
//   dialogs.answerNext(kor57::DialogAnswer::Yes);          // the next ask() answers Yes
//   dialogs.saveNext("/tmp/out.txt");                       // the next saveFileName() picks it
//   dialogs.execNext([](QDialog& d) {                       // the next exec() runs this
//       d.findChild<QLineEdit*>("edtPeriod")->setText("0:10:0");
//       d.findChild<QPushButton*>("btnOK")->click();        // as the user would
//       return d.result();                                  // or return QDialog::Accepted
//   });
//   ... run the code under test ...
//   EXPECT_EQ(dialogs.texts(), QStringList{"Save changes ?"});
//   EXPECT_EQ(dialogs.shown().back().defaultAnswer, kor57::DialogAnswer::No);  // askQuestion
//
// Every call is recorded in shown(), in order. A question, file dialog or modal dialog that the
// script does not answer fails the test (ADD_FAILURE) and is answered Cancel, an empty file
// name or Rejected, so a surprise dialog never passes unnoticed. Messages need no script.

#include "platform/user_dialogs.h"

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace kor57::test {

class ScriptedUserDialogs final : public UserDialogs {
public:
    enum class Kind { Message, Notice, Warning, Ask, SaveFile, OpenFile, Exec };

    // One thing the program showed.
    struct Shown {
        Kind kind;
        QString text; // message or question text; file dialog caption; dialog title
        DialogButtons buttons = DialogButtons::Ok; // for Ask
        QString directory;                         // for file dialogs
        QString filter;                            // for file dialogs
        QString details; // for askQuestion: the facts beside it; for a warning: what it means
        std::optional<DialogAnswer> defaultAnswer; // for askQuestion: what Enter answers
    };

    using DialogScript = std::function<int(QDialog&)>;

    // --- the script -----------------------------------------------------------------------
    void answerNext(DialogAnswer answer) { answers_.push_back(answer); }
    // The next save (open) dialog returns path; selectedFilter receives filter when given.
    void saveNext(const QString& path, const QString& filter = {}) {
        saves_.push_back({path, filter});
    }
    void openNext(const QString& path, const QString& filter = {}) {
        opens_.push_back({path, filter});
    }
    // The next exec() hands the dialog to script and returns what it returns. The result is
    // also set on the dialog.
    void execNext(DialogScript script) { execs_.push_back(std::move(script)); }

    // --- what was shown -------------------------------------------------------------------
    const std::vector<Shown>& shown() const { return shown_; }
    // The texts of the messages (notices among them) and questions, in order.
    QStringList texts() const {
        QStringList result;
        for (const Shown& s : shown_) {
            if (s.kind == Kind::Message || s.kind == Kind::Notice || s.kind == Kind::Warning ||
                s.kind == Kind::Ask) {
                result << s.text;
            }
        }
        return result;
    }
    // True when every scripted answer has been used.
    bool scriptUsedUp() const {
        return answers_.empty() && saves_.empty() && opens_.empty() && execs_.empty();
    }
    void clear() { shown_.clear(); }

    // --- UserDialogs ----------------------------------------------------------------------
    void message(const QString& text) override {
        shown_.push_back({Kind::Message, text, DialogButtons::Ok, {}, {}, {}, {}});
    }

    void notify(const QString& text) override {
        shown_.push_back({Kind::Notice, text, DialogButtons::Ok, {}, {}, {}, {}});
    }

    // Status bar messages are kept apart from what was shown in boxes and dialogs.
    void showStatus(const QString& text) override { statusMessages_ << text; }
    const QStringList& statusMessages() const { return statusMessages_; }

    void warning(const QString& text, const QString& details) override {
        shown_.push_back({Kind::Warning, text, DialogButtons::Ok, {}, {}, details, {}});
    }

    DialogAnswer ask(const QString& text, DialogButtons buttons) override {
        shown_.push_back({Kind::Ask, text, buttons, {}, {}, {}, {}});
        return takeAnswer(text);
    }

    DialogAnswer askQuestion(const Question& question) override {
        shown_.push_back({Kind::Ask,
                          question.text,
                          question.buttons,
                          {},
                          {},
                          question.details,
                          question.defaultAnswer});
        return takeAnswer(question.text);
    }

    QString saveFileName(const QString& caption, const QString& directory, const QString& filter,
                         QString* selectedFilter = nullptr) override {
        shown_.push_back({Kind::SaveFile, caption, DialogButtons::Ok, directory, filter, {}, {}});
        return takeFile(saves_, caption, selectedFilter);
    }

    QString openFileName(const QString& caption, const QString& directory, const QString& filter,
                         QString* selectedFilter = nullptr) override {
        shown_.push_back({Kind::OpenFile, caption, DialogButtons::Ok, directory, filter, {}, {}});
        return takeFile(opens_, caption, selectedFilter);
    }

    int exec(QDialog& dialog) override {
        shown_.push_back({Kind::Exec, dialog.windowTitle(), DialogButtons::Ok, {}, {}, {}, {}});
        if (execs_.empty()) {
            ADD_FAILURE() << "unscripted dialog: " << dialog.windowTitle().toStdString();
            return QDialog::Rejected;
        }
        DialogScript script = std::move(execs_.front());
        execs_.pop_front();
        const int result = script(dialog);
        dialog.setResult(result);
        return result;
    }

private:
    QStringList statusMessages_;
    DialogAnswer takeAnswer(const QString& text) {
        if (answers_.empty()) {
            ADD_FAILURE() << "unscripted question: " << text.toStdString();
            return DialogAnswer::Cancel;
        }
        const DialogAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    struct FileAnswer {
        QString path;
        QString filter;
    };

    static QString takeFile(std::deque<FileAnswer>& queue, const QString& caption,
                            QString* selectedFilter) {
        if (queue.empty()) {
            ADD_FAILURE() << "unscripted file dialog: " << caption.toStdString();
            return {};
        }
        const FileAnswer answer = queue.front();
        queue.pop_front();
        if (selectedFilter != nullptr && !answer.filter.isEmpty()) {
            *selectedFilter = answer.filter;
        }
        return answer.path;
    }

    std::vector<Shown> shown_;
    std::deque<DialogAnswer> answers_;
    std::deque<FileAnswer> saves_;
    std::deque<FileAnswer> opens_;
    std::deque<DialogScript> execs_;
};

} // namespace kor57::test
