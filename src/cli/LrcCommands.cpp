// vorlan-cli lrc and correct: the subtitle rows the player would show for a
// subtitle file, and one time correction applied to a subtitle file, for
// checking files without the window.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "core/player/Player.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "core/subtitles/LrcReader.h"
#include "core/subtitles/SubtitleFile.h"
#include "core/subtitles/TimeCorrection.h"
#include "core/text/Text.h"

namespace vorlan::cli {

namespace {

constexpr std::string_view kSaveFailedTip = "保存失败：";
// The window's services as the command line has them: tips are kept for the
// caller to report, a later step runs at once and folders do nothing.
class CommandLineHost : public PlayerHost {
  public:
    std::string lastTip;
    void ShowTip(Tip, std::string_view text) override { lastTip = text; }
    void RunLater(int, std::function<void()> then) override { then(); }
    void OpenFolder(const std::string&) override {}
    LocalDateTime Now() override { return {}; }
};

class NoLyricsDisplay : public LyricsDisplay {
  public:
    void SetLines(const LyricsLines&) override {}
    void Show() override {}
    void Hide() override {}
    void ApplyFont(const std::string&, int, bool, bool, bool) override {}
};

// The subtitle file at `path`, or nothing (and the failure reported) when it
// is no readable regular file.
std::optional<SubtitleFileText> ReadChecked(const std::string& path) {
    SubtitleFileText file = ReadSubtitleFile(path);
    if (!file.readable) {
        Fail("cannot read " + path);
        return std::nullopt;
    }
    return file;
}

}  // namespace

int RunLrc(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        Fail("usage: vorlan-cli lrc FILE");
        return 1;
    }
    const std::optional<SubtitleFileText> file = ReadChecked(args[0]);
    if (!file) {
        return 1;
    }
    PrintRows(ReadLrcRows(file->text));
    return 0;
}

int RunCorrect(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        Fail("usage: vorlan-cli correct FILE OFFSET");
        return 1;
    }
    const std::string& path = args[0];
    const std::string& offset = args[1];
    if (!TimeOffsetSecondsOf(offset)) {
        std::string items;
        for (const TimeOffsetItem& item : kTimeOffsetItems) {
            items += " ";
            items += item.text;
        }
        Fail("OFFSET must be one of" + items + ", not \"" + offset + "\"");
        return 1;
    }
    if (!ReadChecked(path)) {
        return 1;
    }

    // The file as a track's subtitle file: no audio path to pair, so the
    // subtitle path given is the one read.
    VirtualMediaPlayer media;
    CommandLineHost host;
    NoLyricsDisplay lyrics;
    Player player({media, media, host, lyrics, {}});
    player.LoadSubtitleFile(path);
    player.ChooseTimeOffset(offset);
    host.lastTip.clear();
    player.ApplyTimeCorrection();
    if (host.lastTip.starts_with(kSaveFailedTip)) {
        Fail("cannot save " + path + ": " + host.lastTip.substr(kSaveFailedTip.size()));
        return 1;
    }
    PrintRows(player.Table().Rows());
    return 0;
}

}  // namespace vorlan::cli
