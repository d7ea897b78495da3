#include "ui/MainWindow.h"

#include <malloc.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "core/settings/ProfileFile.h"
#include "core/subtitles/TimeText.h"
#include "core/text/FileIO.h"
#include "platform/MprisService.h"
#include "platform/MpvMediaPlayer.h"
#include "ui/ColourPicker.h"
#include "ui/PlaylistBox.h"
#include "ui/QtText.h"
#include "ui/Skin.h"
#include "ui/StatusLine.h"
#include "ui/SubtitleBox.h"
#include "ui/SubtitleTableView.h"
#include "ui/VisibleText.h"

namespace vorlan {

namespace {

const char* const kProductName = "Vorlan英语专用播放器V1.6";
const char* const kHelpText =
    "Vorlan英语专用播放器V1.6\r\n←：暂停|继续（含记错功能）\r\n →：复读\r\n↑：上一首\r\n↓：下一首";

const char* const kTimeOffsets[] = {"+500", "+400", "+300", "+200", "+100",
                                    "-100", "-200", "-300", "-400", "-500"};
const char* const kSpeeds[] = {"-100", "-50", "-40", "-30", "-20", "-10", "+10",  "+20",  "+30",
                               "+40",  "+50", "+60", "+70", "+80", "+90", "+100", "+150", "+200"};
const char* const kLyricsFontNames[] = {"黑体", "楷体", "微软雅黑"};
const char* const kLyricsFontSizes[] = {"18",  "20",  "30",  "40",  "45",  "50", "55",  "60",
                                        "70",  "75",  "80",  "85",  "90",  "95", "100", "150",
                                        "180", "200", "230", "260", "280", "300"};

struct PlayModeItem {
    const char* text;
    PlayMode mode;
};
constexpr PlayModeItem kPlayModes[] = {{"单曲循环", PlayMode::RepeatOne},
                                       {"列表循环", PlayMode::RepeatAll},
                                       {"顺序播放", PlayMode::InOrder},
                                       {"随机播放", PlayMode::Random}};

// The working folders start-up makes in the data folder, in this order.
const char* const kDataFolders[] = {"记错本", "Encoder", "soundstretch", "temp"};

// homePageButton opens two addresses, kept as keys of the settings file; the
// defaults are the help and about pages carried in the program.
const char* const kHomeSection = "官网";
const char* const kShopPageKey = "商店页";
const char* const kHomePageKey = "主页";

const char* const kHelpPage = R"(<!DOCTYPE html>
<html lang="zh"><head><meta charset="utf-8"><title>Vorlan英语专用播放器V1.6 帮助</title></head>
<body>
<h1>Vorlan英语专用播放器V1.6</h1>
<h2>播放</h2>
<p>点击【添加】加入MP3文件或文件夹，也可以把文件拖到播放列表里；双击列表中的文件开始播放。
同名的LRC字幕（lesson.mp3 与 lesson.lrc）会一起载入，逐行显示并逐行复读。</p>
<h2>复读方式</h2>
<p>【次数】决定每行播放几遍。静音跟读：第1遍有声，后面几遍静音，请跟着读。
奇数行、偶数行模式适合中英文对照的字幕。</p>
<h2>快捷键（在任何程序里都有效）</h2>
<ul><li>←：暂停|继续，并把当前行记入记错本</li><li>→：复读当前行</li>
<li>↑：上一首</li><li>↓：下一首</li></ul>
<h2>记错本</h2>
<p>【保存】把记错本的内容存为按日期命名的文本文件，放在数据文件夹的“记错本”文件夹里。</p>
<h2>时间修正</h2>
<p>字幕比声音早或晚时，选择修正值（-100 表示提前0.1秒）后点【确认修改】，字幕文件随即保存。</p>
</body></html>
)";

const char* const kAboutPage = R"(<!DOCTYPE html>
<html lang="zh"><head><meta charset="utf-8"><title>关于 Vorlan英语专用播放器V1.6</title></head>
<body>
<h1>关于 Vorlan英语专用播放器V1.6</h1>
<p>为语言学习者设计的逐行复读播放器：LRC字幕、十种复读方式、播放列表、变速、记错本和桌面歌词。</p>
<p>播放基于 libmpv，界面基于 Qt 6，变速使用 LAME 与 SoundStretch（SoundTouch）。</p>
<p>播放列表、字体设置和记错本都保存在数据文件夹里（可用 --data-dir 指定）。</p>
</body></html>
)";

QComboBox* MakeDropDownList(QWidget* parent, const char* role, const QRect& place) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(role));
    box->setGeometry(place);
    box->setEditable(false);
    box->setMaxVisibleItems(20);
    return box;
}

