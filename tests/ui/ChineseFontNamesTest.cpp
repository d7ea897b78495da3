// The Windows family names a learner knows are drawn by installed faces of
// their kind, and stay the learner's names: a settings file holding 宋体
// shows the subtitle box in the Song face, and the font dialog confirmed on
// it writes 宋体 back; a face picked in the dialog is stored by its Chinese
// name. Run also in a Chinese session, where the font database lists faces
// by their Chinese names.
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

// The name under which the font database lists the installed `family` (the
// name of the session's language for a face that has several).
QString Listed(const QString& family) {
    return QFontInfo(QFont(family)).family();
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
        QTest::addColumn<bool>("mapped");
        const struct {
            const char* name;
            const char* face;
            bool mapped;
        } rows[] = {
            {"黑体", "WenQuanYi Zen Hei", true},
            {"SimHei", "WenQuanYi Zen Hei", true},
            {"楷体", "AR PL UKai CN", true},
            {"KaiTi", "AR PL UKai CN", true},
            {"宋体", "AR PL UMing CN", true},
            {"simsun", "AR PL UMing CN", true},
            {"新宋体", "AR PL UMing CN", true},
            {"微软雅黑", "WenQuanYi Micro Hei", true},
            {"Microsoft YaHei", "WenQuanYi Micro Hei", true},
            {"DejaVu Serif", "DejaVu Serif", false},
            {"No Such Family Vorlan", "No Such Family Vorlan", false},
            {"", "", false},
        };
        for (const auto& row : rows) {
            QTest::newRow(*row.name != 0 ? row.name : "empty")
                << QString::fromUtf8(row.name) << QString::fromUtf8(row.face) << row.mapped;
        }
    }

    // A Windows name gives its face by the name the font database lists it
    // under; any other name is given back as it is.
    void faceOfEachName() {
        QFETCH(QString, name);
        QFETCH(QString, face);
        QFETCH(bool, mapped);
        QCOMPARE(vorlan::InstalledFamily(name), mapped ? Listed(face) : face);
    }

    void learnersNameOfEachFace_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("name");
        const struct {
            const char* face;
            const char* name;
        } rows[] = {
            {"WenQuanYi Zen Hei", "黑体"},       {"文泉驿正黑", "黑体"},
            {"AR PL UKai CN", "楷体"},           {"AR PL UMing CN", "宋体"},
            {"WenQuanYi Micro Hei", "微软雅黑"}, {"AR PL UMing TW", "AR PL UMing TW"},
            {"DejaVu Sans", "DejaVu Sans"},      {"", ""},
        };
        for (const auto& row : rows) {
            QTest::newRow(*row.face != 0 ? row.face : "empty")
                << QString::fromUtf8(row.face) << QString::fromUtf8(row.name);
        }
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
        const auto row = [](const char* tag, std::initializer_list<const char*> values) {
            QTestData& data = QTest::newRow(tag);
            for (const char* value : values) {
                data << QString::fromUtf8(value);
            }
        };
        row("subtitle box in 宋体",
            {"字幕框设置", "boxMenu", "字体设置1", "subtitleBox", "宋体", "AR PL UMing CN"});
        row("subtitle list in 楷体",
            {"字幕列表设置", "tableMenu", "字体设置2", "subtitleTable", "楷体", "AR PL UKai CN"});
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
        QCOMPARE(QFontInfo(shown->font()).family(), Listed(face));

        QString opened;
        const ModalAnswer<QFontDialog> answer([&opened](QFontDialog& dialog) {
            QFont font = dialog.currentFont();
            opened = font.family();
            font.setUnderline(true);
            dialog.setCurrentFont(font);
            dialog.accept();
        });
        Choose(f, menu, item);
        QCOMPARE(opened, Listed(face));
        QCOMPARE(Setting(f, section, "字体名称"), name.toStdString());
        QCOMPARE(Setting(f, section, "字体下划线"), std::string("真"));
        QCOMPARE(QFontInfo(shown->font()).family(), Listed(face));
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
        QCOMPARE(opened, Listed(QStringLiteral("WenQuanYi Micro Hei")));
        QCOMPARE(Setting(f, "字幕框设置", "字体名称"), std::string("楷体"));
        QCOMPARE(QFontInfo(f.Find("subtitleBox")->font()).family(),
                 Listed(QStringLiteral("AR PL UKai CN")));
    }
};

QTEST_MAIN(ChineseFontNamesTest)
#include "ChineseFontNamesTest.moc"
