#include "chart/ui/chart_view.h"

#include "chart/ui/chart_customize_dialog.h"
#include "platform/user_dialogs.h"

#include "chart/ui/custom_plot.h"
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimeZone>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kor57 {

namespace {

// Date-time ticks whose labels show the time they stand at. The labels show whole seconds, so
// the steps between whole seconds and a minute are whole seconds too (the stock ticker's 2.5 s
// step would label every other tick half a second early); below a second the labels show the
// milliseconds.
class ChartDateTicker : public QCPAxisTickerDateTime {
public:
    // The label format: the time of day on the first line ("hh:mm:ss"), the date below.
    void setLabelFormat(const QString& timeOfDay, const QString& date) {
        timeOfDay_ = timeOfDay;
        date_ = date;
        setDateTimeFormat(timeOfDay_ + u'\n' + date_);
    }

protected:
    double getTickStep(const QCPRange& range) override {
        double step = QCPAxisTickerDateTime::getTickStep(range);
        if (step > 1.0 && step < 60.0 && step != std::floor(step)) {
            step = std::floor(step);
        }
        const bool subSecond = step < 1.0;
        setDateTimeFormat((subSecond ? timeOfDay_ + QStringLiteral(".zzz") : timeOfDay_) + u'\n' +
                          date_);
        return step;
    }

private:
    QString timeOfDay_ = QStringLiteral("hh:mm:ss");
    QString date_;
};

// QCustomPlot keeps the height of a hidden element's row, so a blank title leaves its cell: an
// empty cell takes no height and the plot gets the space.
void showTitleRow(QCPLayoutGrid* layout, int row, QCPTextElement* title, bool shown) {
    const bool placed = layout->hasElement(row, 0) && layout->element(row, 0) == title;
    if (shown && !placed) {
        layout->addElement(row, 0, title);
    } else if (!shown && placed) {
        layout->take(title);
    }
    title->setVisible(shown);
}

// Date-time 25569 is 1 January 1970; the ticker reads the seconds as UTC, so the axis shows
// the wall-clock time that was stored.
constexpr double UnixEpochDays = 25569.0;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

QColor colorOf(ArgbColor c) {
    return QColor::fromRgba(QRgb(c));
}

QPen subsetPen(ArgbColor color, LineType type) {
    // Thin lines are cosmetic (one pixel whatever the scale), the cheap pen for long series;
    // printing makes them proper lines again.
    QPen pen(colorOf(color), 0);
    switch (type) {
    case LineType::ThinSolid:
        break;
    case LineType::Dash:
        pen.setStyle(Qt::DashLine);
        break;
    case LineType::Dot:
        pen.setStyle(Qt::DotLine);
        break;
    case LineType::DashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case LineType::DashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    case LineType::MediumSolid:
        pen.setWidthF(2.0);
        break;
    case LineType::ThickSolid:
        pen.setWidthF(3.0);
        break;
    }
    return pen;
}

// A cursor line text may open with a placement code such as "|t" (at the top of the line);
// our lines always carry their text at the top, so the code is dropped.
QString withoutPlacementCode(const QString& text) {
    if (text.size() >= 2 && text.at(0) == QLatin1Char('|')) {
        return text.mid(2);
    }
    return text;
}

// Fonts are sized in pixels (a point being 96/72 pixels, as on a normal screen) so that a
// printout, which scales the screen-sized chart up to the page, keeps their proportions.
QFont scaledFont(const QString& family, int points, int percent) {
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0 * percent / 100.0))));
    return font;
}

} // namespace

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
    plot_ = new QCustomPlot(this);
    plot_->setObjectName(QStringLiteral("chartPlot"));
    plot_->setNoAntialiasingOnDrag(true);

    plot_->plotLayout()->insertRow(0);
    plot_->plotLayout()->insertRow(1);
    mainTitle_ = new QCPTextElement(plot_);
    subTitle_ = new QCPTextElement(plot_);
    plot_->plotLayout()->addElement(0, 0, mainTitle_);
    plot_->plotLayout()->addElement(1, 0, subTitle_);

    auto dateTicker = QSharedPointer<ChartDateTicker>::create();
    dateTicker->setTimeZone(QTimeZone::utc());
    dateTicker_ = dateTicker;
    numberTicker_ = QSharedPointer<QCPAxisTicker>::create();

    crosses_ = plot_->addGraph();
    crosses_->setLineStyle(QCPGraph::lsNone);
    crosses_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, 9));
    crosses_->removeFromLegend();
    crosses_->setAdaptiveSampling(false);
    for (int i = 0; i < ChartModel::VertLineCount; ++i) {
        vertLines_[i] = new QCPItemStraightLine(plot_);
        vertTexts_[i] = new QCPItemText(plot_);
        vertTexts_[i]->position->setTypeX(QCPItemPosition::ptPlotCoords);
        vertTexts_[i]->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        vertTexts_[i]->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        vertTexts_[i]->setTextAlignment(Qt::AlignLeft);
        vertTexts_[i]->setPadding(QMargins(3, 2, 3, 2));
        vertTexts_[i]->setClipToAxisRect(true);
    }
    plot_->legend->setVisible(true);
    plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);

    connect(plot_, &QCustomPlot::mouseMove, this, &ChartView::onMouseMove);
    connect(plot_, &QCustomPlot::mousePress, this, &ChartView::onMousePress);
    connect(plot_, &QCustomPlot::mouseRelease, this, &ChartView::onMouseRelease);
    connect(plot_, &QCustomPlot::mouseWheel, this, &ChartView::onWheel);
    connect(plot_->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect& frame, QMouseEvent*) { zoomToPixelRect(frame); });
    plot_->setMouseTracking(true);
    reinitAndReset();
}

