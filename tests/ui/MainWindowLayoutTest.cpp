// Every visible control of the main window after start-up: its place in
// client coordinates, its kind, its text or items, its start selection and
// whether it is enabled and shown; the table's columns, the status bar's
// panes and the popup menus.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>

#include "WindowFixture.h"
#include "ui/StatusLine.h"

using vorlan::test::WindowFixture;

namespace {

// Holds the expected start-up look as tables and compares the live window with them.
// windowAfterStartUp shows a window through its fixture, then walks kControls, kItems and kMenus,
// finding each widget by name; TextOf and Describe turn a widget into comparable text.
// statusPanesAtStart builds a fixture of its own and looks at the status bar alone. A failed check
// ends its test function, so later rows go unexamined until the first mismatch is gone. The value
// below cannot equal the 0 or 1 that a real check box yields.
constexpr int kNotACheckBox = -1;
constexpr int kNoSelection = -1;

struct ControlRow {
    const char* name;  // role name, or the form's name for frames and labels
    // Tested with inherits(), so a subclass passes: the status bar row asks for QWidget though the
    // object is a StatusLine.
    const char* kind;  // the widget class
    // Relative to the parent widget, as QWidget::geometry() gives it; the test insists that the
    // parent is the window itself, which makes these client coordinates.
    QRect place;       // at the start size 730 × 520
    // An empty string is still compared and demands an empty widget; nullptr skips the comparison.
    // Frames, the slider, the list, the table and the status bar carry nullptr because TextOf has
    // no text for them.
    const char* text;  // caption, label, current item or box text; nullptr: none to check
    // Zero-based and tied to the lists in kItems: timeOffsetBox selects 5 because five positive
    // offsets, +500 to +100, come before -100. Inserting an item ahead of the selected one shifts
    // this number.
    int selected;      // current item of a drop-down list
    int checked;
    bool enabled;
};

// Compared as one string with toPlainText(), which joins paragraphs with a newline, so the line
// breaks and the blank before the third line's arrow are part of the expected text.
const char* const kHelp =
    "Vorlan英语专用播放器V1.6\n←：暂停|继续（含记错功能）\n →：复读\n↑：上一首\n↓：下一首";

// Heights and widths that follow the client size (730 × 520): subtitleTable
// 730 − 226 by 520 − 242, playlistBox 520 − 275 high, subtitleBox 730 − 226
// wide, 外形框4 730 − 565 wide, lyricsFontSizeBox 730 − 679 wide.
const ControlRow kControls[] = {
    {"外形框5", "QFrame", {7, 6, 211, 28}, nullptr, kNoSelection, kNotACheckBox, true},
    {"透明标签7", "QLabel", {14, 8, 58, 24}, "时间修正：", kNoSelection, kNotACheckBox, true},
    {"timeOffsetBox", "QComboBox", {70, 10, 48, 20}, "-100", 5, kNotACheckBox, true},
    {"confirmEditButton",
     "QPushButton",
     {121, 7, 58, 26},
     "确认修改",
     kNoSelection,
     kNotACheckBox,
     true},
    {"saveNotebookButton",
     "QPushButton",
     {180, 8, 34, 24},
     "保存",
     kNoSelection,
     kNotACheckBox,
     true},
    {"外形框2", "QFrame", {221, 6, 276, 28}, nullptr, kNoSelection, kNotACheckBox, true},
    {"透明标签1", "QLabel", {225, 8, 55, 24}, "复读方式：", kNoSelection, kNotACheckBox, true},
    {"repeatModeBox", "QComboBox", {281, 10, 132, 20}, "默认", 0, kNotACheckBox, true},
    {"透明标签6", "QLabel", {417, 8, 30, 24}, "次数：", kNoSelection, kNotACheckBox, true},
    {"repeatCountBox", "QComboBox", {449, 10, 44, 20}, "1", 0, kNotACheckBox, true},
    {"外形框3", "QFrame", {500, 6, 57, 28}, nullptr, kNoSelection, kNotACheckBox, true},
    {"透明标签3", "QLabel", {506, 7, 49, 24}, "字幕：", kNoSelection, kNotACheckBox, true},
    {"singleLineCheck", "QCheckBox", {538, 13, 14, 14}, "", kNoSelection, 1, true},
    {"外形框4", "QFrame", {560, 6, 165, 28}, nullptr, kNoSelection, kNotACheckBox, true},
    {"透明标签4", "QLabel", {565, 8, 49, 24}, "字体：", kNoSelection, kNotACheckBox, true},
    {"lyricsFontNameBox", "QComboBox", {596, 10, 72, 20}, "微软雅黑", 2, kNotACheckBox, true},
    {"lyricsFontSizeBox", "QComboBox", {670, 10, 51, 20}, "70", 8, kNotACheckBox, true},
    {"notebookBox", "QPlainTextEdit", {6, 37, 211, 117}, "", kNoSelection, kNotACheckBox, true},
    {"外形框6", "QFrame", {6, 157, 211, 28}, nullptr, kNoSelection, kNotACheckBox, true},
    {"speedCheck", "QCheckBox", {12, 163, 16, 16}, "", kNoSelection, 0, true},
    {"speedBox", "QComboBox", {31, 161, 56, 20}, "+30", 8, kNotACheckBox, true},
    {"speedButton", "QPushButton", {91, 159, 42, 24}, "变速", kNoSelection, kNotACheckBox, true},
    {"clearButton", "QPushButton", {134, 159, 40, 24}, "清除", kNoSelection, kNotACheckBox, true},
    {"homePageButton",
     "QPushButton",
     {175, 159, 38, 24},
     "官网",
     kNoSelection,
     kNotACheckBox,
     true},
    {"addButton", "QPushButton", {6, 187, 42, 30}, "添加", kNoSelection, kNotACheckBox, true},
    {"deleteButton", "QPushButton", {48, 187, 42, 30}, "删除", kNoSelection, kNotACheckBox, true},
    {"modeButton", "QPushButton", {90, 187, 42, 30}, "模式", kNoSelection, kNotACheckBox, true},
    {"pauseButton", "QPushButton", {132, 187, 42, 30}, "暂停", kNoSelection, kNotACheckBox, true},
    {"resumeButton", "QPushButton", {174, 187, 44, 30}, "继续", kNoSelection, kNotACheckBox, false},
    {"外形框1", "QFrame", {6, 219, 211, 30}, nullptr, kNoSelection, kNotACheckBox, true},
    {"透明标签2", "QLabel", {12, 222, 32, 24}, "音量：", kNoSelection, kNotACheckBox, true},
    {"volumeSlider", "QSlider", {44, 226, 166, 16}, nullptr, kNoSelection, kNotACheckBox, true},
    {"playlistBox", "QListWidget", {6, 253, 211, 245}, nullptr, kNoSelection, kNotACheckBox, true},
    {"subtitleBox",
     "QPlainTextEdit",
     {221, 37, 504, 180},
     kHelp,
     kNoSelection,
     kNotACheckBox,
     true},
    {"subtitleTable",
     "QTableView",
     {221, 220, 504, 278},
     nullptr,
     kNoSelection,
     kNotACheckBox,
     true},
    {"透明标签8", "QLabel", {222, 216, 26, 200}, "", kNoSelection, kNotACheckBox, true},
    {"透明标签5", "QLabel", {223, 251, 25, 173}, "", kNoSelection, kNotACheckBox, true},
    {"statusBar", "QWidget", {0, 498, 730, 22}, nullptr, kNoSelection, kNotACheckBox, true},
};

struct ItemsRow {
    const char* name;
    QStringList items;
};

// Gives 55 entries: 1 to 50 one by one, then 60 to 100 in tens. Up to 50 the index is the count
// minus one; past that the steps widen, so index 50 holds "60" and index 54 holds "100".
QStringList RepeatCounts() {
    QStringList counts;
    for (int n = 1; n <= 50; ++n) {
        counts << QString::number(n);
    }
    return counts << "60"
                  << "70"
                  << "80"
                  << "90"
                  << "100";
}

const ItemsRow kItems[] = {
    {"timeOffsetBox",
     {"+500", "+400", "+300", "+200", "+100", "-100", "-200", "-300", "-400", "-500"}},
    {"repeatModeBox",
     {"默认", "静音跟读(全部)", "静音跟读(奇数行)", "静音跟读(偶数行)", "静音(奇数行)1",
      "静音(偶数行)1", "静音(奇数行)2", "静音(偶数行)2", "中文读一次(奇数行)",
      "中文读一次(偶数行)"}},
    {"repeatCountBox", RepeatCounts()},
    {"lyricsFontNameBox", {"黑体", "楷体", "微软雅黑"}},
    {"lyricsFontSizeBox",
     {"18", "20", "30", "40",  "45",  "50",  "55",  "60",  "70",  "75",  "80",
      "85", "90", "95", "100", "150", "180", "200", "230", "260", "280", "300"}},
    {"speedBox",
     {"-100", "-50", "-40", "-30", "-20", "-10", "+10", "+20", "+30", "+40", "+50", "+60", "+70",
      "+80", "+90", "+100", "+150", "+200"}},
};

struct MenuRow {
    const char* name;
    const char* title;
    // A separator has no text and stands here as an empty string; a submenu entry appears under
    // the submenu's title.
    QStringList items;
    int checkedItem;  // -1: no item checkable; kNoneChecked: some checkable, none checked
};
// Must differ from -1, which demands that no plain action be checkable. Like -1 it matches no
// position, so the comparison with the loop index requires each plain action to be unchecked.
constexpr int kNoneChecked = -2;

// A submenu's text stands in two places, as an entry of its parent and as the title of its own
// row: 热键： is in playModeMenu and trayMenu and is the title of hotkeyMenu.
const MenuRow kMenus[] = {
    // After a separator, the hotkey menu's own item.
    {"playModeMenu",
     "模式",
     {"单曲循环", "列表循环", "顺序播放", "随机播放", "", "热键：", "跟读停顿", "逐遍变速",
      "我的跟读", "复习"},
     2},
    {"hotkeyMenu", "热键：", {"方向键（全局）", "Ctrl+方向键（全局）", "只在本窗口", "关闭"}, 0},
    {"trayMenu", "", {"热键：", "跟读停顿", "逐遍变速", "我的跟读", "复习", "显示："}, -1},
    {"reviewMenu", "复习", {"复习错句", "删除当前复习句", "导出到Anki", "导出为CSV"}, -1},
    {"voiceMenu", "我的跟读", {"录下我的跟读", "听原句和我的跟读", "保存我的录音"}, kNoneChecked},
    {"speakPauseMenu", "跟读停顿", {"无", "0.5× 句长", "1× 句长", "1.5× 句长", "2× 句长"}, 0},
    {"speedStepsMenu", "逐遍变速", {"无", "0.75→1.0", "0.75→1.0→1.25", "0.5→0.75→1.0"}, 0},
    {"deleteMenu", "删除", {"删除选中项目", "删除所有项目"}, -1},
    {"addMenu", "添加", {"添加文件", "添加文件夹"}, -1},
    {"tableMenu",
     "字幕列表",
     {"字体设置2", "背景色2", "保存为LRC字幕", "在此处分句", "与下一句合并", "开始提前0.1秒",
      "开始推后0.1秒", "撤销"},
     -1},
    {"boxMenu", "字幕框", {"字体设置1", "背景色1", "", "显示："}, -1},
    {"languageMenu", "显示：", {"双语", "只显示原文", "只显示译文", "译文在暂停时显示"}, 0},
};

QByteArray Describe(const QRect& rect) {
    return QString::asprintf("%d, %d, %d x %d", rect.x(), rect.y(), rect.width(), rect.height())
        .toUtf8();
}

// Asks for the kinds in turn and returns the first match. QAbstractButton covers push buttons and
// check boxes at once; a combo box gives its current item rather than its list. A widget of
// another kind yields an empty string.
QString TextOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        return box->currentText();
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        return edit->toPlainText();
    }
    return {};
}

}  // namespace

