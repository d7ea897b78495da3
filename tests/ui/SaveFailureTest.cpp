// The real window when its files cannot be written or read as expected: the
// notebook that cannot be saved stays in its box, closing asks before notes
// are dropped (and a No keeps everything running), a close from outside
// ends that question and keeps the notes in a recovery file, which the next
// start names, and a settings file with sizes and colours out of range still
// gives a readable window, while the file itself is left as it was.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "WindowFixture.h"
#include "core/player/Player.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "ui/BalloonTip.h"

using vorlan::test::WindowFixture;

namespace {

// Answers the next question the program puts, once its message box shows,
// with `button`, and keeps the question's text. `meanwhile` runs while the
// question is open, just before the answer.
class Answerer : public QObject {
  public:
    explicit Answerer(QMessageBox::StandardButton button, std::function<void()> meanwhile = {})
        : button_(button), meanwhile_(std::move(meanwhile)) {
        connect(&poll_, &QTimer::timeout, this, [this] { Answer(); });
        poll_.start(10);
    }
    bool Answered() const { return answered_; }
    const QString& Question() const { return question_; }

  private:
    void Answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->button(button_) == nullptr) {
            return;
        }
        poll_.stop();
        answered_ = true;
        question_ = box->text();
        if (meanwhile_) {
            meanwhile_();
        }
        box->button(button_)->click();
    }

    QMessageBox::StandardButton button_;
    std::function<void()> meanwhile_;
    QTimer poll_;
    bool answered_ = false;
    QString question_;
};

bool IsWithin(int value, int low, int high) {
    return value >= low && value <= high;
}

}  // namespace

class SaveFailureTest : public QObject {
    Q_OBJECT
  private slots:
    void notebookStaysWhenItCannotBeSaved() {
        WindowFixture f;
        // A file where the notebook folder should be: start-up cannot make it.
        QVERIFY(vorlan::WriteFileAtomic(f.dataDir.File("记错本"), "not a folder"));
        QVERIFY(f.StartAndShow());
        auto* notebook = f.Find<QPlainTextEdit>("notebookBox");
        notebook->setPlainText(QStringLiteral("错题 one\nerror two"));

        QTest::mouseClick(f.Find<QPushButton>("saveNotebookButton"), Qt::LeftButton);
        QCOMPARE(notebook->toPlainText(), QStringLiteral("错题 one\nerror two"));
        auto* tip = f.Find<vorlan::BalloonTip>("balloonTip");
        QVERIFY2(tip->Text().startsWith(QStringLiteral("保存失败：")), qPrintable(tip->Text()));
        QVERIFY(tip->Text().contains(QStringLiteral("不是文件夹")));

        // No: the close is called off and everything goes on. A second close
        // while the question is open (the close button again, SIGTERM) is
        // refused without a second question: the open one decides.
        QSignalSpy closed(&f.window, &vorlan::MainWindow::Closed);
        {
            bool questionStaysOpen = false;
            Answerer no(QMessageBox::No, [&] {
                f.window.close();
                questionStaysOpen =
                    qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            });
            f.window.close();
            QVERIFY(questionStaysOpen);
            QVERIFY(no.Answered());
            QVERIFY2(no.Question().startsWith(QStringLiteral("记错本保存失败：")),
                     qPrintable(no.Question()));
            QVERIFY(no.Question().endsWith(QStringLiteral("\n仍然退出吗？")));
        }
        QCOMPARE(closed.count(), 0);
        QVERIFY(f.window.isVisible());
        QVERIFY(f.hotkeys.released.empty());
        QVERIFY(f.window.GetPlayer().HotkeyId(vorlan::kLeftKey) != 0);
        QCOMPARE(notebook->toPlainText(), QStringLiteral("错题 one\nerror two"));

        // Yes: the program closes, the notes unsaved, as the learner chose.
        {
            Answerer yes(QMessageBox::Yes);
            f.window.close();
            QVERIFY(yes.Answered());
        }
        QCOMPARE(closed.count(), 1);
        QCOMPARE_EQ(f.hotkeys.released, std::vector<int>({1, 2, 3, 4}));
        QCOMPARE_EQ(vorlan::ReadFileBytes(f.dataDir.File("记错本")),
                    std::optional<std::string>("not a folder"));
    }

