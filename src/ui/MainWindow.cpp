#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <tuple>

#include "platform/MprisService.h"
#include "platform/MpvMediaPlayer.h"
#include "platform/SoundDecoder.h"
#include "platform/WorkingSet.h"
#include "ui/ColourPicker.h"
#include "ui/DesktopControls.h"
#include "ui/PlaylistBox.h"
#include "ui/ProgramIcon.h"
#include "ui/QtText.h"
#include "ui/Skin.h"
#include "ui/StatusLine.h"
#include "ui/SubtitleBox.h"
#include "ui/SubtitleTableView.h"
#include "ui/VisibleText.h"

namespace vorlan {

MainWindow::MainWindow(const std::string& dataDir, WindowServices services)
    : services_(services),
      balloonTip_(new BalloonTip(this)),
      pauseLineScanner_([this](std::uint64_t search, std::vector<PauseLine> lines) {
          RunAndRefresh([&] { player_.TakePauseLines(search, lines); });
          RefreshStatusLine();
      }),
      host_(*this, *balloonTip_, pauseLineScanner_),
      toolRunner_(dataDir, {[this](const ToolProgress& progress) {
                                RunAndRefresh([&] { player_.OnToolProgress(progress); });
                            },
                            [this](const ToolOutcome& outcome) {
                                RunAndRefresh([&] { player_.OnToolFinished(outcome); });
                            }}),
      ownVoice_(services.voice != nullptr ? nullptr : std::make_unique<VoiceRecorder>()),
      player_(PlayerContext{services.media, services.audio, host_, lyricsDisplay_, dataDir,
                            &toolRunner_,
                            services.voice != nullptr ? services.voice : ownVoice_.get()}),
      instance_(dataDir) {
    // The skin first, before any control is made: a control takes some of
    // its ways (a drop-down list's scroll bar) from the style it is made in.
    ApplySkin(CarriedSkin());
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(ToQString(player_.GetStateFields().caption));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    BuildControls();
    BuildMenus();
    ConnectHandlers();
    resize(kStartWidth, kStartHeight);
    ApplySizeRules();
    // A step an operation leaves for later refreshes the window as the
    // operation itself does.
    host_.SetLaterRunner([this](const std::function<void()>& step) { RunAndRefresh(step); });
    host_.SetCardExportReceiver([this](std::uint64_t job, bool written, std::string error) {
        RunAndRefresh([&] { player_.TakeCardExport(job, written, error); });
    });
    // The output plays at the slider's level from the first sample, not at
    // the player's own default until a control first applies the volume.
    player_.ApplyVolume();
    // Without a sound output the lessons play on in silence: say so once.
    if (auto* mpv = dynamic_cast<MpvMediaPlayer*>(&services_.media)) {
        mpv->OnSilentFallback(
            [this] { host_.ShowTip(Tip::PlaylistNote, "未找到声音输出设备，将静音播放。"); });
    }
}

// Builds the pair in order of dependence: the service holds a reference to desktopControls_. A
// second call while the controls are on offer returns false and leaves them running.
bool MainWindow::OfferMediaControls(const QDBusConnection& connection) {
    if (mpris_ != nullptr) {
        return false;
    }
    desktopControls_ = std::make_unique<DesktopControls>(*this, player_, services_.media);
    mpris_ = std::make_unique<MprisService>(*desktopControls_);
    if (!mpris_->Register(connection)) {
        // The service goes first because it refers to desktopControls_. With both pointers null
        // again, a later call can try afresh.
        mpris_.reset();
        desktopControls_.reset();
        return false;
    }
    return true;
}

void MainWindow::BringToFront() {
    // The tray case is tested first: a window hidden there is still minimised, and showNormal
    // alone would bring it back but leave the icon in the tray.
    if (trayIcon_ != nullptr && trayIcon_->isVisible()) {
        RestoreFromTray();
    } else if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

MainWindow::~MainWindow() {
    mpris_.reset();  // the bus's calls reach the window no more
    if (auto* mpv = dynamic_cast<MpvMediaPlayer*>(&services_.media)) {
        mpv->OnSilentFallback(nullptr);  // the player may outlive the window
    }
    if (trayIcon_ != nullptr) {
        trayIcon_->hide();
    }
}

void MainWindow::ConnectViews() {
    connect(notebookBox_, &QPlainTextEdit::textChanged, this, [this] {
        RunAndRefresh(
            [&] { player_.SetNotebookText(FromDisplayText(notebookBox_->toPlainText())); });
    });
    connect(volumeSlider_, &QSlider::valueChanged, this, [this](int value) {
        RunAndRefresh([&] {
            if (volumeSlider_->isSliderDown()) {
                player_.MoveVolumeSlider(value);
            } else {
                player_.SetVolumeSlider(value);
            }
        });
    });
    connect(volumeSlider_, &QSlider::sliderReleased, this,
            [this] { RunAndRefresh([&] { player_.SetVolumeSlider(volumeSlider_->value()); }); });
    connect(playlistBox_, &QListWidget::currentRowChanged, this,
            [this](int row) { RunAndRefresh([&] { player_.SelectPlaylistRow(row); }); });
    connect(playlistBox_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int row = playlistBox_->row(item);
        RunAndRefresh([&] { player_.PlaylistRowDoubleClicked(row); });
    });
    connect(playlistBox_, &PlaylistBox::DeleteRequested, this,
            [this] { RunAndRefresh([&] { player_.DeleteSelectedEntry(); }); });
    connect(playlistBox_, &PlaylistBox::FilesDropped, this,
            [this](const std::vector<std::string>& paths) {
                RunAndRefresh([&] { player_.DropFiles(paths); });
            });
    connect(subtitleTable_, &SubtitleTableView::RowClicked, this,
            [this](int row) { RunAndRefresh([&] { player_.JumpToRow(row); }); });
    connect(subtitleTable_, &SubtitleTableView::RowEntered, this,
            [this](int row) { RunAndRefresh([&] { player_.JumpToRow(row); }); });
    connect(subtitleTable_, &SubtitleTableView::MenuRequested, this, [this](const QPoint& at) {
        savePauseLinesAction_->setVisible(player_.ShowsPauseLines());
        tableMenu_.popup(at);
    });
    connect(subtitleTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int row = current.isValid() ? current.row() : -1;
                RunAndRefresh([&] { player_.OnCurrentRowChanged(row); });
            });
    connect(subtitleBox_, &SubtitleBox::MenuRequested, this,
            [this](const QPoint& at) { boxMenu_.popup(at); });
    connect(boxColourPicker_, &ColourPicker::ColourChosen, this, [this](const QColor& colour) {
        RunAndRefresh([&] { player_.ApplyColour(DisplayTarget::Box, FromQColor(colour)); });
    });
    connect(tableColourPicker_, &ColourPicker::ColourChosen, this, [this](const QColor& colour) {
        RunAndRefresh([&] { player_.ApplyColour(DisplayTarget::Table, FromQColor(colour)); });
    });
    // The space bar pauses and resumes while the window has the focus; a
    // box that takes typed text (the notebook) keeps its spaces. A key held
    // down acts once, not on and off again with every repeat.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WindowShortcut);
    space->setAutoRepeat(false);
    connect(space, &QShortcut::activated, this,
            [this] { RunAndRefresh([&] { player_.PauseOrResume(); }); });
}

