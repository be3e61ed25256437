#include "platform/durable_file.h"

#include "platform/replacing_file.h"

#include <QFile>
#include <QFileInfo>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kor57 {

namespace {

// The system's reason for the last failed call, as text.
QString systemError() {
#ifdef Q_OS_WIN
    return QStringLiteral("the disk refused the data");
#else
    return QString::fromLocal8Bit(std::strerror(errno));
#endif
}

// Forces the file behind a descriptor onto the disk.
bool syncDescriptor(int fd) {
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
#endif
}

class QtDurableAppendFile final : public DurableAppendFile {
public:
    explicit QtDurableAppendFile(const QString& path) : file_(path) {}

    ~QtDurableAppendFile() override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        // A sync asked for is carried out before the thread ends and the file closes.
        if (syncer_.joinable()) {
            syncer_.join();
        }
    }

    bool open(QString* error) {
        // Unbuffered: every append goes to the operating system at once, so that a crash of
        // the program loses nothing that was appended.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            if (error != nullptr) {
                *error = file_.errorString();
            }
            return false;
        }
        fd_ = file_.handle();
        return true;
    }

    bool append(QByteArrayView bytes) override { return WriteFully(file_, bytes, &error_); }

    bool sync() override {
        if (!syncDescriptor(fd_)) {
            error_ = systemError();
            return false;
        }
        return true;
    }

    bool syncSoon() override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (syncFailed_) {
            error_ = syncError_;
            return false;
        }
        syncWanted_ = true;
        if (!syncer_.joinable()) {
            syncer_ = std::thread([this] { runSyncs(); });
        }
        lock.unlock();
        wake_.notify_one();
        return true;
    }

    QString errorString() const override { return error_; }

private:
    // The thread of the background syncs: one sync for every wish, however many came while
    // the last one ran.
    void runSyncs() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return syncWanted_ || stopping_; });
            if (syncWanted_) {
                syncWanted_ = false;
                lock.unlock();
                const bool synced = syncDescriptor(fd_);
                const QString error = synced ? QString() : systemError();
                lock.lock();
                if (!synced) {
                    syncFailed_ = true;
                    syncError_ = error;
                }
                continue;
            }
            return; // stopping, nothing left to sync
        }
    }

    QFile file_;
    int fd_ = -1;
    QString error_;
    // Shared with the sync thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool syncWanted_ = false;
    bool stopping_ = false;
    bool syncFailed_ = false;
    QString syncError_;
    std::thread syncer_;
};

} // namespace

std::unique_ptr<DurableAppendFile> CreateDurableAppendFile(const QString& path, QString* error) {
    auto file = std::make_unique<QtDurableAppendFile>(path);
    if (!file->open(error)) {
        return nullptr;
    }
    if (!file->sync()) {
        if (error != nullptr) {
            *error = file->errorString();
        }
        file.reset();
        QFile::remove(path);
        return nullptr;
    }
    // Some file systems cannot sync a folder; the file is still written and synced, so that
    // only a power cut in the first moments could lose its entry.
    (void)SyncFolderToDisk(QFileInfo(path).absolutePath());
    return file;
}

bool SyncFolderToDisk(const QString& folder) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return true; // NTFS keeps the folder entry with the file's own metadata
#else
    const QByteArray name = QFile::encodeName(folder);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    const bool synced = syncDescriptor(fd);
    ::close(fd);
    return synced;
#endif
}

} // namespace kor57
