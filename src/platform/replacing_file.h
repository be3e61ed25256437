#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace kor57 {

// A file that is written whole and takes the place of the file of its name only when every
// byte of it reached the disk. The bytes go to a temporary file beside the target, which is
// flushed, forced onto the disk and then renamed over the target; any failure on the way (a
// full disk among them) leaves an earlier file exactly as it was.
//
// A target that exists and is no regular file (a device such as /dev/null, a pipe) has no
// earlier contents to protect and must not be replaced by a file: it is written directly.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString& path);
    // A file that was not committed is given up.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when the file cannot be created; errorString() says why.
    bool open();
    // False once any write failed: what follows is not written, and commit() fails.
    bool write(QByteArrayView bytes);
    // Writes what is still buffered, forces it onto the disk and puts the file in place. False
    // (and the target untouched) when anything failed, now or before.
    bool commit();
    // Gives the new file up; the target stays as it was.
    void cancel();

    bool failed() const { return failed_; }
    // The system's own reason for the first failure ("No space left on device").
    QString errorString() const { return error_; }

private:
    bool fail(const QString& reason);

    QString path_;
    QSaveFile save_;
    QFile direct_;
    QFileDevice* device_ = nullptr;
    bool failed_ = false;
    QString error_;
    qint64 written_ = 0;        // bytes handed to the file so far
    qint64 writingStarted_ = 0; // the disk was asked to start on the bytes before this
};

// Writes all of bytes to device, trying again after a short write: a disk that fills up takes
// part of the bytes without a reason and refuses the rest with the system's reason ("No space
// left on device"). False with that reason in *reason when not all could be written.
bool WriteFully(QFileDevice& device, QByteArrayView bytes, QString* reason);
// Flushes the device's buffer in the same way.
bool FlushFully(QFileDevice& device, QString* reason);

// Writes bytes as the whole file at path through a ReplacingFile. Empty when they were
// written, the reason otherwise.
QString WriteWholeFile(const QString& path, QByteArrayView bytes);

} // namespace kor57
