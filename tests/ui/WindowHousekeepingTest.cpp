// The window's own duties: the size rules, the subtitle box that refuses
// typing, minimising into the notification area (or normally where there is
// none), and the closing sequence.
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <xcb/xcb.h>

#include "WindowFixture.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"

using vorlan::test::WindowFixture;

namespace {

// One window size to ask for and the layout expected after it; the name is the message printed
// when a geometry check fails.
struct SizeRow {
    const char* name;
    QSize asked;
    // The size the window ends up with, which differs from the one asked for when that is below
    // 730 by 426 in either direction.
    QSize window;
    // What follows the size: subtitleTable, playlistBox, subtitleBox, the
    // frame around the lyrics font, lyricsFontSizeBox, the status bar.
    QRect table;
    QRect playlist;
    QRect box;
    QRect fontFrame;
    QRect fontSizeBox;
    QRect statusBar;
};

// The expected rectangles follow from the final window size W by H. The table is W - 226 wide and
// H - 242 high, the playlist H - 275 high, the font frame W - 565 wide, the font size box W - 679
// wide, and the status bar starts at H - 22. For 900 by 700 that gives 674, 458, 425, 335, 221 and
// 678. Width and height are limited separately, so 600 by 800 becomes 730 by 800.
const SizeRow kSizes[] = {
    {"larger",
     {900, 700},
     {900, 700},
     {221, 220, 674, 458},
     {6, 253, 211, 425},
     {221, 37, 674, 180},
     {560, 6, 335, 28},
     {670, 10, 221, 20},
     {0, 678, 900, 22}},
    {"smaller than the least",
     {500, 300},
     {730, 426},
     {221, 220, 504, 184},
     {6, 253, 211, 151},
     {221, 37, 504, 180},
     {560, 6, 165, 28},
     {670, 10, 51, 20},
     {0, 404, 730, 22}},
    {"narrow but tall",
     {600, 800},
     {730, 800},
     {221, 220, 504, 558},
     {6, 253, 211, 525},
     {221, 37, 504, 180},
     {560, 6, 165, 28},
     {670, 10, 51, 20},
     {0, 778, 730, 22}},
    {"wide but low",
     {1200, 400},
     {1200, 426},
     {221, 220, 974, 184},
     {6, 253, 211, 151},
     {221, 37, 974, 180},
     {560, 6, 635, 28},
     {670, 10, 521, 20},
     {0, 404, 1200, 22}},
};

// Controls that keep their place and size whatever the window's size.
const std::pair<const char*, QRect> kFixed[] = {
    {"notebookBox", {6, 37, 211, 117}},       {"timeOffsetBox", {70, 10, 48, 20}},
    {"lyricsFontNameBox", {596, 10, 72, 20}}, {"resumeButton", {174, 187, 44, 30}},
    {"volumeSlider", {44, 226, 166, 16}},     {"外形框1", {6, 219, 211, 30}},
};

// Holds the X server's notification-area selection, as a desktop panel does,
// so that the window finds a notification area to hide into.
class NotificationArea {
  public:
    // Uses its own connection to the default display, apart from Qt's, so the selection belongs to
    // this object and lasts as long as the connection.
    NotificationArea() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        // The root window needed is that of the default screen, whose number xcb_connect wrote
        // into screenNumber.
        for (int i = 0; i < screenNumber; ++i) {
            xcb_screen_next(&screens);
        }
        // A selection must be owned by a window. This one is 1 by 1 and never mapped, so nothing
        // appears on the screen.
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screens.data->root_visual, 0, nullptr);
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
        // The 0 for only_if_exists makes the server create the atom when no panel has named it
        // yet.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr);
        xcb_set_selection_owner(connection_, window, atom->atom, XCB_CURRENT_TIME);
        // xcb allocates replies with malloc and leaves them to the caller, hence free and not
        // delete.
        free(atom);
        // Requests without a reply wait in xcb's buffer; without the flush the server might not
        // learn of the new owner.
        xcb_flush(connection_);
    }
    // Disconnecting destroys the window, and with it the ownership of the selection.
    ~NotificationArea() { xcb_disconnect(connection_); }

  private:
    xcb_connection_t* connection_;
};

// Returns bare names in no particular order. The iterator throws when the folder is missing, so
// the folder must exist even where no files are expected in it.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace

