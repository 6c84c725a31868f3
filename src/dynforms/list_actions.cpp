/*
 * Builds the four actions and the popup menu of a list field and passes a triggered action on to
 * that field. The constructor connects each action to Execute with its index, and UpdateActions
 * sets their state whenever the menu is about to show. Both methods first find out whether the
 * field is a list box or a list view, since the two have separate operations. The field is kept as
 * a plain pointer, so it must not be null and must outlive the use of the menu.
 */
#include "dynforms/list_actions.h"

#include "controls/action_localization.h"
#include "dynforms/form_field_lists.h"
#include "foundation/comma_text.h"

#include <QAction>
#include <QMenu>

namespace qv {

namespace {

// The order is shared by kActionNames, the indexes given to Execute and the accessors in the
// header; change them together.
enum { kRemove, kMoveUp, kMoveDown, kProperties };

const char* const kActionNames[] = {"ITEM_REMOVE", "ITEM_MOVEUP", "ITEM_MOVEDOWN", "ITEM_PROPERTIES"};

} // namespace

TListBoxActionModule::TListBoxActionModule(QObject* AOwner, TFormField* contextfield)
    : QObject(AOwner), FContextField(contextfield) {
    const QStringList ids = CommaTextToList(contextfield->Id());
    // An id of "A,B" gives the prefix "A" and names such as "A_ITEM_REMOVE".
    const QString prefix = ids.isEmpty() ? QString() : ids.first();
    for (int i = 0; i < 4; ++i) {
        const QString name = prefix + u'_' + QLatin1String(kActionNames[i]);
        auto* action = new QAction(name, this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, i] { Execute(i); });
        FActionList1.append(action);
    }
    // Runs after the loop because the actions need their object names and a place in the list
    // before they can be localized.
    LocalizeActionList(FActionList1, nullptr);
    FPopupMenu1 = new QMenu;
    FPopupMenu1->setObjectName(prefix + QStringLiteral("_POPUP"));
    FPopupMenu1->addAction(ItemRemove());
    FPopupMenu1->addSeparator();
    FPopupMenu1->addAction(ItemMoveUp());
    FPopupMenu1->addAction(ItemMoveDown());
    FPopupMenu1->addSeparator();
    FPopupMenu1->addAction(ItemProperties());
    connect(FPopupMenu1, &QMenu::aboutToShow, this, &TListBoxActionModule::UpdateActions);
}

TListBoxActionModule::~TListBoxActionModule() {
    // The menu was created without a parent, so it is deleted here; the actions are children of
    // this module and go with it.
    delete FPopupMenu1;
}

void TListBoxActionModule::UpdateActions() {
    if (auto* box = dynamic_cast<TFormField_ListBox*>(FContextField)) {
        ItemRemove()->setEnabled(box->CanRemoveSelected());
        ItemMoveUp()->setEnabled(box->CanMoveUp());
        ItemMoveDown()->setEnabled(box->CanMoveDown());
        ItemProperties()->setVisible(false);
    } else if (FContextField->Type() == fftListView) {
        // The static_cast relies on fftListView being reported by TFormField_ListView objects
        // alone.
        auto* view = static_cast<TFormField_ListView*>(FContextField);
        ItemRemove()->setEnabled(view->CanRemoveSelected());
        ItemMoveUp()->setEnabled(view->CanMoveUp());
        ItemMoveDown()->setEnabled(view->CanMoveDown());
        ItemProperties()->setEnabled(view->CanEditDetails());
    } else {
        ItemProperties()->setVisible(false);
    }
}

void TListBoxActionModule::Execute(int index) {
    if (auto* box = dynamic_cast<TFormField_ListBox*>(FContextField)) {
        switch (index) {
        case kRemove: box->RemoveSelectedFromField(); break;
        case kMoveUp: box->MoveSelectedUp(); break;
        case kMoveDown: box->MoveSelectedDown(); break;
        // A list box has no properties operation, so kProperties ends here; UpdateActions hides
        // that entry.
        default: break;
        }
    } else if (FContextField->Type() == fftListView) {
        auto* view = static_cast<TFormField_ListView*>(FContextField);
        switch (index) {
        case kRemove: view->RemoveSelectedFromField(); break;
        case kMoveUp: view->MoveSelectedUp(); break;
        case kMoveDown: view->MoveSelectedDown(); break;
        case kProperties: view->DoEditDetails(); break;
        default: break;
        }
    }
}

} // namespace qv
