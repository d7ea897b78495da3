// The real program in a Wayland session: KWin from Debian's packages
// (kwin_wayland --virtual, with XWayland) started for the test. Not asked for
// a window system, the program runs on XWayland: its lyrics window is mapped
// on the screen's bottom edge, as wide as the screen, above the main window;
// and without a GlobalShortcuts portal it says that the Wayland desktop gives
// no program its keys, never that another program holds them. Asked for a
// window system whose plugin is missing, it says so and runs on XWayland
// rather than ending with Qt's message; asked for Wayland, it runs as a
// Wayland client and says what the lyrics window loses there.
//
// KWin, as GNOME's Mutter, honours the place an X11 window asks for; weston's
// window manager for XWayland places every window itself, so it cannot show
// the lyrics window's place.
#include <QFile>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace {

using vorlan::test::TempDir;

constexpr int kWaitMs = 60'000;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// KWin on a virtual screen with XWayland, in a runtime folder of its own;
// the display of its X server once it runs. The program is a copy: the
// installed one carries a file capability that a container may refuse.
class Compositor {
  public:
    Compositor(const TempDir& runtime, const TempDir& folder) : runtime_(runtime.Path()) {
        const QString kwin = QString::fromStdString(folder.File("kwin_wayland"));
        const QString displayFile = QString::fromStdString(folder.File("display"));
        if (!QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), kwin)) {
            return;
        }
        QFile::setPermissions(kwin, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The session KWin starts once XWayland runs tells its display.
        const QString session = QString::fromStdString(folder.File("session"));
        QFile script(session);
        if (!script.open(QIODevice::WriteOnly)) {
            return;
        }
        script.write(("#!/bin/sh\nprintf %s \"$DISPLAY\" > '" + displayFile.toUtf8() +
                      "'\nexec sleep 600\n"));
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        kwin_.setProcessEnvironment(environment);
        kwin_.setProcessChannelMode(QProcess::MergedChannels);
        kwin_.start(kwin, {"--virtual", "--xwayland", "--no-lockscreen", "--socket", Socket(),
                           "--width", QString::number(kScreenWidth), "--height",
                           QString::number(kScreenHeight), "--exit-with-session", session});
        // The display stays empty when KWin ends or never starts the session.
        [[maybe_unused]] const bool started = QTest::qWaitFor(
            [&] {
                log_ += QString::fromUtf8(kwin_.readAll());
                QFile file(displayFile);
                if (file.open(QIODevice::ReadOnly)) {
                    display_ = QString::fromUtf8(file.readAll());
                }
                return !display_.isEmpty() || kwin_.state() == QProcess::NotRunning;
            },
            kWaitMs);
    }
    ~Compositor() {
        kwin_.terminate();
        if (!kwin_.waitForFinished(kWaitMs)) {
            kwin_.kill();
            kwin_.waitForFinished(kWaitMs);
        }
    }

    QString Socket() const {
        return QStringLiteral("vorlan-test-%1").arg(QCoreApplication::applicationPid());
    }
    const QString& Display() const { return display_; }
    const QString& Log() const { return log_; }

    // The environment of a program in this Wayland session.
    QProcessEnvironment Session() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
        environment.insert("WAYLAND_DISPLAY", Socket());
        environment.insert("DISPLAY", display_);
        environment.insert("XDG_SESSION_TYPE", "wayland");
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("VORLAN_DATA_DIR");
        return environment;
    }

  private:
    std::string runtime_;
    QProcess kwin_;
    QString log_;
    QString display_;
};

// A window of the program on the X server: its title, where it stands and
// its place in the window manager's stacking (higher is above).
struct XWindow {
    QString title;
    QRect place;
    int stacking = -1;
};

// The mapped windows of the process `pid` that the window manager of the X
// server at `display` lists, bottom first.
std::vector<XWindow> WindowsOf(const QString& display, qint64 pid) {
    std::vector<XWindow> found;
    xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), nullptr);
    const auto atom = [connection](const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{0};
    };
    const auto property = [connection](xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        return Reply<xcb_get_property_reply_t>(
            xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr),
            &std::free);
    };
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const auto stacking = property(root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
        const int count = stacking ? xcb_get_property_value_length(stacking.get()) / 4 : 0;
        const auto* windows =
            stacking ? static_cast<const xcb_window_t*>(xcb_get_property_value(stacking.get()))
                     : nullptr;
        for (int index = 0; index < count; ++index) {
            const xcb_window_t window = windows[index];
            const auto owner = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
            const auto name = property(window, atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY);
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, window), nullptr),
                &std::free);
            Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
                &std::free);
            Reply<xcb_translate_coordinates_reply_t> origin(
                xcb_translate_coordinates_reply(
                    connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr),
                &std::free);
            if (!owner || xcb_get_property_value_length(owner.get()) != 4 ||
                *static_cast<const std::uint32_t*>(xcb_get_property_value(owner.get())) != pid ||
                !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !name ||
                !geometry || !origin) {
                continue;
            }
            found.push_back(
                {QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                   xcb_get_property_value_length(name.get())),
                 QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height), index});
        }
    }
    xcb_disconnect(connection);
    return found;
}

