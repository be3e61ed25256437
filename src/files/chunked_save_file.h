#pragma once

#include "platform/replacing_file.h"

#include <QByteArrayView>
#include <QString>
#include <vector>

namespace kor57 {

// A text file written in chunks through a temporary file beside it: an earlier file of the
// same name is replaced only when commit() succeeds, so a failure never destroys it.
class ChunkedSaveFile {
public:
    // Bytes are collected into chunks of about this many before they are written.
    static constexpr qsizetype ChunkBytes = 64 * 1024;

    explicit ChunkedSaveFile(const QString& path);

    // False when the file cannot be created; error() then says why.
    bool open();
    // Room for `bytes` more bytes at the end of the chunk (the full chunk is written first when
    // they would not fit); fill it and pass the end of what was filled to filled().
    char* room(qsizetype bytes) {
        if (used_ + bytes > qsizetype(chunk_.size())) {
            makeRoom(bytes);
        }
        return chunk_.data() + used_;
    }
    void filled(const char* end) { used_ = end - chunk_.data(); }
    // Adds bytes to the chunk.
    void append(QByteArrayView bytes);
    // Writes the rest and replaces the file. False (and nothing replaced) when any write or the
    // replacing failed; error() then says why.
    bool commit();
    // True once a write failed: what follows is not written, and commit() fails.
    bool failed() const { return writeFailed_; }
    // "The file ... could not be written: <reason>." for the user.
    QString error() const { return error_; }

private:
    void flush();
    void makeRoom(qsizetype bytes);

    QString path_;
    ReplacingFile file_;
    std::vector<char> chunk_;
    qsizetype used_ = 0;
    bool writeFailed_ = false;
    QString error_;
};

} // namespace kor57
