// The program as a learner gets it: installed with `cmake --install` into a
// folder of the test's own (DESTDIR, prefix /usr), its desktop entry and
// AppStream metadata valid, then started from there under the display with
// the null audio output, a home and data folder of the test's own and a
// session bus of its own (through which the test reads what plays). At the
// first start the demonstration lesson waits in the playlist; a double click
// plays it; ← pressed while another window has the focus records the line
// that sounds and pauses, pressed again resumes; a second start hands its
// lesson to the first; closing saves the playlist and the notebook in the
// XDG data folder and nothing beside the program.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "ProgramWindow.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"
#include "ui/PrivateBus.h"

namespace {

using vorlan::test::MainWindowOf;
using vorlan::test::Output;
using vorlan::test::Run;
using vorlan::test::TempDir;

constexpr int kWaitMs = 60'000;
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.vorlan");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const std::string kDemo = "/usr/share/vorlan/demo/示例课程.mp3";
// The demonstration lesson's third line and where it starts and ends, in ms.
const std::string kThirdLine = "It is next to the park.|在公园旁边。";
constexpr qlonglong kThirdLineStartMs = 14'300;
constexpr qlonglong kThirdLineEndMs = 19'020;

QVariant Property(const QDBusConnection& bus, const char* name) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QString::fromLatin1(name);
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().front().value<QDBusVariant>().variant();
}

QString PlaybackStatus(const QDBusConnection& bus) {
    return Property(bus, "PlaybackStatus").toString();
}

qlonglong PositionMs(const QDBusConnection& bus) {
    return Property(bus, "Position").toLongLong() / 1000;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string TextOf(const std::string& path) {
    return vorlan::Gb18030ToUtf8(vorlan::ReadFileBytes(path).value_or(""));
}

}  // namespace

