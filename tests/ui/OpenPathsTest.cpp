// Files and folders given on the command line (or handed over by a second
// start) are added to the playlist, and the first file added plays: the
// first of a folder in natural order, the first of several files as given,
// also when the playlist already held entries.
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "WindowFixture.h"

using vorlan::test::WindowFixture;

namespace {

void Touch(const std::string& path) {
    std::ofstream(path) << "";
}

struct OpenCase {
    const char* name;
    // Given relative to the lessons folder; "课程" is a folder of three lessons.
    std::vector<std::string> earlier;
    std::vector<std::string> given;
    const char* caption;
    int row;
};

}  // namespace

class OpenPathsTest : public QObject {
    Q_OBJECT
  private slots:
    void firstFileAddedPlays_data() {
        QTest::addColumn<int>("which");
        for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) {
            QTest::newRow(kCases[i].name) << i;
        }
    }

    void firstFileAddedPlays() {
        QFETCH(int, which);
        const OpenCase& open = kCases[which];
        vorlan::test::TempDir lessons;
        std::filesystem::create_directory(lessons.File("课程"));
        for (const char* name : {"lesson10.mp3", "lesson9.mp3", "lesson1.mp3"}) {
            Touch(lessons.File("课程") + "/" + name);
        }
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
            Touch(lessons.File(name));
        }
        const auto paths = [&lessons](const std::vector<std::string>& names) {
            std::vector<std::string> result;
            for (const std::string& name : names) {
                result.push_back(lessons.File(name));
            }
            return result;
        };

        WindowFixture f;
        QVERIFY(f.StartAndShow());
        f.media.SetMediaLengthMs(60'000);
        if (!open.earlier.empty()) {
            f.window.OpenPaths(paths(open.earlier));
        }
        f.window.OpenPaths(paths(open.given));

        QCOMPARE_EQ(f.window.windowTitle(), QString::fromUtf8(open.caption));
        auto* playlist = f.Find<QListWidget>("playlistBox");
        QCOMPARE_EQ(playlist->currentRow(), open.row);
        QCOMPARE_EQ(f.window.GetPlayer().GetPlaylist().playingEntry, open.row + 1);
    }

  private:
    static inline const OpenCase kCases[] = {
        {"a folder", {}, {"课程"}, "当前播放：lesson1.mp3   1|3", 0},
        {"files in the order given", {}, {"b.mp3", "a.mp3", "c.mp3"}, "当前播放：b.mp3   1|3", 0},
        {"a folder after earlier entries", {"c.mp3"}, {"课程"}, "当前播放：lesson1.mp3   2|4", 1},
        {"files after earlier entries", {"c.mp3"}, {"b.mp3", "a.mp3"}, "当前播放：b.mp3   2|3", 1},
    };
};

QTEST_MAIN(OpenPathsTest)
#include "OpenPathsTest.moc"
