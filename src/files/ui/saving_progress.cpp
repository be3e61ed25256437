/*
 * Runs a text writer under a TfrmScope progress window shown application-modal. The writer gets a
 * progress object whose callback moves the bar and lets events through. Its cancel pointer refers
 * to the window's own flag, which Cancel and the close button set through TfrmScope::reject.
 */
#include "files/ui/saving_progress.h"

#include "files/ui/scope_dialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <algorithm>
#include <climits>

namespace kor57 {

namespace {
constexpr qint64 kProgressEveryMs = 50;
} // namespace

GraphTextResult
WriteWithSavingProgress(QWidget* parent, qint64 total,
                        const std::function<GraphTextResult(const GraphTextProgress&)>& write) {
    TfrmScope progressWindow(parent);
    progressWindow.setWindowTitle(QStringLiteral("Saving Progress"));
    // A negative total becomes 0, and because the bar takes an int, larger counts are clipped to
    // INT_MAX.
    total = std::max<qint64>(total, 0);
    progressWindow.showProgressControls(true, static_cast<int>(std::min<qint64>(total, INT_MAX)));
    progressWindow.setWindowModality(Qt::ApplicationModal);
    progressWindow.show();

    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    GraphTextProgress progress;
    // The pointer stays valid because the window lives until this function returns.
    progress.cancelRequested = progressWindow.cancelFlag();
    progress.lineWritten = [&](qint64 lines) {
        // Skips repaints closer than 50 ms apart, except on the last line, so the bar always ends
        // full.
        if (sinceRepaint.elapsed() < kProgressEveryMs && lines < total) {
            return;
        }
        sinceRepaint.restart();
        progressWindow.Progress1->setValue(static_cast<int>(std::min<qint64>(lines, INT_MAX)));
        // Lets the Cancel button act between lines.
        QCoreApplication::processEvents();
    };
    const GraphTextResult result = write(progress);
    // Hidden, not closed: closing a progress window only asks it to cancel.
    progressWindow.hide();
    return result;
}

} // namespace kor57
