// The window's own duties: the size rules (the subtitle box seen grown at
// full screen), captions whole in a larger font, the size, place and
// maximised state kept from one run to the next, the subtitle box that
// refuses typing, minimising into the notification area (or normally where
// there is none), and the closing sequence.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "WindowFixture.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"

using vorlan::test::WindowFixture;

namespace {

struct SizeRow {
    const char* name;
    QSize asked;
    QSize window;
    // What follows the size: subtitleTable, playlistBox, subtitleBox, the
    // notebook, the status bar. Beyond the start size (730 × 520) a quarter
    // of the extra width widens the left column, the rest the subtitle box
    // and list; a third of the extra height heightens the subtitle box.
    QRect table;
    QRect playlist;
    QRect box;
    QRect notebook;
    QRect statusBar;
};

const SizeRow kSizes[] = {
    {"larger",
     {900, 700},
     {900, 700},
     {263, 280, 632, 398},
     {6, 253, 253, 425},
     {263, 37, 632, 240},
     {6, 37, 253, 117},
     {0, 678, 900, 22}},
    {"smaller than the least",
     {500, 300},
     {730, 426},
     {221, 220, 504, 184},
     {6, 253, 211, 151},
     {221, 37, 504, 180},
     {6, 37, 211, 117},
     {0, 404, 730, 22}},
    {"narrow but tall",
     {600, 800},
     {730, 800},
     {221, 313, 504, 465},
     {6, 253, 211, 525},
     {221, 37, 504, 273},
     {6, 37, 211, 117},
     {0, 778, 730, 22}},
    {"wide but low",
     {1200, 400},
     {1200, 426},
     {338, 220, 857, 184},
     {6, 253, 328, 151},
     {338, 37, 857, 180},
     {6, 37, 328, 117},
     {0, 404, 1200, 22}},
    {"the whole screen",
     {1920, 1050},
     {1920, 1050},
     {518, 396, 1397, 632},
     {6, 253, 508, 775},
     {518, 37, 1397, 356},
     {6, 37, 508, 117},
     {0, 1028, 1920, 22}},
};

// Controls that keep their place and size whatever the window's size: the
// boxes of the top bar among them.
const std::pair<const char*, QRect> kFixed[] = {
    {"timeOffsetBox", {70, 10, 48, 20}},  {"lyricsFontNameBox", {596, 10, 72, 20}},
    {"外形框4", {560, 6, 165, 28}},       {"lyricsFontSizeBox", {670, 10, 51, 20}},
    {"resumeButton", {174, 187, 44, 30}}, {"volumeSlider", {44, 226, 166, 16}},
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
            f.window.resize(row.asked);
            QTRY_COMPARE(f.window.size(), row.window);
            QVERIFY2(f.Find("subtitleTable")->geometry() == row.table, row.name);
            QVERIFY2(f.Find("playlistBox")->geometry() == row.playlist, row.name);
            QVERIFY2(f.Find("subtitleBox")->geometry() == row.box, row.name);
            QVERIFY2(f.Find("notebookBox")->geometry() == row.notebook, row.name);
            QVERIFY2(f.Find("statusBar")->geometry() == row.statusBar, row.name);
            for (const auto& [name, place] : kFixed) {
                QVERIFY2(f.Find(name)->geometry() == place, name);
            }
        }
    }

    // At full screen the current line's box is seen grown: the rows of the
    // window's picture in the box's own colour, down its middle.
    void theWholeScreenShowsTheBoxGrown() {
        WindowFixture f;
        QVERIFY(vorlan::WriteFileAtomic(
            f.dataDir.File("字体设置.ini"),
            vorlan::Utf8ToGb18030("[字幕列表颜色配置]\r\n字幕框背景颜色=13430215\r\n")));
        QVERIFY(f.StartAndShow());
        const QColor boxColour(0xC7, 0xED, 0xCC);
        const auto shownRows = [&f, &boxColour] {
            const QImage picture = f.window.grab().toImage();
            const int x = f.Find("subtitleBox")->geometry().center().x();
            int rows = 0;
            for (int y = 0; y < picture.height(); ++y) {
                rows += picture.pixelColor(x, y) == boxColour ? 1 : 0;
            }
            return rows;
        };
        const int atStart = shownRows();
        QVERIFY2(atStart > 150, qPrintable(QString::number(atStart)));
        f.window.resize(1920, 1050);
        QTRY_COMPARE(f.window.size(), QSize(1920, 1050));
        QVERIFY2(shownRows() > atStart + 150, qPrintable(QString::number(shownRows())));
    }

    // A larger face than the form was drawn for (a desktop theme's) still
    // shows every caption, button and list item whole in its place.
    void captionsFitInALargerFont() {
        const QFont before = QApplication::font();
        QFont larger = before;
        larger.setPixelSize(17);
        QApplication::setFont(larger);
        WindowFixture f;
        QApplication::setFont(before);
        QVERIFY(f.StartAndShow());
        int checked = 0;
        for (auto* label : f.window.findChildren<QLabel*>()) {
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
            checked += label->text().isEmpty() ? 0 : 1;
        }
        for (auto* button : f.window.findChildren<QAbstractButton*>()) {
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= button->width(),
                     qPrintable(button->text()));
        }
        for (auto* list : f.window.findChildren<QComboBox*>()) {
            // The colour pickers show swatches, and only when offered.
            for (int i = 0; list->isVisible() && i < list->count(); ++i) {
                QVERIFY2(list->fontMetrics().horizontalAdvance(list->itemText(i)) < list->width(),
                         qPrintable(list->itemText(i)));
            }
        }
        QVERIFY(checked >= 6);
    }

    void placeIsKeptFromOneRunToTheNext_data() {
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("moved and made larger") << QRect(310, 170, 960, 700) << false;
        QTest::newRow("maximised") << QRect(250, 140, 800, 600) << true;
    }

    void placeIsKeptFromOneRunToTheNext() {
        QFETCH(QRect, place);
        QFETCH(bool, maximised);
        vorlan::test::TempDir dataDir;
        vorlan::VirtualMediaPlayer media;
        vorlan::test::FakeHotkeys hotkeys;
        {
            vorlan::MainWindow first(dataDir.Path(), {media, media, hotkeys});
            QVERIFY(vorlan::test::StartAndShow(first));
            first.setGeometry(place);
            QTRY_COMPARE(first.geometry(), place);
            if (maximised) {
                first.showMaximized();
                QTRY_VERIFY(first.isMaximized());
            }
            QVERIFY(first.close());
        }
        vorlan::MainWindow next(dataDir.Path(), {media, media, hotkeys});
        QVERIFY(vorlan::test::StartAndShow(next));
        QCOMPARE(next.isMaximized(), maximised);
        QTRY_COMPARE(next.normalGeometry(), place);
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
