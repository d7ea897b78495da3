// The real program and the desktop's media controls: on a session bus of the
// test's own it offers them under its name, a remote (gdbus, as playerctl
// would) can end it through the normal close, and a second start never takes
// the name. Without a session bus it starts as ever and says nothing about
// the bus (the window test shows that it plays then).
//
// The study commands of `vorlan --remote NAME` reach the player on the same
// data folder, seen here through those controls; without a player the
// command ends with 1 and the reason, and another account's is refused.
//
// The program runs on the offscreen platform, so that it takes no hotkeys
// from the tests that share the display.
#include <sys/stat.h>
#include <unistd.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>

#include <QDir>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <fstream>
#include <optional>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"
#include "ui/PrivateBus.h"

namespace {

using vorlan::test::TempDir;

constexpr int kWaitMs = 60'000;
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.vorlan");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

// A lesson of three lines of 2 s, each its own pitch.
std::string MakeLesson(const TempDir& folder) {
    const std::string path = folder.File("第一课.mp3");
    vorlan::test::MakeToneMp3(path,
                              vorlan::test::ToneSegments(vorlan::test::ToneFrequencies(3), 2000));
    std::ofstream(folder.File("第一课.lrc"), std::ios::binary)
        << "[00:00.00]one\r\n[00:02.00]two\r\n[00:04.00]three\r\n";
    return path;
}

// The program on `dataDir` with `files`, the bus given by `busAddress`
// (none at all when null; unreachable when empty).
void StartProgram(QProcess& process, const std::string& dataDir, const QStringList& files,
                  const QString* busAddress, const QString& audioOutput = QStringLiteral("null")) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("VORLAN_DATA_DIR");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    if (busAddress != nullptr) {
        environment.insert("DBUS_SESSION_BUS_ADDRESS", *busAddress);
    }
    process.setProcessEnvironment(environment);
    process.start(VORLAN_PROGRAM, QStringList({"--audio-output", audioOutput, "--data-dir",
                                               QString::fromStdString(dataDir)}) +
                                      files);
}

bool EndsWithCodeZero(QProcess& process) {
    return process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The process that holds the player's name on the bus; 0 when none does.
uint NameOwner(const QDBusConnection& bus) {
    const QDBusReply<uint> owner = bus.interface()->servicePid(kService);
    return owner.isValid() ? owner.value() : 0;
}

// The player's property `name`; invalid when it cannot be read.
QVariant PlayerProperty(const QDBusConnection& bus, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.mpris.MediaPlayer2.Player") << name;
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().front().value<QDBusVariant>().variant();
}

QString PlaybackStatus(const QDBusConnection& bus) {
    return PlayerProperty(bus, QStringLiteral("PlaybackStatus")).toString();
}

// The position in microseconds; -1 when it cannot be read.
qlonglong PositionUs(const QDBusConnection& bus) {
    const QVariant position = PlayerProperty(bus, QStringLiteral("Position"));
    return position.isValid() ? position.toLongLong() : -1;
}

// Runs gdbus (as a desktop remote would) on the bus; true when it succeeded.
bool Gdbus(const QString& address, const QString& method, const QStringList& args = {}) {
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                QStringList{"call", "--address", address, "--dest", kService, "--object-path",
                            kPath, "--method", method} +
                    args);
    return gdbus.waitForFinished(kWaitMs) && gdbus.exitStatus() == QProcess::NormalExit &&
           gdbus.exitCode() == 0;
}

struct ToolRun {
    bool ok = false;  // ended by itself with exit code 0
    QString out;      // stdout, without its last line break
};

// Runs a desktop tool (playerctl, gdbus) with the session bus at `address`.
ToolRun DesktopTool(const QString& address, const QString& program, const QStringList& args) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    tool.setProcessEnvironment(environment);
    tool.start(program, args);
    const bool ended = tool.waitForFinished(kWaitMs) && tool.exitStatus() == QProcess::NormalExit;
    return {ended && tool.exitCode() == 0,
            QString::fromUtf8(tool.readAllStandardOutput()).trimmed()};
}

