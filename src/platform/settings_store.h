#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

namespace kor57 {

// The program's persisted values. A value is read back only when it was stored as raw bytes;
// a value of another type (a text, a number) reads as absent.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The bytes stored under the name, or nothing when there is no such value, it is of
    // another type, or the store cannot be read.
    virtual std::optional<QByteArray> readBinary(const QString& name) const = 0;
    // Stores the bytes under the name; false when the store cannot be written.
    virtual bool writeBinary(const QString& name, const QByteArray& bytes) = 0;
};

// The real-time sampling interval in seconds, as used until a stored one is read.
constexpr double DefaultRealTimeRate = 0.2;
inline const QString RealTimeRateName = QStringLiteral("RealTimeRate");

// The stored real-time interval: exactly 8 bytes holding a little-endian IEEE-754 double.
// Anything else (no value, another type or length, or an interval that is not a positive
// number of seconds up to a day) gives DefaultRealTimeRate.
double readRealTimeRate(const SettingsStore& store);
// Stores the interval as those 8 bytes. A failure is ignored, as the interval only saves the
// user choosing it again.
void writeRealTimeRate(SettingsStore& store, double seconds);

// The settings file in the user's configuration folder: an INI file whose binary values are
// written as @ByteArray(...).
class FileSettingsStore final : public SettingsStore {
public:
    explicit FileSettingsStore(QString filePath);
    // <configuration folder>/KOR57/kor57.ini
    static QString defaultFilePath();

    std::optional<QByteArray> readBinary(const QString& name) const override;
    bool writeBinary(const QString& name, const QByteArray& bytes) override;
    const QString& filePath() const { return filePath_; }

private:
    QString filePath_;
};

// Settings held in memory, for tests: values of any type can be planted, and writing can be
// made to fail.
class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<QByteArray> readBinary(const QString& name) const override {
        const auto it = values.constFind(name);
        if (it == values.constEnd() || it->typeId() != QMetaType::QByteArray) {
            return std::nullopt;
        }
        return it->toByteArray();
    }
    bool writeBinary(const QString& name, const QByteArray& bytes) override {
        ++writeCount;
        if (failWrites) {
            return false;
        }
        values.insert(name, QVariant(bytes));
        return true;
    }

    QHash<QString, QVariant> values;
    bool failWrites = false;
    int writeCount = 0;
};

} // namespace kor57
