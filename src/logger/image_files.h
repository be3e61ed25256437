#pragma once

#include "logger/data_logger_state.h"
#include "logger/memory_image.h"
#include "platform/clock.h"
#include "platform/program_paths.h"

#include <QByteArray>
#include <QString>

namespace kor57 {

class UserDialogs;

// The files that hold a memory image: the temporary image file, which keeps the image of the
// last successful parse, and the data set collection files (.REC) saved from it. Both hold the
// image's bytes from position 0, LastAddress + 257 bytes (image::imageFileSize), no more.

// <program folder>/temp/DataSetsTemp.tmp
QString TempImageFile(const ProgramPaths& paths);

// The bytes an image file holds for the image: image::imageFileSize(LastAddress) bytes from
// position 0, zeros where the image holds fewer bytes.
QByteArray ImageFileBytes(const MemoryImage& image);

// Keeps the image in the temporary image file, after a parse that replaced the data sets. The
// file is replaced only when it has been written whole. Returns an empty text on success, else
// the message for the user (naming the folder that could not be created, or the file and the
// reason); state.TempImageCurrent says afterwards whether the file holds this image.
QString WriteTempImage(const ProgramPaths& paths, const MemoryImage& image, DataLoggerState& state);

// Reads a collection file whole: its bytes become the image and the last address is taken from
// its bytes 11..13. False, with the message for the user in *error, for a file that cannot be
// read, is larger than any image can be, or is empty.
bool ReadCollectionFile(const QString& path, MemoryImage& image, QString* error);

// Writes the image as a collection file. The file is replaced only when the new one is
// complete. Returns an empty text on success, else the message for the user.
QString WriteCollectionFile(const QString& path, const MemoryImage& image);

// The message for a collection file whose image has no data set (31) or too many (32); empty
// for the other results.
QString CollectionParseMessage(const QString& path, int parseResult);

// Opening a collection file: read, parse into the data sets and keep the image in the temporary
// image file. A file that cannot be read, is empty, or holds no or too many data sets leaves the
// data sets and the temporary image as they were.
struct CollectionOpenResult {
    int parseResult = -1;       // the ParseResult, or -1 when the file was not parsed
    bool storeReplaced = false; // the data sets are the file's: refill the list, show set 0
    QString error;              // why nothing was loaded; empty when the data sets are the file's
    QString tempImageError;     // loaded, but the temporary image file could not be written
};
CollectionOpenResult OpenCollectionFile(const QString& path, const ProgramPaths& paths,
                                        Clock& clock, DataLoggerState& state);

// Saving all data sets as a collection file: a copy of the temporary image file, refused when
// that file does not hold the image the data sets came from (never written, not written after
// the last parse, or changed since). Returns an empty text on success, else the message.
QString SaveCollectionFile(const QString& path, const ProgramPaths& paths,
                           const DataLoggerState& state);

// --- the file dialogs ---------------------------------------------------------------------------
// Filters in file-dialog form; the patterns in the last brackets are what the dialog matches.
QString CollectionOpenFilter();
QString CollectionSaveFilter();
// A name typed without any extension gets ".REC".
QString WithCollectionExtension(const QString& path);

// The commands as the File menu runs them, with their dialogs and messages. Each asks for the
// file name (the dialogs start in the program folder), does the work and shows any message.
// Open returns true when the data sets were replaced (the caller refills the list and shows
// set 0); Save returns true when a file was written.
bool OpenCollectionFileCommand(UserDialogs& dialogs, const ProgramPaths& paths, Clock& clock,
                               DataLoggerState& state);
bool SaveCollectionFileCommand(UserDialogs& dialogs, const ProgramPaths& paths,
                               const DataLoggerState& state);

} // namespace kor57
