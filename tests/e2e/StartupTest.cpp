// The real program, started as a process on a data folder of the test's own:
// the first start prepares the folder and writes no settings; a second start
// on the same folder ends at once with exit code 0 without touching a file of
// the first, or hands its files to the first, also when it names the folder
// through a link; the first closes cleanly.
// Another user's lock, a stale or empty lock, a stranger listening at the
// channel's old public place, idle connections and an oversized message
// neither stop the player nor cut its channel. Without --data-dir, a copy of
// the program keeps its files beside itself only when a "portable" marker
// lies there.
//
// The program runs on the offscreen platform, so that it takes no hotkeys
// from the tests that share the display.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "platform/DataFolder.h"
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
        if (!entry.path().filename().string().starts_with("vnpq-")) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A user id that no account on the machine has.
constexpr uid_t kStrangerId = 54321;

class Program {
  public:
    explicit Program(const std::string& dataDir, const QStringList& files = {},
                     const std::string& workingFolder = {}) {
        Start(VORLAN_PROGRAM, QStringList({"--data-dir", QString::fromStdString(dataDir)}) + files,
              QProcessEnvironment::systemEnvironment(), workingFolder);
    }
    // `program` without --data-dir, in `environment`.
    Program(const QString& program, const QProcessEnvironment& environment) {
        Start(program, {}, environment, {});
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
    void Start(const QString& program, const QStringList& args, QProcessEnvironment environment,
               const std::string& workingFolder) {
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("VORLAN_DATA_DIR");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!workingFolder.empty()) {
            process_.setWorkingDirectory(QString::fromStdString(workingFolder));
        }
        process_.start(program, QStringList({"--audio-output", "null"}) + args);
    }

    QProcess process_;
};

