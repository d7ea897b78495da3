// The real program killed with SIGKILL during each step of a speed
// conversion (lame's decoding, then soundstretch's tempo change): its tool
// goes with it at once, and the next start removes what the run left beside
// the lesson.
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramWindow.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace {

namespace fs = std::filesystem;
using vorlan::test::MainWindowOf;
using vorlan::test::Output;
using vorlan::test::Run;

constexpr int kWaitMs = 60'000;

// The children of `parent` named `tool`.
std::vector<int> ToolsOf(qint64 parent, const std::string& tool) {
    std::vector<int> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // "pid (comm) state ppid ...": the name may hold spaces, not ")".
        std::ifstream statFile(entry.path() / "stat");
        std::string stat;
        std::getline(statFile, stat);
        const std::size_t open = stat.find('(');
        const std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        long long ppid = 0;
        rest >> state >> ppid;
        if (stat.substr(open + 1, close - open - 1) == tool && ppid == parent) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

// Whether the process `pid` is gone (or only waits to be reaped).
bool Gone(int pid) {
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(statFile, stat)) {
        return true;
    }
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// What of ours a conversion leaves beside the lesson: its private folder.
std::vector<std::string> RunFoldersIn(const std::string& folder) {
    std::vector<std::string> left;
    for (const std::string& name : vorlan::test::FolderNames(folder)) {
        if (name.find(".vorlan-tmp-") != std::string::npos) {
            left.push_back(name);
        }
    }
    return left;
}

}  // namespace

class KilledDuringConversionTest : public QObject {
    Q_OBJECT
  private slots:
    void eachStepEndsWithTheProgram_data() {
        QTest::addColumn<QString>("tool");
        // What stays beside the lesson: a decoding finished is kept.
        QTest::addColumn<QStringList>("left");
        QTest::newRow("decoding") << "lame" << QStringList{"long.mp3"};
        QTest::newRow("tempo") << "soundstretch" << QStringList{"long.mp3", "long.wav"};
    }

    void eachStepEndsWithTheProgram() {
        QFETCH(QString, tool);
        QFETCH(QStringList, left);
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            std::system("command -v xdotool >/dev/null") != 0) {
            QSKIP("needs an X display and xdotool");
        }
        vorlan::test::TempDir dir;
        const std::string dataDir = dir.File("data");
        const std::string lessons = dir.File("lessons");
        fs::create_directories(dataDir);
        fs::create_directories(lessons);
        // Long enough that each step runs for seconds.
        const std::string lesson = lessons + "/long.mp3";
        vorlan::test::MakeToneMp3(lesson, {{440, 20 * 60 * 1000}}, 8000);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        const QStringList args = {"--audio-output", "null", "--data-dir",
                                  QString::fromStdString(dataDir)};
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(VORLAN_PROGRAM, args);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = MainWindowOf(program.processId())).isEmpty(), kWaitMs);
        // The lesson handed over by a second start plays at once (and the
        // caption, by which the window was found, names it).
        QCOMPARE_EQ(
            Run(VORLAN_PROGRAM, args + QStringList{QString::fromStdString(lesson)}, environment),
            0);
        QTRY_VERIFY_WITH_TIMEOUT(
            Output("xdotool", {"getwindowname", window}).startsWith(QStringLiteral("当前播放：")),
            kWaitMs);

        // 变速 ticked (the check box at 12, 163), then the 变速 button (91, 159).
        QCOMPARE_EQ(
            Run("xdotool", {"mousemove", "--sync", "--window", window, "20", "171", "click", "1"}),
            0);
        QCOMPARE_EQ(
            Run("xdotool", {"mousemove", "--sync", "--window", window, "112", "171", "click", "1"}),
            0);
        std::vector<int> tools;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(tools = ToolsOf(program.processId(), tool.toStdString())).empty(), kWaitMs);
        QVERIFY(!RunFoldersIn(lessons).empty());

        ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(kWaitMs));
        // The tool dies with the program, within a second.
        QTRY_VERIFY_WITH_TIMEOUT(Gone(tools.front()), 1000);

        // The next start removes the run's folder, and nothing else.
        QProcess next;
        next.setProcessEnvironment(environment);
        next.setProcessChannelMode(QProcess::ForwardedChannels);
        next.start(VORLAN_PROGRAM, args);
        QTRY_VERIFY_WITH_TIMEOUT(!MainWindowOf(next.processId()).isEmpty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(RunFoldersIn(lessons).empty(), kWaitMs);
        QStringList names;
        for (const std::string& name : vorlan::test::FolderNames(lessons)) {
            names << QString::fromStdString(name);
        }
        QCOMPARE_EQ(names, left);
        ::kill(static_cast<pid_t>(next.processId()), SIGKILL);
        next.waitForFinished(kWaitMs);
    }
};

QTEST_MAIN(KilledDuringConversionTest)
#include "KilledDuringConversionTest.moc"
