#pragma once

#include "files/date_forms.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace kor57::cli {

// "convert IN OUT": a graph file (.ghf), tab-separated (.txt) or comma-separated (.csv) text
// file of one data set to another of these formats, each chosen by its extension without
// regard to case. Text becomes a graph as "Output Tabular to graph" makes it from the list the
// file opens as; a graph becomes text as saving its graph writes it (every point, the second
// level for a two-level graph). OUT is replaced only when the new file is complete.
// Rows of a text file whose date, time or level cannot be read are reported (how many, the
// first line); without --skip-bad-rows nothing is written then. OUT may not be IN itself.
// Exit 0 when OUT was written; 1 with a message on err for an input that cannot be read (also
// one whose reading stopped early, that holds no data, or rows that cannot be read) or an
// output that cannot be written or is the input; 2 for wrong arguments, a file kind convert
// does not read or write among them.
struct ConvertOptions {
    bool skipBadRows = false;           // --skip-bad-rows: convert the rows that can be read
    std::optional<DateOrder> dateOrder; // --date-order DMY|MDY
};
int RunConvert(const QStringList& arguments, std::FILE* out, std::FILE* err);

// Every kind of file convert writes, by extension, for the messages that list them.
inline constexpr char ConvertOutputKinds[] =
    ".ghf, .txt or .csv (one data set), or .png, .svg or .pdf (a picture of a graph file)";
// A text file's dates are read in the locale's short date form, or in the form its first
// date is written in (said on err); options.dateOrder (--date-order DMY|MDY) says the order of
// day and month where the first date reads both ways, which without it exits 2.
int ConvertFile(const QString& input, const QString& output, std::FILE* err,
                ConvertOptions options = {});
// "DMY" or "MDY", in any case.
std::optional<DateOrder> ParseDateOrder(const QString& text);

} // namespace kor57::cli
