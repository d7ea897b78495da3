// MainWindow: the player's one main window. It lays out every control at its
// place, calls the Player in every handler (start-up and closing too) and
// then shows only what the Player reports as changed. It also keeps the
// status line, the resize rules, the tray icon and the single-instance guard.
// The controls, their places, lists and handlers are a table, the form, in
// MainWindowForm.cpp.
#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/display/DisplaySettings.h"
#include "core/player/Player.h"
#include "platform/SingleInstance.h"
#include "platform/ToolRunner.h"
#include "platform/VoiceRecorder.h"
#include "ui/BalloonTip.h"
#include "ui/LyricsWindow.h"
#include "ui/QtPlayerHost.h"

class QCheckBox;
class QDBusConnection;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QSlider;

namespace vorlan {

class ColourPicker;
class DesktopControls;
class RecordingDot;
class VoicePicture;
class MprisService;
class PlaylistBox;
class StatusLine;
class SubtitleBox;
class SubtitleTableModel;
class SubtitleTableView;

// The outside components the window drives.
struct WindowServices {
    MediaPlayer& media;
    AudioOutput& audio;
    GlobalHotkeys& hotkeys;
    // The learner's microphone; none: the window makes a VoiceRecorder.
    VoiceInput* voice = nullptr;
};

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kStartWidth = 730;
    static constexpr int kStartHeight = 520;
    static constexpr int kMinimumWidth = 730;
    static constexpr int kMinimumHeight = 426;

    // Builds the window and its controls in their start state; nothing is
    // read, written or registered until Start.
    MainWindow(const std::string& dataDir, WindowServices services);
    ~MainWindow() override;

    // The window-created sequence: the skin, the default selections, the
    // Player's start-up (hotkeys, working folders, display settings,
    // playlist, lyrics window and font), the drop target, and last the
    // single-instance guard, then, with nothing in `handOver` to play, the
    // return to the learner's last place. False when another instance already
    // runs on this data folder: `handOver` has been handed to it, and this
    // window is to be destroyed at once without saving anything.
    bool Start(const std::vector<std::string>& handOver);

    Player& GetPlayer() { return player_; }
    PlayerHost& GetHost() { return host_; }

    // A global hotkey was pressed.
    void OnHotkey(int id);
    // Tells the learner `note` (about the keys) in a tip.
    void ShowNote(const std::string& note);
    // Files and folders to add and play (the command line, a later start).
    void OpenPaths(const std::vector<std::string>& paths);
    // The status tick: trims the working set (the font pages too after a
    // new subtitle table) and writes the four panes.
    void RefreshStatusLine();
    // Offers the desktop's media controls (MPRIS) on `connection`; called
    // once Start has taken the data folder, so a second instance never
    // offers them. False, and nothing said, without a bus or when the name
    // is held.
    bool OfferMediaControls(const QDBusConnection& connection);
    // Closes the program at the request of its surroundings (SIGTERM, SIGINT,
    // the end of the desktop session): the closing sequence runs without a
    // question, what could not be saved kept in recovery files, and a close
    // waiting on the learner's answer goes through at once.
    void CloseFromOutside();
    // The desktop session is ending (its manager asks for the data to be
    // saved): everything is saved now without a question, what cannot be
    // saved kept in recovery files. The program stays until the session
    // ends it, and that close, like any later one, asks nothing.
    void SaveForSessionEnd();
    // Shows the window in front, also when it was hidden in the tray.
    void BringToFront();
    // In how many milliseconds the engine ticks next; -1 while it does not
    // tick until a handler wakes it, or is stopped.
    int NextTickInMs() const {
        return playbackTimer_.isActive() ? playbackTimer_.remainingTime() : -1;
    }