template <std::size_t N>
void AddItems(QComboBox& box, const char* const (&items)[N]) {
    for (const char* item : items) {
        box.addItem(QString::fromUtf8(item));
    }
}

QPushButton* MakeButton(QWidget* parent, const char* role, const char* text, const QRect& place) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QLatin1String(role));
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

QFrame* MakeFrame(QWidget* parent, const char* formName, const QRect& place) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromUtf8(formName));
    frame->setGeometry(place);
    return frame;
}

QLabel* MakeLabel(QWidget* parent, const char* formName, const char* text, const QRect& place) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromUtf8(formName));
    label->setGeometry(place);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void SetBaseColour(QWidget& widget, const QColor& colour) {
    QPalette colours = widget.palette();
    colours.setColor(QPalette::Base, colour);
    widget.setPalette(colours);
}

// Writes a page carried in the program to the data folder's temp folder and
// gives its address.
QString CarriedPage(const std::string& dataDir, const char* name, const char* page) {
    const std::string path = dataDir + "/temp/" + name;
    WriteFileAtomic(path, page);
    return QUrl::fromLocalFile(ToQString(path)).toString();
}

}  // namespace

MainWindow::MainWindow(std::string dataDir, WindowServices services)
    : dataDir_(std::move(dataDir)),
      settingsPath_(DisplaySettingsPath(dataDir_)),
      services_(services),
      balloonTip_(new BalloonTip(this)),
      host_(*this, *balloonTip_),
      toolRunner_(dataDir_,
                  {[this](const ToolProgress& p) { Call([&] { player_.OnToolProgress(p); }); },
                   [this](const ToolOutcome& o) { Call([&] { player_.OnToolFinished(o); }); }}),
      player_(PlayerContext{services.media, services.audio, host_, lyricsDisplay_, dataDir_,
                            &toolRunner_}),
      instance_(dataDir_) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QString::fromUtf8(kProductName));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    BuildControls();
    BuildMenus();
    ConnectHandlers();
    resize(kStartWidth, kStartHeight);
    ApplySizeRules();
    // The output plays at the slider's level from the first sample, not at
    // the player's own default until a control first applies the volume.
    player_.ApplyVolume();
    // Without a sound output the lessons play on in silence: say so once.
    if (auto* mpv = dynamic_cast<MpvMediaPlayer*>(&services_.media)) {
        mpv->OnSilentFallback([this] {
            host_.ShowBalloonTip("未找到声音输出设备，将静音播放。", Control::PlaylistBox, 35, 150);
        });
    }
}

// The desktop's media controls go through the window's own operations (and
// so refresh the window as a click would).
class MainWindow::DesktopControls : public MediaControls {
  public:
    explicit DesktopControls(MainWindow& window) : window_(window) {}

    MediaStatus Status() override { return window_.player_.DescribePlayback(); }
    std::int64_t PositionMs() override {
        const std::int64_t position = window_.services_.media.GetPosition();
        return position < 0 ? 0 : position;
    }
    void PlayPause() override { Run(&Player::TogglePlayback); }
    void Play() override { Run(&Player::PlayOrResume); }
    void Pause() override { Run(&Player::PauseIfPlaying); }
    void Stop() override { Run(&Player::StopPlayback); }
    void Next() override { Run(&Player::NextTrack); }
    void Previous() override { Run(&Player::PreviousTrack); }
    void SeekTo(std::int64_t ms) override {
        window_.Call([&] { window_.player_.SeekToPosition(ms); });
    }
    void SetVolume(int percent) override {
        window_.Call([&] { window_.player_.SetVolumeSlider(percent); });
        window_.ShowControls();
        if (window_.mpris_ != nullptr) {
            window_.mpris_->Update();
        }
    }
    void Raise() override { window_.BringToFront(); }
    // After the bus has had its answer: the close may ask the learner first.
    void Quit() override {
        QTimer::singleShot(0, &window_, [this] { window_.close(); });
    }

  private:
    void Run(void (Player::*operation)()) {
        window_.Call([&] { (window_.player_.*operation)(); });
    }

    MainWindow& window_;
};

bool MainWindow::OfferMediaControls(const QDBusConnection& connection) {
    if (mpris_ != nullptr) {
        return false;
    }
    desktopControls_ = std::make_unique<DesktopControls>(*this);
    mpris_ = std::make_unique<MprisService>(*desktopControls_);
    if (!mpris_->Register(connection)) {
        mpris_.reset();
        desktopControls_.reset();
        return false;
    }
    return true;
}