ChartView::~ChartView() = default;

double ChartView::toKey(double x) const {
    return model_.dateTimeMode == DateTimeMode::DateTime ? (x - UnixEpochDays) * SecondsPerDay : x;
}

double ChartView::fromKey(double key) const {
    return model_.dateTimeMode == DateTimeMode::DateTime ? key / SecondsPerDay + UnixEpochDays
                                                         : key;
}

void ChartView::reinitAndReset() {
    zoomStack_.clear();
    resetImage();
    invalidateImage();
}

void ChartView::resetImage() {
    applyAppearance();
    fillSubsets();
    placeMarks();
    applyScales();
}

void ChartView::invalidateImage() {
    // A chart of no size yet has nothing to paint; its first resize draws it.
    if (width() <= 0 || height() <= 0) {
        return;
    }
    // A chart not shown yet has had no resize event; its plot takes the size now.
    if (plot_->geometry() != rect() || plot_->viewport() != rect()) {
        plot_->setGeometry(rect());
        plot_->setViewport(QRect(QPoint(0, 0), size()));
    }
    plot_->replot();
}

void ChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A plot squeezed to nothing cannot paint its buffers; it keeps its last size until the
    // chart has room again.
    if (!rect().isEmpty()) {
        plot_->setGeometry(rect());
    }
}

