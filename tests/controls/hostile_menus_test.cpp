// A menu definition the user can edit, nested 100,000 deep: read, built and freed without
// running out of stack, with its nesting bounded.

#include "controls/menus.h"

#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace qv;

TEST(HostileMenus, DeepNestingIsBoundedAndFreedWithoutRecursion) {
    const int levels = 100000;
    QByteArray text = "<menus><MenuBar id=\"main\">";
    for (int i = 0; i < levels; ++i) text += "<Menu caption=\"m\">";
    text += "<Item action=\"LOADEVENT\"/>";
    for (int i = 0; i < levels; ++i) text += "</Menu>";
    text += "</MenuBar><ContextMenu id=\"after\"><Item action=\"SAVEEVENT\"/></ContextMenu></menus>";
    auto list = std::make_unique<TQV_MenuList>();
    list->LoadFromText(text, QStringLiteral("menus.xml"));
    const TQV_MenuItem* root = list->GetItemById(QStringLiteral("main"));
    ASSERT_NE(root, nullptr);
    int depth = 0;
    for (const TQV_MenuItem* item = root; item->Count() > 0; item = item->SubItem(0)) ++depth;
    EXPECT_EQ(depth, kMaxMenuNesting);
    // The nesting of what was left out does not shift the entries that follow.
    const TQV_MenuItem* after = list->GetItemById(QStringLiteral("after"));
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->Count(), 1);
    EXPECT_EQ(after->SubItem(0)->Action(), QStringLiteral("SAVEEVENT"));

    QMenuBar bar;
    root->CreateActionClients(&bar, [](const QString&) { return nullptr; });
    EXPECT_EQ(bar.actions().size(), 1);
    ClearMenuBar(&bar);
    list.reset();
}
