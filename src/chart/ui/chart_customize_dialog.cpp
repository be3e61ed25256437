/*
 * Builds the "Customize Graph" dialog from a ChartModel and writes the edited values back with
 * applyTo. The Fonts, Titles and Axes, Plot and Grid, and Subsets tabs are built only when the
 * model's matching allow flag is set; Print Layout is always built. applyTo decides whether a tab
 * exists by checking whether one of its widget members is null, then copies all of that tab's
 * widgets into the model. Each colour lives on its swatch button as an "argb" property, which
 * paintSwatch sets and colorOf reads. The model given to applyTo needs at least as many subsets as
 * the table has rows.
 */
#include "chart/ui/chart_customize_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace kor57 {

namespace {

// Positions are LineType values: the combo index is set from int(subsetLineType) and cast back to
// LineType, so this order must match the enum.
const char* const LineTypeNames[] = {"Thin solid",   "Dash",         "Dot",        "Dash dot",
                                     "Dash dot dot", "Medium solid", "Thick solid"};

// setRange comes before setValue so that a stored value outside the range is clamped by QSpinBox;
// a saved font size of 100 shows as 72.
QSpinBox* spinBox(const QString& name, int value, int lo, int hi) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(lo, hi);
    box->setValue(value);
    return box;
}

QLineEdit* lineEdit(const QString& name, const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    return edit;
}

QCheckBox* checkBox(const QString& name, const QString& caption, bool checked) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

// The property keeps the full ARGB value, alpha included, while the style sheet shows only HexRgb;
// alpha is kept but not visible on the swatch.
void paintSwatch(QPushButton* button, ArgbColor color) {
    button->setProperty("argb", QVariant::fromValue<quint32>(color));
    button->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(QColor::fromRgba(color).name(QColor::HexRgb)));
}

} // namespace

QPushButton* ChartCustomizeDialog::colorButton(const QString& name, ArgbColor color) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setMinimumWidth(60);
    paintSwatch(button, color);
    // The dialog starts from the button's current colour. Cancel returns an invalid QColor, which
    // leaves the swatch and its stored colour unchanged.
    connect(button, &QPushButton::clicked, this, [this, button] {
        const QColor chosen = QColorDialog::getColor(QColor::fromRgba(colorOf(button)), this);
        if (chosen.isValid()) {
            paintSwatch(button, chosen.rgba());
        }
    });
    return button;
}

ArgbColor ChartCustomizeDialog::colorOf(const QPushButton* button) {
    return button->property("argb").value<quint32>();
}

