// The output of vorlan-cli is a contract other tools read: these tests run the
// real program and compare its output byte for byte.
#include <QProcess>
#include <QtTest>

#include "core/text/FileIO.h"
#include "platform/SoundDecoder.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the program without a shell, so paths and arguments need no quoting. Both streams are
// read after the wait, and kept apart so that a test can require one of them to be empty.
Run RunCli(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(VORLAN_CLI), args);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name.
class CliTest : public QObject {
    Q_OBJECT

  private slots:
    void lrcPrintsRowsWithEscapes() {
        vorlan::test::TempDir dir;
        const std::string file = dir.File("a.lrc");
        QVERIFY(vorlan::WriteFileAtomic(file,
                                        "[ti:Lesson]\r\n[00:01.00]Hello\tworld\\x\r\n"
                                        "[00:03.50]Bye"));
        const Run run = RunCli({"lrc", Q(file)});
        QCOMPARE(run.exitCode, 0);
        // The columns are the time in milliseconds, the time as text, the row number from 1 and
        // the text. A tab, backslash or line end inside the text is escaped, so a row always stays
        // on one output line. The tag row has no time and is listed at 0; the last row shows no
        // \r\n because the file ends without one.
        QCOMPARE(run.out, QByteArray("0\t00:00.00\t1\tti:Lesson\n"
                                     "1000\t00:01.00\t2\tHello\\tworld\\\\x\\r\\n\n"
                                     "3500\t00:03.50\t3\tBye\n"));
        QVERIFY(run.err.isEmpty());
    }

