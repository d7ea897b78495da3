// The four status panes as the status tick writes them: with no track, while
// a track plays, after a jump to another line and after another repeat count.
#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <fstream>

#include "WindowFixture.h"
#include "ui/StatusLine.h"

using vorlan::test::WindowFixture;

namespace {

QStringList Panes(WindowFixture& f) {
    auto* bar = f.Find<vorlan::StatusLine>("statusBar");
    QStringList texts;
    for (int pane = 0; pane < 4; ++pane) {
        texts << bar->PaneText(pane);
    }
    return texts;
}

// An MP3 entry (the virtual player never reads it) with eight subtitle lines
// one second apart, the first at 00:01.
std::string MakeLesson(const vorlan::test::TempDir& folder) {
    const std::string audio = folder.File("lesson.mp3");
    std::ofstream(audio) << "";
    std::ofstream lyrics(folder.File("lesson.lrc"), std::ios::binary);
    for (int line = 1; line <= 8; ++line) {
        lyrics << "[00:0" << line << ".00]line " << line << "\r\n";
    }
    return audio;
}

}  // namespace

class StatusLineTest : public QObject {
    Q_OBJECT
  private slots:
    void noTrack() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        f.window.RefreshStatusLine();
        QCOMPARE_EQ(Panes(f), QStringList({" 播放时间：00:00  ▏00:00   ", " 已播放行数：  ▏",
                                           " 复读次数：0  ▏1", "播放路径："}));
    }

    void duringPlayback() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        vorlan::test::TempDir lessons;
        const std::string audio = MakeLesson(lessons);
        f.media.SetMediaLengthMs(65'000);
        f.window.OpenPaths({audio});
        f.media.Advance(5'007);
        f.window.RefreshStatusLine();
        const QString path = QString::fromStdString(audio);
        QCOMPARE_EQ(Panes(f), QStringList({" 播放时间：00:05  ▏01:05   ", " 已播放行数：1  ▏8",
                                           " 复读次数：1  ▏1", "播放路径：" + path}));

        // A click on the sixth row plays it from its start: the pane shows its
        // line number, not its index.
        auto* table = f.Find<QTableView>("subtitleTable");
        const QRect sixth = table->visualRect(table->model()->index(5, 3));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPoint(sixth.left() + 20, sixth.center().y()));
        f.window.RefreshStatusLine();
        QCOMPARE_EQ(Panes(f), QStringList({" 播放时间：00:06  ▏01:05   ", " 已播放行数：6  ▏8",
                                           " 复读次数：1  ▏1", "播放路径：" + path}));

        auto* counts = f.Find<QComboBox>("repeatCountBox");
        counts->setCurrentIndex(2);
        emit counts->activated(2);
        f.window.RefreshStatusLine();
        QCOMPARE_EQ(Panes(f)[2], QString(" 复读次数：1  ▏3"));
    }
};

QTEST_MAIN(StatusLineTest)
#include "StatusLineTest.moc"
