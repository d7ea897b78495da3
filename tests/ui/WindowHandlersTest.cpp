// The window's handlers reach the Player and show what it changed: the popup
// menus at their points, the play-mode marks, pause and resume, balloon tips
// at their controls, the colour pickers and the font dialog of the display
// settings, dropped files, the pointer over the subtitle list, the current
// line that keeps its selected look, the home-page button, the tip naming
// the hotkeys that could not be taken and the volume slider's drag.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontDialog>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <fstream>

#include "WindowFixture.h"
#include "core/settings/ProfileFile.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/UrlRecorder.h"
#include "ui/BalloonTip.h"

using vorlan::test::WindowFixture;

namespace {

// An MP3 entry (the virtual player never reads it) with four subtitle lines.
std::string MakeLesson(const vorlan::test::TempDir& folder) {
    // The audio file is left empty and no length is set here, so a test sets one with
    // SetMediaLengthMs before it opens the lesson.
    const std::string audio = folder.File("lesson.mp3");
    std::ofstream(audio) << "";
    // The subtitles lie beside the audio under the same stem, because the tests pass only the
    // audio's path to OpenPaths. Binary mode writes each \r\n unchanged. The last line has no line
    // break and still has to become a fourth row.
    std::ofstream(folder.File("lesson.lrc"), std::ios::binary)
        << "[00:01.00]one\r\n[00:02.00]two\r\n[00:03.00]three\r\n[00:04.00]four";
    return audio;
}

// Reads the settings file on disk, not the Player's state, so a test sees what was really kept.
// The default "(missing)" tells a key that was never written from one with an empty value.
std::string Setting(WindowFixture& f, const char* section, const char* key) {
    return vorlan::ReadProfileString(f.dataDir.File("字体设置.ini"), section, key, "(missing)");
}

// The colour `widget` shows in the middle of its empty area, read from the
// pixels it draws (the viewport's, for a box with scroll bars).
QColor ShownBackground(QWidget* widget) {
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    QWidget* surface = area != nullptr ? area->viewport() : widget;
    const QImage pixels = surface->grab().toImage();
    // One pixel stands for the whole background, so the middle must be free of text: a picture 200
    // wide and 100 high is read at (100, 50). The callers measure before any lesson is opened.
    return pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
}

// Finds a menu's entry by its exact caption, without looking into submenus. The callers use the
// result at once, so the caption given must be one the menu has.
QAction* Item(WindowFixture& f, const char* menu, const char* text) {
    for (QAction* action : f.Find<QMenu>(menu)->actions()) {
        if (action->text() == QString::fromUtf8(text)) {
            return action;
        }
    }
    return nullptr;
}

// Returns the captions of all marked modes in menu order, so that comparing the whole list also
// catches an earlier mark that was not taken away.
QStringList CheckedModes(WindowFixture& f) {
    QStringList checked;
    for (QAction* action : f.Find<QMenu>("playModeMenu")->actions()) {
        if (action->isChecked()) {
            checked << action->text();
        }
    }
    return checked;
}

}  // namespace

