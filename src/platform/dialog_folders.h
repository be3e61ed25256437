#pragma once

#include <QString>

namespace kor57 {

// Where a file dialog starts. The program asks to start in its own folder, which for the
// installed program is a hidden data folder no user looks for; a dialog asked to start there
// starts instead in the folder of the last file chosen in a dialog, and before any was chosen in
// the user's documents folder. A dialog asked to start elsewhere starts there.
class DialogFolders {
public:
    DialogFolders(QString programFolder, QString firstFolder);

    // The folder (or folder and suggested file name) a dialog asked for requested starts with.
    QString startFor(const QString& requested) const;
    // A file the user chose in a dialog: the next dialog starts in its folder.
    void chosen(const QString& path);

private:
    QString programFolder_;
    QString firstFolder_;
    QString lastFolder_;
};

// The user's documents folder where it exists, else the home folder.
QString UserDocumentsFolder();

} // namespace kor57
