// The sources of tempo and place in the right-click menu: "同期" lists every source of the table
// with the one in use checked, and choosing one makes it the source; "JACK タイムベースマスター"
// is offered only while the program keeps its own tempo. Without a Sync (the engine of the tests
// and the plug-in) neither is there.
#include <QMenu>
#include <QTest>

#include "playback/sync.h"
#include "shell/sync_menu.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

class SyncMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void theSourcesAreListedAndChosenAndTheLeadOnlyOnTheProgramsOwnTempo() {
        ShellFixture f;
        QVERIFY(SyncMenuItems(f.engine).empty());
        Sync sync;
        f.engine.sync = &sync;
        std::vector<ContextMenuItem> items = SyncMenuItems(f.engine);
        QCOMPARE(items.size(), std::size_t{2});
        QCOMPARE(QString::fromUtf8(items[0].text), QString::fromUtf8("同期"));
        QCOMPARE(items[0].subItems.size(), std::size(kSyncSources));
        for (std::size_t i = 0; i < std::size(kSyncSources); ++i) {
            QCOMPARE(QString::fromUtf8(items[0].subItems[i].text),
                     QString::fromUtf8(kSyncSources[i].menuText));
            QCOMPARE(items[0].subItems[i].checked, kSyncSources[i].source == SyncSource::Own);
        }
        QCOMPARE(QString::fromUtf8(items[1].text), QString::fromUtf8("JACK タイムベースマスター"));
        QVERIFY(items[1].enabled);
        items[1].chosen(true);
        QVERIFY(LeadWanted(sync));

        items[0].subItems[1].chosen(true);  // JACK's transport: the lead goes
        QCOMPARE(sync.source, SyncSource::Jack);
        QVERIFY(!LeadWanted(sync));
        items = SyncMenuItems(f.engine);
        QVERIFY(items[0].subItems[1].checked);
        QVERIFY(!items[1].enabled);
        items[0].subItems[0].chosen(true);
        QCOMPARE(sync.source, SyncSource::Own);
        f.engine.sync = nullptr;
    }
};

QTEST_MAIN(SyncMenuTest)
#include "sync_menu_qtest.moc"
