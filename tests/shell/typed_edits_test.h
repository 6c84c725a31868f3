#pragma once

// The program on an event of one seated room with ten guests (each with a mail address), opened
// by File > Open Event in English or German, and the steps that leave a change typed and not
// applied: a field of the Event page, a guest's first name on the guest form. Shared by the
// tests of what commands take of typed input and of what they act on.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "shell/guest_windows.h"
#include "shell/main_window_layout.h"
#include "views/event_forms.h"
#include "views/seated_room.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

// The texts the program shows for an action, a menu and a question, in its language.
inline QString Caption(const char* key) {
    return LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QLatin1String(key), QLatin1String(key));
}
inline QString MenuCaption(const char* key) {
    return LocalizeString(QStringLiteral("MENU_CAPTIONS"), QLatin1String(key), QLatin1String(key));
}
inline QString Question(const char* key) {
    return LocalizeString(QStringLiteral("PROMPT_TEXTS"), QLatin1String(key), QLatin1String(key));
}

class TTypedEditsTest : public ::testing::Test {
protected:
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }

    // The program in the language, an event of one seated room opened by File > Open Event.
    void Start(const char* code) {
        German = QByteArray(code) == "DE";
        test::WriteFile(User.filePath(QStringLiteral("config/qvuser.ini")),
                        "[Settings]\r\nLANGUAGE=" + QByteArray(code) + "\r\n");
        File = Dir.filePath(QStringLiteral("gala.qve"));
        {
            test::TSeatedRoom seated(1, 1);
            seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Ballroom"));
            // Each guest can be mailed a ticket.
            for (int g = 0; g < seated.Event.GuestList()->Count(); ++g)
                seated.Event.GuestList()->GetGuest(g)->FGuestData->SetField(QStringLiteral("EMAIL"), QStringLiteral("guest%1@example.org").arg(g));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(seated.Event, File, error)) << error.toStdString();
        }
        S = std::make_unique<TPlannerSession>(User.path());
        ASSERT_EQ(GetLanguage(), QString::fromLatin1(code));
        SetDataServices(&S->Form());
        S->OnFileDialog(File);
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_FILE"), Caption("LOADEVENT")}));
    }
    QString Yes() const { return German ? QStringLiteral("Ja") : QStringLiteral("Yes"); }
    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }

    // A field of the Event page brought to front by View > Event.
    QLineEdit* EventField(const char* fid) {
        EXPECT_TRUE(S->Menu({MenuCaption("MENU_VIEW"), Caption("EVENT_EDITOR")}));
        TEventForm1* form = S->Form().Layout()->EventForm();
        TFormField* field = form && form->Frame() ? form->Frame()->GetField(QLatin1String(fid)) : nullptr;
        return field ? qobject_cast<QLineEdit*>(field->GetWinControl()) : nullptr;
    }
    // The guest of the guest tree whose row holds the text, opened on the guest form with a
    // double click and made editable; its first name typed there, not applied.
    TQV_Guest* TypeFirstName(const QString& row, const QString& name) {
        EXPECT_TRUE(S->Menu({MenuCaption("MENU_VIEW"), Caption("GUEST_EDITOR")}));
        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        const QModelIndex index = row.isEmpty() ? QModelIndex() : TPlannerSession::RowContaining(tree, row);
        if (row.isEmpty()) {
            EXPECT_TRUE(TPlannerSession::ClickFirstLeaf(tree, true));
        } else {
            EXPECT_TRUE(index.isValid()) << "no guest " << row.toStdString();
            tree->scrollTo(index);
            const QPoint at = tree->visualRect(index).center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
            TPlannerSession::Settle();
        }
        TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
        if (!form || !form->Guest()) {
            ADD_FAILURE() << "the guest form shows no guest";
            return nullptr;
        }
        if (!form->FormEnabled()) TPlannerSession::Click(form, Caption("MODIFYBUTTON"));
        TFormField* field = form->Frame()->GetField(QStringLiteral("FIRSTNAME"));
        auto* edit = field ? qobject_cast<QLineEdit*>(field->GetWinControl()) : nullptr;
        if (!edit) {
            ADD_FAILURE() << "the guest form has no first name field";
            return nullptr;
        }
        TPlannerSession::Type(edit, name);
        EXPECT_TRUE(form->Frame()->IsModified());
        return form->Guest();
    }

    QTemporaryDir Dir;
    QTemporaryDir User;
    QString File;
    bool German = false;
    std::unique_ptr<TPlannerSession> S;
};


} // namespace qv::test
