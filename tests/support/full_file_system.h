#pragma once

// A small file system that the test fills up, to see how a writer meets a full disk: a 64 KiB
// tmpfs mounted in a temporary folder (root only), and a device node that acts as /dev/full
// (every write fails with "No space left on device") for writers that take any path.
//
//   FullFileSystem disk;
//   if (!disk.mount()) GTEST_SKIP() << disk.skipReason();
//   disk.plant("old.REC", bytes);    // the earlier file, while there is room
//   disk.fill();                     // no room is left
//   ... the writer writes disk.path("old.REC") and must fail; the file keeps its bytes ...

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

namespace kor57::test {

inline constexpr char NoSpaceText[] = "No space left on device";

class FullFileSystem {
public:
    FullFileSystem() = default;
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;
    ~FullFileSystem() {
#ifdef Q_OS_LINUX
        if (mounted_) {
            ::umount2(QFile::encodeName(root()).constData(), MNT_DETACH);
        }
#endif
    }

    // Mounts the small file system; false with skipReason() when it cannot be had here.
    bool mount() {
#ifdef Q_OS_LINUX
        if (::geteuid() != 0) {
            reason_ = "mounting a small file system needs the superuser";
            return false;
        }
        if (!folder_.isValid()) {
            reason_ = "no temporary folder";
            return false;
        }
        if (::mount("tmpfs", QFile::encodeName(root()).constData(), "tmpfs", 0,
                    "size=64k,mode=0755") != 0) {
            reason_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
            return false;
        }
        mounted_ = true;
        return true;
#else
        reason_ = "small file systems are mounted on Linux only";
        return false;
#endif
    }
    const std::string& skipReason() const {
        return reason_;
    }

    QString root() const {
        return folder_.path();
    }
    QString path(const QString& name) const {
        return root() + '/' + name;
    }

    // Writes a file while there is room.
    bool plant(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    }

    // Takes every free block but pagesLeft pages of 4 KiB: from then on no more can be written.
    void fill(int pagesLeft = 0) const {
        QFile filler(path(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return;
        }
        const QByteArray block(4096, '\0');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write(block.left(1)) == 1) {
        }
        if (pagesLeft > 0) {
            filler.resize(filler.size() - qint64(pagesLeft) * block.size());
        }
    }

    // The names in the folder (sorted; hidden ones too), to see that nothing was left behind.
    QStringList names(const QString& folder = QString()) const {
        return QDir(folder.isEmpty() ? root() : path(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    // The bytes of a file; empty when it cannot be read.
    QByteArray bytes(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    std::string reason_;
};

// A device node like /dev/full (writes fail with "No space left on device") in a temporary
// folder, for writers that take a path: a writer that wrongly renames over its target replaces
// this node, not the system's.
class FullDevice {
public:
    FullDevice() {
#ifdef Q_OS_LINUX
        if (!folder_.isValid()) {
            reason_ = "no temporary folder";
        } else if (::mknod(QFile::encodeName(path()).constData(), S_IFCHR | 0666, makedev(1, 7)) !=
                   0) {
            reason_ = std::string("no device node can be made here: ") + std::strerror(errno);
        }
#else
        reason_ = "device nodes are made on Linux only";
#endif
    }
    bool usable() const {
        return reason_.empty();
    }
    const std::string& skipReason() const {
        return reason_;
    }
    QString path() const {
        return folder_.path() + QStringLiteral("/full");
    }
    // Still the device: no file took its place.
    bool stillDevice() const {
#ifdef Q_OS_LINUX
        struct stat st {};
        return ::stat(QFile::encodeName(path()).constData(), &st) == 0 && S_ISCHR(st.st_mode);
#else
        return false;
#endif
    }
    // Nothing but the device in its folder.
    QStringList names() const {
        return QDir(folder_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir folder_;
    std::string reason_;
};

} // namespace kor57::test
