// The output of vorlan-cli is a contract other tools read: these tests run the
// real program and compare its output byte for byte.
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <filesystem>

#include "core/study/ReviewList.h"
#include "core/text/FileIO.h"
#include "platform/SoundDecoder.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"
#include "support/ToneLesson.h"

namespace {

// What a finished program leaves behind. The streams stay raw bytes because the tests compare them
// byte for byte.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end, waiting at most 60 seconds. The exit code and the rest of both
// streams are there once the process has ended, so the wait comes first.
Run RunProgram(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// VORLAN_CLI is a macro set by the build and has to be a string literal, as QStringLiteral takes
// nothing else.
Run RunCli(const QStringList& args) {
    return RunProgram(QStringLiteral(VORLAN_CLI), args);
}

// The options a usage text or man page names ("--data-dir", ...), sorted;
// the man page's "\-" read as "-".
QStringList OptionsNamed(QByteArray text) {
    text.replace("\\-", "-");
    QStringList options;
    // A letter must follow the two hyphens, so the bare "--" that ends the options isn't counted.
    // Short options such as -h aren't collected.
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
    for (const QRegularExpressionMatch& match : option.globalMatch(QString::fromUtf8(text))) {
        options << match.captured();
    }
    // Sorted and without duplicates, two lists are equal when they name the same options, however
    // often and in whatever order the texts mention them.
    options.sort();
    options.removeDuplicates();
    return options;
}

// QProcess takes QString, while the helpers of the project give std::string; fromStdString reads
// it as UTF-8.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot with the same name and _data fills the rows
// that QFETCH reads by column name. Each test that needs files makes its own TempDir, so no test
// sees the files of another.
class CliTest : public QObject {
    Q_OBJECT

  private slots:
    // A row is the time in milliseconds, the time as text, the line number and the line's text,
    // with tabs between. Tab, backslash, CR and LF inside the text are escaped, so a row always
    // stays one line with four fields. The line break belongs to the text, which is why the last
    // line, having none, ends without \r\n.
    void lrcPrintsRowsWithEscapes() {
        vorlan::test::TempDir dir;
        const std::string file = dir.File("a.lrc");
        QVERIFY(vorlan::WriteFileAtomic(file,
                                        "[ti:Lesson]\r\n[00:01.00]Hello\tworld\\x\r\n"
                                        "[00:03.50]Bye"));
        const Run run = RunCli({"lrc", Q(file)});
        QCOMPARE(run.exitCode, 0);
        // The information tag gives no row; the lines count from the first timed one.
        QCOMPARE(run.out, QByteArray("1000\t00:01.00\t1\tHello\\tworld\\\\x\\r\\n\n"
                                     "3500\t00:03.50\t2\tBye\n"));
        QVERIFY(run.err.isEmpty());
    }

    void lrcReadsGbkAsUtf8() {
        vorlan::test::TempDir dir;
        const std::string file = dir.File("gbk.lrc");
        // "你好" in GBK.
        QVERIFY(vorlan::WriteFileAtomic(file, "[00:02.71]\xC4\xE3\xBA\xC3"));
        const Run run = RunCli({"lrc", Q(file)});
        QCOMPARE(run.exitCode, 0);
        // The bytes are spelled out to fix the output as UTF-8, whatever the encoding of the file
        // was.
        QCOMPARE(run.out, QByteArray("2710\t00:02.71\t1\t\xE4\xBD\xA0\xE5\xA5\xBD\n"));
    }

    void linesPrintsTheLinesFoundFromThePauses_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("out");
        // The sound sets in at 600 ms and, after the pause, at 600 + 1500 + 800 = 2900 ms. The
        // lines found start 30 ms earlier, at 570 and 2870.
        QTest::newRow("its own choices") << QStringList{}
                                         << QByteArray(
                                                "570\t00:00.57\t1\t第1句\\r\\n\n"
                                                "2870\t00:02.87\t2\t第2句\n");
        // The pause between the tones lasts 800 ms, short of the 1000 asked for, so both tones
        // fall into one line.
        QTest::newRow("a pause longer than the lesson's")
            << QStringList{"--min-pause-ms", "1000"} << QByteArray("570\t00:00.57\t1\t第1句\n");
        // The tones are quieter than the threshold, so nothing counts as sound. An empty result is
        // still a success with exit code 0.
        QTest::newRow("a threshold above the tones")
            << QStringList{"--threshold-db", "-5"} << QByteArray();
        QTest::newRow("a threshold below the tones, with a pause")
            << QStringList{"--threshold-db", "-20", "--min-pause-ms", "700"}
            << QByteArray(
                   "570\t00:00.57\t1\t第1句\\r\\n\n"
                   "2870\t00:02.87\t2\t第2句\n");
    }
    void linesPrintsTheLinesFoundFromThePauses() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, out);
        vorlan::test::TempDir dir;
        // At the rate the scan decodes at, the samples reach it unchanged.
        const std::string file = dir.File("lesson.wav");
        // Each pair is a frequency and a length in milliseconds, with frequency 0 for silence.
        vorlan::test::MakeToneWav(file, {{0, 600}, {440, 1500}, {0, 800}, {660, 2000}, {0, 500}},
                                  vorlan::kPauseScanRate);
        // The options come after the file, so this also shows that they are accepted there.
        const Run run = RunCli(QStringList{"lines", Q(file)} + options);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, out);
        QVERIFY(run.err.isEmpty());
    }

    void linesOfAFileThatIsNoSoundSaysWhy() {
        vorlan::test::TempDir dir;
        const std::string file = dir.File("notes.mp3");
        QVERIFY(vorlan::WriteFileAtomic(file, "[00:01.00]Hi"));
        const Run run = RunCli({"lines", Q(file)});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        // The start of the message is compared and the rest left open, so any detail after the
        // reason may vary.
        QVERIFY2(run.err.startsWith(QByteArray("vorlan-cli: cannot decode ") +
                                    QByteArray::fromStdString(file) + ": 无法解码"),
                 run.err.constData());
    }

    // The review list of a data folder becomes a package or a CSV file with
    // its clips; what they hold is checked with the cards themselves.
    void ankiWritesTheCardsOfTheReviewList_data() {
        QTest::addColumn<bool>("csv");
        QTest::newRow("package") << false;
        QTest::newRow("csv") << true;
    }
    void ankiWritesTheCardsOfTheReviewList() {
        QFETCH(bool, csv);
        vorlan::test::TempDir dir;
        // Two lines of 1000 and 1200 ms, which give the bounds 0, 1000 and 2200 used by the
        // entries below.
        const vorlan::test::ToneLesson lesson({1000, 1200}, 100);
        const std::string lessonPath = dir.File("lesson one.mp3");
        vorlan::test::MakeToneMp3(lessonPath, lesson.Segments());
        std::filesystem::create_directories(dir.File("data"));
        const vorlan::LocalDateTime when{2027, 1, 3, 4, 39};
        // The list is made with the program's own ReviewListBytes and file name, so the test
        // follows the format when it changes. The entries are out of time order on purpose of the
        // check below: the cards must come in the order of the list.
        QVERIFY(vorlan::WriteFileAtomic(
            dir.File("data/") + std::string(vorlan::kReviewListFileName),
            vorlan::ReviewListBytes({{lessonPath, 1000, 2200, "Two.|二。", when, 0},
                                     {lessonPath, 0, 1000, "One.|一。", when, 1}})));
        const std::string out = dir.File(csv ? "cards.csv" : "cards.apkg");
        QStringList args{"anki", "--data-dir", Q(dir.File("data")), Q(out)};
        if (csv) {
            // Position 1 is right after the command, since an option of a command follows its
            // name.
            args.insert(1, "--csv");
        }
        const Run run = RunCli(args);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(run.out.isEmpty());
        const std::string bytes = vorlan::ReadFileBytes(out).value_or("");
        if (csv) {
            // The text is split at "|" into front and back, and a clip is named after the lesson
            // and its bounds in milliseconds. The header is bare while the fields of the rows are
            // quoted, and rows end in CR LF.
            QCOMPARE(QByteArray::fromStdString(bytes),
                     QByteArray("front,back,lesson,sound\r\n"
                                "\"Two.\",\"二。\",\"lesson one\",\"lesson one_1000-2200.mp3\"\r\n"
                                "\"One.\",\"一。\",\"lesson one\",\"lesson one_0-1000.mp3\"\r\n"));
            // The clips lie in a folder named after the CSV file, cards.csv giving cards_media,
            // under the names that the sound column holds.
            QVERIFY(vorlan::FileExists(dir.File("cards_media/lesson one_1000-2200.mp3")));
            QVERIFY(vorlan::FileExists(dir.File("cards_media/lesson one_0-1000.mp3")));
        } else {
            // An .apkg is a ZIP archive: it starts with the signature of a local file header, and
            // the names of its entries are stored uncompressed, so the collection can be found
            // without unpacking.
            QVERIFY(bytes.starts_with("PK\x03\x04"));
            QVERIFY(bytes.find("collection.anki2") != std::string::npos);
        }
    }

    // The correction reaches both the printed table and the file. In the table the milliseconds
    // are shifted while the time text stays as it was read; in the file the tags themselves
    // change. The second line tests the carry: 59.95 s and 100 ms make 60050, written as
    // [01:00.05]. The information tag has no time and stays.
    void correctShiftsTableAndFile() {
        vorlan::test::TempDir dir;
        const std::string file = dir.File("c.lrc");
        QVERIFY(vorlan::WriteFileAtomic(file, "[ti:Lesson]\r\n[00:01.00]Hello\r\n[00:59.95]Bye"));
        const Run run = RunCli({"correct", Q(file), "+100"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("1100\t00:01.00\t1\tHello\\r\\n\n"
                                     "60050\t00:59.95\t2\tBye\n"));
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
        // Checked before the lines are indexed, since reading past the end of a QList fails an
        // assertion or is undefined.
        QVERIFY(lines.size() > 6);
        // The first five lines and the last are fixed, the ones between are not. Ticks without a
        // line are normal: nothing is printed between 0 and 1001, where the first line of the
        // lesson has just been passed.
        QCOMPARE(lines[0], QByteArray("0 pos=0 row=0 counter=0 passed=0 muted=0"));
        QCOMPARE(lines[1], QByteArray("1001 pos=1001 row=0 counter=0 passed=1 muted=0"));
        QCOMPARE(lines[2], QByteArray("1002 pos=1002 row=0 counter=1 passed=0 muted=0"));
        QCOMPARE(lines[3], QByteArray("1003 pos=1003 row=0 counter=1 passed=1 muted=0"));
        QCOMPARE(lines[4], QByteArray("1004 pos=0 row=0 counter=2 passed=0 muted=0 play=0"));
        QVERIFY(run.out.endsWith("12020 pos=0 row=-1 counter=0 passed=1 muted=0 stop\n"));
    }

    // Both programs answer as GNU programs: help and version on stdout with
    // exit code 0, a mistake of usage in one line and the hint on stderr with
    // exit code 2.
    void commandLines_data() {
        // Each row gives a program, its arguments and what must come of them. The outputs are
        // patterns, not fixed texts, so help can be reworded and the version raised without
        // touching the rows.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");  // a pattern for the whole of stdout
        QTest::addColumn<QString>("err");  // the same for stderr
        const QString vorlan = QStringLiteral(VORLAN_PROGRAM);
        const QString cli = QStringLiteral(VORLAN_CLI);
        // Matched against the whole stream, an empty pattern demands that nothing was printed
        // there.
        const QString none;
        // The first line is fixed in part and the rest just has to exist. The group (.|\n) is
        // needed because a dot doesn't match a line break by default.
        const QString help = QStringLiteral("usage: vorlan \\[--data-dir DIR\\][^\\n]*\\n(.|\\n)+");
        const QString cliHelp = QStringLiteral("usage: vorlan-cli lrc FILE\\n(.|\\n)+");
        // Builds the two lines of a usage mistake. The message is escaped because quotes, brackets
        // and dots in it have to match as themselves, such as the bracketed list of remote
        // commands.
        const auto mistake = [](const QString& program, const QString& message) {
            return QRegularExpression::escape(program + ": " + message + "\n" + "Try '" + program +
                                              " --help' for more information.\n");
        };
        QTest::newRow("vorlan --help") << vorlan << QStringList{"--help"} << 0 << help << none;
        QTest::newRow("vorlan -h") << vorlan << QStringList{"-h"} << 0 << help << none;
        QTest::newRow("vorlan --version")
            << vorlan << QStringList{"--version"} << 0 << "vorlan \\d+\\.\\d+\\n"
            << none;
        QTest::newRow("vorlan -x") << vorlan << QStringList{"-x"} << 2 << none
                                   << mistake("vorlan", "unrecognized option '-x'");
        QTest::newRow("vorlan --data-dir without a folder")
            << vorlan << QStringList{"--data-dir"} << 2 << none
            << mistake("vorlan", "option '--data-dir' requires an argument");
        QTest::newRow("vorlan --remote without a command")
            << vorlan << QStringList{"--remote"} << 2 << none
            << mistake("vorlan", "option '--remote' requires an argument");
        // Uses the form with "=", while the next row gives the command as an argument of its own;
        // both have to be understood.
        QTest::newRow("vorlan --remote pause")
            << vorlan << QStringList{"--remote=pause"} << 2 << none
            << mistake("vorlan",
                       "unknown remote command 'pause' (record, repeat, previous, "
                       "next, play-pause)");
        QTest::newRow("vorlan --remote with a file")
            << vorlan << QStringList{"--remote", "next", "a.mp3"} << 2 << none
            << mistake("vorlan", "option '--remote' takes no files");
        // Help wins over the file named before it, which doesn't exist and yet isn't complained
        // about.
        QTest::newRow("vorlan --help after a file")
            << vorlan << QStringList{"/nonexistent/a.mp3", "--help"} << 0 << help << none;
        QTest::newRow("vorlan-cli --help") << cli << QStringList{"--help"} << 0 << cliHelp << none;
        QTest::newRow("vorlan-cli --version")
            << cli << QStringList{"--version"} << 0 << "vorlan-cli \\d+\\.\\d+\\n"
            << none;
        QTest::newRow("vorlan-cli alone")
            << cli << QStringList{} << 2 << none << mistake("vorlan-cli", "missing command");
        QTest::newRow("vorlan-cli --frobnicate")
            << cli << QStringList{"--frobnicate"} << 2 << none
            << mistake("vorlan-cli", "unrecognized option '--frobnicate'");
        // A word without hyphens is taken for a command, so the message differs from the one for
        // an unknown option in the row above.
        QTest::newRow("vorlan-cli frobnicate")
            << cli << QStringList{"frobnicate"} << 2 << none
            << mistake("vorlan-cli", "unknown command 'frobnicate'");
        QTest::newRow("vorlan-cli lrc --frobnicate")
            << cli << QStringList{"lrc", "--frobnicate", "a.lrc"} << 2 << none
            << mistake("vorlan-cli", "unrecognized option '--frobnicate'");
        QTest::newRow("vorlan-cli lines --frobnicate")
            << cli << QStringList{"lines", "a.mp3", "--frobnicate"} << 2 << none
            << mistake("vorlan-cli", "unrecognized option '--frobnicate'");
        // Written out in full because the hint names the help of simulate itself, while mistake()
        // always points to the help of the program.
        QTest::newRow("vorlan-cli simulate --frobnicate")
            << cli << QStringList{"simulate", "a.lrc", "--length-ms", "1", "--frobnicate"} << 2
            << none
            << QRegularExpression::escape(
                   "vorlan-cli: unrecognized option '--frobnicate'\n"
                   "Try 'vorlan-cli simulate --help' for more information.\n");
        QTest::newRow("vorlan-cli anki --frobnicate")
            << cli << QStringList{"anki", "--frobnicate", "out.apkg"} << 2 << none
            << mistake("vorlan-cli", "unrecognized option '--frobnicate'");
        // Each command answers --help by itself, without the file it otherwise needs. A command
        // added to the program belongs in this list and in the one for the man pages.
        for (const char* command : {"lrc", "lines", "anki", "correct", "simulate"}) {
            QTest::addRow("vorlan-cli %s --help", command)
                << cli << QStringList{command, "--help"} << 0
                << QStringLiteral("usage: vorlan-cli %1 (.|\\n)+").arg(command) << none;
        }
    }

    void commandLines() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run run = RunProgram(program, args);
        QCOMPARE(run.exitCode, exitCode);
        const auto whole = [](const QString& pattern) {
            // Anchored at both ends, as a plain match would accept stray output before or after
            // the expected text.
            return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
        };
        QVERIFY2(whole(out).match(QString::fromUtf8(run.out)).hasMatch(), run.out.constData());
        QVERIFY2(whole(err).match(QString::fromUtf8(run.err)).hasMatch(), run.err.constData());
    }

    // A file given to the player that it cannot open is named on stderr; the
    // window starts all the same, and plays what it could add.
    void vorlanNamesTheFilesItCannotOpen() {
        vorlan::test::TempDir dir;
        const std::string lesson = dir.File("lesson.mp3");
        const std::string notes = dir.File("notes.txt");
        // An empty file will do: the player adds it to the playlist by its name ending, and this
        // test never asks for sound.
        QVERIFY(vorlan::WriteFileAtomic(lesson, ""));
        QVERIFY(vorlan::WriteFileAtomic(notes, ""));
        QProcess process;
        // Starts from the system's environment because setProcessEnvironment replaces the whole of
        // it, and the program would lose variables such as its library path.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt's offscreen platform lets the window open on a machine without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        // RunProgram doesn't fit here, as it waits for an end and the player keeps running. The
        // "--" ends the options, so the lesson after it is taken as a file.
        process.start(QStringLiteral(VORLAN_PROGRAM),
                      {"--data-dir", Q(dir.File("data")), "--audio-output=null",
                       "/nonexistent/a.mp3", Q(notes), "--", Q(lesson)});
        QByteArray err;
        const QByteArray expected =
            "vorlan: /nonexistent/a.mp3: 文件不存在\nvorlan: " + QByteArray::fromStdString(notes) +
            ": 不是.mp3文件\n";
        // readAllStandardError hands out each byte once, and the macro evaluates its expression
        // again and again, so the pieces are gathered in err. The messages may arrive in several
        // pieces, and other output around them is allowed.
        QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains(expected), 30000);
        // The lesson it could add is in the saved playlist: the window runs.
        QTRY_VERIFY_WITH_TIMEOUT(vorlan::ReadFileBytes(dir.File("data/Vorlan播放列表.ini"))
                                         .value_or("")
                                         .find("lesson.mp3") != std::string::npos,
                                 30000);
        // Shows that the two bad files didn't end the program, before it is asked to quit.
        QCOMPARE(process.state(), QProcess::Running);
        process.terminate();
        // The program has to end on request within 30 seconds; the process must be gone before the
        // folder it writes to is removed.
        QVERIFY(process.waitForFinished(30000));
    }

    // Every option a usage text names is in its man page, and the other way
    // round.
    void manPagesNameTheOptionsOfTheUsage_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("commands");  // each with a help of its own
        QTest::addColumn<QString>("page");
        QTest::newRow("vorlan") << QStringLiteral(VORLAN_PROGRAM) << QStringList{} << "vorlan.1";
        QTest::newRow("vorlan-cli")
            << QStringLiteral(VORLAN_CLI)
            << QStringList{"lrc", "lines", "anki", "correct", "simulate"} << "vorlan-cli.1";
    }

    // Options of a command may be named in that command's own help alone, so the general help and
    // the help of each command are put together before the comparison with the one man page.
    void manPagesNameTheOptionsOfTheUsage() {
        QFETCH(QString, program);
        QFETCH(QStringList, commands);
        QFETCH(QString, page);
        QByteArray usage = RunProgram(program, {"--help"}).out;
        for (const QString& command : commands) {
            usage += RunProgram(program, {command, "--help"}).out;
        }
        // The page is read from the source tree, not from an installed copy, so the test compares
        // texts of the same state.
        const std::optional<std::string> manPage =
            vorlan::ReadFileBytes(std::string(VORLAN_DATA_SOURCE) + "/" + page.toStdString());
        QVERIFY(manPage);
        QCOMPARE(OptionsNamed(QByteArray::fromStdString(*manPage)), OptionsNamed(usage));
    }

    void failuresAreOneLineAndExitCodeOne_data() {
        // OFFSETFILE is a placeholder for a lyrics file that exists. Its path isn't known here,
        // because the folder is made anew for each row in the test itself.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("lrc missing file") << QStringList{"lrc", "/nonexistent/x.lrc"};
        QTest::newRow("lines missing file") << QStringList{"lines", "/nonexistent/x.mp3"};
        // A missing or bad argument of a command gives exit code 1, unlike an option the program
        // doesn't know, which gives 2 in commandLines.
        QTest::newRow("lines without a file") << QStringList{"lines"};
        QTest::newRow("lines with two files") << QStringList{"lines", "OFFSETFILE", "OFFSETFILE"};
        QTest::newRow("lines threshold without a value")
            << QStringList{"lines", "OFFSETFILE", "--threshold-db"};
        // The value starts with a hyphen and must still be read as the value of the option, to be
        // refused for its fraction and not as an unknown option.
        QTest::newRow("lines threshold not a number")
            << QStringList{"lines", "OFFSETFILE", "--threshold-db", "-3.5"};
        // The threshold is relative to full scale, which is 0 dB, so a sound can't reach 6.
        QTest::newRow("lines threshold above full scale")
            << QStringList{"lines", "OFFSETFILE", "--threshold-db", "6"};
        QTest::newRow("lines pause shorter than a frame")
            << QStringList{"lines", "OFFSETFILE", "--min-pause-ms", "5"};
        QTest::newRow("lines negative pause")
            << QStringList{"lines", "OFFSETFILE", "--min-pause-ms", "-300"};
        QTest::newRow("anki without a data folder") << QStringList{"anki", "out.apkg"};
        QTest::newRow("anki without an output")
            << QStringList{"anki", "--data-dir", "/nonexistent"};
        // A data folder that doesn't exist counts as an empty review list, and without cards
        // nothing is written.
        QTest::newRow("anki with an empty review list")
            << QStringList{"anki", "--data-dir", "/nonexistent", "/nonexistent/out.apkg"};
        QTest::newRow("correct missing file")
            << QStringList{"correct", "/nonexistent/x.lrc", "+100"};
        // The file is good, so the refusal is due to the offset; +100 is accepted in
        // correctShiftsTableAndFile.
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
        // Replaces the placeholder inside each argument; rows without it pass through unchanged.
        args.replaceInStrings("OFFSETFILE", Q(file));
        const Run run = RunCli(args);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        // One line feed in all and one at the end together mean exactly one whole line.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.endsWith('\n'));
        // A refused correction leaves the file alone.
        QCOMPARE(QByteArray::fromStdString(*vorlan::ReadFileBytes(file)),
                 QByteArray("[00:01.00]Hi"));
    }
};

// Makes a QCoreApplication, which is enough to run processes and needs no display. The moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