const XWindow* Titled(const std::vector<XWindow>& windows, const QString& title) {
    for (const XWindow& window : windows) {
        if (window.title.startsWith(title)) {
            return &window;
        }
    }
    return nullptr;
}

bool HasKWin() {
    return QFile::exists(QStringLiteral("/usr/bin/kwin_wayland")) &&
           QProcess::execute(QStringLiteral("sh"), {"-c", "command -v Xwayland >/dev/null"}) == 0;
}

}  // namespace

class WaylandSessionTest : public QObject {
    Q_OBJECT
  private slots:
    void runsOnXWaylandWithTheLyricsWindowAtTheBottom_data() {
        QTest::addColumn<QString>("asked");    // QT_QPA_PLATFORM, empty when unset
        QTest::addColumn<bool>("onXWayland");  // else a Wayland client
        QTest::addColumn<QString>("note");     // said besides the keys
        QTest::newRow("nothing asked") << "" << true << "";
        QTest::newRow("a platform without its plugin")
            << "no-such-platform" << true
            << "没有安装Qt的no-such-platform插件，播放器改用X11窗口（XWayland）运行。";
        QTest::newRow("wayland asked")
            << "wayland" << false
            << "播放器作为Wayland程序运行：歌词窗口无法放在屏幕底部，也无法保持在其他窗口之上。";
    }
    void runsOnXWaylandWithTheLyricsWindowAtTheBottom() {
        QFETCH(QString, asked);
        QFETCH(bool, onXWayland);
        QFETCH(QString, note);
        if (!HasKWin()) {
            QSKIP("needs kwin_wayland and Xwayland");
        }
        TempDir runtime;
        QVERIFY(QFile::setPermissions(
            QString::fromStdString(runtime.Path()),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        TempDir kwinFolder;
        Compositor compositor(runtime, kwinFolder);
        QVERIFY2(!compositor.Display().isEmpty(), qPrintable(compositor.Log()));

        TempDir data;
        TempDir lessons;
        const std::string lesson = lessons.File("lesson.mp3");
        vorlan::test::MakeToneMp3(lesson, vorlan::test::ToneSegments({440, 660}, 5'000));
        QProcessEnvironment environment = compositor.Session();
        if (!asked.isEmpty()) {
            environment.insert("QT_QPA_PLATFORM", asked);
        }
        // A session bus where no portal answers.
        environment.insert(
            "DBUS_SESSION_BUS_ADDRESS",
            QStringLiteral("unix:path=") + QString::fromStdString(data.File("no-bus-here")));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(VORLAN_PROGRAM,
                      {"--audio-output", "null", "--data-dir", QString::fromStdString(data.Path()),
                       QString::fromStdString(lesson)});

        if (!onXWayland) {
            // The lesson is taken (the playlist is saved as it is added), and
            // no window of the program is on the X server.
            QTRY_VERIFY_WITH_TIMEOUT(
                QFile::exists(QString::fromStdString(data.File("Vorlan播放列表.ini"))), kWaitMs);
            QTest::qWait(1000);
            QVERIFY(WindowsOf(compositor.Display(), program.processId()).empty());
        }
        // Otherwise the main window and the lyrics window are the program's X
        // windows.
        std::vector<XWindow> windows;
        QVERIFY(!onXWayland || QTest::qWaitFor(
                                   [&] {
                                       windows =
                                           WindowsOf(compositor.Display(), program.processId());
                                       return Titled(windows, "当前播放") != nullptr &&
                                              Titled(windows, "QuaselLyricsWindow") != nullptr;
                                   },
                                   kWaitMs));
        if (onXWayland) {
            const XWindow& lyrics = *Titled(windows, "QuaselLyricsWindow");
            const XWindow& main = *Titled(windows, "当前播放");
            QCOMPARE_EQ(lyrics.place.width(), kScreenWidth);
            QCOMPARE_EQ(lyrics.place.height(), 300);
            QCOMPARE_EQ(lyrics.place.bottom() + 1, kScreenHeight);
            QCOMPARE_EQ(lyrics.place.left(), 0);
            QVERIFY2(
                lyrics.stacking > main.stacking,
                qPrintable(
                    QStringLiteral("lyrics %1, main %2").arg(lyrics.stacking).arg(main.stacking)));
        }

        if (onXWayland) {
            program.terminate();
            QVERIFY(program.waitForFinished(kWaitMs));
            QCOMPARE_EQ(program.exitCode(), 0);
        } else {
            // How a Wayland client closes is not what this row looks at.
            program.kill();
            QVERIFY(program.waitForFinished(kWaitMs));
        }
        const QString said = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("Wayland桌面不允许程序直接占用全局按键")),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("其他程序占用")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("vorlan --remote record")), qPrintable(said));
        if (!note.isEmpty()) {
            QVERIFY2(said.contains(note), qPrintable(said));
        }
    }
};

QTEST_MAIN(WaylandSessionTest)
#include "WaylandSessionTest.moc"
