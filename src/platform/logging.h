#pragma once

#include <QLoggingCategory>

// The diagnostic log: one category per subsystem, named kor57.SUBSYSTEM. Debug and info lines
// are off unless --verbose asks for them (EnableVerboseLog) or QT_LOGGING_RULES switches a
// category on, for example QT_LOGGING_RULES="kor57.link.debug=true"; warnings always show. Every
// line goes to standard error, never to standard output, which carries the commands' data.

namespace kor57 {

Q_DECLARE_LOGGING_CATEGORY(lcLink)      // kor57.link: every exchange with the meter
Q_DECLARE_LOGGING_CATEGORY(lcSimulator) // kor57.simulator: the simulated meter
Q_DECLARE_LOGGING_CATEGORY(lcSession)   // kor57.session: the meter session and its devices
Q_DECLARE_LOGGING_CATEGORY(lcLive)      // kor57.live: the connection and the live reading
Q_DECLARE_LOGGING_CATEGORY(lcRealtime)  // kor57.realtime: the real-time recording
Q_DECLARE_LOGGING_CATEGORY(lcLogger)    // kor57.logger: the data logger's download and set-up
Q_DECLARE_LOGGING_CATEGORY(lcLeq)       // kor57.leq: the LEQ measurement
Q_DECLARE_LOGGING_CATEGORY(lcFiles)     // kor57.files: reading and writing files
Q_DECLARE_LOGGING_CATEGORY(lcGraph)     // kor57.graph: the graphs

// The filter rules --verbose sets: every kor57 category down to debug. QT_LOGGING_RULES, when
// set, still has the last word.
inline constexpr char VerboseLogRules[] = "kor57.*.debug=true\nkor57.*.info=true";

// Switches every kor57 category on down to debug, for a run whose log a user can send.
void EnableVerboseLog();

} // namespace kor57