void MainWindow::BringToFront() {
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

void MainWindow::BuildControls() {
    MakeFrame(this, "外形框5", {7, 6, 211, 28});
    MakeFrame(this, "外形框2", {221, 6, 276, 28});
    MakeFrame(this, "外形框3", {500, 6, 57, 28});
    lyricsFontFrame_ = MakeFrame(this, "外形框4", {560, 6, 157, 28});
    MakeFrame(this, "外形框6", {6, 157, 211, 28});
    MakeFrame(this, "外形框1", {6, 219, 211, 30});

    MakeLabel(this, "透明标签7", "时间修正：", {14, 8, 58, 24});
    timeOffsetBox_ = MakeDropDownList(this, "timeOffsetBox", {70, 10, 48, 20});
    AddItems(*timeOffsetBox_, kTimeOffsets);
    confirmEditButton_ = MakeButton(this, "confirmEditButton", "确认修改", {121, 7, 58, 26});
    saveNotebookButton_ = MakeButton(this, "saveNotebookButton", "保存", {180, 8, 34, 24});

    MakeLabel(this, "透明标签1", "复读方式：", {225, 8, 55, 24});
    repeatModeBox_ = MakeDropDownList(this, "repeatModeBox", {281, 10, 132, 20});
    AddItems(*repeatModeBox_, kRepeatModes);
    MakeLabel(this, "透明标签6", "次数：", {417, 8, 30, 24});
    repeatCountBox_ = MakeDropDownList(this, "repeatCountBox", {449, 10, 44, 20});
    for (int count = 1; count <= 50; ++count) {
        repeatCountBox_->addItem(QString::number(count));
    }
    for (int count = 60; count <= 100; count += 10) {
        repeatCountBox_->addItem(QString::number(count));
    }

    MakeLabel(this, "透明标签3", "字幕：", {506, 7, 49, 24});
    singleLineCheck_ = new QCheckBox(this);
    singleLineCheck_->setObjectName(QStringLiteral("singleLineCheck"));
    singleLineCheck_->setGeometry(538, 13, 14, 14);

    MakeLabel(this, "透明标签4", "字体：", {565, 8, 49, 24});
    lyricsFontNameBox_ = MakeDropDownList(this, "lyricsFontNameBox", {596, 10, 72, 20});
    AddItems(*lyricsFontNameBox_, kLyricsFontNames);
    lyricsFontSizeBox_ = MakeDropDownList(this, "lyricsFontSizeBox", {670, 10, 45, 20});
    AddItems(*lyricsFontSizeBox_, kLyricsFontSizes);

    notebookBox_ = new QPlainTextEdit(this);
    notebookBox_->setObjectName(QStringLiteral("notebookBox"));
    notebookBox_->setGeometry(6, 37, 211, 117);

    speedCheck_ = new QCheckBox(this);
    speedCheck_->setObjectName(QStringLiteral("speedCheck"));
    speedCheck_->setGeometry(12, 163, 16, 16);
    speedBox_ = MakeDropDownList(this, "speedBox", {31, 161, 56, 20});
    AddItems(*speedBox_, kSpeeds);
    speedButton_ = MakeButton(this, "speedButton", "变速", {91, 159, 42, 24});
    clearButton_ = MakeButton(this, "clearButton", "清除", {134, 159, 40, 24});
    homePageButton_ = MakeButton(this, "homePageButton", "官网", {175, 159, 38, 24});

    addButton_ = MakeButton(this, "addButton", "添加", {6, 187, 42, 30});
    deleteButton_ = MakeButton(this, "deleteButton", "删除", {48, 187, 42, 30});
    modeButton_ = MakeButton(this, "modeButton", "模式", {90, 187, 42, 30});
    pauseButton_ = MakeButton(this, "pauseButton", "暂停", {132, 187, 42, 30});
    resumeButton_ = MakeButton(this, "resumeButton", "继续", {174, 187, 44, 30});

    MakeLabel(this, "透明标签2", "音量：", {12, 222, 32, 24});
    volumeSlider_ = new QSlider(Qt::Horizontal, this);
    volumeSlider_->setObjectName(QStringLiteral("volumeSlider"));
    volumeSlider_->setGeometry(44, 226, 166, 16);
    volumeSlider_->setRange(0, 100);
    volumeSlider_->setValue(player_.State().volumePercent);

    playlistBox_ = new PlaylistBox(this);
    playlistBox_->setObjectName(QStringLiteral("playlistBox"));
    playlistBox_->setGeometry(6, 253, 211, 291);

    subtitleBox_ = new SubtitleBox(this);
    subtitleBox_->setObjectName(QStringLiteral("subtitleBox"));
    subtitleBox_->setGeometry(221, 37, 496, 180);
    player_.Fields().subtitleBoxText = kHelpText;
    subtitleBox_->setPlainText(ToDisplayText(kHelpText));

    tableModel_ = new SubtitleTableModel(player_.Table(), this);
    subtitleTable_ = new SubtitleTableView(*tableModel_, this);
    subtitleTable_->setObjectName(QStringLiteral("subtitleTable"));
    subtitleTable_->setGeometry(221, 220, 496, 324);

    // Two empty transparent labels lie over the table's left edge.
    MakeLabel(this, "透明标签8", "", {222, 216, 26, 200});
    MakeLabel(this, "透明标签5", "", {223, 251, 25, 173});

    statusBar_ = new StatusLine(this);
    statusBar_->SetPaneText(0, QStringLiteral(" 播放时间："));
    statusBar_->SetPaneText(1, QStringLiteral(" 已播放行数："));
    statusBar_->SetPaneText(2, QStringLiteral(" 复读次数："));
    statusBar_->SetPaneText(3, QStringLiteral("播放路径："));

    boxColourPicker_ = new ColourPicker(this);
    boxColourPicker_->setObjectName(QStringLiteral("boxColourPicker"));
    boxColourPicker_->setGeometry(223, 36, 48, 24);
    tableColourPicker_ = new ColourPicker(this);
    tableColourPicker_->setObjectName(QStringLiteral("tableColourPicker"));
    tableColourPicker_->setGeometry(223, 222, 48, 24);

    ShowControls();
    ShowButtons();
}

void MainWindow::BuildMenus() {
    playModeMenu_.setTitle(QStringLiteral("模式"));
    playModeMenu_.setObjectName(QStringLiteral("playModeMenu"));
    for (std::size_t i = 0; i < playModeActions_.size(); ++i) {
        QAction* action = playModeMenu_.addAction(QString::fromUtf8(kPlayModes[i].text));
        action->setCheckable(true);
        const PlayMode mode = kPlayModes[i].mode;
        connect(action, &QAction::triggered, this,
                [this, mode] { Call([&] { player_.ChoosePlayMode(mode); }); });
        playModeActions_[i] = action;
    }
    ShowPlayMode();

    deleteMenu_.setTitle(QStringLiteral("删除"));
    deleteMenu_.setObjectName(QStringLiteral("deleteMenu"));
    connect(deleteMenu_.addAction(QStringLiteral("删除选中项目")), &QAction::triggered, this,
            [this] { Call([&] { player_.DeleteSelectedEntry(); }); });
    connect(deleteMenu_.addAction(QStringLiteral("删除所有项目")), &QAction::triggered, this,
            [this] { Call([&] { player_.DeleteAllEntries(); }); });

    addMenu_.setTitle(QStringLiteral("添加"));
    addMenu_.setObjectName(QStringLiteral("addMenu"));
    connect(addMenu_.addAction(QStringLiteral("添加文件")), &QAction::triggered, this, [this] {
        const QStringList chosen = QFileDialog::getOpenFileNames(
            this, QStringLiteral("打开MP3文件"), QString(),
            QStringLiteral("MP3文件（*.mp3）(*.mp3)"), nullptr, QFileDialog::HideNameFilterDetails);
        std::vector<std::string> files;
        for (const QString& file : chosen) {
            files.push_back(ToUtf8(file));
        }
        Call([&] { player_.AddFiles(files); });
    });
    connect(addMenu_.addAction(QStringLiteral("添加文件夹")), &QAction::triggered, this, [this] {
        const QString chosen =
            QFileDialog::getExistingDirectory(this, QStringLiteral("添加文件夹"));
        std::optional<std::string> folder;
        if (!chosen.isEmpty()) {
            folder = ToUtf8(chosen);
        }
        Call([&] { player_.AddFolder(folder); });
    });

    tableMenu_.setTitle(QStringLiteral("字幕列表"));
    tableMenu_.setObjectName(QStringLiteral("tableMenu"));
    connect(tableMenu_.addAction(QStringLiteral("字体设置2")), &QAction::triggered, this,
            &MainWindow::ChooseTableFont);
    connect(tableMenu_.addAction(QStringLiteral("背景色2")), &QAction::triggered, this,
            [this] { tableColourPicker_->Offer(subtitleTable_->Background()); });

    boxMenu_.setTitle(QStringLiteral("字幕框"));
    boxMenu_.setObjectName(QStringLiteral("boxMenu"));
    connect(boxMenu_.addAction(QStringLiteral("字体设置1")), &QAction::triggered, this,
            &MainWindow::ChooseBoxFont);
    connect(boxMenu_.addAction(QStringLiteral("背景色1")), &QAction::triggered, this,
            [this] { boxColourPicker_->Offer(subtitleBox_->palette().color(QPalette::Base)); });
}

template <typename Operation>
void MainWindow::Call(Operation operation) {
    try {
        operation();
    } catch (const std::exception& error) {
        ShowFailure(error.what());
    }
    Refresh();
    // Whatever the handler changed, the engine's next decision may differ.
    WakePlaybackTimer();
}

void MainWindow::ConnectHandlers() {
    connect(timeOffsetBox_, &QComboBox::activated, this, [this] {
        Call([&] { player_.ChooseTimeOffset(ToUtf8(timeOffsetBox_->currentText())); });
    });
    connect(confirmEditButton_, &QPushButton::clicked, this,
            [this] { Call([&] { player_.ApplyTimeCorrection(); }); });
    connect(saveNotebookButton_, &QPushButton::clicked, this,
            [this] { Call([&] { player_.SaveNotebook(); }); });
    connect(repeatModeBox_, &QComboBox::activated, this, [this] {
        Call([&] { player_.ChooseRepeatMode(ToUtf8(repeatModeBox_->currentText())); });
    });
    connect(repeatCountBox_, &QComboBox::activated, this, [this] {
        Call([&] { player_.ChooseRepeatCount(ToUtf8(repeatCountBox_->currentText())); });
    });
    connect(singleLineCheck_, &QCheckBox::clicked, this,
            [this](bool checked) { Call([&] { player_.SetSingleLineCheck(checked); }); });
    connect(lyricsFontNameBox_, &QComboBox::activated, this, [this] {
        Call([&] { player_.ChooseLyricsFontName(ToUtf8(lyricsFontNameBox_->currentText())); });
    });
    connect(lyricsFontSizeBox_, &QComboBox::activated, this, [this] {
        Call([&] { player_.ChooseLyricsFontSize(ToUtf8(lyricsFontSizeBox_->currentText())); });
    });
    connect(notebookBox_, &QPlainTextEdit::textChanged, this, [this] {
        Call([&] { player_.SetNotebookText(FromDisplayText(notebookBox_->toPlainText())); });
    });
    connect(speedCheck_, &QCheckBox::clicked, this,
            [this](bool checked) { Call([&] { player_.SetSpeedCheck(checked); }); });
    connect(speedBox_, &QComboBox::activated, this,
            [this] { Call([&] { player_.ChooseSpeed(ToUtf8(speedBox_->currentText())); }); });
    connect(speedButton_, &QPushButton::clicked, this,
            [this] { Call([&] { player_.ConvertSpeed(); }); });
    connect(clearButton_, &QPushButton::clicked, this,
            [this] { Call([&] { player_.ClearConvertedFiles(); }); });
    connect(homePageButton_, &QPushButton::clicked, this, &MainWindow::OpenHomePages);
    connect(addButton_, &QPushButton::clicked, this, [this] { PopUpBelow(addMenu_, *addButton_); });
    connect(deleteButton_, &QPushButton::clicked, this,
            [this] { PopUpBelow(deleteMenu_, *deleteButton_); });
    connect(modeButton_, &QPushButton::clicked, this,
            [this] { PopUpBelow(playModeMenu_, *modeButton_); });
    connect(pauseButton_, &QPushButton::clicked, this,
            [this] { Call([&] { player_.PausePlayback(); }); });
    connect(resumeButton_, &QPushButton::clicked, this,
            [this] { Call([&] { player_.ResumePlayback(); }); });
    connect(volumeSlider_, &QSlider::valueChanged, this,
            [this](int value) { Call([&] { player_.SetVolumeSlider(value); }); });

    connect(playlistBox_, &QListWidget::currentRowChanged, this,
            [this](int row) { Call([&] { player_.SelectPlaylistRow(row); }); });
    connect(playlistBox_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int row = playlistBox_->row(item);
        Call([&] { player_.PlaylistRowDoubleClicked(row); });
    });
    connect(
        playlistBox_, &PlaylistBox::FilesDropped, this,
        [this](const std::vector<std::string>& paths) { Call([&] { player_.DropFiles(paths); }); });

    connect(subtitleTable_, &SubtitleTableView::Hovered, this,
            [this](int row, int column) { Call([&] { player_.TrackHoveredRow(row, column); }); });
    connect(subtitleTable_, &SubtitleTableView::LeftClicked, this,
            [this] { Call([&] { player_.JumpToLine(); }); });
    connect(subtitleTable_, &SubtitleTableView::MenuRequested, this,
            [this](const QPoint& at) { tableMenu_.popup(at); });
    connect(subtitleTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                Call([&] { player_.OnCurrentRowChanged(current.isValid() ? current.row() : -1); });
            });
    connect(subtitleBox_, &SubtitleBox::MenuRequested, this,
            [this](const QPoint& at) { boxMenu_.popup(at); });
    connect(boxColourPicker_, &ColourPicker::ColourChosen, this, &MainWindow::ApplyBoxColour);
    connect(tableColourPicker_, &ColourPicker::ColourChosen, this, &MainWindow::ApplyTableColour);

    playbackTimer_.setTimerType(Qt::PreciseTimer);
    playbackTimer_.setSingleShot(true);
    playbackTimer_.setInterval(1);
    connect(&playbackTimer_, &QTimer::timeout, this, &MainWindow::PlaybackTick);
    statusTimer_.setInterval(500);
    connect(&statusTimer_, &QTimer::timeout, this, &MainWindow::RefreshStatusLine);
    connect(&instance_, &SingleInstance::PathsReceived, this,
            [this](const std::vector<std::string>& paths) {
                RestoreFromTray();
                raise();
                activateWindow();
                OpenPaths(paths);
            });
}

