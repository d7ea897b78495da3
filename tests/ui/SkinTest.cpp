// The skin as data: the palette block and the style sheet that names its
// colours, the clamps of hue and saturation and the colour shift, a
// malformed skin that leaves the plain style without a word, and the carried
// skin that Qt takes without a complaint.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>

#include "ui/Skin.h"

using vorlan::PreparedSkin;
using vorlan::SkinAdjustment;

namespace {

// The Qt messages given while a Recorder lives.
class Recorder {
  public:
    // Starts from an empty list, because the list outlives each Recorder and would still hold the
    // texts of an earlier one.
    Recorder() {
        messages().clear();
        // The lambda captures nothing, since Qt takes a plain function pointer here; that is why
        // the texts go to a static list and not to a member. They are not passed on to the
        // previous handler.
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { messages() << text; });
    }
    // Puts the former handler back, so Recorders that overlap must end in the reverse order of
    // their making. The collected texts stay readable afterwards.
    ~Recorder() { qInstallMessageHandler(previous_); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    static QStringList& messages() {
        static QStringList list;
        return list;
    }

  private:
    QtMessageHandler previous_;
};

// True when `a` and `b` differ by at most 1 in each channel: the colour
// wheel is turned in floating point, the result is stored in 8 bits.
bool Near(const QColor& a, const QColor& b) {
    // Red 177 against 176 passes, 177 against 175 does not. Alpha has no tolerance, as turning the
    // colour wheel does not touch it.
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1 && a.alpha() == b.alpha();
}

QString Describe(const QColor& a, const QColor& b) {
    return a.name() + QStringLiteral(" != ") + b.name();
}

}  // namespace

// QTest runs the slots in the order they are declared, and this class relies on it: the malformed
// skins come first, while the application is still plain, and carriedSkinIsApplied comes last,
// because it changes the style of the whole application and does not undo that.
class SkinTest : public QObject {
    Q_OBJECT

  private:
    // The name is kept and not the pointer, because Qt may replace and delete the style object
    // when a style or a style sheet is set.
    QString plainStyle_;
    QPalette plainPalette_;

  private slots:
    // QTest calls this before every other slot, so both values describe the application before a
    // skin could touch it.
    void initTestCase() {
        plainStyle_ = QApplication::style()->name();
        plainPalette_ = QApplication::palette();
    }

    // Runs before any skin is applied in this program: what it checks is the
    // plain platform style.
    void malformedSkinLeavesThePlainStyle_data() {
        QTest::addColumn<QByteArray>("skin");
        // A correct sheet shared by the rows that break something else, so that the sheet's own
        // syntax is not what gets them refused.
        const QByteArray sheet = "QLabel { color: @accent; }";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no palette block") << QByteArray("QLabel { background: transparent; }");
        QTest::newRow("palette block not closed") << QByteArray("@palette { accent: #112233;");
        QTest::newRow("palette block not first")
            << QByteArray("QLabel { border: none; } @palette { accent: #112233; }");
        // QColor itself reads #123 as #112233 and also knows "red" from the next row, so a reader
        // that left the check to QColor would let both through.
        QTest::newRow("short colour") << "@palette { accent: #123; }" + sheet;
        QTest::newRow("colour by name") << "@palette { accent: red; }" + sheet;
        QTest::newRow("entry without colon") << "@palette { accent #112233; }" + sheet;
        // Case matters in names: `accent` is accepted in wellFormedSkin, `Accent` is refused here.
        QTest::newRow("capital name that is no role") << "@palette { Accent: #112233; }" + sheet;
        // `accent` is defined as well, so the sheet's reference resolves and the unknown group
        // `Pale` is what remains to be refused.
        QTest::newRow("group that is no group")
            << "@palette { Pale.Text: #112233; accent: #112233; }" + sheet;
        // Neither the first nor the last value wins; a name given twice refuses the whole skin.
        QTest::newRow("name given twice")
            << "@palette { accent: #112233; accent: #445566; }" + sheet;
        QTest::newRow("unknown name in the sheet")
            << QByteArray("@palette { accent: #112233; } QLabel { color: @acent; }");
        QTest::newRow("bare @ in the sheet")
            << QByteArray("@palette { accent: #112233; } QLabel { color: @; }");
        // Colours belong in the palette block alone. One written in the sheet would have no entry
        // in `colours`, where the test of the clamps looks for the shifted values. The next row
        // holds the same rule for the function form.
        QTest::newRow("colour written in the sheet")
            << QByteArray("@palette { accent: #112233; } QLabel { color: #FF0000; }");
        QTest::newRow("rgb() in the sheet")
            << QByteArray("@palette { accent: #112233; } QLabel { color: rgb(1, 2, 3); }");
        QTest::newRow("rule not closed")
            << QByteArray("@palette { accent: #112233; } QLabel { color: @accent;");
        QTest::newRow("stray closing brace") << "@palette { accent: #112233; }" + sheet + " }";
        QTest::newRow("rule without selector")
            << QByteArray("@palette { accent: #112233; } { color: @accent; }");
        QTest::newRow("declaration without property")
            << QByteArray("@palette { accent: #112233; } QLabel { : @accent; }");
        QTest::newRow("declaration without colon")
            << QByteArray("@palette { accent: #112233; } QLabel { color @accent; }");
        QTest::newRow("nested rule")
            << QByteArray("@palette { accent: #112233; } QFrame { QLabel { color: @accent; } }");
        // The palette and the rule before the comment are complete, so the skin has to be read to
        // its very end before it can be accepted.
        QTest::newRow("comment not closed")
            << "@palette { accent: #112233; }" + sheet + " /* the end";
        // The length is given because the third byte is zero: without it QByteArray would stop
        // after two bytes.
        QTest::newRow("not text") << QByteArray("\xFF\xFE\x00\x01@palette", 10);
    }

