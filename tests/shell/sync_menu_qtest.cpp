// Sync in the window: "同期" offers one source at a time with the program's own checked at
// first, "MIDIクロックを送る" switches the clock out, and the watcher starts playback at a followed
// clock's first clock after Start and stops it at its Stop, only while that clock is the source.
#include <QMenu>
#include <QTest>

#include "audio/monotonic_clock.h"
#include "midi/clock_in.h"
#include "playback/clock_follow.h"
#include "playback/clock_out.h"
#include "shell/sync_menu.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

class SyncMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void oneSourceAtATimeAndTheClockOutSwitches() {
        ShellFixture f;
        int chosen = 0;
        std::vector<ContextMenuItem> items = SyncMenuItems(f.engine, [&chosen] { ++chosen; });
        QCOMPARE(items.size(), std::size_t{2});
        QCOMPARE(QString::fromUtf8(items[0].text), QString::fromUtf8("同期"));
        QCOMPARE(items[0].subItems.size(), std::size_t{4});
        QVERIFY(items[0].subItems[0].checked);  // the program's own tempo
        QVERIFY(!items[0].subItems[1].checked && !items[0].subItems[2].checked &&
                !items[0].subItems[3].checked);
        QVERIFY(!items[1].checked);
        items[0].subItems[1].chosen(true);
        QCOMPARE(SyncSourceOf(f.engine), SyncSource::Clock);
        QCOMPARE(chosen, 1);
        items = SyncMenuItems(f.engine, [] {});
        QVERIFY(!items[0].subItems[0].checked && items[0].subItems[1].checked);
        items[1].chosen(true);
        QVERIFY(ClockOutOn(f.engine));
        items[1].chosen(false);
        QVERIFY(!ClockOutOn(f.engine));
    }

    void aFollowedClockStartsAndStopsPlayback() {
        ShellFixture f;
        ClockIn clockIn;
        f.engine.clockIn = &clockIn;
        int played = 0;
        SyncFollowView view(
            f.engine, [] { return false; }, [] { return true; }, [&played] { ++played; }, nullptr);
        const auto feed = [&clockIn](std::uint8_t byte) {
            ClockInFeed(clockIn, byte, MonotonicNowNs());
        };
        // A Start and three clocks about 20 ms apart (125 BPM): the period is known, and the
        // clock would stop only after a beat (480 ms) without one.
        const auto start = [&feed] {
            feed(0xFA);
            for (int i = 0; i < 3; ++i) {
                if (i > 0) QTest::qWait(20);
                feed(0xF8);
            }
        };
        // Not the source: a Start and clocks change nothing.
        start();
        view.Follow();
        QCOMPARE(f.engine.playback.playing, 0);
        feed(0xFC);

        SetSyncSource(f.engine, SyncSource::Clock);
        start();
        view.Follow();
        QCOMPARE(f.engine.playback.playing, 1);
        QCOMPARE(played, 1);
        feed(0xFC);
        QTRY_COMPARE(f.engine.playback.playing, 0);  // woken by the input's eventfd
        // Switching the source while playing stops, releasing every note.
        start();
        view.Follow();
        QCOMPARE(f.engine.playback.playing, 1);
        SetSyncSource(f.engine, SyncSource::Own);
        QCOMPARE(f.engine.playback.playing, 0);
        f.engine.clockIn = nullptr;
    }
};

QTEST_MAIN(SyncMenuTest)
#include "sync_menu_qtest.moc"