    void lrcReadsGbkAsUtf8() {
        vorlan::test::TempDir dir;
        const std::string file = dir.File("gbk.lrc");
        // "你好" in GBK.
        QVERIFY(vorlan::WriteFileAtomic(file, "[00:02.71]\xC4\xE3\xBA\xC3"));
        const Run run = RunCli({"lrc", Q(file)});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("2710\t00:02.71\t1\t\xE4\xBD\xA0\xE5\xA5\xBD\n"));
    }

    void linesPrintsTheLinesFoundFromThePauses() {
        vorlan::test::TempDir dir;
        // At the rate the scan decodes at, the samples reach it unchanged.
        const std::string file = dir.File("lesson.wav");
        vorlan::test::MakeToneWav(file, {{0, 600}, {440, 1500}, {0, 800}, {660, 2000}, {0, 500}},
                                  vorlan::kPauseScanRate);
        const Run run = RunCli({"lines", Q(file)});
        QCOMPARE(run.exitCode, 0);
        // The tones start at 600 ms and, after 600 + 1500 + 800, at 2900 ms. Each line is set 150
        // ms ahead of its tone, at 450 and 2750.
        QCOMPARE(run.out, QByteArray("450\t00:00.45\t1\t第1句\\r\\n\n"
                                     "2750\t00:02.75\t2\t第2句\n"));
        QVERIFY(run.err.isEmpty());
    }

    void linesOfAFileThatIsNoSoundSaysWhy() {
        vorlan::test::TempDir dir;
        const std::string file = dir.File("notes.mp3");
        QVERIFY(vorlan::WriteFileAtomic(file, "[00:01.00]Hi"));
        const Run run = RunCli({"lines", Q(file)});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        // Only the start of the message is compared, so more detail may follow the reason.
        QVERIFY2(run.err.startsWith(QByteArray("vorlan-cli: cannot decode ") +
                                    QByteArray::fromStdString(file) + ": 无法解码"),
                 run.err.constData());
    }

    void correctShiftsTableAndFile() {
        vorlan::test::TempDir dir;
        const std::string file = dir.File("c.lrc");
        QVERIFY(vorlan::WriteFileAtomic(file, "[ti:Lesson]\r\n[00:01.00]Hello\r\n[00:59.95]Bye"));
        const Run run = RunCli({"correct", Q(file), "+100"});
        QCOMPARE(run.exitCode, 0);
        // The first column holds the shifted time, while the second still shows the stamp as it
        // stood before the shift.
        QCOMPARE(run.out, QByteArray("0\t00:00.00\t1\tti:Lesson\n"
                                     "1100\t00:01.00\t2\tHello\\r\\n\n"
                                     "60050\t00:59.95\t3\tBye\n"));
        // The rewritten file carries over into minutes: 59.95 s plus 100 ms is 01:00.05. The tag
        // and the line ends stay as they were.
        QCOMPARE(QByteArray::fromStdString(*vorlan::ReadFileBytes(file)),
                 QByteArray("[ti:Lesson]\r\n[00:01.10]Hello\r\n[01:00.05]Bye"));
    }

    void simulatePrintsTheEngineTickByTick() {
        vorlan::test::TempDir dir;
        const std::string file = dir.File("four.lrc");
        QVERIFY(vorlan::WriteFileAtomic(
            file, "[00:00.00]one\r\n[00:01.00]two\r\n[00:02.00]three\r\n[00:03.00]four"));
        const Run run = RunCli({"simulate", Q(file), "--length-ms", "4500", "--count", "3"});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.split('\n');
        // A failed check leaves the test here, before the indexing below could run past the end of
        // the list. The split also yields an empty last piece, since the output ends with a
        // newline.
        QVERIFY(lines.size() > 6);
        QCOMPARE(lines[0], QByteArray("0 pos=0 row=0 counter=0 passed=0 muted=0"));
        // The clock goes from 0 straight to 1001 between two lines, so the ticks in between print
        // nothing. At 1001 the position is past the second row's start at 1000, and passed turns
        // 1; at 1004 the position is back at 0 for a repeat of the first row, with counter at 2.
        QCOMPARE(lines[1], QByteArray("1001 pos=1001 row=0 counter=0 passed=1 muted=0"));
        QCOMPARE(lines[2], QByteArray("1002 pos=1002 row=0 counter=1 passed=0 muted=0"));
        QCOMPARE(lines[3], QByteArray("1003 pos=1003 row=0 counter=1 passed=1 muted=0"));
        QCOMPARE(lines[4], QByteArray("1004 pos=0 row=0 counter=2 passed=0 muted=0 play=0"));
        // Only the first five lines and the last are compared; the ones between are free to change
        // without failing this test.
        QVERIFY(run.out.endsWith("12020 pos=0 row=-1 counter=0 passed=1 muted=0 stop\n"));
    }

    void failuresAreOneLineAndExitCodeOne_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("lrc missing file") << QStringList{"lrc", "/nonexistent/x.lrc"};
        QTest::newRow("lines missing file") << QStringList{"lines", "/nonexistent/x.mp3"};
        QTest::newRow("lines without a file") << QStringList{"lines"};
        QTest::newRow("correct missing file")
            << QStringList{"correct", "/nonexistent/x.lrc", "+100"};
        // OFFSETFILE stands for a lesson that exists only once the test body has made it. The file
        // itself is valid, so the refusal comes from the offset: +700 is rejected where +100 is
        // accepted above.
        QTest::newRow("correct bad offset") << QStringList{"correct", "OFFSETFILE", "+700"};
        QTest::newRow("simulate missing file")
            << QStringList{"simulate", "/nonexistent/x.lrc", "--length-ms", "1000"};
        QTest::newRow("simulate bad option")
            << QStringList{"simulate", "OFFSETFILE", "--length-ms", "x"};
    }
    void failuresAreOneLineAndExitCodeOne() {
        QFETCH(QStringList, args);
        vorlan::test::TempDir dir;
        const std::string file = dir.File("ok.lrc");
        QVERIFY(vorlan::WriteFileAtomic(file, "[00:01.00]Hi"));
        // Arguments without the placeholder pass through unchanged, so the rows with missing files
        // keep their own paths.
        args.replaceInStrings("OFFSETFILE", Q(file));
        const Run run = RunCli(args);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        // One newline in all, together with a newline at the end, means exactly one line of error
        // text.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.endsWith('\n'));
        // A refused correction leaves the file alone.
        QCOMPARE(QByteArray::fromStdString(*vorlan::ReadFileBytes(file)),
                 QByteArray("[00:01.00]Hi"));
    }
};

// The tests need no window, so this main runs without a display.
QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
