// The review menu through the window: ← marks a line, 复习错句 plays it with
// the status line counting, Delete takes it out of the review list, and the
// export writes an Anki package of a real lesson away from the window's
// thread.
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <string>

#include "ModalAnswer.h"
#include "WindowFixture.h"
#include "core/study/ReviewList.h"
#include "core/text/FileIO.h"
#include "support/TempDir.h"
#include "support/ToneLesson.h"
#include "ui/BalloonTip.h"
#include "ui/StatusLine.h"

namespace {

// Looks an item up by its exact visible text. The result is null when the menu or the item is
// missing, so the tests check it before they use it.
QAction* ReviewItem(vorlan::test::WindowFixture& f, const char* text) {
    auto* menu = f.Find<QMenu>("reviewMenu");
    if (menu == nullptr) {
        return nullptr;
    }
    for (QAction* action : menu->actions()) {
        if (action->text() == QString::fromUtf8(text)) {
            return action;
        }
    }
    return nullptr;
}

// Reads the list through a fresh ReviewList over the file in the data folder, so the count shows
// what has been stored, not what the window holds in memory.
std::size_t KeptLines(const vorlan::test::WindowFixture& f) {
    vorlan::ReviewList list(f.dataDir.File(std::string(vorlan::kReviewListFileName)));
    list.Load();
    return list.Entries().size();
}

}  // namespace

// Each test builds its own fixture and folders, so a line marked in one is not counted in the
// other.
class ReviewWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void markReviewAndDelete() {
        vorlan::test::WindowFixture f;
        vorlan::test::TempDir lessons;
        QVERIFY(f.StartAndShow());
        f.window.OpenPaths({f.AddLesson(lessons, "[00:01.00]one\r\n[00:02.00]two\r\n", 10'000)});
        // No key is pressed: the id the player holds for the left key goes straight to the
        // window's hotkey handler, after the lesson is open so that there is a line to mark.
        f.window.OnHotkey(f.window.GetPlayer().HotkeyId(vorlan::kLeftKey));
        QCOMPARE_EQ(KeptLines(f), 1u);
        QAction* review = ReviewItem(f, "复习错句");
        QAction* remove = ReviewItem(f, "删除当前复习句");
        QVERIFY(review != nullptr && remove != nullptr);
        // One line is kept by now, yet the item is still off: it follows the running review, not
        // the length of the list.
        QVERIFY(!remove->isEnabled());

        review->trigger();
        QVERIFY(f.window.GetPlayer().Reviewing());
        QVERIFY(remove->isEnabled());
        QVERIFY(f.media.IsPlaying());
        f.window.RefreshStatusLine();
        auto* bar = f.Find<vorlan::StatusLine>("statusBar");
        QVERIFY(bar->PaneText(3).startsWith(QStringLiteral("复习：第1条/共1条")));

        // Delete in the window, while reviewing, takes the line out.
        auto* table = f.Find<QWidget>("subtitleTable");
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Delete);
        // The only line is gone, so the stored count falls from 1 to 0 and the review ends with
        // it.
        QCOMPARE_EQ(KeptLines(f), 0u);
        QVERIFY(!f.window.GetPlayer().Reviewing());
        QVERIFY(!remove->isEnabled());
        f.window.RefreshStatusLine();
        QVERIFY(!bar->PaneText(3).contains(QStringLiteral("复习")));
    }

    void exportsAnAnkiPackageOfARealLesson() {
        vorlan::test::WindowFixture f;
        vorlan::test::TempDir lessons;
        QVERIFY(f.StartAndShow());
        const vorlan::test::ToneLesson lesson({1200, 1000, 1300}, 150);
        const std::string audio = lessons.File("tones.mp3");
        vorlan::test::MakeToneMp3(audio, lesson.Segments());
        // Written before the lesson is opened and under the audio's name, since only the audio's
        // path is passed to the window.
        QVERIFY(vorlan::WriteFileAtomic(lessons.File("tones.lrc"), lesson.LrcText()));
        f.media.SetMediaLengthMs(lesson.LengthMs());
        f.window.OpenPaths({audio});
        f.window.OnHotkey(f.window.GetPlayer().HotkeyId(vorlan::kLeftKey));
        QCOMPARE_EQ(KeptLines(f), 1u);

        const QString package = QString::fromStdString(lessons.File("cards"));
        // Set up before the trigger, because the dialog is modal: by the time the trigger returns
        // it must have been answered.
        vorlan::test::ModalAnswer<QFileDialog> answer([&](QFileDialog& dialog) {
            dialog.selectFile(package);
            // QFileDialog declares accept() protected. Through the base class it can be called,
            // and as it is virtual the file dialog's own version still runs.
            static_cast<QDialog&>(dialog).accept();
        });
        QAction* exportAnki = ReviewItem(f, "导出到Anki");
        QVERIFY(exportAnki != nullptr);
        exportAnki->trigger();
        QVERIFY(answer.Answered());
        auto* balloon = f.Find<vorlan::BalloonTip>("balloonTip");
        // This is the text at the start of the export. The closing text comes later, while the
        // event loop runs, so the next check waits for it.
        QCOMPARE_EQ(balloon->Text(), QStringLiteral("正在导出1条句子……"));
        QTRY_VERIFY_WITH_TIMEOUT(balloon->Text().startsWith(QStringLiteral("已导出1条句子到：")),
                                 60'000);
        // Read only after the closing text, as the package may be incomplete before. The name
        // chosen was "cards", so the ending .apkg is added on the way.
        const std::optional<std::string> bytes = vorlan::ReadFileBytes(lessons.File("cards.apkg"));
        QVERIFY(bytes.has_value());
        // An Anki package is a ZIP archive, and those begin with the letters PK.
        QVERIFY(bytes->starts_with("PK"));
    }
};

// Makes the QApplication that widgets need and runs the slots. The .moc include below is needed
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(ReviewWindowTest)
#include "ReviewWindowTest.moc"
