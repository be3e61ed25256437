/*
 * Builds and runs the graph MDI window. A horizontal splitter holds a data-set list that starts
 * hidden and a main column: tool bar, whole-graph statistics, then the chart (with a floating
 * mouse read-out) over the cursor panel and its slider, with the noise statistics panel on their
 * right. The constructor builds these parts in a fixed order, installs an empty data-set list and
 * hands the mark, zoom and customisation buttons to a GraphMarksController. The window does not
 * load data itself: list clicks, the context menu, CAL Leq, Clear and activation leave as signals
 * for an owner, and closing is decided by a GraphPolicy. Resize events keep the slider under the
 * chart's plotting rectangle and the read-out at the chart's top-left corner.
 */
#include "graph/ui/graph_window.h"

#include "graph/graph_statistics.h"
#include "graph/sampling_rate_list.h"
#include "graph/ui/graph_marks_controller.h"
#include "graph/ui/noise_statistics_panel.h"
#include "platform/text_formats.h"
#include "platform/ui/column_fit.h"
#include "platform/ui/drawn_icon.h"
#include "platform/ui/mdi_placement.h"
#include "platform/ui/readable_colour.h"
#include "platform/user_dialogs.h"

#include "chart/ui/custom_plot.h"
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kor57 {

namespace {

// The data-set list's starting width in Splitter1; the main panel gets DesignWidth minus this.
constexpr int kDataSetPanelWidth = 375;
constexpr int kGraphStatisticHeight = 75;
// The cursor panel's starting height in Splitter2; the chart gets DesignHeight minus this.
constexpr int kCursorPanelHeight = 139;
// The tool bar's sizes all derive from this: the frame is 32 px high, tool buttons are 28 x 28,
// push buttons are 26 px high and dividers 24 px.
constexpr int kToolBarHeight = 30;
constexpr int kIconSize = 20;
// pnlSlider is 4 px taller than the slider, and FormResize centres the slider in it: (27 - 23) / 2
// = 2 px from the top.
constexpr int kSliderHeight = 23;

const QColor kInk(45, 45, 50);
// Cursor A is blue in its icon line, its label and its field text, and cursor B is red in all
// three, so each panel row matches its icon line.
const QColor kCursorABlue(0, 0, 255);
const QColor kCursorBRed(255, 0, 0);

// --- tool bar pictures, drawn at 20 x 20 ------------------------------------------------------

template <typename Draw> QIcon drawIcon(Draw draw) {
    // Every icon is drawn at the same size that makeToolButton sets as the buttons' icon size.
    return DrawnIcon(kIconSize, draw);
}

// A small panel of figures: the whole-graph statistics.
QIcon graphStatisticIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(250, 250, 235));
        p.drawRect(QRectF(1.5, 2.5, 17, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 110, 200));
        p.drawRect(QRectF(2, 3, 16, 4));
        p.setPen(QPen(QColor(90, 90, 90), 1));
        // Two rows of paired dashes under the blue title bar stand for the panel's figures.
        for (double y : {10.5, 13.5}) {
            p.drawLine(QPointF(4, y), QPointF(9, y));
            p.drawLine(QPointF(11, y), QPointF(16, y));
        }
    });
}

// Two vertical cursor lines, blue and red, over a curve.
QIcon cursorStatisticIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        p.drawPolyline(QPolygonF({{1, 14}, {5, 9}, {8, 12}, {12, 5}, {15, 10}, {19, 7}}));
        p.setPen(QPen(kCursorABlue, 1.6));
        p.drawLine(QPointF(6, 1), QPointF(6, 19));
        p.setPen(QPen(kCursorBRed, 1.6));
        p.drawLine(QPointF(14, 1), QPointF(14, 19));
    });
}

QIcon arrowIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF(
            {{5, 2}, {5, 16}, {8.5, 12.5}, {11, 18}, {13.5, 17}, {11, 11.5}, {15.5, 11.5}}));
    });
}

QIcon crossIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(QColor(200, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(16, 16));
        p.drawLine(QPointF(16, 4), QPointF(4, 16));
    });
}

QIcon textIcon() {
    return drawIcon([](QPainter& p) {
        QFont font(QStringLiteral("Serif"));
        font.setBold(true);
        font.setPixelSize(17);
        p.setFont(font);
        p.setPen(QColor(20, 40, 140));
        p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("A"));
    });
}

// An eraser rubbing out a mark.
QIcon eraseIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(QColor(200, 30, 30), 1.4));
        p.drawLine(QPointF(2, 2), QPointF(7, 7));
        p.drawLine(QPointF(7, 2), QPointF(2, 7));
        p.setPen(QPen(kInk, 1));
        QPainterPath body;
        body.moveTo(9, 6);
        body.lineTo(18, 11);
        body.lineTo(13, 19);
        body.lineTo(4, 14);
        body.closeSubpath();
        p.setBrush(QColor(235, 120, 150));
        p.drawPath(body);
        p.setBrush(QColor(90, 130, 210));
        p.drawPolygon(QPolygonF({{4, 14}, {8.5, 16.5}, {6.5, 19.5}, {2, 17}}));
    });
}