QString MainWindow::DialogFolder() const {
    // The folder of the lesson added last, where the next ones usually lie;
    // the home folder before any was added.
    const Playlist& playlist = player_.GetPlaylist();
    const QString last = ToQString(playlist.Path(playlist.Count()));
    return last.isEmpty() ? QDir::homePath() : QFileInfo(last).absolutePath();
}

void MainWindow::AddFilesFromDialog() {
    // Qt's own dialog, in the player's skin and language, not the desktop's.
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, QStringLiteral("打开MP3文件"), DialogFolder(),
        QStringLiteral("MP3文件（*.mp3）(*.mp3)"), nullptr,
        QFileDialog::HideNameFilterDetails | QFileDialog::DontUseNativeDialog);
    std::vector<std::string> files;
    for (const QString& file : chosen) {
        files.push_back(ToUtf8(file));
    }
    RunAndRefresh([&] { player_.AddFiles(files); });
}

void MainWindow::AddFolderFromDialog() {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("添加文件夹"), DialogFolder(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    std::optional<std::string> folder;
    if (!chosen.isEmpty()) {
        folder = ToUtf8(chosen);
    }
    RunAndRefresh([&] { player_.AddFolder(folder); });
}

void MainWindow::ChooseBoxFont() {
    RunAndRefresh([&] { player_.ChooseFont(DisplayTarget::Box); });
}

void MainWindow::ChooseTableFont() {
    RunAndRefresh([&] { player_.ChooseFont(DisplayTarget::Table); });
}

void MainWindow::OfferBoxColour() {
    RunAndRefresh([&] { player_.OfferColour(DisplayTarget::Box); });
}

void MainWindow::OfferTableColour() {
    RunAndRefresh([&] { player_.OfferColour(DisplayTarget::Table); });
}

bool MainWindow::Start(const std::vector<std::string>& handOver) {
    RunAndRefresh([&] { player_.StartUp(services_.hotkeys); });
    playlistBox_->AcceptFileDrops();
    if (!instance_.Claim(handOver)) {
        return false;
    }
    statusTimer_.start();
    RunAndRefresh([&] { player_.FinishStartUp(); });
    ReturnToKeptPlace();
    RemoveStaleSoundFiles();
    if (handOver.empty()) {
        RunAndRefresh([&] { player_.ReturnToLastPlace(); });
    }
    return true;
}

void MainWindow::ShowFailure(const char* reason) {
    balloonTip_->ShowAt(ToDisplayText(std::string("操作失败：") + reason),
                        subtitleBox_->pos() + QPoint(35, 32));
}

void MainWindow::OnHotkey(int id) {
    RunAndRefresh([&] { player_.OnHotkey(id); });
}

void MainWindow::OpenPaths(const std::vector<std::string>& paths) {
    RunAndRefresh([&] { player_.OpenPaths(paths); });
}

void MainWindow::Refresh() {
    const std::uint32_t changes = player_.TakeChanges();
    if (changes == 0) {
        return;
    }
    const StateFields& state = player_.GetStateFields();
    ShowReviewState();
    if ((changes & kTableChanged) != 0) {
        tableModel_->Reload();
        // A new track's lines are drawn now: the font pages read for them
        // are let go of at the next status tick.
        fontPagesDue_ = true;
        subtitleTable_->ShowTranslationColumn(tableModel_->HasTranslations());
    }
    if ((changes & (kTableChanged | kRowChanged)) != 0) {
        ShowCurrentRow();
    }
    if ((changes & kTableFocusRequested) != 0) {
        subtitleTable_->setFocus(Qt::OtherFocusReason);
    }
    if ((changes & kSubtitleBoxChanged) != 0) {
        // No more than the box can show, however wide the window is made: a
        // megabyte line would hold the window up while it is laid out. The
        // row keeps the line whole.
        const std::size_t mostInView =
            MostVisibleChars(subtitleBox_->screen()->availableGeometry().width(),
                             subtitleBox_->height(), subtitleBox_->fontInfo().pixelSize());
        subtitleBox_->ShowLine(Utf8Prefix(state.subtitleBoxText, mostInView), player_.BoxLook());
    }
    if ((changes & kButtonsChanged) != 0) {
        ShowButtons();
    }
    if ((changes & kTimerChanged) != 0) {
        RunPlaybackTimer();
    }
    if ((changes & kPlaylistChanged) != 0) {
        ShowPlaylistRows();
    }
    if ((changes & (kPlaylistChanged | kPlaylistSelectionChanged)) != 0) {
        ShowPlaylistSelection();
    }
    if ((changes & kCaptionChanged) != 0) {
        setWindowTitle(ToQString(state.caption));
    }
    if ((changes & kNotebookChanged) != 0) {
        ShowNotebook();
    }
    if ((changes & kPlayModeChanged) != 0) {
        ShowPlayMode();
    }
    if ((changes & kControlsChanged) != 0) {
        ShowControls();
    }
    if ((changes & kDisplayChanged) != 0) {
        ShowDisplay();
    }
    if ((changes & (kVoiceChanged | kRowChanged | kTableChanged | kControlsChanged)) != 0) {
        ShowVoice();
    }
    if (mpris_ != nullptr) {
        mpris_->Update();
    }
}

void MainWindow::ShowCurrentRow() {
    const int row = player_.Table().CurrentRow();
    {
        // Without the blocker, currentRowChanged would report the Player's own row back to it as a
        // selection by the user.
        const QSignalBlocker blocker(subtitleTable_->selectionModel());
        subtitleTable_->ShowCurrentRow(row);
    }
    // The view learns of a new current row through the same signals that were blocked, so it must
    // be told to repaint.
    subtitleTable_->viewport()->update();
}

void MainWindow::ShowPlaylistRows() {
    const QSignalBlocker blocker(playlistBox_);
    const Playlist& playlist = player_.GetPlaylist();
    playlistBox_->SetRows(playlist.ShownRows(),
                          [&playlist](int row) { return ToQString(playlist.Path(row + 1)); });
}

void MainWindow::ShowPlaylistSelection() {
    const QSignalBlocker blocker(playlistBox_);
    const int row = player_.GetPlaylist().SelectedRow();
    // A negative row means nothing is selected; both the highlight and the current row are then
    // cleared.
    if (row < 0) {
        playlistBox_->clearSelection();
        playlistBox_->setCurrentRow(-1);
    } else {
        playlistBox_->setCurrentRow(row);
        playlistBox_->scrollToItem(playlistBox_->item(row));
    }
}

void MainWindow::ShowNotebook() {
    const std::string& text = player_.GetStateFields().notebookText;
    // Typing reaches the Player through textChanged, and the refresh that follows comes back here.
    // Equal text is left alone, since setPlainText would move the cursor and drop the undo history
    // in the middle of typing. The comparison uses the Player's form of the text, not the
    // displayed one.
    if (FromDisplayText(notebookBox_->toPlainText()) == text) {
        return;
    }
    const QSignalBlocker blocker(notebookBox_);
    notebookBox_->setPlainText(ToDisplayText(text));
    notebookBox_->moveCursor(QTextCursor::End);
}

void MainWindow::ShowPlayMode() {
    const PlayMode mode = player_.GetStateFields().playMode;
    for (std::size_t i = 0; i < playModeActions_.size(); ++i) {
        // Actions and kPlayModes are matched by index, so the two must keep the same order, and
        // kPlayModes needs an entry for each action.
        playModeActions_[i]->setChecked(kPlayModes[i].mode == mode);
    }
}

void MainWindow::ShowButtons() {
    pauseButton_->setEnabled(player_.GetStateFields().pauseEnabled);
    resumeButton_->setEnabled(player_.GetStateFields().resumeEnabled);
}

void MainWindow::RunPlaybackTimer() {
    // The period serves here as an on/off sign, not as the interval: above 0 the engine runs, and
    // PlaybackTick chooses each delay. A timer already active is left alone so that its pending
    // delay is not cut short.
    if (player_.GetStateFields().playbackTimerPeriod > 0) {
        if (!playbackTimer_.isActive()) {
            playbackTimer_.start(1);
        }
    } else {
        playbackTimer_.stop();
    }
}

void MainWindow::PlaybackTick() {
    try {
        player_.PlaybackTick();
    } catch (const std::exception& error) {
        ShowFailure(error.what());
    }
    // Refresh is called directly instead of through RunAndRefresh, whose WakePlaybackTimer would
    // set the delay to 0 and discard the sleep chosen below.
    Refresh();
    const std::int64_t sleepMs = player_.TickSleepMs();
    // This decision comes after Refresh, which may itself have started or stopped the timer, so
    // the last word is the engine's. Testing closed_ keeps a close during the tick from being
    // followed by another start.
    if (player_.GetStateFields().playbackTimerPeriod <= 0 || sleepMs == Player::kSleepUntilWoken ||
        closed_) {
        playbackTimer_.stop();
    } else {
        // The delay is at least 1 ms: a sleep of 0 becomes 1, while 40 stays 40. A delay of 0
        // would tick on every pass of the event loop.
        playbackTimer_.start(static_cast<int>(std::max<std::int64_t>(sleepMs, 1)));
    }
}

void MainWindow::WakePlaybackTimer() {
    if (player_.GetStateFields().playbackTimerPeriod > 0 && !closed_) {
        // Restarting replaces any delay still pending: with 200 ms left to sleep, the tick comes
        // on the next pass of the event loop instead.
        playbackTimer_.start(0);
    }
}

void MainWindow::RefreshStatusLine() {
    TrimHeap();
    if (fontPagesDue_) {
        fontPagesDue_ = false;
        LetGoOfFontPages();
    }
    player_.KeepSetVolume();
    const std::array<std::string, 4> texts = player_.StatusLineTexts();
    for (std::size_t pane = 0; pane < texts.size(); ++pane) {
        statusBar_->SetPaneText(static_cast<int>(pane), ToQString(texts[pane]));
    }
}

void MainWindow::ApplySizeRules() {
    const int w = width();
    const int h = height();
    // Room beyond the start size goes to what holds text: a quarter of the
    // width to the left column (the notebook, the playlist and the frames of
    // its rows), the rest to the subtitle box and list beside it; a third of
    // the height to the subtitle box, the rest to the list and the playlist.
    // The top bar keeps its boxes as they are.
    const int wider = std::max(0, w - kStartWidth) / 4;
    const int higher = std::max(0, h - kStartHeight) / 3;
    const int right = 221 + wider;
    const int textWidth = w - 226 - wider;
    for (const auto& [name, top, height] :
         {std::tuple{"notebookBox", 37, 117}, {"外形框6", 157, 28}, {"外形框1", 219, 30}}) {
        findChild<QWidget*>(QString::fromUtf8(name))->setGeometry(6, top, 211 + wider, height);
    }
    playlistBox_->setGeometry(6, 253, 211 + wider, h - 275);
    subtitleBox_->setGeometry(right, 37, textWidth, 180 + higher);
    subtitleTable_->setGeometry(right, 220 + higher, textWidth, h - 242 - higher);
    boxColourPicker_->move(right + 2, 36);
    tableColourPicker_->move(right + 2, 222 + higher);
    findChild<QWidget*>(QStringLiteral("透明标签8"))->move(right + 1, 216 + higher);
    findChild<QWidget*>(QStringLiteral("透明标签5"))->move(right + 2, 251 + higher);
    lyricsFontFrame_->resize(kStartWidth - 565, lyricsFontFrame_->height());
    lyricsFontSizeBox_->resize(kStartWidth - 679, lyricsFontSizeBox_->height());
    statusBar_->setGeometry(0, h - StatusLine::kHeight, w, StatusLine::kHeight);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() < kMinimumWidth || height() < kMinimumHeight) {
        // This resize brings its own event, which then applies the size rules; hence the return. A
        // window of 700 by 500 becomes 730 by 500.
        resize(qMax(width(), kMinimumWidth), qMax(height(), kMinimumHeight));
        return;
    }
    ApplySizeRules();
}

