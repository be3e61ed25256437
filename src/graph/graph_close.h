#pragma once

#include <QString>
#include <functional>

namespace kor57 {

class UserDialogs;

// What a graph window's caption makes of it when it closes: the real-time graph and the data
// logger window may hold data that exists nowhere else; any other graph was made from a table,
// a file or an LEQ run.
enum class GraphRole { RealTime, DataLogger, Other };

inline const QString RealTimeGraphCaption = QStringLiteral("Real-Time Graph");
inline const QString DataLoggerCaption = QStringLiteral("DataLogger");
inline const QString SaveDataLoggerQuestion = QStringLiteral("Save DataLogger Data ?");
inline const QString SaveRealTimeQuestion = QStringLiteral("Save Real-Time Graph ?");

GraphRole GraphRoleOf(const QString& caption);

// The unsaved flags asked about when a graph window closes.
struct GraphUnsavedFlags {
    bool dataLogger = false; // DataLoggerUnsaved: a download not yet saved
    bool realTime = false;   // RealTimeUnsaved: recorded slots not yet saved
};

// Runs the Save command for the closing window; true when a file was written.
using SaveWindowCommand = std::function<bool()>;

// The question a graph window asks before it closes. Returns true when the window may close.
//
// The data logger window with an unsaved download asks "Save DataLogger Data ?", the real-time
// window with unsaved slots "Save Real-Time Graph ?", each with Yes, No and Cancel:
// - Cancel keeps the window open and the flag set.
// - No lets the window close and clears the flag.
// - Yes runs the Save command. Only when it wrote a file is the flag cleared and the window
//   allowed to close; when the user cancelled the file dialog or the file could not be
//   written, the window stays open with the flag set, as after Cancel, so the data the user
//   asked to keep is not lost.
// Other windows, and windows without unsaved data, close without a question.
bool GraphCloseQuery(GraphRole role, GraphUnsavedFlags& flags, UserDialogs& dialogs,
                     const SaveWindowCommand& save);

// The flags once a graph window has closed: the data logger window takes its download with it,
// so its closing clears DataLoggerUnsaved. Closing any other graph window leaves that flag
// alone, so the data logger window still asks when it closes later.
void GraphWindowClosed(GraphRole role, GraphUnsavedFlags& flags);

} // namespace kor57
