#include "leq/leq_log.h"

#include "platform/regular_file.h"
#include "platform/text_formats.h"

#include <QDir>
#include <QFileInfo>

namespace kor57 {

bool LeqLog::open(const QString& path) {
    close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Never through a symbolic link planted in the program's temp/ folder, and never into a
    // FIFO or a device, where the opening alone could block.
    return OpenRegularFileForWriting(file_, path, nullptr);
}

void LeqLog::close() {
    if (file_.isOpen()) {
        file_.close();
    }
}

void LeqLog::write(const QString& timeText, float level) {
    if (!file_.isOpen()) {
        return;
    }
    QString line = timeText;
    line += u'\t';
    line += levelText(level);
    line += QStringLiteral("\r\n");
    // Each line reaches the disk at once, so the log is readable while the run goes on and
    // survives a run that never ends properly.
    file_.write(line.toUtf8());
    file_.flush();
}

} // namespace kor57
