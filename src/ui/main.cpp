// The player: `vorlan [--data-dir DIR] [--audio-output NAME] [FILE|FOLDER...]`
// (ui/CommandLine.h reads it; --help, --version and --remote need no
// display). `vorlan --remote NAME` hands a study command to the player that
// runs on the data folder and ends: 0 once it took it, 1 with the reason
// when none runs or it cannot be reached.
// The files and folders given are added to the playlist and the first of them
// plays; when a player already runs on the same data folder they are handed
// to it and this start ends at once. When the player cannot start (its
// single-instance lock or channel cannot be set up, or the running player
// cannot be reached), it says why on the terminal and, where a window can
// show, in a message box, and ends with exit code 1.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/playlist/FirstRunLesson.h"
#include "platform/DataFolder.h"
#include "platform/DemoLesson.h"
#include "platform/DesktopSession.h"
#include "platform/MpvMediaPlayer.h"
#include "platform/SingleInstance.h"
#include "ui/CommandLine.h"
#include "ui/MainWindow.h"
#include "ui/ProgramIcon.h"
#include "ui/QtText.h"
#include "ui/QtTranslation.h"

namespace {

// Takes "--audio-output NAME" or "--audio-output=NAME" out of `args`; the
// environment's VORLAN_AUDIO_OUTPUT otherwise; empty for mpv's default.
std::string TakeAudioOutput(std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--audio-output" && i + 1 < args.size()) {
            std::string name = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i + 2));
            return name;
        }
        if (args[i].starts_with("--audio-output=")) {
            std::string name = args[i].substr(15);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            return name;
        }
    }
    const char* env = std::getenv("VORLAN_AUDIO_OUTPUT");
    return env != nullptr ? env : "";
}

// SIGINT and SIGTERM (a terminal's Ctrl+C, the end of the desktop session)
// close the program from outside: the playlist and the notebook are saved,
// and nothing waits for an answer.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Catches the two signals from the start on, so that one that comes while the
// window starts is kept in the pipe instead of ending the program unsaved.
void CatchCloseSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Once the window runs: a caught signal, also one kept since the start,
// closes it from outside.
void CloseOnSignals(vorlan::MainWindow& window) {
    if (signalPipe[0] < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        window.CloseFromOutside();
    });
}

// Tells the learner why the player does not start.
int CannotStart(const std::string& reason) {
    const std::string text = "播放器无法启动：" + reason;
    std::fprintf(stderr, "vorlan: %s\n", text.c_str());
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        QMessageBox::warning(nullptr, vorlan::ToQString(vorlan::kProductName),
                             QString::fromStdString(text));
    }
    return 1;
}

// `vorlan --remote NAME`: the command reaches the running player, or the
// reason why not is said.
int SendRemoteCommand(int argc, char** argv, std::vector<std::string> options) {
    QCoreApplication app(argc, argv);
    std::string command;
    for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == "--remote") {
            command = options[i + 1];
        }
    }
    const std::string dataDir =
        vorlan::ResolveDataFolder(options, QCoreApplication::applicationDirPath().toStdString());
    const std::string failure = vorlan::SingleInstance::SendCommand(dataDir, command);
    if (!failure.empty()) {
        std::fprintf(stderr, "vorlan: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const vorlan::CommandLine commandLine =
        vorlan::ReadCommandLine({argv + 1, argv + argc}, stdout, stderr);
    if (commandLine.exitCode) {
        return *commandLine.exitCode;
    }
    if (std::find(commandLine.options.begin(), commandLine.options.end(), "--remote") !=
        commandLine.options.end()) {
        int qtArgc = 1;
        return SendRemoteCommand(qtArgc, argv, commandLine.options);
    }
    // In a Wayland session the windows run on XWayland where they can.
    const std::string windowSystemNote = vorlan::ChooseWindowSystem();
    // Qt reads none of the arguments: a file named like one of its options
    // stays a file.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(vorlan::ProgramIcon());
    // Qt's own dialogs speak the program's language.
    const std::unique_ptr<QTranslator> qtTexts = vorlan::LoadQtTranslation();
    if (qtTexts != nullptr) {
        QCoreApplication::installTranslator(qtTexts.get());
    }

    std::vector<std::string> args = commandLine.options;
    const std::size_t argumentCount = args.size();
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    const std::string dataDir = vorlan::ResolveDataFolder(args, programFolder);
    // The demonstration lesson greets a learner's first start in the usual
    // data folder; a folder named with --data-dir or VORLAN_DATA_DIR was set
    // up on purpose and starts empty.
    const char* dataDirVariable = std::getenv("VORLAN_DATA_DIR");
    if (args.size() == argumentCount && (dataDirVariable == nullptr || *dataDirVariable == 0)) {
        vorlan::SetFirstRunLesson(vorlan::FindDemoLesson(programFolder));
    }
    const std::string audioOutput = TakeAudioOutput(args);
    args = commandLine.files;

    vorlan::MpvPlayerOptions mediaOptions;
    if (!audioOutput.empty()) {
        mediaOptions.audioDriver = audioOutput;
    }
    vorlan::MpvMediaPlayer media(mediaOptions);
    vorlan::MainWindow* receiver = nullptr;
    const vorlan::DesktopSession session = vorlan::CurrentDesktopSession();
    const std::unique_ptr<vorlan::GlobalHotkeys> hotkeys = vorlan::MakeStudyHotkeys(
        session,
        [&receiver](int id) {
            if (receiver != nullptr) {
                receiver->OnHotkey(id);
            }
        },
        [&receiver](const std::string& note) {
            if (receiver != nullptr) {
                receiver->ShowNote(note);
            }
        });
    CatchCloseSignals();
    vorlan::MainWindow window(dataDir, {media, media, *hotkeys});
    receiver = &window;
    for (const std::string& note : {windowSystemNote, vorlan::LostLyricsWindowFeatures(session)}) {
        window.GetPlayer().AddStartUpNote(note);
    }
    if (!window.Start(args)) {
        const std::string failure = vorlan::SingleInstance::LastFailure();
        return failure.empty() ? 0 : CannotStart(failure);
    }
    // exit, not quit: quit asks every window to close first, and the lyrics
    // window refuses.
    QObject::connect(&window, &vorlan::MainWindow::Closed, &app, [] { QCoreApplication::exit(0); });
    CloseOnSignals(window);
    // The end of the desktop session: everything is saved when the session
    // manager asks, and no question holds the logout up; the manager then
    // ends the program.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window] { window.SaveForSessionEnd(); });
    // The desktop's media controls, when there is a session bus; without
    // one the player runs as ever.
    window.OfferMediaControls(QDBusConnection::sessionBus());
    window.show();
    if (!args.empty()) {
        window.OpenPaths(args);
    }
    return QApplication::exec();
}
