#pragma once

#include "files/graph_text_writer.h"

#include <QtGlobal>
#include <functional>

class QWidget;

namespace kor57 {

// Writes a text file under the "Saving Progress" window: the bar runs over `total` lines and
// is repainted at most every 50 ms, the window keeps the user's hands off the other windows
// until the file is written, and its Cancel button stops the writing after the current line.
// `write` does the writing with the progress it is given.
GraphTextResult
WriteWithSavingProgress(QWidget* parent, qint64 total,
                        const std::function<GraphTextResult(const GraphTextProgress&)>& write);

} // namespace kor57
