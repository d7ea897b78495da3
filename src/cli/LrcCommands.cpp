// vorlan-cli lrc, lines and correct: the subtitle rows the player would show
// for a subtitle file or, found from its pauses, for a lesson without one, and
// one time correction applied to a subtitle file, for checking files without
// the window.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "core/Player.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "core/subtitles/LrcReader.h"
#include "core/subtitles/PauseLines.h"
#include "core/subtitles/SubtitleFile.h"
#include "core/subtitles/TimeCorrection.h"
#include "core/text/Text.h"
#include "platform/SoundDecoder.h"

namespace vorlan::cli {

namespace {

constexpr std::string_view kSaveFailedTip = "保存失败：";
constexpr const char* kLinesUsage =
    "usage: vorlan-cli lines FILE [--threshold-db N] [--min-pause-ms N]";
// The range of the lines' own choices: a threshold above digital silence, and a
// pause of one level frame to a minute.
constexpr std::int64_t kLowestThresholdDb = -99;
constexpr std::int64_t kLongestPauseMs = 60000;

// The window's services as the command line has them: tips are kept for the
// caller to report, waits and folders do nothing.
class CommandLineHost : public PlayerHost {
  public:
    std::string lastTip;
    void ShowBalloonTip(std::string_view text, Control, int, int) override { lastTip = text; }
    void PumpDelay(int) override {}
    void ProcessEvents() override {}
    void OpenFolder(const std::string&) override {}
    LocalDateTime Now() override { return {}; }
};

class NoLyricsDisplay : public LyricsDisplay {
  public:
    void SetLine(std::string_view, int) override {}
    void Show() override {}
    void Hide() override {}
    void ApplyFont(const std::string&, int, bool, bool, bool) override {}
};

void Fail(const std::string& message) {
    std::fprintf(stderr, "vorlan-cli: %s\n", message.c_str());
}

// A cell on one output line: backslash, CR, LF and tab written as \\ \r \n \t.
void AppendEscaped(std::string& out, std::string_view cell) {
    for (const char c : cell) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
}

// One line per row: start, time text, line number and text, tab-separated.
void PrintRows(const std::vector<SubtitleRow>& rows) {
    std::string out;
    for (const SubtitleRow& row : rows) {
        AppendEscaped(out, row.startMs);
        out += '\t';
        AppendEscaped(out, row.timeText);
        out += '\t';
        AppendEscaped(out, row.lineNo);
        out += '\t';
        AppendEscaped(out, row.text);
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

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

int RunLines(const std::vector<std::string>& args) {
    std::optional<std::string> path;
    PauseChoices choices;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--threshold-db" || arg == "--min-pause-ms") {
            const bool threshold = arg == "--threshold-db";
            const std::optional<std::int64_t> number =
                i + 1 < args.size() ? ParseInteger(args[i + 1], threshold) : std::nullopt;
            if (!number || (threshold ? *number < kLowestThresholdDb || *number > 0
                                      : *number < kLevelFrameMs || *number > kLongestPauseMs)) {
                Fail(threshold ? "--threshold-db needs a level from -99 to 0 dB"
                               : "--min-pause-ms needs a length from 10 to 60000 ms");
                return 1;
            }
            if (threshold) {
                choices.thresholdDb = static_cast<float>(*number);
            } else {
                choices.minPauseMs = static_cast<int>(*number);
            }
            ++i;
        } else if (!path && !arg.starts_with("--")) {
            path = arg;
        } else {
            Fail(kLinesUsage);
            return 1;
        }
    }
    if (!path) {
        Fail(kLinesUsage);
        return 1;
    }
    std::string error;
    const std::optional<std::vector<PauseLine>> lines = ScanPauseLines(*path, &error, {}, choices);
    if (!lines) {
        Fail("cannot decode " + *path + ": " + error);
        return 1;
    }
    PrintRows(PauseLineRows(*lines));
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
