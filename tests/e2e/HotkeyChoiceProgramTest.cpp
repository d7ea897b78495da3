// The real program on the test's X display and another program beside it
// (an xterm with a line editor), as a learner who takes notes while a lesson
// plays: with the kept hotkey choice "Ctrl+方向键（全局）", "只在本窗口" or
// "关闭", the bare arrows typed into the other program move its cursor and
// the player records nothing; with "方向键（全局）", the start value, the
// player takes them and records the line. With the Ctrl choice, Ctrl+← from
// the other program records.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <fstream>
#include <string>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace {

using vorlan::test::TempDir;

constexpr int kWaitMs = 60'000;

// xdotool through the X server's input path (XTEST), as a keyboard types.
bool Xdotool(const QStringList& args) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    return xdotool.waitForFinished(kWaitMs) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

// An xterm whose shell reads one line with the line editor (the arrows move
// its cursor) and writes it to a file.
class LineEditor {
  public:
    explicit LineEditor(const TempDir& folder)
        : out_(QString::fromStdString(folder.File("line.txt"))),
          title_(QStringLiteral("line-editor-%1").arg(QCoreApplication::applicationPid())) {
        xterm_.start(
            QStringLiteral("xterm"),
            {"-title", title_, "-e", "bash", "--norc", "--noprofile", "-c",
             "printf ready > \"$0\".ready; read -e line; printf %s \"$line\" > \"$0\"", out_});
    }
    ~LineEditor() {
        xterm_.kill();
        xterm_.waitForFinished(kWaitMs);
    }

    // True once the editor waits for the line with the keyboard's focus.
    bool Focus() {
        return QTest::qWaitFor([this] { return QFile::exists(out_ + ".ready"); }, kWaitMs) &&
               Xdotool({"search", "--sync", "--name", title_, "windowfocus", "--sync"});
    }
    // The line as the editor read it; empty until it has.
    QString Line() {
        QFile file(out_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

  private:
    QString out_;
    QString title_;
    QProcess xterm_;
};

// The notebook files the player wrote, their texts joined.
std::string NotebookText(const TempDir& data) {
    std::string text;
    const QDir folder(QString::fromStdString(data.File("记错本")));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        text += vorlan::ReadFileBytes(folder.filePath(name).toStdString()).value_or("");
    }
    return text;
}

}  // namespace

class HotkeyChoiceProgramTest : public QObject {
    Q_OBJECT
  private slots:
    void bareArrowsReachTheOtherProgramUnlessTaken_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("typed");     // what the editor read
        QTest::addColumn<QString>("recorded");  // the notebook at the close
        QTest::addColumn<QString>("recordKey");
        QTest::newRow("arrows") << "方向键（全局）"
                                << "abcdX"
                                << "one 〔lesson.mp3 00:00.00〕\r\n"
                                << "";
        QTest::newRow("ctrl arrows") << "Ctrl+方向键（全局）"
                                     << "abXcd"
                                     << "one 〔lesson.mp3 00:00.00〕\r\n"
                                     << "ctrl+Left";
        QTest::newRow("window only") << "只在本窗口"
                                     << "abXcd"
                                     << ""
                                     << "";
        QTest::newRow("off") << "关闭"
                             << "abXcd"
                             << ""
                             << "";
    }

    void bareArrowsReachTheOtherProgramUnlessTaken() {
        QFETCH(QString, choice);
        QFETCH(QString, typed);
        QFETCH(QString, recorded);
        QFETCH(QString, recordKey);
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            QProcess::execute(QStringLiteral("sh"), {"-c", "command -v xterm xdotool"}) != 0) {
            QSKIP("needs an X display, xterm and xdotool");
        }
        TempDir data;
        TempDir lessons;
        const std::string lesson = lessons.File("lesson.mp3");
        vorlan::test::MakeToneMp3(lesson, vorlan::test::ToneSegments({440, 660}, 20'000));
        std::ofstream(lessons.File("lesson.lrc"), std::ios::binary)
            << "[00:00.00]one\r\n[00:20.00]two\r\n";
        QVERIFY(vorlan::WriteFileAtomic(
            data.File("字体设置.ini"),
            vorlan::Utf8ToGb18030("[学习设置]\r\n热键=" + choice.toStdString() + "\r\n")));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("XDG_SESSION_TYPE");
        // No desktop bus: the media controls stay away.
        environment.insert(
            "DBUS_SESSION_BUS_ADDRESS",
            QStringLiteral("unix:path=") + QString::fromStdString(data.File("no-bus-here")));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(VORLAN_PROGRAM,
                      {"--audio-output", "null", "--data-dir", QString::fromStdString(data.Path()),
                       QString::fromStdString(lesson)});
        // The lesson is in the playlist once it was handed to the player.
        QTRY_VERIFY_WITH_TIMEOUT(vorlan::ReadFileBytes(data.File("Vorlan播放列表.ini"))
                                         .value_or("")
                                         .find("lesson.mp3") != std::string::npos,
                                 kWaitMs);

        LineEditor editor(lessons);
        QVERIFY(editor.Focus());
        QVERIFY(Xdotool({"type", "--delay", "30", "abcd"}));
        QVERIFY(Xdotool({"key", "--delay", "30", "Left", "Left"}));
        QVERIFY(Xdotool({"type", "X"}));
        if (!recordKey.isEmpty()) {
            QVERIFY(Xdotool({"key", recordKey}));
        }
        QVERIFY(Xdotool({"key", "Return"}));
        QTRY_COMPARE_WITH_TIMEOUT(editor.Line(), typed, kWaitMs);

        program.terminate();
        QVERIFY(program.waitForFinished(kWaitMs));
        QCOMPARE_EQ(program.exitCode(), 0);
        QCOMPARE_EQ(QString::fromStdString(NotebookText(data)), recorded);
    }
};

QTEST_MAIN(HotkeyChoiceProgramTest)
#include "HotkeyChoiceProgramTest.moc"