// playerctl on the player named `player` ("vorlan", "vorlan.instance42").
ToolRun Playerctl(const QString& address, const QStringList& args,
                  const QString& player = QStringLiteral("vorlan")) {
    const QStringList which = player.isEmpty() ? QStringList{} : QStringList{"--player", player};
    return DesktopTool(address, QStringLiteral("playerctl"), which + args);
}

// A number property of the player's interface as gdbus reads it ("(<1.3>,)");
// NaN when it cannot be read.
double GdbusNumber(const QString& address, const QString& property) {
    QString out = DesktopTool(address, QStringLiteral("gdbus"),
                              {"call", "--session", "--dest", kService, "--object-path", kPath,
                               "--method", "org.freedesktop.DBus.Properties.Get",
                               "org.mpris.MediaPlayer2.Player", property})
                      .out;
    if (!out.startsWith(QStringLiteral("(<")) || !out.endsWith(QStringLiteral(">,)"))) {
        return std::nan("");
    }
    bool number = false;
    const double value = out.mid(2, out.size() - 5).toDouble(&number);
    return number ? value : std::nan("");
}

bool GdbusSet(const QString& address, const QString& property, const QString& value) {
    return DesktopTool(address, QStringLiteral("gdbus"),
                       {"call", "--session", "--dest", kService, "--object-path", kPath, "--method",
                        "org.freedesktop.DBus.Properties.Set", "org.mpris.MediaPlayer2.Player",
                        property, value})
        .ok;
}

std::string PlaylistText(const std::string& dataDir) {
    return vorlan::Gb18030ToUtf8(
        vorlan::ReadFileBytes(dataDir + "/Vorlan播放列表.ini").value_or(""));
}

// A bus of the test's own with a remote on it, a data folder and a lesson.
struct LessonOnBus {
    vorlan::test::PrivateBus bus;
    QDBusConnection client = bus.Connect(QStringLiteral("remote"));
    TempDir data;
    TempDir lessons;
    std::string lesson = MakeLesson(lessons);

    // Starts `program` on the data folder with the lesson; true once it
    // plays it.
    bool StartPlaying(QProcess& program) {
        if (bus.Address().isEmpty()) {
            return false;
        }
        StartProgram(program, data.Path(), {QString::fromStdString(lesson)}, &bus.Address());
        return QTest::qWaitFor(
            [this] { return PlaybackStatus(client) == QStringLiteral("Playing"); }, kWaitMs);
    }
};

// The value of `key` in the player's Metadata ("xesam:asText": the line
// shown now).
QString MetadataValue(const QDBusConnection& bus, const QString& key) {
    const QVariant metadata = PlayerProperty(bus, QStringLiteral("Metadata"));
    return qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>()).value(key).toString();
}

// What `vorlan --remote` ended with, and what it said.
struct RemoteOutcome {
    int exitCode = -1;
    QString said;
};

// `vorlan --data-dir DIR --remote COMMAND` in `environment`, as the user
// `uid` when it is given (the test runs as root then).
RemoteOutcome Remote(const std::string& dataDir, const QString& command,
                     QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                     std::optional<uid_t> uid = std::nullopt) {
    QProcess remote;
    environment.remove("VORLAN_DATA_DIR");
    remote.setProcessEnvironment(environment);
    if (uid) {
        remote.setChildProcessModifier([id = *uid] {
            if (::setgid(id) != 0 || ::setuid(id) != 0) {
                ::_exit(99);
            }
        });
    }
    remote.start(VORLAN_PROGRAM,
                 {"--data-dir", QString::fromStdString(dataDir), "--remote", command});
    if (!remote.waitForFinished(kWaitMs) || remote.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return {remote.exitCode(), QString::fromUtf8(remote.readAllStandardError())};
}

}  // namespace

