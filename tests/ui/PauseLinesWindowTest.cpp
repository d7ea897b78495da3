// A lesson without subtitles in the window: it plays at once, its lines,
// found from its pauses in the background, appear in the table, the repeat
// modes work on them, and "保存为LRC字幕" writes the subtitle file that the next
// load reads. The lesson is a real MP3 (tones with pauses, which the search
// decodes), played on the virtual media player, whose clock the test moves.
#include <QMenu>
#include <QTableView>
#include <QTest>

#include "core/subtitles/PauseLines.h"
#include "core/text/FileIO.h"
#include "platform/SoundDecoder.h"
#include "support/ToneAudio.h"
#include "ui/StatusLine.h"
#include "ui/WindowFixture.h"

namespace {

using vorlan::test::TempDir;
using vorlan::test::WindowFixture;

// Three lines of tone, their sounds starting at 600, 2900 and 5600 ms.
const std::vector<vorlan::test::ToneSegment> kLesson{{0, 600}, {440, 1500}, {0, 800}, {660, 2000},
                                                     {0, 700}, {880, 1200}, {0, 500}};
constexpr std::int64_t kLessonMs = 7300;

struct Lesson {
    TempDir folder;
    std::string audio = folder.File("lesson.mp3");
    std::string subtitles = folder.File("lesson.lrc");
    // The rows of the lines that the search finds in it.
    std::vector<vorlan::SubtitleRow> rows;

    Lesson() {
        vorlan::test::MakeToneMp3(audio, kLesson);
        rows = vorlan::PauseLineRows(
            vorlan::ScanPauseLines(audio).value_or(std::vector<vorlan::PauseLine>{}));
    }

    // The subtitle file the rows are saved as.
    std::string SavedText() const {
        std::string text;
        for (const vorlan::SubtitleRow& row : rows) {
            text += "[" + row.timeText + "]" + row.text;
        }
        return text + "\r\n";
    }
};

// Opens the lesson and waits until its lines are in the table.
bool OpenAndAwaitLines(WindowFixture& f, const Lesson& lesson) {
    f.media.SetMediaLengthMs(kLessonMs);
    f.window.OpenPaths({lesson.audio});
    auto* table = f.Find<QTableView>("subtitleTable");
    return QTest::qWaitFor([&] { return table->model()->rowCount() == 3; }, 60000);
}

QString StatusPath(WindowFixture& f) {
    f.window.RefreshStatusLine();
    return f.Find<vorlan::StatusLine>("statusBar")->PaneText(3);
}

// Pops up the table's menu with a right click; whether "保存为LRC字幕" is shown
// in it. The menu is closed again.
bool SaveItemShown(WindowFixture& f, QAction** item = nullptr) {
    auto* table = f.Find<QTableView>("subtitleTable");
    auto* menu = f.Find<QMenu>("tableMenu");
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, QPoint(60, 10));
    if (!QTest::qWaitFor([&] { return menu->isVisible(); })) {
        return false;
    }
    bool shown = false;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("保存为LRC字幕")) {
            shown = action->isVisible();
            if (item != nullptr) {
                *item = action;
            }
        }
    }
    menu->close();
    return shown;
}

class PauseLinesWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void linesAppearWhileTheLessonPlays() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        Lesson lesson;
        f.media.SetMediaLengthMs(kLessonMs);
        f.window.OpenPaths({lesson.audio});
        // It plays at once; the lines are being found.
        QVERIFY(f.media.IsPlaying());
        QCOMPARE_EQ(StatusPath(f),
                    QString::fromStdString("正在按停顿分句…  ▏播放路径：" + lesson.audio));

        auto* table = f.Find<QTableView>("subtitleTable");
        QCOMPARE_EQ(lesson.rows.size(), 3u);
        QVERIFY(QTest::qWaitFor([&] { return table->model()->rowCount() == 3; }, 60000));
        QCOMPARE_EQ(table->model()->index(1, 3).data().toString(), QStringLiteral("第2句"));
        QVERIFY(f.window.GetPlayer().Table().Rows() == lesson.rows);
        QCOMPARE_EQ(table->currentIndex().row(), 0);
        QCOMPARE_EQ(StatusPath(f),
                    QString::fromStdString("已按停顿分句  ▏播放路径：" + lesson.audio));
    }

    // Played twice, a found line goes back to its found start.
    void repeatModesWorkOnTheFoundLines() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        f.window.GetPlayer().ChooseRepeatCount("2");
        Lesson lesson;
        QVERIFY(OpenAndAwaitLines(f, lesson));
        vorlan::Player& player = f.window.GetPlayer();
        const std::int64_t firstStart = std::stoll(lesson.rows[0].startMs);
        f.media.Play(std::stoll(lesson.rows[1].startMs) + 1);
        bool wentBack = false;
        for (int tick = 0; tick < 10 && !wentBack; ++tick) {
            player.PlaybackTick();
            wentBack = f.media.PositionMs() == firstStart;
        }
        QVERIFY(wentBack);
        QCOMPARE_EQ(player.Table().CurrentRow(), 0);
    }

    void savedLinesAreReadBackByTheNextLoad() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        Lesson lesson;
        QVERIFY(OpenAndAwaitLines(f, lesson));

        QAction* save = nullptr;
        QVERIFY(SaveItemShown(f, &save));
        save->trigger();
        QCOMPARE_EQ(vorlan::ReadFileBytes(lesson.subtitles), lesson.SavedText());
        QVERIFY(!SaveItemShown(f));
        QCOMPARE_EQ(StatusPath(f), QString::fromStdString("播放路径：" + lesson.audio));

        // Loaded again, the lesson plays with its subtitle file.
        f.window.OpenPaths({lesson.audio});
        QVERIFY(f.window.GetPlayer().Table().Rows() == lesson.rows);
        QVERIFY(!SaveItemShown(f));
        QCOMPARE_EQ(StatusPath(f), QString::fromStdString("播放路径：" + lesson.audio));
    }

    void lessonWithSubtitlesOffersNoSaving() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        TempDir lessons;
        f.window.OpenPaths({f.AddLesson(lessons, "[00:01.00]Hi\r\n", 5000)});
        QCOMPARE_EQ(f.window.GetPlayer().Table().RowCount(), 1);
        QVERIFY(!SaveItemShown(f));
        QCOMPARE_EQ(StatusPath(f),
                    QString::fromStdString("播放路径：" + lessons.File("lesson.mp3")));
    }
};

}  // namespace

QTEST_MAIN(PauseLinesWindowTest)
#include "PauseLinesWindowTest.moc"
