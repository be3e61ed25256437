// The subsystems depend one way. The table below is the order: a file may include the files of
// its own subsystem and of the subsystems on earlier rows, never of a later row, nor of another
// subsystem on its own row.
//
// A subsystem's ui/ folder stands on its subsystem's row unless the table gives it a row of its
// own. A ui/ file may include its own subsystem's core, and the core and the ui/ of every earlier
// row; no core file includes a ui/ file, not even of its own subsystem. The main files of the
// program and of the command-line tool count as ui/ files: they create the windows.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <vector>

namespace {

const std::vector<QStringList> SubsystemOrder = {
    {"platform"},  // operating system, clock, texts, settings, dialogs
    {"link"},      // the device contract and the USB backend
    {"simulator"}, // the meter in process
    {"live"},      // live reply decoding and connection supervision, which the session drives
    {"chart"},     // chart model, stored chart state, graph files; ui/: the chart view, pictures
    {"graph"},     // chart set-up, statistics, marks, the sampling-rate list; ui/: graph window
    {"files"},     // list tables, text and table export, graphing a table; ui/: list window
    {"session"},   // the meter session, its lease and the command states
    {"realtime", "logger", "leq", "print", "live/ui"}, // what uses the session; the control panel
    {"station"},                                       // the monitoring station
    {"app", "cli"},                                    // the program and the command-line tool
};

// Includes that run against the order and are on their way out, each a file and one header it
// includes. An entry that no longer occurs fails the test below, so the list shrinks with the
// code. There are none today.
const std::vector<std::pair<QString, QString>> KnownExceptions = {};

// Where a file or an included header stands: its subsystem, and whether it is on the windows'
// side: in the ui/ folder, or one of the two programs' main files, which create windows.
struct Place {
    QString subsystem;
    bool ui = false;
};

Place PlaceOf(const QString& relative) {
    const bool inUi =
        relative.section('/', 1, 1) == QLatin1String("ui") && relative.count('/') >= 2;
    const bool program =
        relative == QLatin1String("app/main.cpp") || relative == QLatin1String("cli/cli_main.cpp");
    return {relative.section('/', 0, 0), inUi || program};
}

// The row of a place in the order; nothing for a folder the table does not know.
std::optional<int> RowOf(const Place& place) {
    std::optional<int> row;
    for (int i = 0; i < int(SubsystemOrder.size()); ++i) {
        if (place.ui && SubsystemOrder[i].contains(place.subsystem + "/ui")) {
            return i;
        }
        if (SubsystemOrder[i].contains(place.subsystem)) {
            row = i;
        }
    }
    return row;
}

// Why the file (relative to src/) may not include the header (as written in the include), or
// nothing when it may.
std::optional<QString> IncludeOffence(const QString& file, const QString& header) {
    const Place from = PlaceOf(file);
    const Place to = PlaceOf(header);
    if (to.ui && !from.ui) {
        return QStringLiteral("a core file includes a ui/ file");
    }
    if (from.subsystem == to.subsystem) {
        return std::nullopt;
    }
    const std::optional<int> fromRow = RowOf(from);
    const std::optional<int> toRow = RowOf(to);
    if (!fromRow || !toRow) {
        return QStringLiteral("a subsystem missing from the order");
    }
    if (*toRow == *fromRow) {
        return QStringLiteral("a sibling on the same row");
    }
    if (*toRow > *fromRow) {
        return QStringLiteral("a later row");
    }
    return std::nullopt;
}

// The headers of subsystems a file includes in quotes ("graph/chart_setup.h"); includes without
// a folder (the generated version header) name no subsystem and are left out.
QStringList SubsystemIncludesIn(const QString& path) {
    static const QRegularExpression include(R"re(^\s*#\s*include\s*"([A-Za-z0-9_]+/[^"]+)")re");
    QStringList found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return found;
    }
    while (!file.atEnd()) {
        const QRegularExpressionMatch match = include.match(QString::fromUtf8(file.readLine()));
        if (match.hasMatch()) {
            found << match.captured(1);
        }
    }
    return found;
}

QString SourceDir() {
    return QStringLiteral(KOR57_SOURCE_DIR) + "/src";
}

} // namespace

TEST(SubsystemOrder, EveryFolderUnderSrcHasItsRow) {
    const QStringList folders = QDir(SourceDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(folders.isEmpty());
    for (const QString& folder : folders) {
        EXPECT_TRUE(RowOf({folder, false})) << folder.toStdString();
    }
}

TEST(SubsystemOrder, NoIncludeRunsAgainstTheOrder) {
    const QString srcDir = SourceDir();
    QDirIterator it(srcDir, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    std::set<std::pair<QString, QString>> exceptionsSeen;
    QStringList offenders;
    int includes = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(srcDir.size() + 1);
        for (const QString& header : SubsystemIncludesIn(path)) {
            ++includes;
            const std::optional<QString> offence = IncludeOffence(relative, header);
            if (!offence) {
                continue;
            }
            const std::pair<QString, QString> entry{relative, header};
            if (std::find(KnownExceptions.begin(), KnownExceptions.end(), entry) !=
                KnownExceptions.end()) {
                exceptionsSeen.insert(entry);
                continue;
            }
            offenders << relative + " includes " + header + ": " + *offence;
        }
    }
    EXPECT_GT(includes, 0);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join('\n').toStdString();
    for (const auto& [file, header] : KnownExceptions) {
        EXPECT_TRUE(exceptionsSeen.count({file, header}))
            << "no longer needed, remove it from the exceptions: " << file.toStdString()
            << " includes " << header.toStdString();
    }
}

TEST(SubsystemOrder, TheRulesJudgeEachKindOfInclude) {
    struct Case {
        const char* file;
        const char* header;
        bool allowed;
    };
    const Case cases[] = {
        {"graph/graph_marks.cpp", "graph/graph_marks.h", true},        // its own subsystem
        {"graph/graph_marks.cpp", "chart/graph_file.h", true},         // an earlier row
        {"graph/chart_setup.cpp", "files/save_graph.h", false},        // a later row
        {"graph/graph_marks.cpp", "graph/ui/graph_window.h", false},   // core to its own ui/
        {"logger/data_set_chart.cpp", "chart/ui/chart_view.h", false}, // core to an earlier ui/
        {"graph/ui/graph_window.cpp", "graph/graph_marks.h", true},    // ui/ to its own core
        {"files/ui/list_window.cpp", "graph/ui/graph_window.h", true}, // ui/ to an earlier ui/
        {"graph/ui/graph_window.cpp", "realtime/real_time_recorder.h", false},
        {"leq/leq_chart.cpp", "logger/data_set_store.h", false}, // a sibling on its row
        {"app/ui/main_window.cpp", "cli/output_path.h", false},  // the two programs are siblings
        {"cli/logger_commands.cpp", "station/station_records.h", true},
        {"live/ui/control_panel.cpp", "session/meter_session.h", true}, // ui/ with its own row
        {"live/live_decoder.cpp", "session/meter_session.h", false},
        {"session/meter_session.cpp", "live/live_decoder.h", true},
        {"session/meter_session.cpp", "live/ui/control_panel.h", false},
        {"cli/cli_main.cpp", "cli/ui/convert_command.h", true}, // the tool's main() makes windows
        {"cli/leq_commands.cpp", "cli/ui/convert_command.h", false},
        {"graph/chart_setup.cpp", "unknown/thing.h", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!IncludeOffence(c.file, c.header), c.allowed) << c.file << " -> " << c.header;
    }
}

TEST(SubsystemOrder, TheScannerFindsEveryIncludeOfASubsystem) {
    // The scanner must see each form an include can take, or the scan above proves nothing.
    const QString path = QStringLiteral(KOR57_TEST_DATA_DIR) + "/subsystem_include_fixture.txt";
    const QStringList expected = {"chart/chart_model.h", "files/save_graph.h",
                                  "graph/ui/graph_window.h"};
    EXPECT_EQ(SubsystemIncludesIn(path), expected);
    QStringList offending;
    for (const QString& header : SubsystemIncludesIn(path)) {
        if (IncludeOffence("graph/chart_setup.cpp", header)) {
            offending << header;
        }
    }
    EXPECT_EQ(offending, QStringList({"files/save_graph.h", "graph/ui/graph_window.h"}));
}
