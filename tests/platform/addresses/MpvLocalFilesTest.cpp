// MpvMediaPlayer hands mpv only absolute paths of regular local files: an
// address, a text that looks like an option, a relative name, a folder or a
// FIFO is refused before it reaches mpv, and a local web server that the
// address names is never contacted.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <string>

#include <gtest/gtest.h>

#include "platform/MpvMediaPlayer.h"
#include "support/CoreApplication.h"
#include "support/TempDir.h"
#include "support/ToneAudio.h"

namespace vorlan {
namespace {

TEST(MpvLocalFiles, OnlyAbsolutePathsOfRegularFilesOpen) {
    test::EnsureCoreApplication();
    test::TempDir folder;
    const std::string lesson = folder.File("lesson.mp3");
    test::MakeToneMp3(lesson, {{440.0, 500}});
    const std::string fifo = folder.File("pipe.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QTcpServer web;
    ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
    const std::string address =
        "http://127.0.0.1:" + std::to_string(web.serverPort()) + "/lesson.mp3";

    MpvPlayerOptions options;
    options.audioDriver = "null";
    MpvMediaPlayer player(options);

    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {address, false},
        {"-v", false},
        {"--script=" + lesson, false},
        {"lesson.mp3", false},
        {"file://" + lesson, false},
        {fifo, false},
        {folder.Path(), false},
        {folder.File("missing.mp3"), false},
        {lesson, true},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(player.OpenFile(entry.path), entry.opens) << entry.path;
        player.Close();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(web.hasPendingConnections());
}

}  // namespace
}  // namespace vorlan
