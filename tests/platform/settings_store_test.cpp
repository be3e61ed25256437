/*
 * Tests the RealTimeRate setting, stored as the eight bytes of a little-endian double, through an
 * in-memory store and an INI-file store. Anything other than a byte array of exactly eight bytes,
 * and any value that is NaN, zero, negative or above 86400 seconds, reads as the default 0.2. A
 * failed write is tried once and then ignored, so the default stays.
 */
#include "platform/settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// memcpy copies the double's bit pattern into an integer, and qToLittleEndian then writes it
// lowest byte first on any host.
QByteArray littleEndianDouble(double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

TEST(RealTimeRate, ReadsEightBytesOfLittleEndianDouble) {
    MemorySettingsStore store;
    // The bytes are written out literally rather than through littleEndianDouble, so the byte
    // order is checked independently of the helper.
    store.values.insert("RealTimeRate", QByteArray("\x00\x00\x00\x00\x00\x00\xf8\x3f", 8));
    EXPECT_DOUBLE_EQ(readRealTimeRate(store), 1.5);
}

TEST(RealTimeRate, AnythingButAUsableEightByteValueGivesTheDefault) {
    struct Case {
        const char* name;
        QVariant stored;
    };
    // The string and number rows show that only a byte array counts: a string of eight characters
    // or a stored double is refused.
    const Case cases[] = {
        {"absent", QVariant()},
        {"four bytes", QVariant(QByteArray("\x00\x00\xc0\x3f", 4))},
        {"nine bytes", QVariant(littleEndianDouble(1.5) + '\0')},
        {"a string", QVariant(QStringLiteral("1.5"))},
        {"a string of eight characters", QVariant(QStringLiteral("1.500000"))},
        {"a number", QVariant(1.5)},
        {"not a number", QVariant(littleEndianDouble(std::numeric_limits<double>::quiet_NaN()))},
        {"zero seconds", QVariant(littleEndianDouble(0.0))},
        {"negative", QVariant(littleEndianDouble(-1.0))},
        {"longer than a day", QVariant(littleEndianDouble(86401.0))},
    };
    for (const Case& c : cases) {
        MemorySettingsStore store;
        if (c.stored.isValid()) {
            store.values.insert("RealTimeRate", c.stored);
        }
        EXPECT_DOUBLE_EQ(readRealTimeRate(store), 0.2) << c.name;
    }
}

TEST(RealTimeRate, WritesTheSameEightBytes) {
    MemorySettingsStore store;
    writeRealTimeRate(store, 2.5);
    EXPECT_EQ(store.values.value("RealTimeRate").toByteArray(), littleEndianDouble(2.5));
    EXPECT_DOUBLE_EQ(readRealTimeRate(store), 2.5);
}

TEST(RealTimeRate, AFailedWriteIsIgnored) {
    MemorySettingsStore store;
    // failWrites makes the store refuse writes; writeCount shows the write was tried exactly once,
    // and the read then finds nothing.
    store.failWrites = true;
    writeRealTimeRate(store, 2.5);
    EXPECT_EQ(store.writeCount, 1);
    EXPECT_DOUBLE_EQ(readRealTimeRate(store), 0.2);
}

class SettingsFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The folders on this path do not exist until writeFile creates them.
    QString path() const { return dir.filePath("config/KOR57/kor57.ini"); }
    // ASSERT_TRUE in a void helper returns only from the helper, not from the test.
    void writeFile(const QByteArray& content) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath("config/KOR57")));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

TEST_F(SettingsFile, KeepsTheIntervalAcrossRuns) {
    {
        // The first store is destroyed before the second opens the same path, so the value must
        // have reached the file.
        FileSettingsStore store(path());
        EXPECT_DOUBLE_EQ(readRealTimeRate(store), 0.2); // no file yet
        writeRealTimeRate(store, 0.5);
    }
    FileSettingsStore again(path());
    EXPECT_DOUBLE_EQ(readRealTimeRate(again), 0.5);
    // readBinary returns the raw stored bytes, which must be the same eight bytes the in-memory
    // test checks.
    EXPECT_EQ(again.readBinary("RealTimeRate"), littleEndianDouble(0.5));
}

TEST_F(SettingsFile, ValuesOfAnotherTypeOrLengthReadAsAbsent) {
    for (const QByteArray& content : {QByteArray("[General]\nRealTimeRate=0.5\n"),
                                      QByteArray("[General]\nRealTimeRate=@ByteArray(abcd)\n"),
                                      QByteArray("[General]\nRealTimeRate=@ByteArray(abcdefghi)\n"),
                                      QByteArray("\x00\xff garbage [[[ = \n", 17), QByteArray()}) {
        writeFile(content);
        FileSettingsStore store(path());
        EXPECT_DOUBLE_EQ(readRealTimeRate(store), 0.2) << content.toStdString();
    }
}

TEST_F(SettingsFile, AnUnwritableFolderIsNoError) {
    // A file now stands at kor57.ini, so a path that uses it as a folder can never be created.
    writeFile("x");
    // The settings file stands where its folder should be.
    FileSettingsStore store(path() + "/inner/kor57.ini");
    // writeBinary reports the failure, but writeRealTimeRate must swallow it.
    EXPECT_FALSE(store.writeBinary("RealTimeRate", littleEndianDouble(0.5)));
    writeRealTimeRate(store, 0.5); // does not throw or crash
    EXPECT_DOUBLE_EQ(readRealTimeRate(store), 0.2);
}

} // namespace
} // namespace kor57