// A sheet of graph paper being wiped: clear the real-time graph.
QIcon clearIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 15, 15));
        p.setPen(QPen(QColor(170, 170, 170), 1));
        for (double v : {7.5, 12.5}) {
            p.drawLine(QPointF(3, v), QPointF(17, v));
            p.drawLine(QPointF(v, 3), QPointF(v, 17));
        }
        p.setPen(QPen(QColor(30, 140, 40), 1.5));
        p.drawPolyline(QPolygonF({{3, 13}, {7, 9}, {10, 11}, {14, 6}, {17, 8}}));
        p.setPen(QPen(QColor(210, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 11), QPointF(18, 18));
        p.drawLine(QPointF(18, 11), QPointF(11, 18));
    });
}

// --- building blocks ---------------------------------------------------------------------------

QLabel* makeLabel(QWidget* parent, const QString& text, const QColor& color = QColor()) {
    // The default QColor() is invalid, so a label made without a colour keeps its palette
    // untouched.
    auto* label = new QLabel(text, parent);
    if (color.isValid()) {
        QPalette palette = label->palette();
        SetReadableTextColour(palette, color);
        label->setPalette(palette);
    }
    return label;
}

// A read-only field: shows a value, takes no input and no focus.
QLineEdit* makeField(QWidget* parent, const char* name, int width, const QString& text = {},
                     const QColor& color = QColor()) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QLatin1String(name));
    field->setReadOnly(true);
    // With no focus, neither clicking nor tabbing ever lands in a field that takes no input.
    field->setFocusPolicy(Qt::NoFocus);
    field->setFixedWidth(width);
    // White fields with dark text whatever the system palette, so that a dark palette's light
    // text does not vanish on the white.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    // An invalid colour, the default, gives black text.
    palette.setColor(QPalette::Text, color.isValid() ? color : QColor(0, 0, 0));
    field->setPalette(palette);
    return field;
}

QToolButton* makeToolButton(QWidget* parent, const char* name, const QString& hint,
                            const QIcon& icon, bool checkable) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    // The buttons are 2 px smaller than kToolBarHeight, leaving room inside the frame, which is
    // kToolBarHeight + 2 high.
    button->setFixedSize(kToolBarHeight - 2, kToolBarHeight - 2);
    return button;
}

QFrame* makeDivider(QWidget* parent, const char* name) {
    auto* divider = new QFrame(parent);
    divider->setObjectName(QLatin1String(name));
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedSize(8, kToolBarHeight - 6);
    return divider;
}

QPushButton* makePushButton(QWidget* parent, const char* name, const QString& caption,
                            const QString& hint) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setFixedHeight(kToolBarHeight - 4);
    // The 8 px over the size hint keeps the caption from being squeezed when the tool bar row is
    // tight.
    button->setMinimumWidth(button->sizeHint().width() + 8);
    return button;
}

// A container that is disabled keeps its contents readable, as the fields of a panel that
// takes no input should be.
void keepReadableWhenDisabled(QWidget* widget) {
    // The Active colours of six roles are copied into the Disabled group, so disabling a container
    // does not grey its text. This must run before setEnabled(false) to take effect on the first
    // paint.
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::Base, QPalette::Button, QPalette::Window}) {
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    }
    widget->setPalette(palette);
}

} // namespace

// --- creation ----------------------------------------------------------------------------------

bool GraphPolicy::save(TfrmGraph& window) {
    // Saving is delegated to the context's saveGraph callback; with no callback set, the answer is
    // false, meaning nothing was saved.
    const GraphContext& context = window.context();
    return context.saveGraph ? context.saveGraph(window) : false;
}

// The default policy lets every close go ahead.
bool GraphPolicy::mayClose(TfrmGraph&) {
    return true;
}

void GraphPolicy::closed(TfrmGraph&) {}

GraphPolicy& TfrmGraph::policy() {
    // One default policy, local to this function, serves every window whose policy_ is null.
    static GraphPolicy plain;
    return policy_ ? *policy_ : plain;
}

TfrmGraph::TfrmGraph(GraphContext context, GraphRole role, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), role_(role) {
    setObjectName(QStringLiteral("frmGraph"));
    // A close that closeEvent accepts deletes the window; CreateGraphWindow also sets this on the
    // sub-window around it.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font = this->font();
    // An 11-pixel font set here is inherited by every child widget that does not set its own.
    font.setPixelSize(11);
    setFont(font);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Neither pane of the splitter can be dragged down to nothing.
    Splitter1->setChildrenCollapsible(false);
    root->addWidget(Splitter1);

    // The data-set panel is added first, so it is index 0 with stretch 0, and pnlMain is index 1
    // and takes all extra width.
    buildDataSetPanel();

    pnlMain = new QWidget(Splitter1);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto* column = new QVBoxLayout(pnlMain);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Splitter1->addWidget(pnlMain);
    Splitter1->setStretchFactor(1, 1);
    // The list is hidden at the end of buildDataSetPanel, so the main panel fills the window until
    // setDataSetListVisible(true).
    Splitter1->setSizes({kDataSetPanelWidth, DesignWidth - kDataSetPanelWidth});

    // The order matters. ToolBar1 must exist before the noise panel puts its toggle button on it,
    // and Splitter2 before the cursor panel is added to it. layOutToolBar needs that toggle
    // button, so it runs after all of these.
    buildToolBar();
    buildGraphStatisticPanel();
    buildChartArea();
    buildCursorPanel();
    buildNoiseStatisticPanel();
    layOutToolBar();
    column->addWidget(ToolBar1);
    column->addWidget(pnlGraphStatistic);
    // The chart and the cursor panel, with the noise statistics panel on their right.
    auto* graphRow = new QHBoxLayout;
    graphRow->setSpacing(0);
    graphRow->addWidget(Splitter2, 1);
    graphRow->addWidget(pnlNoiseStatistic);
    column->addLayout(graphRow, 1);

    // This filter routes resizes of pnlGraph (to move the read-out) and of the chart (to line up
    // the slider) into eventFilter.
    pnlGraph->installEventFilter(this);
    PESGraph1->installEventFilter(this);
    connect(PESGraph1, &ChartView::mouseMoved, this, [this](QPoint) { PESGraph1MouseMove(); });
    // The plotting rectangle moves when the level axis' labels change their width.
    connect(PESGraph1->plot(), &QCustomPlot::afterLayout, this, &TfrmGraph::FormResize);

    resize(DesignWidth, DesignHeight);
    // FormCreate installs the empty list model. bindMarks runs last because the controller needs
    // the chart and the buttons built above; it also disables UndoZoom and sets the chart's cross
    // cursor.
    FormCreate();
    bindMarks();
}