ChartCustomizeDialog::ChartCustomizeDialog(const ChartModel& m, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Customize Graph"));
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("pages"));

    if (m.allowFontPage) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("fontPage"));
        auto* form = new QFormLayout(page);
        fontFamily_ = new QFontComboBox;
        fontFamily_->setObjectName(QStringLiteral("fontFamily"));
        fontFamily_->setCurrentFont(QFont(m.fontFamily));
        form->addRow(QStringLiteral("Font"), fontFamily_);
        form->addRow(QStringLiteral("Main title size"),
                     mainTitleSize_ =
                         spinBox(QStringLiteral("mainTitleSize"), m.mainTitleFontSize, 4, 72));
        form->addRow(QStringLiteral("Subtitle size"),
                     subTitleSize_ =
                         spinBox(QStringLiteral("subTitleSize"), m.subTitleFontSize, 4, 72));
        form->addRow(QStringLiteral("Axis text size"),
                     axisSize_ = spinBox(QStringLiteral("axisSize"), m.axisFontSize, 4, 72));
        pages_->addTab(page, QStringLiteral("Fonts"));
    }
    if (m.allowPage1) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("titlesPage"));
        auto* form = new QFormLayout(page);
        form->addRow(QStringLiteral("Main title"),
                     mainTitle_ = lineEdit(QStringLiteral("mainTitle"), m.mainTitle));
        form->addRow(QStringLiteral("Subtitle"),
                     subTitle_ = lineEdit(QStringLiteral("subTitle"), m.subTitle));
        form->addRow(QStringLiteral("X axis label"),
                     xAxisLabel_ = lineEdit(QStringLiteral("xAxisLabel"), m.xAxisLabel));
        form->addRow(QStringLiteral("Y axis label"),
                     yAxisLabel_ = lineEdit(QStringLiteral("yAxisLabel"), m.yAxisLabel));
        form->addRow(QStringLiteral("X axis colour"),
                     xAxisColor_ = colorButton(QStringLiteral("xAxisColor"), m.xAxisColor));
        form->addRow(QStringLiteral("Y axis colour"),
                     yAxisColor_ = colorButton(QStringLiteral("yAxisColor"), m.yAxisColor));
        pages_->addTab(page, QStringLiteral("Titles and Axes"));
    }
    if (m.allowPage2) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("plotPage"));
        auto* form = new QFormLayout(page);
        gridStyle_ = new QComboBox;
        gridStyle_->setObjectName(QStringLiteral("gridStyle"));
        gridStyle_->addItems({QStringLiteral("Solid"), QStringLiteral("Dot"),
                              QStringLiteral("Dash"), QStringLiteral("None")});
        // The item order must follow GridStyle, since the index is cast to and from the enum.
        gridStyle_->setCurrentIndex(int(m.gridStyle));
        form->addRow(QStringLiteral("Grid"), gridStyle_);
        form->addRow(QStringLiteral("Grid colour"),
                     gridColor_ = colorButton(QStringLiteral("gridColor"), m.gridColor));
        form->addRow(QStringLiteral("Plot colour"),
                     graphBackColor_ =
                         colorButton(QStringLiteral("graphBackColor"), m.graphBackColor));
        form->addRow(QStringLiteral("Background colour"),
                     deskColor_ = colorButton(QStringLiteral("deskColor"), m.deskColor));
        form->addRow(showLegend_ = checkBox(QStringLiteral("showLegend"),
                                            QStringLiteral("Show legend"), m.showLegend));
        form->addRow(showMarks_ = checkBox(QStringLiteral("showGraphAnnotations"),
                                           QStringLiteral("Show marks"), m.showGraphAnnotations));
        form->addRow(showCursorLines_ =
                         checkBox(QStringLiteral("showVertLineAnnotations"),
                                  QStringLiteral("Show cursor lines"), m.showVertLineAnnotations));
        form->addRow(QStringLiteral("Mark text size (%)"),
                     markTextSize_ = spinBox(QStringLiteral("graphAnnotationTextSize"),
                                             m.graphAnnotationTextSize, 10, 1000));
        form->addRow(QStringLiteral("Cursor text size (%)"),
                     cursorTextSize_ = spinBox(QStringLiteral("lineAnnotationTextSize"),
                                               m.lineAnnotationTextSize, 10, 1000));
        pages_->addTab(page, QStringLiteral("Plot and Grid"));
    }
    if (m.allowSubsetsPage) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("subsetsPage"));
        auto* layout = new QVBoxLayout(page);
        // The table gets one row per subset. applyTo walks rowCount() and uses the same row index
        // on the model.
        subsets_ = new QTableWidget(m.subsets(), 3);
        subsets_->setObjectName(QStringLiteral("subsets"));
        subsets_->setHorizontalHeaderLabels(
            {QStringLiteral("Label"), QStringLiteral("Colour"), QStringLiteral("Line")});
        subsets_->horizontalHeader()->setStretchLastSection(true);
        for (int s = 0; s < m.subsets(); ++s) {
            subsets_->setItem(s, 0, new QTableWidgetItem(m.subsetLabel(s)));
            QPushButton* color =
                colorButton(QStringLiteral("subsetColor%1").arg(s), m.subsetColor(s));
            subsets_->setCellWidget(s, 1, color);
            // subsetColors_ and subsetLineTypes_ are filled in row order, so index s in either
            // vector belongs to table row s.
            subsetColors_.push_back(color);
            auto* type = new QComboBox;
            type->setObjectName(QStringLiteral("subsetLineType%1").arg(s));
            for (const char* name : LineTypeNames) {
                type->addItem(QString::fromLatin1(name));
            }
            // Relies on LineTypeNames having an entry for every LineType value the model can hold.
            type->setCurrentIndex(int(m.subsetLineType(s)));
            subsets_->setCellWidget(s, 2, type);
            subsetLineTypes_.push_back(type);
        }
        layout->addWidget(subsets_);
        pages_->addTab(page, QStringLiteral("Subsets"));
    }
    {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("printPage"));
        auto* form = new QFormLayout(page);
        orientation_ = new QComboBox;
        orientation_->setObjectName(QStringLiteral("orientation"));
        orientation_->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
        // Index 1 means landscape, the same test applyTo uses when reading it back.
        orientation_->setCurrentIndex(m.printLandscape ? 1 : 0);
        form->addRow(QStringLiteral("Orientation"), orientation_);
        form->addRow(QStringLiteral("Margins (mm)"),
                     margin_ = spinBox(QStringLiteral("printMargin"), m.printMarginMm, 0, 100));
        form->addRow(printInColor_ = checkBox(QStringLiteral("printInColor"),
                                              QStringLiteral("Print in colour"), m.printInColor));
        pages_->addTab(page, QStringLiteral("Print Layout"));
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
    // Wide enough to show every tab at once, without the tab bar's scroll arrows.
    const QMargins margins = layout->contentsMargins();
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pages_);
    // The tab bar's preferred width plus the tab widget's frame on both sides plus the layout
    // margins. With a 480-pixel tab bar, a 2-pixel frame and 9-pixel margins, the result is 480 +
    // 4 + 18 = 502. It never goes below the existing minimum.
    setMinimumWidth(std::max(minimumWidth(), pages_->tabBar()->sizeHint().width() + frame +
                                                 margins.left() + margins.right()));
}

