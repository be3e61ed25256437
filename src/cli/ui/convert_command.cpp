/*
 * Turns a graph file into a picture from the command line. convertMain selects the offscreen
 * platform when none is set, starts a QApplication, drops the program and command words, and
 * passes the rest to runConvertPicture. runConvertPicture parses --size and the two file names,
 * then calls convertGraphFile. convertGraphFile checks the output extension and the input kind
 * before anything is read, loads the chart into a ChartView of the picture's size, rebuilds its
 * image and writes it. Exit status 2 means wrong arguments, and 1 means a read or write failure.
 */
#include "cli/ui/convert_command.h"

#include "chart/graph_file.h"
#include "chart/ui/chart_picture.h"
#include "chart/ui/chart_view.h"
#include "cli/convert_command.h"
#include "files/save_graph.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace kor57::cli {

namespace {

void complain(std::FILE* err, const QString& text) {
    std::fprintf(err, "kor57-cli convert: %s\n", text.toUtf8().constData());
}

// The same name with the graph file's extension in place of its own.
QString withGraphFileExtension(const QString& path) {
    // The suffix is what follows the last dot, so "levels.txt" becomes "levels." + "ghf" =
    // "levels.ghf", and "levels" with no suffix gets the dot added: "levels.ghf".
    const QString suffix = QFileInfo(path).suffix();
    return (suffix.isEmpty() ? path + u'.' : path.chopped(suffix.size())) + QStringLiteral("ghf");
}

} // namespace

int convertGraphFile(const QString& in, const QString& out, QSize size, std::FILE* err) {
    // The output name is checked first, so a wrong extension exits 2 before the input is opened.
    if (PictureFormatFor(out) == PictureFormat::Unknown) {
        complain(err, QStringLiteral("\"%1\": the file to write must end in %2")
                          .arg(out, QString::fromLatin1(ConvertOutputKinds)));
        return 2;
    }
    if (GraphFileKindFor(in) != GraphFileKind::GraphFile) {
        // Text files hold levels only; the picture is of a chart as a graph file stores it.
        complain(err, QStringLiteral("\"%1\": pictures are made from graph files (.ghf). Make "
                                     "one first with: kor57-cli convert %1 %2")
                          .arg(in, withGraphFileExtension(in)));
        return 2;
    }
    ChartView view;
    // The view takes the picture's size before loading, so the chart is laid out at the size it
    // will be written.
    view.resize(size);
    QString error;
    if (!ReadChartFile(in, view.model(), &error)) {
        complain(err, error);
        return 1;
    }
    // As a graph window shows a graph file: the chart rebuilt from its model.
    view.resetImage();
    if (!WriteChartPicture(view, out, size, &error)) {
        complain(err, error);
        return 1;
    }
    return 0;
}

int runConvertPicture(const QStringList& arguments, std::FILE* /*out*/, std::FILE* err) {
    QStringList files;
    QSize size = DefaultPictureSize;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Both "--size 800x600" and "--size=800x600" are taken; mid(7) skips the seven characters
        // of "--size=". A trailing "--size" with nothing after it yields an empty value, which
        // fails the match below and exits 2.
        if (a == QLatin1String("--size") || a.startsWith(QLatin1String("--size="))) {
            const QString value = a == QLatin1String("--size")
                                      ? (i + 1 < arguments.size() ? arguments[++i] : QString())
                                      : a.mid(7);
            // At most five digits per side keeps toInt within int range. "1600x900" gives 1600 and
            // 900, while "99999x10" matches but is still refused by the 16 to 20000 check.
            static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
            const QRegularExpressionMatch match = pattern.match(value);
            const int width = match.hasMatch() ? match.captured(1).toInt() : 0;
            const int height = match.hasMatch() ? match.captured(2).toInt() : 0;
            if (width < 16 || height < 16 || width > 20000 || height > 20000) {
                complain(err, QStringLiteral("--size takes WIDTHxHEIGHT in pixels, 16 to 20000 "
                                             "each, for example 1600x900"));
                return 2;
            }
            size = QSize(width, height);
        } else if (a.startsWith(QLatin1String("--"))) {
            complain(err, QStringLiteral("unknown option \"%1\"").arg(a));
            return 2;
        } else {
            files << a;
        }
    }
    // Exactly two names: the first is read, the second written.
    if (files.size() != 2) {
        complain(err, QStringLiteral("give the graph file and the picture to write, for example "
                                     "graph.ghf graph.png"));
        return 2;
    }
    return convertGraphFile(files[0], files[1], size, err);
}

int convertMain(int argc, char** argv) {
    // Set only when the variable is unset or empty, so a platform the user names is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    // These two removals assume argv holds at least the program and "convert".
    arguments.removeFirst(); // the program
    arguments.removeFirst(); // "convert"
    return runConvertPicture(arguments, stdout, stderr);
}

} // namespace kor57::cli
