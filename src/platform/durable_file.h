#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

namespace kor57 {

// A file that is only ever appended to and whose contents can be forced onto the disk, so that
// what was synced survives a crash of the program, of the system, or a power cut.
class DurableAppendFile {
public:
    // Waits for a sync still running in the background.
    virtual ~DurableAppendFile() = default;
    // Hands the bytes to the operating system: from then on they survive a crash of the
    // program, though not yet a power cut. False when they could not all be written.
    virtual bool append(QByteArrayView bytes) = 0;
    // Forces everything appended so far onto the disk (fsync) and waits for it. False when the
    // disk refused.
    virtual bool sync() = 0;
    // Forces everything appended so far onto the disk without waiting: the sync runs on a
    // thread of the file's own, so that a slow disk does not hold up the caller. False when an
    // earlier sync in the background failed (errorString() says why); then nothing is tried.
    virtual bool syncSoon() = 0;
    // What went wrong last, for a message.
    virtual QString errorString() const = 0;
};

// Creates a new, empty file at path (an existing file is never replaced: that is a failure),
// and forces its entry in the folder onto the disk, so that the file itself outlives a power
// cut. Nothing, with the reason in *error, when it cannot be created.
std::unique_ptr<DurableAppendFile> CreateDurableAppendFile(const QString& path,
                                                           QString* error = nullptr);

// Makes the durable files of a writer: CreateDurableAppendFile, or a test double.
using DurableFileFactory =
    std::function<std::unique_ptr<DurableAppendFile>(const QString& path, QString* error)>;

// Forces the entries of a folder (files created, renamed or removed in it) onto the disk.
// False when the folder cannot be opened or synced; on systems without the notion, true.
bool SyncFolderToDisk(const QString& folder);

} // namespace kor57