// Each test builds its own WindowFixture with a fresh data folder, so no settings pass from one
// test or data row to the next. Whatever the start-up has to find, such as a settings file or
// hotkeys already held, must be in place before StartAndShow.
class WindowHandlersTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs this before the test of the same name, which then runs once per row. The column
    // names and types must match the QFETCH lines there; the values are object names for
    // findChild.
    void menusPopUpBelowTheirButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("menu");
        QTest::newRow("add") << "addButton"
                             << "addMenu";
        QTest::newRow("delete") << "deleteButton"
                                << "deleteMenu";
        QTest::newRow("mode") << "modeButton"
                              << "playModeMenu";
    }

    void menusPopUpBelowTheirButtons() {
        QFETCH(QString, button);
        QFETCH(QString, menu);
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto* pressed = f.window.findChild<QPushButton*>(button);
        auto* popup = f.window.findChild<QMenu*>(menu);
        // The click is handled before this call returns. A handler that waited for the menu to
        // close would therefore never let the test reach the next line.
        QTest::mouseClick(pressed, Qt::LeftButton);
        QTRY_VERIFY(popup->isVisible());
        // The menu's top left corner belongs at the button's bottom left one. A button at (10,
        // 200) and 30 high puts it at (10, 230) in the window, which is then turned into screen
        // coordinates.
        QCOMPARE_EQ(popup->pos(),
                    f.window.mapToGlobal(pressed->pos() + QPoint(0, pressed->height())));
        // An open popup holds the mouse and keyboard, so it is closed before the window is
        // destroyed.
        popup->close();
    }

    void playModeMarks() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        // With no settings file yet, sequential play is the marked mode.
        QCOMPARE_EQ(CheckedModes(f), QStringList({"顺序播放"}));
        Item(f, "playModeMenu", "随机播放")->trigger();
        QCOMPARE_EQ(CheckedModes(f), QStringList({"随机播放"}));
        // The marked mode chosen again leaves none marked.
        Item(f, "playModeMenu", "随机播放")->trigger();
        QCOMPARE_EQ(CheckedModes(f), QStringList());
        // No mark in the menu must also mean no mode in the Player, not just a menu that lost its
        // mark.
        QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().playMode, vorlan::PlayMode::None);
    }

    void pauseAndResume() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        vorlan::test::TempDir lessons;
        // Opening a lesson starts it at once, as the check without waiting shows, so the length
        // has to be known beforehand.
        f.media.SetMediaLengthMs(10'000);
        f.window.OpenPaths({MakeLesson(lessons)});
        QVERIFY(f.media.IsPlaying());
        // The period is 1 while the lesson plays and 0 while it is paused; the two buttons are
        // enabled in turn along with it.
        QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().playbackTimerPeriod, 1);
        auto* pause = f.Find<QPushButton>("pauseButton");
        auto* resume = f.Find<QPushButton>("resumeButton");

        QTest::mouseClick(pause, Qt::LeftButton);
        QVERIFY(!pause->isEnabled());
        QVERIFY(resume->isEnabled());
        QVERIFY(f.media.IsPaused());
        QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().playbackTimerPeriod, 0);

        QTest::mouseClick(resume, Qt::LeftButton);
        QVERIFY(pause->isEnabled());
        QVERIFY(!resume->isEnabled());
        QVERIFY(!f.media.IsPaused());
        QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().playbackTimerPeriod, 1);
    }

    void tipStandsBelowItsControl() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto* modes = f.Find<QComboBox>("repeatModeBox");
        modes->setCurrentIndex(1);
        // Setting the index from code does not emit activated(), which Qt keeps for a choice by
        // the user, so the test emits it itself.
        emit modes->activated(1);
        auto* tip = f.Find<vorlan::BalloonTip>("balloonTip");
        QVERIFY(tip->isVisible());
        QCOMPARE_EQ(tip->Text(), QString("首先选择复读次数，比如设置次数为‘3’,\n\n第1遍为有声复读，"
                                         "另外2遍为静音跟读！"));
        // The choice is made in the mode box, but the tip points at the count box, which its text
        // asks the learner to set first.
        const QWidget* counts = f.Find("repeatCountBox");
        // The stem's point lies 15 to the right of and 32 below the count box's top left corner:
        // for a box at (100, 190) that is (115, 222) in the window.
        QCOMPARE_EQ(tip->StemPoint(), f.window.mapToGlobal(counts->pos() + QPoint(15, 32)));
        QCOMPARE_EQ(tip->pos(), tip->StemPoint());
    }

    // Each row names the keys its picker must write and those it must leave alone, so a choice for
    // the box that also reached the list would fail. The list's picker writes two keys, the box's
    // one.
    void colourPickers_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QStringList>("changedKeys");
        QTest::addColumn<QStringList>("untouchedKeys");
        QTest::newRow("box") << "boxMenu"
                             << "背景色1"
                             << "boxColourPicker"
                             << "subtitleBox" << QStringList({"字幕框背景颜色"})
                             << QStringList({"字幕列表背景颜色", "字幕列表文本背景色"});
        QTest::newRow("table") << "tableMenu"
                               << "背景色2"
                               << "tableColourPicker"
                               << "subtitleTable"
                               << QStringList({"字幕列表背景颜色", "字幕列表文本背景色"})
                               << QStringList({"字幕框背景颜色"});
    }

    void colourPickers() {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, picker);
        QFETCH(QString, shows);
        QFETCH(QStringList, changedKeys);
        QFETCH(QStringList, untouchedKeys);
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto* offered = f.window.findChild<QComboBox*>(picker);
        QVERIFY(!offered->isVisible());

        // The UTF-8 copies made here live until the whole statement ends, long enough for Item to
        // compare them.
        Item(f, menu.toUtf8(), item.toUtf8())->trigger();
        QVERIFY(offered->isVisible());
        // The focus may arrive only after further events. It has to be there before the test goes
        // on, since the picker is hidden again by losing it.
        QTRY_VERIFY(offered->hasFocus());

        // The sixth swatch is light yellow: RGB (255, 255, 224), 0x00E0FFFF.
        offered->setCurrentIndex(5);
        emit offered->activated(5);
        for (const QString& key : changedKeys) {
            // The number is the colour with blue in the highest byte: 224 × 65536 + 255 × 256 +
            // 255 = 14745599.
            QCOMPARE_EQ(Setting(f, "字幕列表颜色配置", key.toUtf8()), std::string("14745599"));
        }
        for (const QString& key : untouchedKeys) {
            QCOMPARE_EQ(Setting(f, "字幕列表颜色配置", key.toUtf8()), std::string("(missing)"));
        }
        QCOMPARE_EQ(ShownBackground(f.window.findChild<QWidget*>(shows)), QColor(255, 255, 224));

        // Losing the focus hides the picker again.
        f.Find("notebookBox")->setFocus();
        QTRY_VERIFY(!offered->isVisible());
    }

    void coloursFromTheSettingsFile_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QColor>("box");
        QTest::addColumn<QColor>("table");
        QTest::newRow("no file") << QString() << QColor(Qt::white) << QColor(Qt::white);
        // 13430215 is 0xCCEDC7: red C7, green ED, blue CC.
        QTest::newRow("box only") << "[字幕列表颜色配置]\r\n字幕框背景颜色=13430215\r\n"
                                  << QColor(0xC7, 0xED, 0xCC) << QColor(Qt::white);
        // 255 is 0x0000FF, pure red, and 65280 is 0x00FF00, pure green. Two different colours show
        // that each widget takes its own keys.
        QTest::newRow("both") << "[字幕列表颜色配置]\r\n字幕框背景颜色=255\r\n"
                                 "字幕列表背景颜色=65280\r\n字幕列表文本背景色=65280\r\n"
                              << QColor(255, 0, 0) << QColor(0, 255, 0);
    }

    void coloursFromTheSettingsFile() {
        QFETCH(QString, settings);
        QFETCH(QColor, box);
        QFETCH(QColor, table);
        WindowFixture f;
        // An empty text stands for no file at all. The file is written in GB18030 and before
        // StartAndShow, so that the start-up finds it.
        if (!settings.isEmpty()) {
            vorlan::WriteFileAtomic(f.dataDir.File("字体设置.ini"),
                                    vorlan::Utf8ToGb18030(settings.toStdString()));
        }
        QVERIFY(f.StartAndShow());
        QCOMPARE_EQ(ShownBackground(f.Find("subtitleBox")), box);
        QCOMPARE_EQ(ShownBackground(f.Find("subtitleTable")), table);
    }

    void boxFontWithStrikeout() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        // Answers the font dialog if it is open and tells whether it did. It starts from the
        // dialog's current font, so only the size, the strikeout and the underline are set and the
        // family stays.
        const auto answer = [] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return false;
            }
            QFont font = dialog->currentFont();
            font.setPointSize(15);
            font.setStrikeOut(true);
            font.setUnderline(false);
            dialog->setCurrentFont(font);
            dialog->accept();
            return true;
        };
        // Triggering the menu item does not return until the dialog is closed, so the answer has
        // to come from inside the dialog's own event loop. The timer is started first and looks
        // every 20 ms until it has answered once.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (answer()) {
                poll.stop();
            }
        });
        poll.start(20);
        Item(f, "boxMenu", "字体设置1")->trigger();
        QCOMPARE_EQ(Setting(f, "字幕框设置", "字体大小"), std::string("15"));
        // Switches are kept as the words 真 (true) and 假 (false), not as numbers.
        QCOMPARE_EQ(Setting(f, "字幕框设置", "字体删除线"), std::string("真"));
        QCOMPARE_EQ(Setting(f, "字幕框设置", "字体下划线"), std::string("假"));
        // The list's font has a section of its own, which a change to the box's font must not
        // create.
        QCOMPARE_EQ(Setting(f, "字幕列表设置", "字体大小"), std::string("(missing)"));
        QVERIFY(f.Find("subtitleBox")->font().strikeOut());
        QCOMPARE_EQ(f.Find("subtitleBox")->font().pointSize(), 15);
    }

    void droppedFiles() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        vorlan::test::TempDir files;
        QMimeData dropped;
        // None of these files is created, so what is taken depends on the names alone.
        dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(files.File("one.mp3"))),
                         QUrl::fromLocalFile(QString::fromStdString(files.File("notes.txt"))),
                         QUrl::fromLocalFile(QString::fromStdString(files.File("二.mp3")))});
        auto* list = f.Find<QListWidget>("playlistBox");
        // A drag enters the box before anything can be dropped on it.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton,
                              Qt::NoModifier);
        // A scroll area receives drags through its viewport, so both events are sent there and not
        // to the list itself.
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &drop);
        // The text file is left out and the two lessons keep the order in which they were dropped.
        QCOMPARE_EQ(list->count(), 2);
        QCOMPARE_EQ(list->item(0)->text(), QString("one.mp3"));
        QCOMPARE_EQ(list->item(1)->text(), QString("二.mp3"));
    }

    void pointerOverTheList() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        vorlan::test::TempDir lessons;
        f.media.SetMediaLengthMs(10'000);
        f.window.OpenPaths({MakeLesson(lessons)});
        auto* table = f.Find<QTableView>("subtitleTable");
        const vorlan::StateFields& state = f.window.GetPlayer().GetStateFields();
        // Showing the current line scrolls the rows only, never across.
        QCOMPARE_EQ(table->horizontalScrollBar()->value(), 0);

        // The text column is 3000 pixels wide: a click near its left edge
        // plays the row under the pointer; one below the rows, none.
        const QRect third = table->visualRect(table->model()->index(2, 3));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPoint(third.left() + 20, third.center().y()));
        // The Player's line number counts from 1, so row 2 shows as "3".
        QTRY_COMPARE_EQ(state.currentLineNoText, std::string("3"));
        const QRect last = table->visualRect(table->model()->index(3, 3));
        // Three row heights below the last row's centre is past all rows: with rows 20 high and
        // that centre at 70, the click lands at 130.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPoint(last.left() + 20, last.center().y() + 3 * last.height()));
        QTRY_COMPARE_EQ(state.currentLineNoText, std::string());
    }

    // The first row expects names of pages inside the data folder, the second whole addresses. The
    // order matters: the shop page is opened before the home page.
    void homePageButtonOpensTwoAddresses_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("carried pages") << QString() << QStringList({"帮助.html", "关于.html"});
        QTest::newRow("addresses in the settings file")
            << QString("[官网]\r\n商店页=https://example.org/shop\r\n主页=https://example.org/\r\n")
            << QStringList({"https://example.org/shop", "https://example.org/"});
    }

    void homePageButtonOpensTwoAddresses() {
        QFETCH(QString, settings);
        QFETCH(QStringList, opened);
        WindowFixture f;
        if (!settings.isEmpty()) {
            vorlan::WriteFileAtomic(f.dataDir.File("字体设置.ini"),
                                    vorlan::Utf8ToGb18030(settings.toStdString()));
        }
        QVERIFY(f.StartAndShow());
        vorlan::test::UrlRecorder recorder;
        // A handler set for a scheme receives what openUrl would otherwise pass to the desktop, so
        // no real browser starts. Both schemes are needed, as carried pages open as local files.
        for (const char* scheme : {"file", "https"}) {
            QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
        }
        QTest::mouseClick(f.Find<QPushButton>("homePageButton"), Qt::LeftButton);
        // The handlers belong to the whole program and point at a local recorder. They are removed
        // before the first check, because a failing check leaves the function at once.
        for (const char* scheme : {"file", "https"}) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
        // Checked before the loop, which reads entries 0 and 1.
        QCOMPARE_EQ(recorder.urls.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QUrl& url = recorder.urls[i];
            if (url.isLocalFile()) {
                // A page carried in the program, written where a browser can read it.
                QCOMPARE_EQ(url.toLocalFile(),
                            QString::fromStdString(f.dataDir.File("temp/")) + opened[i]);
                QVERIFY(vorlan::FileExists(url.toLocalFile().toStdString()));
            } else {
                QCOMPARE_EQ(url.toString(), opened[i]);
            }
        }
    }

    void refusedHotkeysAreNamedOnce() {
        WindowFixture f;
        // The keys are taken before the start-up, which is when the window asks for its hotkeys.
        f.hotkeys.heldElsewhere = {vorlan::kLeftKey, vorlan::kUpKey};
        QVERIFY(f.StartAndShow());
        auto* tip = f.Find<vorlan::BalloonTip>("balloonTip");
        QTRY_VERIFY(tip->isVisible());
        // One tip names all refused keys together, rather than one tip for each.
        QCOMPARE_EQ(tip->Text(),
                    QString("以下热键被其他程序占用，无法使用：←、↑\n"
                            "热键的方式可在“模式”菜单或托盘图标菜单的“热键：”中更改。"));
    }

    void currentLineKeepsItsLookWithoutFocus() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        vorlan::test::TempDir lessons;
        f.media.SetMediaLengthMs(10'000);
        f.window.OpenPaths({MakeLesson(lessons)});
        auto* table = f.Find<QTableView>("subtitleTable");
        // Opening the lesson gives the focus to the list. Waiting for it here makes sure that the
        // later loss of focus is a real change.
        QTRY_VERIFY(table->hasFocus());
        QCOMPARE_EQ(table->currentIndex().row(), 0);

        f.Find("notebookBox")->setFocus();
        QTRY_VERIFY(!table->hasFocus());
        QCOMPARE_EQ(table->selectionModel()->selectedRows().size(), 1);
        QCOMPARE_EQ(table->selectionModel()->selectedRows().front().row(), 0);
        // Equal highlight colours in the active and inactive groups keep the selected row looking
        // the same when it is drawn as inactive.
        QCOMPARE_EQ(table->palette().color(QPalette::Inactive, QPalette::Highlight),
                    table->palette().color(QPalette::Active, QPalette::Highlight));
    }

    // The volume follows every step of a drag at once, and the settings file
    // is written once, with the value where the slider is let go: within a
    // second of the last keeping, once that second is over.
    void volumeDragKeepsWhereItIsLetGo() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto* slider = f.Find<QSlider>("volumeSlider");
        slider->setValue(60);
        // A change outside a drag is in the file at once. This also gives the loop below a known
        // value to compare with.
        QCOMPARE_EQ(Setting(f, "学习设置", "音量"), "60");

        // From here the slider counts as held, so each setValue acts as a step of a drag.
        slider->setSliderDown(true);
        for (const int value : {40, 25, 10}) {
            slider->setValue(value);
            QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().volumePercent, value);
            // No events are processed inside the loop, so no timer can write the file between the
            // steps.
            QCOMPARE_EQ(Setting(f, "学习设置", "音量"), "60");
        }
        slider->setSliderDown(false);
        // Three seconds leave room for the one second the keeping may wait. The value must be 10,
        // the last step, not 40 or 25.
        QTRY_COMPARE_WITH_TIMEOUT(Setting(f, "学习设置", "音量"), "10", 3000);
    }
};

// Supplies main() with a QApplication and runs the tests. The .moc file is included after it
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(WindowHandlersTest)
#include "WindowHandlersTest.moc"
