// Where the speed conversion's programs are found: the data folder's own
// Encoder and soundstretch folders first, then PATH; only executable files
// count, and one in the data folder only when the folders and the file are
// the user's own and nobody else can write them.
#include "platform/Tools.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "support/TempDir.h"

namespace vorlan {
namespace {

// The order carries meaning: Untrusted compares against GroupWritableToolFolder, so a place whose
// data folder copy must be refused belongs after it, and every other place before it.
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

// True from GroupWritableToolFolder to the end of the enum. For these places the test puts good
// programs on PATH and spoiled ones in the data folder.
bool Untrusted(Place place) {
    return place >= Place::GroupWritableToolFolder;
}

// Puts a program file named `name` into `folder`.
std::string PutProgram(const std::string& folder, const std::string& name, bool executable) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n";
    // This replaces the mode instead of adding to it, so the result does not depend on the umask:
    // 0700 for a program that can be run, 0600 for one that cannot. Neither lets the group or
    // others write.
    std::filesystem::permissions(path, executable ? std::filesystem::perms::owner_all
                                                  : std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
    return path;
}

// Sets PATH to one folder while it lives, then puts the old value back.
class PathSetTo {
  public:
    explicit PathSetTo(const std::string& folder) {
        // The value is copied before PATH is changed, because the pointer from getenv may not
        // survive a setenv.
        if (const char* old = ::getenv("PATH")) {
            old_ = old;
        }
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~PathSetTo() {
        // A PATH that was not set is kept apart from one that was set but empty, and is removed
        // again instead of being set to nothing.
        if (old_) {
            ::setenv("PATH", old_->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }
    // A copy would put the old value back a second time, perhaps while another object still counts
    // on its own folder.
    PathSetTo(const PathSetTo&) = delete;
    PathSetTo& operator=(const PathSetTo&) = delete;

  private:
    std::optional<std::string> old_;
};

struct ToolsCase {
    // It also becomes part of the test's name, so it may hold only letters, digits and underscores
    // and must differ from the others.
    const char* name;
    Place place;
};

class FindToolsTest : public ::testing::TestWithParam<ToolsCase> {};

TEST_P(FindToolsTest, FindsTheProgramsWhereTheyMayBeTrusted) {
    const Place place = GetParam().place;
    test::TempDir data;
    test::TempDir bin;
    // PATH holds this one folder, so a lame installed on the machine cannot be found by chance.
    // Being declared after bin, this object is destroyed first, and PATH is restored before the
    // folder goes.
    const PathSetTo path(bin.Path());

    // These hold the paths the search must return. They stay empty for Nowhere, where nothing is
    // to be found.
    std::string lame;
    std::string soundstretch;
    if (place == Place::Path || place == Place::Both || place == Place::DataFolderNotExecutable ||
        Untrusted(place)) {
        lame = PutProgram(bin.Path(), "lame", true);
        soundstretch = PutProgram(bin.Path(), "soundstretch", true);
    }
    // For Both this overwrites the PATH copies set above, which is how the test states that the
    // data folder comes first.
    if (place == Place::DataFolder || place == Place::Both) {
        lame = PutProgram(data.File("Encoder"), "lame", true);
        soundstretch = PutProgram(data.File("soundstretch"), "soundstretch", true);
    }
    if (place == Place::DataFolderNotExecutable) {
        // The returned paths are dropped on purpose: these files must be passed over, so the
        // expected paths stay those on PATH.
        PutProgram(data.File("Encoder"), "lame", false);
        PutProgram(data.File("soundstretch"), "soundstretch", false);
    }
    // Declared outside the block below so that the targets of the links still exist when FindTools
    // runs. A dangling link would be refused for another reason.
    test::TempDir elsewhere;
    if (Untrusted(place)) {
        using std::filesystem::perms;
        for (const auto& [folderName, name] :
             {std::pair<std::string, std::string>{"Encoder", "lame"},
              {"soundstretch", "soundstretch"}}) {
            const std::string folder = data.File(folderName);
            const std::string program = folder + "/" + name;
            // The target is an executable file of the user's own, so being a link is the one thing
            // that sets it apart. The folder must be made here because PutProgram is given a
            // different one.
            if (place == Place::LinkedProgram) {
                std::filesystem::create_directories(folder);
                std::filesystem::create_symlink(PutProgram(elsewhere.Path(), name, true), program);
                continue;
            }
            // Each program starts out acceptable and then one thing about it or its folders is
            // changed, so a refusal can be traced to that change. The bits are added to the mode,
            // so the owner can still run the program.
            PutProgram(folder, name, true);
            switch (place) {
                case Place::GroupWritableToolFolder:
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
                    // Giving a file to another user needs root or the matching capability. Without
                    // it the assertion ends this case here.
                    ASSERT_EQ(::chown(program.c_str(), kStrangerId, kStrangerId), 0);
                    break;
                case Place::StrangersToolFolder:
                    // The program inside keeps its owner, so the folder's owner alone must be
                    // enough to refuse it.
                    ASSERT_EQ(::chown(folder.c_str(), kStrangerId, kStrangerId), 0);
                    break;
                case Place::OthersWritableDataFolder:
                    // This concerns the folder above both tool folders. The loop comes here twice,
                    // and the second time changes nothing.
                    std::filesystem::permissions(data.Path(),
                                                 perms::others_write | perms::others_exec,
                                                 std::filesystem::perm_options::add);
                    break;
                default:
                    break;
            }
        }
    }

    const ToolPaths found = FindTools(data.Path());
    EXPECT_EQ(found.lame, lame);
    EXPECT_EQ(found.soundstretch, soundstretch);
}

INSTANTIATE_TEST_SUITE_P(
    Places, FindToolsTest,
    ::testing::Values(ToolsCase{"Nowhere", Place::Nowhere},
                      ToolsCase{"DataFolder", Place::DataFolder},
                      ToolsCase{"DataFolderNotExecutable", Place::DataFolderNotExecutable},
                      ToolsCase{"Path", Place::Path},
                      ToolsCase{"DataFolderBeforePath", Place::Both},
                      ToolsCase{"GroupWritableEncoderFolder", Place::GroupWritableToolFolder},
                      ToolsCase{"EncoderFolderWritableByAll", Place::OthersWritableToolFolder},
                      ToolsCase{"GroupWritableProgram", Place::GroupWritableProgram},
                      ToolsCase{"AnotherUsersProgram", Place::StrangersProgram},
                      ToolsCase{"AnotherUsersEncoderFolder", Place::StrangersToolFolder},
                      ToolsCase{"DataFolderWritableByAll", Place::OthersWritableDataFolder},
                      ToolsCase{"LinkToAProgramElsewhere", Place::LinkedProgram}),
    [](const ::testing::TestParamInfo<ToolsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlan
