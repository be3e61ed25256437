#include "leq/leq_log.h"

#include "platform/regular_file.h"
#include "platform/replacing_file.h"
#include "platform/text_formats.h"

#include <QDir>
#include <QFileInfo>

namespace kor57 {

bool LeqLog::open(const QString& path) {
    close();
    failed_ = false;
    error_.clear();
    path_ = path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Never through a symbolic link planted in the program's temp/ folder, and never into a
    // FIFO or a device, where the opening alone could block.
    return OpenRegularFileForWriting(file_, path, &error_);
}

void LeqLog::close() {
    if (file_.isOpen()) {
        file_.close();
    }
}

bool LeqLog::write(const QString& timeText, float level) {
    if (!file_.isOpen()) {
        return false;
    }
    QString line = timeText;
    line += u'\t';
    line += levelText(level);
    line += QStringLiteral("\r\n");
    // Each line reaches the disk at once, so the log is readable while the run goes on and
    // survives a run that never ends properly.
    const QByteArray bytes = line.toUtf8();
    if (!WriteFully(file_, bytes, &error_) || !FlushFully(file_, &error_)) {
        failed_ = true;
        file_.close();
        return false;
    }
    return true;
}

} // namespace kor57
