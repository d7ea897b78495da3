// The main window at the edges of playback, on the virtual media player whose
// clock the test moves: the output volume before the first sound, 暂停 after
// the list has ended, and a click on a line that starts after the audio's end.
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "core/media/Volume.h"
#include "ui/WindowFixture.h"

namespace {

using vorlan::VirtualMediaPlayer;
using vorlan::test::TempDir;
using vorlan::test::WindowFixture;

// A lesson of 5 s whose lines start at 0, 2, 4 and 6 s: the third runs past
// the audio's end and the fourth starts after it.
std::string MakeLesson(const TempDir& folder, WindowFixture& f) {
    return f.AddLesson(folder, "[00:00.00]a\r\n[00:02.00]b\r\n[00:04.00]c\r\n[00:06.00]d\r\n",
                       5000);
}

// Moves the clock by `ms` in ticks of 1 ms, each followed by the engine's
// tick, until the player is stopped; true when it was.
bool PlayUntilStopped(WindowFixture& f, int ms) {
    for (int tick = 0; tick < ms; ++tick) {
        f.media.Advance(1);
        f.media.ClearEvents();
        f.window.GetPlayer().PlaybackTick();
        for (const VirtualMediaPlayer::Event& event : f.media.Events()) {
            if (event.call == VirtualMediaPlayer::Call::Stop) {
                return true;
            }
        }
    }
    return false;
}

class PlaybackEndWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void volumeIsTheSlidersFromTheStart() {
        WindowFixture f;
        const int percent = f.window.GetPlayer().GetStateFields().volumePercent;
        QVERIFY(f.StartAndShow());
        TempDir lessons;
        f.window.OpenPaths({MakeLesson(lessons, f)});
        // The first thing the output hears is the slider's level, before
        // anything plays.
        const auto& events = f.media.Events();
        QVERIFY(!events.empty());
        QCOMPARE_EQ(int(events.front().call), int(VirtualMediaPlayer::Call::SetWaveVolume));
        QCOMPARE_EQ(events.front().argument,
                    std::int64_t{vorlan::DeviceVolumeValue(percent, percent)});
    }

    void pauseAfterTheListEndedPlaysNothing() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        TempDir lessons;
        f.window.OpenPaths({MakeLesson(lessons, f)});
        QVERIFY(PlayUntilStopped(f, 20'000));
        // "顺序播放" and one entry: nothing follows, the media stands at 0.
        QCOMPARE_EQ(f.media.GetPosition(), 0);

        QTest::mouseClick(f.Find<QPushButton>("pauseButton"), Qt::LeftButton);
        QVERIFY(!f.media.IsPlaying());
        f.media.Advance(300);
        QCOMPARE_EQ(f.media.GetPosition(), 0);
    }

    void clickOnALineAfterTheEndEndsTheTrack() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        f.window.GetPlayer().ChooseRepeatCount("2");
        TempDir lessons;
        f.window.OpenPaths({MakeLesson(lessons, f)});
        f.media.Advance(1000);

        auto* table = f.Find<QTableView>("subtitleTable");
        QVERIFY(table != nullptr);
        table->scrollTo(table->model()->index(3, 3));
        const QRect row = table->visualRect(table->model()->index(3, 3));
        QVERIFY(row.isValid());
        QTest::mouseMove(table->viewport(), row.center());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE_EQ(f.window.GetPlayer().Table().CurrentRow(), 3);
        QCOMPARE_EQ(f.media.GetPosition(), 5000);

        // Each pass of the line is over at once; the track ends as the play
        // order says: nothing follows, and the media stands stopped at 0.
        QVERIFY(PlayUntilStopped(f, 10));
        QCOMPARE_EQ(f.media.GetPosition(), 0);
        QVERIFY(!f.media.IsPlaying());
    }
};

}  // namespace

QTEST_MAIN(PlaybackEndWindowTest)
#include "PlaybackEndWindowTest.moc"
