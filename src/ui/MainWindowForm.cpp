// The main window's form: every control in the form's order with its kind,
// name, caption and place, the core's list that fills it, the field it shows
// and what it runs; the popup menus' items; and the building, showing and
// wiring of the controls from these tables.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "ui/ColourPicker.h"
#include "ui/MainWindow.h"
#include "ui/PlaylistBox.h"
#include "ui/QtText.h"
#include "ui/StatusLine.h"
#include "ui/SubtitleBox.h"
#include "ui/SubtitleTableView.h"

namespace vorlan {

namespace {

using W = MainWindow;
using F = StateFields;
using P = Player;

// The texts of one of the core's lists, for a drop-down list.
template <typename Item, std::size_t N, typename Text>
QStringList TextsOf(const Item (&items)[N], Text Item::*text) {
    QStringList texts;
    for (const Item& item : items) {
        texts.append(ToQString(item.*text));
    }
    return texts;
}

template <std::size_t N>
QStringList TextsOf(const std::string_view (&items)[N]) {
    QStringList texts;
    for (std::string_view item : items) {
        texts.append(ToQString(item));
    }
    return texts;
}

QStringList TimeOffsetItems() {
    return TextsOf(kTimeOffsetItems, &TimeOffsetItem::text);
}
QStringList RepeatModeItems() {
    return TextsOf(kRepeatModes, &RepeatMode::name);
}
QStringList RepeatCountItems() {
    return TextsOf(kRepeatCounts);
}
QStringList LyricsFontNameItems() {
    return TextsOf(kLyricsFontNames);
}
QStringList LyricsFontSizeItems() {
    return TextsOf(kLyricsFontSizes);
}
QStringList SpeedItems() {
    return TextsOf(kSpeedTable, &SpeedRow::speedText);
}

// Room a push button's frame and a drop-down list's frame and arrow take
// from their width.
constexpr int kButtonFrame = 6;
constexpr int kListFrameAndArrow = 22;
constexpr int kSmallestCaptionPixels = 8;

// Makes the widest of `texts` fit `room` pixels in `widget`'s font: a face
// that draws wider than the form's (another desktop theme, another face)
// gets a smaller size of itself, so that every caption shows whole and the
// form keeps its places.
void FitCaptions(QWidget& widget, const QStringList& texts, int room) {
    QFont font = widget.font();
    const auto widest = [&texts](const QFont& face) {
        const QFontMetrics metrics(face);
        int width = 0;
        for (const QString& text : texts) {
            width = std::max(width, metrics.horizontalAdvance(text));
        }
        return width;
    };
    int pixels = QFontInfo(font).pixelSize();
    while (widest(font) > room && pixels > kSmallestCaptionPixels) {
        font.setPixelSize(--pixels);
    }
    if (font != widget.font()) {
        widget.setFont(font);
    }
}

}  // namespace

// One control of the form: what it is, its name, caption and place, where the
// window keeps it, the core's list that fills a drop-down list, the field a
// list or check box shows and what the control runs.
struct MainWindow::FormControl {
    enum class Kind { Frame, Label, List, Button, Check, Other };
    using W = MainWindow;

    // A frame, kept in `keep` when the window sizes it.
    constexpr FormControl(const char* formName, QRect at, QFrame* W::*keep = nullptr)
        : kind(Kind::Frame), name(formName), place(at), frame(keep) {}
    // A transparent label.
    constexpr FormControl(const char* formName, const char* caption, QRect at)
        : kind(Kind::Label), name(formName), text(caption), place(at) {}
    // A drop-down list of `items` that shows `field`; a choice runs `choose`.
    constexpr FormControl(QComboBox* W::*keep, const char* role, QRect at, QStringList (*items)(),
                          std::string StateFields::*field,
                          void (Player::*choose)(const std::string&))
        : kind(Kind::List),
          name(role),
          place(at),
          list(keep),
          listItems(items),
          listField(field),
          chooseItem(choose) {}
    // A check box that shows `field`; a click runs `click`.
    constexpr FormControl(QCheckBox* W::*keep, const char* role, QRect at, bool StateFields::*field,
                          void (Player::*click)(bool))
        : kind(Kind::Check),
          name(role),
          place(at),
          check(keep),
          checkField(field),
          clickCheck(click) {}
    // A button whose click runs the operation `run` (none: the button does
    // nothing yet), pops up `menu` below it, or runs the window's `action`.
    constexpr FormControl(QPushButton* W::*keep, const char* role, const char* caption, QRect at,
                          void (Player::*run)() = nullptr)
        : kind(Kind::Button), name(role), text(caption), place(at), button(keep), operation(run) {}
    constexpr FormControl(QPushButton* W::*keep, const char* role, const char* caption, QRect at,
                          QMenu W::*menu)
        : kind(Kind::Button), name(role), text(caption), place(at), button(keep), popUp(menu) {}
    constexpr FormControl(QPushButton* W::*keep, const char* role, const char* caption, QRect at,
                          void (W::*action)())
        : kind(Kind::Button),
          name(role),
          text(caption),
          place(at),
          button(keep),
          windowAction(action) {}
    // Any other control, which `make` makes and keeps; without a place here
    // its size follows the window's.
    constexpr FormControl(QWidget* (W::*make)(), const char* role, QRect at = {})
        : kind(Kind::Other), name(role), place(at), makeOther(make) {}

