// The engine's timer in the window, on the virtual media player whose clock
// the test moves: it sleeps while no tick can decide anything, every handler
// that can change the state wakes it at once, and once the list has played
// to its end it does not tick again until the learner acts.
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <functional>

#include "core/stage/PlayerServices.h"
#include "support/StateFieldsAccess.h"
#include "ui/WindowFixture.h"

namespace {

using vorlan::test::TempDir;
using vorlan::test::WindowFixture;

// A lesson of 5 s with lines at 0, 2 and 4 s.
std::string MakeLesson(const TempDir& folder, WindowFixture& f) {
    return f.AddLesson(folder, "[00:00.00]a\r\n[00:02.00]b\r\n[00:04.00]c\r\n", 5000);
}

struct Handler {
    const char* name;
    std::function<void(WindowFixture&)> act;
};

class PlaybackTimerWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void handlersWakeTheSleepingTimer_data() {
        QTest::addColumn<int>("handler");
        for (int i = 0; i < static_cast<int>(Handlers().size()); ++i) {
            QTest::newRow(Handlers()[i].name) << i;
        }
    }

    void handlersWakeTheSleepingTimer() {
        QFETCH(int, handler);
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        TempDir lessons;
        f.window.OpenPaths({MakeLesson(lessons, f)});
        // Half a second into the first line of two seconds: nothing to do
        // until its end comes near, so the timer sleeps.
        f.media.Advance(500);
        QTRY_VERIFY(f.window.NextTickInMs() > 1);

        Handlers()[handler].act(f);
        QCOMPARE(f.window.NextTickInMs(), 0);
    }

    // "静音(奇数行)1" restates the mute of an odd line on every tick: a
    // slider moved on such a line is silenced again by the tick it wakes.
    void sliderOnAMutedLineIsSilencedByTheTickItWakes() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        vorlan::test::EditFields(f.window.GetPlayer()).repeatModeText = "静音(奇数行)1";
        TempDir lessons;
        f.window.OpenPaths({MakeLesson(lessons, f)});
        f.media.Advance(500);
        QTRY_VERIFY(f.window.NextTickInMs() > 1);
        QVERIFY(f.media.IsMuted());

        f.Find<QSlider>("volumeSlider")->setValue(40);
        QVERIFY(!f.media.IsMuted());
        QCOMPARE(f.window.NextTickInMs(), 0);
        QTRY_VERIFY(f.media.IsMuted());
    }

    void afterTheEndTheTimerWaitsForTheLearner() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        TempDir lessons;
        f.window.OpenPaths({MakeLesson(lessons, f)});
        // "顺序播放" and one entry: at the end nothing follows.
        f.media.Advance(5000);
        QTRY_COMPARE(f.media.GetPosition(), 0);
        QTRY_COMPARE(f.window.NextTickInMs(), -1);
        QCOMPARE(f.window.GetPlayer().GetStateFields().playbackTimerPeriod, 1);

        // 继续 is not offered (playing buttons); a click on a line plays it.
        QTest::mouseClick(
            f.Find<QWidget>("subtitleTable")->findChild<QWidget*>("qt_scrollarea_viewport"),
            Qt::LeftButton, {}, QPoint(20, 5));
        QTRY_VERIFY(f.media.IsPlaying());
        QVERIFY(f.window.NextTickInMs() >= 0);
    }

  private:
    static const std::vector<Handler>& Handlers() {
        static const std::vector<Handler> handlers = {
            {"volume slider",
             [](WindowFixture& f) { f.Find<QSlider>("volumeSlider")->setValue(30); }},
            {"repeat count chosen",
             [](WindowFixture& f) {
                 auto* box = f.Find<QComboBox>("repeatCountBox");
                 box->setCurrentIndex(2);
                 emit box->activated(2);
             }},
            {"repeat mode chosen",
             [](WindowFixture& f) {
                 auto* box = f.Find<QComboBox>("repeatModeBox");
                 box->setCurrentIndex(1);
                 emit box->activated(1);
             }},
            {"right-arrow hotkey",
             [](WindowFixture& f) {
                 f.window.OnHotkey(f.window.GetPlayer().HotkeyId(vorlan::kRightKey));
             }},
            {"files handed over", [](WindowFixture& f) { f.window.OpenPaths({}); }},
            {"pause then resume",
             [](WindowFixture& f) {
                 QTest::mouseClick(f.Find<QPushButton>("pauseButton"), Qt::LeftButton);
                 QTest::mouseClick(f.Find<QPushButton>("resumeButton"), Qt::LeftButton);
             }},
        };
        return handlers;
    }
};

}  // namespace

QTEST_MAIN(PlaybackTimerWindowTest)
#include "PlaybackTimerWindowTest.moc"
