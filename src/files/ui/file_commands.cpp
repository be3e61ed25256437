/*
 * Carries out the frame's file commands on single data files and tables, putting each new graph or
 * list window into the MDI area. Opening a file asks the added kinds in the order they were added,
 * then goes by the file's extension; a graph file is read whole before any window exists, while a
 * text file is read into a new list window under a progress window. Graphing a list plans the
 * graph, prepares the chart, then fills it row by row under a progress window. Both long steps use
 * ProgressPacer to limit how often the progress window repaints and events run.
 */
#include "files/ui/file_commands.h"

#include "chart/graph_file.h"
#include "files/list_table.h"
#include "files/save_graph.h"
#include "files/table_graph.h"
#include "files/ui/export_grid.h"
#include "files/ui/list_window.h"
#include "files/ui/scope_dialog.h"
#include "graph/graph_close.h"
#include "platform/date_time.h"
#include "platform/regular_file.h"
#include "platform/ui/mdi_placement.h"
#include "platform/user_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <climits>
#include <limits>

namespace kor57 {

namespace {

// Progress windows repaint and look at their Cancel button this often.
constexpr qint64 kProgressEveryMs = 50;

// The progress window of a long step: shown over everything, keeping the user's hands off the
// other windows while letting its own Cancel button act.
void showProgress(TfrmScope& window, const QString& caption) {
    // Application-modal, so the other windows refuse input while the step runs; the callers still
    // let events run, which lets the progress window's Cancel act.
    window.setWindowTitle(caption);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
}

// Calls `update` and lets pending events run at most every kProgressEveryMs, and at the end.
class ProgressPacer {
public:
    ProgressPacer() { timer_.start(); }
    // True when the caller should update: always once done reaches total, otherwise only on every
    // 256th call that finds at least kProgressEveryMs passed since the last true. For example,
    // calls 1 to 255 return false at once; call 256 reads the clock and returns true only if 50 ms
    // have passed.
    bool due(qint64 done, qint64 total) {
        // The clock is read every 256 rows only: reading it costs more than reading a row.
        if (done < total && (++calls_ & 255) != 0) {
            return false;
        }
        if (timer_.elapsed() < kProgressEveryMs && done < total) {
            return false;
        }
        // Restarting here measures each interval from the last update, not from the start.
        timer_.restart();
        return true;
    }

private:
    QElapsedTimer timer_;
    quint64 calls_ = 0;
};

// Captions use the absolute path with the platform's separators, so a relative and a full path to
// one file give one caption.
QString fullPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

// frame_ is a QPointer, so a destroyed frame leaves it null instead of dangling.
FileCommands::FileCommands(QMdiArea& area, std::function<GraphContext()> graphContext,
                           UserDialogs& dialogs, ProgramPaths paths, QWidget* frame,
                           QObject* parent)
    : QObject(parent), area_(area), graphContext_(std::move(graphContext)), dialogs_(dialogs),
      paths_(std::move(paths)), frame_(frame) {}

void FileCommands::addOpenableKind(OpenableKind kind) {
    openableKinds_.push_back(std::move(kind));
}

QWidget* FileCommands::OpenSingleDataFile() {
    // The graph file filter comes first, then each added kind's filter in the order added, joined
    // by the ";;" that separates the entries of a file dialog filter.
    QString filter = GraphFileFilter();
    for (const OpenableKind& kind : openableKinds_) {
        filter += QStringLiteral(";;") + kind.filter;
    }
    const QString path = dialogs_.openFileName(QString(), paths_.programFolder, filter);
    if (path.isEmpty()) {
        return nullptr;
    }
    return OpenDataFile(path);
}

QWidget* FileCommands::OpenDataFile(const QString& path) {
    // Added kinds are asked before the extension, so one that recognises a .txt or .ghf file takes
    // it from the built-in openers; the first that recognises the path opens it, and its result is
    // returned even when null.
    for (const OpenableKind& kind : openableKinds_) {
        if (kind.recognises(path)) {
            return kind.open(path);
        }
    }
    switch (GraphFileKindFor(path)) {
    case GraphFileKind::GraphFile:
        return OpenGraphFile(path);
    case GraphFileKind::TabText:
    case GraphFileKind::CommaText:
        return OpenListFile(path);
    case GraphFileKind::Unknown:
        break;
    }
    // Each added kind appends ", or be " and its description after the built-in extensions.
    QString others;
    for (const OpenableKind& kind : openableKinds_) {
        others += QStringLiteral(", or be ") + kind.description;
    }
    dialogs_.message(QStringLiteral("\"%1\" was not opened: the file name must end in .ghf "
                                    "(graph file), .txt (tab-separated text) or .csv "
                                    "(comma-separated text)%2.")
                         .arg(QDir::toNativeSeparators(path), others));
    return nullptr;
}

TfrmGraph* FileCommands::OpenGraphFile(const QString& path) {
    // The whole file is read and checked before any window is made.
    QByteArray block;
    ChartModel loaded;
    QString error;
    if (!ReadChartFileBlock(path, block, &error) ||
        !LoadChartFileBlock(block, path, loaded, &error)) {
        dialogs_.message(error);
        return nullptr;
    }
    const QString caption = fullPath(path);
    TfrmGraph* window =
        TfrmGraph::CreateGraphWindow(area_, graphContext_(), GraphRoleOf(caption), caption);
    // The chart read above replaces the one the window was made with.
    window->chart() = std::move(loaded);
    if (QMdiSubWindow* sub = window->subWindow()) {
        PlaceAsOpenedGraph(area_, *sub);
    }
    window->RefreshGraphStatistics();
    window->RedrawChart();
    return window;
}

TfrmList* FileCommands::OpenListFile(const QString& path) {
    QFile file;
    QString reason;
    // A file that cannot be opened ends here, before any list window exists.
    if (!OpenRegularFileForReading(file, path, &reason)) {
        dialogs_.message(QStringLiteral("The file \"%1\" could not be opened: %2.")
                             .arg(QDir::toNativeSeparators(path), reason));
        return nullptr;
    }
    // The list window is made, added and shown before the reading; it and its MDI frame free
    // themselves when closed.
    auto* list = new TfrmList;
    list->setWindowTitle(fullPath(path));
    QMdiSubWindow* sub = area_.addSubWindow(list);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->resize(560, 480);
    ShowInsideArea(area_, *sub);

    // The progress window is on the stack and is destroyed when this returns.
    TfrmScope progressWindow(frame_);
    progressWindow.showProgressControls(false);
    showProgress(progressWindow, QStringLiteral("Open Progress"));
    ProgressPacer pacer;
    ListReadProgress progress;
    progress.cancelRequested = progressWindow.cancelFlag();
    progress.lineRead = [&](qint64 rows) {
        // The total passed is the largest qint64, so done never reaches it: only the 256-call step
        // and the clock decide when the line count is shown.
        if (pacer.due(rows, std::numeric_limits<qint64>::max())) {
            progressWindow.setLineCount(rows);
            QCoreApplication::processEvents();
        }
    };
    // Day and month are never told apart by guessing: the user says which comes first.
    progress.askDateOrder = [&](const DateFormChoice& choice) -> std::optional<DateOrder> {
        // The question shows the first row's date, column 1 of the table being filled, read in
        // both orders.
        const QString date = list->table().cell(0, 1);
        const QLocale locale;
        auto reading = [&](DateOrder order) {
            // An order in which that date does not read gives an empty string, leaving its
            // parentheses empty in the question.
            const std::optional<DateTime> day = ReadNumericDate(date, order);
            return day ? locale.toString(fromDateTime(*day).date(), QLocale::LongFormat)
                       : QString();
        };
        const QString question =
            QStringLiteral("%1\n\nIs the day written first?\n\nYes: day/month/year (%2).\nNo: "
                           "month/day/year (%3).\nCancel: the dates are not read.")
                .arg(choice.note, reading(DateOrder::DayMonthYear),
                     reading(DateOrder::MonthDayYear));
        switch (dialogs_.ask(question, DialogButtons::YesNoCancel)) {
        case DialogAnswer::Yes:
            return DateOrder::DayMonthYear;
        case DialogAnswer::No:
            return DateOrder::MonthDayYear;
        // Cancel, and any other answer, leaves the dates unread.
        default:
            return std::nullopt;
        }
    };
    const ListReadResult result =
        ReadListText(file, ListSeparatorFor(path), list->table(), path, progress);
    // Hidden, not closed: closing a progress window only asks it to cancel.
    progressWindow.hide();
    // The note on the date form comes before the message on where the reading stopped, each only
    // when not empty; the list window is returned either way.
    if (!result.dateNote.isEmpty()) {
        dialogs_.message(result.dateNote);
    }
    if (!result.message.isEmpty()) {
        dialogs_.message(result.message);
    }
    return list;
}

bool FileCommands::SaveTable(TfrmList& list) {
    return ExportGrid(list.table(), dialogs_, paths_.programFolder, frame_);
}

TfrmGraph* FileCommands::OutputToGraph(QWidget* activeWindow) {
    // A focused MDI frame is unwrapped to the widget it holds, so both the frame and the list
    // window itself are accepted.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(activeWindow)) {
        activeWindow = sub->widget();
    }
    auto* list = qobject_cast<TfrmList*>(activeWindow);
    if (list == nullptr) {
        return nullptr;
    }
    const ListTableModel& table = list->table();
    QString error;
    // The first and last rows are checked here, before any window is made, so a refused table
    // leaves no window.
    const std::optional<TableGraphPlan> plan = PlanTableGraph(table, &error);
    if (!plan) {
        dialogs_.message(error);
        return nullptr;
    }
    const QString caption = list->windowTitle();
    TfrmGraph* window =
        TfrmGraph::CreateGraphWindow(area_, graphContext_(), GraphRoleOf(caption), caption);
    if (!window->PrepareChart(plan->setup, &error)) {
        // The chart template could not be read: no half-made graph is left.
        dialogs_.message(error);
        if (QMdiSubWindow* sub = window->subWindow()) {
            sub->close();
        }
        return nullptr;
    }