// The resident memory of a process, in KiB.
long ResidentKiB(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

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

    // Whatever lies where the lock belongs, the player starts, and a later
    // start still reaches it.
    // Two names of one data folder, a link to it or to a folder above it,
    // meet one player: the later start hands its file to the first.
    void secondStartThroughALinkMeetsTheFirst_data() {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("secondName");
        QTest::newRow("link to the folder") << "real/data"
                                            << "link";
        QTest::newRow("through the link") << "link"
                                          << "real/data";
        QTest::newRow("link above the folder") << "above/data"
                                               << "real/data/.";
    }

    void secondStartThroughALinkMeetsTheFirst() {
        QFETCH(QString, firstName);
        QFETCH(QString, secondName);
        vorlan::test::TempDir dir;
        const std::string real = dir.File("real/data");
        std::filesystem::create_directories(real);
        QCOMPARE_EQ(::symlink(real.c_str(), dir.File("link").c_str()), 0);
        QCOMPARE_EQ(::symlink(dir.File("real").c_str(), dir.File("above").c_str()), 0);
        const std::string lesson = dir.File("lesson.mp3");
        std::ofstream(lesson) << "";

        Program first(dir.File(firstName.toStdString()));
        QTRY_VERIFY_WITH_TIMEOUT(Listening(real), kProcessTimeoutMs);
        Program second(dir.File(secondName.toStdString()), {QString::fromStdString(lesson)});
        QVERIFY(second.EndsWithCodeZero());
        QTRY_COMPARE_WITH_TIMEOUT(PlaylistText(real),
                                  "Vorlan播放列表文件\r\n" + lesson + "*歌词: ", kProcessTimeoutMs);
        QCOMPARE_EQ(first.Process().state(), QProcess::Running);
        first.Process().terminate();
        QVERIFY(first.EndsWithCodeZero());
    }

    void lockLeftByOthersIsTakenOver_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("stranger");
        const QByteArray live =
            QByteArray::number(QCoreApplication::applicationPid()) + "\nlocalhost\nvorlan\n";
        QTest::newRow("another user's lock naming a live process") << live << true;
        QTest::newRow("another user's empty lock") << QByteArray() << true;
        QTest::newRow("own lock naming a live process") << live << false;
        QTest::newRow("own empty lock") << QByteArray() << false;
        QTest::newRow("own lock of a process long gone") << QByteArray("999999\n") << false;
    }

    void lockLeftByOthersIsTakenOver() {
        QFETCH(QByteArray, content);
        QFETCH(bool, stranger);
        vorlan::test::TempDir data;
        vorlan::test::TempDir lessons;
        std::ofstream(lessons.File("a.mp3")) << "";
        const std::string lock = vorlan::SingleInstance::LockPath(data.Path());
        std::ofstream(lock, std::ios::binary) << content.toStdString();
        if (stranger) {
            QCOMPARE_EQ(::chown(lock.c_str(), kStrangerId, kStrangerId), 0);
            ::chmod(lock.c_str(), 0644);
        }
        Program first(data.Path());
        QTRY_VERIFY_WITH_TIMEOUT(Listening(data.Path()), kProcessTimeoutMs);
        struct stat status {};
        QCOMPARE_EQ(::stat(lock.c_str(), &status), 0);
        QCOMPARE_EQ(status.st_uid, ::geteuid());

        Program second(data.Path(), {QString::fromStdString(lessons.File("a.mp3"))});
        QVERIFY(second.EndsWithCodeZero());
        QTRY_VERIFY_WITH_TIMEOUT(
            PlaylistText(data.Path()).find(lessons.File("a.mp3")) != std::string::npos,
            kProcessTimeoutMs);
        first.Process().terminate();
        QVERIFY(first.EndsWithCodeZero());
    }

    // The channel once lived in the shared temporary folder under a name
    // anyone could compute: a stranger listening there hears nothing.
    void strangerAtTheOldPlaceHearsNothing() {
        vorlan::test::TempDir data;
        vorlan::test::TempDir lessons;
        std::ofstream(lessons.File("secret.mp3")) << "";
        const QString oldName = QDir::temp().filePath(
            QFileInfo(vorlan::SingleInstance::ChannelName(data.Path())).fileName());
        QVERIFY(!oldName.startsWith(QString::fromStdString(data.Path())));
        QLocalServer::removeServer(oldName);
        QLocalServer stranger;
        QVERIFY(stranger.listen(oldName));
        int heard = 0;
        connect(&stranger, &QLocalServer::newConnection, &stranger, [&heard] { ++heard; });

        Program first(data.Path());
        QTRY_VERIFY_WITH_TIMEOUT(Listening(data.Path()), kProcessTimeoutMs);
        Program second(data.Path(), {QString::fromStdString(lessons.File("secret.mp3"))});
        QVERIFY(second.EndsWithCodeZero());
        QTRY_VERIFY_WITH_TIMEOUT(PlaylistText(data.Path()).find("secret.mp3") != std::string::npos,
                                 kProcessTimeoutMs);
        QCoreApplication::processEvents();
        QCOMPARE_EQ(heard, 0);
        QVERIFY(stranger.nextPendingConnection() == nullptr);
        first.Process().terminate();
        QVERIFY(first.EndsWithCodeZero());
    }

    // Idle connections and a message far over the limit are dropped; the
    // channel stays open, the memory stays bounded and a later start still
    // hands its files over.
    void channelSurvivesIdleConnectionsAndHugeMessages() {
        vorlan::test::TempDir data;
        vorlan::test::TempDir lessons;
        std::ofstream(lessons.File("before.mp3")) << "";
        std::ofstream(lessons.File("after.mp3")) << "";
        // Under AddressSanitizer freed memory is held back for a while; the
        // player here gives it back at once, so that what it keeps is seen.
        const QByteArray sanitizerOptions = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", sanitizerOptions + ":quarantine_size_mb=1");
        Program first(data.Path());
        qputenv("ASAN_OPTIONS", sanitizerOptions);
        QTRY_VERIFY_WITH_TIMEOUT(Listening(data.Path()), kProcessTimeoutMs);
        // One hand-over first, so that the memory is measured from a player
        // that has taken files.
        Program warmUp(data.Path(), {QString::fromStdString(lessons.File("before.mp3"))});
        QVERIFY(warmUp.EndsWithCodeZero());
        QTRY_VERIFY_WITH_TIMEOUT(PlaylistText(data.Path()).find("before.mp3") != std::string::npos,
                                 kProcessTimeoutMs);
        const long before = ResidentKiB(first.Process().processId());

        const QString name = vorlan::SingleInstance::ChannelName(data.Path());
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < 200; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(name);
        }
        const qsizetype hugeSize = 10 * 1024 * 1024;
        QByteArray huge(hugeSize + 4, 'x');
        huge[0] = static_cast<char>(hugeSize >> 24);
        huge[1] = static_cast<char>(hugeSize >> 16);
        huge[2] = 0;
        huge[3] = 0;
        QLocalSocket big;
        big.connectToServer(name);
        big.write(huge);
        for (int i = 0; i < 20 && big.state() == QLocalSocket::ConnectedState; ++i) {
            big.waitForBytesWritten(100);
        }

        Program second(data.Path(), {QString::fromStdString(lessons.File("after.mp3"))});
        QVERIFY(second.EndsWithCodeZero());
        QTRY_VERIFY_WITH_TIMEOUT(PlaylistText(data.Path()).find("after.mp3") != std::string::npos,
                                 kProcessTimeoutMs);
        QVERIFY(Listening(data.Path()));
        // Less than the message: it was never held.
        QCOMPARE_LT(ResidentKiB(first.Process().processId()) - before, hugeSize / 1024);
        first.Process().terminate();
        QVERIFY(first.EndsWithCodeZero());
    }

    // A copy of the program in a folder of its own (root's, as an installed
    // program's is), started without --data-dir: its files go to the XDG
    // data folder unless a "portable" marker lies beside it.
    void dataFolderBesideTheProgramOnlyWithTheMarker_data() {
        QTest::addColumn<bool>("marker");
        QTest::newRow("installed copy") << false;
        QTest::newRow("portable copy") << true;
    }

    void dataFolderBesideTheProgramOnlyWithTheMarker() {
        QFETCH(bool, marker);
        vorlan::test::TempDir programFolder;
        vorlan::test::TempDir home;
        const std::string program = programFolder.File("vorlan");
        std::filesystem::copy_file(VORLAN_PROGRAM, program);
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        if (marker) {
            std::ofstream(programFolder.File(vorlan::kPortableMarker)) << "";
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home.Path()));
        environment.remove("XDG_DATA_HOME");
        const std::string expected =
            marker ? programFolder.Path() : home.File(".local/share/vorlan");

        Program copy(QString::fromStdString(program), environment);
        QTRY_VERIFY_WITH_TIMEOUT(Listening(expected), kProcessTimeoutMs);
        QVERIFY(std::filesystem::is_directory(expected + "/Encoder"));
        if (!marker) {
            QCOMPARE_EQ(Names(programFolder.Path()), std::vector<std::string>({"vorlan"}));
        }
        copy.Process().terminate();
        QVERIFY(copy.EndsWithCodeZero());
    }

    // The build puts the marker beside the program it builds, so that a
    // build run in place keeps its files there.
    void buildCarriesTheMarker() {
        QVERIFY(std::filesystem::exists(std::filesystem::path(VORLAN_PROGRAM).parent_path() /
                                        vorlan::kPortableMarker));
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
