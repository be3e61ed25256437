#pragma once

#include <initializer_list>

class QTableView;

namespace kor57 {

// Keeps the given columns of a table at least as wide as their widest visible text: each starts
// at its designed width and grows (never shrinks) as rows arrive or change, so that a date with
// a four-digit year is never cut while there is room for it. The user may still resize them.
// Call it again after giving the table another model.
void KeepColumnsFittingText(QTableView& view, std::initializer_list<int> columns);

} // namespace kor57