TfrmGraph::~TfrmGraph() = default;

void TfrmGraph::buildDataSetPanel() {
    pnlDataSets = new QWidget(Splitter1);
    pnlDataSets->setObjectName(QStringLiteral("pnlDataSets"));
    auto* layout = new QVBoxLayout(pnlDataSets);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    lblDataSets = new QLabel(QStringLiteral("Data Sets"), pnlDataSets);
    lblDataSets->setObjectName(QStringLiteral("lblDataSets"));
    lblDataSets->setAlignment(Qt::AlignCenter);
    lblDataSets->setFrameShape(QFrame::Panel);
    lblDataSets->setFrameShadow(QFrame::Sunken);
    lblDataSets->setFixedHeight(22);
    layout->addWidget(lblDataSets);

    Grid2 = new QTableView(pnlDataSets);
    Grid2->setObjectName(QStringLiteral("Grid2"));
    // The rows are 18 px high, with no row numbers down the side.
    Grid2->verticalHeader()->setVisible(false);
    Grid2->verticalHeader()->setDefaultSectionSize(18);
    Grid2->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid2->horizontalHeader()->setHighlightSections(false);
    // A click selects a whole row, one at a time, and no cell can be edited.
    Grid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid2->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid2->viewport()->setCursor(Qt::PointingHandCursor);
    Grid2->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(Grid2, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ChangeDateTime1 = PopupMenu1->addAction(QStringLiteral("Change Date & Time"));
    ChangeDateTime1->setObjectName(QStringLiteral("ChangeDateTime1"));
    connect(ChangeDateTime1, &QAction::triggered, this, &TfrmGraph::ChangeDateTime1Click);
    // A QTableView reports the menu position in its viewport's coordinates, so the viewport maps
    // it to the screen.
    connect(Grid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Grid2->viewport()->mapToGlobal(pos)); });
    // A click asks for the clicked row's set, but Grid2Click ignores a click on the row already
    // shown.
    connect(Grid2, &QTableView::clicked, this, [this](const QModelIndex&) { Grid2Click(); });

    // Together with the non-collapsible splitter, the 60 px minimum keeps the list usable once it
    // is shown.
    pnlDataSets->setMinimumWidth(60);
    pnlDataSets->resize(kDataSetPanelWidth, pnlDataSets->height());
    Splitter1->addWidget(pnlDataSets);
    Splitter1->setStretchFactor(0, 0);
    // The list stays hidden until an owner calls setDataSetListVisible(true).
    pnlDataSets->hide();
}

void TfrmGraph::buildToolBar() {
    ToolBar1 = new QFrame(pnlMain);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(kToolBarHeight + 2);
    ToolBar1->setFrameShape(QFrame::StyledPanel);
    ToolBar1->setFrameShadow(QFrame::Raised);
    // ToolButton1 and ToolButton2 are checkable toggles for the two statistics panels, and both
    // start checked because both panels start visible.
    ToolButton1 = makeToolButton(ToolBar1, "ToolButton1", QStringLiteral("Toggle Graph Statistic"),
                                 graphStatisticIcon(), true);
    ToolButton2 =
        makeToolButton(ToolBar1, "ToolButton2", QStringLiteral("Toggle Line Cursor Statistic"),
                       cursorStatisticIcon(), true);
    // ToolButton3, ToolButton10 and tbntSep3 are vertical divider lines made by makeDivider, not
    // buttons.
    ToolButton3 = makeDivider(ToolBar1, "ToolButton3");
    ToolButton4 =
        makeToolButton(ToolBar1, "ToolButton4", QStringLiteral("Normal Cursor"), arrowIcon(), true);
    ToolButton5 = makeToolButton(ToolBar1, "ToolButton5", QStringLiteral("Draw A Cross On Graph"),
                                 crossIcon(), true);
    ToolButton9 = makeToolButton(ToolBar1, "ToolButton9", QStringLiteral("Text"), textIcon(), true);
    // The erase button is not checkable because it opens the erase dialog instead of choosing a
    // tool.
    ToolButton13 = makeToolButton(ToolBar1, "ToolButton13", QString(), eraseIcon(), false);
    ToolButton10 = makeDivider(ToolBar1, "ToolButton10");
    tbntSep3 = makeDivider(ToolBar1, "tbntSep3");
    tbntClr = makeToolButton(ToolBar1, "tbntClr", QStringLiteral("Clear"), clearIcon(), false);
    UndoZoom = makePushButton(ToolBar1, "UndoZoom", QStringLiteral("Undo Zoom"),
                              QStringLiteral("Undo Zoom"));
    Button1 = makePushButton(ToolBar1, "Button1", QStringLiteral("Graph Option"),
                             QStringLiteral("Graph Customization"));
    Button2 = makePushButton(ToolBar1, "Button2", QStringLiteral("Export Statistic"), QString());
    bunCalLEQ = makePushButton(ToolBar1, "bunCalLEQ", QStringLiteral("CAL Leq"), QString());

    // In this exclusive group, checking one tool unchecks the other two, so GraphMarksController
    // only has to check the new tool's button.
    toolGroup = new QButtonGroup(this);
    toolGroup->setObjectName(QStringLiteral("toolGroup"));
    toolGroup->setExclusive(true);
    toolGroup->addButton(ToolButton4);
    toolGroup->addButton(ToolButton5);
    toolGroup->addButton(ToolButton9);

    ToolButton1->setChecked(true);
    ToolButton2->setChecked(true);
    ToolButton4->setChecked(true);
    // Clear and its divider stay hidden until setRealTimeTools(true).
    tbntSep3->hide();
    tbntClr->hide();
    // UndoZoom is disabled until the chart zooms in; GraphMarksController disables it again after
    // an undo.
    UndoZoom->setEnabled(false);

    // The window does nothing with CAL Leq or Clear itself; it passes the clicks on as signals for
    // its owner.
    connect(bunCalLEQ, &QPushButton::clicked, this, &TfrmGraph::calLeqRequested);
    connect(ToolButton1, &QToolButton::clicked, this, &TfrmGraph::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TfrmGraph::ToolButton2Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmGraph::Button2Click);
    connect(tbntClr, &QToolButton::clicked, this, &TfrmGraph::clearRequested);
}

