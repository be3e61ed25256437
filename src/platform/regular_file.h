#pragma once

#include <QFile>
#include <QString>

namespace kor57 {

// Opening the files the program reads and its own files in temp/ safely: the kind of file is
// checked before anything can wait on it, so a FIFO, a socket or a device at a file's name is
// refused at once instead of blocking the program in open() or feeding it endless bytes.

// Whether a symbolic link at the path itself may be followed. The program's own files in temp/
// are opened without following one, so that a link planted there cannot make the program read
// or overwrite another file.
enum class SymbolicLinks { Follow, Refuse };

// Opens the file at path for reading when it is a regular file (following links unless told
// not to). False, with the reason for a message in *reason ("it is a folder", "it is not a
// regular file", the system's reason), when it is anything else or cannot be opened.
bool OpenRegularFileForReading(QFile& file, const QString& path, QString* reason,
                               SymbolicLinks links = SymbolicLinks::Follow);

// Opens the file at path for writing from its start: a regular file is emptied, a missing one
// is created. A symbolic link at the path is never followed; a character device (/dev/null, a
// terminal) is written as it is; anything else that is not a regular file (a FIFO, a socket, a
// folder) is refused without being opened for writing. False with the reason in *reason.
bool OpenRegularFileForWriting(QFile& file, const QString& path, QString* reason);

// The reason for a path that names something other than a regular file: "it is a folder" or
// "it is not a regular file"; empty for a regular file or nothing at all.
QString NotARegularFileReason(const QString& path);

} // namespace kor57