  signals:
    // The closing sequence has run; the program is to end.
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The form's controls and the popup menus' items, the tables that the
    // controls are built, shown and wired from (MainWindowForm.cpp).
    struct FormControl;
    struct MenuItem;
    struct ContextMenu;
    static const FormControl kForm[];
    static const MenuItem kMenuItems[];
    static const ContextMenu kContextMenus[];
    // Makes a control of the form that is no frame, label, list, button or
    // check box, keeps it in `member` and returns it.
    template <typename T, T* MainWindow::*member>
    QWidget* Make();
    QWidget* MakeSubtitleTable();
    void BuildControls();
    void BuildMenus();
    void ConnectHandlers();
    // The handlers of the playlist, the subtitle box and table, the notebook,
    // the volume slider and the colour pickers.
    void ConnectViews();
    // Runs `operation` on the Player and shows what it changed. A failure
    // that escapes the operation is told to the learner; it never ends the
    // program, which would lose unsaved notes.
    template <typename Operation>
    void RunAndRefresh(Operation operation);
    // Runs `operation` as RunAndRefresh does, or else the window's `action`.
    void Run(void (Player::*operation)(), void (MainWindow::*action)());
    void ShowFailure(const char* reason);
    // Shows what the Player changed since the last refresh, and only that:
    // it reads the Player and writes nothing back.
    void Refresh();
    void ShowCurrentRow();
    void ShowPlaylistRows();
    void ShowPlaylistSelection();
    void ShowNotebook();
    void ShowPlayMode();
    void ShowControls();
    void ShowButtons();
    void RunPlaybackTimer();
    // One engine tick, then the timer set for the next: in a millisecond,
    // later when the engine may sleep, or not until a handler wakes it.
    void PlaybackTick();
    // After a handler: the engine ticks at once when it runs at all.
    void WakePlaybackTimer();
    // The sizes that follow the window's client size.
    void ApplySizeRules();
    // The size, place and maximised state kept at the last close.
    void ReturnToKeptPlace();
    void PopUpBelow(QMenu& menu, const QWidget& button);
    void ShowDisplay();
    // The menus' font and colour items of the subtitle box and table.
    void ChooseBoxFont();
    void ChooseTableFont();
    void OfferBoxColour();
    void OfferTableColour();
    // The add menu's items: the files or the folder the learner picks.
    // Where the file and folder dialogs open.
    QString DialogFolder() const;
    void AddFilesFromDialog();
    void AddFolderFromDialog();
    void HideIntoTray();
    void RestoreFromTray();
    // The hotkey menu, in the mode menu and the tray icon's menu, and the
    // window's own study keys (MainWindowKeys.cpp).
    void BuildHotkeyMenu();
    // The 模式 and tray menus' 跟读停顿 and 逐遍变速, and their checked items.
    void BuildShadowingMenus();
    void ShowShadowingChoices();
    // The 模式 and tray menus' 复习 (MainWindowReview.cpp), and its Delete
    // item enabled while a review plays.
    void BuildReviewMenu();
    void ShowReviewState();
    // The subtitle box's and tray menus' 显示：, and its checked item
    // (MainWindowLanguages.cpp).
    void BuildLanguageMenu();
    void ShowLanguageChoice();
    // "录下我的跟读", the line and my voice, "保存我的录音" in the 模式 and
    // tray menus, the R key, and the red dot and the picture over the
    // subtitle box (MainWindowVoice.cpp).
    void BuildVoiceItems();
    void ShowVoice();
    // Starts measuring the lesson whose levels the player wants, once.
    void MeasureLessonLevels();
    // Checks the choice in force, and lets the window's own keys act when
    // the choice is the window's, or a global choice that this desktop
    // cannot give.
    void ShowHotkeyChoice();
    // A remote command from another start (`vorlan --remote NAME`).
    void RunRemoteCommand(const std::string& command);

