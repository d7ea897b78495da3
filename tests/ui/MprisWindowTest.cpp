// The desktop's media controls over a private session bus: the real window
// over libmpv (null output) offers them, and the test drives them as a media
// panel would, through its own connection. Every request must leave the
// window as its own control would: the buttons, the subtitle row, the
// repeat counter and the playlist's highlight.
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "platform/MprisService.h"
#include "platform/MpvMediaPlayer.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"
#include "ui/MainWindow.h"
#include "ui/PrivateBus.h"

namespace {

using vorlan::test::CallAndWait;
using vorlan::test::TempDir;

// Drives the real window from a second connection on a private bus and compares what the bus
// reports with the window's widgets and engine state. MprisWindow::Start brings up the window,
// offers its controls and subscribes ChangeRecorder; after that, Call sends requests, Get reads
// properties afresh, and the recorder keeps what was announced. Tests check a Get directly but
// wait for announcements, which arrive later through the event loop. Lessons writes the audio and
// subtitles to play, so row numbers and times follow from its four lines of 3 s. The limit below
// is a ceiling for those waits.
constexpr int kWaitMs = 60'000;
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.vorlan");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// mpv's null driver needs no sound device yet keeps real playback time, so GetPosition() advances
// as it would with sound.
vorlan::MpvPlayerOptions NullOutput() {
    vorlan::MpvPlayerOptions options;
    options.audioDriver = "null";
    return options;
}

// Lessons of four lines of 3 s each (one pitch per line), with their
// subtitles, in a folder of their own.
struct Lessons {
    TempDir folder;
    std::vector<std::string> paths;

    // Renders the tone once and copies it under each name; tone.mp3 itself is left out of paths.
    // The first and third subtitle lines carry the lesson's name, so a caption tells which file is
    // loaded as well as which line is current.
    explicit Lessons(const std::vector<std::string>& names) {
        const std::string audio = folder.File("tone.mp3");
        vorlan::test::MakeToneMp3(
            audio, vorlan::test::ToneSegments(vorlan::test::ToneFrequencies(4), 3000));
        for (const std::string& name : names) {
            const std::string path = folder.File(name + ".mp3");
            std::filesystem::copy_file(audio, path);
            // The temporary stream closes at the end of the statement, so the subtitles are on
            // disk before the path is handed out. The .lrc shares the .mp3's stem, and its stamps
            // at 0, 3, 6 and 9 s fall on the changes of tone.
            std::ofstream(folder.File(name + ".lrc"), std::ios::binary)
                << "[00:00.00]first of " << name << "\r\n[00:03.00]second\r\n[00:06.00]third of "
                << name << "\r\n[00:09.00]fourth\r\n";
            paths.push_back(path);
        }
    }
};

// Records the PropertiesChanged signals of the player's interface.
class ChangeRecorder : public QObject {
    Q_OBJECT
  public:
    std::vector<QVariantMap> changes;

    // The last value sent for `property`, invalid when none was.
    QVariant Last(const QString& property) const {
        // Goes backwards because a signal need not carry every property: after a PlaybackStatus
        // signal and then one with Metadata alone, the newest status is in the older map.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            if (it->contains(property)) {
                return it->value(property);
            }
        }
        return {};
    }

  public slots:
    // The subscription covers the object path, where the root interface lives as well, so signals
    // for other interfaces are dropped here. The third argument, the invalidated names, is not
    // used.
    void OnChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface == kPlayer) {
            changes.push_back(changed);
        }
    }
};

// A map nested in a variant comes off the bus as a QDBusArgument that still has to be unpacked; a
// value that is already a map goes through toMap(). Metadata passes through here both when read
// and when taken from a signal.
QVariantMap AsMap(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    return value.toMap();
}

// The real window, its media controls offered on a bus of the test's own,
// and the test's connection to that bus.
struct MprisWindow {
    // QtDBus keeps connections by name for the whole process, so each fixture needs fresh names:
    // the first takes client1 and service2, the next client3 and service4.
    static inline int connections = 0;