class MainWindowLayoutTest : public QObject {
    Q_OBJECT
  private slots:
    void windowAfterStartUp() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        QCOMPARE(f.window.windowTitle(), QString("Vorlan英语专用播放器V1.6"));
        QCOMPARE(f.window.size(), QSize(730, 520));
        QCOMPARE(f.window.minimumSize(), QSize(730, 426));

        for (const ControlRow& row : kControls) {
            const QByteArray context = QByteArray("control ") + row.name;
            QWidget* widget = f.Find(row.name);
            QVERIFY2(widget != nullptr, context);
            QVERIFY2(widget->inherits(row.kind),
                     context + " is a " + widget->metaObject()->className());
            // Without this a control nested in a panel could match its rectangle by chance, since
            // geometry() counts from the parent.
            QVERIFY2(widget->parentWidget() == &f.window, context);
            QVERIFY2(widget->geometry() == row.place,
                     context + " at " + Describe(widget->geometry()));
            QVERIFY2(widget->isVisible(), context);
            QVERIFY2(widget->isEnabled() == row.enabled, context);
            if (row.text != nullptr) {
                QVERIFY2(TextOf(widget) == QString::fromUtf8(row.text),
                         context + " reads " + TextOf(widget).toUtf8());
            }
            if (auto* box = qobject_cast<QComboBox*>(widget)) {
                QVERIFY2(box->currentIndex() == row.selected, context);
                QVERIFY2(!box->isEditable(), context);
            }
            if (auto* check = qobject_cast<QCheckBox*>(widget)) {
                QVERIFY2((check->isChecked() ? 1 : 0) == row.checked, context);
            }
            // QLabel derives from QFrame, so a row asking for QFrame may be met by a QLabel.
            // Comparing the row's kind as well keeps the transparency check to the label rows.
            if (auto* label = qobject_cast<QLabel*>(widget);
                label != nullptr && row.kind == QString("QLabel")) {
                QVERIFY2(!label->autoFillBackground(), context + " is transparent");
            }
        }