void ChartView::applyAppearance() {
    const ChartModel& m = model_;
    const QColor text = colorOf(m.textColor);
    plot_->setBackground(QBrush(colorOf(m.deskColor)));
    plot_->axisRect()->setBackground(QBrush(colorOf(m.graphBackColor)));

    mainTitle_->setText(m.mainTitle);
    mainTitle_->setFont(scaledFont(m.fontFamily, m.mainTitleFontSize, 100));
    mainTitle_->setTextColor(text);
    showTitleRow(plot_->plotLayout(), 0, mainTitle_, !m.mainTitle.trimmed().isEmpty());
    subTitle_->setText(m.subTitle);
    subTitle_->setFont(scaledFont(m.fontFamily, m.subTitleFontSize, 100));
    subTitle_->setTextColor(text);
    showTitleRow(plot_->plotLayout(), 1, subTitle_, !m.subTitle.trimmed().isEmpty());
    plot_->plotLayout()->setRowStretchFactor(0, 0.001);
    plot_->plotLayout()->setRowStretchFactor(1, 0.001);
    plot_->plotLayout()->setRowSpacing(0);

    const QFont axisFont = scaledFont(m.fontFamily, m.axisFontSize, 100);
    const struct {
        QCPAxis* axis;
        ArgbColor color;
        QString label;
    } axes[] = {{plot_->xAxis, m.xAxisColor, m.xAxisLabel},
                {plot_->yAxis, m.yAxisColor, m.yAxisLabel}};
    for (const auto& a : axes) {
        const QColor c = colorOf(a.color);
        a.axis->setBasePen(QPen(c));
        a.axis->setTickPen(QPen(c));
        a.axis->setSubTickPen(QPen(c));
        a.axis->setTickLabelColor(c);
        a.axis->setLabelColor(c);
        a.axis->setLabel(a.label);
        a.axis->setTickLabelFont(axisFont);
        a.axis->setLabelFont(axisFont);
        QPen grid(colorOf(m.gridColor));
        grid.setStyle(m.gridStyle == GridStyle::Dot    ? Qt::DotLine
                      : m.gridStyle == GridStyle::Dash ? Qt::DashLine
                                                       : Qt::SolidLine);
        a.axis->grid()->setPen(grid);
        a.axis->grid()->setVisible(m.gridStyle != GridStyle::None);
    }
    if (m.dateTimeMode == DateTimeMode::DateTime) {
        auto* ticker = static_cast<ChartDateTicker*>(dateTicker_.data());
        ticker->setLabelFormat(QStringLiteral("hh:mm:ss"),
                               QLocale().dateFormat(QLocale::ShortFormat));
        plot_->xAxis->setTicker(dateTicker_);
    } else {
        plot_->xAxis->setTicker(numberTicker_);
    }

    plot_->legend->setFont(axisFont);
    plot_->legend->setTextColor(text);
    plot_->legend->setVisible(m.showLegend && m.subsets() > 0);

    switch (m.arrowCursor) {
    case CursorShape::Arrow:
        plot_->setCursor(Qt::ArrowCursor);
        break;
    case CursorShape::Text:
        plot_->setCursor(Qt::IBeamCursor);
        break;
    case CursorShape::Cross:
        plot_->setCursor(crossCursor_);
        break;
    }
    plot_->setSelectionRectMode(m.allowZooming == ZoomMode::None ? QCP::srmNone : QCP::srmCustom);
}

void ChartView::fillSubsets() {
    const int subsets = model_.subsets();
    const bool dateTime = model_.dateTimeMode == DateTimeMode::DateTime;
    // Only the slots changed since the last drawing are rewritten, unless the shape of the
    // data or the way X is read has changed.
    int from = model_.dataChangedFrom();
    if (int(graphs_.size()) != subsets || dateTime != drawnAsDateTime_) {
        from = 0;
    }
    drawnAsDateTime_ = dateTime;
    model_.clearDataChanged();
    while (int(graphs_.size()) > subsets) {
        plot_->removeGraph(graphs_.back());
        graphs_.pop_back();
    }
    while (int(graphs_.size()) < subsets) {
        graphs_.push_back(plot_->addGraph());
    }
    const float null = float(model_.nullDataValueY());
    const double offset = dateTime ? UnixEpochDays : 0.0;
    const double scale = dateTime ? SecondsPerDay : 1.0;

    for (int s = 0; s < subsets; ++s) {
        QCPGraph* graph = graphs_[size_t(s)];
        QString name = model_.subsetLabel(s);
        graph->setName(name.isEmpty() ? QStringLiteral("Subset %1").arg(s + 1) : name);
        graph->setPen(subsetPen(model_.subsetColor(s), model_.subsetLineType(s)));

        // The slots go straight into the graph's own container; it is re-created only when the
        // number of points changes.
        const std::span<const double> xs = model_.subsetX(s);
        const std::span<const float> ys = model_.subsetY(s);
        QCPGraphDataContainer* data = graph->data().data();
        int first = from;
        if (data->size() != int(xs.size())) {
            data->set(QVector<QCPGraphData>(qsizetype(xs.size())), true);
            first = 0;
        }
        if (first >= int(xs.size())) {
            continue;
        }
        double previousKey = first > 0 ? (data->begin() + (first - 1))->key
                                       : -std::numeric_limits<double>::infinity();
        bool sorted = true;
        auto out = data->begin() + first;
        for (size_t i = size_t(first); i < xs.size(); ++i, ++out) {
            const double x = xs[i];
            if (x == 0.0) {
                // Never written: a gap, kept in key order behind the slot before it.
                out->key = std::isfinite(previousKey) ? previousKey : (0.0 - offset) * scale;
                out->value = NaN;
            } else {
                out->key = (x - offset) * scale;
                out->value = ys[i] == null ? NaN : double(ys[i]);
            }
            sorted = sorted && out->key >= previousKey;
            previousKey = out->key;
        }
        if (!sorted) {
            data->sort();
            model_.markAllChanged(); // slot order and container order now differ
        }
    }
}

