#include "platform/logging.h"

namespace kor57 {

// Warnings only unless switched on: a normal run writes nothing of the diagnostic log.
Q_LOGGING_CATEGORY(lcLink, "kor57.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSimulator, "kor57.simulator", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSession, "kor57.session", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLive, "kor57.live", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRealtime, "kor57.realtime", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLogger, "kor57.logger", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLeq, "kor57.leq", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFiles, "kor57.files", QtWarningMsg)
Q_LOGGING_CATEGORY(lcGraph, "kor57.graph", QtWarningMsg)

void EnableVerboseLog() {
    QLoggingCategory::setFilterRules(QString::fromLatin1(VerboseLogRules));
}

} // namespace kor57
