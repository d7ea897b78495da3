// The study keys through the desktop's GlobalShortcuts portal, on a session
// bus of the test's own, two ways: against a portal of the test's own that
// keeps xdg-desktop-portal's documented D-Bus contract for programs
// (org.freedesktop.portal.GlobalShortcuts on org.freedesktop.portal.Desktop:
// CreateSession and BindShortcuts answered through Request.Response at the
// request path made from the handle token, Activated with the session's
// handle, Session.Close); and through Debian's real xdg-desktop-portal, with
// a desktop backend of the test's own behind it
// (org.freedesktop.impl.portal.GlobalShortcuts), as KDE's would be. The four
// keys are bound in one session with their descriptions and their arrows (or
// Ctrl and the arrows) as the preferred triggers; an activation reaches the
// player in the window and records the line; a desktop that refuses is told
// to the learner; without the portal, no key is taken and the reason names
// the Wayland desktop and the remote commands.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMutex>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <fstream>
#include <memory>

#include "core/sim/VirtualMediaPlayer.h"
#include "platform/PortalGlobalShortcuts.h"
#include "support/TempDir.h"
#include "ui/MainWindow.h"
#include "ui/PrivateBus.h"

namespace {

using vorlan::test::TempDir;

constexpr int kWaitMs = 60'000;
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One shortcut as the portal receives it: (sa{sv}).
struct BoundShortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace

Q_DECLARE_METATYPE(BoundShortcut)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const BoundShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BoundShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// Which side of xdg-desktop-portal a fake stands on: the portal itself, as
// its documented contract for programs says, or a desktop's backend behind
// the real xdg-desktop-portal (org.freedesktop.impl.portal.GlobalShortcuts).
enum class Side { Portal, Backend };

const QString kBackendService = QStringLiteral("org.freedesktop.impl.portal.desktop.vorlantest");
const QString kBackendInterface = QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts");

// The portal or the backend, on its own connection and thread, as it runs
// in a process of its own: the player's calls wait for its answers.
class FakePortal : public QDBusVirtualObject {
    Q_OBJECT
  public:
    FakePortal(const QString& address, bool refuse, Side side = Side::Portal)
        : address_(address), refuse_(refuse), side_(side) {
        qDBusRegisterMetaType<BoundShortcut>();
        qDBusRegisterMetaType<QList<BoundShortcut>>();
        moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(this, &FakePortal::Open, Qt::BlockingQueuedConnection);
    }
    ~FakePortal() override {
        QMetaObject::invokeMethod(this, &FakePortal::Close, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    QList<BoundShortcut> Bound() {
        const QMutexLocker lock(&mutex_);
        return bound_;
    }
    QString Session() {
        const QMutexLocker lock(&mutex_);
        return session_;
    }
    int SessionsClosed() {
        const QMutexLocker lock(&mutex_);
        return closed_;
    }
    // The learner pressed the trigger of `shortcut` in `session`.
    void Activate(const QString& session, const QString& shortcut) {
        QMetaObject::invokeMethod(this, [this, session, shortcut] {
            QDBusMessage signal = QDBusMessage::createSignal(
                kPath, side_ == Side::Portal ? kInterface : kBackendInterface, "Activated");
            signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcut << qulonglong{12345}
                   << QVariantMap();
            connection_->send(signal);
        });
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        return side_ == Side::Portal ? HandleAsPortal(message, connection)
                                     : HandleAsBackend(message, connection);
    }

  private:
    bool HandleAsPortal(const QDBusMessage& message, const QDBusConnection& connection) {
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            member == QLatin1String("Get") && message.arguments().value(0) == kInterface &&
            message.arguments().value(1) == QLatin1String("version")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint{1}))));
            return true;
        }
        // Answered at the request path that the caller could listen at
        // beforehand: its name without ':' and with '_' for '.', and its token.
        QString sender = message.service().mid(1).replace('.', '_');
        if (message.interface() == kInterface && member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(0));
            const QString request = RequestPath(sender, options);
            Opened(kPath + "/session/" + sender + "/" +
                   options.value(QStringLiteral("session_handle_token")).toString());
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            Respond(request, 0, {{QStringLiteral("session_handle"), Session()}});
            return true;
        }
        if (message.interface() == kInterface && member == QLatin1String("BindShortcuts")) {
            const QList<QVariant> arguments = message.arguments();
            const QString request =
                RequestPath(sender, qdbus_cast<QVariantMap>(arguments.value(3)));
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            const uint response = Bind(qdbus_cast<QList<BoundShortcut>>(arguments.value(1)));
            Respond(request, response, BindResults(response));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session") &&
            member == QLatin1String("Close")) {
            SessionClosed();
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    // The backend answers each call itself, with (u response, a{sv} results).
    bool HandleAsBackend(const QDBusMessage& message, const QDBusConnection& connection) {
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        if (message.interface() == kBackendInterface && member == QLatin1String("CreateSession")) {
            // (o handle, o session_handle, s app_id, a{sv} options)
            Opened(arguments.value(1).value<QDBusObjectPath>().path());
            connection.send(message.createReply({uint{0}, QVariantMap()}));
            return true;
        }
        if (message.interface() == kBackendInterface && member == QLatin1String("BindShortcuts")) {
            // (o handle, o session_handle, a(sa{sv}) shortcuts, s parent_window, a{sv} options)
            const uint response = Bind(qdbus_cast<QList<BoundShortcut>>(arguments.value(2)));
            connection.send(message.createReply({response, BindResults(response)}));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.impl.portal.Session") &&
            member == QLatin1String("Close")) {
            SessionClosed();
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    void Opened(const QString& session) {
        const QMutexLocker lock(&mutex_);
        session_ = session;
    }
    // The learner's answer to the shortcuts: 0 when taken, 1 when refused.
    uint Bind(const QList<BoundShortcut>& shortcuts) {
        if (refuse_) {
            return 1;
        }
        const QMutexLocker lock(&mutex_);
        bound_ = shortcuts;
        return 0;
    }
    QVariantMap BindResults(uint response) {
        if (response != 0) {
            return {};
        }
        return {{QStringLiteral("shortcuts"), QVariant::fromValue(Bound())}};
    }
    void SessionClosed() {
        const QMutexLocker lock(&mutex_);
        ++closed_;
    }
    void Open() {
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address_, QStringLiteral("fake-portal")));
        connection_->registerVirtualObject(kPath, this, QDBusConnection::SubPath);
        connection_->registerService(side_ == Side::Portal ? kService : kBackendService);
    }
    void Close() {
        connection_->unregisterService(side_ == Side::Portal ? kService : kBackendService);
        connection_->unregisterObject(kPath, QDBusConnection::UnregisterTree);
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }
    static QString RequestPath(const QString& sender, const QVariantMap& options) {
        return kPath + "/request/" + sender + "/" +
               options.value(QStringLiteral("handle_token")).toString();
    }
    void Respond(const QString& request, uint response, const QVariantMap& results) {
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        connection_->send(signal);
    }

    QString address_;
    bool refuse_;
    Side side_;
    QThread thread_;
    std::unique_ptr<QDBusConnection> connection_;
    QMutex mutex_;
    QList<BoundShortcut> bound_;
    QString session_;
    int closed_ = 0;
};