// The key and level span of the drawn slots, for axes scaled from the data. The containers
// are in key order, so the key span comes from the first and last drawn slot; the levels are
// scanned only when asked for.
bool ChartView::dataSpan(bool withLevels, double& minKey, double& maxKey, double& minY,
                         double& maxY) const {
    minKey = minY = std::numeric_limits<double>::infinity();
    maxKey = maxY = -minKey;
    for (QCPGraph* graph : graphs_) {
        const QCPGraphDataContainer& data = *graph->data();
        auto first = data.constBegin();
        while (first != data.constEnd() && std::isnan(first->value)) {
            ++first;
        }
        if (first == data.constEnd()) {
            continue;
        }
        auto last = data.constEnd() - 1;
        while (std::isnan(last->value)) {
            --last;
        }
        minKey = std::min(minKey, first->key);
        maxKey = std::max(maxKey, last->key);
        if (withLevels) {
            for (auto it = first; it != last + 1; ++it) {
                if (it->value < minY) {
                    minY = it->value;
                }
                if (it->value > maxY) {
                    maxY = it->value;
                }
            }
        }
    }
    return minKey <= maxKey;
}

void ChartView::placeMarks() {
    const ChartModel& m = model_;
    for (int i = 0; i < ChartModel::VertLineCount; ++i) {
        const VertLineAnnotation& line = m.vertLine(i);
        const bool shown = m.showVertLineAnnotations && line.x != 0.0;
        const double key = toKey(line.x);
        vertLines_[i]->setVisible(shown);
        vertLines_[i]->point1->setCoords(key, 0.0);
        vertLines_[i]->point2->setCoords(key, 1.0);
        vertLines_[i]->setPen(QPen(colorOf(line.color), 1.5));
        vertTexts_[i]->setVisible(shown && !line.text.isEmpty());
        vertTexts_[i]->position->setCoords(key, 0.0);
        vertTexts_[i]->setText(withoutPlacementCode(line.text));
        vertTexts_[i]->setColor(colorOf(line.color));
        vertTexts_[i]->setFont(scaledFont(m.fontFamily, m.axisFontSize, m.lineAnnotationTextSize));
    }

    QVector<QCPGraphData> crosses;
    size_t texts = 0;
    const QFont markFont = scaledFont(m.fontFamily, m.axisFontSize, m.graphAnnotationTextSize);
    if (m.showGraphAnnotations) {
        for (const auto& [index, a] : m.graphAnnotations()) {
            if (a.type == AnnotationCross) {
                crosses.push_back(QCPGraphData(toKey(a.x), a.y));
            } else if (!a.text.isEmpty()) {
                if (texts == markTexts_.size()) {
                    auto* item = new QCPItemText(plot_);
                    item->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
                    item->setClipToAxisRect(true);
                    markTexts_.push_back(item);
                }
                QCPItemText* item = markTexts_[texts++];
                item->position->setCoords(toKey(a.x), a.y);
                item->setText(a.text);
                item->setFont(markFont);
                item->setColor(colorOf(m.textColor));
                item->setVisible(true);
            }
        }
    }
    for (size_t i = texts; i < markTexts_.size(); ++i) {
        markTexts_[i]->setVisible(false);
    }
    crosses_->data()->set(crosses, false);
    crosses_->setPen(QPen(colorOf(m.textColor), 1.5));
}

