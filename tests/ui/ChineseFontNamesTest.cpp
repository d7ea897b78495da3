// The Windows family names a learner knows are drawn by installed faces of
// their kind, and stay the learner's names: a settings file holding 宋体
// shows the subtitle box in the Song face, and the font dialog confirmed on
// it writes 宋体 back; a face picked in the dialog is stored by its Chinese
// name.
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QMenu>
#include <QTest>

#include "ModalAnswer.h"
#include "WindowFixture.h"
#include "core/settings/ProfileFile.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "ui/ChineseFontNames.h"

using vorlan::test::ModalAnswer;
using vorlan::test::WindowFixture;

namespace {

void Choose(WindowFixture& f, const QString& menu, const QString& item) {
    for (QAction* action : f.window.findChild<QMenu*>(menu)->actions()) {
        if (action->text() == item) {
            action->trigger();
            return;
        }
    }
    QFAIL("no such menu item");
}

std::string Setting(WindowFixture& f, const QString& section, const char* key) {
    return vorlan::ReadProfileString(f.dataDir.File("字体设置.ini"), section.toStdString(), key,
                                     "(missing)");
}

}  // namespace

class ChineseFontNamesTest : public QObject {
    Q_OBJECT
  private slots:
    void faceOfEachName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("face");
        QTest::newRow("黑体") << "黑体"
                              << "WenQuanYi Zen Hei";
        QTest::newRow("SimHei") << "SimHei"
                                << "WenQuanYi Zen Hei";
        QTest::newRow("楷体") << "楷体"
                              << "AR PL UKai CN";
        QTest::newRow("KaiTi") << "KaiTi"
                               << "AR PL UKai CN";
        QTest::newRow("宋体") << "宋体"
                              << "AR PL UMing CN";
        QTest::newRow("simsun, any case") << "simsun"
                                          << "AR PL UMing CN";
        QTest::newRow("新宋体") << "新宋体"
                                << "AR PL UMing CN";
        QTest::newRow("微软雅黑") << "微软雅黑"
                                  << "WenQuanYi Micro Hei";
        QTest::newRow("Microsoft YaHei") << "Microsoft YaHei"
                                         << "WenQuanYi Micro Hei";
        QTest::newRow("an installed family") << "DejaVu Serif"
                                             << "DejaVu Serif";
        QTest::newRow("unknown") << "No Such Family Vorlan"
                                 << "No Such Family Vorlan";
        QTest::newRow("empty") << ""
                               << "";
    }

    void faceOfEachName() {
        QFETCH(QString, name);
        QFETCH(QString, face);
        QCOMPARE(vorlan::InstalledFamily(name), face);
    }

    void learnersNameOfEachFace_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("name");
        QTest::newRow("Hei") << "WenQuanYi Zen Hei"
                             << "黑体";
        QTest::newRow("Kai") << "AR PL UKai CN"
                             << "楷体";
        QTest::newRow("Song") << "AR PL UMing CN"
                              << "宋体";
        QTest::newRow("Micro Hei") << "WenQuanYi Micro Hei"
                                   << "微软雅黑";
        QTest::newRow("another face of a package") << "AR PL UMing TW"
                                                   << "AR PL UMing TW";
        QTest::newRow("any other family") << "DejaVu Sans"
                                          << "DejaVu Sans";
        QTest::newRow("empty") << ""
                               << "";
    }

    void learnersNameOfEachFace() {
        QFETCH(QString, face);
        QFETCH(QString, name);
        QCOMPARE(vorlan::LearnerFamily(face), name);
    }

    void settingsKeepTheLearnersName_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("face");
        QTest::newRow("subtitle box in 宋体") << "字幕框设置"
                                              << "boxMenu"
                                              << "字体设置1"
                                              << "subtitleBox"
                                              << "宋体"
                                              << "AR PL UMing CN";
        QTest::newRow("subtitle list in 楷体") << "字幕列表设置"
                                               << "tableMenu"
                                               << "字体设置2"
                                               << "subtitleTable"
                                               << "楷体"
                                               << "AR PL UKai CN";
    }

    // The name from the settings file shows its face; the dialog opens on
    // that face, and confirmed, writes the learner's name back.
    void settingsKeepTheLearnersName() {
        QFETCH(QString, section);
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, face);
        WindowFixture f;
        const QString settings =
            "[" + section + "]\r\n字体名称=" + name + "\r\n字体大小=14\r\n字体加粗=假\r\n";
        QVERIFY(vorlan::WriteFileAtomic(f.dataDir.File("字体设置.ini"),
                                        vorlan::Utf8ToGb18030(settings.toStdString())));
        QVERIFY(f.StartAndShow());
        QWidget* shown = f.window.findChild<QWidget*>(control);
        QCOMPARE(QFontInfo(shown->font()).family(), face);

        QString opened;
        const ModalAnswer<QFontDialog> answer([&opened](QFontDialog& dialog) {
            QFont font = dialog.currentFont();
            opened = font.family();
            font.setUnderline(true);
            dialog.setCurrentFont(font);
            dialog.accept();
        });
        Choose(f, menu, item);
        QCOMPARE(opened, face);
        QCOMPARE(Setting(f, section, "字体名称"), name.toStdString());
        QCOMPARE(Setting(f, section, "字体下划线"), std::string("真"));
        QCOMPARE(QFontInfo(shown->font()).family(), face);
    }

    // A face picked in the dialog is stored by the name the learner knows.
    void pickedFaceIsStoredByItsChineseName() {
        WindowFixture f;
        QVERIFY(f.StartAndShow());
        QString opened;
        const ModalAnswer<QFontDialog> answer([&opened](QFontDialog& dialog) {
            QFont font = dialog.currentFont();
            opened = font.family();
            font.setFamily(QStringLiteral("AR PL UKai CN"));
            dialog.setCurrentFont(font);
            dialog.accept();
        });
        Choose(f, "boxMenu", "字体设置1");
        QCOMPARE(opened, QStringLiteral("WenQuanYi Micro Hei"));
        QCOMPARE(Setting(f, "字幕框设置", "字体名称"), std::string("楷体"));
        QCOMPARE(QFontInfo(f.Find("subtitleBox")->font()).family(),
                 QStringLiteral("AR PL UKai CN"));
    }
};

QTEST_MAIN(ChineseFontNamesTest)
#include "ChineseFontNamesTest.moc"
