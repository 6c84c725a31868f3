// Menu definitions ("menus.xml"): read, every root built as a menu bar, a context menu and a
// toolbar, and freed.

#include "controls/menus.h"
#include "foundation/errors.h"
#include "fuzz_support.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the action outlives the menu bars, popups and toolbars of all runs that may refer
    // to it; it is created on the first input, after the application object exists.
    static QAction known(QStringLiteral("Open"));
    known.setObjectName(QStringLiteral("LOADEVENT"));
    // Matches without regard to case and returns null for any other name, so a menu text can reach
    // both a found and a missing action.
    const TQVActionFinder find = [](const QString& name) {
        return name.compare(known.objectName(), Qt::CaseInsensitive) == 0 ? &known : nullptr;
    };
    TQV_MenuList list;
    try {
        list.LoadFromText(fuzz::Bytes(data, size), QStringLiteral("menus.xml"));
    } catch (const EQVError&) {
        return 0;
    }
    const QList<QAction*> actions{&known};
    for (const char* id : {"MainMenu", "main", "Guests", "Room", "Toolbar"}) {
        const TQV_MenuItem* root = list.GetItemById(QLatin1String(id));
        if (!root) continue;
        // The three hosts live for one pass only and are destroyed before the next root is built.
        QMenuBar bar;
        root->CreateActionClients(&bar, find);
        ClearMenuBar(&bar);
        QMenu popup;
        root->ConfigurePopupMenu(&actions, &popup, find);
        QToolBar toolbar;
        root->ConfigureToolbar(&actions, &toolbar, find);
    }
    return 0;
}
