// Playlist entries that the real player cannot play, in the window over
// libmpv (null audio output): a zero-byte ".mp3", a text file named ".mp3"
// and a missing file. In every play order the entry is named in one tip, it
// is opened at most once, and the engine's timer stops instead of opening it
// again on every tick; where the order reaches a playable lesson, it plays.
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <fstream>
#include <map>

#include "WindowFixture.h"
#include "core/playlist/Playlist.h"
#include "core/playlist/PlaylistFile.h"
#include "platform/MpvMediaPlayer.h"
#include "support/FakeServices.h"
#include "support/PassThroughMedia.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"
#include "ui/BalloonTip.h"
#include "ui/MainWindow.h"

namespace {

vorlan::MpvPlayerOptions NullOutput() {
    vorlan::MpvPlayerOptions options;
    options.audioDriver = "null";
    return options;
}

// The real player, with a count of the files it was asked to open and of
// the position reads (one per engine tick).
class CountingPlayer : public vorlan::test::PassThroughMedia {
  public:
    explicit CountingPlayer(vorlan::MpvMediaPlayer& inner) : PassThroughMedia(inner) {}

    std::map<std::string, int> opens;
    int positionReads = 0;

    bool OpenFile(const std::string& path) override {
        ++opens[path];
        return PassThroughMedia::OpenFile(path);
    }
    std::int64_t GetPosition() override {
        ++positionReads;
        return PassThroughMedia::GetPosition();
    }
};

// The main window over the counting real player, its playlist file written
// before start-up with `paths`.
struct MpvWindow {
    vorlan::test::TempDir dataDir;
    vorlan::MpvMediaPlayer mpv{NullOutput()};
    CountingPlayer media{mpv};
    vorlan::test::FakeHotkeys hotkeys;
    vorlan::MainWindow window{dataDir.Path(), {media, mpv, hotkeys}};

    bool StartAndShow(const std::vector<std::string>& paths) {
        vorlan::Playlist playlist;
        for (const std::string& path : paths) {
            playlist.Add(path, " ");
        }
        if (!vorlan::WritePlaylistFile(window.GetPlayer().PlaylistFilePath(), playlist)) {
            return false;
        }
        return vorlan::test::StartAndShow(window);
    }

    template <typename T = QWidget>
    T* Find(const char* name) {
        return vorlan::test::FindChild<T>(window, name);
    }

    // Marks `text` in the play-mode menu as the learner does (the menu
    // starts with "顺序播放" marked); "" leaves no mode marked.
    void ChooseMode(const QString& text) {
        for (QAction* action : Find<QMenu>("playModeMenu")->actions()) {
            // Choosing the marked item again leaves no mode marked.
            const bool choose = text.isEmpty() ? action->isChecked()
                                               : action->text() == text && !action->isChecked();
            if (choose) {
                action->trigger();
            }
        }
    }

    void DoubleClickRow(int row) {
        auto* list = Find<QListWidget>("playlistBox");
        list->setCurrentRow(row);
        emit list->itemDoubleClicked(list->item(row));
    }
};

}  // namespace

class UnplayableEntryWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void unplayableEntryIsNamedOnceAndNothingTicks_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stopLine");  // the tip shows its lines apart with "\n"
        const QString whole = QString::fromUtf8("\n播放列表中没有可以播放的文件，已停止播放。");
        for (const char* kind : {"empty", "text", "missing"}) {
            const QByteArray k(kind);
            QTest::newRow(("单曲循环 " + k).constData()) << "单曲循环" << kind << whole;
            QTest::newRow(("列表循环 " + k).constData()) << "列表循环" << kind << whole;
            QTest::newRow(("顺序播放 " + k).constData()) << "顺序播放" << kind << QString();
            QTest::newRow(("随机播放 " + k).constData()) << "随机播放" << kind << whole;
            QTest::newRow(("no mode " + k).constData()) << "" << kind << QString();
        }
    }

    void unplayableEntryIsNamedOnceAndNothingTicks() {
        QFETCH(QString, mode);
        QFETCH(QString, kind);
        QFETCH(QString, stopLine);
        vorlan::test::TempDir lessons;
        const std::string path = lessons.File("lesson.mp3");
        QString reason;
        if (kind == "empty") {
            std::ofstream(path, std::ios::binary) << "";
            reason = QString::fromUtf8("文件是空的");
        } else if (kind == "text") {
            std::ofstream(path, std::ios::binary) << "[00:01.00]not audio at all\r\n";
            reason = QString::fromUtf8("不是可以播放的音频文件");
        } else {
            reason = QString::fromUtf8("文件不存在");
        }
        MpvWindow w;
        QVERIFY(w.StartAndShow({path}));
        w.ChooseMode(mode);
        QCOMPARE_EQ(w.window.GetPlayer().GetStateFields().playMode == vorlan::PlayMode::None,
                    mode.isEmpty());

        w.DoubleClickRow(0);
        const int readsAfterStart = w.media.positionReads;
        QTest::qWait(300);

        QCOMPARE_EQ(w.media.opens.size(), std::size_t{1});
        QCOMPARE_EQ(w.media.opens[path], 1);
        auto* tip = w.Find<vorlan::BalloonTip>("balloonTip");
        QVERIFY(tip->isVisible());
        QCOMPARE_EQ(tip->Text(), QString::fromUtf8("无法播放：lesson.mp3（") + reason +
                                     QString::fromUtf8("）") + stopLine);
        const vorlan::StateFields& state = w.window.GetPlayer().GetStateFields();
        QCOMPARE_EQ(state.playbackTimerPeriod, 0);
        // Only the status line reads the position now (twice a second), not
        // a 1 ms engine tick.
        QVERIFY2(w.media.positionReads - readsAfterStart < 10,
                 qPrintable(QString::number(w.media.positionReads - readsAfterStart)));
        QCOMPARE_EQ(w.mpv.GetPosition(), std::int64_t{-1});
        QVERIFY(w.window.windowTitle().startsWith(QString::fromUtf8("无法播放：")));
    }

    void orderMovesOnToThePlayableLesson() {
        vorlan::test::TempDir lessons;
        const std::string empty = lessons.File("a empty.mp3");
        std::ofstream(empty, std::ios::binary) << "";
        const std::string missing = lessons.File("b missing.mp3");
        const std::string good = lessons.File("c lesson.mp3");
        vorlan::test::MakeToneMp3(
            good, vorlan::test::ToneSegments(vorlan::test::ToneFrequencies(2), 700));
        MpvWindow w;
        QVERIFY(w.StartAndShow({good, empty, missing}));
        w.ChooseMode(QString::fromUtf8("列表循环"));

        w.DoubleClickRow(1);

        QCOMPARE_EQ(w.media.opens[empty], 1);
        QCOMPARE_EQ(w.media.opens[missing], 1);
        const vorlan::StateFields& state = w.window.GetPlayer().GetStateFields();
        QCOMPARE_EQ(w.window.GetPlayer().GetPlaylist().playingEntry, 1);
        QCOMPARE_EQ(state.songPathText, good);
        QCOMPARE_EQ(state.playbackTimerPeriod, 1);
        auto* tip = w.Find<vorlan::BalloonTip>("balloonTip");
        QVERIFY(tip->isVisible());
        QCOMPARE_EQ(tip->Text(), QString::fromUtf8("无法播放：a empty.mp3（文件是空的）\n"
                                                   "无法播放：b missing.mp3（文件不存在）"));
        QCOMPARE_EQ(w.Find<QListWidget>("playlistBox")->currentRow(), 0);
        // The lesson plays on and comes round again; each round tries the
        // two others once more, never on every tick.
        QTRY_VERIFY_WITH_TIMEOUT(w.media.opens[good] >= 4, 10000);
        QVERIFY(w.media.opens[empty] <= w.media.opens[good] / 2);
    }
};

QTEST_MAIN(UnplayableEntryWindowTest)
#include "UnplayableEntryWindowTest.moc"
