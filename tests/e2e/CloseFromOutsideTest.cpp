// The real program closed from outside (SIGTERM, a terminal's Ctrl+C) while
// its notebook cannot be saved: a file stands where the notebook folder
// belongs, which no account, root included, can write into, or the player
// runs as an account of its own and the notebook folder is root's. The
// program asks nothing and ends at once, with exit code 0, and the notes
// typed into the notebook box are in the recovery file in the data folder.
// The program runs on the display, as the learner's does, and the test types
// the notes.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramWindow.h"
#include "core/player/Player.h"
#include "core/text/FileIO.h"
#include "support/TempDir.h"

namespace {

using vorlan::test::MainWindowOf;
using vorlan::test::Run;

constexpr int kStartMs = 60'000;
// The player's account when it runs as another one: an id that no account on
// the machine has.
constexpr uid_t kLearnerId = 54321;
// A close that asks nothing is over well within this; one that waits on a
// question never is.
constexpr int kEndMs = 2'000;

// The files in `folder` whose names start with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix)) {
            paths.push_back(entry.path().string());
        }
    }
    return paths;
}

}  // namespace

class CloseFromOutsideTest : public QObject {
    Q_OBJECT
  private slots:
    void endsAtOnceAndKeepsTheNotes_data() {
        QTest::addColumn<int>("signal");
        // The player runs as an account of its own, whose data folder holds a
        // notebook folder of root's: the folder is there, but not writable.
        QTest::addColumn<bool>("otherAccount");
        QTest::newRow("SIGTERM") << SIGTERM << false;
        QTest::newRow("SIGINT") << SIGINT << false;
        QTest::newRow("SIGTERM, the notebook folder another account's") << SIGTERM << true;
    }

    void endsAtOnceAndKeepsTheNotes() {
        QFETCH(int, signal);
        QFETCH(bool, otherAccount);
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            std::system("command -v xdotool >/dev/null") != 0) {
            QSKIP("needs an X display and xdotool");
        }
        if (otherAccount &&
            (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0)) {
            QSKIP("needs root and setpriv to run the player as another account");
        }
        vorlan::test::TempDir dir;
        const std::string dataDir = dir.File("data");
        const std::string home = dir.File("home");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("VORLAN_DATA_DIR");
        QString command = VORLAN_PROGRAM;
        QStringList args = {"--audio-output", "null", "--data-dir",
                            QString::fromStdString(dataDir)};
        if (otherAccount) {
            QCOMPARE_EQ(::chmod(dir.Path().c_str(), 0711), 0);
            for (const std::string& folder : {dataDir, home}) {
                QCOMPARE_EQ(::mkdir(folder.c_str(), 0700), 0);
                QCOMPARE_EQ(::chown(folder.c_str(), kLearnerId, kLearnerId), 0);
            }
            QCOMPARE_EQ(::mkdir((dataDir + "/记错本").c_str(), 0755), 0);
            environment.insert("HOME", QString::fromStdString(home));
            environment.remove("XDG_RUNTIME_DIR");
            args =
                QStringList({"--reuid=" + QString::number(kLearnerId),
                             "--regid=" + QString::number(kLearnerId), "--clear-groups", command}) +
                args;
            command = "setpriv";
        } else {
            QCOMPARE_EQ(::mkdir(dataDir.c_str(), 0700), 0);
            QVERIFY(vorlan::WriteFileAtomic(dataDir + "/记错本", "not a folder"));
        }

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(command, args);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = MainWindowOf(program.processId())).isEmpty(), kStartMs);

        // Into the notebook box (at 6, 37 in the window, 211 × 117).
        QCOMPARE_EQ(
            Run("xdotool", {"mousemove", "--sync", "--window", window, "100", "90", "click", "1"}),
            0);
        QCOMPARE_EQ(Run("xdotool", {"windowfocus", "--sync", window}), 0);
        QCOMPARE_EQ(Run("xdotool", {"type", "--delay", "20", "apple pie"}), 0);
        // The keys reach the program before the signal does.
        QTest::qWait(1000);

        QElapsedTimer timer;
        timer.start();
        QCOMPARE_EQ(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        QVERIFY2(program.waitForFinished(kEndMs),
                 "the program did not end within 2 s: a question holds it up");
        QVERIFY(timer.elapsed() < kEndMs);
        QCOMPARE_EQ(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE_EQ(program.exitCode(), 0);

        const std::vector<std::string> kept =
            FilesStartingWith(dataDir, std::string(vorlan::kUnsavedNotesInDataFolder));
        QCOMPARE_EQ(kept.size(), 1u);
        QCOMPARE_EQ(vorlan::ReadFileBytes(kept[0]).value_or(""), std::string("apple pie"));
        if (otherAccount) {
            QVERIFY(std::filesystem::is_empty(dataDir + "/记错本"));
        } else {
            QCOMPARE_EQ(vorlan::ReadFileBytes(dataDir + "/记错本"),
                        std::optional<std::string>("not a folder"));
        }
        // The playlist could be saved: it has no recovery file.
        QVERIFY(vorlan::FileExists(dataDir + "/Vorlan播放列表.ini"));
        QVERIFY(!vorlan::FileExists(dataDir + "/Vorlan播放列表.ini.未保存"));
    }
};

QTEST_MAIN(CloseFromOutsideTest)
#include "CloseFromOutsideTest.moc"
