/*
 * A read-only, sequential QIODevice that reads another open file's descriptor with pread from its
 * own position, leaving that file's offset untouched.
 */
#include "platform/file_from.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <unistd.h>
#endif

namespace kor57 {

FileFrom::FileFrom(const QFileDevice& file, qint64 from) : file_(file), at_(from) {
    // Unbuffered, so each read goes straight to ReadAt at the current position.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 FileFrom::ReadAt(const QFileDevice& file, char* into, qint64 size, qint64 at) {
#ifdef Q_OS_WIN
    Q_UNUSED(file);
    Q_UNUSED(into);
    Q_UNUSED(size);
    Q_UNUSED(at);
    // Reading by position is not done here, so every read fails.
    return -1;
#else
    const int handle = file.handle();
    if (handle < 0 || size < 0 || at < 0) {
        return -1;
    }
    for (;;) {
        const ssize_t n = ::pread(handle, into, size_t(size), off_t(at));
        // Retries only when a signal interrupted the call.
        if (n >= 0 || errno != EINTR) {
            return qint64(n);
        }
    }
#endif
}

qint64 FileFrom::readData(char* data, qint64 maxSize) {
    const qint64 n = ReadAt(file_, data, maxSize, at_);
    if (n < 0) {
#ifdef Q_OS_WIN
        setErrorString(QStringLiteral("the file could not be read"));
#else
        setErrorString(qt_error_string(errno));
#endif
        return -1;
    }
    // Moves the position past what was read, so reads continue in sequence.
    at_ += n;
    return n;
}

qint64 FileFrom::writeData(const char* /*data*/, qint64 /*maxSize*/) {
    // Writing is refused.
    return -1;
}

} // namespace kor57
