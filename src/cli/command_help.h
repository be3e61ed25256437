#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace kor57::cli {

// The help of kor57-cli: the whole usage, and each command's part of it.

// Every command with its options and what it does, then the device options.
QString UsageText();

// The help of one command: its usage lines and what it does, with the device options where it
// takes them. Nothing for a name that is no command.
std::optional<QString> CommandHelp(const QString& command);

// Answers the requests for help, before any command runs:
//   (nothing)                       the usage on err, exit 2
//   help | --help | -h              the usage on out, exit 0
//   help COMMAND, COMMAND --help    that command's help on out, exit 0
//   help NAME for no command        one line on err, exit 2
// Nothing when the arguments ask for no help: the command is to run.
std::optional<int> AnswerHelp(const QStringList& arguments, std::FILE* out, std::FILE* err);

// A command that does not exist: one line on err that names it and points to --help. Returns
// the exit status, 2.
int UnknownCommand(const QString& command, std::FILE* err);

} // namespace kor57::cli
