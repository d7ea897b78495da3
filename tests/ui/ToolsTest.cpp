// Where the speed conversion's programs are found: the data folder's own
// Encoder and soundstretch folders first, then PATH; only executable files
// count.
#include <QTest>
#include <filesystem>
#include <fstream>

#include "platform/Tools.h"
#include "support/TempDir.h"

namespace {

enum class Place { Nowhere, DataFolder, DataFolderNotExecutable, Path, Both };

// Puts a program file named `name` into `folder`.
std::string PutProgram(const std::string& folder, const std::string& name, bool executable) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n";
    std::filesystem::permissions(path, executable ? std::filesystem::perms::owner_all
                                                  : std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
    return path;
}

}  // namespace

Q_DECLARE_METATYPE(Place)

class ToolsTest : public QObject {
    Q_OBJECT
  private slots:
    void findTools_data() {
        QTest::addColumn<Place>("place");
        QTest::newRow("nowhere") << Place::Nowhere;
        QTest::newRow("data folder") << Place::DataFolder;
        QTest::newRow("data folder, not executable") << Place::DataFolderNotExecutable;
        QTest::newRow("PATH") << Place::Path;
        QTest::newRow("data folder before PATH") << Place::Both;
    }

    void findTools() {
        QFETCH(Place, place);
        vorlan::test::TempDir data;
        vorlan::test::TempDir bin;
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin.Path()));

        std::string lame;
        std::string soundstretch;
        if (place == Place::Path || place == Place::Both ||
            place == Place::DataFolderNotExecutable) {
            lame = PutProgram(bin.Path(), "lame", true);
            soundstretch = PutProgram(bin.Path(), "soundstretch", true);
        }
        if (place == Place::DataFolder || place == Place::Both) {
            lame = PutProgram(data.File("Encoder"), "lame", true);
            soundstretch = PutProgram(data.File("soundstretch"), "soundstretch", true);
        }
        if (place == Place::DataFolderNotExecutable) {
            PutProgram(data.File("Encoder"), "lame", false);
            PutProgram(data.File("soundstretch"), "soundstretch", false);
        }

        const vorlan::ToolPaths found = vorlan::FindTools(data.Path());
        qputenv("PATH", oldPath);
        QCOMPARE_EQ(found.lame, lame);
        QCOMPARE_EQ(found.soundstretch, soundstretch);
    }
};

QTEST_GUILESS_MAIN(ToolsTest)
#include "ToolsTest.moc"
