// The keys a learner reaches for in the window (Space, Enter on a line,
// Delete on a playlist row) do what their controls do, and only while the
// window has the focus; so do the arrows when the hotkey menu's choice is
// the window's own, or a global one that the desktop cannot give; an item
// of that menu (in the mode menu and the tray's menu) takes effect at once; playlist rows that
// share a file name name their folders and every row's tooltip holds its path; a start returns to
// the place where the last run was closed, unless it was given files to play.
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "WindowFixture.h"
#include "core/playlist/PlaylistFile.h"
#include "core/settings/ProfileFile.h"
#include "core/text/FileIO.h"

using vorlan::test::TempDir;
using vorlan::test::WindowFixture;

namespace {

constexpr const char* kLines =
    "[00:01.00]one\r\n[00:02.00]two\r\n[00:03.00]three\r\n[00:04.00]four\r\n";

// "<folder>/<name>.mp3" (the virtual player reads nothing of it) with its
// four subtitle lines beside it.
std::string MakeLesson(const std::string& folder, const std::string& name = "lesson") {
    const std::string audio = folder + "/" + name + ".mp3";
    std::ofstream(audio) << "";
    std::ofstream(folder + "/" + name + ".lrc", std::ios::binary) << kLines;
    return audio;
}

// The window started, shown and active, with a lesson of four lines playing.
struct PlayingWindow : WindowFixture {
    TempDir lessons;
    bool StartPlaying() {
        if (!StartAndShow()) {
            return false;
        }
        media.SetMediaLengthMs(10'000);
        window.OpenPaths({MakeLesson(lessons.Path())});
        return media.IsPlaying();
    }
};

// Gives `widget` the keyboard focus; false when it does not take it.
bool Focus(QWidget* widget) {
    widget->setFocus();
    return QTest::qWaitFor([widget] { return widget->hasFocus(); });
}

std::string SettingsPath(WindowFixture& f) {
    return f.dataDir.File("字体设置.ini");
}

}  // namespace

class WindowKeysTest : public QObject {
    Q_OBJECT
  private slots:
    // Space is 暂停 while that is enabled and 继续 while that is, wherever
    // the focus is in the window, but for the notebook, which takes it as
    // typed text.
    void spacePausesAndResumes_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("playlist") << "playlistBox";
        QTest::newRow("table") << "subtitleTable";
        QTest::newRow("subtitleBox") << "subtitleBox";
        QTest::newRow("button") << "modeButton";
        QTest::newRow("list") << "repeatModeBox";
    }
    void spacePausesAndResumes() {
        QFETCH(QString, focus);
        PlayingWindow f;
        QVERIFY(f.StartPlaying());
        auto* pause = f.Find<QPushButton>("pauseButton");
        auto* resume = f.Find<QPushButton>("resumeButton");
        QWidget* target = f.Find(focus.toUtf8().constData());
        QVERIFY(Focus(target));

        QTest::keyClick(target, Qt::Key_Space);
        QVERIFY(f.media.IsPaused());
        QVERIFY(!pause->isEnabled());
        QVERIFY(resume->isEnabled());
        QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().playbackTimerPeriod, 0);

