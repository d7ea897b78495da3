// What the window shows of the learner's voice, over the subtitle box: a red
// dot at its top right corner while a recording runs, and at its bottom
// right a small picture of the current line's loudness, the speaker's curve
// above the learner's, both from their starts on one time scale, so that
// the learner sees where they were slower or paused where the speaker did
// not. Both follow the box's size and let the mouse through to it.
#pragma once

#include <QWidget>
#include <optional>

#include "core/study/VoiceComparison.h"

namespace vorlan {

class RecordingDot : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSize = 12;
    static constexpr QRgb kColour = 0xffe02020;
    explicit RecordingDot(QWidget* box);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class VoicePicture : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 48;
    static constexpr QRgb kSpeakerColour = 0xff2f6fd8;
    static constexpr QRgb kLearnerColour = 0xffe8761e;
    explicit VoicePicture(QWidget* box);

    // Shows `comparison`, or hides the picture when there is none.
    void Show(std::optional<VoiceComparison> comparison);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<VoiceComparison> comparison_;
};

}  // namespace vorlan
