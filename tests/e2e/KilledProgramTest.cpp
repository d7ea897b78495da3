// The real program killed with SIGKILL while it decodes a long lesson without
// subtitles for the lines at its pauses: its decode file goes with it. The
// next start then removes what a killed run left beside the playlist's
// lessons (a correction's temporary file, a conversion's private folder),
// and only that: the learner's look-alikes stay.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 60'000;

// Whether the process `pid` has a file open whose name starts with `prefix`.
bool HasFileOpen(qint64 pid, const std::string& prefix) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (fs::read_symlink(fd.path(), error).filename().string().starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// The program on the offscreen platform, its decode files in `temp`.
void StartProgram(QProcess& process, const std::string& dataDir, const std::string& temp,
                  const QStringList& files) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TMPDIR", QString::fromStdString(temp));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(VORLAN_PROGRAM, QStringList({"--audio-output", "null", "--data-dir",
                                               QString::fromStdString(dataDir)}) +
                                      files);
}

void Kill(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished(kWaitMs);
}

}  // namespace

class KilledProgramTest : public QObject {
    Q_OBJECT
  private slots:
    void leavesNothingOfOursBehind() {
        vorlan::test::TempDir dir;
        const std::string dataDir = dir.File("data");
        const std::string temp = dir.File("temp");
        const std::string lessons = dir.File("lessons");
        for (const std::string& folder : {dataDir, temp, lessons}) {
            fs::create_directories(folder);
        }
        // An Ogg Vorbis lesson named as an MP3, which mpv decodes through its
        // file (libmpg123 takes real MP3s without one), long enough that the
        // decode is still going when the program is killed.
        const std::string lesson = lessons + "/long.mp3";
        const std::string sound = dir.File("long.wav");
        vorlan::test::MakeToneWav(sound, {{440, 600000}});
        QCOMPARE_EQ(vorlan::test::RunTool("sox", {sound, "-t", "vorbis", lesson}), 0);

        QProcess first;
        StartProgram(first, dataDir, temp, {QString::fromStdString(lesson)});
        QVERIFY(first.waitForStarted(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(HasFileOpen(first.processId(), "vorlan-sound-"), kWaitMs);
        Kill(first);
        // (Other programs' files, Qt's runtime folder, may stand there.)
        for (const std::string& name : vorlan::test::FolderNames(temp)) {
            QVERIFY2(!name.starts_with("vorlan-sound-"), name.c_str());
        }

        // A run closed as the learner closes it keeps the lesson in its
        // playlist for the next start.
        QProcess listing;
        StartProgram(listing, dataDir, temp, {QString::fromStdString(lesson)});
        QVERIFY(listing.waitForStarted(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(HasFileOpen(listing.processId(), "vorlan-sound-"), kWaitMs);
        ::kill(static_cast<pid_t>(listing.processId()), SIGTERM);
        QVERIFY(listing.waitForFinished(kWaitMs));

        // What a run killed while it corrected the subtitles or converted
        // left, and what only looks like it.
        const timespec past[2] = {{0, UTIME_OMIT}, {1000, 0}};
        const std::string correction = lessons + "/long.lrc.vorlan-tmp-a1b2c3";
        const std::string others = lessons + "/long.lrc.vorlan-tmp-d4e5f6";
        const std::string run = lessons + "/.long.wav.vorlan-tmp-g7h8i9";
        const std::string openRun = lessons + "/.long.wav.vorlan-tmp-j1k2l3";
        for (const std::string& file : {correction, others}) {
            std::ofstream(file) << "[00:01.00]a line";
            ::utimensat(AT_FDCWD, file.c_str(), past, 0);
        }
        for (const std::string& folder : {run, openRun}) {
            ::mkdir(folder.c_str(), folder == run ? 0700 : 0755);
            std::ofstream(folder + "/long.wav") << "RIFF part";
        }
        std::vector<std::string> left{".long.wav.vorlan-tmp-j1k2l3", "long.mp3"};
        if (::geteuid() == 0) {
            QCOMPARE_EQ(::chown(others.c_str(), 47002, 47002), 0);
            left.insert(left.begin() + 1, "long.lrc.vorlan-tmp-d4e5f6");
        }

        // The next start, the lesson still in its playlist.
        QProcess next;
        StartProgram(next, dataDir, temp, {});
        QVERIFY(next.waitForStarted(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(run), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(correction), kWaitMs);
        Kill(next);
        QCOMPARE_EQ(vorlan::test::FolderNames(lessons), left);
    }
};

QTEST_GUILESS_MAIN(KilledProgramTest)
#include "KilledProgramTest.moc"
