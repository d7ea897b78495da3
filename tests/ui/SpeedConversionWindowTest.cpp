// The speed buttons in the window: 变速 converts the playing lesson with the
// real programs while the window goes on answering, and the copy then plays;
// a second click only says a conversion runs; closing the window during one
// leaves no program running and no temporary file; 清除 asks in an
// information box before it deletes the folder's WAV files.
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "core/media/WavFile.h"
#include "support/FakeToolProcesses.h"
#include "support/Files.h"
#include "support/ToneAudio.h"
#include "support/UrlRecorder.h"
#include "ui/BalloonTip.h"

using vorlan::test::WindowFixture;

namespace {

// A window with a real 2-second tone lesson "lesson.mp3" started, the speed
// box ticked by a click, at "+30".
struct SpeedWindow {
    WindowFixture f;
    vorlan::test::TempDir lessons;
    // These initialisers call File on the folder above, so lessons has to stay declared before the
    // three paths.
    std::string lesson = lessons.File("lesson.mp3");
    std::string decoded = lessons.File("lesson.wav");
    std::string converted = lessons.File("lesson1.wav");

    bool Start() {
        vorlan::test::MakeToneMp3(lesson, {{440, 1000}, {880, 1000}});
        std::ofstream(lessons.File("lesson.lrc"), std::ios::binary)
            << "[00:00.00]one\r\n[00:01.00]two\r\n";
        // The fixture's player is told its length rather than reading it from the file; 2000 ms
        // matches the two 1000 ms tones.
        f.media.SetMediaLengthMs(2000);
        if (!f.StartAndShow()) {
            return false;
        }
        f.window.OpenPaths({lesson});
        // A click without a position goes to the widget's centre, which can miss the tick box and
        // its label; (8, 8) stays at the left edge where the box is drawn.
        QTest::mouseClick(f.Find<QCheckBox>("speedCheck"), Qt::LeftButton, {}, QPoint(8, 8));
        // False here means the click did not take, and the caller's QVERIFY ends the test before
        // any conversion.
        return f.window.GetPlayer().GetStateFields().speedChecked &&
               f.window.GetPlayer().GetStateFields().speedText == "+30";
    }
    void ClickSpeedButton() {
        QTest::mouseClick(f.Find<QPushButton>("speedButton"), Qt::LeftButton);
    }
    // Puts a program standing in for lame into the data folder: it writes a
    // little, prints its progress, `then` does what the test says, and
    // waits until the test creates the release file.
    std::string InstallWaitingLame(const std::string& then) {
        const std::string folder = f.dataDir.File("Encoder");
        std::filesystem::create_directories(folder);
        // Only the path is made here. Until a test creates a file there, the script keeps looping.
        const std::string release = f.dataDir.File("release");
        const std::string wav = f.dataDir.File("decoded.wav");
        // The full decoding result is prepared beforehand, so after its release the script only
        // has to copy it over the output.
        vorlan::test::MakeToneWav(wav, {{440, 1000}, {880, 1000}});
        // The script takes its third argument as the output file and first leaves four bytes
        // there, a partial file for the tests that break off. The progress goes to stderr as frame
        // 1 of 4. `then` runs before the wait loop, so a command that blocks there would keep the
        // script from ever reaching it. The temporary stream closes at the end of the statement,
        // before the file is made executable or run.
        std::ofstream(folder + "/lame")
            << "#!/bin/sh\nprintf 'RIFF' > \"$3\"\nprintf '\\rFrame#  1/4' >&2\n"
            << then << "\nwhile [ ! -e " << vorlan::test::ShellQuoted(release)
            << " ]; do sleep 0.02; done\ncat " << vorlan::test::ShellQuoted(wav) << " > \"$3\"\n";
        // A file written through a stream has no execute permission, so the script could not be
        // started without this.
        std::filesystem::permissions(folder + "/lame", std::filesystem::perms::owner_all);
        return release;
    }
    QString Caption() const { return f.window.windowTitle(); }
    QString Tip() { return f.Find<vorlan::BalloonTip>("balloonTip")->Text(); }
};

}  // namespace

class SpeedConversionWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void theCopyPlaysAfterTheConversion() {
        SpeedWindow w;
        QVERIFY(w.Start());

        w.ClickSpeedButton();

