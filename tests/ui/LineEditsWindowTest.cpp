// Lines mended from the window: the table's menu and the keys S, J, [, ] and
// Ctrl+Z split, join, move and take back a step while the window has the
// focus, but for the notebook, which takes them as typing; the table shows
// the mended lines at once, and a step that cannot be made says why.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "WindowFixture.h"
#include "core/text/FileIO.h"
#include "ui/BalloonTip.h"

using vorlan::test::TempDir;
using vorlan::test::WindowFixture;

namespace {

constexpr const char* kLines = "[00:01.00]one two\r\n[00:03.00]three\r\n[00:05.00]four\r\n";

// The window started and active, playing a lesson of three lines from the
// start of line `row`.
struct MendingWindow : WindowFixture {
    TempDir lessons;
    std::string lrc = lessons.File("lesson.lrc");

    bool PlayLine(int row) {
        if (!StartAndShow()) {
            return false;
        }
        window.OpenPaths({AddLesson(lessons, kLines, 10'000)});
        auto* table = Find<QTableView>("subtitleTable");
        table->setCurrentIndex(table->model()->index(row, 3));
        QTest::keyClick(table, Qt::Key_Return);
        return media.IsPlaying() && window.GetPlayer().Table().CurrentRow() == row;
    }

    std::string File() const { return vorlan::ReadFileBytes(lrc).value_or("(none)"); }
    int Rows() { return Find<QTableView>("subtitleTable")->model()->rowCount(); }
    QString Cell(int row) {
        return Find<QTableView>("subtitleTable")->model()->index(row, 3).data().toString();
    }
};

bool Focus(QWidget* widget) {
    widget->setFocus();
    return QTest::qWaitFor([widget] { return widget->hasFocus(); });
}

}  // namespace

class LineEditsWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // Each key does what its menu item does, wherever the focus is in the
    // window but for the notebook.
    void keysMendTheCurrentLine_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("table") << "subtitleTable";
        QTest::newRow("playlist") << "playlistBox";
        QTest::newRow("button") << "modeButton";
        QTest::newRow("list") << "repeatModeBox";
    }
    void keysMendTheCurrentLine() {
        QFETCH(QString, focus);
        MendingWindow f;
        QVERIFY(f.PlayLine(0));
        QWidget* target = f.Find(focus.toUtf8().constData());
        QVERIFY(Focus(target));

        f.media.Advance(1000);  // half of the line: before "two"
        QTest::keyClick(target, Qt::Key_S);
        QCOMPARE_EQ(f.File(),
                    "[00:01.00]one \r\n[00:02.00]two\r\n[00:03.00]three\r\n[00:05.00]four\r\n");
        QCOMPARE_EQ(f.Rows(), 4);
        QCOMPARE_EQ(f.Cell(1), QStringLiteral("two"));

        QTest::keyClick(target, Qt::Key_BracketLeft);
        QCOMPARE_EQ(f.File(),
                    "[00:00.90]one \r\n[00:02.00]two\r\n[00:03.00]three\r\n[00:05.00]four\r\n");
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE_EQ(f.File(),
                    "[00:01.00]one \r\n[00:02.00]two\r\n[00:03.00]three\r\n[00:05.00]four\r\n");
        QTest::keyClick(target, Qt::Key_BracketRight);
        QCOMPARE_EQ(f.File(),
                    "[00:01.10]one \r\n[00:02.00]two\r\n[00:03.00]three\r\n[00:05.00]four\r\n");
        QTest::keyClick(target, Qt::Key_J);
        QCOMPARE_EQ(f.File(), "[00:01.10]one \r\ntwo\r\n[00:03.00]three\r\n[00:05.00]four\r\n");
        QCOMPARE_EQ(f.Rows(), 3);
        QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().lineEndText, "3000");

        // A key held down takes one step.
        QTest::keyPress(target, Qt::Key_BracketRight);
        for (int repeat = 0; repeat < 3; ++repeat) {
            QTest::simulateEvent(target, true, Qt::Key_BracketRight, Qt::NoModifier, "]", true);
        }
        QTest::keyRelease(target, Qt::Key_BracketRight);
        QCOMPARE_EQ(f.File(), "[00:01.20]one \r\ntwo\r\n[00:03.00]three\r\n[00:05.00]four\r\n");
    }

    void keysAreTypingInTheNotebook() {
        MendingWindow f;
        QVERIFY(f.PlayLine(0));
        auto* notebook = f.Find<QPlainTextEdit>("notebookBox");
        QVERIFY(Focus(notebook));
        f.media.Advance(1000);
        QTest::keyClicks(notebook, "sj[]");
        QCOMPARE_EQ(notebook->toPlainText(), QString("sj[]"));
        QTest::keyClick(notebook, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE_EQ(f.File(), kLines);
        QCOMPARE_EQ(f.Rows(), 3);
    }

    // The table's menu offers the steps, and a step that cannot be made says
    // why in a tip.
    void theMenuMendsAndTellsWhyNot() {
        MendingWindow f;
        QVERIFY(f.PlayLine(2));
        auto* menu = f.Find<QMenu>("tableMenu");
        QAction* join = nullptr;
        QAction* later = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("与下一句合并")) {
                join = action;
            } else if (action->text() == QStringLiteral("开始推后0.1秒")) {
                later = action;
            }
        }
        QVERIFY(join != nullptr && later != nullptr);
        QCOMPARE_EQ(join->shortcut(), QKeySequence(Qt::Key_J));

        later->trigger();
        QCOMPARE_EQ(f.File(), "[00:01.00]one two\r\n[00:03.00]three\r\n[00:05.10]four\r\n");
        join->trigger();
        auto* tip = f.Find<vorlan::BalloonTip>("balloonTip");
        QVERIFY(tip->isVisible());
        QCOMPARE_EQ(tip->Text(), QStringLiteral("当前句已是最后一句，没有下一句可以合并"));
        QCOMPARE_EQ(f.File(), "[00:01.00]one two\r\n[00:03.00]three\r\n[00:05.10]four\r\n");
        QCOMPARE_EQ(f.Rows(), 3);
    }
};

QTEST_MAIN(LineEditsWindowTest)
#include "LineEditsWindowTest.moc"
