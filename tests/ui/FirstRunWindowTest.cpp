// The window at the first start on a data folder: the demonstration lesson is
// the playlist's one row, highlighted, with the hint to double-click it; a
// data folder that already holds a playlist file shows that list instead.
// The hint, asked for while the window is made, stands over the playlist once
// the window is on the screen, and goes with the window when it is placed
// anew.
#include <QListWidget>
#include <QTest>
#include <fstream>

#include "WindowFixture.h"
#include "core/playlist/FirstRunLesson.h"
#include "ui/BalloonTip.h"

class FirstRunWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { vorlan::SetFirstRunLesson(""); }

    void lessonWaitsHighlighted_data() {
        QTest::addColumn<bool>("playlistFileExists");
        QTest::newRow("first start") << false;
        QTest::newRow("later start") << true;
    }

    void lessonWaitsHighlighted() {
        QFETCH(bool, playlistFileExists);
        vorlan::test::TempDir carried;
        const std::string lesson = carried.File(vorlan::kDemoLessonName);
        std::ofstream(lesson) << "ID3";
        vorlan::SetFirstRunLesson(lesson);
        vorlan::test::WindowFixture f;
        f.window.move(420, 260);
        if (playlistFileExists) {
            std::ofstream(f.dataDir.File("Vorlan播放列表.ini"), std::ios::binary)
                << "Vorlan\xB2\xA5\xB7\xC5\xC1\xD0\xB1\xED\xCE\xC4\xBC\xFE";  // the header, GBK
        }
        QVERIFY(f.StartAndShow());

        auto* box = f.Find<QListWidget>("playlistBox");
        auto* tip = f.Find<vorlan::BalloonTip>("balloonTip");
        QVERIFY(box != nullptr && tip != nullptr);
        if (playlistFileExists) {
            QCOMPARE_EQ(box->count(), 0);
            QVERIFY(!tip->isVisible());
            return;
        }
        QCOMPARE_EQ(box->count(), 1);
        QCOMPARE_EQ(box->item(0)->text(), QString::fromUtf8(vorlan::kDemoLessonName));
        QCOMPARE_EQ(box->currentRow(), 0);
        QVERIFY(box->item(0)->isSelected());
        QVERIFY(tip->isVisible());
        QCOMPARE_EQ(tip->Text(), QStringLiteral("双击音频文件进行播放！"));
        const auto overTheList = [&] {
            const QRect list(box->mapToGlobal(QPoint(0, 0)), box->size());
            return list.contains(tip->pos()) &&
                   tip->pos() == f.window.mapToGlobal(box->pos() + QPoint(35, 150));
        };
        QVERIFY(overTheList());
        f.window.move(f.window.pos() + QPoint(-300, 140));
        QTRY_VERIFY(overTheList());
    }
};

QTEST_MAIN(FirstRunWindowTest)
#include "FirstRunWindowTest.moc"