        // Checked straight after the click with no wait between, so the click itself must set the
        // caption.
        QVERIFY(w.Caption().startsWith(QStringLiteral("开始处理！")));
        // The retry loop runs the event loop, which lets the conversion finish; the long limit
        // leaves time for real programs.
        QTRY_VERIFY_WITH_TIMEOUT(!w.f.window.GetPlayer().Converting(), 60000);
        QCOMPARE_EQ(w.Caption(), QString::fromStdString("当前播放：" + w.converted + "   1|1"));
        QCOMPARE_EQ(w.f.media.OpenPath(), w.converted);
        QVERIFY(w.f.media.IsPlaying());
        QCOMPARE_EQ(vorlan::ReadWavHeader(w.converted).kind, vorlan::WavKind::Playable);
        // The second subtitle line began at 1000 ms. At "+30" the copy runs 1.3 times as fast, and
        // 1000 / 1.3 = 769.2 gives 769.
        QCOMPARE_EQ(w.f.window.GetPlayer().Table().Start(1), std::string("769"));
    }

    void theWindowAnswersWhileTheProgramsRunAndASecondClickOnlySaysSo() {
        SpeedWindow w;
        QVERIFY(w.Start());
        const std::string release = w.InstallWaitingLame("");

        w.ClickSpeedButton();

        // The program's progress reaches the caption while it runs.
        QTRY_COMPARE_WITH_TIMEOUT(w.Caption(), QStringLiteral("开始处理！（解码 25%）"), 30000);
        // A zero timer fires only when the event loop gets a turn. The release file does not exist
        // yet, so the program cannot have ended, and Converting still being true shows the turn
        // came during the run.
        bool handled = false;
        QTimer::singleShot(0, &w.f.window, [&] { handled = true; });
        QTRY_VERIFY(handled);
        QVERIFY2(w.f.window.GetPlayer().Converting(), "handled while the program runs");

        w.ClickSpeedButton();
        QCOMPARE_EQ(w.Tip(), QStringLiteral("正在变速处理，请稍候！"));
        QVERIFY(w.f.window.GetPlayer().Converting());

        // Creating the file ends the script's loop; it then writes the whole WAV, and the first
        // conversion goes through despite the second click.
        std::ofstream(release) << "go";
        QTRY_VERIFY_WITH_TIMEOUT(!w.f.window.GetPlayer().Converting(), 60000);
        QCOMPARE_EQ(w.f.media.OpenPath(), w.converted);
    }

    void stopInTheSpeedMenuEndsAHungProgramAndTheLessonPlaysOn() {
        SpeedWindow w;
        QVERIFY(w.Start());
        const std::string pids = w.f.dataDir.File("pids");
        // A decoder that never ends by itself.
        w.InstallWaitingLame("echo $$ > " + vorlan::test::ShellQuoted(pids));
        // Taken after Start and before the click, so whatever the conversion adds to the folder
        // shows up as a difference.
        const std::vector<std::string> before = vorlan::test::FolderNames(w.lessons.Path());
        w.ClickSpeedButton();
        std::string decoder;
        // The macro evaluates its expression again on each try, so the file is reopened until the
        // script has written its process number.
        QTRY_VERIFY_WITH_TIMEOUT(static_cast<bool>(std::ifstream(pids) >> decoder), 30000);

        QAction* stop = nullptr;
        for (QMenu* menu : w.f.window.findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("停止")) {
                    stop = action;
                }
            }
        }
        QVERIFY(stop != nullptr);
        stop->trigger();

        // The state must change within the trigger call, while the process gets a few moments to
        // disappear.
        QVERIFY(!w.f.window.GetPlayer().Converting());
        QTRY_VERIFY(!vorlan::test::ProcessRunning(decoder));
        QCOMPARE_EQ(vorlan::test::FolderNames(w.lessons.Path()), before);
        QCOMPARE_EQ(w.f.media.OpenPath(), w.lesson);
        QVERIFY(w.f.media.IsPlaying());
        QCOMPARE_EQ(w.Tip(), QStringLiteral("已停止变速处理"));
    }

    void closingDuringAConversionLeavesNoProgramAndNoTemporaryFile() {
        SpeedWindow w;
        QVERIFY(w.Start());
        const std::string pids = w.f.dataDir.File("pids");
        // The script starts a child of its own and records both numbers, $$ for the shell and $!
        // for the sleep. Ending the shell alone would leave the sleep running for 300 seconds.
        const std::string release =
            w.InstallWaitingLame("sleep 300 &\necho $$ $! > " + vorlan::test::ShellQuoted(pids));
        const std::vector<std::string> before = vorlan::test::FolderNames(w.lessons.Path());

        w.ClickSpeedButton();
        std::string shell;
        std::string child;
        QTRY_VERIFY_WITH_TIMEOUT(static_cast<bool>(std::ifstream(pids) >> shell >> child), 30000);
        QVERIFY(vorlan::test::ProcessRunning(shell));
        QVERIFY(vorlan::test::ProcessRunning(child));

        QVERIFY(w.f.window.close());

        // No retry for the shell: it must be gone by the time close returns. Its child may take a
        // little longer.
        QVERIFY(!vorlan::test::ProcessRunning(shell));
        QTRY_VERIFY(!vorlan::test::ProcessRunning(child));
        QCOMPARE_EQ(vorlan::test::FolderNames(w.lessons.Path()), before);
        std::ofstream(release) << "go";
    }

    void clearAsksThenDeletesTheCopiesOnly() {
        SpeedWindow w;
        QVERIFY(w.Start());
        // The two lesson copies get the content of generated files, the other two a single "x".
        // All four end in .wav, so the extension alone cannot decide what is deleted.
        for (const char* name :
             {"lesson.wav", "lesson1.wav", "other.wav", "my-own-recording.wav"}) {
            std::ofstream(w.lessons.File(name), std::ios::binary)
                << (std::string_view(name).starts_with("lesson") ? vorlan::test::OurCopyBytes(100)
                                                                 : "x");
        }
        std::filesystem::create_directory(w.lessons.File("sub"));
        std::ofstream(w.lessons.File("sub/inner.wav")) << "x";
        vorlan::test::UrlRecorder recorder;
        // Takes over file URLs, so opening the folder is recorded instead of starting a file
        // manager.
        QDesktopServices::setUrlHandler("file", &recorder, "Open");

        // No comes first because it must leave everything in place; the Yes round then expects the
        // same text and the same count of 2.
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            QString title;
            QString text;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
            QTimer poll;
            // The modal box holds up the mouseClick call below until it is answered, so this timer
            // reads and answers it from the box's own event loop. The values are copied out
            // because they are compared after the box has closed.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr) {
                    return;
                }
                poll.stop();
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                defaultButton = box->standardButton(box->defaultButton());
                box->button(answer)->click();
            });
            poll.start(10);
            QTest::mouseClick(w.f.Find<QPushButton>("clearButton"), Qt::LeftButton);
            // If no box appeared, the timer is still running here, and the untouched starting
            // values fail the comparisons below.
            poll.stop();

            QCOMPARE_EQ(title, QStringLiteral("Vorlan提示"));
            QCOMPARE_EQ(icon, QMessageBox::Information);
            QCOMPARE_EQ(defaultButton, QMessageBox::No);
            QCOMPARE_EQ(text,
                        QString::fromStdString("将删除 2 个由本程序生成的变速文件：\n\n"
                                               "lesson.wav\nlesson1.wav\n\n位置：‘" +
                                               w.lessons.Path() + "/’\n其他WAV文件不会删除。"));
            if (answer == QMessageBox::No) {
                // Seven names: the MP3, the LRC, four WAV files and the folder "sub". Yes takes
                // away two and leaves five.
                QCOMPARE_EQ(vorlan::test::FolderNames(w.lessons.Path()).size(), std::size_t{7});
            } else {
                QCOMPARE_EQ(vorlan::test::FolderNames(w.lessons.Path()),
                            (std::vector<std::string>{"lesson.lrc", "lesson.mp3",
                                                      "my-own-recording.wav", "other.wav", "sub"}));
                QVERIFY(std::filesystem::exists(w.lessons.File("sub/inner.wav")));
                QCOMPARE_EQ(w.Caption(), QStringLiteral("删除完毕！"));
            }
        }
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE_EQ(recorder.urls.size(), 2);
        QCOMPARE_EQ(recorder.urls[0].toLocalFile(), QString::fromStdString(w.lessons.Path() + "/"));
    }
};

QTEST_MAIN(SpeedConversionWindowTest)
#include "SpeedConversionWindowTest.moc"
