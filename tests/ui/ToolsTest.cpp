// Where the speed conversion's programs are found: the data folder's own
// Encoder and soundstretch folders first, then PATH; only executable files
// count, and one in the data folder only when the folders and the file are
// the user's own and nobody else can write them.
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "platform/Tools.h"
#include "support/TempDir.h"

namespace {

// The order of the values matters: Untrusted() takes GroupWritableToolFolder and every value after
// it as a copy that FindTools has to pass over. A new case of that kind goes at the end, and one
// whose data folder copy may be used goes before GroupWritableToolFolder.
enum class Place {
    Nowhere,
    DataFolder,
    DataFolderNotExecutable,
    Path,
    Both,
    // A program in the data folder that someone else could have put there:
    // PATH's is used instead.
    GroupWritableToolFolder,
    OthersWritableToolFolder,
    GroupWritableProgram,
    StrangersProgram,
    StrangersToolFolder,
    OthersWritableDataFolder,
    LinkedProgram,
};

// A user id that no account on the machine has.
constexpr uid_t kStrangerId = 54321;

bool Untrusted(Place place) {
    return place >= Place::GroupWritableToolFolder;
}

// Puts a program file named `name` into `folder`.
std::string PutProgram(const std::string& folder, const std::string& name, bool executable) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n";
    // Without a perm_options argument the mode is replaced, so the file ends up as 0700 or 0600
    // whatever the umask is. The rows that need a write bit for the group add it afterwards.
    std::filesystem::permissions(path, executable ? std::filesystem::perms::owner_all
                                                  : std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
    return path;
}

}  // namespace

// Lets the test table hold a Place and QFETCH read it back. The macro has to stand at global
// scope, so it follows the closed namespace.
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
        QTest::newRow("group-writable Encoder folder") << Place::GroupWritableToolFolder;
        QTest::newRow("Encoder folder writable by all") << Place::OthersWritableToolFolder;
        QTest::newRow("group-writable program") << Place::GroupWritableProgram;
        QTest::newRow("another user's program") << Place::StrangersProgram;
        QTest::newRow("another user's Encoder folder") << Place::StrangersToolFolder;
        QTest::newRow("data folder writable by all") << Place::OthersWritableDataFolder;
        QTest::newRow("link to a program elsewhere") << Place::LinkedProgram;
    }

    // Lays out the folders for one row and keeps the paths FindTools is expected to return in
    // `lame` and `soundstretch`. PutProgram's result is stored there just for the copies that
    // should be found; with Place::Nowhere both stay empty.
    void findTools() {
        QFETCH(Place, place);
        vorlan::test::TempDir data;
        vorlan::test::TempDir bin;
        const QByteArray oldPath = qgetenv("PATH");
        // PATH now names the temporary bin folder alone, so a lame installed on the machine cannot
        // turn up in the result.
        qputenv("PATH", QByteArray::fromStdString(bin.Path()));

        std::string lame;
        std::string soundstretch;
        if (place == Place::Path || place == Place::Both ||
            place == Place::DataFolderNotExecutable || Untrusted(place)) {
            lame = PutProgram(bin.Path(), "lame", true);
            soundstretch = PutProgram(bin.Path(), "soundstretch", true);
        }
        // For Place::Both this overwrites the PATH copies stored above, so the data folder's
        // copies become the expected ones.
        if (place == Place::DataFolder || place == Place::Both) {
            lame = PutProgram(data.File("Encoder"), "lame", true);
            soundstretch = PutProgram(data.File("soundstretch"), "soundstretch", true);
        }
        if (place == Place::DataFolderNotExecutable) {
            // The returned path is dropped: the expectation stays with the PATH copy although a
            // file of the right name lies here.
            PutProgram(data.File("Encoder"), "lame", false);
            PutProgram(data.File("soundstretch"), "soundstretch", false);
        }
        vorlan::test::TempDir elsewhere;
        if (Untrusted(place)) {
            using std::filesystem::perms;
            for (const auto& [folderName, name] :
                 {std::pair<std::string, std::string>{"Encoder", "lame"},
                  {"soundstretch", "soundstretch"}}) {
                const std::string folder = data.File(folderName);
                const std::string program = folder + "/" + name;
                if (place == Place::LinkedProgram) {
                    std::filesystem::create_directories(folder);
                    // The target is a 0700 file put there by the same user, so the link is what
                    // sets this row apart from the plain data folder row.
                    std::filesystem::create_symlink(PutProgram(elsewhere.Path(), name, true),
                                                    program);
                    continue;
                }
                PutProgram(folder, name, true);
                switch (place) {
                    case Place::GroupWritableToolFolder:
                        // perm_options::add keeps the owner's bits; without it the folder would be
                        // left with the group write bit alone.
                        std::filesystem::permissions(folder, perms::group_write,
                                                     std::filesystem::perm_options::add);
                        break;
                    case Place::OthersWritableToolFolder:
                        std::filesystem::permissions(folder, perms::others_write,
                                                     std::filesystem::perm_options::add);
                        break;
                    case Place::GroupWritableProgram:
                        std::filesystem::permissions(program, perms::group_write,
                                                     std::filesystem::perm_options::add);
                        break;
                    case Place::StrangersProgram:
                        // Giving a file to another user takes root's rights on Linux; for an
                        // ordinary user chown returns -1 and the row fails here.
                        QCOMPARE_EQ(::chown(program.c_str(), kStrangerId, kStrangerId), 0);
                        break;
                    case Place::StrangersToolFolder:
                        QCOMPARE_EQ(::chown(folder.c_str(), kStrangerId, kStrangerId), 0);
                        break;
                    case Place::OthersWritableDataFolder:
                        // Others can add entries to a folder only with both write and search
                        // permission, so both bits are set. The second pass of the loop adds them
                        // again, which changes nothing.
                        std::filesystem::permissions(data.Path(),
                                                     perms::others_write | perms::others_exec,
                                                     std::filesystem::perm_options::add);
                        break;
                    default:
                        break;
                }
            }
        }

        const vorlan::ToolPaths found = vorlan::FindTools(data.Path());
        // PATH is put back before the comparisons, because a failing QCOMPARE_EQ returns from the
        // slot at once.
        qputenv("PATH", oldPath);
        QCOMPARE_EQ(found.lame, lame);
        QCOMPARE_EQ(found.soundstretch, soundstretch);
    }
};

QTEST_GUILESS_MAIN(ToolsTest)
#include "ToolsTest.moc"
