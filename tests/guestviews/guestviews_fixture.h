#pragma once

// The main window with its guest lists and seat tree over a fresh user folder, a scripted
// prompt service, and helpers that fill the event with groups, guests, rooms and tables.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "dialogs/message_dialog.h"
#include "foundation/prompts.h"
#include "shell/program_folders.h"

#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include <memory>

#include <gtest/gtest.h>

namespace qv::test {

class GuestViewsTest : public ProgramFolders {
protected:
    void SetUp() override {
        ProgramFolders::SetUp();
        Form = std::make_unique<TQVMainForm>();
    }
    void TearDown() override {
        Form.reset();
        ProgramFolders::TearDown();
    }

    // A main window of its own, shown, over a new empty event (for each case of a table).
    void FreshWindow() {
        Form.reset();
        Form = std::make_unique<TQVMainForm>();
        Form->resize(1200, 800);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    TQV_Event* Event() const { return Form->Hub()->EventData(); }
    TGuestTreeviewFrame* Tree() const { return Form->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame(); }
    TGuestTreeviewFrame* Tree2() const { return Form->GuestWindows()->GuestTreeForm2()->GuestTreeviewFrame(); }
    TSeatTreeviewFrame* SeatTree() const { return Form->GuestWindows()->SeatTreeForm()->SeatTreeviewFrame(); }

    TQV_GuestGroup* AddGroup(const QString& name) {
        TQV_GuestGroup* group = Event()->GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(Event()));
        group->SetGroupName(name);
        return group;
    }
    TQV_Guest* AddGuest(const QString& first, const QString& last, TQV_GuestGroup* group = nullptr) {
        TQV_Guest* guest = Event()->AddNewGuestInGroup(group);
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), first);
        guest->FGuestData->SetField(QStringLiteral("SURNAME"), last);
        guest->UpdateGuestName();
        return guest;
    }
    // A round table of `seats` seats in the room of that name (made when missing).
    TQV_Table* AddRoundTable(const QString& room, int seats) {
        TQV_Group* plan = nullptr;
        for (qint32 i = 0; i < Event()->RoomList()->Count(); ++i)
            if (Event()->RoomList()->GetRoom(i)->GetName() == room) plan = Event()->RoomList()->GetRoomGroup(i);
        if (!plan) plan = Event()->RoomList()->AddRoom(room);
        std::unique_ptr<TQV_Table> table = TableFactory->CreateRoundTable(seats, 0, QStringLiteral("rctable2"), false);
        TQV_Table* t = table.get();
        plan->AddChild(table.release());
        return t;
    }

    // The texts of column 0 of the root nodes (and, with children, of their children indented
    // by two blanks), in the view's order.
    static QStringList RowTexts(const TBaseTreeviewFrame* frame, bool children = false) {
        QStringList texts;
        const QAbstractItemModel* model = frame->Tree()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, 0);
            texts.append(index.data().toString());
            if (children)
                for (int c = 0; c < model->rowCount(index); ++c)
                    texts.append(QStringLiteral("  ") + model->index(c, 0, index).data().toString());
        }
        return texts;
    }
    // Opens the tree's context menu over the row of index (a click with `button` first, then the
    // platform's menu request) and clicks the entry with that visible text; fails the test when
    // the entry is missing or disabled.
    static void ChooseInContextMenu(TBaseTreeviewFrame* tree, const QModelIndex& index, const QString& text,
                                    Qt::MouseButton button) {
        QWidget* viewport = tree->Tree()->viewport();
        const QPoint pos = index.isValid() ? tree->Tree()->visualRect(index).center() : QPoint(40, 5);
        QTest::mouseClick(viewport, button, {}, pos);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        QMenu* menu = tree->ContextMenu();
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (QString(a->text()).remove(u'&') == text) entry = a;
        ASSERT_NE(entry, nullptr) << text.toStdString();
        ASSERT_TRUE(entry->isEnabled()) << text.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
    }
    // A review picture of the information message of that key with that text, as the planner
    // sees it: name.png in the guestviews folder of the artifacts.
    static void MessagePicture(const QString& key, const QString& text, const QString& name) {
        const QString dir = ArtifactDir() + QStringLiteral("/guestviews");
        QDir().mkpath(dir);
        std::unique_ptr<TMessageForm> form(CreateMessageDialog(text, mtInformation, MsgBtn(mbOK), mbOK));
        form->setWindowTitle(PromptCaption(key));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        EXPECT_TRUE(form->grab().save(dir + u'/' + name + QStringLiteral(".png")));
    }
    static TTreeNode* NodeOf(const TGuestTreeviewFrame* frame, const TQV_Guest* guest) {
        return frame->GuestNode(guest);
    }

    TScriptedPrompts Prompts;
    std::unique_ptr<TQVMainForm> Form;
};

} // namespace qv::test
