// The background-colour pickers of the subtitle box and the subtitle list,
// used as the learner uses them, with real clicks: the right button opens the
// control's menu, "背景色1" or "背景色2" offers the picker, a click on the
// picker opens its colours, a click on a colour (or the colour dialog) applies
// it and saves it, and a click anywhere else hides the picker again.
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "WindowFixture.h"
#include "core/settings/ProfileFile.h"

using vorlan::test::WindowFixture;

namespace {

std::string Setting(WindowFixture& f, const char* section, const char* key) {
    return vorlan::ReadProfileString(f.dataDir.File("字体设置.ini"), section, key, "(missing)");
}

// Pops up the menu of `control` with a right click and picks `item` in it
// with a left click.
bool PickFromMenu(WindowFixture& f, const QString& control, const QString& menuName,
                  const QString& item) {
    QWidget* target = f.window.findChild<QWidget*>(control);
    auto* menu = f.window.findChild<QMenu*>(menuName);
    if (target == nullptr || menu == nullptr) {
        return false;
    }
    QWidget* clicked = target;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) {
        clicked = area->viewport();
    }
    QTest::mouseClick(clicked, Qt::RightButton, {}, QPoint(60, 40));
    if (!QTest::qWaitFor([&] { return menu->isVisible(); })) {
        return false;
    }
    for (QAction* action : menu->actions()) {
        if (action->text() == item) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return QTest::qWaitFor([&] { return !menu->isVisible(); });
        }
    }
    return false;
}

// Clicks the picker and waits for its list of colours.
QAbstractItemView* OpenColours(QComboBox& picker) {
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.rect().center());
    QAbstractItemView* view = picker.view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); })) {
        return nullptr;
    }
    return view;
}

// Clicks `row` of an open list of colours, as a hand does: the pointer moves
// onto the row first, and the click comes later than a double click could (a
// drop-down list takes no click in that time after it opened).
void ClickRow(QAbstractItemView& view, int row) {
    const QRect place = view.visualRect(view.model()->index(row, 0));
    QTest::mouseMove(view.viewport(), place.center());
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, place.center());
}

struct PickerCase {
    const char* control;
    const char* menu;
    const char* item;
    const char* picker;
    QStringList changedKeys;
    QStringList untouchedKeys;
};

const PickerCase kBox{"subtitleBox",      "boxMenu",
                      "背景色1",          "boxColourPicker",
                      {"字幕框背景颜色"}, {"字幕列表背景颜色", "字幕列表文本背景色"}};
const PickerCase kTable{"subtitleTable",
                        "tableMenu",
                        "背景色2",
                        "tableColourPicker",
                        {"字幕列表背景颜色", "字幕列表文本背景色"},
                        {"字幕框背景颜色"}};

}  // namespace

Q_DECLARE_METATYPE(const PickerCase*)

// How many pixels of `colour` the screen shows in row `row` of `list`.
int SwatchPixels(const QAbstractItemView& list, int row, const QColor& colour) {
    const QRect rect = list.visualRect(list.model()->index(row, 0));
    const QPoint at = list.viewport()->mapToGlobal(rect.topLeft());
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, at.x(), at.y(), rect.width(), rect.height())
                             .toImage();
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            count += shown.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
        }
    }
    return count;
}

class ColourPickerTest : public QObject {
    Q_OBJECT
  private slots:
    void chosenSwatchIsAppliedAndSaved_data() {
        QTest::addColumn<const PickerCase*>("pick");
        QTest::newRow("subtitle box") << &kBox;
        QTest::newRow("subtitle list") << &kTable;
    }

