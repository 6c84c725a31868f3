#pragma once

// The field types that refer to objects of the open event or of the role configuration:
// GUESTCOMBO (one guest, with a new-guest button), GROUPCOMBO (one group, with a new-group
// button), ROLECOMBO (one role, with a button that opens the role manager), IMAGECOMBO (one
// role picture for guests or groups), GUESTLIST (guests collected by dragging), ROLELIST (roles
// collected by dragging) and IMAGELIST (one picture out of option files). The lists follow the
// program's list changes and take guests, roles and role pictures dragged onto them.

#include "dynforms/form_field.h"
#include "eventdata/data_services.h"

#include <QComboBox>
#include <QListWidget>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;

namespace qv {

class TBtnActionPaintBox;
class TGPImageList;
class TImageListDisplay;
class TQV_GuestGroup;
class TQV_Guest;
class TQV_Role;

// A drop-down list that refreshes itself before use, tells its owner of list messages and
// passes drags to it.
class TObjectCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnBeforeUse;
    std::function<bool(QKeyEvent*)> OnKeyDown;
    std::function<void(quint32 message)> OnListMessage;
    std::function<bool(const QMimeData*)> OnCanDrop;
    std::function<void(const QMimeData*)> OnDrop;
    void showPopup() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// A list of guests or roles that takes drops and starts drags of its selected entries.
class TObjectListView : public QListWidget {
    Q_OBJECT
public:
    explicit TObjectListView(bool roles, QWidget* parent = nullptr);
    std::function<bool(const QMimeData*)> OnCanDrop;
    std::function<void(const QMimeData*)> OnDrop;
    std::function<bool(QKeyEvent*)> OnKeyDown;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool FRoles;
};

// What the three combos share: the label, the list, the button and the listener.
class TFormField_ObjectCombo : public TFormField {
public:
    TFormField_ObjectCombo(const TFormFieldArgs& a, const QString& buttonAction, TQVListenerList list);
    ~TFormField_ObjectCombo() override;
    void Instantiate() override;
    bool GetControlSize(QSize& cs) const override;
    QWidget* GetWinControl() const override { return fControl; }
    bool SetFocus() override;
    void SetVisible(bool bVisible) override;
    void UpdateControlState() override;
    TObjectCombo* Combo() const { return fControl; }
    TBtnActionPaintBox* Button() const { return fButton; }
    // Rebuilds the entries when they are stale.
    virtual void RefreshList() = 0;

protected:
    virtual void ListMessage(quint32 message) = 0;
    // Whether the entry's object is the one the form edits.
    virtual bool IsEditedObject(void* object) const { Q_UNUSED(object); return false; }
    virtual void Changed();
    virtual void ButtonClicked();
    virtual bool CanDrop(const QMimeData* data) const;
    virtual void Drop(const QMimeData* data);
    // Selects the entry carrying the object (the first entry for nullptr), -1 when none does.
    int IndexOfObject(const void* object) const;
    void* SelectedObject() const;

    QPointer<TObjectCombo> fControl;
    QPointer<QLabel> fLabel;
    QPointer<TBtnActionPaintBox> fButton;
    QString FButtonAction;
    TQVListenerList FList;
    bool FListChanged = true;
};

class TFormField_GuestCombo : public TFormField_ObjectCombo {
public:
    explicit TFormField_GuestCombo(const TFormFieldArgs& a);
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void RefreshList() override;
    TQV_Guest* SelectedGuest() const;

protected:
    void ListMessage(quint32 message) override;
    bool IsEditedObject(void* object) const override;
    bool CanDrop(const QMimeData* data) const override;
    void Drop(const QMimeData* data) override;
};

class TFormField_GroupCombo : public TFormField_ObjectCombo {
public:
    explicit TFormField_GroupCombo(const TFormFieldArgs& a);
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void RefreshList() override;
    TQV_GuestGroup* SelectedGroup() const;

protected:
    void ListMessage(quint32 message) override;
    bool IsEditedObject(void* object) const override;
    bool CanDrop(const QMimeData*) const override { return false; }
};

class TFormField_RoleCombo : public TFormField_ObjectCombo {
public:
    explicit TFormField_RoleCombo(const TFormFieldArgs& a);
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void RefreshList() override;
    TQV_Role* SelectedRole() const;
    // The role change stamp of the last rebuild (0: rebuild at the next use).
    quint64 LastUpdate() const { return FLastUpdate; }

protected:
    void ListMessage(quint32 message) override;
    bool CanDrop(const QMimeData* data) const override;
    void Drop(const QMimeData* data) override;

private:
    quint64 FLastUpdate = 0;
};

enum TImageComboMode { icmGuests, icmGroups };
enum TImageComboSize { icsSmall, icsNormal, icsLarge };

class TFormField_ImageCombo : public TFormField {
public:
    explicit TFormField_ImageCombo(const TFormFieldArgs& a);
    ~TFormField_ImageCombo() override;
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    bool GetControlSize(QSize& cs) const override;
    QWidget* GetWinControl() const override { return fControl; }
    void SetVisible(bool bVisible) override;
    void UpdateControlState() override;
    void RefreshList();
    TObjectCombo* Combo() const { return fControl; }
    TImageComboMode Mode() const { return fMode; }

private:
    QPointer<TObjectCombo> fControl;
    QPointer<QLabel> fLabel;
    TImageComboMode fMode = icmGuests;
    TImageComboSize fSize = icsNormal;
    bool FListChanged = true;
};

// GUESTLIST and ROLELIST: the entries (keys or ids) in order, each shown when its object is known.
class TFormField_ObjectList : public TFormField {
public:
    TFormField_ObjectList(const TFormFieldArgs& a, bool roles);
    ~TFormField_ObjectList() override;
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override { return fContents.join(u'|'); }
    bool GetControlSize(QSize& cs) const override;
    QWidget* GetWinControl() const override { return fControl; }
    bool SetFocus() override;
    void SetVisible(bool bVisible) override;
    void UpdateControlState() override;
    void Refresh();
    TObjectListView* List() const { return fControl; }
    const QStringList& Entries() const { return fContents; }

private:
    bool CanDrop(const QMimeData* data) const;
    void Drop(const QMimeData* data);
    bool KeyDown(QKeyEvent* event);

    QPointer<TObjectListView> fControl;
    QPointer<QLabel> fLabel;
    QStringList fContents;
    bool FRoles;
};

class TFormField_ImageList : public TFormField {
public:
    explicit TFormField_ImageList(const TFormFieldArgs& a);
    ~TFormField_ImageList() override;
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override { return QString(); }
    bool GetControlSize(QSize& cs) const override;
    void SetVisible(bool bVisible) override;
    TImageListDisplay* Display() const;

private:
    QPointer<TImageListDisplay> fControl;
    std::unique_ptr<TGPImageList> FImageList;
    QHash<QString, int> fImageTable;
};

} // namespace qv
