/*
 * Tests DialogFolders, which picks the folder a file dialog opens in. Until a file has been
 * chosen, a request for the program folder, or for a file inside it, goes to the documents folder.
 * After a choice it goes to the folder of the last file chosen, and the file name of a suggested
 * file is kept. Any other folder is used as requested.
 */
#include "platform/dialog_folders.h"

#include <gtest/gtest.h>

namespace {

using kor57::DialogFolders;

TEST(DialogFolders, TheProgramFolderGivesWayToTheDocumentsThenToTheLastFolderUsed) {
    struct Case {
        const char* name;
        const char* lastChosen; // nullptr: nothing chosen yet
        const char* requested;
        const char* start;
    };
    // "start" is the folder or suggested path startFor must return, given the row's last choice
    // and request.
    const Case cases[] = {
        {"program folder, first time", nullptr, "/home/u/.local/share/KOR57", "/home/u/Documents"},
        {"program folder written another way", nullptr, "/home/u/.local/share/KOR57/",
         "/home/u/Documents"},
        {"no folder", nullptr, "", "/home/u/Documents"},
        {"suggested name in the program folder", nullptr, "/home/u/.local/share/KOR57/RealTime.ghf",
         "/home/u/Documents/RealTime.ghf"},
        {"program folder after a choice", "/mnt/usb/day1.ghf", "/home/u/.local/share/KOR57",
         "/mnt/usb"},
        {"suggested name after a choice", "/mnt/usb/day1.ghf",
         "/home/u/.local/share/KOR57/set3.txt", "/mnt/usb/set3.txt"},
        {"a folder of its own", "/mnt/usb/day1.ghf", "/srv/noise", "/srv/noise"},
    };
    for (const Case& c : cases) {
        // A fresh object for each row, so a choice made in one row cannot affect the next.
        DialogFolders folders("/home/u/.local/share/KOR57", "/home/u/Documents");
        if (c.lastChosen != nullptr) {
            folders.chosen(c.lastChosen);
        }
        EXPECT_EQ(folders.startFor(c.requested), c.start) << c.name;
    }
}

TEST(DialogFolders, ACancelledDialogLeavesTheLastFolder) {
    DialogFolders folders("/p", "/docs");
    folders.chosen("/a/b/c.REC");
    // An empty path, as a cancelled dialog returns, must not replace the last folder.
    folders.chosen(""); // the user cancelled
    // startFor gives the folder of the last chosen file, /a/b, not the file itself.
    EXPECT_EQ(folders.startFor("/p"), "/a/b");
}

} // namespace
