#include "station_engines/engine_servers.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Verified {
    int exitCode = -1;
    QString output;
};

// systemd-analyze verify of a unit text as the instance kor57-station@SN1234.service. The
// program the unit runs is not installed where the tests run: an executable that is stands in.
Verified verify(QString unit) {
    const QString analyze = kor57::test::FindServer("systemd-analyze");
    if (analyze.isEmpty()) {
        return {-1, kor57::test::MissingServerMessage("systemd-analyze")};
    }
    unit.replace("/usr/bin/kor57-cli", QCoreApplication::applicationFilePath());
    QTemporaryDir dir;
    const QString path = dir.filePath("kor57-station@SN1234.service");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {-1, "cannot write " + path};
    }
    file.write(unit.toUtf8());
    file.close();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(analyze, {"verify", path});
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return {-1, "systemd-analyze verify did not finish"};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll()).trimmed()};
}

QString shippedUnit() {
    QFile file(QStringLiteral(KOR57_SOURCE_DIR) + "/packaging/kor57-station@.service");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(StationUnit, PassesSystemdVerificationWithoutAWarning) {
    const QString unit = shippedUnit();
    ASSERT_FALSE(unit.isEmpty());
    // The program the package installs, on the meter the instance names.
    EXPECT_TRUE(unit.contains("\nExecStart=/usr/bin/kor57-cli station --device hid:%i "));
    const Verified result = verify(unit);
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(result.output.isEmpty()) << result.output.toStdString();
}

TEST(StationUnit, VerificationSeesAFaultyUnit) {
    // The check above proves nothing unless systemd-analyze speaks up about a unit like these.
    const QString unit = shippedUnit();
    const struct {
        const char* from;
        const char* to;
    } faults[] = {
        {"Restart=on-failure", "Restart=sometimes"},
        {"[Service]", "[Service]\nExecStartPre=relative-program"},
        {"ProtectHome=yes", "ProtectHome=yes\nProtectEverything=yes"},
    };
    for (const auto& fault : faults) {
        QString broken = unit;
        broken.replace(fault.from, fault.to);
        ASSERT_NE(broken, unit) << fault.from;
        const Verified result = verify(broken);
        EXPECT_TRUE(result.exitCode != 0 || !result.output.isEmpty()) << fault.to;
    }
}

} // namespace
