// The learner's voice in the window: "录下我的跟读" in the menu 我的跟读 beside
// 跟读停顿 in the 模式 and tray menus (disabled, with the reason as its tip, without an input),
// the line and then the learner's take ("R" in the window), "保存我的录音",
// the red dot while a recording runs and the picture of the current line's
// take against the speaker.
#include <QShortcut>

#include "ui/MainWindow.h"
#include "ui/QtText.h"
#include "ui/SubtitleBox.h"
#include "ui/VoiceMarks.h"

namespace vorlan {

void MainWindow::BuildVoiceItems() {
    recordVoiceAction_ = new QAction(QStringLiteral("录下我的跟读"), this);
    recordVoiceAction_->setObjectName(QStringLiteral("recordVoiceAction"));
    recordVoiceAction_->setCheckable(true);
    playVoiceAction_ = new QAction(QStringLiteral("听原句和我的跟读"), this);
    playVoiceAction_->setObjectName(QStringLiteral("playVoiceAction"));
    playVoiceAction_->setShortcut(QKeySequence(Qt::Key_R));
    playVoiceAction_->setShortcutContext(Qt::WindowShortcut);
    saveVoiceAction_ = new QAction(QStringLiteral("保存我的录音"), this);
    saveVoiceAction_->setObjectName(QStringLiteral("saveVoiceAction"));
    // The key works in the window whether or not a menu shows the item.
    addAction(playVoiceAction_);
    connect(recordVoiceAction_, &QAction::triggered, this,
            [this](bool checked) { RunAndRefresh([&] { player_.SetRecordVoice(checked); }); });
    connect(playVoiceAction_, &QAction::triggered, this,
            [this] { RunAndRefresh([&] { player_.PlayLineThenVoice(); }); });
    connect(saveVoiceAction_, &QAction::triggered, this,
            [this] { RunAndRefresh([&] { player_.SaveVoiceTake(); }); });
    voiceMenu_.setTitle(QStringLiteral("我的跟读"));
    voiceMenu_.setObjectName(QStringLiteral("voiceMenu"));
    voiceMenu_.setToolTipsVisible(true);
    voiceMenu_.addAction(recordVoiceAction_);
    voiceMenu_.addAction(playVoiceAction_);
    voiceMenu_.addAction(saveVoiceAction_);
    for (QMenu* menu : {&playModeMenu_, &trayMenu_}) {
        menu->addMenu(&voiceMenu_);
    }
    // Asked again each time the menu opens: a microphone may be plugged in
    // or out while the program runs.
    const auto showInput = [this] {
        const std::string unavailable = player_.VoiceUnavailable();
        recordVoiceAction_->setEnabled(unavailable.empty());
        recordVoiceAction_->setToolTip(unavailable.empty() ? QStringLiteral("录下我的跟读")
                                                           : ToQString(unavailable));
    };
    showInput();
    connect(&voiceMenu_, &QMenu::aboutToShow, this, showInput);
    recordingDot_ = new RecordingDot(subtitleBox_);
    voicePicture_ = new VoicePicture(subtitleBox_);
}

void MainWindow::ShowVoice() {
    const StateFields& state = player_.GetStateFields();
    recordVoiceAction_->setChecked(state.recordVoiceChecked);
    recordingDot_->setVisible(player_.RecordingVoice());
    voicePicture_->Show(player_.CurrentVoiceComparison());
    MeasureLessonLevels();
}

void MainWindow::MeasureLessonLevels() {
    const std::string wanted = player_.LessonLevelsWanted();
    if (wanted.empty() || wanted == levelsMeasured_) {
        return;
    }
    levelsMeasured_ = wanted;
    pauseLineScanner_.MeasureLevels(
        wanted, [this](const std::string& path, std::vector<float> frameDb) {
            RunAndRefresh([&] { player_.TakeLessonLevels(path, std::move(frameDb)); });
        });
}

}  // namespace vorlan
