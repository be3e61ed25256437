/*
 * Decides whether a closing graph window may go. GraphRoleOf tells from the caption whether it is
 * the real-time graph or the data logger window. GraphCloseQuery asks the matching unsaved-data
 * question through askToSave and clears that flag once the data is saved or given up.
 * GraphWindowClosed clears the data logger flag once that window is gone.
 */
#include "graph/graph_close.h"

#include "platform/user_dialogs.h"

namespace kor57 {

GraphRole GraphRoleOf(const QString& caption) {
    // An exact, case-sensitive match; any other caption gives Other.
    if (caption == RealTimeGraphCaption) {
        return GraphRole::RealTime;
    }
    if (caption == DataLoggerCaption) {
        return GraphRole::DataLogger;
    }
    return GraphRole::Other;
}

namespace {

// One unsaved-data question; true when the window may close.
bool askToSave(bool& unsaved, const QString& question, UserDialogs& dialogs,
               const SaveWindowCommand& save) {
    if (!unsaved) {
        return true;
    }
    switch (dialogs.ask(question, DialogButtons::YesNoCancel)) {
    case DialogAnswer::Yes:
        // A missing save command counts as a failed save: the window stays open with its flag set.
        if (!save || !save()) {
            return false;
        }
        unsaved = false;
        return true;
    case DialogAnswer::No:
        unsaved = false;
        return true;
    case DialogAnswer::Cancel:
    // Ok is not one of the YesNoCancel buttons; it is handled like Cancel.
    case DialogAnswer::Ok:
        break;
    }
    return false;
}

} // namespace

bool GraphCloseQuery(GraphRole role, GraphUnsavedFlags& flags, UserDialogs& dialogs,
                     const SaveWindowCommand& save) {
    switch (role) {
    case GraphRole::DataLogger:
        return askToSave(flags.dataLogger, SaveDataLoggerQuestion, dialogs, save);
    case GraphRole::RealTime:
        return askToSave(flags.realTime, SaveRealTimeQuestion, dialogs, save);
    case GraphRole::Other:
        break;
    }
    return true;
}

void GraphWindowClosed(GraphRole role, GraphUnsavedFlags& flags) {
    if (role == GraphRole::DataLogger) {
        flags.dataLogger = false;
    }
}

} // namespace kor57