void ChartCustomizeDialog::applyTo(ChartModel& m) const {
    // fontFamily_ stands for the whole Fonts tab; its spin boxes exist exactly when it does.
    if (fontFamily_ != nullptr) {
        m.fontFamily = fontFamily_->currentFont().family();
        m.mainTitleFontSize = mainTitleSize_->value();
        m.subTitleFontSize = subTitleSize_->value();
        m.axisFontSize = axisSize_->value();
    }
    // mainTitle_ stands for the Titles and Axes tab, including both colour buttons.
    if (mainTitle_ != nullptr) {
        m.mainTitle = mainTitle_->text();
        m.subTitle = subTitle_->text();
        m.xAxisLabel = xAxisLabel_->text();
        m.yAxisLabel = yAxisLabel_->text();
        m.xAxisColor = colorOf(xAxisColor_);
        m.yAxisColor = colorOf(yAxisColor_);
    }
    // gridStyle_ stands for the Plot and Grid tab; every widget read below was created with it.
    if (gridStyle_ != nullptr) {
        m.gridStyle = GridStyle(gridStyle_->currentIndex());
        m.gridColor = colorOf(gridColor_);
        m.graphBackColor = colorOf(graphBackColor_);
        m.deskColor = colorOf(deskColor_);
        m.showLegend = showLegend_->isChecked();
        m.showGraphAnnotations = showMarks_->isChecked();
        m.showVertLineAnnotations = showCursorLines_->isChecked();
        m.graphAnnotationTextSize = markTextSize_->value();
        m.lineAnnotationTextSize = cursorTextSize_->value();
    }
    if (subsets_ != nullptr) {
        for (int s = 0; s < subsets_->rowCount(); ++s) {
            // Column 0 holds an item for every row, set in the constructor. The user may have
            // edited its text.
            m.setSubsetLabel(s, subsets_->item(s, 0)->text());
            m.setSubsetColor(s, colorOf(subsetColors_[size_t(s)]));
            // The combo index becomes the LineType value, following LineTypeNames' order.
            m.setSubsetLineType(s, LineType(subsetLineTypes_[size_t(s)]->currentIndex()));
        }
    }
    // Copied in every case, because the Print Layout tab always exists.
    m.printLandscape = orientation_->currentIndex() == 1;
    m.printMarginMm = margin_->value();
    m.printInColor = printInColor_->isChecked();
}

} // namespace kor57