void ChartView::applyScales() {
    if (!zoomStack_.empty()) {
        return; // a zoomed chart keeps its zoom until it is undone
    }
    const ChartModel& m = model_;
    double minKey = toKey(0.0), maxKey = minKey + 1.0, minY = 0.0, maxY = 1.0;
    if (m.manualScaleControlX != ScaleControl::ManualMinAndMax ||
        m.manualScaleControlY != ScaleControl::ManualMinAndMax) {
        const bool levels = m.manualScaleControlY != ScaleControl::ManualMinAndMax;
        double k0, k1, y0, y1;
        if (dataSpan(levels, k0, k1, y0, y1)) {
            minKey = k0;
            maxKey = k1;
            if (levels) {
                minY = y0;
                maxY = y1;
            }
        }
    }
    if (m.manualScaleControlX == ScaleControl::ManualMin ||
        m.manualScaleControlX == ScaleControl::ManualMinAndMax) {
        minKey = toKey(m.manualMinX);
    }
    if (m.manualScaleControlX == ScaleControl::ManualMax ||
        m.manualScaleControlX == ScaleControl::ManualMinAndMax) {
        maxKey = toKey(m.manualMaxX);
    }
    if (m.manualScaleControlY == ScaleControl::ManualMin ||
        m.manualScaleControlY == ScaleControl::ManualMinAndMax) {
        minY = m.manualMinY;
    }
    if (m.manualScaleControlY == ScaleControl::ManualMax ||
        m.manualScaleControlY == ScaleControl::ManualMinAndMax) {
        maxY = m.manualMaxY;
    }
    // An empty span (one point, or a set recorded with interval 0) gets a little room.
    if (!(maxKey > minKey)) {
        const double half = m.dateTimeMode == DateTimeMode::DateTime ? 30.0 : 0.5;
        minKey -= half;
        maxKey = minKey + 2 * half;
    }
    if (!(maxY > minY)) {
        minY -= 1.0;
        maxY = minY + 2.0;
    }
    plot_->xAxis->setRange(minKey, maxKey);
    plot_->yAxis->setRange(minY, maxY);
}

bool ChartView::zoomToPixelRect(const QRect& frame) {
    const QRect r = frame.normalized();
    const ZoomMode mode = model_.allowZooming;
    const bool horizontal = mode == ZoomMode::Horizontal || mode == ZoomMode::HorzPlusVert;
    const bool vertical = mode == ZoomMode::Vertical || mode == ZoomMode::HorzPlusVert;
    if ((!horizontal || r.width() < 4) && (!vertical || r.height() < 4)) {
        return false;
    }
    const QCPRange x = plot_->xAxis->range();
    const QCPRange y = plot_->yAxis->range();
    zoomStack_.push_back({x.lower, x.upper, y.lower, y.upper});
    if (horizontal && r.width() >= 4) {
        plot_->xAxis->setRange(plot_->xAxis->pixelToCoord(r.left()),
                               plot_->xAxis->pixelToCoord(r.right()));
    }
    if (vertical && r.height() >= 4) {
        plot_->yAxis->setRange(plot_->yAxis->pixelToCoord(r.bottom()),
                               plot_->yAxis->pixelToCoord(r.top()));
    }
    plot_->replot();
    Q_EMIT zoomedIn();
    return true;
}

bool ChartView::undoZoom() {
    if (zoomStack_.empty()) {
        return false;
    }
    const Ranges r = zoomStack_.back();
    zoomStack_.pop_back();
    plot_->xAxis->setRange(r.minX, r.maxX);
    plot_->yAxis->setRange(r.minY, r.maxY);
    plot_->replot();
    return true;
}

namespace {

// Moves an axis's range by steps of a tenth of its size, kept inside lo .. hi (or where it
// already stands, if it reaches beyond them). True when it moved.
bool shiftRange(QCPAxis* axis, double lo, double hi, double steps) {
    const QCPRange r = axis->range();
    const double size = r.size();
    const double lowest = std::min(lo, r.lower);
    const double highest = std::max(hi - size, r.lower);
    const double lower = std::clamp(r.lower + steps * size / 10.0, lowest, highest);
    if (!std::isfinite(lower) || lower == r.lower) {
        return false;
    }
    axis->setRange(lower, lower + size);
    return true;
}

} // namespace

bool ChartView::scrollZoomed(double xSteps, double ySteps) {
    if (zoomStack_.empty()) {
        return false;
    }
    const Ranges& whole = zoomStack_.front();
    bool moved = false;
    if (model_.scrollingHorzZoom && xSteps != 0.0) {
        moved |= shiftRange(plot_->xAxis, whole.minX, whole.maxX, xSteps);
    }
    if (model_.scrollingVertZoom && ySteps != 0.0) {
        moved |= shiftRange(plot_->yAxis, whole.minY, whole.maxY, ySteps);
    }
    if (moved) {
        plot_->replot();
    }
    return moved;
}

void ChartView::onWheel(QWheelEvent* event) {
    // One notch of a wheel is 120; a touchpad gives parts of it. Wheel down moves on in time.
    const QPoint delta = event->angleDelta();
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        // Some systems turn a wheel with Shift into a sideways one.
        scrollZoomed(0.0, (delta.y() != 0 ? delta.y() : delta.x()) / 120.0);
    } else {
        scrollZoomed(-(delta.x() != 0 ? delta.x() : delta.y()) / 120.0, 0.0);
    }
}