    void malformedSkinLeavesThePlainStyle() {
        QFETCH(QByteArray, skin);
        QVERIFY(!vorlan::PrepareSkin(skin, 0, 0).has_value());
        // Made after the PrepareSkin check, so it records from ApplySkin onwards.
        const Recorder recorder;
        QVERIFY(!vorlan::ApplySkin(skin));
        // Nothing is reset between the rows, so a skin applied by mistake in one row would show in
        // the rows after it too.
        QCOMPARE(QApplication::style()->name(), plainStyle_);
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(QApplication::palette(), plainPalette_);
        QCOMPARE(Recorder::messages(), QStringList());
    }

    // The accepting counterpart of the malformed rows. It mixes the three kinds of entry: a bare
    // role, a role of one group, and a free name in lower case that the sheet alone uses.
    void wellFormedSkin() {
        const QByteArray skin = R"(/* a comment */
            @palette {
                Window: #E6EBF1;     /* every group */
                Disabled.Text: #98A3AF;
                accent: #2A67B1;
            }
            QPushButton:hover { border: 1px solid @accent; background: @Window; }
            #statusBar QLabel { color: @Disabled.Text; }
            QComboBox::down-arrow { image: url(:/skin/arrow-down.png); }
        )";
        const std::optional<PreparedSkin> prepared = vorlan::PrepareSkin(skin, 0, 0);
        QVERIFY(prepared.has_value());
        // Counts entries of the block, not palette slots: Window is one entry although it fills
        // three groups.
        QCOMPARE(prepared->colours.size(), std::size_t{3});
        QCOMPARE(prepared->colours.at("accent"), QColor(0x2A, 0x67, 0xB1));
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(prepared->palette.color(group, QPalette::Window), QColor(0xE6, 0xEB, 0xF1));
        }
        QCOMPARE(prepared->palette.color(QPalette::Disabled, QPalette::Text),
                 QColor(0x98, 0xA3, 0xAF));
        // The entry was for Disabled, so the active text must keep another colour.
        QVERIFY(prepared->palette.color(QPalette::Active, QPalette::Text) !=
                QColor(0x98, 0xA3, 0xAF));
        // References become lower-case #rrggbb, as QColor::name() writes them, so @accent given as
        // #2A67B1 turns into #2a67b1. The rest of the rule stays as it was, spaces included.
        QVERIFY2(prepared->styleSheet.contains(
                     "QPushButton:hover { border: 1px solid #2a67b1; background: #e6ebf1; }"),
                 qPrintable(prepared->styleSheet));
        // The # of an object name in a selector must not be taken for a colour written in the
        // sheet, which would refuse the skin.
        QVERIFY(prepared->styleSheet.contains("#statusBar QLabel { color: #98a3af; }"));
        QVERIFY(prepared->styleSheet.contains("url(:/skin/arrow-down.png)"));
        QVERIFY(!prepared->styleSheet.contains("@"));
    }

    void clampsOfHueAndSaturation_data() {
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<int>("usedHue");
        QTest::addColumn<int>("usedSaturation");
        QTest::newRow("start-up") << 0 << 0 << 0 << 0;
        // Values beyond the limits stop there and do not wrap: a hue of 200 gives 180, where going
        // round the wheel would give -160.
        QTest::newRow("hue 200, saturation -150") << 200 << -150 << 180 << -100;
        QTest::newRow("hue -200, saturation 150") << -200 << 150 << -180 << 100;
        QTest::newRow("at the limits") << 180 << 100 << 180 << 100;
        QTest::newRow("at the other limits") << -180 << -100 << -180 << -100;
        QTest::newRow("within") << -45 << 30 << -45 << 30;
        QTest::newRow("far out") << 100000 << -100000 << 180 << -100;
    }

    // Every colour of the skin is shifted by the clamped values.
    void clampsOfHueAndSaturation() {
        QFETCH(int, hue);
        QFETCH(int, saturation);
        QFETCH(int, usedHue);
        QFETCH(int, usedSaturation);
        const QByteArray skin = vorlan::CarriedSkin();
        const std::optional<PreparedSkin> plain = vorlan::PrepareSkin(skin, 0, 0);
        const std::optional<PreparedSkin> shifted = vorlan::PrepareSkin(skin, hue, saturation);
        // Both must hold before they are dereferenced below.
        QVERIFY(plain.has_value() && shifted.has_value());
        QCOMPARE(shifted->adjustment.hue, usedHue);
        QCOMPARE(shifted->adjustment.saturation, usedSaturation);
        QCOMPARE(shifted->colours.size(), plain->colours.size());
        for (const auto& [name, colour] : plain->colours) {
            // The expected colour comes from ShiftColour itself, so this loop shows that
            // PrepareSkin shifts each entry by the clamped values. Whether the shift is right is
            // tested in colourShift.
            const QColor expected = vorlan::ShiftColour(colour, {usedHue, usedSaturation});
            QVERIFY2(Near(shifted->colours.at(name), expected),
                     qPrintable(name + ": " + Describe(shifted->colours.at(name), expected)));
        }
        // Follows one colour through the three parts of the result: the map, the palette and the
        // style sheet must agree on the shifted value. The carried skin therefore has to keep a
        // Highlight entry and use it in its sheet.
        const QColor accent = shifted->colours.at("Highlight");
        QCOMPARE(shifted->palette.color(QPalette::Highlight), accent);
        QVERIFY(shifted->styleSheet.contains(accent.name()));
    }

    void colourShift_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("unchanged")
            << QColor(0x2A, 0x67, 0xB1) << 0 << 0 << QColor(0x2A, 0x67, 0xB1);
        QTest::newRow("red a third round") << QColor(255, 0, 0) << 120 << 0 << QColor(0, 255, 0);
        // The hue wraps below zero: 0 - 120 becomes 240, which is blue. The next row wraps at the
        // other end: magenta at 300 + 120 = 420 becomes 60, yellow.
        QTest::newRow("red a third back") << QColor(255, 0, 0) << -120 << 0 << QColor(0, 0, 255);
        QTest::newRow("across 360") << QColor(255, 0, 255) << 120 << 0 << QColor(255, 255, 0);
        QTest::newRow("complement")
            << QColor(0x2A, 0x67, 0xB1) << 180 << 0 << QColor(0xB1, 0x74, 0x2A);
        // Grey has no saturation, and doubling 0 leaves 0, so the turn of the hue has nothing to
        // act on.
        QTest::newRow("grey stays grey")
            << QColor(0x80, 0x80, 0x80) << 90 << 100 << QColor(0x80, 0x80, 0x80);
        // The largest channel is kept, 0xB1 here, as in the HSV model. Taking the middle of the
        // largest and smallest channel would give a darker grey.
        QTest::newRow("saturation -100 is grey")
            << QColor(0x2A, 0x67, 0xB1) << 0 << -100 << QColor(0xB1, 0xB1, 0xB1);
        // Saturation is scaled by 1 + value / 100. Here it is (192 - 128) / 192 = 1/3, doubled
        // 2/3, so the smallest channel becomes 192 * (1 - 2/3) = 64 = 0x40.
        QTest::newRow("saturation +100 doubles")
            << QColor(0x80, 0xC0, 0xC0) << 0 << 100 << QColor(0x40, 0xC0, 0xC0);
        // Full saturation doubled is cut back to full, so red stays red.
        QTest::newRow("saturation stays within")
            << QColor(255, 0, 0) << 0 << 100 << QColor(255, 0, 0);
        QTest::newRow("saturation -50 halves")
            << QColor(0x00, 0x80, 0x80) << 0 << -50 << QColor(0x40, 0x80, 0x80);
    }

    void colourShift() {
        QFETCH(QColor, colour);
        QFETCH(int, hue);
        QFETCH(int, saturation);
        QFETCH(QColor, expected);
        const QColor shifted = vorlan::ShiftColour(colour, {hue, saturation});
        QVERIFY2(Near(shifted, expected), qPrintable(Describe(shifted, expected)));
    }

    // A hue of 180 turns the carried skin's accent into its complement: each
    // channel becomes the sum of the largest and the smallest less itself.
    void halfTurnGivesTheAccentsComplement() {
        const QByteArray skin = vorlan::CarriedSkin();
        const QColor accent = vorlan::PrepareSkin(skin, 0, 0)->colours.at("Highlight");
        const QColor turned = vorlan::PrepareSkin(skin, 180, 0)->colours.at("Highlight");
        // With the colour #2A67B1 of the other tests the sum is 177 + 42 = 219, and the complement
        // is 177, 116, 42. This is worked out without ShiftColour, so it checks the turn
        // independently.
        const int sum = std::max({accent.red(), accent.green(), accent.blue()}) +
                        std::min({accent.red(), accent.green(), accent.blue()});
        const QColor complement(sum - accent.red(), sum - accent.green(), sum - accent.blue());
        // A grey accent would be its own complement, and the comparison below would then prove
        // nothing.
        QVERIFY(accent != complement);
        QVERIFY2(Near(turned, complement), qPrintable(Describe(turned, complement)));
    }

    // The carried skin is applied, and Qt reads its style sheet without a
    // complaint while every kind of widget of the program is drawn in it.
    void carriedSkinIsApplied() {
        // Lives to the end of the test, so it hears what Qt says while applying the skin and also
        // while drawing.
        const Recorder recorder;
        QVERIFY(vorlan::ApplySkin(vorlan::CarriedSkin()));
        // Prepared again at 0, 0 to know what ApplySkin should have set.
        const PreparedSkin skin = *vorlan::PrepareSkin(vorlan::CarriedSkin(), 0, 0);
        QCOMPARE(qApp->styleSheet(), skin.styleSheet);
        for (QPalette::ColorRole role :
             {QPalette::Window, QPalette::Highlight, QPalette::Base, QPalette::ToolTipBase}) {
            QCOMPARE(QApplication::palette().color(role), skin.palette.color(role));
        }

        QWidget window;
        window.setObjectName(QStringLiteral("mainWindow"));
        window.resize(400, 400);
        new QFrame(&window);
        new QLabel(QStringLiteral("音量："), &window);
        auto* button = new QPushButton(QStringLiteral("确认修改"), &window);
        // Disabled, so that this state of a button is drawn too.
        button->setEnabled(false);
        auto* box = new QComboBox(&window);
        box->addItems({QStringLiteral("1"), QStringLiteral("2")});
        new QCheckBox(&window);
        new QSlider(Qt::Horizontal, &window);
        new QPlainTextEdit(&window);
        new QListWidget(&window);
        auto* table = new QTableWidget(3, 2, &window);
        table->horizontalHeader()->show();
        auto* status = new QWidget(&window);
        // Object names are what the # selectors match, as #statusBar does in wellFormedSkin.
        status->setObjectName(QStringLiteral("statusBar"));
        new QLabel(QStringLiteral("播放时间："), status);
        QMenu menu;
        menu.addAction(QStringLiteral("添加文件"));
        menu.addSeparator();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // grab() makes the window and its children paint. The picture is dropped, since what
        // counts is the messages given on the way.
        window.grab();
        menu.grab();
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        box->view()->grab();
        box->hidePopup();
        // Any message at all fails here, not just one about the style sheet.
        QCOMPARE(Recorder::messages(), QStringList());
    }
};

// Makes the QApplication before the test object, so initTestCase finds a style to read.
QTEST_MAIN(SkinTest)
#include "SkinTest.moc"