    void chosenSwatchIsAppliedAndSaved() {
        QFETCH(const PickerCase*, pick);
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto* picker = f.window.findChild<QComboBox*>(pick->picker);
        QVERIFY(!picker->isVisible());

        QVERIFY(PickFromMenu(f, pick->control, pick->menu, pick->item));
        QVERIFY(picker->isVisible());
        QTRY_VERIFY(picker->hasFocus());
        // Big enough to be seen and clicked.
        QVERIFY2(picker->width() >= 40 && picker->height() >= 20, "the picker is too small");

        QAbstractItemView* colours = OpenColours(*picker);
        QVERIFY2(colours != nullptr, "a click on the picker does not open its colours");
        QVERIFY2(picker->isVisible(), "the picker hid itself when its colours opened");
        // The list is wide enough for the names, shows every entry, the last
        // ("其他颜色…") too, and each swatch at its size.
        QVERIFY2(colours->width() >= 120, "the colours' names are cut");
        const QModelIndex last = colours->model()->index(colours->model()->rowCount() - 1, 0);
        QVERIFY(colours->viewport()->rect().contains(colours->visualRect(last)));
        QCOMPARE_EQ(colours->iconSize(), QSize(22, 14));
        // On the screen, the sixth row shows a whole swatch of its colour
        // inside the swatch's one-pixel frame.
        QTRY_VERIFY2(SwatchPixels(*colours, 5, QColor(255, 255, 224)) >= 20 * 12,
                     "the sixth row shows no light yellow swatch");

        // The sixth swatch is light yellow: RGB (255, 255, 224), 0x00E0FFFF.
        ClickRow(*colours, 5);
        QTRY_VERIFY(!colours->isVisible());
        // The choice is saved once the popup has delivered it, which on a busy
        // machine may come a little after the popup hid.
        for (const QString& key : pick->changedKeys) {
            QTRY_COMPARE_EQ(Setting(f, "字幕列表颜色配置", key.toUtf8()), std::string("14745599"));
        }
        for (const QString& key : pick->untouchedKeys) {
            QCOMPARE_EQ(Setting(f, "字幕列表颜色配置", key.toUtf8()), std::string("(missing)"));
        }
        QCOMPARE_EQ(f.window.findChild<QWidget*>(pick->control)->palette().color(QPalette::Base),
                    QColor(255, 255, 224));
        // The picker stays until the learner turns elsewhere, showing the colour.
        QVERIFY(picker->isVisible());
        QCOMPARE_EQ(picker->grab().toImage().pixelColor(picker->rect().center() - QPoint(6, 0)),
                    QColor(255, 255, 224));

        // A click into another control hides it.
        QWidget* notebook = f.Find("notebookBox");
        QTest::mouseClick(notebook, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(notebook->hasFocus());
        QTRY_VERIFY(!picker->isVisible());
    }

    // The last entry opens the colour dialog; its colour is applied and saved,
    // and the picker is not hidden while the dialog has the focus.
    void dialogColourIsAppliedAndSaved_data() {
        QTest::addColumn<const PickerCase*>("pick");
        QTest::newRow("subtitle box") << &kBox;
        QTest::newRow("subtitle list") << &kTable;
    }

    void dialogColourIsAppliedAndSaved() {
        QFETCH(const PickerCase*, pick);
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto* picker = f.window.findChild<QComboBox*>(pick->picker);
        QVERIFY(PickFromMenu(f, pick->control, pick->menu, pick->item));
        QAbstractItemView* colours = OpenColours(*picker);
        QVERIFY(colours != nullptr);

        bool pickerShownDuringDialog = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isActiveWindow()) {
                return;
            }
            answer.stop();
            pickerShownDuringDialog = picker->isVisible();
            dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
            dialog->accept();
        });
        answer.start(20);
        ClickRow(*colours, colours->model()->rowCount() - 1);
        // The dialog may take seconds to open under a sanitizer on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(!answer.isActive(), 30000);
        QVERIFY(pickerShownDuringDialog);
        // RGB (0x12, 0x34, 0x56) is 0x00563412.
        for (const QString& key : pick->changedKeys) {
            QTRY_COMPARE_EQ(Setting(f, "字幕列表颜色配置", key.toUtf8()), std::string("5649426"));
        }
        QCOMPARE_EQ(f.window.findChild<QWidget*>(pick->control)->palette().color(QPalette::Base),
                    QColor(0x12, 0x34, 0x56));
    }

    // Escape closes the colours without choosing; nothing is written and the
    // picker stays offered.
    void escapeChoosesNothing() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto* picker = f.window.findChild<QComboBox*>(kBox.picker);
        QVERIFY(PickFromMenu(f, kBox.control, kBox.menu, kBox.item));
        QAbstractItemView* colours = OpenColours(*picker);
        QVERIFY(colours != nullptr);
        QTest::keyClick(colours, Qt::Key_Escape);
        QTRY_VERIFY(!colours->isVisible());
        QVERIFY(picker->isVisible());
        QCOMPARE_EQ(Setting(f, "字幕列表颜色配置", "字幕框背景颜色"), std::string("(missing)"));
        QCOMPARE_EQ(f.Find("subtitleBox")->palette().color(QPalette::Base), QColor(Qt::white));
    }
};

QTEST_MAIN(ColourPickerTest)
#include "ColourPickerTest.moc"
