#include "cli/output_path.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace kor57::cli {

QString OutputPathProblem(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return QStringLiteral("%1 is a folder").arg(QDir::toNativeSeparators(path));
    }
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) {
        return QStringLiteral("the folder %1 does not exist")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    }
    return {};
}

int FinishOutput(int status, std::FILE* out, std::FILE* err) {
    errno = 0;
    const bool flushed = std::fflush(out) == 0;
    const int error = errno;
    if (flushed && std::ferror(out) == 0) {
        return status;
    }
    // The output is incomplete: whatever the command did, what it printed did not arrive. The
    // reason is the system's when the last write was refused; one refused earlier left none.
    if (!flushed && error != 0) {
        std::fprintf(err, "kor57-cli: the output could not be written: %s\n", std::strerror(error));
    } else {
        std::fputs("kor57-cli: the output could not be written.\n", err);
    }
    return status == 0 ? 1 : status;
}

} // namespace kor57::cli
