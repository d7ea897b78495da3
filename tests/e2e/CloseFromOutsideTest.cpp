// The real program closed from outside (SIGTERM, a terminal's Ctrl+C) while
// its notebook cannot be saved: a file stands where the notebook folder
// belongs, which no account, root included, can write into. The program asks
// nothing and ends at once, with exit code 0, and the notes typed into the
// notebook box are in the recovery file in the data folder. The program runs
// on the display, as the learner's does, and the test types the notes.
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramWindow.h"
#include "core/Player.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/TempDir.h"

namespace {

using vorlan::test::MainWindowOf;
using vorlan::test::Run;

constexpr int kStartMs = 60'000;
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
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void endsAtOnceAndKeepsTheNotes() {
        QFETCH(int, signal);
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            std::system("command -v xdotool >/dev/null") != 0) {
            QSKIP("needs an X display and xdotool");
        }
        vorlan::test::TempDir data;
        QVERIFY(vorlan::WriteFileAtomic(data.File("记错本"), "not a folder"));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("VORLAN_DATA_DIR");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(VORLAN_PROGRAM, {"--audio-output", "null", "--data-dir",
                                       QString::fromStdString(data.Path())});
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
            FilesStartingWith(data.Path(), std::string(vorlan::kUnsavedNotesInDataFolder));
        QCOMPARE_EQ(kept.size(), 1u);
        QCOMPARE_EQ(vorlan::Gb18030ToUtf8(vorlan::ReadFileBytes(kept[0]).value_or("")),
                    std::string("apple pie"));
        QCOMPARE_EQ(vorlan::ReadFileBytes(data.File("记错本")),
                    std::optional<std::string>("not a folder"));
        // The playlist could be saved: it has no recovery file.
        QVERIFY(vorlan::FileExists(data.File("Vorlan播放列表.ini")));
        QVERIFY(!vorlan::FileExists(data.File("Vorlan播放列表.ini.未保存")));
    }
};

QTEST_MAIN(CloseFromOutsideTest)
#include "CloseFromOutsideTest.moc"
