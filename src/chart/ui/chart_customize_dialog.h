#pragma once

#include "chart/chart_model.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace kor57 {

// The chart's customisation dialog. Pages: fonts, titles and axes, plot and grid, subsets
// (labels, colours, line types) and print layout. The first four appear only when the model's
// allowFontPage, allowPage1, allowPage2 and allowSubsetsPage are set. It edits a copy of the
// settings; applyTo() writes them into a chart once the user has confirmed.
class ChartCustomizeDialog : public QDialog {
    Q_OBJECT

public:
    explicit ChartCustomizeDialog(const ChartModel& model, QWidget* parent = nullptr);

    // Writes the settings of the pages shown into the model (data, marks and cursor lines are
    // not touched).
    void applyTo(ChartModel& model) const;
    QTabWidget* pages() const { return pages_; }

private:
    QPushButton* colorButton(const QString& name, ArgbColor color);
    static ArgbColor colorOf(const QPushButton* button);

    QTabWidget* pages_ = nullptr;
    // Fonts.
    QFontComboBox* fontFamily_ = nullptr;
    QSpinBox* mainTitleSize_ = nullptr;
    QSpinBox* subTitleSize_ = nullptr;
    QSpinBox* axisSize_ = nullptr;
    // Titles and axes.
    QLineEdit* mainTitle_ = nullptr;
    QLineEdit* subTitle_ = nullptr;
    QLineEdit* xAxisLabel_ = nullptr;
    QLineEdit* yAxisLabel_ = nullptr;
    QPushButton* xAxisColor_ = nullptr;
    QPushButton* yAxisColor_ = nullptr;
    // Plot and grid.
    QComboBox* gridStyle_ = nullptr;
    QPushButton* gridColor_ = nullptr;
    QPushButton* graphBackColor_ = nullptr;
    QPushButton* deskColor_ = nullptr;
    QCheckBox* showLegend_ = nullptr;
    QCheckBox* showMarks_ = nullptr;
    QCheckBox* showCursorLines_ = nullptr;
    QSpinBox* markTextSize_ = nullptr;
    QSpinBox* cursorTextSize_ = nullptr;
    // Subsets.
    QTableWidget* subsets_ = nullptr;
    std::vector<QPushButton*> subsetColors_;
    std::vector<QComboBox*> subsetLineTypes_;
    // Print layout.
    QComboBox* orientation_ = nullptr;
    QSpinBox* margin_ = nullptr;
    QCheckBox* printInColor_ = nullptr;
};

} // namespace kor57