    // Declaration order matters: client is made from bus, and window from media and hotkeys, so
    // those must be constructed earlier and, by the rules of C++, are destroyed later.
    vorlan::test::PrivateBus bus;
    TempDir dataDir;
    vorlan::MpvMediaPlayer media{NullOutput()};
    vorlan::test::FakeHotkeys hotkeys;
    vorlan::MainWindow window{dataDir.Path(), {media, media, hotkeys}};
    QDBusConnection client = bus.Connect(QStringLiteral("client%1").arg(++connections));
    ChangeRecorder recorder;

    // Must return true before anything else is used. The window is started and shown before it
    // offers its controls, and the subscription comes last, so changes announced earlier are not
    // in the recorder.
    bool Start() {
        if (bus.Address().isEmpty() || !window.Start({})) {
            return false;
        }
        window.show();
        if (!window.OfferMediaControls(
                bus.Connect(QStringLiteral("service%1").arg(++connections)))) {
            return false;
        }
        // The SLOT text has to match OnChanged's signature, since QtDBus resolves it at run time;
        // a mismatch makes connect() return false.
        return client.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"),
                              &recorder, SLOT(OnChanged(QString, QVariantMap, QStringList)));
    }

    // Calls a method of the player's interface and waits for its answer.
    bool Call(const QString& method, const QVariantList& args = {},
              const QString& interface = kPlayer) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        call.setArguments(args);
        // True means the service answered without an error, not that the request had an effect: a
        // SetPosition with a stale track id gets a reply too.
        return CallAndWait(client, call).type() == QDBusMessage::ReplyMessage;
    }

    QVariant Get(const QString& property, const QString& interface = kPlayer) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
        call << interface << property;
        const QDBusMessage reply = CallAndWait(client, call);
        // An error or an empty answer becomes an invalid QVariant, which reads as an empty string,
        // false or 0 in the callers.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        return reply.arguments().front().value<QDBusVariant>().variant();
    }

    QString Status() { return Get(QStringLiteral("PlaybackStatus")).toString(); }
    QVariantMap Metadata() { return AsMap(Get(QStringLiteral("Metadata"))); }

    template <typename T = QWidget>
    T* Find(const char* name) {
        return window.findChild<T*>(QString::fromUtf8(name));
    }
    const vorlan::StateFields& State() { return window.GetPlayer().GetStateFields(); }
};

}  // namespace

class MprisWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void identityOfThePlayer() {
        MprisWindow f;
        QVERIFY(f.Start());
        const QString root = QStringLiteral("org.mpris.MediaPlayer2");
        QCOMPARE_EQ(f.Get(QStringLiteral("Identity"), root).toString(),
                    QStringLiteral("Vorlan英语专用播放器"));
        QCOMPARE_EQ(f.Get(QStringLiteral("DesktopEntry"), root).toString(),
                    QStringLiteral("vorlan"));
        QCOMPARE_EQ(f.Get(QStringLiteral("SupportedMimeTypes"), root).toStringList(),
                    QStringList({QStringLiteral("audio/mpeg")}));
        QVERIFY(f.Get(QStringLiteral("CanQuit"), root).toBool());
        QVERIFY(f.Get(QStringLiteral("CanRaise"), root).toBool());
        // Nothing loaded yet: stopped, no track, nothing to pause or seek.
        QCOMPARE_EQ(f.Status(), QStringLiteral("Stopped"));
        QCOMPARE_EQ(f.Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(),
                    QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")));
        QVERIFY(!f.Get(QStringLiteral("CanPause")).toBool());
        QVERIFY(!f.Get(QStringLiteral("CanSeek")).toBool());
    }

