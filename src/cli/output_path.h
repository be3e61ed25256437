#pragma once

#include <QString>

namespace kor57::cli {

// Why a file cannot be written at `path`, found before any work is done: its folder does not
// exist, or the path names a folder. Empty when nothing speaks against it (the writing itself
// may still fail, and says so then).
QString OutputPathProblem(const QString& path);

} // namespace kor57::cli
