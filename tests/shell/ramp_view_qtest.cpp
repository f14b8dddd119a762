// The practice ramp in the window: the tempo cell shows the ramp's tempo while it plays one and
// the theme's again at Stop, and the theme itself is never changed.
#include <QTest>

#include "playback/ramp.h"
#include "rules/display_texts.h"
#include "shell/ramp_menu.h"
#include "shell_fixture.h"
#include "themefile/theme_file.h"
#include "widgets/fonts.h"

class RampViewTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void theTempoCellShowsWhatPlaysAndStopReturnsToTheTheme() {
        ShellFixture f;
        SetRamp(f.engine, 1, 20, 150, RampKeyMove::Fifth);  // every pass 20 BPM more, up to 150
        auto* view = f.window->findChild<RampTempoView*>();
        QVERIFY(view != nullptr);
        f.window->DispatchCommand(kPlayButton);
        const std::string theme = ThemeFileText(f.engine.doc);  // as Play left it
        for (int i = 0; i < 16; ++i) f.timer.Fire();  // one pass of block chords
        view->Update();
        QCOMPARE(f.CellText(kTempoCell), QString("140"));  // from the next tick on
        QCOMPARE(f.CellText(kKeyCell), QString::fromUtf8(KeyName(0)));
        f.timer.Fire();  // the next pass starts, a fifth up: G major
        view->Update();
        QCOMPARE(f.CellText(kKeyCell), QString::fromUtf8(KeyName(7)));
        for (int i = 0; i < 16; ++i) f.timer.Fire();
        view->Update();
        QCOMPARE(f.CellText(kTempoCell), QString("150"));
        f.window->DispatchCommand(kStopButton);
        view->Update();
        QCOMPARE(f.CellText(kTempoCell), QString("120"));
        QCOMPARE(f.CellText(kKeyCell), QString::fromUtf8(KeyName(0)));
        QCOMPARE(ThemeFileText(f.engine.doc), theme);

        // "なし" turns it off for the next Play.
        RampMenuItem(f.engine, f.window.get()).subItems[0].chosen(true);
        QCOMPARE(RampOf(f.engine).everyPasses, 0);
    }
};

QTEST_MAIN(RampViewTest)
#include "ramp_view_qtest.moc"