class MprisProgramTest : public QObject {
    Q_OBJECT
  private slots:
    void quitFromTheBusSavesAndEnds() {
        LessonOnBus on;
        const QDBusConnection& client = on.client;
        const vorlan::test::PrivateBus& bus = on.bus;
        QProcess program;
        QVERIFY(on.StartPlaying(program));
        QCOMPARE_EQ(NameOwner(client), static_cast<uint>(program.processId()));

        QVERIFY(Gdbus(bus.Address(), QStringLiteral("org.mpris.MediaPlayer2.Player.PlayPause")));
        QCOMPARE_EQ(PlaybackStatus(client), QStringLiteral("Paused"));

        QVERIFY(Gdbus(bus.Address(), QStringLiteral("org.mpris.MediaPlayer2.Quit")));
        QVERIFY(EndsWithCodeZero(program));
        QCOMPARE_EQ(PlaylistText(on.data.Path()), "Vorlan播放列表文件\r\n" + on.lesson + "*歌词: ");
        // The name goes with the program.
        QTRY_COMPARE_WITH_TIMEOUT(NameOwner(client), 0u, kWaitMs);
    }

    // A start without files goes on where the last run was closed: the same
    // lesson, paused at the start of the line it was on, and one PlayPause
    // plays on from there.
    void theNextStartGoesOnWhereTheLastEnded() {
        LessonOnBus on;
        QProcess first;
        QVERIFY(on.StartPlaying(first));
        // On into the third line (4 s to 6 s).
        QVERIFY(Gdbus(on.bus.Address(), QStringLiteral("org.mpris.MediaPlayer2.Player.Seek"),
                      {QStringLiteral("4500000")}));
        QTRY_VERIFY_WITH_TIMEOUT(PositionUs(on.client) >= 4'000'000, kWaitMs);
        QVERIFY(Gdbus(on.bus.Address(), QStringLiteral("org.mpris.MediaPlayer2.Quit")));
        QVERIFY(EndsWithCodeZero(first));
        QTRY_COMPARE_WITH_TIMEOUT(NameOwner(on.client), 0u, kWaitMs);

        QProcess next;
        StartProgram(next, on.data.Path(), {}, &on.bus.Address());
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackStatus(on.client), QStringLiteral("Paused"), kWaitMs);
        const qlonglong kept = PositionUs(on.client);
        QVERIFY2(kept >= 4'000'000 && kept < 4'100'000, qPrintable(QString::number(kept)));
        QVERIFY(Gdbus(on.bus.Address(), QStringLiteral("org.mpris.MediaPlayer2.Player.PlayPause")));
        QCOMPARE_EQ(PlaybackStatus(on.client), QStringLiteral("Playing"));
        QTRY_VERIFY_WITH_TIMEOUT(PositionUs(on.client) > kept, kWaitMs);

