/*
 * Shows noise statistics for subset 0 of a chart in a grid with two columns: the stretch between
 * the two cursors and the whole graph. refresh stores the chart and the cursors, and recompute
 * hands them to NoiseStatisticsCalculator. DescribeNoiseStatistics turns the results into text for
 * the read-only fields. Work is skipped while the panel is hidden. The stale_ flag carries the
 * missed update until showEvent or copyClick runs it. The threshold spin box feeds both the "time
 * above" row label and each recompute.
 */
#include "graph/ui/noise_statistics_panel.h"

#include "chart/chart_model.h"
#include "platform/text_formats.h"
#include "platform/ui/drawn_icon.h"
#include "platform/user_dialogs.h"

#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kor57 {

namespace {

constexpr int kFieldWidth = 140; // room for a date and a long time
constexpr int kIconSize = 20;
constexpr int kToolBarHeight = 30;

// A level distribution: bars of a histogram with the L10 and L90 marks.
QIcon noiseStatisticIcon() {
    return DrawnIcon(kIconSize, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 140, 90));
        const double heights[] = {3, 7, 12, 15, 10, 5, 2};
        for (int i = 0; i < 7; ++i) {
            p.drawRect(QRectF(2 + 2.3 * i, 18 - heights[i], 2, heights[i]));
        }
        p.setPen(QPen(QColor(200, 40, 40), 1.2));
        p.drawLine(QPointF(5.5, 1), QPointF(5.5, 19));
        p.drawLine(QPointF(15.5, 1), QPointF(15.5, 19));
        p.setPen(QPen(QColor(45, 45, 50), 1));
        p.drawLine(QPointF(1, 18.5), QPointF(19, 18.5));
    });
}

// Object-name parts for the fields, in Row order. Row Lmax in column BetweenAB becomes
// "txtNoiseLmaxAB", and the same row in WholeGraph becomes "txtNoiseLmaxAll".
const char* const kRowNames[NoiseStatisticsPanel::RowCount] = {
    "Leq", "Lmax", "LmaxTime", "Lmin",     "LminTime", "L10",
    "L50", "L90",  "SEL",      "Duration", "TimeAbove"};

// Row captions, in Row order. The indented "@" rows sit under Lmax and Lmin and hold their times.
// The TimeAbove caption is empty here because the constructor and the threshold handler fill it
// from the threshold.
const char* const kRowLabels[NoiseStatisticsPanel::RowCount] = {
    "Leq (dB)", "Lmax (dB)", "    @",    "Lmin (dB)", "    @", "L10 (dB)",
    "L50 (dB)", "L90 (dB)",  "SEL (dB)", "Duration",  ""};

QString timeAboveLabelText(double threshold) {
    return QStringLiteral("Above %1 dB").arg(levelText(threshold));
}

} // namespace

NoiseStatisticsPanel::NoiseStatisticsPanel(UserDialogs* dialogs, QWidget* parent)
    : QFrame(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("pnlNoiseStatistic"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(6);

    auto* title = new QLabel(QStringLiteral("Noise statistics"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    column->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Between A and B"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Whole graph"), this), 0, 2);
    // Grid row 0 holds the column headings, so Row r goes to grid row r + 1. Grid column 0 holds
    // the captions, so Column c goes to grid column c + 1.
    for (int row = 0; row < RowCount; ++row) {
        auto* label = new QLabel(QLatin1String(kRowLabels[row]), this);
        if (row == TimeAbove) {
            timeAboveLabel_ = label;
        }
        grid->addWidget(label, row + 1, 0);
        for (int col : {BetweenAB, WholeGraph}) {
            auto* field = new QLineEdit(this);
            field->setObjectName(
                QStringLiteral("txtNoise%1%2")
                    .arg(QLatin1String(kRowNames[row]))
                    .arg(col == BetweenAB ? QStringLiteral("AB") : QStringLiteral("All")));
            // The fields only display figures, so they take no edits and no focus.
            field->setReadOnly(true);
            field->setFocusPolicy(Qt::NoFocus);
            field->setFixedWidth(kFieldWidth);
            grid->addWidget(field, row + 1, col + 1);
            fields_[row][col] = field;
        }
    }

    auto* thresholdRow = new QHBoxLayout;
    thresholdRow->addWidget(new QLabel(QStringLiteral("Threshold"), this));
    edtThreshold_ = new QDoubleSpinBox(this);
    edtThreshold_->setObjectName(QStringLiteral("edtNoiseThreshold"));
    edtThreshold_->setRange(0.0, 200.0);
    edtThreshold_->setDecimals(1);
    edtThreshold_->setSingleStep(1.0);
    edtThreshold_->setSuffix(QStringLiteral(" dB"));
    edtThreshold_->setValue(DefaultNoiseThresholdDb);
    edtThreshold_->setToolTip(QStringLiteral("The level above which the time is counted"));
    thresholdRow->addWidget(edtThreshold_);
    thresholdRow->addStretch(1);
    btnCopy_ = new QPushButton(QStringLiteral("Copy"), this);
    btnCopy_->setObjectName(QStringLiteral("btnNoiseCopy"));
    btnCopy_->setToolTip(QStringLiteral("Copy the noise statistics to the clipboard"));
    thresholdRow->addWidget(btnCopy_);
    column->addLayout(thresholdRow);
    column->addStretch(1);
    // setValue ran before the valueChanged connection below, so the label has to be filled here
    // once.
    timeAboveLabel_->setText(timeAboveLabelText(edtThreshold_->value()));

    // A threshold change renames the TimeAbove row and recomputes both columns. If the panel is
    // hidden, the recompute only marks the figures stale.
    connect(edtThreshold_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        timeAboveLabel_->setText(timeAboveLabelText(value));
        recompute();
    });
    connect(btnCopy_, &QPushButton::clicked, this, &NoiseStatisticsPanel::copyClick);
    // The panel starts hidden, so refresh calls made before it is first shown only set stale_.
    hide();
}