class WindowHousekeepingTest : public QObject {
    Q_OBJECT
  private slots:
    void sizeRules() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        for (const SizeRow& row : kSizes) {
            // The rows share one window, so each resize starts from the size the row before left.
            f.window.resize(row.asked);
            QTRY_COMPARE(f.window.size(), row.window);
            QVERIFY2(f.Find("subtitleTable")->geometry() == row.table, row.name);
            QVERIFY2(f.Find("playlistBox")->geometry() == row.playlist, row.name);
            QVERIFY2(f.Find("subtitleBox")->geometry() == row.box, row.name);
            QVERIFY2(f.Find("外形框4")->geometry() == row.fontFrame, row.name);
            QVERIFY2(f.Find("lyricsFontSizeBox")->geometry() == row.fontSizeBox, row.name);
            QVERIFY2(f.Find("statusBar")->geometry() == row.statusBar, row.name);
            for (const auto& [name, place] : kFixed) {
                QVERIFY2(f.Find(name)->geometry() == place, name);
            }
        }
    }

    void subtitleBoxRefusesTyping() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto* box = f.Find<QPlainTextEdit>("subtitleBox");
        const QString start = box->toPlainText();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // Gives the Ctrl+V below something to paste, so that unchanged text proves a refusal and
        // not an empty clipboard.
        QGuiApplication::clipboard()->setText("pasted");

        QTest::keyClicks(box, "abc ");
        // The character has no key of its own, so it is sent as the text of an unknown key.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QStringLiteral("中"),
                            Qt::NoModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Tab);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // Input methods deliver finished text in an event of their own and not as key presses, so
        // a filter on keys alone would let it through.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("输入法"));
        QCoreApplication::sendEvent(box, &composed);
        QCOMPARE_EQ(box->toPlainText(), start);

        // Keys that act without typing keep their effect.
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        // With the cursor at the very start, Delete removes the first character: "abcd" would
        // become "bcd".
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE_EQ(box->toPlainText(), start.mid(1));
        // Selects one character, so the next Delete removes a selection; "bcd" would become "cd".
        QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE_EQ(box->toPlainText(), start.mid(2));
    }

    void minimisesNormallyWithoutNotificationArea() {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QSKIP("this desktop has a notification area");
        }
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        f.window.showMinimized();
        QTRY_VERIFY(f.window.isMinimized());
        // Lets pending events run first, so that a hide queued by the minimising would show in the
        // next check.
        QCoreApplication::processEvents();
        // Hiding it would leave the learner no way back.
        QVERIFY(f.window.isVisible());
        f.window.showNormal();
        QTRY_VERIFY(!f.window.isMinimized());
    }

    void minimisesIntoTheNotificationArea() {
        // Declared before the fixture, so it is destroyed after it and the notification area
        // outlives the window.
        const NotificationArea area;
        // Qt learns of the new selection owner through its own connection, which can take a
        // moment.
        QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        f.window.showMinimized();
        QTRY_VERIFY(!f.window.isVisible());
        auto* icon = f.window.findChild<QSystemTrayIcon*>();
        QVERIFY(icon != nullptr);
        QVERIFY(icon->isVisible());
        QCOMPARE_EQ(icon->toolTip(), QString("Vorlan英语专用播放器V1.6"));

        // Double and right clicks on the icon leave the window hidden; one
        // left click brings it back in its normal state.
        emit icon->activated(QSystemTrayIcon::DoubleClick);
        emit icon->activated(QSystemTrayIcon::Context);
        QVERIFY(!f.window.isVisible());
        emit icon->activated(QSystemTrayIcon::Trigger);
        QVERIFY(f.window.isVisible());
        QTRY_VERIFY(!f.window.isMinimized());
        QVERIFY(!icon->isVisible());
    }

    void closingSavesPlaylistAndNotebook_data() {
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<int>("notebookFiles");
        QTest::newRow("empty notebook") << QString() << 0;
        QTest::newRow("notebook with text") << QStringLiteral("word\nanother") << 1;
    }

    void closingSavesPlaylistAndNotebook() {
        QFETCH(QString, notebook);
        QFETCH(int, notebookFiles);
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        f.Find<QPlainTextEdit>("notebookBox")->setPlainText(notebook);
        // The spy must be connected before close(), as it records only later signals.
        QSignalSpy closed(&f.window, &vorlan::MainWindow::Closed);
        // With no playlist file beforehand, the one found after closing must come from the
        // closing.
        QVERIFY(!vorlan::FileExists(f.dataDir.File("Vorlan播放列表.ini")));

        f.window.close();
        QCOMPARE_EQ(closed.count(), 1);
        // The hotkeys go back left, right, up, down: the identifiers they got.
        QCOMPARE_EQ(f.hotkeys.registered, std::vector<int>({37, 39, 38, 40}));
        QCOMPARE_EQ(f.hotkeys.released, std::vector<int>({1, 2, 3, 4}));
        // A missing file reads as empty and fails the comparison. Nothing was added to the
        // playlist, so the heading is the whole file.
        QCOMPARE_EQ(vorlan::ReadFileBytes(f.dataDir.File("Vorlan播放列表.ini")).value_or(""),
                    vorlan::Utf8ToGb18030("Vorlan播放列表文件"));
        const std::vector<std::string> saved = FilesIn(f.dataDir.File("记错本"));
        // Stops the test on a wrong count, so saved[0] below is reached only when there is one
        // file.
        QCOMPARE_EQ(static_cast<int>(saved.size()), notebookFiles);
        if (notebookFiles > 0) {
            // The file name is taken from the listing; the line break typed as \n is expected as
            // \r\n on disk.
            QCOMPARE_EQ(vorlan::ReadFileBytes(f.dataDir.File("记错本/" + saved[0])).value_or(""),
                        vorlan::Utf8ToGb18030("word\r\nanother"));
        }
    }
};

// Runs the slots in the order declared, so the test without a notification area comes before the
// one that creates its own.
QTEST_MAIN(WindowHousekeepingTest)
#include "WindowHousekeepingTest.moc"