    WindowServices services_;
    BalloonTip* balloonTip_;
    // The lines of a lesson without subtitles, found in the background and
    // handed to the player.
    PauseLineScanner pauseLineScanner_;
    QtPlayerHost host_;
    LyricsWindow lyricsWindow_;
    // The player's lines reach the lyrics window after each event, so that
    // drawing never holds up a tick.
    PostedLyricsDisplay lyricsDisplay_{lyricsWindow_};
    // The speed conversion's programs; their reports reach the Player as
    // any handler's call does.
    ToolRunner toolRunner_;
    // The recorder the window made when it was given no microphone.
    std::unique_ptr<VoiceInput> ownVoice_;
    Player player_;
    SingleInstance instance_;
    bool closed_ = false;         // the closing sequence has run: the engine stays stopped
    bool sessionEnding_ = false;  // SaveForSessionEnd ran: no close asks any more
    bool fontPagesDue_ = true;    // the next status tick lets go of the font pages

    QComboBox* timeOffsetBox_ = nullptr;
    QPushButton* confirmEditButton_ = nullptr;
    QPushButton* saveNotebookButton_ = nullptr;
    QComboBox* repeatModeBox_ = nullptr;
    QComboBox* repeatCountBox_ = nullptr;
    QCheckBox* singleLineCheck_ = nullptr;
    QFrame* lyricsFontFrame_ = nullptr;
    QComboBox* lyricsFontNameBox_ = nullptr;
    QComboBox* lyricsFontSizeBox_ = nullptr;
    QPlainTextEdit* notebookBox_ = nullptr;
    QCheckBox* speedCheck_ = nullptr;
    QComboBox* speedBox_ = nullptr;
    QPushButton* speedButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* homePageButton_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* modeButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* resumeButton_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    PlaylistBox* playlistBox_ = nullptr;
    SubtitleBox* subtitleBox_ = nullptr;
    SubtitleTableModel* tableModel_ = nullptr;
    SubtitleTableView* subtitleTable_ = nullptr;
    StatusLine* statusBar_ = nullptr;
    ColourPicker* boxColourPicker_ = nullptr;
    ColourPicker* tableColourPicker_ = nullptr;

    QMenu playModeMenu_{this};
    QMenu deleteMenu_{this};
    QMenu addMenu_{this};
    QMenu tableMenu_{this};
    QAction* savePauseLinesAction_ = nullptr;  // shown only for lines found from the pauses
    QMenu boxMenu_{this};
    QMenu speedMenu_{this};
    QAction* realTimeSpeedAction_ = nullptr;
    std::array<QAction*, 4> playModeActions_{};

    QMenu hotkeyMenu_{this};
    QMenu trayMenu_{this};
    std::array<QAction*, std::size(kHotkeyChoices)> hotkeyActions_{};
    std::array<QShortcut*, std::size(kStudyKeys)> windowKeys_{};
    QMenu speakPauseMenu_{this};
    QMenu speedStepsMenu_{this};
    std::array<QAction*, std::size(kSpeakPauses)> speakPauseActions_{};
    std::array<QAction*, std::size(kSpeedSteps)> speedStepsActions_{};
    QMenu reviewMenu_{this};
    QAction* deleteReviewAction_ = nullptr;
    QMenu languageMenu_{this};
    std::array<QAction*, std::size(kLanguageChoices)> languageActions_{};
    QMenu voiceMenu_{this};
    QAction* recordVoiceAction_ = nullptr;
    QAction* playVoiceAction_ = nullptr;
    QAction* saveVoiceAction_ = nullptr;
    RecordingDot* recordingDot_ = nullptr;
    VoicePicture* voicePicture_ = nullptr;
    std::string levelsMeasured_;  // the lesson whose levels were asked for last

    QTimer playbackTimer_;
    QTimer statusTimer_;
    QSystemTrayIcon* trayIcon_ = nullptr;

    // What the desktop's media controls drive, and their place on the bus.
    friend class DesktopControls;
    std::unique_ptr<DesktopControls> desktopControls_;
    std::unique_ptr<MprisService> mpris_;
};

template <typename Operation>
void MainWindow::RunAndRefresh(Operation operation) {
    try {
        operation();
    } catch (const std::exception& error) {
        ShowFailure(error.what());
    }
    Refresh();
    // Whatever the handler changed, the engine's next decision may differ.
    WakePlaybackTimer();
}

}  // namespace vorlan
