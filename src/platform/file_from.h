#pragma once

#include <QFileDevice>
#include <QIODevice>

namespace kor57 {

// Reading an open file by position, apart from whoever reads it through its own offset: a second
// reader of the same open file, on another thread.
class FileFrom : public QIODevice {
public:
    // Reads `file` from `from` on. The file must stay open while this reads.
    FileFrom(const QFileDevice& file, qint64 from);
    bool isSequential() const override { return true; }

    // Up to `size` bytes of the file at `at`, leaving its offset as it was: the number read (0 at
    // its end), or -1 when it could not be read (or this system cannot read by position).
    static qint64 ReadAt(const QFileDevice& file, char* into, qint64 size, qint64 at);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    const QFileDevice& file_;
    qint64 at_;
};

} // namespace kor57
