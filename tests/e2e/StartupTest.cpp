// The real program, started as a process on a data folder of the test's own:
// the first start prepares the folder and writes no settings; a second start
// on the same folder ends at once with exit code 0 without touching a file of
// the first, or hands its files to the first; the first closes cleanly.
//
// The program runs on the offscreen platform, so that it takes no hotkeys
// from the tests that share the display.
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "platform/SingleInstance.h"
#include "support/TempDir.h"

namespace {

constexpr int kProcessTimeoutMs = 60'000;

// Every file and folder under `folder`: its bytes (empty for a folder) and
// its modification time.
using Snapshot = std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;

Snapshot Take(const std::string& folder) {
    Snapshot snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        snapshot[path] = {entry.is_regular_file() ? vorlan::ReadFileBytes(path).value_or("") : "",
                          entry.last_write_time()};
    }
    return snapshot;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Program {
  public:
    explicit Program(const std::string& dataDir, const QStringList& files = {},
                     const std::string& workingFolder = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("VORLAN_DATA_DIR");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!workingFolder.empty()) {
            process_.setWorkingDirectory(QString::fromStdString(workingFolder));
        }
        process_.start(VORLAN_PROGRAM, QStringList({"--data-dir", QString::fromStdString(dataDir),
                                                    "--audio-output", "null"}) +
                                           files);
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kProcessTimeoutMs);
        }
    }

    QProcess& Process() { return process_; }

    // Waits until the program ends; true when it ended by itself with code 0.
    bool EndsWithCodeZero() {
        return process_.waitForFinished(kProcessTimeoutMs) &&
               process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

  private:
    QProcess process_;
};

// True once a program listens on the data folder's channel, the last step of
// its start-up.
bool Listening(const std::string& dataDir) {
    QLocalSocket socket;
    socket.connectToServer(vorlan::SingleInstance::ChannelName(dataDir));
    const bool connected = socket.waitForConnected(200);
    socket.abort();
    return connected;
}

std::string PlaylistText(const std::string& dataDir) {
    return vorlan::Gb18030ToUtf8(
        vorlan::ReadFileBytes(dataDir + "/Vorlan播放列表.ini").value_or(""));
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
  private slots:
    void firstAndSecondStart() {
        vorlan::test::TempDir data;
        Program first(data.Path());
        QTRY_VERIFY_WITH_TIMEOUT(Listening(data.Path()), kProcessTimeoutMs);
        // The four working folders, and nothing else: no settings file, and no
        // playlist until the first close.
        QCOMPARE_EQ(Names(data.Path()),
                    std::vector<std::string>({"Encoder", "soundstretch", "temp", "记错本"}));

        const Snapshot before = Take(data.Path());
        Program second(data.Path());
        QVERIFY(second.EndsWithCodeZero());
        QCOMPARE_EQ(first.Process().state(), QProcess::Running);
        QVERIFY(before == Take(data.Path()));
        QVERIFY(Listening(data.Path()));

        // Closing runs the closing sequence: the (empty) playlist is saved.
        first.Process().terminate();
        QVERIFY(first.EndsWithCodeZero());
        QCOMPARE_EQ(PlaylistText(data.Path()), std::string("Vorlan播放列表文件"));
    }

    void secondStartHandsFilesToTheFirst() {
        vorlan::test::TempDir data;
        vorlan::test::TempDir lessons;
        std::ofstream(lessons.File("第一课.mp3")) << "";
        std::ofstream(lessons.File("lesson 2.mp3")) << "";
        Program first(data.Path());
        QTRY_VERIFY_WITH_TIMEOUT(Listening(data.Path()), kProcessTimeoutMs);

        // Named relative to the second start's working folder.
        Program second(data.Path(), {"第一课.mp3", "lesson 2.mp3"}, lessons.Path());
        QVERIFY(second.EndsWithCodeZero());
        const std::string expected = "Vorlan播放列表文件\r\n" + lessons.File("第一课.mp3") +
                                     "*歌词: \r\n" + lessons.File("lesson 2.mp3") + "*歌词: ";
        QTRY_COMPARE_WITH_TIMEOUT(PlaylistText(data.Path()), expected, kProcessTimeoutMs);
        QCOMPARE_EQ(first.Process().state(), QProcess::Running);

        first.Process().terminate();
        QVERIFY(first.EndsWithCodeZero());
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
