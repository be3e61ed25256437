#pragma once

#include "platform/dialog_folders.h"
#include "platform/user_dialogs.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace kor57 {

// The user's own dialogs: Qt message boxes and file dialogs, over the given parent window.
class QtUserDialogs final : public UserDialogs {
public:
    explicit QtUserDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    // File dialogs asked to start in the program folder start in the user's documents, and then
    // in the folder of the last file chosen.
    void setProgramFolder(const QString& programFolder) {
        folders_ = DialogFolders(programFolder, UserDocumentsFolder());
    }

    void message(const QString& text) override;
    // A message box that is not modal and closes itself when OK is clicked.
    void notify(const QString& text) override;
    void warning(const QString& text, const QString& details) override;
    // Status messages go to what the frame gives here.
    void setStatusSink(std::function<void(const QString&)> sink) { statusSink_ = std::move(sink); }
    void showStatus(const QString& text) override {
        if (statusSink_) {
            statusSink_(text);
        }
    }
    DialogAnswer ask(const QString& text, DialogButtons buttons) override;
    DialogAnswer askQuestion(const Question& question) override;
    QString saveFileName(const QString& caption, const QString& directory, const QString& filter,
                         QString* selectedFilter = nullptr) override;
    QString openFileName(const QString& caption, const QString& directory, const QString& filter,
                         QString* selectedFilter = nullptr) override;
    int exec(QDialog& dialog) override;

private:
    QPointer<QWidget> parent_;
    DialogFolders folders_{QString(), QString()};
    std::function<void(const QString&)> statusSink_;
};

} // namespace kor57