void TfrmGraph::layOutToolBar() {
    auto* row = new QHBoxLayout(ToolBar1);
    row->setContentsMargins(3, 1, 3, 1);
    row->setSpacing(2);
    // The noise statistics toggle follows the two panel toggles.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ToolButton1, ToolButton2, pnlNoiseStatistic->toggleButton(), ToolButton3, ToolButton4,
             ToolButton5, ToolButton9, ToolButton13, ToolButton10, tbntSep3, tbntClr, UndoZoom,
             Button1, Button2, bunCalLEQ}) {
        row->addWidget(w);
    }
    // The stretch after the last button keeps the whole row packed against the left edge.
    row->addStretch(1);
}

void TfrmGraph::buildGraphStatisticPanel() {
    pnlGraphStatistic = new QFrame(pnlMain);
    pnlGraphStatistic->setObjectName(QStringLiteral("pnlGraphStatistic"));
    pnlGraphStatistic->setFixedHeight(kGraphStatisticHeight);
    pnlGraphStatistic->setFrameShape(QFrame::StyledPanel);
    pnlGraphStatistic->setFrameShadow(QFrame::Sunken);
    auto* grid = new QGridLayout(pnlGraphStatistic);
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);

    txtStartTime = makeField(pnlGraphStatistic, "txtStartTime", 150);

    pnlSamplingRate = new QWidget(pnlGraphStatistic);
    pnlSamplingRate->setObjectName(QStringLiteral("pnlSamplingRate"));
    auto* rateRow = new QHBoxLayout(pnlSamplingRate);
    rateRow->setContentsMargins(0, 0, 0, 0);
    txtSamplingRate = new QComboBox(pnlSamplingRate);
    txtSamplingRate->setObjectName(QStringLiteral("txtSamplingRate"));
    // Text can be typed into the list, but NoInsert keeps typed text from becoming a new item.
    txtSamplingRate->setEditable(true);
    txtSamplingRate->setInsertPolicy(QComboBox::NoInsert);
    txtSamplingRate->addItems({QStringLiteral("0.5"), QStringLiteral("1.0"), QStringLiteral("2.0"),
                               QStringLiteral("5.0"), QStringLiteral("10.0"),
                               QStringLiteral("20.0"), QStringLiteral("30.0")});
    txtSamplingRate->setCurrentText(QStringLiteral("0.5"));
    txtSamplingRate->setFixedWidth(70);
    // The export copies the interval the list shows, whoever set it.
    shown_.txtSamplingRate = txtSamplingRate->currentText();
    connect(txtSamplingRate, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { shown_.txtSamplingRate = text; });
    // activated fires only on a user's choice, not on setCurrentIndex from selectSamplingRate, so
    // samplingRateChosen reports only picks made by the user.
    connect(txtSamplingRate, &QComboBox::activated, this, &TfrmGraph::samplingRateChosen);
    rateRow->addWidget(txtSamplingRate);
    // The palette is prepared before disabling, so the list stays readable while it takes no
    // input.
    keepReadableWhenDisabled(pnlSamplingRate);
    // The sampling rate panel stays disabled until setRealTimeTools(true).
    pnlSamplingRate->setEnabled(false);

    txtDataNo = makeField(pnlGraphStatistic, "txtDataNo", 70, QStringLiteral("0"));
    txtAvgAll = makeField(pnlGraphStatistic, "txtAvgAll", 70, QStringLiteral("***.* dB "));
    txtMax = makeField(pnlGraphStatistic, "txtMax", 70);
    txtMaxTime = makeField(pnlGraphStatistic, "txtMaxTime", 150);
    txtMin = makeField(pnlGraphStatistic, "txtMin", 70);
    txtMinTime = makeField(pnlGraphStatistic, "txtMinTime", 150);

    // Two rows of label and field groups, each group at its own place along the row.
    QWidget* p = pnlGraphStatistic;
    // Each group is a label and its field, an optional "@" with a time field, an optional unit,
    // then a 24 px gap. For example, the second row reads "Maximum " txtMax "@" txtMaxTime.
    const auto group = [p](QHBoxLayout* row, const QString& label, QWidget* field,
                           QWidget* atField = nullptr, QWidget* unit = nullptr) {
        row->addWidget(makeLabel(p, label));
        row->addWidget(field);
        if (atField != nullptr) {
            row->addWidget(makeLabel(p, QStringLiteral("@")));
            row->addWidget(atField);
        }
        if (unit != nullptr) {
            row->addWidget(unit);
        }
        row->addSpacing(24);
    };
    auto* first = new QHBoxLayout;
    group(first, QStringLiteral("Start Time"), txtStartTime);
    group(first, QStringLiteral("Sampling Rate"), pnlSamplingRate, nullptr,
          makeLabel(p, QStringLiteral("Sec")));
    group(first, QStringLiteral("Data No."), txtDataNo);
    group(first, QStringLiteral("Avg"), txtAvgAll);
    first->addStretch(1);
    auto* second = new QHBoxLayout;
    group(second, QStringLiteral("Maximum "), txtMax, txtMaxTime);
    group(second, QStringLiteral("Minimum"), txtMin, txtMinTime);
    second->addStretch(1);
    // The grid has a single column with one row layout in each of its two rows.
    grid->addLayout(first, 0, 0);
    grid->addLayout(second, 1, 0);
}

