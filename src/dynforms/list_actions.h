#pragma once

// The context menu of a list field whose "@operations" hold "popupmenu": remove, move up,
// move down and properties of the selected entries. The actions are named after the field
// (the first item of its id, then "_ITEM_REMOVE" ...), so that every list can have texts of
// its own in the language files.

#include <QList>
#include <QObject>

class QAction;
class QMenu;

namespace qv {

class TFormField;

class TListBoxActionModule : public QObject {
    Q_OBJECT
public:
    TListBoxActionModule(QObject* AOwner, TFormField* contextfield);
    ~TListBoxActionModule() override;

    QMenu* PopupMenu1() const { return FPopupMenu1; }
    const QList<QAction*>& ActionList1() const { return FActionList1; }
    QAction* ItemRemove() const { return FActionList1.at(0); }
    QAction* ItemMoveUp() const { return FActionList1.at(1); }
    QAction* ItemMoveDown() const { return FActionList1.at(2); }
    QAction* ItemProperties() const { return FActionList1.at(3); }
    // Runs the update handlers (before the menu shows).
    void UpdateActions();

private:
    void Execute(int index);

    TFormField* FContextField;
    QList<QAction*> FActionList1;
    QMenu* FPopupMenu1 = nullptr;
};

} // namespace qv
