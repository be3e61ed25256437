/*
 * Checks what kind of file is at a path before using it. On POSIX systems the path is opened with
 * O_NONBLOCK so that a FIFO cannot hold up open(). fstat() on that descriptor then decides, and
 * blocking is switched back on. The descriptor is handed to a QFile that closes it. On Windows the
 * checks use QFileInfo on the path before QFile opens it. Each failure closes any descriptor it
 * opened and reports a reason.
 */
#include "platform/regular_file.h"

#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kor57 {

namespace {

// Always returns false, so a failing path can end with return setReason(...). A null reason
// pointer is allowed.
bool setReason(QString* reason, const QString& text) {
    if (reason != nullptr) {
        *reason = text;
    }
    return false;
}

QString folderReason() {
    return QStringLiteral("it is a folder");
}

QString notRegularReason() {
    return QStringLiteral("it is not a regular file");
}

QString linkReason() {
    return QStringLiteral("it is a symbolic link, which is not followed here");
}

#ifndef Q_OS_WIN

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// O_CLOEXEC keeps the descriptor out of child processes. open() is retried when a signal
// interrupts it.
int openDescriptor(const QByteArray& name, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Checks that the descriptor is a regular file and makes it blocking again; closes it and
// gives false with the reason otherwise.
bool keepRegular(int fd, QString* reason) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return setReason(reason, systemReason(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return setReason(reason, S_ISDIR(info.st_mode) ? folderReason() : notRegularReason());
    }
    // Clears only O_NONBLOCK. A failing F_GETFL leaves the flags as they were and is not treated
    // as an error.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return true;
}

bool adopt(QFile& file, const QString& path, int fd, QIODevice::OpenMode mode, QString* reason) {
    file.setFileName(path);
    // With AutoCloseHandle the QFile closes the descriptor after a successful open. When the open
    // fails, the descriptor is closed here instead.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return setReason(reason, file.errorString());
    }
    return true;
}

#endif

} // namespace

QString NotARegularFileReason(const QString& path) {
    const QFileInfo info(path);
    // A missing path also gives an empty reason.
    if (!info.exists() || info.isFile()) {
        return {};
    }
    return info.isDir() ? folderReason() : notRegularReason();
}

bool OpenRegularFileForReading(QFile& file, const QString& path, QString* reason,
                               SymbolicLinks links) {
#ifdef Q_OS_WIN
    if (links == SymbolicLinks::Refuse && QFileInfo(path).isSymLink()) {
        return setReason(reason, linkReason());
    }
    if (const QString why = NotARegularFileReason(path); !why.isEmpty()) {
        return setReason(reason, why);
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return setReason(reason, file.errorString());
    }
    return true;
#else
    const QByteArray name = QFile::encodeName(path);
    // Without blocking: opening a FIFO for reading would wait for a writer.
    const int fd =
        openDescriptor(name, O_RDONLY | (links == SymbolicLinks::Refuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        const int error = errno;
        // With O_NOFOLLOW, a link at the path makes open() fail with ELOOP. This is reported as
        // the link reason only when links are refused. Otherwise ELOOP keeps the system's own
        // reason.
        if (links == SymbolicLinks::Refuse && error == ELOOP) {
            return setReason(reason, linkReason());
        }
        return setReason(reason, error == EISDIR ? folderReason() : systemReason(error));
    }
    return keepRegular(fd, reason) && adopt(file, path, fd, QIODevice::ReadOnly, reason);
#endif
}

bool OpenRegularFileForWriting(QFile& file, const QString& path, QString* reason) {
#ifdef Q_OS_WIN
    if (QFileInfo(path).isSymLink()) {
        return setReason(reason, linkReason());
    }
    if (const QString why = NotARegularFileReason(path); !why.isEmpty()) {
        return setReason(reason, why);
    }
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return setReason(reason, file.errorString());
    }
    return true;
#else
    const QByteArray name = QFile::encodeName(path);
    // Emptied only once it is known to be a regular file.
    const int fd = openDescriptor(name, O_WRONLY | O_CREAT | O_NOFOLLOW, 0666);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) {
            return setReason(reason, linkReason());
        }
        if (error == ENXIO) { // a FIFO nobody reads, or a device without its driver
            return setReason(reason, notRegularReason());
        }
        return setReason(reason, error == EISDIR ? folderReason() : systemReason(error));
    }
    // A character device (/dev/null, a terminal, a full device) opens without waiting and has
    // no contents to protect: it is written as it is. A FIFO, a socket or a folder is refused.
    if (struct stat info{}; ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode)) {
        // Only O_NONBLOCK is cleared here, because keepRegular() would refuse a device.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) {
            (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
        return adopt(file, path, fd, QIODevice::WriteOnly, reason);
    }
    // keepRegular() has already closed the descriptor when it refuses it.
    if (!keepRegular(fd, reason)) {
        return false;
    }
    // Retried on EINTR. A failure closes the descriptor, since no QFile owns it yet.
    int truncated = 0;
    do {
        truncated = ::ftruncate(fd, 0);
    } while (truncated != 0 && errno == EINTR);
    if (truncated != 0) {
        const int error = errno;
        ::close(fd);
        return setReason(reason, systemReason(error));
    }
    return adopt(file, path, fd, QIODevice::WriteOnly, reason);
#endif
}

} // namespace kor57
