#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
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

bool FileSettingsStore::writeBinary(const QString& name, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(filePath_).absolutePath())) {
        return false;
    }
    QSettings settings(filePath_, QSettings::IniFormat);
    settings.setValue(name, bytes);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace kor57
