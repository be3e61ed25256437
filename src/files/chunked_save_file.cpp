/*
 * Connects a ReplacingFile to an OverlappedWriter: each full chunk the writer hands back is
 * written to the temporary file, and commit finishes the writer before the file replaces the
 * earlier one.
 */
#include "files/chunked_save_file.h"

#include "files/graph_text_writer.h"

namespace kor57 {

ChunkedSaveFile::ChunkedSaveFile(const QString& path)
    : path_(path), file_(path), writer_(
                                    [this](const char* data, std::size_t size) {
                                        return file_.write(QByteArrayView(data, qsizetype(size)));
                                    },
                                    std::size_t(ChunkBytes)) {}

bool ChunkedSaveFile::open() {
    if (!file_.open()) {
        error_ = GraphTextWriteError(path_, file_.errorString());
        return false;
    }
    return true;
}

void ChunkedSaveFile::append(QByteArrayView bytes) {
    writer_.append(bytes.data(), std::size_t(bytes.size()));
}

bool ChunkedSaveFile::commit() {
    // A failed finish skips the file's commit, and cancel drops the temporary file so the earlier
    // one stays.
    if (!writer_.finish() || !file_.commit()) {
        file_.cancel();
        error_ = GraphTextWriteError(path_, file_.errorString());
        return false;
    }
    return true;
}

} // namespace kor57