    void playPausePausesAndResumesAsTheButtonsDo() {
        MprisWindow f;
        QVERIFY(f.Start());
        Lessons lessons({"lesson"});
        f.window.OpenPaths(lessons.paths);
        QCOMPARE_EQ(f.Status(), QStringLiteral("Playing"));
        auto* pause = f.Find<QPushButton>("pauseButton");
        auto* resume = f.Find<QPushButton>("resumeButton");

        struct Step {
            const char* status;
            bool pauseEnabled;
        };
        // OpenPaths already started the lesson, so three toggles give Paused, Playing, Paused.
        // Neighbouring steps differ in status, which keeps an older signal from satisfying the
        // wait for the new one.
        const Step steps[] = {{"Paused", false}, {"Playing", true}, {"Paused", false}};
        for (const Step& step : steps) {
            QVERIFY(f.Call(QStringLiteral("PlayPause")));
            QCOMPARE_EQ(pause->isEnabled(), step.pauseEnabled);
            QCOMPARE_EQ(resume->isEnabled(), !step.pauseEnabled);
            QCOMPARE_EQ(f.State().playbackTimerPeriod > 0, step.pauseEnabled);
            QCOMPARE_EQ(f.Status(), QString::fromLatin1(step.status));
            QTRY_COMPARE_WITH_TIMEOUT(f.recorder.Last(QStringLiteral("PlaybackStatus")).toString(),
                                      QString::fromLatin1(step.status), kWaitMs);
        }

        // Paused, the position stands; the 继续 button goes on from there.
        const std::int64_t standing = f.media.GetPosition();
        QTest::mouseClick(resume, Qt::LeftButton);
        QCOMPARE_EQ(f.Status(), QStringLiteral("Playing"));
        QTRY_VERIFY_WITH_TIMEOUT(f.media.GetPosition() > standing, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.recorder.Last(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), kWaitMs);
    }

    void pauseAndPlayDoNotToggle() {
        MprisWindow f;
        QVERIFY(f.Start());
        Lessons lessons({"lesson"});
        f.window.OpenPaths(lessons.paths);
        // Pause twice stays paused; Play twice stays playing.
        for (const char* method : {"Pause", "Pause"}) {
            // The second pass is the telling one: if Pause worked as a toggle, it would bring back
            // Playing.
            QVERIFY(f.Call(QString::fromLatin1(method)));
            QCOMPARE_EQ(f.Status(), QStringLiteral("Paused"));
            QVERIFY(f.State().resumeEnabled);
        }
        for (const char* method : {"Play", "Play"}) {
            QVERIFY(f.Call(QString::fromLatin1(method)));
            QCOMPARE_EQ(f.Status(), QStringLiteral("Playing"));
            QVERIFY(f.State().pauseEnabled);
        }
    }

    void playWithNothingLoadedStartsTheHighlightedEntry() {
        MprisWindow f;
        QVERIFY(f.Start());
        Lessons lessons({"one", "two"});
        f.window.GetPlayer().AddFiles(lessons.paths);
        // Adding and highlighting do not start playback, so the status is still Stopped. Rows
        // count from 0 and playingEntry from 1, so row 1 becomes entry 2.
        f.window.GetPlayer().SelectPlaylistRow(1);
        QCOMPARE_EQ(f.Status(), QStringLiteral("Stopped"));
        QVERIFY(f.Call(QStringLiteral("Play")));
        QCOMPARE_EQ(f.Status(), QStringLiteral("Playing"));
        QCOMPARE_EQ(f.window.GetPlayer().GetPlaylist().playingEntry, 2);
        QCOMPARE_EQ(f.Metadata().value(QStringLiteral("xesam:title")).toString(),
                    QStringLiteral("two"));
    }

