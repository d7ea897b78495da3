// PauseLineScanner over the real libmpv: scans on threads of their own, the
// lines handed over on the thread that made the scanner, from its event loop.
#include "platform/PauseLineScanner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "platform/SoundDecoder.h"
#include "support/CoreApplication.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace vorlan {
namespace {

using Clock = std::chrono::steady_clock;

struct Handed {
    std::uint64_t search;
    std::vector<PauseLine> lines;
    std::thread::id thread;
};

class PauseLineScannerTest : public ::testing::Test {
  protected:
    PauseLineScannerTest() {
        test::EnsureCoreApplication();
        // Two lines of tone, at the rate the scan decodes at.
        test::MakeToneWav(TwoLines(), {{0, 600}, {440, 1500}, {0, 800}, {660, 2000}, {0, 500}},
                          kPauseScanRate);
    }

    std::string TwoLines() const { return folder.File("two.wav"); }

    // A long file, whose scan is still running a moment after it started.
    std::string LongFile() const {
        const std::string path = folder.File("long.wav");
        test::MakeToneWav(path, {{440, 600000}}, kPauseScanRate);
        return path;
    }

    // Runs the event loop until `count` results have come, or a minute has
    // passed.
    void AwaitHanded(std::size_t count) {
        const Clock::time_point limit = Clock::now() + std::chrono::minutes(1);
        while (handed.size() < count && Clock::now() < limit) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    test::TempDir folder;
    std::vector<Handed> handed;
    PauseLineScanner::Found Note() {
        return [this](std::uint64_t search, std::vector<PauseLine> lines) {
            handed.push_back({search, std::move(lines), std::this_thread::get_id()});
        };
    }
};

TEST_F(PauseLineScannerTest, LinesArriveOnTheOwnersThreadFromItsEventLoop) {
    PauseLineScanner scanner(Note());
    scanner.Start(7, TwoLines());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(handed.empty());  // nothing before the event loop runs
    AwaitHanded(1);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].search, 7u);
    EXPECT_EQ(handed[0].thread, std::this_thread::get_id());
    ASSERT_EQ(handed[0].lines.size(), 2u);
    EXPECT_EQ(handed[0].lines[0].soundStartMs, 600);
    EXPECT_EQ(handed[0].lines[1].soundStartMs, 2900);
}

TEST_F(PauseLineScannerTest, FileThatCannotBeScannedGivesNoLines) {
    PauseLineScanner scanner(Note());
    scanner.Start(3, folder.File("missing.mp3"));
    AwaitHanded(1);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].search, 3u);
    EXPECT_TRUE(handed[0].lines.empty());
}

// A scan started while another runs calls that one off: only the later
// one's lines arrive.
TEST_F(PauseLineScannerTest, LaterScanCallsOffTheOneBefore) {
    PauseLineScanner scanner(Note());
    scanner.Start(1, LongFile());
    scanner.Start(2, TwoLines());
    AwaitHanded(1);
    // What the first scan could still hand over has had time to come.
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].search, 2u);
    EXPECT_EQ(handed[0].lines.size(), 2u);
}

// A scanner that goes away with a scan running stops it and waits for it;
// nothing is handed over afterwards.
TEST_F(PauseLineScannerTest, GoingAwayCallsOffItsScans) {
    const std::string path = LongFile();
    {
        PauseLineScanner scanner(Note());
        scanner.Start(1, path);
        scanner.Start(2, path);
    }
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(handed.empty());
}

}  // namespace
}  // namespace vorlan
