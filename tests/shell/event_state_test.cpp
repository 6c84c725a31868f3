// The state of the open event as the main window shows and keeps it: the caption's "*" for any
// change of the event, the roles and defaults a new event starts with, and the menu definition
// read only from a regular file.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "program_folders.h"

#include "controls/menus.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/role.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "shell/main_window.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

class EventState : public test::ProgramFolders {
protected:
    void SetUp() override {
        ProgramFolders::SetUp();
        ASSERT_TRUE(FDocs.isValid());
        FOldDocs = qgetenv("QUORVEL_DOCUMENTS_DIR");
        qputenv("QUORVEL_DOCUMENTS_DIR", QFile::encodeName(FDocs.path()));
        SetLanguage(QStringLiteral("EN"));
    }
    void TearDown() override {
        qputenv("QUORVEL_DOCUMENTS_DIR", FOldDocs);
        ProgramFolders::TearDown();
    }
    // The ids of the configuration's roles.
    static QList<int> RoleIds(TQVMainForm& form) {
        QList<int> ids;
        const TQV_RoleList* roles = form.Hub()->RoleConfig()->RoleList();
        for (int i = 0; i < roles->GetCount(); ++i)
            ids.append(roles->GetRole(i)->RoleId());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QTemporaryDir FDocs;
    QByteArray FOldDocs;
};

TEST_F(EventState, TheCaptionShowsEveryChangeOfTheEvent) {
    TQVMainForm form;
    ASSERT_FALSE(form.Hub()->EModified());
    EXPECT_FALSE(form.windowTitle().endsWith(u'*')) << form.windowTitle().toStdString();
    // A guest added through the event's guest list, not through the window.
    ASSERT_NE(form.Hub()->EventData()->AddNewGuest(), nullptr);
    EXPECT_TRUE(form.Hub()->EModified());
    EXPECT_TRUE(form.windowTitle().endsWith(u'*')) << form.windowTitle().toStdString();
    form.Hub()->SetEModified(false);
    EXPECT_FALSE(form.windowTitle().endsWith(u'*')) << form.windowTitle().toStdString();
    // The event's own flag reaches the caption too.
    form.Hub()->EventData()->SetEModified(true);
    EXPECT_TRUE(form.windowTitle().endsWith(u'*')) << form.windowTitle().toStdString();
}

TEST_F(EventState, ANewEventHasOnlyTheProgramsRolesAndTheEventDefaults) {
    test::TScriptedPrompts prompts;
    TQVMainForm form;
    const QList<int> programRoles = RoleIds(form);
    ASSERT_FALSE(programRoles.isEmpty());
    EXPECT_EQ(form.Hub()->EventData()->GetField(QStringLiteral("EVT_TYPE")), QStringLiteral("WEDDING"));

    TQV_Role* added = form.Hub()->RoleConfig()->AddNewRole();
    ASSERT_NE(added, nullptr);
    const QString addedName = added->GetRoleName();
    form.Hub()->EventData()->SetField(QStringLiteral("EVT_TYPE"), QStringLiteral("GALA"));
    form.Hub()->SetEModified(false);
    ASSERT_NE(RoleIds(form), programRoles);

    ASSERT_TRUE(form.EventFiles()->NewEvent());
    EXPECT_EQ(RoleIds(form), programRoles);
    EXPECT_EQ(form.Hub()->EventData()->GetField(QStringLiteral("EVT_TYPE")), QStringLiteral("WEDDING"));

    // Saved and opened again, the new event still has only the program's roles.
    const QString path = FDocs.filePath(QStringLiteral("new.qve"));
    ASSERT_TRUE(form.EventFiles()->SaveEventData(path));
    EXPECT_FALSE(test::ReadAll(path).contains(addedName.toUtf8())) << addedName.toStdString();
    ASSERT_TRUE(form.OpenEventFile(path));
    EXPECT_EQ(RoleIds(form), programRoles);
    EXPECT_TRUE(prompts.Asked.isEmpty());
}

TEST_F(EventState, MenusAreReadOnlyFromARegularFile) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("menus.xml"));
    const QString zero = dir.filePath(QStringLiteral("zero.xml"));
    test::MakeFifo(fifo);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& path : {fifo, zero}) {
        try {
            TQV_MenuList menus(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("not a regular file")))
                << e.Message().toStdString();
        }
    }
}

} // namespace
} // namespace qv