    // The planned point count is the progress bar's total and also the total at which the pacer
    // forces its last update.
    const int rows = plan->setup.points;
    TfrmScope progressWindow(frame_);
    progressWindow.showProgressControls(true, rows);
    progressWindow.SText1->setText(QStringLiteral("graphing....."));
    showProgress(progressWindow, QStringLiteral("Graphing Progress"));
    ProgressPacer pacer;
    TableGraphProgress progress;
    progress.cancelRequested = progressWindow.cancelFlag();
    progress.rowDone = [&](qint64 done) {
        if (pacer.due(done, rows)) {
            // The bar takes an int, so counts above INT_MAX are clamped.
            progressWindow.Progress1->setValue(int(std::min<qint64>(done, INT_MAX)));
            QCoreApplication::processEvents();
        }
    };
    UnreadableRows unreadable;
    // The result is not used: a cancelled fill keeps the rows already written, and the window is
    // still shown with them.
    FillTableGraph(table, window->chart(), progress, &unreadable);
    progressWindow.hide();

    // The window is shown normal and made active only after it is filled.
    if (QMdiSubWindow* sub = window->subWindow()) {
        sub->showNormal();
        area_.setActiveSubWindow(sub);
    }
    window->RefreshGraphStatistics();
    window->RedrawChart();
    // Unreadable rows are reported after the redraw, so the graph is already drawn behind the
    // message.
    if (unreadable.count > 0) {
        dialogs_.message(UnreadableRowsMessage(unreadable) +
                         QStringLiteral(". The graph leaves them out."));
    }
    return window;
}

} // namespace kor57
