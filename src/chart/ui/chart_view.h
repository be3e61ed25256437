#pragma once

#include "chart/chart_model.h"

#include <QCursor>
#include <QPointF>
#include <QRect>
#include <QWidget>
#include <vector>

class QCustomPlot;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCPTextElement;
class QCPRange;
class QPrinter;
class QMouseEvent;
class QResizeEvent;
class QWheelEvent;
class QCPAxisTicker;

namespace kor57 {

class UserDialogs;

// The chart: draws a ChartModel with QCustomPlot. X values are date-times shown as the stored
// wall-clock time; null slots leave gaps; crosses and texts stand at their graph coordinates;
// the two cursor lines carry their texts. The user zooms by dragging a frame; each zoom can be
// undone. The owner changes the model and then calls resetImage() and invalidateImage().
class ChartView : public QWidget {
    Q_OBJECT

public:
    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    ChartModel& model() { return model_; }
    const ChartModel& model() const { return model_; }
    QCustomPlot* plot() const { return plot_; }

    // Actions.
    // Rebuilds from the model, forgets every zoom and repaints.
    void reinitAndReset();
    // Rebuilds the drawing from the model (data, marks, appearance, scales); a zoomed chart
    // keeps its zoom.
    void resetImage();
    // Repaints the chart now.
    void invalidateImage();
    // Opens the customisation dialog (its pages as the model allows), applies it when
    // confirmed, sets dialogResult() and emits customizeDone().
    void customize();
    // The customisation step of printing: the same dialog without the font, titles, plot and
    // subsets pages, whatever the model allows (the model's own settings are not touched, so a
    // chart template saved afterwards keeps them).
    void customizeForPrint();
    // The system print dialog, then the chart fitted to the page. Returns true when printed.
    bool printDialog();
    // The same on a printer that keeps the user's printer set-up between print jobs; the
    // chart's orientation, margins and colour mode are offered in the dialog.
    bool printDialog(QPrinter& printer);
    // Returns to the scales before the last zoom; false when there is nothing to undo.
    bool undoZoom();

    // 1 when the last customisation dialog was confirmed, 0 otherwise.
    int dialogResult() const { return dialogResult_; }
    // Prints the chart on an already set-up printer, fitted to the page inside the model's
    // margins.
    bool printTo(QPrinter& printer);

    // Zooms to a frame given in pixels (as the rubber band does): pushes the current scales on
    // the undo stack, emits zoomedIn(). A frame smaller than 4 pixels each way is ignored.
    bool zoomToPixelRect(const QRect& frame);
    int zoomDepth() const { return int(zoomStack_.size()); }
    // Moves a zoomed chart by steps of a tenth of its visible span: X (later for positive
    // steps) when the model's scrollingHorzZoom allows, Y (higher levels) when
    // scrollingVertZoom does; never beyond the scales it had before the first zoom. The mouse
    // wheel scrolls X, with Shift held Y. False when nothing moved.
    bool scrollZoomed(double xSteps, double ySteps);

    // The plotting rectangle (the grid area) in this widget's pixels.
    QRect plottingRect() const;
    // The last mouse position over the chart, in this widget's pixels.
    QPoint lastMousePosition() const { return lastMouse_; }
    // Pixel position <-> graph coordinates (date-time or X value, level).
    QPointF pixelToGraph(QPointF pixel) const;
    QPointF graphToPixel(QPointF graph) const;
    // The visible scales in graph coordinates.
    double visibleMinX() const;
    double visibleMaxX() const;
    double visibleMinY() const;
    double visibleMaxY() const;

    // The cursor shown when the model's arrowCursor is CursorShape::Cross.
    void setCrossCursor(const QCursor& cursor);
    // Dialogs run through this seam when set (tests answer them); otherwise they run modally.
    void setUserDialogs(UserDialogs* dialogs) { dialogs_ = dialogs; }

Q_SIGNALS:
    void mouseMoved(QPoint position);
    void clicked(QPoint position);
    void zoomedIn();
    void customizeDone();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The model's margins and colour mode on a printer.
    void applyPrintLayout(QPrinter& printer) const;
    // Draws the chart on a set-up printer, fitted inside its margins.
    bool paintOnPrinter(QPrinter& printer);
    double toKey(double x) const;
    double fromKey(double key) const;
    void applyAppearance();
    void fillSubsets();
    void placeMarks();
    void applyScales();
    bool dataSpan(bool withLevels, double& minKey, double& maxKey, double& minY,
                  double& maxY) const;
    void onMouseMove(QMouseEvent* event);
    void onMousePress(QMouseEvent* event);
    void onMouseRelease(QMouseEvent* event);
    void onWheel(QWheelEvent* event);
    int runDialog(class QDialog& dialog);
    void runCustomize(const ChartModel& offered);

    struct Ranges {
        double minX, maxX, minY, maxY;
    };

    ChartModel model_;
    QCustomPlot* plot_ = nullptr;
    QCPTextElement* mainTitle_ = nullptr;
    QCPTextElement* subTitle_ = nullptr;
    std::vector<QCPGraph*> graphs_;
    QCPGraph* crosses_ = nullptr;
    QCPItemStraightLine* vertLines_[ChartModel::VertLineCount] = {};
    QCPItemText* vertTexts_[ChartModel::VertLineCount] = {};
    std::vector<QCPItemText*> markTexts_;
    QSharedPointer<QCPAxisTicker> dateTicker_;
    QSharedPointer<QCPAxisTicker> numberTicker_;
    std::vector<Ranges> zoomStack_;
    bool drawnAsDateTime_ = true;
    QPoint lastMouse_;
    QPoint pressPos_;
    QCursor crossCursor_{Qt::CrossCursor};
    UserDialogs* dialogs_ = nullptr;
    int dialogResult_ = 0;
};

} // namespace kor57
