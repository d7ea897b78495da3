// The learner's voice in the window, read from its pixels: the red dot over
// the subtitle box exactly while a pause to speak is recorded, and afterwards
// the picture of the line's loudness, the speaker's curve in its upper half
// and the learner's in its lower half; without an input the choice is
// disabled, its tip saying why.
#include <QAction>
#include <QTest>
#include <vector>

#include "support/FakeVoiceInput.h"
#include "ui/VoiceMarks.h"
#include "ui/WindowFixture.h"

namespace {

using vorlan::test::FakeVoiceInput;
using vorlan::test::TempDir;

struct VoiceWindow {
    explicit VoiceWindow(const char* unavailable) : voice(Microphone(unavailable)) {}
    static FakeVoiceInput Microphone(const char* unavailable) {
        FakeVoiceInput voice;
        voice.unavailable = unavailable;
        return voice;
    }
    TempDir dataDir;
    vorlan::VirtualMediaPlayer media;
    vorlan::test::FakeHotkeys hotkeys;
    FakeVoiceInput voice;
    vorlan::MainWindow window{dataDir.Path(), {media, media, hotkeys, &voice}};
};

// How many pixels of `image` within `area` are `colour`.
int CountColour(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
        }
    }
    return count;
}

class VoiceMarksWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void theChoiceIsDisabledWithoutAnInput() {
        VoiceWindow f("没有找到麦克风");
        QVERIFY(vorlan::test::StartAndShow(f.window));
        auto* action = f.window.findChild<QAction*>(QStringLiteral("recordVoiceAction"));
        QVERIFY(action != nullptr);
        QVERIFY(!action->isEnabled());
        QCOMPARE(action->toolTip(), QStringLiteral("没有找到麦克风"));
    }

    void theDotWhileRecordingThenThePicture() {
        VoiceWindow f("");
        QVERIFY(vorlan::test::StartAndShow(f.window));
        vorlan::Player& player = f.window.GetPlayer();
        auto* action = f.window.findChild<QAction*>(QStringLiteral("recordVoiceAction"));
        QVERIFY(action != nullptr && action->isEnabled());
        action->trigger();
        QVERIFY(player.GetStateFields().recordVoiceChecked);
        player.ChooseRepeatCount("2");
        player.ChooseSpeakPause("1× 句长");
        TempDir lessons;
        const std::string audio = lessons.File("lesson.mp3");
        std::ofstream(audio) << "";
        std::ofstream(lessons.File("lesson.lrc"), std::ios::binary)
            << "[00:00.00]a\r\n[00:02.00]b\r\n";
        f.media.SetMediaLengthMs(4000);
        f.window.OpenPaths({audio});
        // The lesson's own levels (its file holds no sound) arrive first.
        QTRY_VERIFY(player.LessonLevelsWanted().empty());
        player.TakeLessonLevels(player.GetStateFields().songPathText,
                                std::vector<float>(400, -20.0f));

        auto* dot = f.window.findChild<vorlan::RecordingDot*>(QStringLiteral("recordingDot"));
        auto* picture = f.window.findChild<vorlan::VoicePicture*>(QStringLiteral("voicePicture"));
        QVERIFY(dot != nullptr && picture != nullptr);
        QVERIFY(!dot->isVisible());
        // The first pass ends: the pause to speak is recorded.
        f.media.Advance(2050);
        QTRY_VERIFY(player.InSpeakPause());
        QTRY_VERIFY(dot->isVisible());
        QVERIFY(player.RecordingVoice());
        QImage shot = f.window.grab().toImage();
        const QPoint centre = dot->mapTo(&f.window, dot->rect().center());
        QCOMPARE(shot.pixel(centre) & 0xffffff, vorlan::RecordingDot::kColour & 0xffffff);
        QVERIFY(!picture->isVisible());

        // The learner speaks through the pause; the second pass follows.
        f.voice.Say(std::vector<std::int16_t>(16000, 8000));
        f.voice.Advance(2000);
        f.media.Advance(2050);
        QTRY_VERIFY(!player.InSpeakPause());
        QTRY_VERIFY(!dot->isVisible());
        QTRY_VERIFY(picture->isVisible());
        shot = f.window.grab().toImage();
        const QRect area(picture->mapTo(&f.window, QPoint(0, 0)), picture->size());
        const QRect upper(area.left(), area.top(), area.width(), area.height() / 2);
        const QRect lower(area.left(), area.top() + area.height() / 2, area.width(),
                          area.height() - area.height() / 2);
        using vorlan::VoicePicture;
        QVERIFY(CountColour(shot, upper, VoicePicture::kSpeakerColour) > 100);
        QCOMPARE(CountColour(shot, lower, VoicePicture::kSpeakerColour), 0);
        QVERIFY(CountColour(shot, lower, VoicePicture::kLearnerColour) > 100);
        QCOMPARE(CountColour(shot, upper, VoicePicture::kLearnerColour), 0);
        // Not recorded where it was not on: the dot stays off.
        QVERIFY(!f.voice.IsRecording());
    }
};

}  // namespace

QTEST_MAIN(VoiceMarksWindowTest)
#include "VoiceMarksWindowTest.moc"
