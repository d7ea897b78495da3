// One instance per data folder, however the folder is named: a link to it,
// a link to a folder above it or a path with "." in it all lead to the same
// lock and channel, so that two players never share one playlist. Another
// folder has a lock of its own.
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/CoreApplication.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

TEST(SingleInstance, EveryNameOfOneDataFolderMeetsOneLock) {
    test::EnsureCoreApplication();
    test::TempDir dir;
    const std::string real = dir.File("real/data");
    std::filesystem::create_directories(real);
    ASSERT_EQ(::symlink(real.c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("real").c_str(), dir.File("above").c_str()), 0);
    ASSERT_EQ(::symlink("link", dir.File("relative-link").c_str()), 0);

    SingleInstance first(real);
    ASSERT_EQ(first.Claim({}).outcome, SingleInstance::Outcome::Instance);
    for (const std::string& name :
         {dir.File("link"), dir.File("above/data"), dir.File("relative-link"), real + "/."}) {
        EXPECT_EQ(SingleInstance::ChannelName(name).toStdString(),
                  SingleInstance::ChannelName(real).toStdString());
        EXPECT_TRUE(std::filesystem::equivalent(SingleInstance::LockPath(name),
                                                SingleInstance::LockPath(real)))
            << name;
        SingleInstance second(name);
        EXPECT_EQ(second.Claim({}).outcome, SingleInstance::Outcome::HandedOver) << name;
    }

    const std::string other = dir.File("real/other");
    std::filesystem::create_directories(other);
    EXPECT_NE(SingleInstance::ChannelName(other).toStdString(),
              SingleInstance::ChannelName(real).toStdString());
    SingleInstance separate(other);
    EXPECT_EQ(separate.Claim({}).outcome, SingleInstance::Outcome::Instance);
}

}  // namespace
}  // namespace vorlan