// Calling this again returns the first button and ignores the new toolBar.
QToolButton* NoiseStatisticsPanel::createToggleButton(QWidget* toolBar) {
    if (toggleButton_ != nullptr) {
        return toggleButton_;
    }
    toggleButton_ = new QToolButton(toolBar);
    toggleButton_->setObjectName(QStringLiteral("ToolButtonNoise"));
    toggleButton_->setToolTip(QStringLiteral("Toggle Noise Statistics"));
    toggleButton_->setIcon(noiseStatisticIcon());
    toggleButton_->setIconSize(QSize(kIconSize, kIconSize));
    toggleButton_->setAutoRaise(true);
    toggleButton_->setCheckable(true);
    // The checked state is set before toggled is connected, so matching the current visibility
    // does not itself call setVisible.
    toggleButton_->setChecked(isVisibleTo(parentWidget()));
    toggleButton_->setFixedSize(kToolBarHeight - 2, kToolBarHeight - 2);
    connect(toggleButton_, &QToolButton::toggled, this, &QWidget::setVisible);
    return toggleButton_;
}

// Only a pointer to the chart is kept. recompute reads it on every threshold change and show, so
// the chart has to stay alive until it is replaced.
void NoiseStatisticsPanel::refresh(const ChartModel& chart, int cursorA, int cursorB, bool placed) {
    chart_ = &chart;
    cursorA_ = cursorA;
    cursorB_ = cursorB;
    placed_ = placed;
    recompute();
}

// The base handler runs first so the panel counts as visible before any catch-up recompute.
void NoiseStatisticsPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (stale_) {
        recompute();
    }
}

void NoiseStatisticsPanel::recompute(bool evenHidden) {
    // A hidden panel computes nothing; it catches up when shown.
    if (!evenHidden && !isVisibleTo(window())) {
        // The figures stay as they were until the next visible recompute.
        stale_ = true;
        return;
    }
    stale_ = false;
    const double threshold = edtThreshold_->value();
    // Both results are reset and given the current threshold, so an empty chart or cursors that
    // are not placed still show blank figures instead of old ones.
    between_ = NoiseStatistics{};
    between_.thresholdDb = threshold;
    whole_ = between_;
    if (chart_ != nullptr && chart_->subsets() > 0) {
        const auto x = chart_->subsetX(0);
        const auto y = chart_->subsetY(0);
        const float null = float(chart_->nullDataValueY());
        if (placed_) {
            // The cursors are ordered before use, so A = 80 with B = 20 computes over 20 .. 80,
            // the same as A = 20 with B = 80.
            between_ = calculator_.compute(x, y, std::min(cursorA_, cursorB_),
                                           std::max(cursorA_, cursorB_), threshold, null);
        }
        whole_ = calculator_.computeAll(x, y, threshold, null);
    }
    // These are indexed by the Column values, which are BetweenAB = 0 and WholeGraph = 1.
    const NoiseStatisticsTexts texts[2] = {DescribeNoiseStatistics(between_),
                                           DescribeNoiseStatistics(whole_)};
    for (int col : {BetweenAB, WholeGraph}) {
        const NoiseStatisticsTexts& t = texts[col];
        // This must list the texts in Row order, since row r of the grid is filled from values[r].
        const QString values[RowCount] = {t.leq, t.lmax, t.lmaxTime, t.lmin,     t.lminTime, t.l10,
                                          t.l50, t.l90,  t.sel,      t.duration, t.timeAbove};
        for (int row = 0; row < RowCount; ++row) {
            fields_[row][col]->setText(values[row]);
        }
    }
}

// A hidden, stale panel is computed anyway with evenHidden set, so the clipboard gets figures for
// the current chart, cursors and threshold.
void NoiseStatisticsPanel::copyClick() {
    if (stale_) {
        recompute(true);
    }
    QGuiApplication::clipboard()->setText(BuildNoiseStatisticExport(whole_, between_),
                                          QClipboard::Clipboard);
    // With no dialogs object the copy still happens, just without the message.
    if (dialogs_ != nullptr) {
        dialogs_->message(
            QStringLiteral("The noise statistics have been copied to the clipboard."));
    }
}

} // namespace kor57
