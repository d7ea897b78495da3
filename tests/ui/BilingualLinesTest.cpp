// Bilingual lessons as the learner sees them, read from the drawn pixels: the
// subtitle box and the lyrics window in each choice of the display menu, the
// translation that waits for the pause, a file of lines and translations
// with one time each shown original first, and a word-timed line whose
// highlight reaches each word at its time.
#include <QAbstractScrollArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextCursor>

#include <string>
#include <vector>

#include "WindowFixture.h"
#include "core/player/Player.h"
#include "support/PlayerRig.h"
#include "ui/LyricsWindow.h"

using vorlan::LyricsWindow;

namespace {

// The same characters in both languages, so that only the size tells them
// apart; and a pair of rows with one time whose original is the longer.
constexpr char kBars[] = "[00:01.00]国王国王|国王国王\r\n[00:04.00]中国|中国\r\n";
constexpr char kPairs[] =
    "[00:01.00]国国国国\r\n[00:01.00]王王\r\n[00:04.00]中中中中\r\n[00:04.00]里里\r\n";

// One band of rows holding ink, and how wide its ink reaches.
struct Band {
    int top = 0;
    int height = 0;
    int left = 0;
    int width = 0;
};

// The bands of `image`'s rows whose pixels differ from `background`
// (transparent, for the lyrics window), top to bottom.
std::vector<Band> InkBands(const QImage& image, QRgb background) {
    std::vector<Band> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        int left = image.width();
        int right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = x;
            }
        }
        if (right < 0) {
            inBand = false;
            continue;
        }
        if (!inBand) {
            bands.push_back({y, 0, left, 0});
            inBand = true;
        }
        Band& band = bands.back();
        const int bandRight = std::max(band.left + band.width - 1, right);
        band.left = std::min(band.left, left);
        band.width = bandRight - band.left + 1;
        band.height = y - band.top + 1;
    }
    return bands;
}

// What the box's text area shows, as bands of ink on its background.
std::vector<Band> BoxBands(vorlan::test::WindowFixture& f) {
    auto* box = f.Find<QAbstractScrollArea>("subtitleBox");
    const QImage pixels = box->viewport()->grab().toImage();
    return InkBands(pixels, pixels.pixel(pixels.width() - 2, pixels.height() - 2));
}

std::vector<Band> LyricsBands(const LyricsWindow& window) {
    return InkBands(window.Image(), qRgba(0, 0, 0, 0));
}

void Choose(vorlan::test::WindowFixture& f, const char* choice) {
    for (QAction* action : f.Find<QMenu>("languageMenu")->actions()) {
        if (action->text() == QString::fromUtf8(choice)) {
            action->trigger();
            return;
        }
    }
    QFAIL(choice);
}

// The player over a real lyrics window, 1200 × 300, with the lesson `lrc`.
struct LyricsRig {
    vorlan::test::PlayerRigWith<vorlan::VirtualMediaPlayer, vorlan::test::FakeHost, LyricsWindow>
        rig;

    explicit LyricsRig(const char* lrc) {
        rig.lyrics.Create(1200, 300);
        rig.lyrics.SetShadow(0, 0, 2, false);
        rig.player.ApplyLyricsFont();
        rig.media.SetMediaLengthMs(10'000);
        rig.LoadTrack(rig.WriteSubtitles("lesson", lrc));
    }
};

}  // namespace

class BilingualLinesTest : public QObject {
    Q_OBJECT
  private slots:
    void boxShowsEachDisplayChoice_data();
    void boxShowsEachDisplayChoice();
    void lyricsWindowShowsEachDisplayChoice_data();
    void lyricsWindowShowsEachDisplayChoice();
    void translationWaitsForThePause();
    void pairsAreShownOriginalFirst();
    void wordTimedHighlightReachesEachWordAtItsTime();
};

void BilingualLinesTest::boxShowsEachDisplayChoice_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("bands");
    QTest::addColumn<bool>("firstIsSmaller");
    QTest::newRow("双语") << "双语" << 2 << false;
    QTest::newRow("只显示原文") << "只显示原文" << 1 << false;
    QTest::newRow("只显示译文") << "只显示译文" << 1 << true;
    QTest::newRow("译文在暂停时显示") << "译文在暂停时显示" << 1 << false;
}

