#include "core/Player.h"

#include "core/media/Volume.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

struct ModeHelp {
    const char* mode;
    const char* help;
};

// The order in which a chosen mode is matched, with its help text.
constexpr ModeHelp kModeHelp[] = {
    {"静音跟读(全部)",
     "首先选择复读次数，比如设置次数为‘3’,\r\n\r\n第1遍为有声复读，另外2遍为静音跟读！"},
    {"中文读一次(奇数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n显示奇数行为中文，只复读一次；\r\n\r\n偶数行为英文，复"
     "读设定的次数！"},
    {"中文读一次(偶数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n显示偶数行为中文，只复读一次；\r\n\r\n奇数行为英文，复"
     "读设定的次数！"},
    {"默认", "设置多少次复读多少次！"},
    {"静音跟读(偶数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n偶数行才有静音跟读，第1遍为有声，\r\n\r\n后面次数为静音"
     "；奇数行只复读1次！"},
    {"静音跟读(奇数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n奇数行才有静音跟读，第1遍为有声，\r\n\r\n后面次数为静音"
     "；偶数行只复读1次！"},
    {"静音(奇数行)1",
     "此功能适合中英文素材朗读使用！\r\n\r\n奇数行静音，不朗读，\r\n\r\n静音次数可以有选择！"},
    {"静音(偶数行)1",
     "此功能适合中英文素材朗读使用！\r\n\r\n偶数行静音，不朗读，\r\n\r\n静音次数可以有选择！"},
    {"静音(奇数行)2",
     "此功能适合中英文素材朗读使用！\r\n\r\n奇数行静音，偶数行朗读，\r\n\r\n奇偶数行的复读次数一样"
     "！"},
    {"静音(偶数行)2",
     "此功能适合中英文素材朗读使用！\r\n\r\n偶数行静音，奇数行朗读，\r\n\r\n奇偶数行的复读次数一样"
     "！"},
};

}  // namespace

Player::Player(PlayerContext context)
    : media_(context.media),
      audio_(context.audio),
      host_(context.host),
      lyrics_(context.lyrics),
      dataDir_(std::move(context.dataDir)),
      tools_(context.tools) {}

std::string Player::PlaylistFilePath() const {
    return dataDir_ + "/Vorlan播放列表.ini";
}

std::string Player::NotebookFolder() const {
    return dataDir_ + "/记错本";
}

void Player::ApplyVolume() {
    const std::uint32_t value = DeviceVolumeValue(state_.volumePercent, state_.volumePercent);
    if (volumeRequest_ != static_cast<std::int64_t>(value)) {
        volumeRequest_ = value;
        engineActed_ = true;
    }
    audio_.SetWaveVolume(value);
}

void Player::MuteOutput() {
    if (volumeRequest_ != kMutedRequest) {
        volumeRequest_ = kMutedRequest;
        engineActed_ = true;
    }
    audio_.MuteOutput();
}

void Player::SetVolumeSlider(int percent) {
    state_.volumePercent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    ApplyVolume();
}

void Player::ChooseRepeatMode(const std::string& text) {
    state_.repeatModeText = text;
    Changed(kControlsChanged);
    for (const ModeHelp& entry : kModeHelp) {
        if (text == entry.mode) {
            if (text != "静音跟读(全部)") {
                ApplyVolume();
            }
            host_.ShowBalloonTip(entry.help, Control::RepeatCountBox, 15, 32);
        }
    }
}

void Player::ChooseRepeatCount(const std::string& text) {
    state_.repeatCountText = text;
    Changed(kControlsChanged);
    ApplyVolume();
}

void Player::ChooseTimeOffset(const std::string& text) {
    state_.timeOffsetText = text;
    Changed(kControlsChanged);
    ShowTimeCorrectionTip();
}

void Player::ChooseSpeed(const std::string& text) {
    state_.speedText = text;
    Changed(kControlsChanged);
}

void Player::SetSpeedCheck(bool checked) {
    state_.speedChecked = checked;
    Changed(kControlsChanged);
    if (checked) {
        host_.ShowBalloonTip("请选择变速数值！", Control::SpeedBox, 35, 32);
    }
}

void Player::SetSingleLineCheck(bool checked) {
    state_.singleLineChecked = checked;
    Changed(kControlsChanged);
    if (checked) {
        lyrics_.Show();
    } else {
        lyrics_.Hide();
    }
}

void Player::ChooseLyricsFontName(const std::string& text) {
    state_.lyricsFontNameText = text;
    Changed(kControlsChanged);
    ApplyLyricsFont();
}

void Player::ChooseLyricsFontSize(const std::string& text) {
    state_.lyricsFontSizeText = text;
    Changed(kControlsChanged);
    ApplyLyricsFont();
}

void Player::ApplyLyricsFont() {
    const int size = static_cast<int>(TruncateToInt(TextToNumber(state_.lyricsFontSizeText)));
    lyrics_.ApplyFont(state_.lyricsFontNameText, size, kLyricsBold, kLyricsItalic,
                      kLyricsUnderline);
}

void Player::OnCurrentRowChanged(int row) {
    table_.SetCurrentRow(row);
    SetIntegerText(state_.lineCountText, table_.RowCount());
    state_.currentLineNoText = table_.Cell(table_.CurrentRow(), 2);
}

void Player::SetPlaybackTimer(int period) {
    if (state_.playbackTimerPeriod != period) {
        state_.playbackTimerPeriod = period;
        Changed(kTimerChanged);
    }
}

void Player::SetPauseButtons(bool paused) {
    state_.pauseEnabled = !paused;
    state_.resumeEnabled = paused;
    if (!paused) {
        stopped_ = false;
    }
    Changed(kButtonsChanged);
}

void Player::SetSubtitleBox(std::string text) {
    state_.subtitleBoxText = std::move(text);
    Changed(kSubtitleBoxChanged);
}

void Player::SetCurrentRow(int row) {
    table_.SetCurrentRow(row);
    Changed(kRowChanged);
}

}  // namespace vorlan