class InstalledProgramTest : public QObject {
    Q_OBJECT
  private slots:
    void installedProgramFromFirstStartToClose() {
        // Install, as a package would, and check what the desktop reads.
        TempDir root;
        const std::string usr = root.File("usr");
        QProcessEnvironment installEnvironment = QProcessEnvironment::systemEnvironment();
        installEnvironment.insert("DESTDIR", QString::fromStdString(root.Path()));
        QCOMPARE_EQ(
            Run("cmake", {"--install", VORLAN_BUILD_DIR, "--prefix", "/usr"}, installEnvironment),
            0);
        QCOMPARE_EQ(Names(usr + "/bin"), std::vector<std::string>({"vorlan", "vorlan-cli"}));
        // The installed vorlan-cli finds the program of its lines command.
        QCOMPARE_EQ(Names(usr + "/libexec/vorlan"),
                    std::vector<std::string>({"vorlan-cli-anki", "vorlan-cli-lines"}));
        QVERIFY(Output(QString::fromStdString(usr + "/bin/vorlan-cli"),
                       {"lines", QString::fromStdString(usr + "/share/vorlan/demo/示例课程.mp3")})
                    .startsWith("520\t00:00.52\t1\t第1句"));
        QCOMPARE_EQ(Names(usr + "/share/vorlan/demo"),
                    std::vector<std::string>({"示例课程.lrc", "示例课程.mp3"}));
        QVERIFY(std::filesystem::is_regular_file(usr +
                                                 "/share/icons/hicolor/scalable/apps/vorlan.svg"));
        const std::string desktopEntry = usr + "/share/applications/vorlan.desktop";
        QCOMPARE_EQ(Run("desktop-file-validate", {QString::fromStdString(desktopEntry)}), 0);
        const std::string entryText = TextOf(desktopEntry);
        for (const char* line : {"Exec=vorlan %F", "MimeType=audio/mpeg;",
                                 "Categories=AudioVideo;Audio;Education;", "Icon=vorlan"}) {
            QVERIFY2(entryText.find(std::string("\n") + line + "\n") != std::string::npos, line);
        }
        const std::vector<std::string> metainfo = Names(usr + "/share/metainfo");
        QCOMPARE_EQ(metainfo.size(), 1u);
        QCOMPARE_EQ(Run("appstreamcli",
                        {"validate", "--no-net",
                         QString::fromStdString(usr + "/share/metainfo/" + metainfo.front())}),
                    0);
        // What software centres show beside the description.
        const std::string metainfoText = TextOf(usr + "/share/metainfo/" + metainfo.front());
        for (const char* element : {"<url type=\"homepage\">", "<developer_name>", "<screenshots>",
                                    "<screenshot type=\"default\">"}) {
            QVERIFY2(metainfoText.find(element) != std::string::npos, element);
        }

        // The first start, on a home of the test's own.
        vorlan::test::PrivateBus bus;
        QVERIFY(!bus.Address().isEmpty());
        QDBusConnection client = bus.Connect(QStringLiteral("learner"));
        TempDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home.Path()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(home.File("data")));
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.Address());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("VORLAN_DATA_DIR");
        const QString program = QString::fromStdString(usr + "/bin/vorlan");
        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(program, {"--audio-output", "null"});
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackStatus(client), QStringLiteral("Stopped"), kWaitMs);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = MainWindowOf(first.processId())).isEmpty(), kWaitMs);

        // The lesson waits in the first row of the playlist: a double click
        // plays it.
        QCOMPARE_EQ(Run("xdotool", {"mousemove", "--sync", "--window", window, "60", "262", "click",
                                    "--repeat", "2", "--delay", "80", "1"}),
                    0);
        QTRY_VERIFY_WITH_TIMEOUT(Output("xdotool", {"getwindowname", window})
                                     .startsWith(QStringLiteral("当前播放：示例课程")),
                                 kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackStatus(client), QStringLiteral("Playing"), kWaitMs);

        // Another window takes the focus; ← still reaches the player.
        QWidget other;
        other.setWindowTitle(QStringLiteral("another program"));
        other.resize(200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QCOMPARE_EQ(Run("xdotool", {"windowfocus", "--sync", QString::number(other.winId())}), 0);

        // Wait for the audio to reach the third line, well inside it.
        QTRY_VERIFY_WITH_TIMEOUT(PositionMs(client) >= kThirdLineStartMs + 700, kWaitMs);
        QCOMPARE_LT(PositionMs(client), kThirdLineEndMs);
        QCOMPARE_EQ(Run("xdotool", {"key", "Left"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackStatus(client), QStringLiteral("Paused"), kWaitMs);
        QCOMPARE_EQ(Run("xdotool", {"key", "Left"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackStatus(client), QStringLiteral("Playing"), kWaitMs);

        // A second start hands its lesson to the first and ends.
        TempDir lessons;
        const std::string lesson = lessons.File("第二课.mp3");
        vorlan::test::MakeToneMp3(
            lesson, vorlan::test::ToneSegments(vorlan::test::ToneFrequencies(2), 1000));
        QCOMPARE_EQ(
            Run(program, {"--audio-output", "null", QString::fromStdString(lesson)}, environment),
            0);
        const std::string data = home.File("data/vorlan");
        const std::string playlist = data + "/Vorlan播放列表.ini";
        const std::string expected =
            "Vorlan播放列表文件\r\n" + root.Path() + kDemo + "*歌词: \r\n" + lesson + "*歌词: ";
        QTRY_COMPARE_WITH_TIMEOUT(TextOf(playlist), expected, kWaitMs);
        QCOMPARE_EQ(first.state(), QProcess::Running);

        // Closing saves the list and the notebook in the data folder.
        first.terminate();
        QVERIFY(first.waitForFinished(kWaitMs));
        QCOMPARE_EQ(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE_EQ(first.exitCode(), 0);
        QCOMPARE_EQ(TextOf(playlist), expected);
        const std::vector<std::string> notes = Names(data + "/记错本");
        QCOMPARE_EQ(notes.size(), 1u);
        const std::string note =
            vorlan::ReadFileBytes(data + "/记错本/" + notes.front()).value_or("");
        QVERIFY2(note.find(kThirdLine) != std::string::npos, note.c_str());
        QCOMPARE_EQ(Names(usr + "/bin"), std::vector<std::string>({"vorlan", "vorlan-cli"}));
    }
};

QTEST_MAIN(InstalledProgramTest)
#include "InstalledProgramTest.moc"
