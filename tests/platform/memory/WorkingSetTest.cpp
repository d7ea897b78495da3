// What letting go of the font pages lets go of: the pages of font files
// mapped read-only, which come back with the same bytes, and nothing else.
#include "platform/WorkingSet.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace vorlan {
namespace {

constexpr std::size_t kMappedBytes = std::size_t{1} << 20;

// The resident kB of the mapping that starts at `start`, from smaps; -1 when
// it is not found.
long ResidentKb(const void* start) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inMapping = false;
    while (std::getline(smaps, line)) {
        unsigned long from = 0;
        unsigned long to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(' ') < 40) {
            inMapping = from == reinterpret_cast<unsigned long>(start);
        } else if (inMapping && line.rfind("Rss:", 0) == 0) {
            return std::atol(line.c_str() + 4);
        }
    }
    return -1;
}

struct MappingCase {
    const char* name;
    const char* file;  // the mapped file's name
    bool written;      // mapped writable, and a byte changed in memory
    bool letGo;        // its pages are let go of
};

class WorkingSetTest : public testing::TestWithParam<MappingCase> {};

TEST_P(WorkingSetTest, LetsGoOfReadOnlyFontPagesOnly) {
    const MappingCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir.File(c.file);
    std::string bytes(kMappedBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 % 251);
    }
    std::ofstream(path, std::ios::binary) << bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const int protection = c.written ? PROT_READ | PROT_WRITE : PROT_READ;
    auto* mapped =
        static_cast<char*>(::mmap(nullptr, kMappedBytes, protection, MAP_PRIVATE, fd, 0));
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    std::string expected = bytes;
    if (c.written) {
        mapped[4096] = 'w';
        expected[4096] = 'w';
    }
    for (std::size_t i = 0; i < kMappedBytes; i += 4096) {
        [[maybe_unused]] const volatile char touched = mapped[i];
    }
    ASSERT_EQ(ResidentKb(mapped), static_cast<long>(kMappedBytes / 1024));

    LetGoOfFontPages();

    if (c.letGo) {
        EXPECT_EQ(ResidentKb(mapped), 0);
    } else {
        EXPECT_EQ(ResidentKb(mapped), static_cast<long>(kMappedBytes / 1024));
    }
    EXPECT_EQ(std::string(mapped, kMappedBytes), expected);
    ::munmap(mapped, kMappedBytes);
}

INSTANTIATE_TEST_SUITE_P(Mappings, WorkingSetTest,
                         testing::Values(MappingCase{"TrueType", "a.ttf", false, true},
                                         MappingCase{"Collection", "wqy.ttc", false, true},
                                         MappingCase{"UpperCase", "B.OTF", false, true},
                                         MappingCase{"NoFont", "notes.bin", false, false},
                                         MappingCase{"OnlyTheWord", "ttf", false, false},
                                         MappingCase{"FontWritten", "w.ttf", true, false}),
                         [](const testing::TestParamInfo<MappingCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vorlan
