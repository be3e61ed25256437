#include "platform/replacing_file.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace kor57 {

namespace {

// Forces the file behind a descriptor onto the disk; empty, or the system's reason. A file
// system that cannot sync (it keeps nothing across a power cut anyway) is no failure.
QString syncToDisk(int fd) {
#ifdef Q_OS_WIN
    if (_commit(fd) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return {};
#else
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS) {
        return {};
    }
    return QString::fromLocal8Bit(std::strerror(errno));
#endif
}

// A target that is there and is no regular file (a device, a pipe): written in place.
bool writtenInPlace(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isFile() && !info.isDir();
}

} // namespace

ReplacingFile::ReplacingFile(const QString& path) : path_(path), save_(path), direct_(path) {}

ReplacingFile::~ReplacingFile() {
    cancel();
}

bool ReplacingFile::open() {
    written_ = 0;
    writingStarted_ = 0;
    if (writtenInPlace(path_)) {
        device_ = &direct_;
    } else {
        device_ = &save_;
    }
    if (!device_->open(QIODevice::WriteOnly)) {
        const QString reason = device_->errorString();
        device_ = nullptr;
        return fail(reason);
    }
    return true;
}

bool ReplacingFile::write(QByteArrayView bytes) {
    if (failed_ || device_ == nullptr) {
        return false;
    }
    if (bytes.isEmpty()) {
        return true;
    }
    QString reason;
    if (!WriteFully(*device_, bytes, &reason)) {
        return fail(reason);
    }
    written_ += bytes.size();
#ifdef Q_OS_LINUX
    // The disk starts on what was written while the rest is made, instead of on all of it when
    // the file is committed: a long file is in place sooner. Only a hint; the sync at the end
    // still says whether every byte arrived.
    constexpr qint64 kStartWritingEvery = 16 * 1024 * 1024;
    if (device_ == &save_ && written_ - writingStarted_ >= kStartWritingEvery) {
        ::sync_file_range(save_.handle(), writingStarted_, written_ - writingStarted_,
                          SYNC_FILE_RANGE_WRITE);
        writingStarted_ = written_;
    }
#endif
    return true;
}

bool ReplacingFile::commit() {
    if (device_ == nullptr || failed_) {
        cancel();
        return false;
    }
    // The last buffered bytes are written only now; a full disk shows here for a small file.
    if (QString reason; !FlushFully(*device_, &reason)) {
        fail(reason);
        cancel();
        return false;
    }
    if (device_ == &direct_) {
        direct_.close();
        device_ = nullptr;
        if (direct_.error() != QFileDevice::NoError) {
            return fail(direct_.errorString());
        }
        return true;
    }
    if (const QString reason = syncToDisk(save_.handle()); !reason.isEmpty()) {
        fail(reason);
        cancel();
        return false;
    }
    const bool committed = save_.commit();
    device_ = nullptr;
    if (!committed) {
        return fail(save_.errorString());
    }
    return true;
}

void ReplacingFile::cancel() {
    if (device_ == &save_) {
        save_.cancelWriting();
    } else if (device_ == &direct_) {
        direct_.close();
    }
    device_ = nullptr;
}

bool ReplacingFile::fail(const QString& reason) {
    if (!failed_) {
        failed_ = true;
        // A device that lost its reason says "Unknown error", which tells the user nothing.
        error_ = reason.isEmpty() || reason == QLatin1String("Unknown error")
                     ? QStringLiteral("the data could not be written")
                     : reason;
    }
    return false;
}

bool WriteFully(QFileDevice& device, QByteArrayView bytes, QString* reason) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = device.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            if (reason != nullptr) {
                *reason = device.errorString();
            }
            return false;
        }
        done += qsizetype(written);
    }
    return true;
}

bool FlushFully(QFileDevice& device, QString* reason) {
    for (;;) {
        const qint64 waiting = device.bytesToWrite();
        if (device.flush()) {
            return true;
        }
        // A flush that wrote nothing more has met the system's refusal, and its reason.
        if (device.bytesToWrite() >= waiting) {
            if (reason != nullptr) {
                *reason = device.errorString();
            }
            return false;
        }
    }
}

QString WriteWholeFile(const QString& path, QByteArrayView bytes) {
    ReplacingFile file(path);
    if (!file.open() || !file.write(bytes) || !file.commit()) {
        return file.errorString();
    }
    return {};
}

} // namespace kor57
