// 和音に合わせる鍵盤 in the background's menu: off at first, a choice switches the engine and is
// remembered, and while it is on the takes can also be exported with the keys as struck.
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "playback/keys_follow.h"
#include "playback/takes.h"
#include "shell/context_menu.h"
#include "shell/remembered_settings.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

namespace {

const ContextMenuItem* ItemOf(const std::vector<ContextMenuItem>& items, const char* text) {
    for (const ContextMenuItem& item : items) {
        if (QString::fromUtf8(item.text) == QString::fromUtf8(text)) return &item;
    }
    return nullptr;
}

}  // namespace

class KeysFollowMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void theChoiceSwitchesTheKeysIsRememberedAndAddsTheStruckExport() {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        Takes takes;  // outlives the window, which ends a running take as it closes
        ShellFixture f;
        f.engine.takes = &takes;
        const char* kStruckExport = "押した鍵盤で演奏を書き出す…";
        std::vector<ContextMenuItem> items = f.window->ContextMenuItems();
        const ContextMenuItem* item = ItemOf(items, "和音に合わせる鍵盤");
        QVERIFY(item != nullptr);
        QVERIFY(item->checkable);
        QVERIFY(!item->checked);
        QVERIFY(ItemOf(items, kStruckExport) == nullptr);  // off: the menu as before

        item->chosen(true);
        QVERIFY(KeysFollowOn(f.engine));
        items = f.window->ContextMenuItems();
        QVERIFY(ItemOf(items, "和音に合わせる鍵盤")->checked);
        const std::unique_ptr<QMenu> menu = BuildContextMenu(f.window.get(), items);
        const QStringList texts = MenuTexts(*menu);
        const int struck = static_cast<int>(texts.indexOf(QString::fromUtf8(kStruckExport)));
        QVERIFY(struck > texts.indexOf(QString::fromUtf8("演奏を書き出す…")));
        QVERIFY(!menu->actions()[struck]->isEnabled());  // no take yet

        ShellFixture again;
        LoadRememberedSettings(again.engine);
        QVERIFY(KeysFollowOn(again.engine));
    }
};

QTEST_MAIN(KeysFollowMenuTest)
#include "keys_follow_menu_qtest.moc"