    Kind kind;
    const char* name;  // role name, or the form's own name of a frame or label
    const char* text = "";
    QRect place;
    QFrame* W::*frame = nullptr;
    QComboBox* W::*list = nullptr;
    QCheckBox* W::*check = nullptr;
    QPushButton* W::*button = nullptr;
    QStringList (*listItems)() = nullptr;
    std::string StateFields::*listField = nullptr;
    void (Player::*chooseItem)(const std::string&) = nullptr;
    bool StateFields::*checkField = nullptr;
    void (Player::*clickCheck)(bool) = nullptr;
    void (Player::*operation)() = nullptr;
    QMenu W::*popUp = nullptr;
    void (W::*windowAction)() = nullptr;
    QWidget* (W::*makeOther)() = nullptr;
};

// An item of a popup menu: it runs an operation, or the window's own action;
// or, checkable, it shows a field of the state and its click runs `toggle`
// with the new check.
struct MainWindow::MenuItem {
    QMenu MainWindow::*menu;
    const char* text;
    void (Player::*operation)() = nullptr;
    void (MainWindow::*windowAction)() = nullptr;
    QAction* MainWindow::*keptAs = nullptr;  // where the window keeps the item
    bool StateFields::*checkField = nullptr;
    void (Player::*toggle)(bool) = nullptr;
    // The key that runs the item while the window has the focus, as
    // QKeySequence reads it; a held key runs it once.
    const char* key = nullptr;
};

// A control whose right-click pops up one of the window's menus at the
// pointer.
struct MainWindow::ContextMenu {
    const char* control;  // the control's role name
    QMenu MainWindow::*menu;
};

// In the form's order, which is the order of the keyboard focus and of
// stacking: the frames lie under the controls in them, and two empty labels
// over the table's left edge. One control a row.
// clang-format off
const MainWindow::FormControl MainWindow::kForm[] = {
    {"外形框5", {7, 6, 211, 28}},
    {"外形框2", {221, 6, 276, 28}},
    {"外形框3", {500, 6, 57, 28}},
    {"外形框4", {560, 6, 157, 28}, &W::lyricsFontFrame_},
    {"外形框6", {6, 157, 211, 28}},
    {"外形框1", {6, 219, 211, 30}},
    {"透明标签7", "时间修正：", {14, 8, 58, 24}},
    {&W::timeOffsetBox_, "timeOffsetBox", {70, 10, 48, 20}, TimeOffsetItems, &F::timeOffsetText,
     &P::ChooseTimeOffset},
    {&W::confirmEditButton_, "confirmEditButton", "确认修改", {121, 7, 58, 26},
     &P::ApplyTimeCorrection},
    {&W::saveNotebookButton_, "saveNotebookButton", "保存", {180, 8, 34, 24}, &P::SaveNotebook},
    {"透明标签1", "复读方式：", {225, 8, 55, 24}},
    {&W::repeatModeBox_, "repeatModeBox", {281, 10, 132, 20}, RepeatModeItems, &F::repeatModeText,
     &P::ChooseRepeatMode},
    {"透明标签6", "次数：", {417, 8, 30, 24}},
    {&W::repeatCountBox_, "repeatCountBox", {449, 10, 44, 20}, RepeatCountItems,
     &F::repeatCountText, &P::ChooseRepeatCount},
    {"透明标签3", "字幕：", {506, 7, 49, 24}},
    {&W::singleLineCheck_, "singleLineCheck", {538, 13, 14, 14}, &F::singleLineChecked,
     &P::SetSingleLineCheck},
    {"透明标签4", "字体：", {565, 8, 49, 24}},
    {&W::lyricsFontNameBox_, "lyricsFontNameBox", {596, 10, 72, 20}, LyricsFontNameItems,
     &F::lyricsFontNameText, &P::ChooseLyricsFontName},
    {&W::lyricsFontSizeBox_, "lyricsFontSizeBox", {670, 10, 45, 20}, LyricsFontSizeItems,
     &F::lyricsFontSizeText, &P::ChooseLyricsFontSize},
    {&W::Make<QPlainTextEdit, &W::notebookBox_>, "notebookBox", {6, 37, 211, 117}},
    {&W::speedCheck_, "speedCheck", {12, 163, 16, 16}, &F::speedChecked, &P::SetSpeedCheck},
    {&W::speedBox_, "speedBox", {31, 161, 56, 20}, SpeedItems, &F::speedText, &P::ChooseSpeed},
    {&W::speedButton_, "speedButton", "变速", {91, 159, 42, 24}, &P::ConvertSpeed},
    {&W::clearButton_, "clearButton", "清除", {134, 159, 40, 24}, &P::ClearConvertedFiles},
    {&W::homePageButton_, "homePageButton", "官网", {175, 159, 38, 24}, &P::OpenHomePages},
    {&W::addButton_, "addButton", "添加", {6, 187, 42, 30}, &W::addMenu_},
    {&W::deleteButton_, "deleteButton", "删除", {48, 187, 42, 30}, &W::deleteMenu_},
    {&W::modeButton_, "modeButton", "模式", {90, 187, 42, 30}, &W::playModeMenu_},
    {&W::pauseButton_, "pauseButton", "暂停", {132, 187, 42, 30}, &P::PausePlayback},
    {&W::resumeButton_, "resumeButton", "继续", {174, 187, 44, 30}, &P::ResumePlayback},
    {"透明标签2", "音量：", {12, 222, 32, 24}},
    {&W::Make<QSlider, &W::volumeSlider_>, "volumeSlider", {44, 226, 166, 16}},
    {&W::Make<PlaylistBox, &W::playlistBox_>, "playlistBox", {6, 253, 211, 291}},
    {&W::Make<SubtitleBox, &W::subtitleBox_>, "subtitleBox", {221, 37, 496, 180}},
    {&W::MakeSubtitleTable, "subtitleTable", {221, 220, 496, 324}},
    {"透明标签8", "", {222, 216, 26, 200}},
    {"透明标签5", "", {223, 251, 25, 173}},
    {&W::Make<StatusLine, &W::statusBar_>, "statusBar"},
    {&W::Make<ColourPicker, &W::boxColourPicker_>, "boxColourPicker", {223, 36, 48, 24}},
    {&W::Make<ColourPicker, &W::tableColourPicker_>, "tableColourPicker", {223, 222, 48, 24}},
};
// clang-format on

const MainWindow::MenuItem MainWindow::kMenuItems[] = {
    {&W::deleteMenu_, "删除选中项目", &P::DeleteSelectedEntry},
    {&W::deleteMenu_, "删除所有项目", &P::DeleteAllEntries},
    {&W::addMenu_, "添加文件", nullptr, &W::AddFilesFromDialog},
    {&W::addMenu_, "添加文件夹", nullptr, &W::AddFolderFromDialog},
    {&W::tableMenu_, "字体设置2", nullptr, &W::ChooseTableFont},
    {&W::tableMenu_, "背景色2", nullptr, &W::OfferTableColour},
    {&W::tableMenu_, "保存为LRC字幕", &P::SavePauseLines, nullptr, &W::savePauseLinesAction_},
    {.menu = &W::tableMenu_, .text = "在此处分句", .operation = &P::SplitLineHere, .key = "S"},
    {.menu = &W::tableMenu_, .text = "与下一句合并", .operation = &P::JoinWithNextLine, .key = "J"},
    {.menu = &W::tableMenu_,
     .text = "开始提前0.1秒",
     .operation = &P::MoveLineStartEarlier,
     .key = "["},
    {.menu = &W::tableMenu_,
     .text = "开始推后0.1秒",
     .operation = &P::MoveLineStartLater,
     .key = "]"},
    {.menu = &W::tableMenu_, .text = "撤销", .operation = &P::UndoLineEdit, .key = "Ctrl+Z"},
    {&W::boxMenu_, "字体设置1", nullptr, &W::ChooseBoxFont},
    {&W::boxMenu_, "背景色1", nullptr, &W::OfferBoxColour},
    {&W::speedMenu_, "实时变速（不转换）", nullptr, nullptr, &W::realTimeSpeedAction_,
     &F::realTimeSpeedChecked, &P::SetRealTimeSpeed},
    {&W::speedMenu_, "停止", &P::StopConversion},
};

const MainWindow::ContextMenu MainWindow::kContextMenus[] = {
    {"speedBox", &W::speedMenu_},
    {"speedButton", &W::speedMenu_},
};

template <typename T, T* MainWindow::*member>
QWidget* MainWindow::Make() {
    this->*member = new T(this);
    return this->*member;
}

QWidget* MainWindow::MakeSubtitleTable() {
    tableModel_ = new SubtitleTableModel(player_.Table(), this);
    subtitleTable_ = new SubtitleTableView(*tableModel_, this);
    return subtitleTable_;
}

void MainWindow::BuildControls() {
    using Kind = FormControl::Kind;
    for (const FormControl& control : kForm) {
        QWidget* widget = nullptr;
        switch (control.kind) {
            case Kind::Frame:
                widget = new QFrame(this);
                break;
            case Kind::Label: {
                auto* label = new QLabel(QString::fromUtf8(control.text), this);
                label->setTextFormat(Qt::PlainText);
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
                FitCaptions(*label, {label->text()}, control.place.width());
                widget = label;
                break;
            }
            case Kind::List: {
                auto* box = new QComboBox(this);
                box->setEditable(false);
                box->setMaxVisibleItems(15);
                box->addItems(control.listItems());
                FitCaptions(*box, control.listItems(), control.place.width() - kListFrameAndArrow);
                widget = this->*control.list = box;
                break;
            }
            case Kind::Button: {
                auto* button = new QPushButton(QString::fromUtf8(control.text), this);
                button->setAutoDefault(false);
                FitCaptions(*button, {button->text()}, control.place.width() - kButtonFrame);
                widget = this->*control.button = button;
                break;
            }
            case Kind::Check:
                widget = this->*control.check = new QCheckBox(this);
                break;
            case Kind::Other:
                widget = (this->*control.makeOther)();
                break;
        }
        widget->setObjectName(QString::fromUtf8(control.name));
        if (!control.place.isNull()) {
            widget->setGeometry(control.place);  // the status bar's follows the window's size
        }
        if (control.frame != nullptr) {
            this->*control.frame = static_cast<QFrame*>(widget);
        }
    }
    volumeSlider_->setOrientation(Qt::Horizontal);
    volumeSlider_->setRange(0, 100);
    for (std::size_t pane = 0; pane < Player::kStatusPaneTitles.size(); ++pane) {
        statusBar_->SetPaneText(static_cast<int>(pane), ToQString(Player::kStatusPaneTitles[pane]));
    }
    subtitleBox_->setPlainText(ToDisplayText(player_.GetStateFields().subtitleBoxText));
    ShowControls();
    ShowButtons();
}

void MainWindow::BuildMenus() {
    const struct {
        QMenu& menu;
        const char* role;
        const char* title;
    } menus[] = {{playModeMenu_, "playModeMenu", "模式"}, {deleteMenu_, "deleteMenu", "删除"},
                 {addMenu_, "addMenu", "添加"},           {tableMenu_, "tableMenu", "字幕列表"},
                 {boxMenu_, "boxMenu", "字幕框"},         {speedMenu_, "speedMenu", "变速"}};
    for (const auto& entry : menus) {
        entry.menu.setTitle(QString::fromUtf8(entry.title));
        entry.menu.setObjectName(QLatin1String(entry.role));
    }
    for (std::size_t i = 0; i < playModeActions_.size(); ++i) {
        QAction* action = playModeMenu_.addAction(ToQString(kPlayModes[i].text));
        action->setCheckable(true);
        const PlayMode mode = kPlayModes[i].mode;
        connect(action, &QAction::triggered, this,
                [this, mode] { RunAndRefresh([&] { player_.ChoosePlayMode(mode); }); });
        playModeActions_[i] = action;
    }
    ShowPlayMode();
    for (const MenuItem& item : kMenuItems) {
        QAction* action = (this->*item.menu).addAction(QString::fromUtf8(item.text));
        if (item.keptAs != nullptr) {
            this->*item.keptAs = action;
        }
        if (item.key != nullptr) {
            // On the window too, so that the key works while the menu is closed.
            action->setShortcut(QKeySequence(QString::fromUtf8(item.key)));
            action->setAutoRepeat(false);
            addAction(action);
        }
        if (item.toggle != nullptr) {
            action->setCheckable(true);
            action->setChecked(player_.GetStateFields().*item.checkField);
            connect(action, &QAction::triggered, this, [this, &item](bool checked) {
                RunAndRefresh([&] { (player_.*item.toggle)(checked); });
            });
            continue;
        }
        connect(action, &QAction::triggered, this,
                [this, &item] { Run(item.operation, item.windowAction); });
    }
    BuildHotkeyMenu();
    BuildShadowingMenus();
    BuildReviewMenu();
    BuildLanguageMenu();
    for (const ContextMenu& entry : kContextMenus) {
        QWidget* control = findChild<QWidget*>(QString::fromUtf8(entry.control));
        QMenu* menu = &(this->*entry.menu);
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(control, &QWidget::customContextMenuRequested, this,
                [control, menu](const QPoint& at) { menu->popup(control->mapToGlobal(at)); });
    }
}

void MainWindow::Run(void (Player::*operation)(), void (MainWindow::*action)()) {
    if (operation != nullptr) {
        RunAndRefresh([&] { (player_.*operation)(); });
    } else if (action != nullptr) {
        (this->*action)();
    }
}

void MainWindow::ConnectHandlers() {
    for (const FormControl& control : kForm) {
        if (control.chooseItem != nullptr) {
            QComboBox* box = this->*control.list;
            const auto choose = control.chooseItem;
            connect(box, &QComboBox::activated, this, [this, box, choose] {
                RunAndRefresh([&] { (player_.*choose)(ToUtf8(box->currentText())); });
            });
        } else if (control.clickCheck != nullptr) {
            const auto click = control.clickCheck;
            connect(this->*control.check, &QCheckBox::clicked, this, [this, click](bool checked) {
                RunAndRefresh([&] { (player_.*click)(checked); });
            });
        } else if (control.popUp != nullptr) {
            QPushButton* button = this->*control.button;
            QMenu* menu = &(this->*control.popUp);
            connect(button, &QPushButton::clicked, this,
                    [this, button, menu] { PopUpBelow(*menu, *button); });
        } else if (control.operation != nullptr || control.windowAction != nullptr) {
            connect(this->*control.button, &QPushButton::clicked, this,
                    [this, &control] { Run(control.operation, control.windowAction); });
        }
    }
    ConnectViews();
    playbackTimer_.setTimerType(Qt::PreciseTimer);
    playbackTimer_.setSingleShot(true);
    playbackTimer_.setInterval(1);
    connect(&playbackTimer_, &QTimer::timeout, this, &MainWindow::PlaybackTick);
    statusTimer_.setInterval(500);
    connect(&statusTimer_, &QTimer::timeout, this, &MainWindow::RefreshStatusLine);
    connect(&instance_, &SingleInstance::CommandReceived, this, &MainWindow::RunRemoteCommand);
    connect(&instance_, &SingleInstance::PathsReceived, this,
            [this](const std::vector<std::string>& paths) {
                RestoreFromTray();
                raise();
                activateWindow();
                OpenPaths(paths);
            });
}

void MainWindow::ShowControls() {
    const StateFields& state = player_.GetStateFields();
    for (const FormControl& control : kForm) {
        if (control.listField != nullptr) {
            QComboBox& box = *(this->*control.list);
            const QSignalBlocker blocker(&box);
            const QString shown = ToQString(state.*control.listField);
            if (box.currentText() != shown) {
                box.setCurrentIndex(box.findText(shown));
            }
        } else if (control.checkField != nullptr) {
            QCheckBox& check = *(this->*control.check);
            const QSignalBlocker blocker(&check);
            check.setChecked(state.*control.checkField);
        }
    }
    // The menus' checkable items, once the menus are built.
    for (const MenuItem& item : kMenuItems) {
        if (item.checkField != nullptr && this->*item.keptAs != nullptr) {
            (this->*item.keptAs)->setChecked(state.*item.checkField);
        }
    }
    const QSignalBlocker volumeBlocker(volumeSlider_);
    volumeSlider_->setValue(state.volumePercent);
    ShowHotkeyChoice();
    ShowShadowingChoices();
    ShowLanguageChoice();
}

}  // namespace vorlan
