// A failure that escapes an operation (here the media player throws when a
// lesson starts) is told to the learner and never ends the program: the
// window keeps answering and the notebook keeps its text.
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <stdexcept>

#include "WindowFixture.h"
#include "core/playlist/Playlist.h"
#include "core/playlist/PlaylistFile.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "core/text/FileIO.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"
#include "ui/BalloonTip.h"
#include "ui/MainWindow.h"

namespace {

// Runs the real main window over a media player whose Play throws, then checks what the learner
// still sees. ThrowingPlayer overrides just that one call, so the rest of the window works as with
// the virtual player. The test puts the playlist and lesson on disk, starts the window,
// double-clicks the row, and reads the balloon tip and the notebook.
class ThrowingPlayer : public vorlan::VirtualMediaPlayer {
  public:
    bool Play(std::int64_t) override { throw std::runtime_error("device gone"); }
};

}  // namespace

class FailureNetTest : public QObject {
    Q_OBJECT
  private slots:
    void aFailureIsToldAndTheWindowGoesOn() {
        vorlan::test::TempDir dataDir;
        ThrowingPlayer media;
        vorlan::test::FakeHotkeys hotkeys;
        vorlan::MainWindow window{dataDir.Path(), {media, media, hotkeys}};

        const std::string lesson = dataDir.File("lesson.mp3");
        vorlan::Playlist playlist;
        playlist.Add(lesson, " ");
        // The window is built first because its player names the playlist path. The file must be
        // there before StartAndShow, or the one-row check below would fail.
        QVERIFY(vorlan::WritePlaylistFile(window.GetPlayer().PlaylistFilePath(), playlist));
        QVERIFY(vorlan::WriteFileAtomic(lesson, std::string(4096, '\x55')));
        QVERIFY(vorlan::test::StartAndShow(window));
        auto* notebook = vorlan::test::FindChild<QPlainTextEdit>(window, "notebookBox");
        notebook->setPlainText(QStringLiteral("错题"));

        auto* list = vorlan::test::FindChild<QListWidget>(window, "playlistBox");
        QCOMPARE(list->count(), 1);
        // Slots connected directly have run when emit returns, so the tip is read below without
        // waiting.
        emit list->itemDoubleClicked(list->item(0));

        auto* tip = vorlan::test::FindChild<vorlan::BalloonTip>(window, "balloonTip");
        QVERIFY2(tip->Text().startsWith(QStringLiteral("操作失败：")), qPrintable(tip->Text()));
        QVERIFY(tip->Text().contains(QStringLiteral("device gone")));
        QVERIFY(window.isVisible());
        QCOMPARE(notebook->toPlainText(), QStringLiteral("错题"));
    }
};

QTEST_MAIN(FailureNetTest)
#include "FailureNetTest.moc"
