#pragma once

#include "graph/ui/graph_window.h"
#include "platform/program_paths.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QMdiArea;
class QWidget;

namespace kor57 {

class TfrmList;
class UserDialogs;

// The file commands of the frame that open single data files and work on tables: opening a
// graph file (.ghf) as a graph window or a text file (.txt, .csv) as a list window, File >
// Save on a list window (the table export), and "Output Tabular to graph". The frame makes one
// and calls it; the windows it makes go into the frame's MDI area and free themselves when
// closed.
class FileCommands : public QObject {
    Q_OBJECT
public:
    // graphContext makes the context of each new graph window; frame is the parent of the
    // dialogs and progress windows.
    FileCommands(QMdiArea& area, std::function<GraphContext()> graphContext, UserDialogs& dialogs,
                 ProgramPaths paths, QWidget* frame = nullptr, QObject* parent = nullptr);

    // A further kind of file that "Open single data file" offers, opened by a subsystem that
    // stands above the file commands (a station database): its entry in the open dialog's
    // filter ("Name (*.ext)"), how the message about a file of no known kind names it, whether
    // a file is of this kind (by its name or its content), and how to open one (the new
    // window, or null when nothing was opened; the opener tells the user why).
    struct OpenableKind {
        QString filter;
        QString description;
        std::function<bool(const QString& path)> recognises;
        std::function<QWidget*(const QString& path)> open;
    };
    void addOpenableKind(OpenableKind kind);

    // "Open single data file": asks for a graph or text file, or a file of a kind added above
    // (the open dialog starts in the program folder), and opens it as OpenDataFile does.
    // Returns the new window, or null when the user cancelled or nothing could be opened.
    QWidget* OpenSingleDataFile();
    // Opens a file of an added kind that recognises it as that kind; any other by its
    // extension, without regard to case: .ghf as a graph window, .txt and .csv as a list
    // window. Any other extension, and a file that cannot be read, is reported with a message;
    // then no window is made.
    QWidget* OpenDataFile(const QString& path);

    // A graph window from a graph file; its caption is the file's full path; it covers the top
    // of the MDI area, as wide as the area and 40 pixels less high. A damaged, truncated or
    // foreign file shows the reason and makes no window.
    TfrmGraph* OpenGraphFile(const QString& path);
    // A list window from a tab- (.txt) or comma-separated (.csv) text file, read line by line
    // under the "Open Progress" window with its Cancel button. A file that cannot be opened
    // shows the reason and makes no window; a file whose reading stopped early (a line over
    // 179 characters, a line without separator before more text) says at which line.
    TfrmList* OpenListFile(const QString& path);

    // File > Save on a list window: the table export.
    bool SaveTable(TfrmList& list);

    // "Output Tabular to graph" on the active window (a list window, or the MDI frame around
    // one; anything else is ignored): a graph window with the list's caption, filled under the
    // "Graphing Progress" window. "No data to graph !" for a list without data; a first or last
    // row whose date and time cannot be read shows why and makes no window.
    TfrmGraph* OutputToGraph(QWidget* activeWindow);

private:
    QMdiArea& area_;
    std::function<GraphContext()> graphContext_;
    UserDialogs& dialogs_;
    ProgramPaths paths_;
    QPointer<QWidget> frame_;
    std::vector<OpenableKind> openableKinds_;
};

} // namespace kor57
