#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/FileIO.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

using test::TempDir;

// Counts the direct entries of a folder, whether files, folders or links, without going into
// subfolders. Hidden names count too, so a stray temporary file raises the number whatever it is
// called.
std::size_t FilesIn(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

TEST(FileIOTest, WritesAndReplacesWholeFiles) {
    TempDir dir;
    const std::string path = dir.File("列表.ini");
    EXPECT_FALSE(ReadFileBytes(path).has_value());
    EXPECT_FALSE(FileExists(path));

    // The length is given because the text holds a NUL: built from the literal alone the string
    // would end after "a", and the test would no longer show that all 5 bytes survive.
    const std::string bytes("a\0b\r\n", 5);
    ASSERT_TRUE(WriteFileAtomic(path, bytes));
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_TRUE(FileExists(path));
    // A folder exists at this path, yet it does not count as a file.
    EXPECT_FALSE(FileExists(dir.Path()));

    ::chmod(path.c_str(), 0640);
    // The mode was just set to 0640, so the replacement has to carry over the old file's
    // permissions and not only its name.
    ASSERT_TRUE(WriteFileAtomic(path, "new"));
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    // Two writes to one path leave one entry, so neither left a temporary file beside it.
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

// A file written from pieces holds their bytes one after another, however
// many pieces there are (more than the system takes in one write) and
// whatever their sizes, empty ones included.
TEST(FileIOTest, WritesPiecesOneAfterAnother) {
    TempDir dir;
    const std::string path = dir.File("pieces.ini");
    // 3 MiB; the case that uses it twice comes to 6 MiB and 2 bytes, far more than its three
    // pieces suggest.
    const std::string large(3 << 20, 'x');
    std::vector<std::string> many;
    // 3000 pieces exceed the 1024 that Linux takes in one vectored write. Every seventh piece is
    // empty and the others differ in length, for example i = 15 gives "15=vv", so a piece lost,
    // repeated or out of order changes the joined text.
    for (int i = 0; i < 3000; ++i) {
        many.push_back(i % 7 == 0 ? std::string()
                                  : std::to_string(i) + "=" + std::string(i % 13, 'v'));
    }
    // All cases go to the same path in turn. The first, with no pieces at all, must still make an
    // empty file, and the second must do so from pieces that are all empty.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"", ""}, {"[a]\r\n", "", "k=1\r\n"}, {large, "\r\n", large}, many};
    for (const std::vector<std::string>& pieces : cases) {
        // The views only point into the strings of `pieces`, which stay alive and unchanged until
        // the write has returned.
        std::vector<std::string_view> views(pieces.begin(), pieces.end());
        std::string joined;
        for (const std::string& piece : pieces) {
            joined += piece;
        }
        ASSERT_TRUE(WriteFileAtomic(path, std::span<const std::string_view>(views)))
            << pieces.size() << " pieces";
        EXPECT_EQ(ReadFileBytes(path), joined) << pieces.size() << " pieces";
    }
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

// Paths where no file can be made, whoever runs the test.
TEST(FileIOTest, WriteWithoutAFolderFailsWithAReason) {
    TempDir dir;
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything else looks at it. The other tests rely on this as well.
    std::ofstream(dir.File("regular")) << "x";
    // The first path has a parent that does not exist, the second a parent that is a regular file.
    // Neither depends on permissions, which root would pass.
    for (const std::string& path : {dir.File("missing/a.lrc"), dir.File("regular/a.lrc")}) {
        std::string error;
        EXPECT_FALSE(WriteFileAtomic(path, "bytes", &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    // Still only "regular": the failed write did not make the folder "missing" either.
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
    EXPECT_EQ(ReadFileBytes(dir.File("regular")), "x");
}

// The folder is empty and so holds nothing that could itself stand in the way; the write must be
// refused because of what the path is.
TEST(FileIOTest, FailedReplaceOfAFolderLeavesNoTemporaryFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(dir.File("folder"), "bytes", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

// A write cut short (here by the file-size limit, which binds root too, as a
// full disk would) leaves the old file whole and no temporary file behind.
TEST(FileIOTest, WriteCutShortLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.File("lesson.lrc");
    const std::string old = "[00:01.00]old\r\n";
    ASSERT_TRUE(WriteFileAtomic(path, old));

    rlimit saved{};
    // The old limit is read first so that it can be put back; it belongs to the whole process and
    // would otherwise cut short the writes of later tests.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that the code under test can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the soft one can be
    // raised again without root.
    rlimit small = saved;
    // 64 bytes lie between the 15 bytes of the old text and the 4096 of the new one, so the write
    // can begin but cannot finish.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The result is kept and checked later, so that the limit and the handler are restored whether
    // the write succeeds or fails.
    const bool written = WriteFileAtomic(path, std::string(4096, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

// A file of `size` bytes that takes no room on the disk.
void MakeSparseFile(const std::string& path, std::uintmax_t size) {
    // The braces matter: with parentheses this line would declare a stream named `path` and make
    // no file. The file has to exist before it can be resized.
    std::ofstream{path};
    std::filesystem::resize_file(path, size);
}

// Reads of everything that may stand where a file is expected: only a regular
// file within the cap is read; the rest fail at once with a reason, and
// "missing" only when nothing is there at all.
TEST(FileIOTest, ReadsOnlyRegularFilesWithinTheCap) {
    constexpr std::size_t kCap = 1u << 20;
    // `read` says that bytes must come back, `missing` that the result must report nothing there.
    // Both are false for something that exists but must be refused.
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
        bool read;
        bool missing;
    } cases[] = {
        {"regular file", [](const std::string& p) { std::ofstream(p) << "abc"; }, true, false},
        {"empty file", [](const std::string& p) { std::ofstream{p}; }, true, false},
        {"file of exactly the cap", [](const std::string& p) { MakeSparseFile(p, kCap); }, true,
         false},
        {"missing", [](const std::string&) {}, false, true},
        {"link to a missing file",
         [](const std::string& p) { std::filesystem::create_symlink("nowhere", p); }, false, true},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, false,
         false},
        {"fifo without a writer",
         [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false, false},
        {"link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }, false,
         false},
        {"sparse 100 MB file", [](const std::string& p) { MakeSparseFile(p, 100u << 20); }, false,
         false},
        {"one byte over the cap", [](const std::string& p) { MakeSparseFile(p, kCap + 1); }, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for every case, so that "file" is only what this case's `make` puts
        // there.
        TempDir dir;
        const std::string path = dir.File("file");
        c.make(path);
        // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so a
        // read that did not check the kind of file would hang here rather than fail.
        const FileReadResult result = ReadRegularFile(path, kCap);
        EXPECT_EQ(result.bytes.has_value(), c.read);
        EXPECT_EQ(result.missing, c.missing);
        // A reason is given exactly when no bytes are: an empty file is a success with empty bytes
        // and no error.
        EXPECT_EQ(result.error.empty(), c.read) << result.error;
        EXPECT_EQ(ReadFileBytes(path, kCap).has_value(), c.read);
    }
}

TEST(FileIOTest, ReadOfAFileOverTheCapNamesTheCap) {
    TempDir dir;
    const std::string path = dir.File("big");
    std::ofstream(path) << std::string(3000, 'x');
    // The reason gives the cap, not the file's 3000 bytes: 2048 is written as 2 KB, while 100,
    // less than one KB, is written in bytes.
    EXPECT_EQ(ReadRegularFile(path, 2048).error, "文件太大（超过2 KB）");
    EXPECT_EQ(ReadRegularFile(path, 100).error, "文件太大（超过100 字节）");
    EXPECT_EQ(ReadRegularFile(path, 2u << 20).bytes, std::string(3000, 'x'));
}

// Files of many megabytes, read into room given in huge pages, come back
// byte for byte, up to a cap that they reach exactly.
TEST(FileIOTest, ReadsLargeFilesWhole) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    constexpr std::size_t kCap = 8 * kMiB;
    // Sizes just below and exactly at 4 MiB, one that is no round number, and one equal to the
    // cap, so that an error at the end of a buffer shows.
    for (const std::size_t size : {4 * kMiB - 1, 4 * kMiB, 6 * kMiB + 3, kCap}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const std::string path = dir.File("large");
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The pattern repeats only every 251 bytes, a prime that divides no power of two, so a
            // block of such a size that is shifted, repeated or swapped does not compare equal.
            bytes[i] = static_cast<char>(i * 131 % 251);
        }
        std::ofstream(path, std::ios::binary) << bytes;
        EXPECT_EQ(ReadRegularFile(path, kCap).bytes, bytes);
        // With a cap one byte too small there are no bytes at all, rather than the file cut off at
        // the cap.
        EXPECT_FALSE(ReadRegularFile(path, size - 1).bytes.has_value());
    }
}

// Root reads whatever the permissions say, so this holds only for others.
TEST(FileIOTest, UnreadableFileFailsWithAReason) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads files without read permission";
    }
    TempDir dir;
    const std::string path = dir.File("secret");
    std::ofstream(path) << "x";
    ::chmod(path.c_str(), 0);
    const FileReadResult result = ReadRegularFile(path);
    EXPECT_FALSE(result.bytes);
    // The file is there but cannot be opened, which must not be mistaken for a missing one.
    EXPECT_FALSE(result.missing);
    EXPECT_EQ(result.error, "没有权限");
}

// Gives the names of the direct entries as a set, since a directory is listed in no fixed order.
// Comparing sets also catches one name exchanged for another, which the count of FilesIn would
// not.
std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A file reached through symbolic links is replaced where it really is; the
// links stay links and still lead to it, and no temporary file is left in
// either folder.
TEST(FileIOTest, WriteThroughALinkUpdatesTheTargetAndKeepsTheLink) {
    const struct {
        const char* name;
        // Makes "data/list.ini" lead to a file; returns that file's path.
        std::function<std::string(const TempDir& dir)> make;
    } cases[] = {
        {"relative link",
         [](const TempDir& dir) {
             // A relative target is taken from the folder that holds the link, here "data", not
             // from the working directory, so the write has to resolve it the same way.
             std::filesystem::create_symlink("../real/list.ini", dir.File("data/list.ini"));
             return dir.File("real/list.ini");
         }},
        {"absolute link",
         [](const TempDir& dir) {
             std::filesystem::create_symlink(dir.File("real/list.ini"), dir.File("data/list.ini"));
             return dir.File("real/list.ini");
         }},
        {"chain of two links",
         [](const TempDir& dir) {
             // The first link is relative and the second absolute, so data/list.ini leads to
             // real/middle.ini and from there to real/list.ini. Both must be followed.
             std::filesystem::create_symlink("../real/middle.ini", dir.File("data/list.ini"));
             std::filesystem::create_symlink(dir.File("real/list.ini"),
                                             dir.File("real/middle.ini"));
             return dir.File("real/list.ini");
         }},
        {"link to a file not yet made",
         [](const TempDir& dir) {
             std::filesystem::create_symlink("../real/list.ini", dir.File("data/list.ini"));
             // Every case starts with the target in place; removing it leaves the link dangling,
             // and the write has to make the file at its far end.
             std::filesystem::remove(dir.File("real/list.ini"));
             return dir.File("real/list.ini");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directory(dir.File("data"));
        std::filesystem::create_directory(dir.File("real"));
        std::ofstream(dir.File("real/list.ini")) << "old";
        const std::string target = c.make(dir);
        const std::string link = dir.File("data/list.ini");
        // Taken after the links are laid and before the write, so that whatever the write adds to
        // either folder shows as a difference.
        const std::set<std::string> dataNames = NamesIn(dir.File("data"));
        const std::set<std::string> realNames = [&] {
            std::set<std::string> names = NamesIn(dir.File("real"));
            // Needed for the link to a file not yet made, where the write adds this name. In the
            // other cases it is already in the set and the insertion changes nothing.
            names.insert("list.ini");
            return names;
        }();

        std::string error;
        ASSERT_TRUE(WriteFileAtomic(link, "new", &error)) << error;

        EXPECT_TRUE(std::filesystem::is_symlink(link));
        // The target must be a regular entry of its own; is_symlink looks at the entry itself and
        // does not follow it.
        EXPECT_FALSE(std::filesystem::is_symlink(target));
        EXPECT_EQ(ReadFileBytes(target), "new");
        EXPECT_EQ(ReadFileBytes(link), "new");
        EXPECT_EQ(NamesIn(dir.File("data")), dataNames);
        EXPECT_EQ(NamesIn(dir.File("real")), realNames);
    }
}

// Links are followed only where nobody but the learner (or root) can have
// laid them or can swap them: the link is the learner's, in a folder nobody
// else can write, or a sticky one. Otherwise nothing is written and the
// reason names the link.
TEST(FileIOTest, FollowsOnlyLinksNobodyElseCanHaveLaidOrSwapped) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a link to another account needs root";
    }
    // chown takes bare numbers, so no account or group with these ids has to exist on the machine.
    constexpr uid_t kOther = 47002;
    constexpr gid_t kSharedGroup = 47010;
    const struct {
        const char* name;
        uid_t linkOwner;
        uid_t folderOwner;
        gid_t folderGroup;
        // In octal, with the special bits in front: 01777 is sticky, where a user may remove or
        // rename only entries they own unless the folder is theirs, and 02775 lets the group write
        // without that protection.
        mode_t folderMode;
        bool followed;
    } cases[] = {
        {"own link in a private folder", 0, 0, 0, 0700, true},
        {"own link in a folder others may only read", 0, 0, 0, 0755, true},
        {"own link in a sticky folder everybody writes", 0, 0, 0, 01777, true},
        {"own link in a folder of a shared group", 0, 0, kSharedGroup, 02775, false},
        {"own link in a folder everybody writes", 0, 0, 0, 0777, false},
        {"own link in a folder of another account", 0, kOther, 0, 0755, false},
        {"another account's link in a private folder", kOther, 0, 0, 0700, false},
        {"another account's link in a sticky folder", kOther, 0, 0, 01777, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.File("lessons");
        std::filesystem::create_directory(folder);
        std::filesystem::create_directory(dir.File("real"));
        const std::string target = dir.File("real/lesson.lrc");
        std::ofstream(target) << "old";
        const std::string link = folder + "/lesson.lrc";
        std::filesystem::create_symlink(target, link);
        // lchown changes the owner of the link itself; chown would follow it and give away the
        // target instead.
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderGroup), 0);
        // Set with chmod, which the process's umask does not reduce, so that the group and world
        // write bits in the table really take effect.
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

        std::string error;
        EXPECT_EQ(WriteFileAtomic(link, "new", &error), c.followed) << error;
        EXPECT_EQ(ReadFileBytes(target), c.followed ? "new" : "old");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        // ResolveTrustedPath has to come to the same decision as the write for the same link.
        EXPECT_EQ(ResolveTrustedPath(link).has_value(), c.followed);
        if (!c.followed) {
            EXPECT_NE(error.find("“lesson.lrc”"), std::string::npos) << error;
            // A refused write leaves nothing beside the link, not even a temporary file.
            EXPECT_EQ(NamesIn(folder), std::set<std::string>{"lesson.lrc"});
        }
    }
}

// Only a regular file, or nothing, is replaced: a FIFO, a device or a folder
// at the path (or at the end of the learner's own link) refuses the write
// and stays what it was.
TEST(FileIOTest, ReplacesNothingButARegularFile) {
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
        // Run after the refused write. For the device link it looks at /dev/zero itself, since
        // that is what a write through the link would have hit.
        std::function<bool(const std::string& path)> stillThere;
    } cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const std::string& p) { return std::filesystem::is_fifo(p); }},
        {"link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         [](const std::string&) { return std::filesystem::is_character_file("/dev/zero"); }},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         [](const std::string& p) { return std::filesystem::is_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("lesson.lrc");
        c.make(path);
        std::string error;
        EXPECT_FALSE(WriteFileAtomic(path, "new", &error));
        EXPECT_NE(error.find("不是普通文件"), std::string::npos) << error;
        EXPECT_TRUE(c.stillThere(path));
        EXPECT_EQ(FilesIn(dir.Path()), 1u);
    }
}

// A write that insists on the file read replaces it only while it is that
// very file, unchanged; the identity it hands back lets the next write go on.
TEST(FileIOTest, AnExpectedFileIsReplacedOnlyWhileItIsTheFileRead) {
    // In the third case the new file holds the same three bytes, "old", so comparing contents
    // could not tell it from the file that was read; its identity has to.
    const struct {
        const char* name;
        std::function<void(const TempDir& dir)> change;  // nothing when null
        bool written;
    } cases[] = {
        {"unchanged", nullptr, true},
        {"rewritten in place", [](const TempDir& d) { std::ofstream(d.File("f")) << "longer"; },
         false},
        {"replaced by another file of the same bytes",
         [](const TempDir& d) {
             std::ofstream(d.File("g")) << "old";
             std::filesystem::rename(d.File("g"), d.File("f"));
         },
         false},
        {"removed", [](const TempDir& d) { std::filesystem::remove(d.File("f")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::ofstream(dir.File("f")) << "old";
        const FileReadResult read = ReadRegularFile(dir.File("f"));
        ASSERT_TRUE(read.bytes);
        if (c.change) {
            c.change(dir);
        }
        // Read after the change, so it holds what the other party left: "longer", "old", or no
        // value when the file was removed. A refused write must leave just that, and so must not
        // bring a removed file back.
        const std::optional<std::string> before = ReadFileBytes(dir.File("f"));
        FileIdentity identity = read.identity;
        WriteOptions options;
        // The same variable is the identity demanded and the place for the new one. After a
        // successful write it describes the file just written, so these options can be used again
        // as they are.
        options.expected = &identity;
        options.changedReason = "改过了";
        options.written = &identity;
        std::string error;
        EXPECT_EQ(WriteFileAtomic(dir.File("f"), "new", &error, options), c.written);
        if (!c.written) {
            EXPECT_EQ(error, "改过了");
            EXPECT_EQ(ReadFileBytes(dir.File("f")), before);
            continue;
        }
        EXPECT_EQ(identity, IdentityOf(dir.File("f")));
        // This works only because the first write updated `identity`; the identity from the
        // original read would no longer match, and the write would be refused.
        EXPECT_TRUE(WriteFileAtomic(dir.File("f"), "newer", &error, options)) << error;
        EXPECT_EQ(ReadFileBytes(dir.File("f")), "newer");
    }
}

// Both writes use the same options, asking for 0600. The existing file has 0640 and must keep it,
// so the option counts only where there is no file yet.
TEST(FileIOTest, NewFilesTakeTheModeAskedAndReplacedOnesKeepTheirs) {
    TempDir dir;
    WriteOptions options;
    options.newFileMode = 0600;
    ASSERT_TRUE(WriteFileAtomic(dir.File("new"), "x", nullptr, options));
    std::ofstream(dir.File("kept")) << "x";
    ASSERT_EQ(::chmod(dir.File("kept").c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomic(dir.File("kept"), "y", nullptr, options));

    // The word `struct` is needed because a function named stat hides the type.
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("new").c_str(), &st), 0);
    // st_mode also holds the kind of file; the mask leaves the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(dir.File("kept").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A write that must make a new file makes nothing through a link that leads
// nowhere yet, and replaces nothing that appeared meanwhile.
TEST(FileIOTest, AWriteOfANewFileNeitherFollowsADanglingLinkNorReplaces) {
    TempDir dir;
    std::filesystem::create_symlink("made/here.desktop", dir.File("dangling.lrc"));
    // The folder the link leads into exists, so the target could be made; only the option keeps
    // the write from doing so.
    std::filesystem::create_directory(dir.File("made"));
    std::ofstream(dir.File("present.lrc")) << "mine";
    WriteOptions options;
    options.throughDanglingLink = false;
    options.expectMissing = true;
    options.changedReason = "已经有了";

    std::string error;
    EXPECT_FALSE(WriteFileAtomic(dir.File("dangling.lrc"), "x", &error, options));
    // The dangling link has a reason of its own; `changedReason` is used only where a file was
    // found in place.
    EXPECT_EQ(error, "“dangling.lrc”是指向不存在的文件的符号链接");
    EXPECT_FALSE(std::filesystem::exists(dir.File("made/here.desktop")));
    EXPECT_FALSE(WriteFileAtomic(dir.File("present.lrc"), "x", &error, options));
    EXPECT_EQ(error, "已经有了");
    EXPECT_EQ(ReadFileBytes(dir.File("present.lrc")), "mine");
    // The same options let a write through when the path really is free.
    EXPECT_TRUE(WriteFileAtomic(dir.File("fresh.lrc"), "x", &error, options)) << error;
}

// Only regular files named "NAME.vorlan-tmp-" and six letters or digits are
// an interrupted write's leftovers.
TEST(FileIOTest, RemovesOnlyStaleTemporaryFiles) {
    TempDir dir;
    const std::vector<std::string> stale = {"x.vorlan-tmp-Ab3dE9",
                                            "Vorlan播放列表.ini.vorlan-tmp-000000",
                                            "字体设置.ini.vorlan-tmp-zzzzzz"};
    // Near misses of the pattern: nothing after the hyphen, an ending added, five characters,
    // seven, a hyphen among the six, and no name in front. The last three are ordinary files and
    // backups.
    const std::vector<std::string> kept = {
        "x.vorlan-tmp-",        "x.vorlan-tmp-Ab3dE9.txt",   "x.vorlan-tmp-Ab3dE",
        "x.vorlan-tmp-Ab3dE9a", "x.vorlan-tmp-Ab-dE9",       ".vorlan-tmp-Ab3dE9",
        "Vorlan播放列表.ini",   "Vorlan播放列表.ini.backup", "Vorlan播放列表.ini.bak"};
    for (const std::string& name : stale) {
        std::ofstream(dir.File(name)) << "half";
    }
    for (const std::string& name : kept) {
        std::ofstream(dir.File(name)) << "keep";
    }
    // The name matches but the entry is a folder, so both it and the file inside must stay.
    std::filesystem::create_directory(dir.File("folder.vorlan-tmp-Ab3dE9"));
    std::ofstream(dir.File("folder.vorlan-tmp-Ab3dE9/inside")) << "keep";
    // The link's name matches and it leads to a regular file, but the entry itself is a link and
    // so must stay.
    std::filesystem::create_symlink("x.vorlan-tmp-Ab3dE9.txt", dir.File("link.vorlan-tmp-Ab3dE9"));
    std::filesystem::create_directory(dir.File("sub"));
    std::ofstream(dir.File("sub/y.vorlan-tmp-Ab3dE9")) << "not this folder";

    // The count covers only files removed directly in this folder, here the three stale ones; the
    // matching name in "sub" is neither counted nor touched.
    EXPECT_EQ(RemoveStaleTempFiles(dir.Path()), static_cast<int>(stale.size()));

    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({"folder.vorlan-tmp-Ab3dE9", "link.vorlan-tmp-Ab3dE9", "sub"});
    EXPECT_EQ(NamesIn(dir.Path()), expected);
    EXPECT_TRUE(std::filesystem::exists(dir.File("folder.vorlan-tmp-Ab3dE9/inside")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("sub/y.vorlan-tmp-Ab3dE9")));
    for (const std::string& name : kept) {
        EXPECT_EQ(ReadFileBytes(dir.File(name)), "keep") << name;
    }
    // A folder that does not exist counts as nothing to remove.
    EXPECT_EQ(RemoveStaleTempFiles(dir.File("missing")), 0);
}

TEST(FileIOTest, TellsWhetherAFolderCanBeWritten) {
    TempDir dir;
    std::ofstream(dir.File("file")) << "x";
    std::string error;
    EXPECT_TRUE(CheckFolderWritable(dir.Path(), &error)) << error;
    // The check leaves no trace: the folder holds only what it held before.
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"file"});

    const struct {
        std::string folder;
        const char* reason;
    } cases[] = {
        {dir.File("missing"), "文件或文件夹不存在"},
        {dir.File("file"), "路径中有一部分不是文件夹"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Cleared so that the reason of the previous case cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(CheckFolderWritable(c.folder, &error));
        EXPECT_EQ(error, c.reason);
    }
}

}  // namespace
}  // namespace vorlan