bool MainWindow::Start(const std::vector<std::string>& handOver) {
    ApplySkin();

    StateFields& fields = player_.Fields();
    fields.activeRepeatCount = "1";
    fields.repeatCountText = "1";
    fields.timeOffsetText = kTimeOffsets[5];
    fields.speedText = kSpeeds[8];
    fields.repeatModeText = kRepeatModes[0];
    fields.lyricsFontNameText = kLyricsFontNames[2];
    fields.lyricsFontSizeText = kLyricsFontSizes[8];
    fields.pauseEnabled = true;
    fields.resumeEnabled = false;
    ShowControls();
    ShowButtons();

    const std::string refusedHotkeys = player_.RegisterHotkeys(services_.hotkeys);
    CreateDataFolders();
    tools_ = FindTools(dataDir_);
    LoadDisplaySettings();
    Call([&] { player_.LoadPlaylist(); });
    playlistBox_->AcceptFileDrops();
    lyricsWindow_.Create(std::nullopt, 300);
    lyricsWindow_.SetDraggable(true);
    lyricsWindow_.SetNoClose(true);
    Call([&] { player_.ApplyLyricsFont(); });

    if (!instance_.Claim(handOver)) {
        return false;
    }
    started_ = true;
    statusTimer_.start();
    // Only now, with the data folder held, may leftovers of an interrupted
    // save be removed: a second instance never touches the first one's files.
    // What the learner must know about the folder joins the hotkeys' tip.
    const std::string folderNotes = player_.TidyDataFolder();
    ShowStartupNotes(refusedHotkeys.empty() || folderNotes.empty()
                         ? refusedHotkeys + folderNotes
                         : refusedHotkeys + "\r\n" + folderNotes);
    return true;
}

void MainWindow::CreateDataFolders() {
    for (const char* name : kDataFolders) {
        std::error_code error;
        std::filesystem::create_directory(std::filesystem::path(dataDir_) / name, error);
    }
}

void MainWindow::ShowStartupNotes(const std::string& notes) {
    if (notes.empty()) {
        return;
    }
    // Once the window stands on the screen, below the top bar.
    QTimer::singleShot(800, this, [this, text = ToDisplayText(notes)] {
        balloonTip_->ShowAt(text, mapToGlobal(subtitleBox_->pos() + QPoint(35, 32)));
    });
}

void MainWindow::ShowFailure(const char* reason) {
    balloonTip_->ShowAt(ToDisplayText(std::string("操作失败：") + reason),
                        mapToGlobal(subtitleBox_->pos() + QPoint(35, 32)));
}

void MainWindow::OnHotkey(int id) {
    Call([&] { player_.OnHotkey(id); });
}

void MainWindow::OpenPaths(const std::vector<std::string>& paths) {
    Call([&] { player_.OpenPaths(paths); });
}

void MainWindow::Refresh() {
    const std::uint32_t changes = player_.TakeChanges();
    if (changes == 0) {
        return;
    }
    const StateFields& state = player_.State();
    if ((changes & kTableChanged) != 0) {
        tableModel_->Reload();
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
        subtitleBox_->setPlainText(ToDisplayText(Utf8Prefix(state.subtitleBoxText, mostInView)));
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
    if (mpris_ != nullptr) {
        mpris_->Update();
    }
}

void MainWindow::ShowCurrentRow() {
    const int row = player_.Table().CurrentRow();
    {
        const QSignalBlocker blocker(subtitleTable_->selectionModel());
        subtitleTable_->ShowCurrentRow(row);
    }
    subtitleTable_->viewport()->update();
    player_.OnCurrentRowChanged(row);
}

void MainWindow::ShowPlaylistRows() {
    const QSignalBlocker blocker(playlistBox_);
    const Playlist& playlist = player_.GetPlaylist();
    playlistBox_->clear();
    for (int row = 0; row < playlist.Count(); ++row) {
        playlistBox_->addItem(ToQString(playlist.RowText(row)));
    }
}

void MainWindow::ShowPlaylistSelection() {
    const QSignalBlocker blocker(playlistBox_);
    const int row = player_.GetPlaylist().SelectedRow();
    if (row < 0) {
        playlistBox_->clearSelection();
        playlistBox_->setCurrentRow(-1);
    } else {
        playlistBox_->setCurrentRow(row);
        playlistBox_->scrollToItem(playlistBox_->item(row));
    }
}

void MainWindow::ShowNotebook() {
    const std::string& text = player_.State().notebookText;
    if (FromDisplayText(notebookBox_->toPlainText()) == text) {
        return;
    }
    const QSignalBlocker blocker(notebookBox_);
    notebookBox_->setPlainText(ToDisplayText(text));
    notebookBox_->moveCursor(QTextCursor::End);
}

void MainWindow::ShowPlayMode() {
    const PlayMode mode = player_.State().playMode;
    for (std::size_t i = 0; i < playModeActions_.size(); ++i) {
        playModeActions_[i]->setChecked(kPlayModes[i].mode == mode);
    }
}

void MainWindow::ShowControls() {
    const StateFields& state = player_.State();
    const auto show = [](QComboBox& box, const std::string& text) {
        const QSignalBlocker blocker(&box);
        const QString shown = ToQString(text);
        if (box.currentText() != shown) {
            box.setCurrentIndex(box.findText(shown));
        }
    };
    show(*timeOffsetBox_, state.timeOffsetText);
    show(*repeatModeBox_, state.repeatModeText);
    show(*repeatCountBox_, state.repeatCountText);
    show(*lyricsFontNameBox_, state.lyricsFontNameText);
    show(*lyricsFontSizeBox_, state.lyricsFontSizeText);
    show(*speedBox_, state.speedText);
    const QSignalBlocker singleLineBlocker(singleLineCheck_);
    singleLineCheck_->setChecked(state.singleLineChecked);
    const QSignalBlocker speedBlocker(speedCheck_);
    speedCheck_->setChecked(state.speedChecked);
    const QSignalBlocker volumeBlocker(volumeSlider_);
    volumeSlider_->setValue(state.volumePercent);
}

void MainWindow::ShowButtons() {
    pauseButton_->setEnabled(player_.State().pauseEnabled);
    resumeButton_->setEnabled(player_.State().resumeEnabled);
}

void MainWindow::RunPlaybackTimer() {
    if (player_.State().playbackTimerPeriod > 0) {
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
    Refresh();
    const std::int64_t sleepMs = player_.TickSleepMs();
    if (player_.State().playbackTimerPeriod <= 0 || sleepMs == Player::kSleepUntilWoken ||
        closed_) {
        playbackTimer_.stop();
    } else {
        playbackTimer_.start(static_cast<int>(std::max<std::int64_t>(sleepMs, 1)));
    }
}

void MainWindow::WakePlaybackTimer() {
    if (player_.State().playbackTimerPeriod > 0 && !closed_) {
        playbackTimer_.start(0);
    }
}

void MainWindow::RefreshStatusLine() {
    malloc_trim(0);
    const StateFields& state = player_.State();
    const std::string position = PositionTimeText(services_.media.GetPosition(), false);
    const std::string length = LengthTimeText(services_.media.GetLength());
    statusBar_->SetPaneText(0, ToQString(" 播放时间：" + position + "  ▏" + length + "   "));
    statusBar_->SetPaneText(
        1, ToQString(" 已播放行数：" + state.currentLineNoText + "  ▏" + state.lineCountText));
    statusBar_->SetPaneText(
        2, ToQString(" 复读次数：" + state.repeatCounter + "  ▏" + state.repeatCountText));
    statusBar_->SetPaneText(3, ToQString("播放路径：" + state.songPathText));
}

void MainWindow::ApplySizeRules() {
    const int w = width();
    const int h = height();
    subtitleTable_->resize(w - 226, h - 242);
    playlistBox_->resize(playlistBox_->width(), h - 275);
    subtitleBox_->resize(w - 226, subtitleBox_->height());
    lyricsFontFrame_->resize(w - 565, lyricsFontFrame_->height());
    lyricsFontSizeBox_->resize(w - 679, lyricsFontSizeBox_->height());
    statusBar_->setGeometry(0, h - StatusLine::kHeight, w, StatusLine::kHeight);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() < kMinimumWidth || height() < kMinimumHeight) {
        resize(qMax(width(), kMinimumWidth), qMax(height(), kMinimumHeight));
        return;
    }
    ApplySizeRules();
}

void MainWindow::PopUpBelow(QMenu& menu, const QWidget& button) {
    menu.popup(mapToGlobal(button.pos() + QPoint(0, button.height())));
}

void MainWindow::LoadDisplaySettings() {
    // The skin's polish comes first: a polish after the fonts are set (the
    // first show, when the skin was already in place) would replace them.
    ensurePolished();
    const DisplaySettings settings = vorlan::LoadDisplaySettings(settingsPath_);
    subtitleBox_->setFont(ToQFont(settings.boxFont));
    subtitleTable_->setFont(ToQFont(settings.tableFont));
    SetBaseColour(*subtitleBox_, ToQColor(settings.boxBackground));
    subtitleTable_->SetBackground(ToQColor(settings.tableBackground));
    tableModel_->SetTextBackground(ToQColor(settings.tableTextBackground));
}

void MainWindow::ChooseBoxFont() {
    bool confirmed = false;
    const QFont chosen =
        QFontDialog::getFont(&confirmed, subtitleBox_->font(), this, QStringLiteral("字体设置1"),
                             QFontDialog::DontUseNativeDialog);
    if (!confirmed) {
        return;
    }
    boxFontSpec_ = FromQFont(chosen);
    subtitleBox_->setFont(ToQFont(boxFontSpec_));
    SaveBoxFont(settingsPath_, boxFontSpec_);
}

void MainWindow::ChooseTableFont() {
    bool confirmed = false;
    const QFont chosen =
        QFontDialog::getFont(&confirmed, subtitleTable_->font(), this, QStringLiteral("字体设置2"),
                             QFontDialog::DontUseNativeDialog);
    if (!confirmed) {
        return;
    }
    tableFontSpec_ = FromQFont(chosen);
    subtitleTable_->setFont(ToQFont(tableFontSpec_));
    SaveTableFont(settingsPath_, tableFontSpec_);
}

void MainWindow::ApplyBoxColour(const QColor& colour) {
    SetBaseColour(*subtitleBox_, colour);
    SaveBoxColour(settingsPath_, FromQColor(colour));
}

void MainWindow::ApplyTableColour(const QColor& colour) {
    subtitleTable_->SetBackground(colour);
    tableModel_->SetTextBackground(colour);
    SaveTableColour(settingsPath_, FromQColor(colour));
}

// Opens the two addresses of the settings file. Only a web address (http or
// https with a host) is handed to the desktop: the file may come from
// anywhere, and a local file, a script address or a text the opener would
// take for an option must not be opened. Such a value, like an empty one,
// gives way to the page carried in the program, and a tip names it.
void MainWindow::OpenHomePages() {
    const auto open = [this](const char* key, const char* pageName, const char* page) {
        const std::string value = ReadProfileString(settingsPath_, kHomeSection, key, "");
        const QUrl url(ToQString(value), QUrl::StrictMode);
        if (url.isValid() &&
            (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
            !url.host().isEmpty()) {
            QDesktopServices::openUrl(url);
            return;
        }
        if (!value.empty()) {
            balloonTip_->ShowAt(QStringLiteral("不是网址，未打开：") + ToQString(value).left(80),
                                mapToGlobal(homePageButton_->pos() + QPoint(20, 30)));
        }
        QDesktopServices::openUrl(QUrl(CarriedPage(dataDir_, pageName, page)));
    };
    open(kShopPageKey, "帮助.html", kHelpPage);
    open(kHomePageKey, "关于.html", kAboutPage);
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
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
        trayIcon_->setToolTip(QString::fromUtf8(kProductName));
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
    if (trayIcon_ == nullptr || !trayIcon_->isVisible()) {
        return;
    }
    showNormal();
    activateWindow();
    trayIcon_->hide();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (started_) {
        // The saves come first: when one fails, the learner may call the
        // close off, and everything, the hotkeys too, goes on as before. A
        // close asked for while that question is open (the close button
        // again, SIGTERM) is refused: the open question decides.
        static bool asking = false;
        if (asking) {
            event->ignore();
            return;
        }
        asking = true;
        const bool mayClose = player_.SaveBeforeClose();
        asking = false;
        if (!mayClose) {
            event->ignore();
            return;
        }
        started_ = false;
        player_.UnregisterHotkeys(services_.hotkeys);
    }
    // A conversion that is going ends with the window: its program, and its
    // temporary file, go.
    player_.CancelConversion();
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