// The real xdg-desktop-portal on the bus at `address`, with the fake backend
// as the only one of the desktop "vorlantest".
class PortalFrontend {
  public:
    static constexpr const char* kProgram = "/usr/libexec/xdg-desktop-portal";

    PortalFrontend(const QString& address, const TempDir& folder) {
        std::ofstream(folder.File("vorlantest.portal"))
            << "[portal]\nDBusName=" << kBackendService.toStdString()
            << "\nInterfaces=" << kBackendInterface.toStdString() << "\nUseIn=vorlantest\n";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.insert("XDG_DESKTOP_PORTAL_DIR", QString::fromStdString(folder.Path()));
        environment.insert("XDG_CURRENT_DESKTOP", "vorlantest");
        frontend_.setProcessEnvironment(environment);
        frontend_.setProcessChannelMode(QProcess::ForwardedChannels);
        frontend_.start(QString::fromLatin1(kProgram), {"--replace"});
    }
    ~PortalFrontend() {
        frontend_.terminate();
        if (!frontend_.waitForFinished(kWaitMs)) {
            frontend_.kill();
            frontend_.waitForFinished(kWaitMs);
        }
    }

  private:
    QProcess frontend_;
};

// A private bus with the portal: the fake portal itself, or the real
// xdg-desktop-portal in front of the fake backend; and the player's
// connection to the bus.
struct PortalOnBus {
    PortalOnBus(bool refuse, bool realPortal)
        : portal(bus.Address(), refuse, realPortal ? Side::Backend : Side::Portal) {
        if (realPortal) {
            frontend = std::make_unique<PortalFrontend>(bus.Address(), portals);
        }
    }
    // True once the portal answers on the bus.
    bool Ready() {
        return !bus.Address().isEmpty() &&
               QTest::qWaitFor([this] { return player.interface()->isServiceRegistered(kService); },
                               kWaitMs);
    }

