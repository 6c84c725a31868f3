#pragma once

// The label editor: the modal window in which the planner writes an info label's text with its
// format, inserts placeholders from a menu and moves the label to another object of the room.
// Placeholders are stored with their field names and shown with their localised display texts
// (label_fields.h); the window translates both ways.

#include "views/text_format_form.h"

#include <QAction>

class QMenu;
class QToolButton;

namespace qv {

class TQV_LabelObject;
class TQV_Object;

// A placeholder menu entry: the context or field name it stands for.
class TQVFieldMenuItem : public QAction {
    Q_OBJECT
public:
    TQVFieldMenuItem(QObject* owner, const QString& fieldname);
    const QString& FieldName() const { return FFieldName; }
    // The context entry a field entry belongs to; nullptr for a context entry.
    TQVFieldMenuItem* ParentItem() const { return FParentItem; }
    void SetParentItem(TQVFieldMenuItem* item) { FParentItem = item; }

private:
    QString FFieldName;
    TQVFieldMenuItem* FParentItem = nullptr;
};

class TFormLabelInput : public TTextFormatForm {
    Q_OBJECT
public:
    explicit TFormLabelInput(QWidget* parent = nullptr);

    TQV_LabelObject* ELabelObj() const { return FLabelObj; }
    // Takes the label's text and format (nullptr: the text "Text").
    void SetELabelObj(TQV_LabelObject* value);
    TQV_Object* ELabelLink() const { return FLabelLink; }
    void SetELabelLink(TQV_Object* value) { FLabelLink = value; }

    QLabel* ObjectLabel = nullptr;
    QComboBox* ObjectCombobox = nullptr;

    // Builds the placeholder menu from the loaded choices.
    void BuildFieldMenu();
    // Shows or hides the contexts that fit the label's object (the menu's about-to-show).
    void PopupMenu1Popup();
    // Inserts the placeholder of a field entry in place of the edit's selection.
    void InsertField(TQVFieldMenuItem* item);
    // The context entries of the menu, in menu order.
    QList<TQVFieldMenuItem*> ContextItems() const;

    void UpdateFormUIL() override;

protected:
    void showEvent(QShowEvent* event) override;
    void AcceptEdit() override;
    QString ShownText() const override;

private:
    TQV_LabelObject* FLabelObj = nullptr; // borrowed
    TQV_Object* FLabelLink = nullptr;     // borrowed; stored only
    QList<TQV_Object*> FObjects;          // the object list's entries
};

} // namespace qv
