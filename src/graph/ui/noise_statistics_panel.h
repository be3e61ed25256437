#pragma once

#include "graph/noise_statistics.h"

#include <QFrame>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kor57 {

class ChartModel;
class UserDialogs;

// The noise statistics panel of a graph window: the energy-average level, the extremes with
// their times, the percentile levels, SEL, the measured duration and the time above a threshold
// the user sets, for the stretch between the measuring cursors and for the whole graph (subset
// 0). Its tool button shows and hides it; "Copy" puts the figures on the clipboard as labelled
// lines. The figures come from NoiseStatisticsCalculator; the panel only shows them, and
// computes only while it is shown.
class NoiseStatisticsPanel : public QFrame {
    Q_OBJECT

public:
    // Rows of the panel, in order.
    enum Row { Leq, Lmax, LmaxTime, Lmin, LminTime, L10, L50, L90, Sel, Duration, TimeAbove };
    static constexpr int RowCount = TimeAbove + 1;
    // Columns of figures.
    enum Column { BetweenAB, WholeGraph };

    NoiseStatisticsPanel(UserDialogs* dialogs, QWidget* parent = nullptr);

    // The tool button that shows and hides the panel, made once for the window's tool bar.
    QToolButton* createToggleButton(QWidget* toolBar);
    QToolButton* toggleButton() const { return toggleButton_; }

    // The graph and the cursors to show figures for; placed is false while the cursor slider
    // has no range (no graph yet), which leaves the column between the cursors empty. The chart
    // must outlive the panel or be replaced by another call.
    void refresh(const ChartModel& chart, int cursorA, int cursorB, bool placed);

    // The figures as last computed.
    const NoiseStatistics& between() const { return between_; }
    const NoiseStatistics& whole() const { return whole_; }
    QLineEdit* field(Row row, Column column) const { return fields_[row][column]; }
    QDoubleSpinBox* thresholdField() const { return edtThreshold_; }
    QPushButton* copyButton() const { return btnCopy_; }

public Q_SLOTS:
    // "Copy": the labelled lines on the clipboard, then a message saying so.
    void copyClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void recompute(bool evenHidden = false);

    UserDialogs* dialogs_;
    QToolButton* toggleButton_ = nullptr;
    QDoubleSpinBox* edtThreshold_ = nullptr;
    QPushButton* btnCopy_ = nullptr;
    QLineEdit* fields_[RowCount][2] = {};
    QLabel* timeAboveLabel_ = nullptr;

    const ChartModel* chart_ = nullptr;
    int cursorA_ = 0;
    int cursorB_ = 0;
    bool placed_ = false;
    bool stale_ = false;
    NoiseStatisticsCalculator calculator_;
    NoiseStatistics between_;
    NoiseStatistics whole_;
};

} // namespace kor57
