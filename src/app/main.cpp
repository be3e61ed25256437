/*
 * Program entry point. It parses the arguments before any QApplication exists, so argument errors,
 * --help and --version print and exit with no display needed. It then checks that Qt can show
 * windows. Next it builds the application, a splash window, the meter device, the program folders,
 * settings and dialogs, and the main window, and then runs the event loop. A std::exception thrown
 * while setting up or running is shown in a message box and ends the program with 1.
 */
#include "app/command_line.h"
#include "app/ui/about_window.h"
#include "app/ui/main_window.h"
#include "kor57_version.h"
#include "platform/logging.h"
#include "platform/program_paths.h"
#include "platform/settings_store.h"
#include "platform/ui/qt_user_dialogs.h"
#include "session/device_factory.h"
#include "simulator/simulator_options.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

// The simulated meter's options, printed after the program's own under --help.
QString simulatorOptionsSection() {
    // The leading line break leaves a blank line between the program's options and the
    // simulator's.
    return QStringLiteral("\n") + kor57::simulatorOptionsHelp();
}

// Whether one of the platforms Qt would try can show windows: X11 needs DISPLAY, Wayland
// WAYLAND_DISPLAY; the others (offscreen, a frame buffer, VNC) need no display server.
bool haveDisplay() {
    // An empty variable counts the same as an unset one.
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const QStringList platforms =
        qEnvironmentVariable("QT_QPA_PLATFORM").split(u';', Qt::SkipEmptyParts);
    // With QT_QPA_PLATFORM unset, only an X11 or Wayland display can serve.
    if (platforms.isEmpty()) {
        return x11 || wayland;
    }
    for (const QString& entry : platforms) {
        // Text after ":" holds platform arguments, so "xcb:foo" is tested as "xcb". "wayland-egl"
        // passes the Wayland test by its prefix.
        const QString platform = entry.section(u':', 0, 0).trimmed();
        if (platform == QLatin1String("xcb")                ? x11
            : platform.startsWith(QLatin1String("wayland")) ? wayland
                                                            : true) {
            return true;
        }
    }
    return false;
}

void print(FILE* stream, const QString& text) {
    // The text is converted to the local 8-bit encoding, the same encoding the arguments were read
    // in.
    std::fputs(text.toLocal8Bit().constData(), stream);
    // Flushed at once because the program usually returns right after printing.
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    // Starts at 1 to skip the program name, as parseCommandLine expects.
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const kor57::CommandLineParse parsed = kor57::parseCommandLine(arguments);
    if (!parsed.ok()) {
        print(stderr,
              QStringLiteral("kor57: %1\nTry 'kor57 --help' for the options.\n").arg(parsed.error));
        // Exit code 2 is used for usage problems and a missing display; 1 is used for failures
        // after start-up.
        return 2;
    }
    const kor57::CommandLine& commandLine = parsed.commandLine;
    // Turned on before anything else runs, so the whole run is logged.
    if (commandLine.verbose) {
        kor57::EnableVerboseLog();
    }
    // Help is tested before version, so when both are given only the help is printed.
    if (commandLine.showHelp) {
        print(stdout, kor57::commandLineHelp() + simulatorOptionsSection());
        return 0;
    }
    if (commandLine.showVersion) {
        print(stdout, QStringLiteral("kor57 %1\n").arg(QStringLiteral(KOR57_VERSION_TEXT)));
        return 0;
    }
    // Tested before QApplication is built, so a missing display gets this message and hints rather
    // than Qt's own failure to open a platform.
    if (!haveDisplay()) {
        print(stderr,
              QStringLiteral("kor57: there is no display to show the program on (DISPLAY and "
                             "WAYLAND_DISPLAY are not set).\n"
                             "Run it under a virtual X server:\n"
                             "    xvfb-run -a -s \"-screen 0 1600x1000x24\" kor57 --simulate\n"
                             "or without any window system, drawing offscreen:\n"
                             "    QT_QPA_PLATFORM=offscreen kor57 --simulate\n"));
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOR57"));
    QApplication::setApplicationVersion(QStringLiteral(KOR57_VERSION_TEXT));

    try {
        // The splash is created with new and handed to the main window below. It is deleted here
        // only when start-up ends before that.
        auto* splash = new kor57::TfrmAbout;
        splash->ShowAsSplash();

        kor57::SystemClock clock;
        QString error;
        std::unique_ptr<kor57::MeterDevice> device =
            kor57::openMeterDevice(commandLine.deviceRequest(), clock, &error);
        // A null device means it cannot be made at all. The factory's error text is shown as the
        // message.
        if (!device) {
            delete splash;
            QMessageBox::critical(nullptr, QStringLiteral("KOR57"), error);
            return 1;
        }

        const kor57::ProgramPaths paths =
            kor57::resolveProgramPaths(commandLine.dataDir, QApplication::applicationDirPath());
        // Folders that cannot be created only give a warning; the program keeps running.
        if (!paths.createFolders()) {
            print(stderr, QStringLiteral("kor57: cannot create the folders temp/ and template/ "
                                         "in %1\n")
                              .arg(paths.programFolder));
        }
        kor57::FileSettingsStore settings(kor57::FileSettingsStore::defaultFilePath());
        kor57::QtUserDialogs dialogs;
        dialogs.setProgramFolder(paths.programFolder);

        // The window keeps references to device, clock, dialogs and settings. Declared before it,
        // these are destroyed after it.
        kor57::TfrmMain frmMain(*device, clock, dialogs, settings, paths);
        // The dialogs get their parent only once the window exists, for the dialogs they show
        // later.
        dialogs.setParent(&frmMain);
        dialogs.setStatusSink([&frmMain](const QString& text) { frmMain.showStatusMessage(text); });
        frmMain.setSplashWindow(splash);
        frmMain.setSetupMenuShown(commandLine.setupMenu);
        if (commandLine.startRecording) {
            frmMain.setStartRecording(commandLine.startRecordingSamples,
                                      commandLine.startRecordingRate);
        }
        // Without a window manager (a bare X server) maximizing does nothing, so the frame is
        // first given the whole screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Gives the window the screen's available area before maximizing it.
            frmMain.setGeometry(screen->availableGeometry());
        }
        frmMain.showMaximized();
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("KOR57"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