        next.terminate();
        QVERIFY(EndsWithCodeZero(next));
    }

    void aSecondStartNeverTakesTheName() {
        vorlan::test::PrivateBus bus;
        QDBusConnection client = bus.Connect(QStringLiteral("remote"));
        TempDir data;
        TempDir lessons;
        const std::string lesson = MakeLesson(lessons);
        QProcess first;
        StartProgram(first, data.Path(), {}, &bus.Address());
        QTRY_VERIFY_WITH_TIMEOUT(NameOwner(client) != 0, kWaitMs);

        QProcess second;
        StartProgram(second, data.Path(), {QString::fromStdString(lesson)}, &bus.Address());
        QVERIFY(EndsWithCodeZero(second));
        QCOMPARE_EQ(NameOwner(client), static_cast<uint>(first.processId()));
        // The files went to the first, which plays them.
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackStatus(client), QStringLiteral("Playing"), kWaitMs);

        first.terminate();
        QVERIFY(EndsWithCodeZero(first));
    }

    // What playerctl and gdbus see and steer: the lesson's tags and exact
    // length, the rate of the real-time speed both ways (0 pauses), the
    // play orders as loop status and shuffle both ways, and a lesson opened
    // by its address.
    void desktopToolsSeeAndSteerThePlayer() {
        vorlan::test::PrivateBus bus;
        QVERIFY(!bus.Address().isEmpty());
        const QString& address = bus.Address();
        TempDir data;
        TempDir lessons;
        const std::string tagged = lessons.File("第二课.mp3");
        vorlan::test::MakeToneMp3(tagged, {{440, 2000}, {880, 2000}, {660, 2350}});
        std::ofstream(lessons.File("第二课.lrc"), std::ios::binary)
            << "[ti:问路]\r\n[ar:Alice]\r\n[al:新概念英语]\r\n"
               "[00:00.00]one\r\n[00:02.00]two\r\n[00:04.00]three\r\n";
        const std::string plain = MakeLesson(lessons);
        QProcess program;
        StartProgram(program, data.Path(), {QString::fromStdString(tagged)}, &address);
        QTRY_COMPARE_WITH_TIMEOUT(Playerctl(address, {"status"}).out, QStringLiteral("Playing"),
                                  kWaitMs);

        const struct {
            const char* key;
            const char* value;
        } metadata[] = {{"xesam:title", "问路"},
                        {"xesam:artist", "Alice"},
                        {"xesam:album", "新概念英语"},
                        {"mpris:length", "6350000"}};
        for (const auto& field : metadata) {
            QCOMPARE_EQ(Playerctl(address, {"metadata", field.key}).out,
                        QString::fromUtf8(field.value));
        }

        QCOMPARE_EQ(GdbusNumber(address, "Rate"), 1.0);
        QCOMPARE_EQ(GdbusNumber(address, "MinimumRate"), 0.33);
        QCOMPARE_EQ(GdbusNumber(address, "MaximumRate"), 3.0);
        // A rate is played at the nearest speed of the speed box; one outside
        // the range, or no number, changes nothing.
        const struct {
            const char* set;
            double reads;
        } rates[] = {{"<1.3>", 1.3}, {"<1.32>", 1.3}, {"<0.2>", 1.3},
                     {"<4.0>", 1.3}, {"<inf>", 1.3},  {"<nan>", 1.3},
                     {"<0.5>", 0.5}, {"<1.02>", 1.0}, {"<2.0>", 2.0}};
        for (const auto& rate : rates) {
            QVERIFY2(GdbusSet(address, "Rate", rate.set), rate.set);
            QCOMPARE_EQ(GdbusNumber(address, "Rate"), rate.reads);
        }
        QVERIFY(GdbusSet(address, "Rate", "<0.0>"));
        QCOMPARE_EQ(Playerctl(address, {"status"}).out, QStringLiteral("Paused"));
        QCOMPARE_EQ(GdbusNumber(address, "Rate"), 2.0);
        QVERIFY(Playerctl(address, {"play"}).ok);

        const struct {
            QStringList command;
            const char* loop;
            const char* shuffle;
        } orders[] = {{{"loop"}, "None", "Off"},
                      {{"loop", "Track"}, "Track", "Off"},
                      {{"loop", "Playlist"}, "Playlist", "Off"},
                      {{"shuffle", "On"}, "None", "On"},
                      {{"loop", "Track"}, "Track", "Off"},
                      {{"shuffle", "On"}, "None", "On"},
                      {{"shuffle", "Off"}, "None", "Off"},
                      {{"loop", "None"}, "None", "Off"}};
        for (const auto& order : orders) {
            QVERIFY(Playerctl(address, order.command).ok);
            QCOMPARE_EQ(Playerctl(address, {"loop"}).out, QString::fromLatin1(order.loop));
            QCOMPARE_EQ(Playerctl(address, {"shuffle"}).out, QString::fromLatin1(order.shuffle));
        }

        // An address of a local file adds and plays it, as the command line
        // would; anything else is left alone.
        QVERIFY(Playerctl(address, {"open", "https://example.com/x.mp3"}).ok);
        QCOMPARE_EQ(Playerctl(address, {"metadata", "xesam:title"}).out, QStringLiteral("问路"));
        const QString uri = QUrl::fromLocalFile(QString::fromStdString(plain)).toString();
        QVERIFY(Playerctl(address, {"open", uri}).ok);
        QTRY_COMPARE_WITH_TIMEOUT(Playerctl(address, {"metadata", "xesam:title"}).out,
                                  QStringLiteral("第一课"), kWaitMs);
        QCOMPARE_EQ(Playerctl(address, {"metadata", "xesam:artist"}).out, QString());
        QCOMPARE_EQ(Playerctl(address, {"status"}).out, QStringLiteral("Playing"));
        QCOMPARE_EQ(PlaylistText(data.Path()),
                    "Vorlan播放列表文件\r\n" + tagged + "*歌词: \r\n" + plain + "*歌词: ");

        program.terminate();
        QVERIFY(EndsWithCodeZero(program));
    }

    // A player of another data folder on the same bus is a player of its own
    // for the desktop, under the name of its instance.
    void aPlayerOfAnotherDataFolderGetsAnInstanceName() {
        vorlan::test::PrivateBus bus;
        QDBusConnection client = bus.Connect(QStringLiteral("remote"));
        TempDir data;
        TempDir otherData;
        QProcess first;
        StartProgram(first, data.Path(), {}, &bus.Address());
        QTRY_VERIFY_WITH_TIMEOUT(NameOwner(client) != 0, kWaitMs);
        QProcess second;
        StartProgram(second, otherData.Path(), {}, &bus.Address());
        const QString instance =
            QStringLiteral("vorlan.instance") + QString::number(second.processId());
        QTRY_VERIFY_WITH_TIMEOUT(
            Playerctl(bus.Address(), {"--list-all"}, {}).out.split('\n').contains(instance),
            kWaitMs);
        QCOMPARE_EQ(NameOwner(client), static_cast<uint>(first.processId()));
        QCOMPARE_EQ(Playerctl(bus.Address(), {"status"}, instance).out, QStringLiteral("Stopped"));

        second.terminate();
        QVERIFY(EndsWithCodeZero(second));
        first.terminate();
        QVERIFY(EndsWithCodeZero(first));
    }

    void withoutABusThePlayerStarts_data() {
        QTest::addColumn<bool>("addressGiven");
        QTest::newRow("no bus address") << false;
        QTest::newRow("an address where no bus listens") << true;
    }

    void withoutABusThePlayerStarts() {
        QFETCH(bool, addressGiven);
        TempDir data;
        TempDir lessons;
        const std::string lesson = MakeLesson(lessons);
        const QString nowhere =
            QStringLiteral("unix:path=") + QString::fromStdString(lessons.File("no-bus-here"));
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        StartProgram(program, data.Path(), {QString::fromStdString(lesson)},
                     addressGiven ? &nowhere : nullptr);
        // The lesson is taken (the playlist is saved as it is added) and the
        // program runs on.
        const std::string expected = "Vorlan播放列表文件\r\n" + lesson + "*歌词: ";
        QTRY_COMPARE_WITH_TIMEOUT(PlaylistText(data.Path()), expected, kWaitMs);
        QCOMPARE_EQ(program.state(), QProcess::Running);

        program.terminate();
        QVERIFY(EndsWithCodeZero(program));
        const QString output = QString::fromUtf8(program.readAll());
        QVERIFY2(!output.contains(QStringLiteral("dbus"), Qt::CaseInsensitive), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("mpris"), Qt::CaseInsensitive),
                 qPrintable(output));
    }

    // Each command does what its key or the desktop's play-pause does, and
    // ends with 0 once the player has it.
    void remoteCommandsReachThePlayer() {
        LessonOnBus on;
        TempDir second;
        const std::string secondLesson = MakeLesson(second);
        QProcess program;
        StartProgram(program, on.data.Path(),
                     {QString::fromStdString(on.lesson), QString::fromStdString(secondLesson)},
                     &on.bus.Address());
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackStatus(on.client), QStringLiteral("Playing"), kWaitMs);
        QCOMPARE_EQ(Remote(on.data.Path(), QStringLiteral("--")).exitCode, 2);
        const auto url = [&] { return MetadataValue(on.client, QStringLiteral("xesam:url")); };
        const QString firstUrl = url();
        QVERIFY(firstUrl.contains(QString::fromStdString(on.lessons.Path())));

        const struct {
            const char* command;
            const char* status;  // PlaybackStatus afterwards
            bool secondPlays;
        } steps[] = {
            {"record", "Paused", false},     {"play-pause", "Playing", false},
            {"play-pause", "Paused", false}, {"record", "Playing", false},
            {"next", "Playing", true},       {"previous", "Playing", false},
        };
        for (const auto& step : steps) {
            const RemoteOutcome outcome = Remote(on.data.Path(), QString::fromLatin1(step.command));
            QCOMPARE_EQ(outcome.exitCode, 0);
            QVERIFY2(outcome.said.isEmpty(), qPrintable(outcome.said));
            QTRY_COMPARE_WITH_TIMEOUT(PlaybackStatus(on.client), QString::fromLatin1(step.status),
                                      kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(url() != firstUrl, step.secondPlays, kWaitMs);
        }
        // repeat: the line plays again from its start.
        QTRY_VERIFY_WITH_TIMEOUT(PositionUs(on.client) >= 1'000'000, kWaitMs);
        QCOMPARE_EQ(MetadataValue(on.client, QStringLiteral("xesam:asText")),
                    QStringLiteral("one"));
        QCOMPARE_EQ(Remote(on.data.Path(), QStringLiteral("repeat")).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(PositionUs(on.client) < 900'000, kWaitMs);
        QCOMPARE_EQ(MetadataValue(on.client, QStringLiteral("xesam:asText")),
                    QStringLiteral("one"));

        // The first record wrote the line into the notebook, and nothing else did.
        program.terminate();
        QVERIFY(EndsWithCodeZero(program));
        const QStringList notes =
            QDir(QString::fromStdString(on.data.File("记错本"))).entryList(QDir::Files);
        QCOMPARE_EQ(notes.size(), 1);
        QCOMPARE_EQ(vorlan::ReadFileBytes(on.data.File("记错本/") + notes[0].toStdString()),
                    std::optional<std::string>("one 〔第一课.mp3 00:00.00〕\r\n"));
    }

    void remoteCommandWithoutAPlayerEndsWithOne() {
        TempDir data;
        for (const char* command : {"record", "play-pause"}) {
            const RemoteOutcome outcome = Remote(data.Path(), QString::fromLatin1(command));
            QCOMPARE_EQ(outcome.exitCode, 1);
            QVERIFY2(outcome.said.contains(QStringLiteral("没有正在运行的播放器")),
                     qPrintable(outcome.said));
        }
        // A player that ran and was closed is gone too.
        LessonOnBus on;
        QProcess program;
        QVERIFY(on.StartPlaying(program));
        program.terminate();
        QVERIFY(EndsWithCodeZero(program));
        QCOMPARE_EQ(Remote(on.data.Path(), QStringLiteral("next")).exitCode, 1);
    }

    // A command from another account never reaches the player: the channel
    // and its lock are this user's alone, and each end checks the other.
    void remoteCommandFromAnotherAccountIsRefused() {
        if (::geteuid() != 0) {
            QSKIP("needs root, to run the command as another account");
        }
        LessonOnBus on;
        // The channel and its lock in the data folder, which the stranger can
        // enter: only their own modes keep the stranger out.
        QCOMPARE_EQ(::chmod(on.data.Path().c_str(), 0755), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("XDG_RUNTIME_DIR");
        environment.remove("VORLAN_DATA_DIR");
        QProcess program;
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", on.bus.Address());
        program.setProcessEnvironment(environment);
        program.start(VORLAN_PROGRAM,
                      {"--audio-output", "null", "--data-dir",
                       QString::fromStdString(on.data.Path()), QString::fromStdString(on.lesson)});
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackStatus(on.client), QStringLiteral("Playing"), kWaitMs);

        constexpr uid_t kStrangerId = 54321;
        const RemoteOutcome outcome =
            Remote(on.data.Path(), QStringLiteral("record"), environment, kStrangerId);
        QCOMPARE_EQ(outcome.exitCode, 1);
        QVERIFY2(!outcome.said.isEmpty(), "the reason is said");
        QTest::qWait(500);
        QCOMPARE_EQ(PlaybackStatus(on.client), QStringLiteral("Playing"));
        // The same command as this user reaches it.
        QCOMPARE_EQ(Remote(on.data.Path(), QStringLiteral("record"), environment).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackStatus(on.client), QStringLiteral("Paused"), kWaitMs);
        program.terminate();
        QVERIFY(EndsWithCodeZero(program));
    }
};

QTEST_MAIN(MprisProgramTest)
#include "MprisProgramTest.moc"
