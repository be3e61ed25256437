#pragma once

#include "graph/graph_marks.h"
#include "platform/program_paths.h"

#include <QObject>
#include <QPointer>

class QAbstractButton;

namespace kor57 {

class ChartView;
class UserDialogs;

// Binds a graph window's chart and its mark, zoom and customisation buttons to the marks:
// the three grouped tool buttons, placing marks by clicking the chart, the erase dialog, Undo
// Zoom and "Graph Option" with the template question. The window constructs one and keeps it;
// everything is connected here. Every change ends with a redraw of the chart.
class GraphMarksController : public QObject {
    Q_OBJECT

public:
    // The window's buttons. Any may be null; a null button is simply not bound.
    struct Buttons {
        QAbstractButton* ToolButton4 = nullptr;  // "Normal Cursor"
        QAbstractButton* ToolButton5 = nullptr;  // "Draw A Cross On Graph"
        QAbstractButton* ToolButton9 = nullptr;  // "Text"
        QAbstractButton* ToolButton13 = nullptr; // erase marks
        QAbstractButton* UndoZoom = nullptr;     // "Undo Zoom"
        QAbstractButton* Button1 = nullptr;      // "Graph Option"
    };

    // state is the program-wide tool and counter; dialogs also becomes the chart's dialog seam
    // (its customisation dialog runs through it); paths locate the chart template. UndoZoom is
    // disabled, as in every new window. The chart, state and dialogs must outlive this object.
    GraphMarksController(ChartView& chart, MarkToolState& state, UserDialogs& dialogs,
                         ProgramPaths paths, const Buttons& buttons, QObject* parent = nullptr);

    // The handlers, bound to their controls by the constructor; also callable directly.
    void ToolButton4Click();      // normal tool, arrow cursor
    void ToolButton9Click();      // text tool, text cursor
    void ToolButton5Click();      // cross tool, the cross cursor
    void PESGraph1Click();        // a click on the chart: places a mark with the current tool
    void ToolButton13Click();     // the erase dialog
    void PESGraph1ZoomIn();       // the chart zoomed in: Undo Zoom enabled
    void UndoZoomClick();         // back to the scales before zooming; Undo Zoom disabled
    void Button1Click();          // the chart's customisation dialog
    void PESGraph1CustomizeDlg(); // the customisation dialog closed: the template question

    // What the last template question led to (NotConfirmed before any).
    TemplateSaveOutcome lastTemplateOutcome() const { return lastTemplateOutcome_; }

Q_SIGNALS:
    // A mark was placed or erased in this chart.
    void marksChanged();

private:
    void redraw();
    void pressToolButton(QAbstractButton* button);

    ChartView& chart_;
    MarkToolState& state_;
    UserDialogs& dialogs_;
    ProgramPaths paths_;
    Buttons buttons_;
    TemplateSaveOutcome lastTemplateOutcome_ = TemplateSaveOutcome::NotConfirmed;
};

} // namespace kor57