void TfrmGraph::buildChartArea() {
    Splitter2 = new QSplitter(Qt::Vertical, pnlMain);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);

    pnlGraph = new QWidget(Splitter2);
    pnlGraph->setObjectName(QStringLiteral("pnlGraph"));
    auto* layout = new QVBoxLayout(pnlGraph);
    layout->setContentsMargins(0, 0, 0, 0);
    PESGraph1 = new ChartView(pnlGraph);
    PESGraph1->setObjectName(QStringLiteral("PESGraph1"));
    // Dialogs opened by the chart go through the context's dialog seam; bindMarks later hands the
    // chart the same object again.
    PESGraph1->setUserDialogs(context_.dialogs);
    layout->addWidget(PESGraph1);

    // The read-out floats over the chart, outside the layout.
    Panel12 = new QLabel(pnlGraph);
    Panel12->setObjectName(QStringLiteral("Panel12"));
    // The read-out has a fixed 167 x 21 size and fills its own background, so chart lines do not
    // show through it.
    Panel12->setFixedSize(167, 21);
    Panel12->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Panel12->setIndent(4);
    Panel12->setAutoFillBackground(true);
    // Shown once it has a read-out: empty, it would cut a notch into the chart's corner.
    Panel12->hide();
    // The read-out is a sibling laid over the chart, so it is raised here, and raised again by
    // pnlGraphResize after each move.
    Panel12->raise();

    Splitter2->addWidget(pnlGraph);
    // Extra height in Splitter2 goes to the chart; the cursor panel keeps its size (stretch 0).
    Splitter2->setStretchFactor(0, 1);
}

