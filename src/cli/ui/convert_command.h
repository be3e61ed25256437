#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace kor57::cli {

// "convert IN.ghf OUT.png|OUT.svg|OUT.pdf [--size WxH]": the graph file's chart as a picture,
// drawn as a graph window shows it (default 1024 x 600 pixels). The chart is drawn by the
// window library, so this command runs with a QApplication (convertMain makes one).

constexpr QSize DefaultPictureSize{1024, 600};

// Writes the picture; 0 when written, 1 when the graph file cannot be read or the picture not
// written (the message on err; an existing OUT stays as it was).
int convertGraphFile(const QString& in, const QString& out, QSize size, std::FILE* err);

// The whole command with a QApplication running: parses, converts, returns the exit status
// (2 for wrong arguments).
int runConvertPicture(const QStringList& arguments, std::FILE* out, std::FILE* err);

// kor57-cli's main for the convert command. It draws without a screen: unless QT_QPA_PLATFORM
// names a platform, the offscreen platform is used, so no display is needed or touched.
int convertMain(int argc, char** argv);

} // namespace kor57::cli
