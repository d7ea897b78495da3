// Huge subtitle files keep the window responsive: a line of a hundred
// kilobytes or a megabyte becoming current, and a file of 200,000 lines
// being played, leave the window able to answer a close request at once. The
// controls draw only what fits, while the rows keep every line whole.
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <string>

#include "WindowFixture.h"
#include "core/subtitles/TimeText.h"

using vorlan::test::WindowFixture;

namespace {

// A subtitle file's time tag for `ms`.
std::string Tag(std::int64_t ms) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "[%02lld:%02lld.%02lld]", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms / 10 % 100));
    return tag;
}

// `words` words of five letters and a space, numbered so that no two
// stretches of the line look alike.
std::string LongLine(std::size_t bytes) {
    std::string line;
    line.reserve(bytes + 16);
    for (int word = 0; line.size() < bytes; ++word) {
        line += "w" + std::to_string(word % 10000) + " ";
    }
    return line;
}

struct Lesson {
    std::string audio;
    int lines = 0;
    std::int64_t lengthMs = 0;
};

// An MP3 entry (the virtual player never reads it) and its subtitles: a short
// first line at 00:01.00, then `longLineBytes` of one line at 00:02.00 (none
// when 0), then short lines until there are `lines`, `stepMs` apart.
Lesson MakeLesson(const vorlan::test::TempDir& folder, std::size_t longLineBytes, int lines,
                  std::int64_t stepMs) {
    Lesson lesson;
    lesson.audio = folder.File("lesson.mp3");
    std::ofstream(lesson.audio) << "";
    std::ofstream lrc(folder.File("lesson.lrc"), std::ios::binary);
    std::int64_t at = 1000;
    for (int line = 1; line <= lines; ++line) {
        lrc << Tag(at);
        if (line == 2 && longLineBytes > 0) {
            lrc << LongLine(longLineBytes);
        } else {
            lrc << "line " << line;
        }
        lrc << "\r\n";
        at += stepMs;
    }
    lesson.lines = lines;
    lesson.lengthMs = at + 5000;
    return lesson;
}

struct HugeCase {
    const char* what;
    std::size_t longLineBytes;
    int lines;
    std::int64_t stepMs;
};

const HugeCase kCases[] = {
    {"a 100 KB line", 100'000, 4, 1000},
    {"a 1 MB line", 1'000'000, 4, 1000},
    {"a file of 200,000 lines", 0, 200'000, 10},
};

}  // namespace

class HugeSubtitlesTest : public QObject {
    Q_OBJECT
  private slots:
    void closeRequestIsAnsweredAtOnce_data() {
        QTest::addColumn<int>("which");
        for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) {
            QTest::newRow(kCases[i].what) << i;
        }
    }

    // While the second line becomes current, is shown in every control and
    // plays, a close request is answered within a second (the real cost is a
    // few milliseconds; the bound only catches a window held up for seconds).
    void closeRequestIsAnsweredAtOnce() {
        QFETCH(int, which);
        const HugeCase& huge = kCases[which];
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        vorlan::test::TempDir lessons;
        const Lesson lesson = MakeLesson(lessons, huge.longLineBytes, huge.lines, huge.stepMs);
        f.media.SetMediaLengthMs(lesson.lengthMs);
        f.window.OpenPaths({lesson.audio});
        auto* table = f.Find<QTableView>("subtitleTable");
        QCOMPARE_EQ(table->model()->rowCount(), lesson.lines);
        f.media.Advance(1000 + huge.stepMs / 2);
        QTRY_COMPARE_EQ(table->currentIndex().row(), 0);
        QTest::qWait(50);

        bool closed = false;
        connect(&f.window, &vorlan::MainWindow::Closed, [&] { closed = true; });
        QElapsedTimer clock;
        clock.start();
        f.media.Advance(huge.stepMs);
        QTRY_COMPARE_EQ_WITH_TIMEOUT(table->currentIndex().row(), 1, 300'000);
        f.window.repaint();
        QTimer::singleShot(0, &f.window, [&] { f.window.close(); });
        QTRY_VERIFY_WITH_TIMEOUT(closed, 300'000);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed < 1000,
                 qPrintable(QStringLiteral("with %1 the window took %2 ms to show the next line "
                                           "and answer a close request")
                                .arg(QString::fromUtf8(huge.what))
                                .arg(elapsed)));
    }

    // The subtitle box and the list show the start of a long line, the lyrics
    // window its middle at half the chosen size; the row keeps it whole.
    void longLineIsCutForDrawingOnly() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        vorlan::test::TempDir lessons;
        const Lesson lesson = MakeLesson(lessons, 100'000, 4, 1000);
        f.media.SetMediaLengthMs(lesson.lengthMs);
        f.window.OpenPaths({lesson.audio});
        f.media.Advance(2500);
        auto* table = f.Find<QTableView>("subtitleTable");
        QTRY_COMPARE_EQ(table->currentIndex().row(), 1);

        const std::string whole = LongLine(100'000);
        QCOMPARE_EQ(f.window.GetPlayer().Table().Text(1), whole + "\r\n");
        const QString wholeText = QString::fromStdString(whole);

        const QString cell = table->model()->index(1, 3).data().toString();
        QVERIFY(!cell.isEmpty());
        QVERIFY(cell.size() < wholeText.size());
        QVERIFY(wholeText.startsWith(cell));

        // Single-line display (the start-up choice): the box holds the line.
        const QString box = f.Find<QPlainTextEdit>("subtitleBox")->toPlainText();
        QVERIFY(!box.isEmpty());
        QVERIFY(box.size() < wholeText.size());
        QVERIFY(wholeText.startsWith(box));
        // Enough to fill the box at its widest.
        const QFontMetrics metrics(f.Find("subtitleBox")->font());
        QVERIFY(metrics.horizontalAdvance(box) > 2 * 1920);
    }
};

QTEST_MAIN(HugeSubtitlesTest)
#include "HugeSubtitlesTest.moc"
