// Addresses taken from files are checked before anything is opened: the
// home-page button hands only web addresses to the desktop (any other value
// gives way to the page carried in the program, and a tip names it), and a
// playlist entry that is not a local file is refused with a tip naming it,
// without reaching the media player.
#include <sys/stat.h>

#include <QDesktopServices>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "WindowFixture.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/UrlRecorder.h"
#include "ui/BalloonTip.h"

using vorlan::test::WindowFixture;

namespace {

// Schemes routed to the recorder while the button is clicked. They include the ones that must be
// refused, so that a wrongly opened address shows up in the recorded list instead of starting a
// desktop program.
const char* const kSchemes[] = {"http", "https", "file", "javascript", "ftp", "mailto"};

}  // namespace

// Each test runs once for every row of its _data function, and each run builds its own
// WindowFixture, so no settings file or playlist carries over.
class AddressCheckTest : public QObject {
    Q_OBJECT
  private slots:
    void homePageValues_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/vorlan" << true;
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("option") << "-x" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("empty") << "" << false;
        // The scheme is an accepted one here, but the three slashes leave the host empty, so a
        // check of the scheme alone would let this row through.
        QTest::newRow("no host") << "https:///etc/passwd" << false;
        QTest::newRow("other scheme") << "ftp://example.org/" << false;
        QTest::newRow("bare path") << "/usr/bin/xterm" << false;
    }

    void homePageValues() {
        QFETCH(QString, value);
        QFETCH(bool, opens);
        WindowFixture f;
        // Both keys hold the same value, so one click tests it for both pages. The file is in
        // place, in GB18030, before the window starts.
        vorlan::WriteFileAtomic(f.dataDir.File("字体设置.ini"),
                                vorlan::Utf8ToGb18030("[官网]\r\n商店页=" + value.toStdString() +
                                                      "\r\n主页=" + value.toStdString() + "\r\n"));
        QVERIFY(f.StartAndShow());
        vorlan::test::UrlRecorder recorder;
        for (const char* scheme : kSchemes) {
            QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
        }
        QTest::mouseClick(f.Find<QPushButton>("homePageButton"), Qt::LeftButton);
        // The handlers go before the first check below, because a failing QVERIFY or QCOMPARE
        // returns at once and would leave them pointing at the destroyed local recorder.
        for (const char* scheme : kSchemes) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
        // One click opens two pages in a fixed order, help and then about, which is the order of
        // carried and titles.
        QCOMPARE_EQ(recorder.urls.size(), 2);
        const QString temp = QString::fromStdString(f.dataDir.File("temp/"));
        const QStringList carried = {temp + "帮助.html", temp + "关于.html"};
        const char* const titles[] = {"<title>Vorlan英语专用播放器V1.6 帮助</title>",
                                      "<title>关于 Vorlan英语专用播放器V1.6</title>"};
        for (int i = 0; i < 2; ++i) {
            if (opens) {
                QCOMPARE_EQ(recorder.urls[i].toString(), value);
            } else {
                QVERIFY(recorder.urls[i].isLocalFile());
                QCOMPARE_EQ(recorder.urls[i].toLocalFile(), carried[i]);
                // The page carried in the program, written whole.
                const std::string page =
                    vorlan::ReadFileBytes(carried[i].toStdString()).value_or("");
                QVERIFY(page.starts_with("<!DOCTYPE html>"));
                QVERIFY(page.find(titles[i]) != std::string::npos);
                QVERIFY(page.ends_with("</body></html>\n"));
            }
        }
        auto* tip = f.Find<vorlan::BalloonTip>("balloonTip");
        // An empty value has no text for a tip to name, so the tip is checked only for refused
        // values that hold something.
        if (!opens && !value.isEmpty()) {
            QVERIFY(tip->isVisible());
            QVERIFY(tip->Text().contains(value));
        }
    }

    void playlistEntriesThatAreNotLocalFiles_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("web address") << "http://127.0.0.1:9/a.mp3";
        QTest::newRow("option") << "-v";
        QTest::newRow("relative name") << "lesson.mp3";
        // A marker, not a path: the test replaces it with a real FIFO in its own data folder. That
        // entry exists on the local disk and still has to be refused.
        QTest::newRow("FIFO") << "fifo";
    }

    void playlistEntriesThatAreNotLocalFiles() {
        QFETCH(QString, entry);
        WindowFixture f;
        std::string path = entry.toStdString();
        if (path == "fifo") {
            path = f.dataDir.File("pipe.mp3");
            QCOMPARE_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        QVERIFY(f.StartAndShow());
        vorlan::Player& player = f.window.GetPlayer();
        player.AddPlaylistEntry(path);
        // The row's text is taken before playing, to build the expected tip. The added entry is
        // row 0 for RowText but item 1 for PlayPlaylistItem.
        const QString row = QString::fromStdString(player.GetPlaylist().RowText(0));
        player.PlayPlaylistItem(1);

        auto* tip = f.Find<vorlan::BalloonTip>("balloonTip");
        QVERIFY(tip->isVisible());
        QCOMPARE_EQ(tip->Text(), "无法播放：" + row + "（不是本地文件）");
        // The tip alone would not show that the entry was stopped in time, so the media must also
        // be unopened and no entry marked as playing.
        QVERIFY(!f.media.IsOpen());
        QCOMPARE_EQ(player.GetPlaylist().playingEntry, 0);
    }
};

// Supplies main for this test program; the moc file is included below because the Q_OBJECT class
// is defined in a source file, not a header.
QTEST_MAIN(AddressCheckTest)
#include "AddressCheckTest.moc"
