// Subtitle files as the window meets them, over the real libmpv (null audio
// output) and a real tone-coded lesson: something at the subtitle path that
// is no readable file leaves the lesson playing without subtitles and names
// the file in a tip; a UTF-8 file with a damaged byte shows its Chinese text
// with one replacement mark for that byte.
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "WindowFixture.h"
#include "platform/MpvMediaPlayer.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"
#include "ui/BalloonTip.h"
#include "ui/MainWindow.h"

namespace {

vorlan::MpvPlayerOptions NullOutput() {
    vorlan::MpvPlayerOptions options;
    options.audioDriver = "null";
    return options;
}

// The main window over the real player, in a data folder of its own.
struct MpvWindow {
    vorlan::test::TempDir dataDir;
    vorlan::MpvMediaPlayer media{NullOutput()};
    vorlan::test::FakeHotkeys hotkeys;
    vorlan::MainWindow window{dataDir.Path(), {media, media, hotkeys}};

    bool StartAndShow() { return vorlan::test::StartAndShow(window); }

    template <typename T = QWidget>
    T* Find(const char* name) {
        return vorlan::test::FindChild<T>(window, name);
    }
};

// A two-line tone lesson "lesson.mp3" of 1.4 s in `folder`.
std::string MakeToneLesson(const vorlan::test::TempDir& folder) {
    const std::string audio = folder.File("lesson.mp3");
    vorlan::test::MakeToneMp3(audio,
                              vorlan::test::ToneSegments(vorlan::test::ToneFrequencies(2), 700));
    return audio;
}

}  // namespace

class SubtitleReadTest : public QObject {
    Q_OBJECT
  private slots:
    void folderNamedLikeTheSubtitlesLeavesTheLessonPlaying() {
        MpvWindow w;
        QVERIFY(w.StartAndShow());
        vorlan::test::TempDir lessons;
        const std::string audio = MakeToneLesson(lessons);
        std::filesystem::create_directory(lessons.File("lesson.lrc"));

        w.window.OpenPaths({audio});
        const vorlan::StateFields& state = w.window.GetPlayer().GetStateFields();
        QCOMPARE_EQ(state.songPathText, audio);
        QCOMPARE_EQ(state.playbackTimerPeriod, 1);
        QCOMPARE_EQ(w.Find<QTableView>("subtitleTable")->model()->rowCount(), 0);
        auto* tip = w.Find<vorlan::BalloonTip>("balloonTip");
        QVERIFY(tip->isVisible());
        QVERIFY2(tip->Text().startsWith(QString::fromUtf8("无法读取字幕文件：lesson.lrc（")),
                 qPrintable(tip->Text()));
        // The lesson is open in the player, and the engine ticks without
        // harm, over an empty table and then over the line found from the
        // pauses of its sound (one stretch of tone: one line).
        QCOMPARE_EQ(w.media.GetLength(), 1);
        QTest::qWait(300);
        QVERIFY(w.window.isVisible());
        QCOMPARE_EQ(state.playbackTimerPeriod, 1);
        QTRY_COMPARE_WITH_TIMEOUT(w.Find<QTableView>("subtitleTable")->model()->rowCount(), 1,
                                  10000);
        QCOMPARE_EQ(w.Find<QPlainTextEdit>("subtitleBox")->toPlainText(),
                    QString::fromUtf8("第1句"));
    }

    void damagedUtf8ShowsItsChineseText() {
        MpvWindow w;
        QVERIFY(w.StartAndShow());
        vorlan::test::TempDir lessons;
        const std::string audio = MakeToneLesson(lessons);
        std::ofstream(lessons.File("lesson.lrc"), std::ios::binary)
            << "[00:00.00]你好\xFF世界\r\n[00:00.70]再见";

        w.window.OpenPaths({audio});
        auto* table = w.Find<QTableView>("subtitleTable");
        QCOMPARE_EQ(table->model()->rowCount(), 2);
        QCOMPARE_EQ(table->model()->index(0, 3).data().toString(),
                    QString::fromUtf8("你好\xEF\xBF\xBD世界"));
        QCOMPARE_EQ(table->model()->index(1, 3).data().toString(), QString::fromUtf8("再见"));
        QVERIFY(w.Find<QPlainTextEdit>("subtitleBox")
                    ->toPlainText()
                    .startsWith(QString::fromUtf8("你好\xEF\xBF\xBD世界")));
    }
};

QTEST_MAIN(SubtitleReadTest)
#include "SubtitleReadTest.moc"
