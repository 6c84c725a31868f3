#pragma once

// The relation rows of the guest form: each row names one partner guest, chosen from the
// event's guests, and a preference shown as one to five small icons; the list stacks a fixed
// number of rows and reads and writes them as the text of the guest field "GUESTLINKS"
// (partner key ":L" n for liking, ":H" n for disliking, joined by "|").

#include "controls/command_combo.h"

#include <QElapsedTimer>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QToolButton;

namespace qv {

class TQV_Guest;

// A drop-down list that is rebuilt, when stale, before it opens or takes a key. The closed list
// shows the picture of its entry only when IconsOnly is set (the preference's icons), while the
// entries keep their text for the open list and for typing.
class TRelationCombo : public TCommandCombo {
    Q_OBJECT
public:
    using TCommandCombo::TCommandCombo;
    std::function<void()> OnBeforeUse;
    bool IconsOnly = false;
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The preference list (IconsOnly) takes a number typed as its entry: a digit alone is the
    // liking of that strength ("3" is "+3"), after "-" the disliking. True when the key was
    // taken so.
    bool ChooseTypedPreference(const QString& text);
    QChar FSign;
    QElapsedTimer FSignTyped;
};

class TRelationsFrame : public QWidget {
    Q_OBJECT
public:
    explicit TRelationsFrame(QWidget* parent = nullptr);

    // Puts the pair into the row (the guest list rebuilt first when stale).
    void AddGuestLink(TQV_Guest* guest, int pref);
    bool IsEmpty() const { return FGuest.isNull(); }
    // Selects the guest (none when it is not listed); the button is enabled with a guest.
    void SetEGuest(TQV_Guest* guest);
    // Selects the preference's entry; 0 selects none.
    void SetERelationIndex(int pref);
    void Clear();
    void UpdateGuestList();
    void InvalidateGuestList() { FListChanged = true; }
    // The row's entry; empty without partner.
    QString GetControlData() const;
    void EnableRow(bool enable);
    void EnableRowButton(bool enable);
    void BeginUpdate();
    void EndUpdate();

    TQV_Guest* Partner() const;
    int RelationIndex() const { return FRelationIndex; }
    TRelationCombo* GuestCombo() const { return ComboBox1; }
    TRelationCombo* PreferenceCombo() const { return ComboBox2; }
    QToolButton* RemoveButton() const { return Button1; }
    // The guest this row may not take (the edited guest).
    std::function<TQV_Guest*()> CurrentGuest;
    std::function<void(TRelationsFrame*)> OnChange;

    // The object of a preference entry: 1..5, or 240 + n for -n.
    static int PreferenceObject(int pref) { return pref < 0 ? 240 - pref : pref; }
    static int PreferenceOfObject(int object) { return (object & 0xF0) ? -(object & 0x0F) : object; }

private:
    void GuestChosen(int index);
    // The quick new-guest command, picked in the guest list; its guest becomes the partner.
    void RunQuickAdd();
    void PreferenceChosen(int index);
    void ButtonClicked();
    void Changed();

    TRelationCombo* ComboBox1 = nullptr;
    TRelationCombo* ComboBox2 = nullptr;
    QToolButton* Button1 = nullptr;
    QUuid FGuest;
    int FRelationIndex = 0;
    bool FListChanged = true;
    bool FInUpdate = false;
};

class TRelationsGrid : public QWidget {
    Q_OBJECT
public:
    TRelationsGrid(QWidget* owner, int rowcount);
    ~TRelationsGrid() override;

    // The edited guest, whom the rows do not offer.
    void SetGuest(TQV_Guest* guest);
    TQV_Guest* CurrentGuest() const { return FCurrentGuest; }
    // The pair goes into the first row without partner; nothing when every row has one.
    void AddGuestLink(TQV_Guest* guest, int pref);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    QString GetControlData() const;
    // Each row after the first is enabled only when the row above has a partner.
    void EnableRows();
    void SetEnabled(bool enabled);
    const QList<TRelationsFrame*>& Rows() const { return Frows; }

    std::function<void(TRelationsFrame*)> OnChange;
    std::function<void(QDragMoveEvent*)> OnDragOver;
    std::function<void(QDropEvent*)> OnDragDrop;

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QList<TRelationsFrame*> Frows;
    TQV_Guest* FCurrentGuest = nullptr;
    bool FEnabled = true;
};

} // namespace qv