QRect ChartView::plottingRect() const {
    return plot_->axisRect()->rect().translated(plot_->pos());
}

QPointF ChartView::pixelToGraph(QPointF pixel) const {
    const QPointF p = pixel - QPointF(plot_->pos());
    return {fromKey(plot_->xAxis->pixelToCoord(p.x())), plot_->yAxis->pixelToCoord(p.y())};
}

QPointF ChartView::graphToPixel(QPointF graph) const {
    return QPointF(plot_->xAxis->coordToPixel(toKey(graph.x())),
                   plot_->yAxis->coordToPixel(graph.y())) +
           QPointF(plot_->pos());
}

double ChartView::visibleMinX() const {
    return fromKey(plot_->xAxis->range().lower);
}
double ChartView::visibleMaxX() const {
    return fromKey(plot_->xAxis->range().upper);
}
double ChartView::visibleMinY() const {
    return plot_->yAxis->range().lower;
}
double ChartView::visibleMaxY() const {
    return plot_->yAxis->range().upper;
}

void ChartView::setCrossCursor(const QCursor& cursor) {
    crossCursor_ = cursor;
    if (model_.arrowCursor == CursorShape::Cross) {
        plot_->setCursor(crossCursor_);
    }
}

void ChartView::onMouseMove(QMouseEvent* event) {
    lastMouse_ = event->position().toPoint() + plot_->pos();
    Q_EMIT mouseMoved(lastMouse_);
}

void ChartView::onMousePress(QMouseEvent* event) {
    pressPos_ = event->position().toPoint() + plot_->pos();
    lastMouse_ = pressPos_;
}

void ChartView::onMouseRelease(QMouseEvent* event) {
    lastMouse_ = event->position().toPoint() + plot_->pos();
    if (event->button() == Qt::LeftButton && (lastMouse_ - pressPos_).manhattanLength() < 4) {
        Q_EMIT clicked(lastMouse_);
    }
}

int ChartView::runDialog(QDialog& dialog) {
    return dialogs_ != nullptr ? dialogs_->exec(dialog) : dialog.exec();
}

void ChartView::customize() {
    runCustomize(model_);
}

void ChartView::customizeForPrint() {
    ChartModel offered = model_;
    offered.allowFontPage = false;
    offered.allowPage1 = false;
    offered.allowPage2 = false;
    offered.allowSubsetsPage = false;
    runCustomize(offered);
}

void ChartView::runCustomize(const ChartModel& offered) {
    ChartCustomizeDialog dialog(offered, this);
    dialogResult_ = runDialog(dialog) == QDialog::Accepted ? 1 : 0;
    if (dialogResult_ == 1) {
        dialog.applyTo(model_);
        resetImage();
        invalidateImage();
    }
    Q_EMIT customizeDone();
}

void ChartView::applyPrintLayout(QPrinter& printer) const {
    const double margin = model_.printMarginMm;
    printer.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
    printer.setColorMode(model_.printInColor ? QPrinter::Color : QPrinter::GrayScale);
}

bool ChartView::printDialog() {
    QPrinter printer(QPrinter::HighResolution);
    return printDialog(printer);
}

bool ChartView::printDialog(QPrinter& printer) {
    // The chart's print layout is what the dialog offers; what the user changes there wins.
    printer.setPageOrientation(model_.printLandscape ? QPageLayout::Landscape
                                                     : QPageLayout::Portrait);
    applyPrintLayout(printer);
    QPrintDialog dialog(&printer, this);
    if (runDialog(dialog) != QDialog::Accepted) {
        return false;
    }
    return paintOnPrinter(printer);
}

bool ChartView::printTo(QPrinter& printer) {
    applyPrintLayout(printer);
    return paintOnPrinter(printer);
}

bool ChartView::paintOnPrinter(QPrinter& printer) {
    QCPPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // Lay the chart out at a screen-like size with the page's proportions, then scale it up.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int width = 1000;
    const int height = std::max(1, int(width * double(page.height()) / page.width()));
    const double factor = double(page.width()) / width;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setMode(QCPPainter::pmNonCosmetic);
    painter.scale(factor, factor);
    plot_->toPainter(&painter, width, height);
    painter.end();
    return true;
}

} // namespace kor57