void MainWindow::PopUpBelow(QMenu& menu, const QWidget& button) {
    // The button's position is relative to its parent, so mapping it from the window holds for
    // direct children of the window. popup returns at once and does not wait for a choice.
    menu.popup(mapToGlobal(button.pos() + QPoint(0, button.height())));
}

void MainWindow::ShowDisplay() {
    // The skin's polish comes first: a polish after the fonts are set (the
    // first show, when the skin was already in place) would replace them.
    ensurePolished();
    const DisplaySettings& display = player_.Display();
    // The colours before the fonts: a colour is a style sheet of the box's
    // own, and taking one polishes the box anew, its font with it.
    subtitleBox_->SetBackground(ToQColor(display.boxBackground));
    subtitleTable_->SetBackground(ToQColor(display.tableBackground));
    subtitleBox_->setFont(ToQFont(display.boxFont));
    subtitleTable_->setFont(ToQFont(display.tableFont));
    tableModel_->SetTextBackground(ToQColor(display.tableTextBackground));
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Without a system tray the window stays minimised in the ordinary way, since a hidden one
    // would have no icon to bring it back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() &&
        QSystemTrayIcon::isSystemTrayAvailable()) {
        // Hidden once the state change has gone through.
        QTimer::singleShot(0, this, &MainWindow::HideIntoTray);
    }
}

