#include "files/chunked_save_file.h"

#include "files/graph_text_writer.h"

#include <cstring>

namespace kor57 {

ChunkedSaveFile::ChunkedSaveFile(const QString& path)
    : path_(path), file_(path), chunk_(size_t(ChunkBytes)) {}

bool ChunkedSaveFile::open() {
    if (!file_.open()) {
        error_ = GraphTextWriteError(path_, file_.errorString());
        return false;
    }
    return true;
}

void ChunkedSaveFile::flush() {
    if (used_ > 0 && !writeFailed_) {
        writeFailed_ = !file_.write(QByteArrayView(chunk_.data(), used_));
    }
    used_ = 0;
}

void ChunkedSaveFile::makeRoom(qsizetype bytes) {
    flush();
    if (bytes > qsizetype(chunk_.size())) {
        chunk_.resize(size_t(bytes));
    }
}

void ChunkedSaveFile::append(QByteArrayView bytes) {
    char* at = room(bytes.size());
    if (!bytes.isEmpty()) {
        std::memcpy(at, bytes.data(), size_t(bytes.size()));
    }
    filled(at + bytes.size());
}

bool ChunkedSaveFile::commit() {
    flush();
    if (writeFailed_ || !file_.commit()) {
        file_.cancel();
        error_ = GraphTextWriteError(path_, file_.errorString());
        return false;
    }
    return true;
}

} // namespace kor57
