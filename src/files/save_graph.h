#pragma once

#include <QLocale>
#include <QString>

namespace kor57 {

// Saving the graph of a graph window: the file dialog's filter and what the chosen name's
// extension makes of the file.

// The format a graph is saved in, decided by the file name's extension without regard to
// case, never by the filter the user picked.
enum class GraphFileKind {
    GraphFile, // .ghf: the chart's whole stored state
    TabText,   // .txt: tab-separated lines
    CommaText, // .csv: comma-separated lines
    Unknown,   // anything else: nothing is written
};

GraphFileKind GraphFileKindFor(const QString& path);

// The save and open dialogs' filter, in file-dialog form ("Name (patterns);;..."). Where the
// locale's decimal separator is a comma the comma-separated format is not offered.
QString GraphFileFilter(const QLocale& locale = QLocale());

// The extension a file dialog's filter entry stands for: the first pattern in its last
// brackets without "*.", "CSV" for "EXCEL file format(*.CSV,seperated by comma) (*.CSV *.csv)".
// Empty when the entry names no extension (none, "*", "*.*").
QString FilterExtension(const QString& filterEntry);

// A name typed without any extension gets the extension of the filter entry the user chose in
// the save dialog, or `fallback` (without the dot) when there is none; other names are kept, so
// that a typed extension always decides the format.
QString WithChosenExtension(const QString& path, const QString& chosenFilter,
                            const QString& fallback);

// A name typed without any extension gets the chosen filter's extension, or the default one,
// ".GHF"; other names are kept.
QString WithDefaultGraphExtension(const QString& path, const QString& chosenFilter = {});

// The question before replacing a file the save dialog did not ask about.
QString ReplaceExistingFileQuestion(const QString& path);

// The message for a name whose extension names no graph format.
QString UnknownGraphExtensionMessage(const QString& path);

} // namespace kor57