        // The six names already passed the kControls loop as QComboBox, so the pointer is used
        // without a check. Whole lists are compared, which catches a missing, extra or reordered
        // item.
        for (const ItemsRow& row : kItems) {
            auto* box = f.Find<QComboBox>(row.name);
            QStringList items;
            for (int i = 0; i < box->count(); ++i) {
                items << box->itemText(i);
            }
            QCOMPARE_EQ(items, row.items);
        }

        // The colour pickers wait hidden until offered.
        QVERIFY(!f.Find("boxColourPicker")->isVisible());
        QVERIFY(!f.Find("tableColourPicker")->isVisible());
        QCOMPARE_EQ(f.Find("boxColourPicker")->geometry(), QRect(223, 36, 48, 24));
        QCOMPARE_EQ(f.Find("tableColourPicker")->geometry(), QRect(223, 222, 48, 24));

        auto* slider = f.Find<QSlider>("volumeSlider");
        QCOMPARE_EQ(slider->orientation(), Qt::Horizontal);
        QCOMPARE_EQ(slider->minimum(), 0);
        QCOMPARE_EQ(slider->maximum(), 100);
        QCOMPARE_EQ(slider->value(), 50);

        QCOMPARE_EQ(f.Find<QListWidget>("playlistBox")->count(), 0);
        QVERIFY(f.Find("playlistBox")->acceptDrops());
        QVERIFY(!f.Find("subtitleBox")->acceptDrops());