// The original in the box's font, the translation below it smaller: the
// same characters drawn about 70 % as wide.
void BilingualLinesTest::boxShowsEachDisplayChoice() {
    QFETCH(QString, choice);
    QFETCH(int, bands);
    QFETCH(bool, firstIsSmaller);
    vorlan::test::WindowFixture f;
    QVERIFY(f.StartAndShow());
    vorlan::test::TempDir lessons;
    f.window.OpenPaths({f.AddLesson(lessons, kBars, 10'000)});
    Choose(f, "双语");
    const std::vector<Band> both = BoxBands(f);
    QCOMPARE_EQ(both.size(), 2u);
    const double scale = static_cast<double>(both[1].width) / both[0].width;
    QVERIFY2(scale > 0.6 && scale < 0.8, qPrintable(QString::number(scale)));
    QVERIFY(both[1].top > both[0].top + both[0].height);

    Choose(f, choice.toUtf8().constData());
    const std::vector<Band> shown = BoxBands(f);
    QCOMPARE_EQ(shown.size(), static_cast<std::size_t>(bands));
    QCOMPARE_EQ(shown[0].width, both[firstIsSmaller ? 1 : 0].width);
    QVERIFY(f.Find<QMenu>("languageMenu")->actions()[0]->isChecked() == (choice == "双语"));
}

void BilingualLinesTest::lyricsWindowShowsEachDisplayChoice_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("bands");
    using vorlan::LanguageChoice;
    QTest::newRow("双语") << static_cast<int>(LanguageChoice::Both) << 2;
    QTest::newRow("只显示原文") << static_cast<int>(LanguageChoice::OriginalOnly) << 1;
    // The translation alone is drawn as large as the line.
    QTest::newRow("只显示译文") << static_cast<int>(LanguageChoice::TranslationOnly) << 1;
    QTest::newRow("译文在暂停时显示")
        << static_cast<int>(LanguageChoice::TranslationWhenPaused) << 1;
}

// The first language large, the second below it at about 60 %.
void BilingualLinesTest::lyricsWindowShowsEachDisplayChoice() {
    QFETCH(int, choice);
    QFETCH(int, bands);
    LyricsRig r(kBars);
    const std::vector<Band> both = LyricsBands(r.rig.lyrics);
    QCOMPARE_EQ(both.size(), 2u);
    const double scale = static_cast<double>(both[1].width) / both[0].width;
    QVERIFY2(scale > 0.5 && scale < 0.7, qPrintable(QString::number(scale)));
    QVERIFY(both[1].top > both[0].top + both[0].height);

    r.rig.player.ChooseLanguages(static_cast<vorlan::LanguageChoice>(choice));
    const std::vector<Band> shown = LyricsBands(r.rig.lyrics);
    QCOMPARE_EQ(shown.size(), static_cast<std::size_t>(bands));
    QCOMPARE_EQ(shown[0].width, both[0].width);
    // A single line stands in the middle of the window.
    if (bands == 1) {
        QVERIFY(std::abs(shown[0].top + shown[0].height / 2 - 150) <= 4);
    }
}

// Under "译文在暂停时显示" the translation shows only once the learner pauses,
// in the box and the lyrics window alike; going on hides it again.
void BilingualLinesTest::translationWaitsForThePause() {
    vorlan::test::WindowFixture f;
    QVERIFY(f.StartAndShow());
    vorlan::test::TempDir lessons;
    f.window.OpenPaths({f.AddLesson(lessons, kBars, 10'000)});
    Choose(f, "译文在暂停时显示");
    QCOMPARE_EQ(BoxBands(f).size(), 1u);
    const int left = f.window.GetPlayer().HotkeyId(vorlan::kLeftKey);
    f.window.OnHotkey(left);  // ←: pause and record
    QCOMPARE_EQ(BoxBands(f).size(), 2u);
    f.window.OnHotkey(left);
    QCOMPARE_EQ(BoxBands(f).size(), 1u);
    f.Find<QPushButton>("pauseButton")->click();
    QCOMPARE_EQ(BoxBands(f).size(), 2u);

    LyricsRig r(kBars);
    r.rig.player.ChooseLanguages(vorlan::LanguageChoice::TranslationWhenPaused);
    QCOMPARE_EQ(LyricsBands(r.rig.lyrics).size(), 1u);
    r.rig.player.RunStudyAction(vorlan::StudyAction::Record);
    QCOMPARE_EQ(LyricsBands(r.rig.lyrics).size(), 2u);
    r.rig.player.RunStudyAction(vorlan::StudyAction::Record);
    QCOMPARE_EQ(LyricsBands(r.rig.lyrics).size(), 1u);
}

// Two rows with one time are one bilingual line: the first row (four
// characters) on top, its partner (two) below, in the box, the table's two
// columns and the lyrics window.
void BilingualLinesTest::pairsAreShownOriginalFirst() {
    vorlan::test::WindowFixture f;
    QVERIFY(f.StartAndShow());
    vorlan::test::TempDir lessons;
    f.window.OpenPaths({f.AddLesson(lessons, kPairs, 10'000)});
    const std::vector<Band> box = BoxBands(f);
    QCOMPARE_EQ(box.size(), 2u);
    // Two characters at 70 % of the size of four.
    const double boxScale = static_cast<double>(box[1].width) / box[0].width;
    QVERIFY2(boxScale > 0.3 && boxScale < 0.4, qPrintable(QString::number(boxScale)));
    auto* table = f.Find<QTableView>("subtitleTable");
    QVERIFY(!table->isColumnHidden(4));
    QCOMPARE_EQ(table->model()->rowCount(), 4);  // the rows stay for the engine
    QCOMPARE_EQ(table->model()->index(0, 3).data().toString(), QString::fromUtf8("国国国国"));
    QCOMPARE_EQ(table->model()->index(0, 4).data().toString(), QString::fromUtf8("王王"));

    LyricsRig r(kPairs);
    const std::vector<Band> lyrics = LyricsBands(r.rig.lyrics);
    QCOMPARE_EQ(lyrics.size(), 2u);
    const double lyricsScale = static_cast<double>(lyrics[1].width) / lyrics[0].width;
    QVERIFY2(lyricsScale > 0.25 && lyricsScale < 0.35, qPrintable(QString::number(lyricsScale)));
}

// Solid green text under a solid red highlight: no red before the first
// word's time; from each word's time on, red up to that word's end and green
// after it; all red once the last word is over. The box underlines the word
// being spoken.
void BilingualLinesTest::wordTimedHighlightReachesEachWordAtItsTime() {
    LyricsRig r("[00:00.00]<00:00.50>国国<00:01.00>王王<00:01.50>\r\n[00:03.00]中\r\n");
    LyricsWindow& window = r.rig.lyrics;
    window.SetTextColors(0x00FF00, 0x00FF00, -1, LyricsWindow::kNoGradient);
    window.SetHighlightColors(0x0000FF, 0x0000FF, -1, LyricsWindow::kNoGradient);
    const QRectF box = window.TextBox();
    const double middle = box.left() + box.width() / 2;
    const struct {
        std::int64_t ms;
        int redRightAtMost;    // -1: no red at all
        int greenLeftAtLeast;  // the window's width: no green at all
    } steps[] = {
        {499, -1, 0},
        {500, static_cast<int>(middle) + 1, static_cast<int>(middle) - 1},
        {999, static_cast<int>(middle) + 1, static_cast<int>(middle) - 1},
        {1000, static_cast<int>(box.right()) + 2, window.Image().width()},
    };
    std::int64_t at = 0;
    for (const auto& step : steps) {
        r.rig.media.Advance(step.ms - at);
        at = step.ms;
        r.rig.player.PlaybackTick();
        int redRight = -1;
        int redLeft = window.Image().width();
        int greenLeft = window.Image().width();
        for (int y = 0; y < window.Image().height(); ++y) {
            for (int x = 0; x < window.Image().width(); ++x) {
                const QRgb pixel = window.Image().pixel(x, y);
                if (pixel == qRgb(255, 0, 0)) {
                    redRight = std::max(redRight, x);
                    redLeft = std::min(redLeft, x);
                } else if (pixel == qRgb(0, 255, 0)) {
                    greenLeft = std::min(greenLeft, x);
                }
            }
        }
        const QByteArray where = QByteArray::number(static_cast<qlonglong>(step.ms)) + " red " +
                                 QByteArray::number(redLeft) + ".." + QByteArray::number(redRight) +
                                 " green from " + QByteArray::number(greenLeft) + " box " +
                                 QByteArray::number(box.left()) + ".." +
                                 QByteArray::number(box.right());
        QVERIFY2(redRight <= step.redRightAtMost, where);
        QVERIFY2(greenLeft >= step.greenLeftAtLeast, where);
        if (step.redRightAtMost >= 0) {
            // The first word is red all across from its time on.
            QVERIFY2(redLeft < box.left() + box.width() / 8 && redRight > middle - box.width() / 8,
                     where);
        }
    }

    vorlan::test::WindowFixture f;
    QVERIFY(f.StartAndShow());
    vorlan::test::TempDir lessons;
    f.window.OpenPaths({f.AddLesson(
        lessons, "[00:00.00]<00:00.00>Good <00:01.00>morning<00:02.00>\r\n[00:03.00]x\r\n",
        10'000)});
    f.media.Advance(1200);
    QTRY_VERIFY(f.window.GetPlayer().BoxLook().spokenWord.begin == 5);
    auto* text = f.Find<QPlainTextEdit>("subtitleBox");
    QTRY_VERIFY([text] {
        QTextCursor cursor(text->document());
        cursor.setPosition(7);  // inside "morning"
        const bool spoken = cursor.charFormat().fontUnderline();
        cursor.setPosition(2);  // inside "Good"
        return spoken && !cursor.charFormat().fontUnderline();
    }());
}

QTEST_MAIN(BilingualLinesTest)
#include "BilingualLinesTest.moc"
