/*
 * Holds the fixed table of the main window's commands and turns it into actions. CreateMainActions
 * walks the table once: an action already in the action table is kept and marked as having its
 * command, while a missing one is created and stays disabled at updates until TakeMainAction marks
 * it. Check state and radio groups are then applied to both kinds alike. The lookups hand out
 * views and pointers into the same static table, so these stay valid while the program runs.
 */
#include "shell/main_actions.h"

#include "shell/action_table.h"

#include "controls/action_command.h"

#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QWidget>

#include <map>

namespace qv {

namespace {

constexpr TMainActionPlace kRoomViewMenu = TMainActionPlace::RoomViewMenu;
constexpr TMainActionPlace kInternal = TMainActionPlace::Internal;

// An entry whose command takes the event.
constexpr TMainActionDef Takes(const char* name) {
    // The name alone is given and the flag set by member, so the other fields keep their defaults.
    TMainActionDef def{name};
    def.TakesEvent = true;
    return def;
}

// Radio groups of the main window.
constexpr int kViewModeGroup = 1;
// Group numbers start at 1 because CreateMainActions reads 0 as belonging to no group.
constexpr int kZoomGroup = 2;

// clang-format off
const TMainActionDef kMainActions[] = {
    // Event files and the server
    Takes("NEWEVENT"), Takes("LOADEVENT"), {"RECENTFILES_SEL"}, Takes("SAVEEVENT"), Takes("SAVEEVENTAS"),
    Takes("SYNCFROMREST"), Takes("SYNCTOREST"), Takes("SYNCREST"),
    // Guest list import and export
    {"IMPORTGUESTLIST"}, Takes("IMPORTGUESTLIST_CLIP"), Takes("IMPORTGUESTLIST_FILE"), Takes("IMPORTGUESTLIST_EVENT"),
    Takes("LOADPERSONLIST"),
    {"EXPORTGUESTLIST"}, Takes("EXPORTGUESTLIST_CLIP"), Takes("EXPORTGUESTLIST_FILE"), Takes("EXPORTGUESTLIST_EVENT"),
    // Printing, mailing and ticketing
    Takes("PRINT"), {"PRINT_CONFIG"}, Takes("MAIL"),
    {"TICKETING"}, {"TICKETING_EXIT_ACTION"}, {"TICKET_SELALL_UNPRINTED"}, {"TICKETING_CONFIG"},
    {"EVENTSEL_VALIDATE", 0, false, false, kInternal},
    // The program
    Takes("EXIT_ACTION"), {"SYSCONFIG"}, {"LANGUAGE"}, {"HELP_EXEC"}, {"ABOUT_QV"},
    {"GUESTLISTCHANGE", 0, false, false, kInternal}, {"SEATLISTCHANGE", 0, false, false, kInternal},
    // Room and report views
    {"ADDROOMVIEW"}, {"REMOVEROOMVIEW"}, {"ADDREPORTVIEW"}, {"REMOVEREPORTVIEW"},
    // Rooms
    {"ADDROOM"}, {"REMOVEROOM"}, {"RENAMEROOM"}, {"EDITROOM"}, Takes("IMPORTROOM"), Takes("EXPORTROOM"),
    {"REMOVEROOM_SEL"}, {"RENAMEROOM_SEL"}, {"EDITROOM_SEL"}, Takes("EXPORTROOM_SEL"),
    {"ADDTABLE"},
    {"MIRROR_H", 0, false, false, kRoomViewMenu}, {"MIRROR_V", 0, false, false, kRoomViewMenu},
    {"ROTATE_RIGHT", 0, false, false, kRoomViewMenu}, {"REMOVETABLE", 0, false, false, kRoomViewMenu},
    {"VIEWMODE_EVENT", kViewModeGroup, true}, {"VIEWMODE_DESIGN", kViewModeGroup, true},
    {"ZOOM"},
    {"VIEW_ZOOM_50", kZoomGroup, true}, {"VIEW_ZOOM_75", kZoomGroup, true},
    {"VIEW_ZOOM_100", kZoomGroup, true, true},
    {"ROOMVIEW_SHOWFILTER"},
    // Reports
    {"ADDREPORT"}, {"REMOVEREPORT"}, {"RENAMEREPORT"}, {"EDITREPORT"}, Takes("IMPORTREPORT"), Takes("EXPORTREPORT"),
    Takes("SAVEREPORTPDF"), Takes("SENDREPORTPDF"),
    {"REMOVEREPORT_SEL"}, {"RENAMEREPORT_SEL"}, {"EDITREPORT_SEL"}, Takes("SAVEREPORTPDF_SEL"),
    Takes("EXPORTREPORT_SEL"), Takes("SENDREPORTPDF_SEL"),
    // Guests
    {"ADDPERSON"}, {"ADDPERSON_QUICK"}, {"MODIFYGUEST"}, {"MODIFYGUESTDATA"}, {"REMOVEPERSON"},
    {"GUESTDATACHANGE", 0, false, false, kInternal},
    {"INVITEGUEST"}, {"UNINVITEGUEST"}, {"CONFIRMGUEST"}, {"UNCONFIRMGUEST"}, {"CANCELGUEST"},
    {"GUESTLIST_SELECTALL"}, {"FINDGUEST"}, {"FINDGUESTSEAT"}, {"FINDSEATBYGUEST"}, {"SHOWGROUPTREE"},
    // Guest groups
    {"ADDGROUP"}, {"ADDGROUP2", 0, false, false, kInternal}, {"EDITGROUP", 0, false, false, kInternal},
    {"MODIFYGROUP"}, {"REMOVEGROUP"}, {"NEWGROUPNAME_VALIDATE", 0, false, false, kInternal},
    // Seating
    {"SEATGUEST_AUTOROOM"}, {"SEATGUEST_SEL"}, {"UNSEATGUESTS"},
    {"UNSEATGUEST", 0, false, false, kRoomViewMenu}, {"REMOVEGUESTS", 0, false, false, kRoomViewMenu},
    {"SEATROLESUBMENU", 0, false, false, kRoomViewMenu}, {"SEATROLESELECT", 0, false, false, kRoomViewMenu},
    {"SEATROLECLEAR", 0, false, false, kRoomViewMenu},
    // Filters and sorters of the relation matrix
    {"RELMATRIX_H_SHOWFILTER"}, {"RELMATRIX_V_SHOWFILTER"}, {"RELMATRIX_H_SHOWSORT"}, {"RELMATRIX_V_SHOWSORT"},
    // The ways of working
    {"EVENT_EDITOR"}, {"ROOM_DESIGNER"}, {"GUEST_EDITOR"}, {"GUEST_PLACEMENT"},
    {"GUEST_TREELIST2"}, {"GUEST_QUICKENTRY"}, {"EVENT_PLAN"}, {"EVENT_BUDGET"},
    // Tool windows
    {"WINDOW_GUESTLIST", 0, true}, {"WINDOW_GUESTGROUPTREE", 0, true}, {"WINDOW_LIBRARY", 0, true},
    {"WINDOW_RELATIONMATRIX", 0, true}, {"WINDOW_SEATLIST", 0, true}, {"WINDOW_GUESTLIST2", 0, true},
    {"WINDOW_QUICKENTRY", 0, true}, {"WINDOW_DATABASE", 0, true}, {"WINDOW_CARDDESIGNER", 0, true},
    {"WINDOW_ROLEMANAGER", 0, true}, {"WINDOW_USERMANAGER", 0, true}, {"WINDOW_ROLEIMAGES", 0, true},
    {"WINDOW_TABLEDESIGNER", 0, true}, {"SHOW_LOG_CONSOLE", 0, true},
    {"TOGGLE_BANNER", 0, true, true}, {"TOGGLE_WORKFLOW", 0, true, true},
};
// clang-format on

} // namespace

const std::span<const TMainActionDef> MainActionDefs() {
    return kMainActions;
}

// Finds an entry whatever the case of the name: "print_config" is raised to "PRINT_CONFIG" and
// found, while a name outside the table gives null. The index is built on the first call and
// relies on the table's names being written in capitals.
const TMainActionDef* FindMainActionDef(const QString& name) {
    static const QHash<QString, const TMainActionDef*> byName = [] {
        QHash<QString, const TMainActionDef*> map;
        for (const TMainActionDef& def : kMainActions) map.insert(QString::fromLatin1(def.Name), &def);
        return map;
    }();
    return byName.value(name.toUpper(), nullptr);
}

// A null action awaits nothing, so callers need not test for it first.
bool MainActionAwaitsCommand(const QAction* action) {
    return action && !ActionHasCommand(action);
}

// Whoever connects a command to an action created here calls this; otherwise the action's update
// keeps disabling it.
void TakeMainAction(QAction* action) {
    MarkActionCommand(action);
}

// Actions that other code put into the table beforehand count as having their command, so such
// code has to run before this. One that is connected later must be passed to TakeMainAction.
void TQVActionTable::CreateMainActions() {
    std::map<int, QActionGroup*> groups;
    for (const TMainActionDef& def : kMainActions) {
        const QString name = QString::fromLatin1(def.Name);
        QAction* action = FindAction(name);
        if (action && def.TakesEvent) SetCommandKind(action, TCommandKind::TakesEvent);
        if (!action) {
            // The command name also serves as the action's text until a caption is set.
            action = new QAction(name, FOwner);
            action->setObjectName(name);
            if (def.TakesEvent) SetCommandKind(action, TCommandKind::TakesEvent);
            Append(action);
            // The update only ever disables. Once the command is taken it leaves the enabled state
            // alone, so enabling the action again is up to the code that took it.
            SetActionUpdate(action, [](QAction* a) {
                if (MainActionAwaitsCommand(a)) a->setEnabled(false);
            });
        } else {
            TakeMainAction(action);
        }
        if (def.Checkable) {
            // Checkable has to come first, since QAction ignores setChecked on an action that is
            // not checkable. An action that existed before gets the table's check state too,
            // replacing its own.
            action->setCheckable(true);
            action->setChecked(def.Checked);
        }
        if (def.GroupIndex > 0) {
            action->setProperty("GroupIndex", def.GroupIndex);
            // The reference is to the map's own slot, which starts null for a new number; the
            // first action of a group therefore creates it and later ones find it. VIEW_ZOOM_50
            // makes group 2, then VIEW_ZOOM_75 and VIEW_ZOOM_100 join it.
            QActionGroup*& group = groups[def.GroupIndex];
            if (!group) group = new QActionGroup(FOwner);
            // A QActionGroup is exclusive by default, so choosing VIEW_ZOOM_50 unchecks
            // VIEW_ZOOM_100, which the table checks at the start.
            group->addAction(action);
        }
    }
}

} // namespace qv
