#include "platform/durable_file.h"

#include <QFile>
#include <QFileInfo>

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

    bool open(QString* error) {
        // Unbuffered: every append goes to the operating system at once, so that a crash of
        // the program loses nothing that was appended.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            if (error != nullptr) {
                *error = file_.errorString();
            }
            return false;
        }
        return true;
    }

    bool append(QByteArrayView bytes) override {
        const qint64 written = file_.write(bytes.data(), bytes.size());
        if (written != bytes.size()) {
            error_ = file_.errorString();
            return false;
        }
        return true;
    }

    bool sync() override {
        if (!syncDescriptor(file_.handle())) {
            error_ = systemError();
            return false;
        }
        return true;
    }

    QString errorString() const override { return error_; }

private:
    QFile file_;
    QString error_;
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