void TfrmGraph::buildCursorPanel() {
    pnlStatistic = new QFrame(Splitter2);
    pnlStatistic->setObjectName(QStringLiteral("pnlStatistic"));
    pnlStatistic->setFrameShape(QFrame::StyledPanel);
    pnlStatistic->setFrameShadow(QFrame::Sunken);
    pnlStatistic->setMinimumHeight(60);
    auto* column = new QVBoxLayout(pnlStatistic);
    column->setContentsMargins(0, 2, 0, 6);
    column->setSpacing(4);

    // The slider's row: Slider1 sits under the chart's plotting rectangle (FormResize).
    pnlSlider = new QWidget(pnlStatistic);
    pnlSlider->setObjectName(QStringLiteral("pnlSlider"));
    pnlSlider->setFixedHeight(kSliderHeight + 4);
    Slider1 = new Tslider2(pnlSlider);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->SetTrackColor(QColor(255, 255, 0));
    Slider1->SetThumbColor(QColor(0, 255, 0));
    Slider1->SetTrackWidth(5);
    Slider1->SetThumbHeight(10);
    Slider1->SetThumbWidth(4);
    // This is only a starting place; FormResize replaces it with the span of the plotting
    // rectangle.
    Slider1->setGeometry(49, 2, 622, kSliderHeight);
    column->addWidget(pnlSlider);
    // Both thumbs report to the one handler, Slider1ValueChange1.
    connect(Slider1, &Tslider2::OnValueChange1, this, &TfrmGraph::Slider1ValueChange1);
    connect(Slider1, &Tslider2::OnValueChange2, this, &TfrmGraph::Slider1ValueChange1);

    auto* fields = new QWidget(pnlStatistic);
    fields->setObjectName(QStringLiteral("pnlCursorFields"));
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(10, 0, 10, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    column->addWidget(fields);
    column->addStretch(1);

    txtCursorA = makeField(fields, "txtCursorA", 70, {}, kCursorABlue);
    txtCursorATime = makeField(fields, "txtCursorATime", 150);
    txtCursorB = makeField(fields, "txtCursorB", 70, {}, kCursorBRed);
    txtCursorBTime = makeField(fields, "txtCursorBTime", 150);
    txtMaxAB = makeField(fields, "txtMaxAB", 70);
    txtMaxABTime = makeField(fields, "txtMaxABTime", 150);
    txtMinAB = makeField(fields, "txtMinAB", 70);
    txtMinABTime = makeField(fields, "txtMinABTime", 150);
    txtAvgAB = makeField(fields, "txtAvgAB", 70);

    grid->addWidget(makeLabel(fields, QStringLiteral("Cursor A"), kCursorABlue), 0, 0);
    grid->addWidget(txtCursorA, 0, 1);
    grid->addWidget(makeLabel(fields, QStringLiteral("@")), 0, 2);
    grid->addWidget(txtCursorATime, 0, 3);
    grid->addWidget(makeLabel(fields, QStringLiteral("Cursor B"), kCursorBRed), 1, 0);
    grid->addWidget(txtCursorB, 1, 1);
    grid->addWidget(makeLabel(fields, QStringLiteral("@")), 1, 2);
    grid->addWidget(txtCursorBTime, 1, 3);

    grid->addWidget(makeLabel(fields, QStringLiteral("Max.Between A and B")), 0, 5);
    grid->addWidget(txtMaxAB, 0, 6);
    grid->addWidget(makeLabel(fields, QStringLiteral("@")), 0, 7);
    grid->addWidget(txtMaxABTime, 0, 8);
    grid->addWidget(makeLabel(fields, QStringLiteral("Min.Between A and B")), 1, 5);
    grid->addWidget(txtMinAB, 1, 6);
    grid->addWidget(makeLabel(fields, QStringLiteral("@")), 1, 7);
    grid->addWidget(txtMinABTime, 1, 8);
    grid->addWidget(makeLabel(fields, QStringLiteral("Avg Between A and B")), 2, 5);
    grid->addWidget(txtAvgAB, 2, 6);
    // Column 4 is an empty 40 px gap between the cursor pair and the between-A-and-B columns; the
    // stretch in column 9 keeps all the fields packed to the left.
    grid->setColumnMinimumWidth(4, 40);
    grid->setColumnStretch(9, 1);

    Splitter2->addWidget(pnlStatistic);
    Splitter2->setStretchFactor(1, 0);
    // The cursor panel starts 139 px high, and the chart takes the rest of DesignHeight.
    Splitter2->setSizes({DesignHeight - kCursorPanelHeight, kCursorPanelHeight});
}

void TfrmGraph::FormCreate() {
    // Until data sets are loaded the list shows its headings over one empty row.
    const QStringList headings = {QStringLiteral("Set"),   QStringLiteral("DATE"),
                                  QStringLiteral("TIME"),  QStringLiteral("Rate"),
                                  QStringLiteral("Nums"),  QStringLiteral("A/C"),
                                  QStringLiteral("Fa/Sl"), QStringLiteral("LEVEL")};
    // The window owns this one-row model, and setDataSetModel(nullptr) reuses it whenever a real
    // list is removed.
    auto* empty = new QStandardItemModel(1, int(headings.size()), this);
    empty->setHorizontalHeaderLabels(headings);
    emptyDataSetList_ = empty;
    setDataSetModel(nullptr);
}

void TfrmGraph::setDataSetModel(QAbstractItemModel* model) {
    // A null model falls back to the empty list; a model passed in is not deleted here.
    Grid2->setModel(model != nullptr ? model : emptyDataSetList_);
    // Forgetting the shown row means the next click on any row asks again, even for a row number
    // already shown from the old list.
    rowShownByList_ = -1;
    // Every model comes with a selection model of its own.
    disconnect(currentRowConnection_);
    disconnect(modelResetConnection_);
    // After a reset the shown row is unknown, so the next click asks for its set again.
    modelResetConnection_ = connect(Grid2->model(), &QAbstractItemModel::modelReset, this,
                                    [this] { rowShownByList_ = -1; });
    // A current-row change, such as arrow keys moving through the list, also asks for the set, not
    // only a mouse click.
    currentRowConnection_ =
        connect(Grid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) { Grid2CurrentRowChanged(current.row()); });
    // One starting width for each of the eight heading columns.
    const int widths[] = {25, 60, 60, 40, 40, 40, 40, 60};
    for (int column = 0; column < int(std::size(widths)); ++column) {
        Grid2->setColumnWidth(column, widths[column]);
    }
    KeepColumnsFittingText(*Grid2, {1, 2}); // DATE and TIME
}

TfrmGraph* TfrmGraph::CreateGraphWindow(QMdiArea& area, GraphContext context, GraphRole role,
                                        const QString& caption) {
    // The window is created without a parent; addSubWindow reparents it into a new QMdiSubWindow.
    auto* window = new TfrmGraph(std::move(context), role);
    window->setWindowTitle(caption);
    QMdiSubWindow* sub = area.addSubWindow(window);
    // The sub-window deletes itself when closed, just as the graph window does.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    connect(sub, &QMdiSubWindow::aboutToActivate, window, &TfrmGraph::FormActivate);
    // This flag stops showEvent from connecting aboutToActivate a second time.
    window->activateBound_ = true;
    ShowCentredAtDesignSize(area, *sub, *window, QSize(DesignWidth, DesignHeight));
    return window;
}