    // Runs one list of steps twice, through the bus and through the hotkeys, checks each step
    // against the table and finally compares the two recordings. From row 0, where OpenPaths
    // starts, the highlight goes 1, 2, 2, 1, 0, -1, 0.
    void nextAndPreviousMoveAsTheArrowKeys() {
        struct Step {
            const char* method;
            int hotkey;       // the arrow key that does the same
            int highlighted;  // the playlist's highlight afterwards
            const char* status;
            const char* title;  // empty: no track
        };
        const Step steps[] = {
            {"Next", vorlan::kDownKey, 1, "Playing", "two"},
            {"Next", vorlan::kDownKey, 2, "Playing", "three"},
            {"Next", vorlan::kDownKey, 2, "Playing", "three"},  // the last stays
            {"Previous", vorlan::kUpKey, 1, "Playing", "two"},
            {"Previous", vorlan::kUpKey, 0, "Playing", "one"},
            {"Previous", vorlan::kUpKey, -1, "Stopped", ""},  // above the first: nothing
            {"Next", vorlan::kDownKey, 0, "Playing", "one"},
        };
        // Once over the bus, once with the keys: the same entries, the same
        // captions, the same repeat state.
        std::vector<std::string> captions[2];
        for (int run = 0; run < 2; ++run) {
            MprisWindow f;
            QVERIFY(f.Start());
            Lessons lessons({"one", "two", "three"});
            // A count other than the default 1 lets the repeat fields in the recordings show a
            // difference; chosen before opening, it is in force from the first track on.
            f.window.GetPlayer().ChooseRepeatCount("3");
            f.window.OpenPaths(lessons.paths);
            QString trackId;
            for (const Step& step : steps) {
                if (run == 0) {
                    QVERIFY(f.Call(QString::fromLatin1(step.method)));
                } else {
                    f.window.OnHotkey(f.window.GetPlayer().HotkeyId(step.hotkey));
                }
                QCOMPARE_EQ(f.window.GetPlayer().GetPlaylist().SelectedRow(), step.highlighted);
                QCOMPARE_EQ(f.Status(), QString::fromLatin1(step.status));
                const QVariantMap metadata = f.Metadata();
                QCOMPARE_EQ(metadata.value(QStringLiteral("xesam:title")).toString(),
                            QString::fromUtf8(step.title));
                // The step above the first row leaves no track, so there is nothing to describe;
                // trackId keeps the id from before it.
                if (*step.title != '\0') {
                    // A new track each time, with its own id, its file and
                    // its first line.
                    const QString id = metadata.value(QStringLiteral("mpris:trackid"))
                                           .value<QDBusObjectPath>()
                                           .path();
                    // Holds even when the file is the same: the third Next stays on "three" and
                    // the last step comes back to "one", and both must bring an id unlike the one
                    // before.
                    QVERIFY(id != trackId);
                    trackId = id;
                    QCOMPARE_EQ(metadata.value(QStringLiteral("xesam:url")).toString(),
                                QUrl::fromLocalFile(QString::fromStdString(lessons.folder.File(
                                                        std::string(step.title) + ".mp3")))
                                    .toString());
                    // MPRIS counts in microseconds: four lines of 3 s are 12 s.
                    QCOMPARE_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(),
                                12'000'000);
                    QCOMPARE_EQ(metadata.value(QStringLiteral("xesam:asText")).toString(),
                                QStringLiteral("first of ") + QString::fromUtf8(step.title));
                    if (run == 0) {
                        QTRY_COMPARE_WITH_TIMEOUT(AsMap(f.recorder.Last(QStringLiteral("Metadata")))
                                                      .value(QStringLiteral("xesam:title"))
                                                      .toString(),
                                                  QString::fromUtf8(step.title), kWaitMs);
                    }
                }
                captions[run].push_back(f.State().caption + "|" + f.State().repeatCounter + "|" +
                                        f.State().activeRepeatCount);
            }
        }
        QCOMPARE_EQ(captions[0], captions[1]);
    }

    void setPositionJumpsToTheLineAsAClickWould() {
        MprisWindow f;
        QVERIFY(f.Start());
        Lessons lessons({"lesson"});
        f.window.GetPlayer().ChooseRepeatCount("3");
        f.window.OpenPaths(lessons.paths);
        QCOMPARE_EQ(f.State().repeatCounter, std::string("0"));
        const QDBusObjectPath track =
            f.Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();

        // 7.5 s lies in the third line (6 s to 9 s).
        QVERIFY(f.Call(QStringLiteral("SetPosition"),
                       {QVariant::fromValue(track), qlonglong{7'500'000}}));
        auto* table = f.Find<QTableView>("subtitleTable");
        QCOMPARE_EQ(f.window.GetPlayer().Table().CurrentRow(), 2);
        QCOMPARE_EQ(table->currentIndex().row(), 2);
        // Opening left the counter at 0; the jump sets it to 1 and arms the loop with the start of
        // the line, 6000 ms.
        QCOMPARE_EQ(f.State().repeatCounter, std::string("1"));
        QVERIFY(f.State().lineLoopArmed);
        QCOMPARE_EQ(f.State().lineStartText, std::string("6000"));
        QVERIFY(f.media.GetPosition() >= 6000);
        QCOMPARE_EQ(f.Metadata().value(QStringLiteral("xesam:asText")).toString(),
                    QStringLiteral("third of lesson"));
        QTRY_COMPARE_WITH_TIMEOUT(AsMap(f.recorder.Last(QStringLiteral("Metadata")))
                                      .value(QStringLiteral("xesam:asText"))
                                      .toString(),
                                  QStringLiteral("third of lesson"), kWaitMs);

        // A stale track id, or a position outside the track, is ignored.
        QVERIFY(f.Call(QStringLiteral("SetPosition"),
                       {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/vorlan/track/999"))),
                        qlonglong{1'000'000}}));
        // Both requests are answered, so the row tells whether they were ignored. The first, with
        // an unknown id, asks for 1 s, which lies in row 0; this one asks for 60 s in a lesson of
        // 12 s. The qlonglong matters too: MPRIS positions are 64-bit, and a plain int would not
        // match the method's signature.
        QVERIFY(f.Call(QStringLiteral("SetPosition"),
                       {QVariant::fromValue(track), qlonglong{60'000'000}}));
        QCOMPARE_EQ(f.window.GetPlayer().Table().CurrentRow(), 2);

        // Seek by an offset back into the first line, while paused: it
        // resumes, as a click on a line does.
        QVERIFY(f.Call(QStringLiteral("Pause")));
        // Wherever in the third line the pause fell, between 6 and 9 s, six seconds back lies
        // between 0 and 3 s, which is row 0.
        QVERIFY(f.Call(QStringLiteral("Seek"), {qlonglong{-6'000'000}}));
        QCOMPARE_EQ(f.window.GetPlayer().Table().CurrentRow(), 0);
        QCOMPARE_EQ(f.Status(), QStringLiteral("Playing"));
        QVERIFY(f.State().pauseEnabled);
    }

    void stopKeepsTheTrackAndPlayStartsItAgain() {
        MprisWindow f;
        QVERIFY(f.Start());
        Lessons lessons({"lesson"});
        f.window.OpenPaths(lessons.paths);
        const QDBusObjectPath track =
            f.Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
        // 4 s lies in the second line, so the return to row 0 and position 0 after Stop is a
        // visible change.
        QVERIFY(f.Call(QStringLiteral("SetPosition"),
                       {QVariant::fromValue(track), qlonglong{4'000'000}}));

        QVERIFY(f.Call(QStringLiteral("Stop")));
        QCOMPARE_EQ(f.Status(), QStringLiteral("Stopped"));
        QTRY_COMPARE_WITH_TIMEOUT(f.recorder.Last(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Stopped"), kWaitMs);
        QVERIFY(f.Find<QPushButton>("resumeButton")->isEnabled());
        QCOMPARE_EQ(f.State().playbackTimerPeriod, 0);
        QCOMPARE_EQ(f.media.GetPosition(), 0);
        QCOMPARE_EQ(f.window.GetPlayer().Table().CurrentRow(), 0);
        // The track stays loaded.
        QCOMPARE_EQ(f.Metadata().value(QStringLiteral("xesam:title")).toString(),
                    QStringLiteral("lesson"));

        QVERIFY(f.Call(QStringLiteral("Play")));
        QCOMPARE_EQ(f.Status(), QStringLiteral("Playing"));
        QVERIFY(f.Find<QPushButton>("pauseButton")->isEnabled());
        QCOMPARE_EQ(f.window.GetPlayer().Table().CurrentRow(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(f.media.GetPosition() > 0, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.recorder.Last(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), kWaitMs);
    }

    // A volume from the bus moves the slider, clamped to 0..1; one that is
    // not a number or is infinite is refused.
    void volumeFollowsTheSlider() {
        MprisWindow f;
        QVERIFY(f.Start());
        // The steps build on one another: a refused value must leave the slider where the step
        // before put it, so NaN follows 0.3 and is expected at 30. Finite values are clamped, 1.7
        // to 100 and -0.5 to 0, and the largest double counts as finite, giving 100.
        const struct {
            double set;
            int slider;
        } steps[] = {{0.3, 30},  {std::numeric_limits<double>::quiet_NaN(), 30},
                     {1.7, 100}, {std::numeric_limits<double>::infinity(), 100},
                     {-0.5, 0},  {-std::numeric_limits<double>::infinity(), 0},
                     {0.55, 55}, {std::numeric_limits<double>::max(), 100}};
        for (const auto& step : steps) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Set"));
            // Properties.Set takes the interface, the name and the value as a variant; without the
            // QDBusVariant wrapper the value would go out as a bare double and not fit the
            // signature.
            call << kPlayer << QStringLiteral("Volume")
                 << QVariant::fromValue(QDBusVariant(step.set));
            // A refused value is no error on the bus; it shows in the unchanged slider and in
            // Volume, read back as the slider's value over 100.
            QCOMPARE_EQ(CallAndWait(f.client, call).type(), QDBusMessage::ReplyMessage);
            QCOMPARE_EQ(f.Find<QSlider>("volumeSlider")->value(), step.slider);
            QCOMPARE_EQ(f.Get(QStringLiteral("Volume")).toDouble(), step.slider / 100.0);
        }
    }

    void raiseShowsTheWindow() {
        MprisWindow f;
        QVERIFY(f.Start());
        f.window.hide();
        QVERIFY(f.Call(QStringLiteral("Raise"), {}, QStringLiteral("org.mpris.MediaPlayer2")));
        QVERIFY(f.window.isVisible());
    }

    // Without a bus nothing is offered, nothing is said, and the lesson
    // plays as ever.
    void withoutABusTheWindowPlays() {
        TempDir dataDir;
        vorlan::MpvMediaPlayer media{NullOutput()};
        vorlan::test::FakeHotkeys hotkeys;
        vorlan::MainWindow window{dataDir.Path(), {media, media, hotkeys}};
        QVERIFY(window.Start({}));
        window.show();
        // Points at a socket path in the data folder where no bus listens, which gives a
        // connection that is not connected.
        const QDBusConnection nowhere = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=") + QString::fromStdString(dataDir.File("no-bus-here")),
            QStringLiteral("nowhere"));
        QVERIFY(!window.OfferMediaControls(nowhere));
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
        Lessons lessons({"lesson"});
        window.OpenPaths(lessons.paths);
        QVERIFY(window.GetPlayer().GetStateFields().pauseEnabled);
        QTRY_VERIFY_WITH_TIMEOUT(media.GetPosition() > 500, kWaitMs);
        // The second line begins at 3 s, so reaching row 1 without a request shows the engine
        // following playback by itself.
        QTRY_COMPARE_WITH_TIMEOUT(window.GetPlayer().Table().CurrentRow(), 1, kWaitMs);
    }

    // The speed menu's real-time speed and the play-mode menu, as the desktop
    // sees them (Rate, LoopStatus, Shuffle, each also announced) and as it
    // sets them (the window's menus and boxes follow).
    void speedAndPlayOrderBothWays() {
        MprisWindow f;
        QVERIFY(f.Start());
        Lessons lessons({"lesson"});
        f.window.OpenPaths(lessons.paths);
        auto* speedMenu = f.Find<QMenu>("speedMenu");
        auto* speedBox = f.Find<QComboBox>("speedBox");
        speedBox->setCurrentIndex(speedBox->findText("+30"));
        // setCurrentIndex() does not emit activated(), which stands for a choice by the user, so
        // the test emits it itself.
        emit speedBox->activated(speedBox->currentIndex());
        // Picking +30 alone leaves the rate at 1.0; the first action of speedMenu puts it into
        // effect, and the rate becomes 1 + 30/100 = 1.3.
        QCOMPARE_EQ(f.Get(QStringLiteral("Rate")).toDouble(), 1.0);
        speedMenu->actions().front()->trigger();
        QCOMPARE_EQ(f.Get(QStringLiteral("Rate")).toDouble(), 1.3);
        QTRY_COMPARE_WITH_TIMEOUT(f.recorder.Last(QStringLiteral("Rate")).toDouble(), 1.3, kWaitMs);

        // Writes a player property over the bus. True means the write was answered, which also
        // holds for a value without meaning such as Sideways.
        const auto set = [&f](const QString& property, const QVariant& value) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Set"));
            call << kPlayer << property << QVariant::fromValue(QDBusVariant(value));
            return CallAndWait(f.client, call).type() == QDBusMessage::ReplyMessage;
        };
        QVERIFY(set(QStringLiteral("Rate"), 0.5));
        // The reverse mapping: 0.5 is 1 - 50/100, hence the item -50, and the menu action becomes
        // checked; a rate of 1.0 unchecks it again.
        QCOMPARE_EQ(speedBox->currentText(), QStringLiteral("-50"));
        QVERIFY(speedMenu->actions().front()->isChecked());
        QCOMPARE_EQ(f.window.GetPlayer().PlaybackSpeed(), 0.5);
        QVERIFY(set(QStringLiteral("Rate"), 1.0));
        QVERIFY(!speedMenu->actions().front()->isChecked());

        auto* modes = f.Find<QMenu>("playModeMenu");
        const auto marked = [modes] {
            for (QAction* action : modes->actions()) {
                if (action->isChecked()) {
                    return action->text();
                }
            }
            return QString();
        };
        // Each step starts from the mode the step before left. Shuffle false and LoopStatus None
        // both lead to 顺序播放, and the unknown word Sideways leaves the mark where it was.
        const struct {
            const char* property;
            QVariant value;
            const char* marked;
        } fromTheBus[] = {{"LoopStatus", QStringLiteral("Track"), "单曲循环"},
                          {"LoopStatus", QStringLiteral("Playlist"), "列表循环"},
                          {"Shuffle", true, "随机播放"},
                          {"Shuffle", false, "顺序播放"},
                          {"LoopStatus", QStringLiteral("Track"), "单曲循环"},
                          {"LoopStatus", QStringLiteral("None"), "顺序播放"},
                          {"LoopStatus", QStringLiteral("Sideways"), "顺序播放"}};
        for (const auto& step : fromTheBus) {
            QVERIFY(set(QString::fromLatin1(step.property), step.value));
            QCOMPARE_EQ(marked(), QString::fromUtf8(step.marked));
        }
        // LoopStatus and Shuffle together describe the mode: random play reports None with Shuffle
        // true. Choosing 单曲循环 a second time takes its mark away, and the loop goes from Track to
        // None.
        const struct {
            const char* item;
            const char* loop;
            bool shuffle;
        } fromTheMenu[] = {{"列表循环", "Playlist", false},
                           {"随机播放", "None", true},
                           {"单曲循环", "Track", false},
                           {"单曲循环", "None", false}};  // unmarked again
        for (const auto& step : fromTheMenu) {
            for (QAction* action : modes->actions()) {
                if (action->text() == QString::fromUtf8(step.item)) {
                    action->trigger();
                }
            }
            QCOMPARE_EQ(f.Get(QStringLiteral("LoopStatus")).toString(),
                        QString::fromLatin1(step.loop));
            QCOMPARE_EQ(f.Get(QStringLiteral("Shuffle")).toBool(), step.shuffle);
            QTRY_COMPARE_WITH_TIMEOUT(f.recorder.Last(QStringLiteral("LoopStatus")).toString(),
                                      QString::fromLatin1(step.loop), kWaitMs);
        }
    }

    // The plain name belongs to the first window; a second one (another data
    // folder) takes the name of its instance and never the first one's.
    void theNameIsHeldByOneWindow() {
        MprisWindow f;
        QVERIFY(f.Start());
        // The second window has its own data folder and hotkeys but is given the first one's
        // player, and it offers its controls on the same bus, where the plain name is already
        // taken.
        TempDir otherData;
        vorlan::test::FakeHotkeys otherKeys;
        vorlan::MainWindow other(otherData.Path(), {f.media, f.media, otherKeys});
        QVERIFY(other.Start({}));
        QVERIFY(other.OfferMediaControls(f.bus.Connect(QStringLiteral("other"))));
        // Both windows live in this process, so the id in the name is the test's own: kService
        // followed by .instance and the pid.
        const QString instance = kService + QStringLiteral(".instance") +
                                 QString::number(QCoreApplication::applicationPid());
        QVERIFY(f.client.interface()->isServiceRegistered(instance));
        QVERIFY2(!other.OfferMediaControls(f.bus.Connect(QStringLiteral("third"))),
                 "one offer per window");
        Lessons lessons({"lesson"});
        f.window.OpenPaths(lessons.paths);
        // Call addresses the plain name, so the pause must reach the first window and leave the
        // other one's state untouched.
        QVERIFY(f.Call(QStringLiteral("Pause")));
        QVERIFY(f.State().resumeEnabled);
        QVERIFY(!other.GetPlayer().GetStateFields().resumeEnabled);
        other.close();
    }
};

QTEST_MAIN(MprisWindowTest)
#include "MprisWindowTest.moc"
