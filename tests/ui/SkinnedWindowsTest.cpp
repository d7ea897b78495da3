// After start-up every window of the player wears the carried skin: the main
// window, its popup menus and drop-down lists, the balloon tip, the lyrics
// window and every dialog it opens (font, colour, file, folder, the closing
// question), whose buttons speak Chinese through Qt's translation. Long
// drop-down lists show about fifteen items and a scroll bar.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "ModalAnswer.h"
#include "WindowFixture.h"
#include "core/text/FileIO.h"
#include "ui/BalloonTip.h"
#include "ui/QtTranslation.h"
#include "ui/Skin.h"

using vorlan::PreparedSkin;
using vorlan::test::ModalAnswer;
using vorlan::test::WindowFixture;

namespace {

// Why `widget` does not wear `skin`; empty when it does: its accent is the
// skin's, and every colour of its main roles is a colour of the skin (the
// plain style's greys are none of them).
QString Unskinned(const QWidget& widget, const PreparedSkin& skin) {
    // Kept as plain values with their alpha, so that a role's colour can be looked up whatever
    // name the skin gives it.
    std::set<QRgb> colours;
    for (const auto& [name, colour] : skin.colours) {
        colours.insert(colour.rgba());
    }
    // Leads the message, so that a failed comparison names the widget, for example "QMenu addMenu:
    // " and then the colour that is wrong.
    const QString who = widget.metaObject()->className() + QStringLiteral(" ") +
                        widget.objectName() + QStringLiteral(": ");
    const QPalette& palette = widget.palette();
    // The accent has to equal the skin's own Highlight; the roles below need only be some colour
    // of the skin.
    if (palette.color(QPalette::Highlight) != skin.palette.color(QPalette::Highlight)) {
        return who + QStringLiteral("accent ") + palette.color(QPalette::Highlight).name();
    }
    for (QPalette::ColorRole role :
         {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
          QPalette::ButtonText, QPalette::HighlightedText, QPalette::ToolTipBase}) {
        if (colours.count(palette.color(role).rgba()) == 0) {
            return who + QStringLiteral("role %1 is %2").arg(role).arg(palette.color(role).name());
        }
    }
    return {};
}

// The texts of the buttons in `dialog`.
QStringList ButtonTexts(const QWidget& dialog) {
    QStringList texts;
    // The search goes through all levels, so buttons inside a nested button box are found too.
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        texts << button->text();
    }
    return texts;
}

// Matches the whole text, and gives null when no item has it.
QAction* Item(QMenu& menu, const char* text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == QString::fromUtf8(text)) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace

// The tests share one translation and one prepared skin, both made in initTestCase. The language
// test swaps the translation and has to put it back, because the dialog tests after it look for
// Chinese buttons.
class SkinnedWindowsTest : public QObject {
    Q_OBJECT

  private:
    // The application keeps only a pointer to an installed translator, so it is owned here for as
    // long as the tests run.
    std::unique_ptr<QTranslator> translation_;
    PreparedSkin skin_;

  private slots:
    // Qt Test runs this once before the other slots, and skips them when a check in it fails.
    void initTestCase() {
        // As the program does before its window is made.
        translation_ = vorlan::LoadQtTranslation();
        QVERIFY(translation_ != nullptr);
        QCoreApplication::installTranslator(translation_.get());
        skin_ = *vorlan::PrepareSkin(vorlan::CarriedSkin(), 0, 0);
    }

