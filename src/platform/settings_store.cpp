#include "platform/settings_store.h"

#include "platform/replacing_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace kor57 {

namespace {
constexpr int kDoubleBytes = 8;
constexpr double kLongestRate = 86400.0;
} // namespace

double readRealTimeRate(const SettingsStore& store) {
    const std::optional<QByteArray> bytes = store.readBinary(RealTimeRateName);
    if (!bytes || bytes->size() != kDoubleBytes) {
        return DefaultRealTimeRate;
    }
    const quint64 bits = qFromLittleEndian<quint64>(bytes->constData());
    double seconds = 0.0;
    std::memcpy(&seconds, &bits, sizeof seconds);
    // A damaged value must not reach the recording, which divides time by it.
    if (!std::isfinite(seconds) || seconds <= 0.0 || seconds > kLongestRate) {
        return DefaultRealTimeRate;
    }
    return seconds;
}

void writeRealTimeRate(SettingsStore& store, double seconds) {
    quint64 bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    QByteArray bytes(kDoubleBytes, '\0');
    qToLittleEndian(bits, bytes.data());
    (void)store.writeBinary(RealTimeRateName, bytes);
}

FileSettingsStore::FileSettingsStore(QString filePath) : filePath_(std::move(filePath)) {}

QString FileSettingsStore::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/KOR57/kor57.ini");
}

std::optional<QByteArray> FileSettingsStore::readBinary(const QString& name) const {
    if (!QFileInfo::exists(filePath_)) {
        return std::nullopt;
    }
    const QSettings settings(filePath_, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return std::nullopt;
    }
    const QVariant value = settings.value(name);
    if (value.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return value.toByteArray();
}

// QSettings writes its file through a temporary file that it renames over the old one, but does
// not notice when the last bytes never reached a full disk: the old settings would give way to
// an empty file. So the new settings are made in a scratch file beside the old one, read back
// from a copy of their bytes (QSettings keeps what it wrote in memory), and put in place only
// when every value is there.
bool FileSettingsStore::writeBinary(const QString& name, const QByteArray& bytes) {
    const QFileInfo target(filePath_);
    if (!QDir().mkpath(target.absolutePath())) {
        return false;
    }
    QMap<QString, QVariant> expected;
    if (target.exists()) {
        const QSettings current(filePath_, QSettings::IniFormat);
        if (current.status() != QSettings::NoError) {
            return false;
        }
        for (const QString& key : current.allKeys()) {
            expected.insert(key, current.value(key));
        }
    }
    expected.insert(name, bytes);

    const QString pattern = target.absoluteFilePath() + QStringLiteral(".XXXXXX");
    QTemporaryFile made(pattern);
    QTemporaryFile copy(pattern);
    if (!made.open() || !copy.open()) {
        return false;
    }
    made.close();
    {
        QSettings next(made.fileName(), QSettings::IniFormat);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            next.setValue(it.key(), it.value());
        }
        next.sync();
        if (next.status() != QSettings::NoError) {
            return false;
        }
    }
    QFile madeFile(made.fileName());
    if (!madeFile.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray content = madeFile.readAll();
    if (copy.write(content) != content.size() || !copy.flush()) {
        return false;
    }
    copy.close();
    {
        const QSettings written(copy.fileName(), QSettings::IniFormat);
        if (written.status() != QSettings::NoError || written.allKeys().size() != expected.size()) {
            return false;
        }
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            if (written.value(it.key()) != it.value()) {
                return false;
            }
        }
    }
    return WriteWholeFile(filePath_, content).isEmpty();
}

} // namespace kor57