QMdiSubWindow* TfrmGraph::subWindow() const {
    // The result is null when the window is not directly inside a QMdiSubWindow.
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TfrmGraph::bindMarks() {
    // The mark tools, the erase dialog, Undo Zoom and "Graph Option" with the template.
    GraphMarksController::Buttons buttons;
    buttons.ToolButton4 = ToolButton4;
    buttons.ToolButton5 = ToolButton5;
    buttons.ToolButton9 = ToolButton9;
    buttons.ToolButton13 = ToolButton13;
    buttons.UndoZoom = UndoZoom;
    buttons.Button1 = Button1;
    // context_.marks and context_.dialogs are dereferenced here, so the context must carry both.
    // The controller is a child of the window and is deleted with it.
    marks = new GraphMarksController(*PESGraph1, *context_.marks, *context_.dialogs, context_.paths,
                                     buttons, this);
    marks->setObjectName(QStringLiteral("marks"));
}

// --- tools an owner sets up ------------------------------------------------------------------

void TfrmGraph::setRealTimeTools(bool shown) {
    tbntSep3->setVisible(shown);
    tbntClr->setVisible(shown);
    // With real-time tools shown, the list cannot be typed into and its panel is enabled, so a
    // rate can only be picked from the items. Hidden, the field is editable but its panel stays
    // disabled.
    txtSamplingRate->setEditable(!shown);
    pnlSamplingRate->setEnabled(shown);
    // The copy is read again so that samplingRateText matches the list after the switch.
    shown_.txtSamplingRate = txtSamplingRate->currentText();
}

void TfrmGraph::setClearEnabled(bool enabled) {
    tbntClr->setEnabled(enabled);
}

void TfrmGraph::selectSamplingRate(int position) {
    // A position outside the list is ignored. A valid one updates shown_ through
    // currentTextChanged but does not emit samplingRateChosen.
    if (position >= 0 && position < txtSamplingRate->count()) {
        txtSamplingRate->setCurrentIndex(position);
    }
}

QString TfrmGraph::samplingRateText() const {
    // This returns the copy kept in step by currentTextChanged, not the combo box's own text.
    return shown_.txtSamplingRate;
}

void TfrmGraph::setCalLeqEnabled(bool enabled) {
    bunCalLEQ->setEnabled(enabled);
}

void TfrmGraph::setDataSetListVisible(bool visible) {
    pnlDataSets->setVisible(visible);
}

void TfrmGraph::selectDataSet(int row) {
    const QAbstractItemModel* list = Grid2->model();
    QItemSelectionModel* selection = Grid2->selectionModel();
    // The call is ignored when there is no model, no selection model, or the row is out of range.
    if (list == nullptr || selection == nullptr || row < 0 || row >= list->rowCount()) {
        return;
    }
    // The set's row is highlighted over its first five columns.
    selection->select(QItemSelection(list->index(row, 0), list->index(row, 4)),
                      QItemSelectionModel::ClearAndSelect);
    selection->setCurrentIndex(list->index(row, 0), QItemSelectionModel::NoUpdate);
}

// --- window events -----------------------------------------------------------------------------

void TfrmGraph::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window put into an MDI area by other means than CreateGraphWindow gets its activation link
    // here, once the sub-window parent exists.
    if (!activateBound_) {
        if (QMdiSubWindow* sub = subWindow()) {
            connect(sub, &QMdiSubWindow::aboutToActivate, this, &TfrmGraph::FormActivate);
            activateBound_ = true;
        }
    }
    // FormShow runs once, on the first show the program itself asks for; spontaneous shows, which
    // come from the window system, do not count.
    if (!shownOnce_ && !event->spontaneous()) {
        shownOnce_ = true;
        FormShow();
    }
}

void TfrmGraph::FormShow() {
    // A new graph window puts the mark tool back to normal for every window, and shows the
    // arrow over its own chart.
    marks->ToolButton4Click();
    // Only positions that exist in both the rate list and the combo box are relabelled.
    for (int i = 0; i < RateListCount && i < txtSamplingRate->count(); ++i) {
        txtSamplingRate->setItemText(i, RateListItemText(i));
    }
    // The chart is redrawn first, then the slider and read-out are aligned to the chart as it is
    // now laid out.
    RedrawChart();
    FormResize();
    pnlGraphResize();
}

void TfrmGraph::FormActivate() {
    // Each time the MDI sub-window is about to activate, the window emits activated for its owner.
    Q_EMIT activated();
}

void TfrmGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

bool TfrmGraph::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == pnlGraph) {
            pnlGraphResize();
        }
        if (watched == PESGraph1) {
            FormResize();
        }
    }
    // Events are passed on afterwards, so the filter never swallows a resize.
    return QWidget::eventFilter(watched, event);
}

void TfrmGraph::FormResize() {
    // The slider's thumbs stand under the chart's plotting rectangle.
    const QRect plotRect = PESGraph1->plottingRect();
    // The slider's left edge is the plotting rectangle's left edge measured from pnlSlider's left,
    // both mapped into window coordinates. For example, a plot starting 49 px into a chart at the
    // window's left, with pnlSlider also at the window's left, gives 49.
    const int left =
        PESGraph1->mapTo(this, plotRect.topLeft()).x() - pnlSlider->mapTo(this, QPoint(0, 0)).x();
    const QRect wanted(left, (pnlSlider->height() - kSliderHeight) / 2, plotRect.width(),
                       kSliderHeight);
    // This runs on every chart layout and every resize, so the geometry is only set when it
    // actually changed.
    if (Slider1->geometry() != wanted) {
        Slider1->setGeometry(wanted);
    }
}

