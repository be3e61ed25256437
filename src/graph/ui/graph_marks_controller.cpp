#include "graph/ui/graph_marks_controller.h"

#include "chart/ui/chart_view.h"
#include "graph/ui/anno_edit_dialog.h"
#include "graph/ui/cross_cursor.h"
#include "graph/ui/del_anno_dialog.h"
#include "platform/user_dialogs.h"

#include <QAbstractButton>

namespace kor57 {

GraphMarksController::GraphMarksController(ChartView& chart, MarkToolState& state,
                                           UserDialogs& dialogs, ProgramPaths paths,
                                           const Buttons& buttons, QObject* parent)
    : QObject(parent), chart_(chart), state_(state), dialogs_(dialogs), paths_(std::move(paths)),
      buttons_(buttons) {
    chart_.setUserDialogs(&dialogs_);
    chart_.setCrossCursor(CrossCursor());

    const auto bind = [this](QAbstractButton* button, void (GraphMarksController::*handler)()) {
        if (button != nullptr) {
            connect(button, &QAbstractButton::clicked, this,
                    [this, handler] { (this->*handler)(); });
        }
    };
    bind(buttons_.ToolButton4, &GraphMarksController::ToolButton4Click);
    bind(buttons_.ToolButton9, &GraphMarksController::ToolButton9Click);
    bind(buttons_.ToolButton5, &GraphMarksController::ToolButton5Click);
    bind(buttons_.ToolButton13, &GraphMarksController::ToolButton13Click);
    bind(buttons_.UndoZoom, &GraphMarksController::UndoZoomClick);
    bind(buttons_.Button1, &GraphMarksController::Button1Click);
    connect(&chart_, &ChartView::clicked, this, [this] { PESGraph1Click(); });
    connect(&chart_, &ChartView::zoomedIn, this, [this] { PESGraph1ZoomIn(); });
    connect(&chart_, &ChartView::customizeDone, this, [this] { PESGraph1CustomizeDlg(); });

    if (buttons_.UndoZoom != nullptr) {
        buttons_.UndoZoom->setEnabled(false);
    }
}

void GraphMarksController::redraw() {
    chart_.resetImage();
    chart_.invalidateImage();
}

void GraphMarksController::pressToolButton(QAbstractButton* button) {
    // Called from the button's own click as well as directly (a new window resets the tool):
    // the button then shows the tool in use.
    if (button != nullptr && button->isCheckable() && !button->isChecked()) {
        button->setChecked(true);
    }
}

void GraphMarksController::ToolButton4Click() {
    state_.toolMode = ToolMode::Normal;
    chart_.model().arrowCursor = CursorShape::Arrow;
    pressToolButton(buttons_.ToolButton4);
    redraw();
}

void GraphMarksController::ToolButton9Click() {
    state_.toolMode = ToolMode::Text;
    chart_.model().arrowCursor = CursorShape::Text;
    pressToolButton(buttons_.ToolButton9);
    redraw();
}

void GraphMarksController::ToolButton5Click() {
    state_.toolMode = ToolMode::Cross;
    chart_.setCrossCursor(CrossCursor());
    chart_.model().arrowCursor = CursorShape::Cross;
    pressToolButton(buttons_.ToolButton5);
    redraw();
}

void GraphMarksController::PESGraph1Click() {
    // The tool is the program's, not this window's: a cross chosen in another window places a
    // cross here too.
    const ToolMode mode = state_.toolMode;
    const std::optional<QPointF> point =
        MarkPoint(mode, chart_.lastMousePosition(), chart_.plottingRect(),
                  [this](QPointF pixel) { return chart_.pixelToGraph(pixel); });
    if (!point) {
        return;
    }
    if (mode == ToolMode::Cross) {
        PlaceCrossMark(chart_.model(), state_, *point);
    } else {
        TfrmAnnoEdit dialog(chart_.window());
        if (dialogs_.exec(dialog) != QDialog::Accepted) {
            return;
        }
        PlaceTextMark(chart_.model(), state_, *point, dialog.text());
    }
    redraw();
    Q_EMIT marksChanged();
}

void GraphMarksController::ToolButton13Click() {
    const AnnotationList list = ListMarks(chart_.model());
    TfrmDelAnno dialog(chart_.window());
    dialog.setMarks(list.rows);
    if (dialogs_.exec(dialog) != QDialog::Accepted) {
        return;
    }
    const std::vector<int> rows = dialog.selectedRows();
    if (EraseMarks(chart_.model(), list.rowMap, rows) > 0) {
        Q_EMIT marksChanged();
    }
    redraw();
}

void GraphMarksController::PESGraph1ZoomIn() {
    if (buttons_.UndoZoom != nullptr) {
        buttons_.UndoZoom->setEnabled(true);
    }
}

void GraphMarksController::UndoZoomClick() {
    // The button is disabled after an undo until the next zoom, so one undo goes all the way
    // back to the scales before the first zoom; a partial undo would leave the chart zoomed
    // with no button to undo the rest.
    while (chart_.undoZoom()) {
    }
    redraw();
    if (buttons_.UndoZoom != nullptr) {
        buttons_.UndoZoom->setEnabled(false);
    }
}

void GraphMarksController::Button1Click() {
    // The chart applies and redraws a confirmed dialog itself, then reports customizeDone,
    // which asks about the template.
    chart_.customize();
}

void GraphMarksController::PESGraph1CustomizeDlg() {
    lastTemplateOutcome_ =
        SaveTemplateAfterCustomize(chart_.dialogResult(), chart_.model(), paths_, dialogs_);
    redraw();
}

} // namespace kor57
