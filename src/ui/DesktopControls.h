// The desktop's media controls (MPRIS) over the main window. Every request
// goes through the window's own way of running an operation of the Player,
// and so refreshes the window as a click would.
#pragma once

#include <cstdint>

#include "core/media/MediaPlayer.h"
#include "core/player/Player.h"
#include "core/stage/MediaControls.h"

namespace vorlan {

class MainWindow;

class DesktopControls : public MediaControls {
  public:
    // `player` and `media` are the window's own.
    DesktopControls(MainWindow& window, Player& player, MediaPlayer& media)
        : window_(window), player_(player), media_(media) {}

    MediaStatus Status() override { return player_.DescribePlayback(); }
    std::int64_t PositionMs() override;
    void PlayPause() override { Run(&Player::TogglePlayback); }
    void Play() override { Run(&Player::PlayOrResume); }
    void Pause() override { Run(&Player::PauseIfPlaying); }
    void Stop() override { Run(&Player::StopPlayback); }
    void Next() override { Run(&Player::NextTrack); }
    void Previous() override { Run(&Player::PreviousTrack); }
    void SeekTo(std::int64_t ms) override;
    void SetVolume(int percent) override;
    void SetRate(double rate) override;
    void SetLoop(LoopStatus loop) override;
    void SetShuffle(bool shuffle) override;
    void Open(const std::string& path) override;
    void Raise() override;
    // After the bus has had its answer: the close may ask the learner first.
    void Quit() override;

  private:
    void Run(void (Player::*operation)());

    MainWindow& window_;
    Player& player_;
    MediaPlayer& media_;
};

}  // namespace vorlan