void TfrmGraph::pnlGraphResize() {
    // The read-out and the chart are both children of pnlGraph, so the chart's top-left corner in
    // pnlGraph is where the read-out goes.
    Panel12->move(PESGraph1->geometry().topLeft());
    Panel12->raise();
}

// --- closing -----------------------------------------------------------------------------------

void TfrmGraph::closeEvent(QCloseEvent* event) {
    // When takeCloseAgreement() returns true, the policy is not asked. Otherwise a refusal from
    // mayClose ignores the event and the window stays open. Every accepted close tells the policy
    // through FormClose.
    if (!takeCloseAgreement() && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TfrmGraph::FormCloseQuery() {
    return policy().mayClose(*this);
}

void TfrmGraph::FormClose() {
    policy().closed(*this);
}

// --- data set list -----------------------------------------------------------------------------

int TfrmGraph::selectedDataSet() const {
    // The result is the lowest selected row, starting from the current row. Rows that
    // selectDataSet highlights over only five of the eight columns are not full rows for
    // selectedRows(), so there the current row decides.
    const QModelIndexList rows = Grid2->selectionModel() != nullptr
                                     ? Grid2->selectionModel()->selectedRows()
                                     : QModelIndexList();
    int row = Grid2->currentIndex().row();
    for (const QModelIndex& index : rows) {
        row = row < 0 || index.row() < row ? index.row() : row;
    }
    if (row < 0 || Grid2->model() == nullptr) {
        return -1;
    }
    // A row without a date holds no data set.
    if (Grid2->model()->index(row, 1).data().toString().isEmpty()) {
        return -1;
    }
    return row;
}

void TfrmGraph::Grid2Click() {
    const int k = selectedDataSet();
    // A click only asks when the row differs from the one last shown, so clicking the shown row
    // again does nothing.
    if (k >= 0 && k != rowShownByList_) {
        rowShownByList_ = k;
        Q_EMIT ShowDataSetRequested(k);
    }
}

void TfrmGraph::Grid2CurrentRowChanged(int row) {
    const QAbstractItemModel* model = Grid2->model();
    // This uses the current row rather than the lowest selected one, and like selectedDataSet it
    // skips a row without a date.
    if (row < 0 || model == nullptr || model->index(row, 1).data().toString().isEmpty()) {
        return;
    }
    rowShownByList_ = row;
    Q_EMIT ShowDataSetRequested(row);
}

void TfrmGraph::ChangeDateTime1Click() {
    const int k = selectedDataSet();
    // When no row holds a data set, the menu command does nothing.
    if (k >= 0) {
        Q_EMIT ChangeSetStartRequested(k);
    }
}

// --- statistics and cursors --------------------------------------------------------------------

void TfrmGraph::RedrawChart() {
    PESGraph1->resetImage();
    PESGraph1->invalidateImage();
    if (pnlNoiseStatistic != nullptr) {
        // Every redraw also refreshes the noise panel from the chart and both cursors. The last
        // argument is true only when the slider's maximum is above zero.
        pnlNoiseStatistic->refresh(chart(), CursorA, CursorB, Slider1->Maximum() > 0);
    }
}

void TfrmGraph::RedrawChartUnzoomed() {
    PESGraph1->reinitAndReset();
}

bool TfrmGraph::PrepareChart(const ChartSetupArguments& setup, QString* error) {
    // The free function prepares the chart using the template file found from the context's paths.
    // On failure the chart is not redrawn and error is left as that function set it.
    if (!kor57::PrepareChart(chart(), setup, ChartTemplateFile(context_.paths), error)) {
        return false;
    }
    RedrawChart();
    return true;
}

void TfrmGraph::ResetChart(const ChartSetupArguments& setup) {
    kor57::ResetChart(chart(), setup);
    RedrawChart();
}

void TfrmGraph::PESGraph1MouseMove() {
    const QPoint p = PESGraph1->lastMousePosition();
    const QRect r = PESGraph1->plottingRect();
    // Over the margins and titles the read-out keeps its last text.
    if (p.x() < r.left() || p.x() > r.right() || p.y() < r.top() || p.y() > r.bottom()) {
        return;
    }
    const QPointF graph = PESGraph1->pixelToGraph(p);
    // The first read-out inside the plotting rectangle makes the label visible; it has been hidden
    // since the window was built.
    Panel12->setText(MouseReadoutText(graph.x(), graph.y()));
    Panel12->show();
}

void TfrmGraph::ToolButton1Click() {
    pnlGraphStatistic->setVisible(ToolButton1->isChecked());
    // Hiding or showing the panel moves the chart, so the read-out is put back at the chart's
    // corner straight away.
    pnlGraphResize();
}

void TfrmGraph::ToolButton2Click() {
    const bool shown = ToolButton2->isChecked();
    pnlStatistic->setVisible(shown);
    // The cursor lines go with their panel.
    chart().showVertLineAnnotations = shown;
    // The redraw adds or removes the cursor lines and refreshes the noise panel.
    RedrawChart();
}

// --- noise statistics --------------------------------------------------------------------------

void TfrmGraph::buildNoiseStatisticPanel() {
    // The panel stands right of the chart and the cursor panel; its button follows the two
    // panel toggles. Every redraw of the chart brings its figures up to date.
    pnlNoiseStatistic = new NoiseStatisticsPanel(context_.dialogs, pnlMain);
    // The toggle button goes on ToolBar1, so this must follow buildToolBar; layOutToolBar then
    // puts it after the two panel toggles.
    pnlNoiseStatistic->createToggleButton(ToolBar1);
}

} // namespace kor57
