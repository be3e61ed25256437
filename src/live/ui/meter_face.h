#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>

namespace kor57 {

// The meter face under the control panel: housing, display window and keys with their
// legends. It is placed at (-3, 0) in the panel, so it is drawn 3 pixels wider on the left.
constexpr QSize MeterFaceSize{186, 470};
constexpr int MeterFaceLeft = -3;

// Keys of the face, in panel coordinates (the same places as the click targets over them).
constexpr QRect PowerKeyRect{20, 290, 48, 25};
constexpr QRect ACKeyRect{108, 289, 53, 31};
constexpr QRect MaxMinKeyRect{17, 351, 48, 25};
constexpr QRect FastKeyRect{111, 348, 49, 31};
constexpr QRect RecKeyRect{17, 407, 48, 30};
constexpr QRect LevelKeyRect{110, 407, 51, 34};

QPixmap DrawMeterFace();

} // namespace kor57
