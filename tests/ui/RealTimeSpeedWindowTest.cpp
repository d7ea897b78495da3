// The speed menu: a right-click on the speed box or the speed button pops it
// up at the pointer with its one checkable item, unchecked on a fresh data
// folder; checking it plays the lesson at the speed box's speed at once, the
// status line names that speed, and the check is there again after a
// restart.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <fstream>
#include <string>

#include "WindowFixture.h"
#include "ui/StatusLine.h"

using vorlan::test::WindowFixture;

namespace {

constexpr const char* kItem = "实时变速（不转换）";

QMenu* SpeedMenu(vorlan::MainWindow& window) {
    return vorlan::test::FindChild<QMenu>(window, "speedMenu");
}

// Right-clicks `control` of `window` at `at` (the control's own coordinates).
void RightClick(QWidget& control, QPoint at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, control.mapToGlobal(at));
    QApplication::sendEvent(&control, &event);
}

QString PathPane(vorlan::MainWindow& window) {
    window.RefreshStatusLine();
    return vorlan::test::FindChild<vorlan::StatusLine>(window, "statusBar")->PaneText(3);
}

}  // namespace

class RealTimeSpeedWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void rightClickPopsUpTheSpeedMenu_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("speedBox") << "speedBox";
        QTest::newRow("speedButton") << "speedButton";
    }

    void rightClickPopsUpTheSpeedMenu() {
        QFETCH(QString, control);
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        QWidget* clicked = f.window.findChild<QWidget*>(control);
        QMenu* menu = SpeedMenu(f.window);
        RightClick(*clicked, QPoint(5, 7));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE_EQ(menu->pos(), clicked->mapToGlobal(QPoint(5, 7)));
        // The real-time speed, then 停止 for a conversion that is going.
        QCOMPARE_EQ(menu->actions().size(), 2);
        QAction* item = menu->actions().front();
        QCOMPARE_EQ(item->text(), QString::fromUtf8(kItem));
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        QCOMPARE_EQ(menu->actions().back()->text(), QStringLiteral("停止"));
        QVERIFY(!menu->actions().back()->isCheckable());
        menu->close();
        // The speed box keeps its left click: the list drops down as before.
        QCOMPARE_EQ(f.Find<QComboBox>("speedBox")->count(), 18);
    }

    void checkedPlaysAtOnceAndIsKeptForTheNextStart() {
        vorlan::test::TempDir dataDir;
        vorlan::test::TempDir lessons;
        std::string lesson;
        {
            vorlan::VirtualMediaPlayer media;
            vorlan::test::FakeHotkeys hotkeys;
            vorlan::MainWindow window(dataDir.Path(), {media, media, hotkeys});
            QVERIFY(vorlan::test::StartAndShow(window));
            lesson = lessons.File("lesson.mp3");
            std::ofstream(lesson) << "";
            std::ofstream(lessons.File("lesson.lrc"), std::ios::binary)
                << "[00:00.00]one\r\n[00:02.00]two\r\n";
            media.SetMediaLengthMs(4000);
            window.OpenPaths({lesson});
            QCOMPARE_EQ(PathPane(window), "播放路径：" + QString::fromStdString(lesson));

            SpeedMenu(window)->actions().front()->trigger();
            QVERIFY(SpeedMenu(window)->actions().front()->isChecked());
            QCOMPARE_EQ(media.Speed(), 1.3);
            QCOMPARE_EQ(PathPane(window), "×1.3  ▏播放路径：" + QString::fromStdString(lesson));
            // Another speed chosen in the box plays at once as well.
            auto* box = vorlan::test::FindChild<QComboBox>(window, "speedBox");
            box->setCurrentIndex(box->findText("-30"));
            emit box->activated(box->currentIndex());
            QCOMPARE_EQ(media.Speed(), 0.7);
            QVERIFY(window.close());
        }
        vorlan::VirtualMediaPlayer media;
        vorlan::test::FakeHotkeys hotkeys;
        vorlan::MainWindow window(dataDir.Path(), {media, media, hotkeys});
        QVERIFY(vorlan::test::StartAndShow(window));
        QVERIFY(SpeedMenu(window)->actions().front()->isChecked());
        QCOMPARE_EQ(media.Speed(), 0.7);
        // Unchecked, the lesson plays at its own speed.
        SpeedMenu(window)->actions().front()->trigger();
        QVERIFY(!SpeedMenu(window)->actions().front()->isChecked());
        QCOMPARE_EQ(media.Speed(), 1.0);
    }
};

QTEST_MAIN(RealTimeSpeedWindowTest)
#include "RealTimeSpeedWindowTest.moc"
