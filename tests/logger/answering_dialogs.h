#pragma once

// A UserDialogs double for the core tests, which link no widgets: it keeps the texts shown and
// answers questions and file dialogs from queues the test fills. An unscripted question is
// answered Cancel and an unscripted file dialog is cancelled; both count as surprises.

#include "platform/user_dialogs.h"

#include <QStringList>
#include <deque>

namespace kor57::test {

class AnsweringDialogs final : public UserDialogs {
public:
    std::deque<DialogAnswer> answers;
    std::deque<QString> fileNames;
    QStringList texts;       // messages, warnings and questions, in order
    QStringList warnings;    // the details shown with each warning
    QStringList directories; // where each file dialog started
    int surprises = 0;

    void message(const QString& text) override { texts << text; }
    void warning(const QString& text, const QString& details) override {
        texts << text;
        warnings << details;
    }
    DialogAnswer ask(const QString& text, DialogButtons) override {
        texts << text;
        return next(answers, DialogAnswer::Cancel);
    }
    QString saveFileName(const QString&, const QString& directory, const QString&,
                         QString*) override {
        directories << directory;
        return next(fileNames, QString());
    }
    QString openFileName(const QString&, const QString& directory, const QString&,
                         QString*) override {
        directories << directory;
        return next(fileNames, QString());
    }
    int exec(QDialog&) override {
        ++surprises;
        return 0;
    }

private:
    template <typename T> T next(std::deque<T>& queue, T otherwise) {
        if (queue.empty()) {
            ++surprises;
            return otherwise;
        }
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace kor57::test
