// MainWindow: the player's one main window. It lays out every control at its
// place, runs the start-up sequence, calls the Player in every handler and
// then shows only what the Player reports as changed. It also keeps the
// status line, the resize rules, the tray icon and the closing sequence.
#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/Player.h"
#include "core/settings/DisplaySettings.h"
#include "platform/SingleInstance.h"
#include "platform/ToolRunner.h"
#include "platform/Tools.h"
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
class QSlider;

namespace vorlan {

class ColourPicker;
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
    MainWindow(std::string dataDir, WindowServices services);
    ~MainWindow() override;

    // The window-created sequence: the skin, the default selections, the
    // hotkeys, the data folder's working folders, the tools, the display
    // settings, the playlist, the drop target, the lyrics window and its
    // font, and last the single-instance guard. False when another instance
    // already runs on this data folder: `handOver` has been handed to it, and
    // this window is to be destroyed at once without saving anything.
    bool Start(const std::vector<std::string>& handOver);

    Player& GetPlayer() { return player_; }
    // Where the speed conversion's programs were found at start-up.
    const ToolPaths& Tools() const { return tools_; }

    // A global hotkey was pressed.
    void OnHotkey(int id);
    // Files and folders to add and play (the command line, a later start).
    void OpenPaths(const std::vector<std::string>& paths);
    // The status tick: trims the working set and writes the four panes.
    void RefreshStatusLine();
    // Offers the desktop's media controls (MPRIS) on `connection`; called
    // once Start has taken the data folder, so a second instance never
    // offers them. False, and nothing said, without a bus or when the name
    // is held.
    bool OfferMediaControls(const QDBusConnection& connection);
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
    void BuildControls();
    void BuildMenus();
    void ConnectHandlers();
    // Calls `operation` on the Player and shows what it changed. A failure
    // that escapes the operation is told to the learner; it never ends the
    // program, which would lose unsaved notes.
    template <typename Operation>
    void Call(Operation operation);
    void ShowFailure(const char* reason);
    // Shows what the Player changed since the last refresh, and only that.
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
    void PopUpBelow(QMenu& menu, const QWidget& button);
    void CreateDataFolders();
    void LoadDisplaySettings();
    void ChooseBoxFont();
    void ChooseTableFont();
    void ApplyBoxColour(const QColor& colour);
    void ApplyTableColour(const QColor& colour);
    void OpenHomePages();
    void HideIntoTray();
    void RestoreFromTray();
    // What the learner must know from the start-up (keys held elsewhere, the
    // data folder), once the window stands on the screen.
    void ShowStartupNotes(const std::string& notes);

    std::string dataDir_;
    std::string settingsPath_;
    WindowServices services_;
    BalloonTip* balloonTip_;
    QtPlayerHost host_;
    LyricsWindow lyricsWindow_;
    // The player's lines reach the lyrics window after each event, so that
    // drawing never holds up a tick.
    PostedLyricsDisplay lyricsDisplay_{lyricsWindow_};
    // The speed conversion's programs; their reports reach the Player as
    // any handler's call does.
    ToolRunner toolRunner_;
    Player player_;
    SingleInstance instance_;
    ToolPaths tools_;
    FontSpec boxFontSpec_;
    FontSpec tableFontSpec_;
    bool started_ = false;
    bool closed_ = false;  // the closing sequence has run: the engine stays stopped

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
    QMenu boxMenu_{this};
    std::array<QAction*, 4> playModeActions_{};

    QTimer playbackTimer_;
    QTimer statusTimer_;
    QSystemTrayIcon* trayIcon_ = nullptr;

    // What the desktop's media controls drive, and their place on the bus.
    class DesktopControls;
    std::unique_ptr<DesktopControls> desktopControls_;
    std::unique_ptr<MprisService> mpris_;
};

}  // namespace vorlan
