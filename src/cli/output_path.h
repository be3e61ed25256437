#pragma once

#include <QString>
#include <cstdio>

namespace kor57::cli {

// Why a file cannot be written at `path`, found before any work is done: its folder does not
// exist, or the path names a folder. Empty when nothing speaks against it (the writing itself
// may still fail, and says so then).
QString OutputPathProblem(const QString& path);

// The exit status of a command whose output went to out: status, or (when status was 0) 1
// with a message on err when the output could not be written whole, for instance to a full
// disk; the message gives the system's reason when the last write was the one refused.
// Flushes out.
int FinishOutput(int status, std::FILE* out, std::FILE* err);

} // namespace kor57::cli