void MainWindow::HideIntoTray() {
    if (!isMinimized()) {
        return;
    }
    if (trayIcon_ == nullptr) {
        trayIcon_ = new QSystemTrayIcon(ProgramIcon(), this);
        trayIcon_->setToolTip(ToQString(kProductName));
        trayIcon_->setContextMenu(&trayMenu_);
        connect(trayIcon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) {
                        RestoreFromTray();
                    }
                });
    }
    hide();
    trayIcon_->show();
}

void MainWindow::RestoreFromTray() {
    // A visible icon is the sign that the window is in the tray; in any other state the call does
    // nothing.
    if (trayIcon_ == nullptr || !trayIcon_->isVisible()) {
        return;
    }
    showNormal();
    activateWindow();
    trayIcon_->hide();
}

void MainWindow::CloseFromOutside() {
    // The sequence runs here, so that the window's own close finds it done;
    // when a close waits on its question, that close finishes it instead.
    if (player_.ShutDown(services_.hotkeys, CloseRequest::FromOutside)) {
        close();
    }
}

void MainWindow::SaveForSessionEnd() {
    sessionEnding_ = true;
    player_.SaveForSessionEnd();
}

void MainWindow::ReturnToKeptPlace() {
    const std::optional<Player::WindowPlace> place = player_.KeptWindowPlace();
    if (!place) {
        return;
    }
    const QRect kept(place->x, place->y, place->width, place->height);
    // A place on a screen that is gone keeps only its size.
    if (QGuiApplication::screenAt(kept.center()) != nullptr) {
        setGeometry(kept);
    } else {
        resize(kept.size());
    }
    if (place->maximised) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    player_.KeepWindowPlace(
        {normal.x(), normal.y(), normal.width(), normal.height(), isMaximized()});
    if (!player_.ShutDown(services_.hotkeys,
                          sessionEnding_ ? CloseRequest::FromOutside : CloseRequest::ByLearner)) {
        event->ignore();
        return;
    }
    closed_ = true;
    playbackTimer_.stop();
    statusTimer_.stop();
    if (trayIcon_ != nullptr) {
        trayIcon_->hide();
    }
    event->accept();
    emit Closed();
}

}  // namespace vorlan