    // The learner's close waits on its question when the session ends: the
    // question goes, the close goes through, and the notes are kept in the
    // recovery file.
    void closeFromOutsideEndsTheOpenQuestion() {
        WindowFixture f;
        QVERIFY(vorlan::WriteFileAtomic(f.dataDir.File("记错本"), "not a folder"));
        QVERIFY(f.StartAndShow());
        f.Find<QPlainTextEdit>("notebookBox")->setPlainText(QStringLiteral("错题 one"));
        QSignalSpy closed(&f.window, &vorlan::MainWindow::Closed);
        QString question;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &f.window, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr) {
                poll.stop();
                question = box->text();
                f.window.CloseFromOutside();
            }
        });
        poll.start(10);
        f.window.close();
        QVERIFY2(question.startsWith(QStringLiteral("记错本保存失败：")), qPrintable(question));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE_EQ(f.hotkeys.released, std::vector<int>({1, 2, 3, 4}));
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(f.dataDir.Path())) {
            if (entry.path().filename().string().starts_with(vorlan::kUnsavedNotesInDataFolder)) {
                kept.push_back(entry.path().string());
            }
        }
        QCOMPARE_EQ(kept.size(), 1u);
        QCOMPARE_EQ(vorlan::ReadFileBytes(kept[0]), std::optional<std::string>("错题 one"));
    }

    // Once the session manager has asked for the data to be saved (the
    // notes went into the recovery file, nothing was asked), the session's
    // close asks nothing either.
    void closeAfterTheSessionsSaveAsksNothing() {
        WindowFixture f;
        QVERIFY(vorlan::WriteFileAtomic(f.dataDir.File("记错本"), "not a folder"));
        QVERIFY(f.StartAndShow());
        f.Find<QPlainTextEdit>("notebookBox")->setPlainText(QStringLiteral("错题 one"));
        QSignalSpy closed(&f.window, &vorlan::MainWindow::Closed);
        bool asked = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &f.window, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->button(QMessageBox::Yes)->click();
            }
        });
        poll.start(10);
        f.window.SaveForSessionEnd();
        QVERIFY(f.window.isVisible());
        f.window.close();
        QVERIFY(!asked);
        QCOMPARE(closed.count(), 1);
    }

    // A start after such a close names the recovery files in its tip.
    void startNamesTheRecoveryFiles() {
        WindowFixture f;
        const std::string playlist = f.dataDir.File("Vorlan播放列表.ini.未保存");
        const std::string notes = f.dataDir.File("记错本-未保存-2027年1月3日6时10.txt");
        QVERIFY(vorlan::WriteFileAtomic(playlist, "Vorlan播放列表文件"));
        QVERIFY(vorlan::WriteFileAtomic(notes, "notes"));
        QVERIFY(f.StartAndShow());
        auto* tip = f.Find<vorlan::BalloonTip>("balloonTip");
        QTRY_VERIFY(tip->isVisible());
        const QString text = tip->Text();
        QVERIFY2(text.startsWith(QStringLiteral("上次退出时没能保存的内容已另存为：")),
                 qPrintable(text));
        QVERIFY2(text.contains(QString::fromStdString(playlist)), qPrintable(text));
        QVERIFY2(text.contains(QString::fromStdString(notes)), qPrintable(text));
    }

    void settingsOutOfRangeGiveAReadableWindow_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("colour");
        QTest::newRow("100000, -1") << "100000"
                                    << "-1";
        QTest::newRow("1e20, 1e308") << "1e20"
                                     << "1e308";
        QTest::newRow("0, nan") << "0"
                                << "nan";
        QTest::newRow("-5, 16777216") << "-5"
                                      << "16777216";
        QTest::newRow("abc, inf") << "abc"
                                  << "inf";
        QTest::newRow("twenty-one digits, 1e999") << "100000000000000000000"
                                                  << "1e999";
    }

    void settingsOutOfRangeGiveAReadableWindow() {
        QFETCH(QString, size);
        QFETCH(QString, colour);
        WindowFixture f;
        const std::string path = f.dataDir.File("字体设置.ini");
        const std::string s = size.toStdString();
        const std::string c = colour.toStdString();
        const std::string bytes = vorlan::Utf8ToGb18030(
            "[字幕框设置]\r\n字体名称=宋体\r\n字体大小=" + s + "\r\n[字幕列表设置]\r\n字体大小=" +
            s + "\r\n[字幕列表颜色配置]\r\n字幕框背景颜色=" + c + "\r\n字幕列表背景颜色=" + c +
            "\r\n字幕列表文本背景色=" + c + "\r\n");
        QVERIFY(vorlan::WriteFileAtomic(path, bytes));
        QVERIFY(f.StartAndShow());

        for (const char* name : {"subtitleBox", "subtitleTable"}) {
            QWidget* widget = f.Find(name);
            QVERIFY(widget != nullptr);
            const int points = widget->font().pointSize();
            QVERIFY2(IsWithin(points, vorlan::kMinFontPoints, vorlan::kMaxFontPoints),
                     qPrintable(QStringLiteral("%1: %2").arg(name, widget->font().toString())));
            const QPalette colours = widget->palette();
            QVERIFY2(colours.color(QPalette::Base) != colours.color(QPalette::Text),
                     qPrintable(QStringLiteral("%1: text and background %2")
                                    .arg(name, colours.color(QPalette::Base).name())));
        }
        QCOMPARE_EQ(vorlan::ReadFileBytes(path), std::optional<std::string>(bytes));

        f.window.close();
        // The close adds the window's place in a section of its own; the
        // learner's lines stay as they were.
        QVERIFY(vorlan::ReadFileBytes(path).value_or("").starts_with(bytes));
    }
};

QTEST_MAIN(SaveFailureTest)
#include "SaveFailureTest.moc"
