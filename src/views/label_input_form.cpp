/*
 * Edits a label's text and format and can hang the label on another object of the same top group.
 * Text is kept in FText with field names and translated to display texts for showing; AcceptEdit
 * translates it back and writes everything to the label. The field menu is built from the loaded
 * choices and filtered each time it opens, by the kind of object the label is linked to. showEvent
 * fills the object list, and AcceptEdit later reads the chosen index against that same list.
 */
#include "views/label_input_form.h"

#include "controls/color_pick_combo.h"
#include "controls/small_controls.h"
#include "foundation/localization.h"
#include "plan/label_fields.h"
#include "plan/label_object.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

TQVFieldMenuItem::TQVFieldMenuItem(QObject* owner, const QString& fieldname)
    : QAction(owner), FFieldName(fieldname) {}

TFormLabelInput::TFormLabelInput(QWidget* parent)
    : TTextFormatForm(QStringLiteral("TFormLabelInput"), QStringLiteral("EDIT_LABEL"), 504, 488,
                      parent) {
    auto* objectRow = new QHBoxLayout;
    ObjectLabel = new QLabel(QStringLiteral("Object:"), this);
    ObjectLabel->setObjectName(QStringLiteral("ObjectLabel"));
    ObjectCombobox = new TFlatComboBox(this);
    ObjectCombobox->setObjectName(QStringLiteral("ObjectCombobox"));
    ObjectLabel->setBuddy(ObjectCombobox);
    objectRow->addWidget(ObjectLabel);
    objectRow->addWidget(ObjectCombobox, 1);
    MainLayout()->insertLayout(0, objectRow);

    AddFieldMenuBar(2);
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    // Comes last because it fills PopupMenu1 and reads ObjectLabel, which must both exist by then.
    UpdateFormUIL();
}

void TFormLabelInput::UpdateFormUIL() {
    TTextFormatForm::UpdateFormUIL();
    // The choices are loaded again after a language change.
    BuildFieldMenu();
    ObjectLabel->setText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("OBJECT_LABEL"),
                                        ObjectLabel->text()));
}

void TFormLabelInput::BuildFieldMenu() {
    // The submenus are children of PopupMenu1, and clear() removes only actions. Without this
    // deletion the old submenus and their field entries would pile up with every language change.
    for (TQVFieldMenuItem* item : ContextItems())
        delete item->menu();
    PopupMenu1->clear();
    const TLabelFieldChoices& choices = LabelFieldChoices();
    for (const QString& ctxt : choices.Fields.Contexts()) {
        auto* ctxtItem = new TQVFieldMenuItem(PopupMenu1, ctxt);
        ctxtItem->setText(LabelFieldDisplay(ctxt));
        auto* sub = new QMenu(PopupMenu1);
        ctxtItem->setMenu(sub);
        PopupMenu1->addAction(ctxtItem);
        for (const QString& field : choices.Fields.Fields(ctxt)) {
            auto* fieldItem = new TQVFieldMenuItem(sub, field);
            fieldItem->setText(LabelFieldDisplay(field));
            // The link lets InsertField find the context name from the field entry alone.
            fieldItem->SetParentItem(ctxtItem);
            sub->addAction(fieldItem);
        }
        // Connected on the submenu only: QMenu also emits triggered on the parent menus, so a
        // further connection there would insert the field twice.
        connect(sub, &QMenu::triggered, this, [this](QAction* a) {
            if (auto* item = qobject_cast<TQVFieldMenuItem*>(a)) InsertField(item);
        });
    }
}

QList<TQVFieldMenuItem*> TFormLabelInput::ContextItems() const {
    QList<TQVFieldMenuItem*> items;
    for (QAction* a : PopupMenu1->actions())
        if (auto* item = qobject_cast<TQVFieldMenuItem*>(a)) items.append(item);
    return items;
}

// A label on a seat is offered the singular contexts, other labels the plural ones; having no
// label or no linked object counts as not a seat. Contexts in neither list stay visible.
// Visibility is set both ways, so an earlier opening leaves no trace.
void TFormLabelInput::PopupMenu1Popup() {
    const TQV_Object* obj = FLabelObj ? FLabelObj->ELinkedObject() : nullptr;
    const bool seat = obj && obj->EObjType() == qvChair;
    const QStringList hidden =
        seat ? QStringList{QStringLiteral("GUESTS."), QStringLiteral("TABLES."),
                           QStringLiteral("SEATS."), QStringLiteral("GROUPS.")}
             : QStringList{QStringLiteral("GUEST."), QStringLiteral("SEAT.")};
    for (TQVFieldMenuItem* item : ContextItems())
        item->setVisible(!hidden.contains(item->FieldName(), Qt::CaseInsensitive));
}

void TFormLabelInput::InsertField(TQVFieldMenuItem* item) {
    // A context entry has no parent and inserts nothing.
    if (!item || !item->ParentItem()) return;
    // Both parts are quoted when they hold a blank, as the shown text quotes them, so that the
    // text is stored back with the names.
    RichEdit1->textCursor().insertText(
        u'[' + QuotedLabelName(LabelFieldDisplay(item->ParentItem()->FieldName())) +
        QuotedLabelName(LabelFieldDisplay(item->FieldName())) + u']');
}

// Without a label only FText is set and the format controls keep their state; AcceptEdit then
// changes no label.
void TFormLabelInput::SetELabelObj(TQV_LabelObject* value) {
    FLabelObj = value;
    if (!value) {
        FText = QStringLiteral("Text");
        return;
    }
    TakeFormat(*value);
}

QString TFormLabelInput::ShownText() const {
    return TranslateLabelText(FText, LabelFieldChoices().Display);
}

void TFormLabelInput::showEvent(QShowEvent* event) {
    TTextFormatForm::showEvent(event);
    ObjectLabel->setText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("OBJECT_LABEL"),
                                        ObjectLabel->text()));
    ObjectCombobox->clear();
    // Cleared and filled together with the combo box, so that an index in one is valid in the
    // other.
    FObjects.clear();
    TQV_Object* linked = FLabelObj ? FLabelObj->ELinkedObject() : nullptr;
    if (!linked) return;
    TQV_OBjectList objects;
    linked->GetTopGroup()->GetTreeObjects(objects, {qvGroup, qvChair, qvTable});
    for (TQV_Object* o : objects) {
        FObjects.append(o);
        ObjectCombobox->addItem(o->GetDisplayName());
    }
    // If the linked object is not in the list, the index is -1 and nothing is selected; AcceptEdit
    // then leaves the label where it is.
    ObjectCombobox->setCurrentIndex(int(FObjects.indexOf(linked)));
}

void TFormLabelInput::AcceptEdit() {
    FText = TranslateLabelText(EditedText(), LabelFieldChoices().Reverse);
    if (!FLabelObj) return;
    const int chosen = ObjectCombobox->currentIndex();
    TQV_Object* target = chosen >= 0 && chosen < FObjects.size() ? FObjects[chosen] : nullptr;
    TQV_Object* linked = FLabelObj->ELinkedObject();
    if (target && linked && target != linked) {
        // The label changes its holder without being destroyed: release() keeps the unique_ptr
        // from deleting it at the end of the block, and FLabelObj is still used below.
        std::unique_ptr<TQV_Object> moved = linked->RemoveLabel(FLabelObj);
        if (moved) target->AddLabel(moved.release());
    }
    WriteFormat(*FLabelObj);
    FLabelObj->SetEText(FText); // the label's own setter prepares its evaluator
    FLabelObj->UpdateObject();
    FLabelObj->ResetCache();
}

} // namespace qv
