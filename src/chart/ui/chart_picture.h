#pragma once

#include <QSize>
#include <QString>

class QCustomPlot;

namespace kor57 {

class ChartView;

// Pictures of a chart for reports, drawn by QCustomPlot itself exactly as the chart shows
// (titles, marks, cursor lines): a PNG image at a size in pixels, an SVG drawing, or a PDF
// document of one page the size of the chart.
enum class PictureFormat { Unknown, Png, Svg, Pdf };

// The format a file name asks for by its extension (case does not matter).
PictureFormat PictureFormatFor(const QString& path);

// Writes the chart's picture; size 0 x 0 takes the chart's size on screen. The format follows
// the extension. An existing file is replaced only once the new picture is complete. Returns
// false with the text to show in *error.
bool WriteChartPicture(QCustomPlot& plot, const QString& path, QSize size,
                       QString* error = nullptr);
bool WriteChartPicture(ChartView& view, const QString& path, QSize size, QString* error = nullptr);

} // namespace kor57