    vorlan::test::PrivateBus bus;
    FakePortal portal;
    TempDir portals;
    std::unique_ptr<PortalFrontend> frontend;
    QDBusConnection player = bus.Connect(QStringLiteral("player"));
};

// A row of the real xdg-desktop-portal where it is not installed.
bool PortalMissing(bool realPortal) {
    return realPortal && !QFile::exists(QString::fromLatin1(PortalFrontend::kProgram));
}

// The rows of a test that runs against either portal.
void AddPortalRows(const char* name) {
    QTest::addColumn<bool>("realPortal");
    QTest::newRow((std::string(name) + ", documented contract").c_str()) << false;
    QTest::newRow((std::string(name) + ", xdg-desktop-portal").c_str()) << true;
}

// What the portal's client reported.
struct Reports {
    std::vector<int> pressed;
    std::vector<std::string> notes;
};

std::unique_ptr<vorlan::PortalGlobalShortcuts> Client(const QDBusConnection& bus,
                                                      Reports& reports) {
    return std::make_unique<vorlan::PortalGlobalShortcuts>(
        bus, [&reports](int id) { reports.pressed.push_back(id); },
        [&reports](const std::string& note) { reports.notes.push_back(note); });
}

}  // namespace

class GlobalShortcutsPortalTest : public QObject {
    Q_OBJECT
  private slots:
    void theFourKeysAreBoundAndActivated_data() {
        QTest::addColumn<bool>("withControl");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("realPortal");  // xdg-desktop-portal between player and backend
        QTest::newRow("arrows") << false << "" << false;
        QTest::newRow("ctrl arrows") << true << "CTRL+" << false;
        QTest::newRow("xdg-desktop-portal, arrows") << false << "" << true;
        QTest::newRow("xdg-desktop-portal, ctrl arrows") << true << "CTRL+" << true;
    }
    void theFourKeysAreBoundAndActivated() {
        QFETCH(bool, withControl);
        QFETCH(QString, prefix);
        QFETCH(bool, realPortal);
        if (PortalMissing(realPortal)) {
            QSKIP("needs xdg-desktop-portal");
        }
        PortalOnBus on(false, realPortal);
        QVERIFY(on.Ready());
        FakePortal& portal = on.portal;
        Reports reports;
        const auto client = Client(on.player, reports);
        QCOMPARE_EQ(client->Unavailable(), "");
        const auto modifier =
            withControl ? vorlan::HotkeyModifier::Control : vorlan::HotkeyModifier::None;
        std::vector<int> ids;
        for (const vorlan::StudyKey& key : vorlan::kStudyKeys) {
            ids.push_back(client->Register(key.virtualKey, modifier));
        }
        QCOMPARE_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
        QVERIFY(client->Register(13, modifier) == 0);

        QTRY_COMPARE_WITH_TIMEOUT(portal.Bound().size(), 4, kWaitMs);
        const struct {
            const char* id;
            const char* description;
            const char* trigger;
        } expected[] = {{"record", "记录并暂停/继续", "Left"},
                        {"repeat", "重复本句", "Right"},
                        {"previous", "上一首", "Up"},
                        {"next", "下一首", "Down"}};
        for (int i = 0; i < 4; ++i) {
            const BoundShortcut shortcut = portal.Bound()[i];
            QCOMPARE_EQ(shortcut.id, QString::fromUtf8(expected[i].id));
            QCOMPARE_EQ(shortcut.properties.value("description").toString(),
                        QString::fromUtf8(expected[i].description));
            QCOMPARE_EQ(shortcut.properties.value("preferred_trigger").toString(),
                        prefix + expected[i].trigger);
        }
        QCOMPARE_EQ(client->SessionPath(), portal.Session());

        // An activation of this session reaches the key's identifier; one of
        // another session does not.
        portal.Activate(portal.Session(), QStringLiteral("repeat"));
        QTRY_COMPARE_WITH_TIMEOUT(reports.pressed, std::vector<int>{2}, kWaitMs);
        portal.Activate(kPath + "/session/other/x", QStringLiteral("record"));
        portal.Activate(portal.Session(), QStringLiteral("next"));
        QTRY_COMPARE_WITH_TIMEOUT(reports.pressed, (std::vector<int>{2, 4}), kWaitMs);
        QVERIFY(reports.notes.empty());

        // Giving every key back closes the session: its triggers do nothing.
        const QString session = portal.Session();
        for (int id : ids) {
            client->Unregister(id);
        }
        QTRY_COMPARE_WITH_TIMEOUT(portal.SessionsClosed(), 1, kWaitMs);
        QVERIFY(client->SessionPath().isEmpty());
        portal.Activate(session, QStringLiteral("record"));
        QTest::qWait(200);
        QCOMPARE_EQ(reports.pressed, (std::vector<int>{2, 4}));
    }

