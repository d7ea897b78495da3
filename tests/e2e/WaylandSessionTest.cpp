// The real program in a Wayland session: a Wayland compositor of Debian's
// (weston, headless, with XWayland) started for the test. Not asked for a
// window system, the program runs on XWayland: its lyrics window is mapped
// on the screen's bottom edge, as wide as the screen, above the main
// window; and without a GlobalShortcuts portal it says that the Wayland
// desktop gives no program its keys, never that another program holds them.
// Asked for a window system whose plugin is missing, it says so and runs on
// XWayland rather than ending with Qt's message.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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

// weston on its headless backend with XWayland, in a runtime folder of its
// own; its X server's display once it listens.
class Compositor {
  public:
    explicit Compositor(const TempDir& runtime) : runtime_(runtime.Path()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        weston_.setProcessEnvironment(environment);
        weston_.setProcessChannelMode(QProcess::MergedChannels);
        weston_.start(QStringLiteral("weston"),
                      {"--backend=headless-backend.so", "--xwayland", "--socket=" + Socket(),
                       QStringLiteral("--width=%1").arg(kScreenWidth),
                       QStringLiteral("--height=%1").arg(kScreenHeight), "--idle-time=0"});
        const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        // The display stays empty when weston ends or never says it.
        [[maybe_unused]] const bool listens = QTest::qWaitFor(
            [&] {
                log_ += QString::fromUtf8(weston_.readAll());
                const QRegularExpressionMatch match = listening.match(log_);
                display_ = match.hasMatch() ? match.captured(1) : QString();
                return !display_.isEmpty() || weston_.state() == QProcess::NotRunning;
            },
            kWaitMs);
    }
    ~Compositor() {
        weston_.terminate();
        if (!weston_.waitForFinished(kWaitMs)) {
            weston_.kill();
            weston_.waitForFinished(kWaitMs);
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
    QProcess weston_;
    QString log_;
    QString display_;
};

// A window of the program on the X server, where it stands and how high in
// the stacking.
struct XWindow {
    xcb_window_t id = 0;
    QString title;
    QRect place;        // on the screen
    int stacking = -1;  // index of its top-level frame among the root's children
};

// The mapped windows of the process `pid` on the X server of `display`.
std::vector<XWindow> WindowsOf(const QString& display, qint64 pid) {
    std::vector<XWindow> found;
    xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return found;
    }
    const auto atom = [connection](const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{0};
    };
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    const xcb_atom_t nameAtom = atom("_NET_WM_NAME");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    Reply<xcb_query_tree_reply_t> top(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    const xcb_window_t* frames = xcb_query_tree_children(top.get());
    for (int index = 0; index < xcb_query_tree_children_length(top.get()); ++index) {
        // The frame itself, or the client window the window manager put in it.
        std::vector<xcb_window_t> candidates = {frames[index]};
        Reply<xcb_query_tree_reply_t> inner(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frames[index]), nullptr),
            &std::free);
        if (inner) {
            const xcb_window_t* children = xcb_query_tree_children(inner.get());
            candidates.insert(candidates.end(), children,
                              children + xcb_query_tree_children_length(inner.get()));
        }
        for (const xcb_window_t window : candidates) {
            Reply<xcb_get_property_reply_t> owner(
                xcb_get_property_reply(
                    connection,
                    xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                    nullptr),
                &std::free);
            if (!owner || xcb_get_property_value_length(owner.get()) != 4 ||
                *static_cast<const std::uint32_t*>(xcb_get_property_value(owner.get())) != pid) {
                continue;
            }
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, window), nullptr),
                &std::free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
                continue;
            }
            Reply<xcb_get_property_reply_t> name(
                xcb_get_property_reply(connection,
                                       xcb_get_property(connection, 0, window, nameAtom,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                       nullptr),
                &std::free);
            Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
                &std::free);
            Reply<xcb_translate_coordinates_reply_t> origin(
                xcb_translate_coordinates_reply(
                    connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr),
                &std::free);
            if (!geometry || !origin) {
                continue;
            }
            found.push_back(
                {window,
                 name ? QString::fromUtf8(
                            static_cast<const char*>(xcb_get_property_value(name.get())),
                            xcb_get_property_value_length(name.get()))
                      : QString(),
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

bool HasWeston() {
    return QProcess::execute(QStringLiteral("sh"),
                             {"-c", "command -v weston Xwayland >/dev/null"}) == 0;
}

}  // namespace

class WaylandSessionTest : public QObject {
    Q_OBJECT
  private slots:
    void runsOnXWaylandWithTheLyricsWindowAtTheBottom_data() {
        QTest::addColumn<QString>("asked");  // QT_QPA_PLATFORM, empty when unset
        QTest::addColumn<QString>("note");   // said besides the keys
        QTest::newRow("nothing asked") << ""
                                       << "";
        QTest::newRow("a platform without its plugin")
            << "no-such-platform"
            << "没有安装Qt的no-such-platform插件，播放器改用X11窗口（XWayland）运行。";
    }
    void runsOnXWaylandWithTheLyricsWindowAtTheBottom() {
        QFETCH(QString, asked);
        QFETCH(QString, note);
        if (!HasWeston()) {
            QSKIP("needs weston and Xwayland");
        }
        TempDir runtime;
        QVERIFY(QFile::setPermissions(
            QString::fromStdString(runtime.Path()),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        Compositor compositor(runtime);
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

        // The main window and the lyrics window are the program's X windows.
        std::vector<XWindow> windows;
        QVERIFY(QTest::qWaitFor(
            [&] {
                windows = WindowsOf(compositor.Display(), program.processId());
                return Titled(windows, "当前播放") != nullptr &&
                       Titled(windows, "QuaselLyricsWindow") != nullptr;
            },
            kWaitMs));
        const XWindow& lyrics = *Titled(windows, "QuaselLyricsWindow");
        const XWindow& main = *Titled(windows, "当前播放");
        QCOMPARE_EQ(lyrics.place.width(), kScreenWidth);
        QCOMPARE_EQ(lyrics.place.height(), 300);
        QCOMPARE_EQ(lyrics.place.bottom() + 1, kScreenHeight);
        QCOMPARE_EQ(lyrics.place.left(), 0);
        QVERIFY2(lyrics.stacking > main.stacking,
                 qPrintable(
                     QStringLiteral("lyrics %1, main %2").arg(lyrics.stacking).arg(main.stacking)));

        program.terminate();
        QVERIFY(program.waitForFinished(kWaitMs));
        QCOMPARE_EQ(program.exitCode(), 0);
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
