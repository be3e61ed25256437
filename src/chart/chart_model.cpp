/*
 * Keeps a chart's slots as one X vector and one Y vector per subset, each points_ long, beside its
 * cursor lines, marks and per-subset appearance vectors that grow on demand. Data setters go
 * through forSlots, which checks the address, lowers the change mark and then writes; shape
 * changes and bulk copies reset the mark to 0 so the view redraws everything. Appearance setters
 * accept any subset below MaxSubsets, whether or not it holds data, and getters fall back to
 * defaults for entries never stored.
 */
#include "chart/chart_model.h"

#include <algorithm>

namespace kor57 {

namespace {

// Colours of subsets that were never given one: black, red, blue, green, then others.
constexpr ArgbColor DefaultSubsetColors[] = {
    PEargb(255, 0, 0, 0),   PEargb(255, 255, 0, 0),   PEargb(255, 0, 0, 255),
    PEargb(255, 0, 128, 0), PEargb(255, 128, 0, 128), PEargb(255, 0, 128, 128),
};

} // namespace

ChartModel::ChartModel() {
    vertLines_[0].color = PEargb(255, 0, 0, 255); // cursor A: blue
    vertLines_[1].color = PEargb(255, 255, 0, 0); // cursor B: red
}

void ChartModel::setSubsets(int subsets) {
    // The count is bounded first by MaxSubsets, then by the slots left per subset: with 3,000,000
    // points, 134,217,728 / 3,000,000 allows at most 44 subsets, so subsets times points never
    // exceeds MaxSlots.
    subsets = std::clamp(subsets, 0, MaxSubsets);
    if (points_ > 0) {
        subsets = int(std::min<qint64>(subsets, MaxSlots / points_));
    }
    changed_.from = 0;
    // resize leaves existing subsets untouched and gives each new one points_ slots with X 0 and Y
    // the current null value, so they are not drawn.
    x_.resize(size_t(subsets), std::vector<double>(size_t(points_), 0.0));
    y_.resize(size_t(subsets), std::vector<float>(size_t(points_), float(nullDataValueY_)));
}

void ChartModel::setPoints(int points) {
    points = std::max(points, 0);
    // Mirrors setSubsets: 4 subsets allow up to 33,554,432 points; with no subsets the cap is
    // MaxSlots, which still leaves room for one subset later.
    if (!x_.empty()) {
        points = int(std::min<qint64>(points, MaxSlots / qint64(x_.size())));
    } else {
        points = int(std::min<qint64>(points, MaxSlots));
    }
    points_ = points;
    changed_.from = 0;
    for (auto& xs : x_) {
        xs.resize(size_t(points), 0.0);
    }
    for (auto& ys : y_) {
        ys.resize(size_t(points), float(nullDataValueY_));
    }
}

bool ChartModel::validSlot(int subset, int point) const {
    return subset >= 0 && subset < subsets() && point >= 0 && point < points_;
}

// Runs apply(subset, point) on the addressed slots; -1 addresses every subset or point.
template <typename F> bool ChartModel::forSlots(int subset, int point, F&& apply) {
    // The address is checked before the change mark moves, so a rejected call leaves data and mark
    // as they were; -1 passes as the wildcard.
    if (subset < -1 || subset >= subsets() || point < -1 || point >= points_) {
        return false;
    }
    // A wildcard point marks from 0; otherwise the mark only moves down, e.g. writing point 5
    // after point 9 leaves it at 5.
    markChanged(point);
    const int firstSubset = subset < 0 ? 0 : subset;
    const int lastSubset = subset < 0 ? subsets() - 1 : subset;
    for (int s = firstSubset; s <= lastSubset; ++s) {
        if (point < 0) {
            for (int p = 0; p < points_; ++p) {
                apply(s, p);
            }
        } else {
            apply(s, point);
        }
    }
    return true;
}

bool ChartModel::setXDataII(int subset, int point, double x) {
    return forSlots(subset, point, [&](int s, int p) { x_[size_t(s)][size_t(p)] = x; });
}

double ChartModel::xDataII(int subset, int point) const {
    return validSlot(subset, point) ? x_[size_t(subset)][size_t(point)] : 0.0;
}

bool ChartModel::setYData(int subset, int point, float y) {
    return forSlots(subset, point, [&](int s, int p) { y_[size_t(s)][size_t(p)] = y; });
}

float ChartModel::yData(int subset, int point) const {
    return validSlot(subset, point) ? y_[size_t(subset)][size_t(point)] : 0.0f;
}

bool ChartModel::adoptPoints(std::vector<std::vector<double>>&& x,
                             std::vector<std::vector<float>>&& y) {
    // Nothing is moved until every check passes, so on false the caller's vectors are intact; a
    // chart with no subsets can never adopt points.
    if (x.size() != x_.size() || y.size() != y_.size() || x.empty()) {
        return false;
    }
    // Every array must share the first X array's length n, and n times the subset count must stay
    // within MaxSlots.
    const size_t n = x.front().size();
    const bool alike =
        std::all_of(x.begin(), x.end(), [n](const auto& v) { return v.size() == n; }) &&
        std::all_of(y.begin(), y.end(), [n](const auto& v) { return v.size() == n; });
    if (!alike || qint64(n) * qint64(x.size()) > MaxSlots) {
        return false;
    }
    x_ = std::move(x);
    y_ = std::move(y);
    points_ = int(n);
    changed_.from = 0;
    return true;
}

int ChartModel::copySubsetX(int subset, const double* values, qint64 count) {
    if (subset < 0 || subset >= subsets() || values == nullptr || count <= 0) {
        return 0;
    }
    // At most points_ values are taken: count 10 with 4 points copies 4 and returns 4; slots past
    // a shorter count keep their old values.
    const int n = int(std::min<qint64>(count, points_));
    std::copy_n(values, n, x_[size_t(subset)].begin());
    changed_.from = 0;
    return n;
}

int ChartModel::copySubsetY(int subset, const float* values, qint64 count) {
    if (subset < 0 || subset >= subsets() || values == nullptr || count <= 0) {
        return 0;
    }
    const int n = int(std::min<qint64>(count, points_));
    std::copy_n(values, n, y_[size_t(subset)].begin());
    changed_.from = 0;
    return n;
}

std::span<const double> ChartModel::subsetX(int subset) const {
    if (subset < 0 || subset >= subsets()) {
        return {};
    }
    // The span views the stored vector directly, so a later change of the point count or
    // adoptPoints may invalidate it.
    return x_[size_t(subset)];
}

std::span<const float> ChartModel::subsetY(int subset) const {
    if (subset < 0 || subset >= subsets()) {
        return {};
    }
    return y_[size_t(subset)];
}

std::vector<LevelSeries> ChartModel::allSeries() const {
    std::vector<LevelSeries> all;
    all.reserve(size_t(subsets()));
    for (int s = 0; s < subsets(); ++s) {
        all.push_back(series(s));
    }
    return all;
}

bool ChartModel::isDrawn(int subset, int point) const {
    // Both tests are needed: a slot never written keeps X = 0 even when its Y was set, and a
    // written X with the null Y is a gap.
    return validSlot(subset, point) && x_[size_t(subset)][size_t(point)] != 0.0 &&
           y_[size_t(subset)][size_t(point)] != float(nullDataValueY_);
}

bool ChartModel::setVertLineAnnotation(int index, double x) {
    if (index < 0 || index >= VertLineCount) {
        return false;
    }
    vertLines_[index].x = x;
    return true;
}

double ChartModel::vertLineAnnotation(int index) const {
    return index >= 0 && index < VertLineCount ? vertLines_[index].x : 0.0;
}

bool ChartModel::setVertLineAnnotationText(int index, const QString& text) {
    if (index < 0 || index >= VertLineCount) {
        return false;
    }
    vertLines_[index].text = text;
    return true;
}

QString ChartModel::vertLineAnnotationText(int index) const {
    return index >= 0 && index < VertLineCount ? vertLines_[index].text : QString();
}

bool ChartModel::setVertLineAnnotationColor(int index, ArgbColor color) {
    if (index < 0 || index >= VertLineCount) {
        return false;
    }
    vertLines_[index].color = color;
    return true;
}

ArgbColor ChartModel::vertLineAnnotationColor(int index) const {
    return index >= 0 && index < VertLineCount ? vertLines_[index].color : 0;
}

GraphAnnotation* ChartModel::annotationAt(int index) {
    // The map's operator[] creates a default text mark for any index in 0..MaxAnnotationIndex on
    // first access, so each setter below adds the entry; graphAnnotation uses find and never adds
    // one.
    if (index < 0 || index > MaxAnnotationIndex) {
        return nullptr;
    }
    return &annotations_[index];
}

bool ChartModel::setGraphAnnotationType(int index, qint32 type) {
    GraphAnnotation* a = annotationAt(index);
    // The comma expression performs the assignment and yields true, so false means only that the
    // index is out of range.
    return a != nullptr && ((a->type = type), true);
}

bool ChartModel::setGraphAnnotationX(int index, double x) {
    GraphAnnotation* a = annotationAt(index);
    return a != nullptr && ((a->x = x), true);
}

bool ChartModel::setGraphAnnotationY(int index, double y) {
    GraphAnnotation* a = annotationAt(index);
    return a != nullptr && ((a->y = y), true);
}

bool ChartModel::setGraphAnnotationText(int index, const QString& text) {
    GraphAnnotation* a = annotationAt(index);
    return a != nullptr && ((a->text = text), true);
}

bool ChartModel::setGraphAnnotation(int index, const GraphAnnotation& annotation) {
    GraphAnnotation* a = annotationAt(index);
    return a != nullptr && ((*a = annotation), true);
}

GraphAnnotation ChartModel::graphAnnotation(int index) const {
    const auto it = annotations_.find(index);
    return it == annotations_.end() ? GraphAnnotation{} : it->second;
}

bool ChartModel::setSubsetLabel(int subset, const QString& label) {
    // Labels may be set for subsets beyond the current count; the vector grows to the index,
    // filling gaps with empty labels.
    if (subset < 0 || subset >= MaxSubsets) {
        return false;
    }
    if (subsetLabels_.size() <= size_t(subset)) {
        subsetLabels_.resize(size_t(subset) + 1);
    }
    subsetLabels_[size_t(subset)] = label;
    return true;
}

QString ChartModel::subsetLabel(int subset) const {
    return subset >= 0 && size_t(subset) < subsetLabels_.size() ? subsetLabels_[size_t(subset)]
                                                                : QString();
}

bool ChartModel::setSubsetColor(int subset, ArgbColor color) {
    if (subset < 0 || subset >= MaxSubsets) {
        return false;
    }
    // Gaps are filled from the same cycle subsetColor falls back to, so storing subset 7 first
    // leaves subsets 0 to 6 reading as before: 6 wraps to black, and 7's default red is then
    // overwritten.
    while (subsetColors_.size() <= size_t(subset)) {
        subsetColors_.push_back(
            DefaultSubsetColors[subsetColors_.size() % std::size(DefaultSubsetColors)]);
    }
    subsetColors_[size_t(subset)] = color;
    return true;
}

ArgbColor ChartModel::subsetColor(int subset) const {
    if (subset >= 0 && size_t(subset) < subsetColors_.size()) {
        return subsetColors_[size_t(subset)];
    }
    // Without a stored colour the cycle repeats every six subsets, e.g. subset 8 gets entry 2,
    // blue; a negative subset gives 0, fully transparent black.
    return subset >= 0 ? DefaultSubsetColors[size_t(subset) % std::size(DefaultSubsetColors)] : 0;
}

bool ChartModel::setSubsetLineType(int subset, LineType type) {
    if (subset < 0 || subset >= MaxSubsets) {
        return false;
    }
    if (subsetLineTypes_.size() <= size_t(subset)) {
        subsetLineTypes_.resize(size_t(subset) + 1, LineType::ThinSolid);
    }
    subsetLineTypes_[size_t(subset)] = type;
    return true;
}

LineType ChartModel::subsetLineType(int subset) const {
    return subset >= 0 && size_t(subset) < subsetLineTypes_.size()
               ? subsetLineTypes_[size_t(subset)]
               : LineType::ThinSolid;
}

} // namespace kor57
