// Every tip the player shows stands at its control on the window: the
// control's place plus the tip's offset, wherever the window is moved.
#include <QTest>

#include "WindowFixture.h"
#include "ui/BalloonTip.h"

// The _data slot supplies the rows, and Qt Test runs the slot of the same name once for each, with
// a new window every time.
class TipPlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void eachTipStandsAtItsControl_data() {
        QTest::addColumn<int>("tip");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QPoint>("offset");
        using vorlan::Tip;
        // Offsets are in pixels from the control's top left corner. Several tips share a control
        // but not an offset: playlistBox has {35, 150} and {35, 32}, so a row must match its tip,
        // not just its control.
        const struct {
            const char* name;
            Tip tip;
            const char* control;
            QPoint offset;
        } rows[] = {
            {"playlist", Tip::PlaylistNote, "playlistBox", {35, 150}},
            {"copies cleared", Tip::CopyClearing, "playlistBox", {35, 32}},
            {"table", Tip::SubtitleTableNote, "subtitleTable", {35, 32}},
            {"time correction", Tip::TimeCorrection, "timeOffsetBox", {35, 32}},
            {"repeat mode", Tip::RepeatModeHelp, "repeatCountBox", {15, 32}},
            {"speed choice", Tip::SpeedChoice, "speedBox", {35, 32}},
            {"conversion", Tip::SpeedConversion, "speedCheck", {14, 30}},
            {"copy plays", Tip::ConvertedCopyPlays, "speedButton", {35, 190}},
            {"study keys", Tip::StudyKeys, "notebookBox", {22, 30}},
            {"notebook save", Tip::NotebookSave, "notebookBox", {32, 110}},
            {"home page", Tip::HomePage, "homePageButton", {20, 30}},
            {"review", Tip::Review, "subtitleBox", {35, 32}},
        };
        for (const auto& row : rows) {
            // The tip travels as an int to fit its column and is cast back before ShowTip.
            QTest::newRow(row.name)
                << static_cast<int>(row.tip) << QString(row.control) << row.offset;
        }
    }

    void eachTipStandsAtItsControl() {
        QFETCH(int, tip);
        QFETCH(QString, control);
        QFETCH(QPoint, offset);
        vorlan::test::WindowFixture f;
        QVERIFY(f.StartAndShow());
        auto* widget = f.Find<QWidget>(control.toLatin1().constData());
        auto* balloon = f.Find<vorlan::BalloonTip>("balloonTip");
        // Stops here if a control name in the table no longer exists in the window, before either
        // pointer is used.
        QVERIFY(widget != nullptr && balloon != nullptr);
        f.window.GetHost().ShowTip(static_cast<vorlan::Tip>(tip), "说明");
        QTRY_VERIFY(balloon->isVisible());
        QCOMPARE_EQ(balloon->Text(), QStringLiteral("说明"));
        // The balloon's position is in screen coordinates, the control's is relative to its
        // parent. A control at (10, 40) with offset (35, 32) gives (45, 72) in the window, which
        // mapToGlobal then shifts by the window's place on the screen.
        QCOMPARE_EQ(balloon->pos(), f.window.mapToGlobal(widget->pos() + offset));
    }
};

QTEST_MAIN(TipPlacementTest)
#include "TipPlacementTest.moc"