        QTest::keyClick(target, Qt::Key_Space);
        QVERIFY(!f.media.IsPaused());
        QVERIFY(pause->isEnabled());
        QVERIFY(!resume->isEnabled());
        QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().playbackTimerPeriod, 1);

        // The repeats of a key held down do not pause and resume again.
        QTest::keyPress(target, Qt::Key_Space);
        for (int repeat = 0; repeat < 3; ++repeat) {
            QTest::simulateEvent(target, true, Qt::Key_Space, Qt::NoModifier, " ", true);
        }
        QTest::keyRelease(target, Qt::Key_Space);
        QVERIFY(f.media.IsPaused());
    }

    void spaceIsTextInTheNotebookAndNothingInAnotherWindow() {
        PlayingWindow f;
        QVERIFY(f.StartPlaying());
        auto* notebook = f.Find<QPlainTextEdit>("notebookBox");
        QVERIFY(Focus(notebook));
        QTest::keyClicks(notebook, "a b");
        QCOMPARE_EQ(notebook->toPlainText(), QString("a b"));
        QVERIFY(!f.media.IsPaused());

        QWidget other;  // a window of the program's own that takes no text
        other.setFocusPolicy(Qt::StrongFocus);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTest::keyClick(&other, Qt::Key_Space);
        QVERIFY(!f.media.IsPaused());
        QVERIFY(f.Find<QPushButton>("pauseButton")->isEnabled());
    }

    void arrowsOfTheWindowFollowTheHotkeyMenu_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("desktopGivesKeys");
        QTest::addColumn<int>("globalKeys");  // taken from every program, with Ctrl or not
        QTest::addColumn<bool>("withControl");
        QTest::addColumn<bool>("windowKeysAct");  // ← in the window records
        QTest::newRow("window only") << "只在本窗口" << true << 0 << false << true;
        QTest::newRow("off") << "关闭" << true << 0 << false << false;
        QTest::newRow("global arrows") << "方向键（全局）" << true << 4 << false << false;
        QTest::newRow("global ctrl arrows") << "Ctrl+方向键（全局）" << true << 4 << true << false;
        // A desktop that gives no global key: the window's keys stand in.
        QTest::newRow("arrows, no global keys") << "方向键（全局）" << false << 0 << false << true;
        QTest::newRow("ctrl arrows, no global keys")
            << "Ctrl+方向键（全局）" << false << 0 << true << true;
    }
    void arrowsOfTheWindowFollowTheHotkeyMenu() {
        QFETCH(QString, item);
        QFETCH(bool, desktopGivesKeys);
        QFETCH(int, globalKeys);
        QFETCH(bool, withControl);
        QFETCH(bool, windowKeysAct);
        PlayingWindow f;
        if (!desktopGivesKeys) {
            f.hotkeys.unavailable = "Wayland桌面不允许程序直接占用全局按键";
        }
        QVERIFY(f.StartPlaying());
        auto* menu = f.Find<QMenu>("hotkeyMenu");
        QVERIFY(f.Find<QMenu>("playModeMenu")->actions().contains(menu->menuAction()));
        QVERIFY(f.Find<QMenu>("trayMenu")->actions().contains(menu->menuAction()));
        const std::size_t takenBefore = f.hotkeys.registered.size();
        for (QAction* action : menu->actions()) {
            if (action->text() == item) {
                action->trigger();
            }
        }
        // At once: the keys held given back, those of the choice taken.
        QCOMPARE_EQ(f.hotkeys.registered.size() - takenBefore,
                    static_cast<std::size_t>(globalKeys));
        QCOMPARE_EQ(f.hotkeys.released.size(), takenBefore);
        if (globalKeys > 0) {
            QCOMPARE_EQ(f.hotkeys.modifiers.back(), withControl ? vorlan::HotkeyModifier::Control
                                                                : vorlan::HotkeyModifier::None);
        }
        for (QAction* action : menu->actions()) {
            QCOMPARE_EQ(action->isChecked(), action->text() == item);
        }
        // Kept for the next start.
        QCOMPARE_EQ(vorlan::ReadProfileString(SettingsPath(f), "学习设置", "热键", ""),
                    item.toStdString());

        const Qt::KeyboardModifiers held = withControl ? Qt::ControlModifier : Qt::NoModifier;
        auto* table = f.Find<QTableView>("subtitleTable");
        QVERIFY(Focus(table));
        QTest::keyClick(table, Qt::Key_Left, held);
        QCOMPARE_EQ(f.media.IsPaused(), windowKeysAct);
        const std::string recorded = windowKeysAct ? "one 〔lesson.mp3 00:01.00〕\r\n" : "";
        QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().notebookText, recorded);
        if (!windowKeysAct) {
            return;
        }
        // The notebook keeps its arrows for its cursor.
        auto* notebook = f.Find<QPlainTextEdit>("notebookBox");
        QVERIFY(Focus(notebook));
        QTest::keyClick(notebook, Qt::Key_Left, held);
        QVERIFY(f.media.IsPaused());
        // Another window has the focus: the player's keys do nothing.
        QWidget other;
        other.setFocusPolicy(Qt::StrongFocus);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTest::keyClick(&other, Qt::Key_Left, held);
        QVERIFY(f.media.IsPaused());
        QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().notebookText, recorded);
    }

    // Enter on a line of the table plays it as a click on it does: from its
    // start, as its first pass, the line current.
    void enterJumpsToTheCurrentLine() {
        PlayingWindow f;
        QVERIFY(f.StartPlaying());
        auto* table = f.Find<QTableView>("subtitleTable");
        QVERIFY(Focus(table));
        for (const int row : {2, 0, 3}) {
            table->setCurrentIndex(table->model()->index(row, 3));
            QCOMPARE_EQ(f.window.GetPlayer().Table().CurrentRow(), row);
            f.media.Advance(500);
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(table, key);
                QCOMPARE_EQ(f.media.PositionMs(), (row + 1) * 1000);
                QCOMPARE_EQ(f.window.GetPlayer().Table().CurrentRow(), row);
                QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().repeatCounter, "1");
            }
        }
    }

    // Delete on a playlist row deletes that entry as "删除选中项目" does,
    // the playlist file written; elsewhere it deletes none.
    void deleteRemovesTheHighlightedEntry() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        TempDir lessons;
        const std::string one = MakeLesson(lessons.Path(), "one");
        const std::string two = MakeLesson(lessons.Path(), "two");
        const std::string three = MakeLesson(lessons.Path(), "three");
        f.window.OpenPaths({one, two, three});
        auto* playlist = f.Find<QListWidget>("playlistBox");
        playlist->setCurrentRow(1);
        QVERIFY(Focus(playlist));

        QTest::keyClick(playlist, Qt::Key_Delete);
        QCOMPARE_EQ(playlist->count(), 2);
        QCOMPARE_EQ(playlist->item(1)->text(), QString("three.mp3"));
        QCOMPARE_EQ(f.window.GetPlayer().GetPlaylist().Path(2), three);
        // Saved once the window has shown the list without it.
        const auto saved = [&] {
            return vorlan::ReadFileBytes(f.window.GetPlayer().PlaylistFilePath()).value_or("");
        };
        QTRY_VERIFY(saved().find("two.mp3") == std::string::npos);
        QVERIFY(saved().find("three.mp3") != std::string::npos);

        auto* table = f.Find<QTableView>("subtitleTable");
        QVERIFY(Focus(table));
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE_EQ(playlist->count(), 2);
    }

    void rowsOfTheSameNameShowTheirFolders() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        TempDir lessons;
        std::filesystem::create_directory(lessons.File("NCE1"));
        std::filesystem::create_directory(lessons.File("NCE2"));
        const std::string first = MakeLesson(lessons.File("NCE1"), "lesson1");
        const std::string second = MakeLesson(lessons.File("NCE2"), "lesson1");
        const std::string other = MakeLesson(lessons.File("NCE2"), "lesson2");
        f.window.OpenPaths({first, second, other});
        auto* playlist = f.Find<QListWidget>("playlistBox");
        QCOMPARE_EQ(playlist->count(), 3);
        const QString shown[] = {"lesson1.mp3 — NCE1", "lesson1.mp3 — NCE2", "lesson2.mp3"};
        const std::string paths[] = {first, second, other};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE_EQ(playlist->item(row)->text(), shown[row]);
            QCOMPARE_EQ(playlist->item(row)->toolTip(), QString::fromStdString(paths[row]));
        }
    }

    // The window's start returns to the kept place: the row highlighted, the
    // line current, 继续 enabled; a start given files plays those instead.
    void startReturnsToTheKeptPlace() {
        TempDir lessons;
        const std::string kept = MakeLesson(lessons.Path(), "kept");
        const std::string given = MakeLesson(lessons.Path(), "given");
        for (const bool withFiles : {false, true}) {
            WindowFixture f;
            vorlan::Playlist playlist;
            playlist.Add(given, " ");
            playlist.Add(kept, " ");
            QVERIFY(vorlan::WritePlaylistFile(f.window.GetPlayer().PlaylistFilePath(), playlist));
            QVERIFY(vorlan::WriteProfileStrings(SettingsPath(f), "学习设置",
                                                {{"播放文件", kept}, {"播放行", "3"}}));
            f.media.SetMediaLengthMs(10'000);
            const std::vector<std::string> files =
                withFiles ? std::vector<std::string>{given} : std::vector<std::string>{};
            QVERIFY(f.window.Start(files));
            f.window.show();
            if (withFiles) {
                QVERIFY(!f.media.IsOpen());
                f.window.OpenPaths(files);
                QCOMPARE_EQ(f.media.OpenPath(), given);
                QVERIFY(f.media.IsPlaying());
                QVERIFY(!f.media.IsPaused());
                continue;
            }
            QCOMPARE_EQ(f.media.OpenPath(), kept);
            QVERIFY(f.media.IsPaused());
            QCOMPARE_EQ(f.media.PositionMs(), 3000);
            QCOMPARE_EQ(f.Find<QListWidget>("playlistBox")->currentRow(), 1);
            QCOMPARE_EQ(f.Find<QTableView>("subtitleTable")->currentIndex().row(), 2);
            QVERIFY(f.Find<QPushButton>("resumeButton")->isEnabled());
            QVERIFY(!f.Find<QPushButton>("pauseButton")->isEnabled());
        }
    }
};

QTEST_MAIN(WindowKeysTest)
#include "WindowKeysTest.moc"