    void aRefusalIsToldAndNothingActs_data() { AddPortalRows("refused"); }
    void aRefusalIsToldAndNothingActs() {
        QFETCH(bool, realPortal);
        if (PortalMissing(realPortal)) {
            QSKIP("needs xdg-desktop-portal");
        }
        PortalOnBus on(true, realPortal);
        QVERIFY(on.Ready());
        Reports reports;
        const auto client = Client(on.player, reports);
        QVERIFY(client->Register(vorlan::kLeftKey, vorlan::HotkeyModifier::None) != 0);
        QTRY_COMPARE_WITH_TIMEOUT(reports.notes.size(), 1u, kWaitMs);
        QCOMPARE_EQ(reports.notes[0], "桌面没有同意播放器使用全局快捷键，热键无法使用。");
        on.portal.Activate(on.portal.Session(), QStringLiteral("record"));
        QTest::qWait(200);
        QVERIFY(reports.pressed.empty());
    }

    void withoutThePortalNoKeyIsTaken() {
        vorlan::test::PrivateBus bus;
        Reports reports;
        const auto client = Client(bus.Connect(QStringLiteral("player")), reports);
        for (const vorlan::StudyKey& key : vorlan::kStudyKeys) {
            QCOMPARE_EQ(client->Register(key.virtualKey, vorlan::HotkeyModifier::None), 0);
        }
        const std::string reason = client->Unavailable();
        QVERIFY2(reason.starts_with("Wayland桌面不允许程序直接占用全局按键"), reason.c_str());
        QVERIFY2(reason.find("vorlan --remote record") != std::string::npos, reason.c_str());
    }

    // The whole road: the window's player takes its keys through the
    // portal, and the desktop's activation of "record" pauses and records.
    void anActivationReachesThePlayer_data() { AddPortalRows("record"); }
    void anActivationReachesThePlayer() {
        QFETCH(bool, realPortal);
        if (PortalMissing(realPortal)) {
            QSKIP("needs xdg-desktop-portal");
        }
        PortalOnBus on(false, realPortal);
        QVERIFY(on.Ready());
        FakePortal& portal = on.portal;
        TempDir data;
        TempDir lessons;
        vorlan::VirtualMediaPlayer media;
        vorlan::MainWindow* receiver = nullptr;
        vorlan::PortalGlobalShortcuts hotkeys(
            on.player, [&receiver](int id) { receiver->OnHotkey(id); }, [](const std::string&) {});
        vorlan::MainWindow window(data.Path(), {media, media, hotkeys});
        receiver = &window;
        QVERIFY(window.Start({}));
        const std::string audio = lessons.File("lesson.mp3");
        std::ofstream(audio) << "";
        std::ofstream(lessons.File("lesson.lrc"), std::ios::binary)
            << "[00:01.00]one\r\n[00:02.00]two\r\n";
        media.SetMediaLengthMs(10'000);
        window.OpenPaths({audio});
        QVERIFY(media.IsPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(portal.Bound().size(), 4, kWaitMs);

        portal.Activate(portal.Session(), QStringLiteral("record"));
        QTRY_VERIFY_WITH_TIMEOUT(media.IsPaused(), kWaitMs);
        QCOMPARE_EQ(window.GetPlayer().GetStateFields().notebookText,
                    "one 〔lesson.mp3 00:01.00〕\r\n");
        QCOMPARE_EQ(window.findChild<QPlainTextEdit*>("notebookBox")->toPlainText(),
                    QStringLiteral("one 〔lesson.mp3 00:01.00〕\n"));
        window.close();
    }
};

QTEST_MAIN(GlobalShortcutsPortalTest)
#include "GlobalShortcutsPortalTest.moc"
