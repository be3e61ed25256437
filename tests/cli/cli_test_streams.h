#pragma once

// What the command-line tests share: the standard streams a command writes to, caught in
// temporary files, and the bytes of a file the command wrote.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>

namespace kor57::test {

// Everything written to a temporary stream, as text.
inline QString readAll(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return QString::fromUtf8(bytes);
}

// A file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Standard output and standard error of one command.
struct Streams {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Streams() = default;
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;
    ~Streams() {
        std::fclose(out);
        std::fclose(err);
    }
};

} // namespace kor57::test
