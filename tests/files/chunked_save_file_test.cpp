#include "files/chunked_save_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<missing>";
    }
    return file.readAll();
}

// Numbered lines of many lengths, several chunks in all.
QByteArray manyChunksOfLines() {
    QByteArray bytes;
    for (int i = 0; bytes.size() < 5 * ChunkedSaveFile::ChunkBytes + 123; ++i) {
        bytes += QByteArray::number(i) + '\t' + QByteArray(i % 61, char('a' + i % 26)) + "\r\n";
    }
    return bytes;
}

class ChunkedSaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile earlier(path());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier file\r\n");
    }
    QString path() const { return dir_.filePath("out.txt"); }
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files); }
    QTemporaryDir dir_;
};

TEST_F(ChunkedSaveFileTest, AFileOfManyChunksHasEveryByteInOrder) {
    const QByteArray bytes = manyChunksOfLines();
    ChunkedSaveFile file(path());
    ASSERT_TRUE(file.open());
    // Through room() and filled() a line at a time, and through append() in pieces of any size.
    qsizetype at = 0;
    for (qsizetype piece = 1; at < bytes.size(); piece = piece * 3 % 7919 + 1) {
        const qsizetype size = std::min(piece, bytes.size() - at);
        if (piece % 2 == 0) {
            char* to = file.room(size);
            std::memcpy(to, bytes.constData() + at, size_t(size));
            file.filled(to + size);
        } else {
            file.append(QByteArrayView(bytes).sliced(at, size));
        }
        at += size;
    }
    EXPECT_EQ(readAll(path()), "the earlier file\r\n"); // not before commit()
    ASSERT_TRUE(file.commit()) << file.error().toStdString();
    EXPECT_FALSE(file.failed());
    EXPECT_EQ(readAll(path()), bytes);
    EXPECT_EQ(files(), QStringList{"out.txt"});
}

// A save given up (a graph file that could not be read to its end) leaves the earlier file and
// no temporary one, however many chunks were written or waiting.
TEST_F(ChunkedSaveFileTest, ASaveGivenUpLeavesTheEarlierFileAndNoOther) {
    const QByteArray bytes = manyChunksOfLines();
    for (const QString& name : {QStringLiteral("out.txt"), QStringLiteral("new.txt")}) {
        SCOPED_TRACE(name.toStdString());
        {
            ChunkedSaveFile file(dir_.filePath(name));
            ASSERT_TRUE(file.open());
            file.append(bytes);
            file.append(bytes.first(1000));
        }
        EXPECT_EQ(readAll(path()), "the earlier file\r\n");
        EXPECT_EQ(files(), QStringList{"out.txt"});
    }
}

} // namespace
} // namespace kor57