        auto* table = f.Find<QTableView>("subtitleTable");
        QCOMPARE_EQ(table->model()->columnCount(), 5);
        QCOMPARE_EQ(table->model()->rowCount(), 0);
        const QStringList headers = {"时间(毫秒)", "时间", "序号", "字幕文本", "译文"};
        // Widths for the first four columns; the loop below stops at 4 because there is no fifth
        // entry. Columns 0 and 1 exist in the model at width 0, and the 3000 pixels of column 3
        // run far past the 504-pixel table.
        const int widths[] = {0, 0, 80, 3000};
        for (int column = 0; column < 4; ++column) {
            QCOMPARE_EQ(table->model()->headerData(column, Qt::Horizontal).toString(),
                        headers[column]);
            QCOMPARE_EQ(table->horizontalHeader()->sectionSize(column), widths[column]);
        }
        // The translation column waits for a bilingual lesson.
        QCOMPARE_EQ(table->model()->headerData(4, Qt::Horizontal).toString(), headers[4]);
        QVERIFY(table->isColumnHidden(4));
        QVERIFY(!table->verticalHeader()->isVisible());

        for (const MenuRow& row : kMenus) {
            auto* menu = f.Find<QMenu>(row.name);
            QVERIFY2(menu != nullptr, row.name);
            QCOMPARE_EQ(menu->title(), QString::fromUtf8(row.title));
            QStringList items;
            for (int i = 0; i < menu->actions().size(); ++i) {
                QAction* action = menu->actions()[i];
                items << action->text();
                // Separators and submenu entries skip the two checks below; their text is already
                // in items and still counts in the comparison after the loop.
                if (action->isSeparator() || action->menu() != nullptr) {
                    continue;
                }
                // A kNoneChecked menu may mix checkable and plain actions, so checkability is not
                // compared there. Elsewhere it must be uniform: in hotkeyMenu, with 0, four
                // checkable actions; in addMenu, with -1, two plain ones.
                if (row.checkedItem != kNoneChecked) {
                    QCOMPARE_EQ(action->isCheckable(), row.checkedItem >= 0);
                }
                // For hotkeyMenu index 0 must be checked and 1 to 3 not; for -1 and -2 no index
                // matches, so nothing may be checked.
                QCOMPARE_EQ(action->isChecked(), i == row.checkedItem);
            }
            QCOMPARE_EQ(items, row.items);
        }

        // No track at start: the engine's timer stands still.
        QCOMPARE_EQ(f.window.GetPlayer().GetStateFields().playbackTimerPeriod, 0);
        QVERIFY(!f.media.IsOpen());
    }

    // The four panes before the first status tick.
    void statusPanesAtStart() {
        WindowFixture f;
        auto* bar = f.Find<vorlan::StatusLine>("statusBar");
        const QRect panes[] = {
            {0, 0, 156, 22}, {156, 0, 140, 22}, {296, 0, 126, 22}, {422, 0, 3000, 22}};
        const QStringList texts = {" 播放时间：", " 已播放行数：", " 复读次数：", "播放路径："};
        for (int pane = 0; pane < 4; ++pane) {
            QCOMPARE_EQ(bar->Pane(pane)->geometry(), panes[pane]);
            QCOMPARE_EQ(bar->PaneText(pane), texts[pane]);
        }
    }
};

QTEST_MAIN(MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"
