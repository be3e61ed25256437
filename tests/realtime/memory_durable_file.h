#pragma once

// A durable file in memory for the journal's tests: it keeps what was appended and what was
// synced, counts the calls, and fails when told to, as a full or failing disk would.
#include "platform/durable_file.h"

#include <QByteArray>

namespace kor57::test {

// What the file holds and how it was used. Syncs in the background are carried out at once.
struct MemoryFileLog {
    QByteArray written;
    QByteArray synced;
    int appends = 0;
    int syncs = 0;
    bool failCreate = false;
    int failAppendAt = -1; // the n-th append (from 1) fails
    int failSyncAt = -1;   // the n-th sync (from 1) fails
};

class MemoryDurableFile final : public DurableAppendFile {
public:
    explicit MemoryDurableFile(MemoryFileLog& log) : log_(log) {}
    bool append(QByteArrayView bytes) override {
        if (++log_.appends == log_.failAppendAt) {
            log_.written += bytes.first(bytes.size() / 2).toByteArray(); // torn by a full disk
            return false;
        }
        log_.written += bytes.toByteArray();
        return true;
    }
    bool sync() override {
        if (++log_.syncs == log_.failSyncAt) {
            return false;
        }
        log_.synced = log_.written;
        return true;
    }
    bool syncSoon() override { return sync(); }
    QString errorString() const override { return QStringLiteral("No space left on device"); }

private:
    MemoryFileLog& log_;
};

inline DurableFileFactory memoryFiles(MemoryFileLog& log) {
    return [&log](const QString&, QString* error) -> std::unique_ptr<DurableAppendFile> {
        if (log.failCreate) {
            *error = QStringLiteral("Permission denied");
            return nullptr;
        }
        return std::make_unique<MemoryDurableFile>(log);
    };
}

} // namespace kor57::test