    // Chinese, as the rest of the window, whatever the desktop's locale.
    void qtSpeaksThePlayersLanguage_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("no language") << QLocale::c();
        QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China);
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    }

    void qtSpeaksThePlayersLanguage() {
        QFETCH(QLocale, locale);
        // Qt asks the installed translators in turn. With the shared one left in, it could supply
        // a text that the one loaded below lacks, and the row would prove nothing.
        QCoreApplication::removeTranslator(translation_.get());
        // A default-made QLocale is a copy of the current default, kept to be restored at the end.
        const QLocale before;
        // Set before the translation is loaded, so that a loader which went by the locale would
        // show it here.
        QLocale::setDefault(locale);
        {
            // Lives only in this block: a QTranslator takes itself out of the application when
            // destroyed, so the shared one goes back in alone.
            const std::unique_ptr<QTranslator> translation = vorlan::LoadQtTranslation();
            QVERIFY(translation != nullptr);
            QCoreApplication::installTranslator(translation.get());
            // Made after the translator is installed, as a standard button gets its text when it
            // is created. It need not be shown.
            const QDialogButtonBox buttons(QDialogButtonBox::Cancel);
            QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        }
        QLocale::setDefault(before);
        QCoreApplication::installTranslator(translation_.get());
    }

    void windowsAndMenusWearTheSkin() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        QCOMPARE(Unskinned(f.window, skin_), QString());
        for (const char* name : {"addMenu", "deleteMenu", "playModeMenu", "boxMenu", "tableMenu"}) {
            auto* menu = f.Find<QMenu>(name);
            // popup() returns at once, unlike exec(), so the palette can be checked while the menu
            // is open.
            menu->popup(f.window.mapToGlobal(QPoint(40, 40)));
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(Unskinned(*menu, skin_), QString());
            // A menu is a top-level window as well; one left open would be counted among the
            // standing windows below.
            menu->hide();
        }
        auto* list = f.Find<QComboBox>("repeatModeBox");
        list->showPopup();
        QTRY_VERIFY(list->view()->isVisible());
        // The drop-down list stands in a window of its own, apart from the box, so that window is
        // the one to check.
        QCOMPARE(Unskinned(*list->view()->window(), skin_), QString());
        list->hidePopup();
        f.Find<vorlan::BalloonTip>("balloonTip")->ShowAt(QStringLiteral("提示"), QPoint(100, 100));
        // Every window standing now: the main window, the balloon tip, the
        // lyrics window.
        int shown = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // The application also lists top-level windows that are hidden; those are passed over.
            if (window->isVisible()) {
                ++shown;
                QCOMPARE(Unskinned(*window, skin_), QString());
            }
        }
        // Guards the loop itself: had too few windows been visible, its comparisons would have
        // passed with little checked.
        QVERIFY(shown >= 3);
    }

    void dialogsWearTheSkinAndSpeakChinese() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto& boxMenu = *f.Find<QMenu>("boxMenu");
        auto& addMenu = *f.Find<QMenu>("addMenu");
        // Takes its findings first, rejects the dialog and only then compares. A failed comparison
        // returns from the lambda at once, so one placed before reject() would leave the modal
        // dialog open and the trigger waiting.
        const auto check = [this](QDialog& dialog) {
            const QString unskinned = Unskinned(dialog, skin_);
            const QStringList buttons = ButtonTexts(dialog);
            dialog.reject();
            QCOMPARE(unskinned, QString());
            QVERIFY2(buttons.contains(QStringLiteral("取消")), qPrintable(buttons.join(' ')));
        };
        {
            // The inspector has to exist before the trigger, which runs the dialog. Its block ends
            // it before the next one starts.
            ModalAnswer<QFontDialog> inspector(check);
            Item(boxMenu, "字体设置1")->trigger();
            QVERIFY(inspector.Answered());
        }
        for (const char* item : {"添加文件", "添加文件夹"}) {
            ModalAnswer<QFileDialog> inspector(check);
            Item(addMenu, item)->trigger();
            QVERIFY(inspector.Answered());
        }
        {
            ModalAnswer<QColorDialog> inspector(check);
            Item(boxMenu, "背景色1")->trigger();
            auto* picker = f.Find<QComboBox>("boxColourPicker");
            // The last entry of the picker is the one that opens the colour dialog.
            const int other = picker->count() - 1;
            picker->setCurrentIndex(other);
            // Changing the index in code does not emit activated(), which stands for a choice by
            // the user, so it is sent by hand.
            emit picker->activated(other);
            QVERIFY(inspector.Answered());
        }
    }

    // The open dialogs start in the folder of the lesson added last (the
    // home folder before any).
    void fileDialogsStartWhereTheLastLessonLies() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto& addMenu = *f.Find<QMenu>("addMenu");
        vorlan::test::TempDir lessons;
        QString opened;
        const auto folderOf = [&opened](QDialog& dialog) {
            // The cast holds because this lambda is only given to inspectors for QFileDialog. The
            // folder is read while the dialog is still open.
            opened = static_cast<QFileDialog&>(dialog).directory().absolutePath();
            dialog.reject();
        };
        // Both items are tried each time, so adding files and adding a folder have to start in the
        // same place.
        const auto expect = [&](const QString& folder) {
            for (const char* item : {"添加文件", "添加文件夹"}) {
                ModalAnswer<QFileDialog> inspector(folderOf);
                Item(addMenu, item)->trigger();
                QVERIFY(inspector.Answered());
                QCOMPARE(opened, folder);
            }
        };
        expect(QDir::homePath());
        // Two folders in turn: the second round shows that the start moves on with the newest
        // lesson and does not stay with the first.
        for (const char* folder : {"第一册", "第二册"}) {
            std::filesystem::create_directory(lessons.File(folder));
            const std::string lesson = lessons.File(folder) + "/lesson.mp3";
            // An empty file is enough, as only the place of the lesson counts here.
            std::ofstream(lesson) << "";
            f.window.OpenPaths({lesson});
            expect(QString::fromStdString(lessons.File(folder)));
        }
    }

    // The closing question, asked when the notebook cannot be saved.
    void messageBoxWearsTheSkinAndSpeaksChinese() {
        WindowFixture f;
        // A plain file under the notebook folder's name makes saving fail, and that failure is
        // what brings up the question.
        QVERIFY(vorlan::WriteFileAtomic(f.dataDir.File("记错本"), "not a folder"));
        QVERIFY(f.StartAndShow());
        f.Find("notebookBox")->setProperty("plainText", QStringLiteral("错题"));
        QString unskinned;
        QString no;
        ModalAnswer<QMessageBox> inspector([&](QMessageBox& box) {
            unskinned = Unskinned(box, skin_);
            no = box.button(QMessageBox::No)->text();
            // No calls the close off, which is why the window is expected to be visible still. The
            // texts are taken before the click, while the box is open.
            box.button(QMessageBox::No)->click();
        });
        f.window.close();
        QVERIFY(inspector.Answered());
        QVERIFY(f.window.isVisible());
        QCOMPARE(unskinned, QString());
        // Only the start is compared, since a button's text may carry a mnemonic after the word,
        // such as (&N).
        QVERIFY2(no.startsWith(QStringLiteral("否")), qPrintable(no));
    }

    void longListsShowFifteenItems_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("次数") << QStringLiteral("repeatCountBox");
        QTest::newRow("lyrics font size") << QStringLiteral("lyricsFontSizeBox");
        QTest::newRow("speed") << QStringLiteral("speedBox");
    }

    void longListsShowFifteenItems() {
        QFETCH(QString, box);
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto* list = f.window.findChild<QComboBox*>(box);
        // A condition for the rest: a list of 15 items or fewer could fit whole and would need no
        // scroll bar.
        QVERIFY(list->count() > 15);
        list->showPopup();
        QAbstractItemView* view = list->view();
        QTRY_VERIFY(view->isVisible());
        // Whole rows that fit in the visible part: 310 pixels at 20 a row give 15. One row either
        // way is allowed, as the exact height depends on the style and font.
        const int rows = view->viewport()->height() / view->sizeHintForRow(0);
        QVERIFY2(rows >= 14 && rows <= 16, qPrintable(QString::number(rows)));
        QVERIFY(view->verticalScrollBar()->isVisible());
        list->hidePopup();
    }
};

QTEST_MAIN(SkinnedWindowsTest)
#include "SkinnedWindowsTest.moc"
