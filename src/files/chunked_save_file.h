#pragma once

#include "platform/overlapped_writer.h"
#include "platform/replacing_file.h"

#include <QByteArrayView>
#include <QString>

namespace kor57 {

// A text file written in chunks through a temporary file beside it: an earlier file of the
// same name is replaced only when commit() succeeds, so a failure never destroys it. The chunks
// are written on a thread of their own while the next ones are filled.
class ChunkedSaveFile {
public:
    // Bytes are collected into chunks of about this many before they are written.
    static constexpr qsizetype ChunkBytes = 256 * 1024;

    explicit ChunkedSaveFile(const QString& path);

    // False when the file cannot be created; error() then says why.
    bool open();
    // Room for `bytes` more bytes at the end of the chunk (the full chunk is written first when
    // they would not fit); fill it and pass the end of what was filled to filled().
    char* room(qsizetype bytes) { return writer_.room(std::size_t(bytes)); }
    void filled(const char* end) { writer_.filled(end); }
    // Adds bytes to the chunk.
    void append(QByteArrayView bytes);
    // Writes the rest and replaces the file. False (and nothing replaced) when any write or the
    // replacing failed; error() then says why.
    bool commit();
    // True once a write failed: what follows is not written, and commit() fails. The maker of
    // the lines checks it now and then and stops.
    bool failed() const { return writer_.failed(); }
    // "The file ... could not be written: <reason>." for the user.
    QString error() const { return error_; }

private:
    QString path_;
    ReplacingFile file_;
    // After file_: it is given up only after the writer's thread ended.
    OverlappedWriter writer_;
    QString error_;
};

} // namespace kor57
