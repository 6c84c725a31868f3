#pragma once

// The card designer: the window in which place cards and name labels are designed. It shows
// one card layout in the card view between two rulers, with the layout, format, zoom and font
// lists, the tool bars of the menu definitions and a status bar with the selection's position
// and size. It never edits a stored layout directly: the view shows a private copy (the edit
// layout) that saving copies back. Creating, saving and deleting layouts writes the user's card
// file, the event database and the server (card_persist.h). One window exists per program: it
// is made on first use and closing only hides it.

#include "cards/ui/card_view_control.h"
#include "controls/action_localization.h"
#include "foundation/qv_units.h"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class QToolBar;
class QToolButton;

namespace qv {

class TColorPickCombo;
class TQV_MenuList;
class TQV_CardFormat;
class TQV_CardLayout;
class TQV_CardTextObject;

class TFormCardDesigner : public QMainWindow {
    Q_OBJECT
public:
    // The direction of the edge scrolling.
    enum TEdgeBorder : quint8 { ebNone, ebLeft, ebTop, ebRight, ebBottom };

    explicit TFormCardDesigner(QWidget* parent = nullptr);
    ~TFormCardDesigner() override;

    // ---- The layout ----
    // Switches to the layout (null: none); with unsaved edits it asks first, and Cancel keeps
    // the layout that is shown.
    void SetCardLayout(TQV_CardLayout* cardlayout);
    TQV_CardLayout* SelCardLayout() const { return FSelCardLayout; }
    TQV_CardLayout* EditCardLayout() const { return FEditCardLayout.get(); }

    bool EModified() const { return FModified; }
    // Whether the design holds a change: an edit not saved, or text typed into a field of the
    // window and not taken yet (the caption's "*" and Save follow it).
    bool HoldsChanges() const;
    // What is being typed into the window's fields taken first, then, while the layout shown has
    // edits not saved: "CARDLAYOUT_APPLY_CHANGES" with Yes, No and Cancel. True when the step
    // may go on: No, or Yes and the layout was saved.
    bool AskToApplyChanges();
    // An end without a question: what is being typed into the window's fields is taken first (a
    // text refused stays where it was typed), then, while the layout shown has edits not saved
    // (what AskToApplyChanges asks about), the design is written to the layout's kept copy
    // (KeepCardLayoutCopy), never to the layout. The copy, or empty when there was nothing to
    // keep or it could not be written (logged).
    QString KeepChangesUnasked();
    // Shows the design that a kept copy holds of the layout of that name, marked changed, so
    // that Save writes it into the layout (a layout gone since leaves it with no layout chosen:
    // Save asks for a name). False when the copy cannot be read (said) or the planner kept the
    // changes of the layout shown (Cancel).
    bool ShowKeptDesign(const QString& layoutname, const QString& copy);
    // Any edit: always marks the design modified, whatever b says.
    void SetEModified(bool b);

    TCardEditMode CurrentEditMode() const;
    void SetCurrentEditMode(TCardEditMode mode);
    qint32 ZoomFactor() const;
    // Sets the view's zoom and repaints both rulers.
    void SetZoomFactor(qint32 zoom);
    TQVUnit RulerUnit() const { return FRulerUnit; }
    // Centimetre and inch in turn; the view's grid follows.
    void ToggleRulerUnit();

    // ---- Lists ----
    void UpdateLayoutCombo();
    void UpdateFormatCombo();
    // The format chosen in the format list becomes the edit layout's.
    void CardFormatComboSelect();
    // The zoom list from "Card Settings" / "ZoomFactors" of the program settings: the shown
    // texts and the values.
    void LoadZoomFactors();
    QList<std::pair<QString, qint32>> ZoomEntries() const;
    // Applies the text of the zoom list: the digits of it as the zoom, limited to 10 … 200
    // (the current zoom without any digit).
    void ApplyZoomText();

    // ---- Commands ----
    QAction* FindAction(const QString& name) const;
    const QList<QAction*>& Actions() const { return FActions; }
    // Runs every action's update (the shell's update pass does the same).
    void UpdateActions();
    void UpdateFormUIL();
    void UpdateFormColors();

    // ---- Parts (tests and the shell reach them) ----
    TQV_CardViewControl* View() const { return FQVView; }
    QScrollArea* ScrollBox() const { return ScrollBox1; }
    QComboBox* LayoutCombo() const { return CardLayoutCombo; }
    QComboBox* FormatCombo() const { return CardFormatCombo; }
    QComboBox* ZoomList() const { return ZoomCombo; }
    QComboBox* FontNames() const { return FontNameCombo; }
    QComboBox* FontSizes() const { return FontSizeCombo; }
    QWidget* HorzRuler() const { return FHorzRuler; }
    QWidget* VertRuler() const { return FVertRuler; }
    QToolButton* RulerCorner() const { return FRulerCorner; }
    QMenu* ContextMenu() const { return DesignMode_PopupMenu; }
    // The texts of the status bar's panels 1 and 2.
    QString StatusPanelText(int panel) const;

    // ---- Edge scrolling ----
    // The drag-over handler of the view: pos in view pixels.
    void ViewDragOver(const QPoint& pos);
    // One tick of the 50 ms timer.
    void ScrollTimerTimer();
    QTimer* ScrollTimer() const { return FScrollTimer; }
    TEdgeBorder ScrollTimerKind() const { return FScrollTimerKind; }
    // Whether a drag is still going on, and where the cursor stands (global); replaceable.
    std::function<bool()> DragGoingOn;
    std::function<QPoint()> CursorPos;
    // The object file chooser of SAVE_SELECTION; empty when cancelled. Replaceable.
    std::function<QString(const QString& filter, const QString& suffix, const QString& folder)> ChooseObjectFile;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    QAction* AddAction(const QString& name, std::function<void()> execute,
                       std::function<void(QAction*)> update = {});
    void BuildToolBars();
    void FillToolBars();
    QToolBar* NewToolBar(const QString& name, Qt::ToolBarArea area);
    QLabel* AddLabelAction(QToolBar* bar, const QString& name);

    // The layout steps.
    void ShowEditLayout();
    // The window's title, with "*" while the design holds a change.
    void ShowCaption();
    void SaveExecute();
    void NewExecute();
    void DeleteExecute();
    void NewCardNameValidateExecute();
    void CardFormatEditExecute();
    void RemoveObjectsExecute();
    void SaveSelectionExecute();
    // "New Card-Layout", numbered while taken.
    QString ProposeLayoutName() const;
    // Shows the prompt until OK with a free name; false on Cancel.
    bool AskLayoutName(const QString& formid, QString& name, QString& second);
    // Writes the cards; a failure is said and gives false.
    bool Persist(TQV_CardLayout* layout, bool isNew);
    void PublishLayoutNames();
    // Forgets the chosen layout when it is no longer among the program's layouts.
    void ForgetGoneLayout();

    // The one selected object, or null; the one selected text, or null.
    TQV_CardObject* OneSelected() const;
    TQV_CardTextObject* OneText() const;
    void ObjectChanged(TQV_CardObject* obj);

    // Text controls.
    void FontNameSelected();
    void FontSizeSelected();
    void FontColorChanged();
    void UpdateTextControls();
    void ToggleStyle(quint8 bit);
    void SetAlignment(TQVCardAlignment a);

    // Rulers.
    void RulerMouse(bool horizontal, QEvent::Type type, const QPoint& rulerPos);
    void UpdateStatusBar();
    // The mouse point (scroll-box coordinates) in the band of a border; ebNone when in none.
    TEdgeBorder BandAt(const QPoint& boxPos) const;
    bool InBand(TEdgeBorder kind, const QPoint& boxPos) const;

    TEdgeBorder FScrollTimerKind = ebNone;
    bool FCurrentDragObject = false;
    bool FTrackingHorzHelpLine = false;
    bool FTrackingVertHelpLine = false;
    bool FModified = false;
    TQVUnit FRulerUnit = qvUnitCentimeter;
    TQV_CardViewControl* FQVView = nullptr;
    TQV_CardLayout* FSelCardLayout = nullptr;
    std::unique_ptr<TQV_CardLayout> FEditCardLayout;
    QString FCaptionID = QStringLiteral("CARD_DESIGNER");
    int FScrollCount = 10;
    bool FUpdatingLists = false;

    QList<QAction*> FActions;
    // The action pictures when there is no shell to lend its own.
    TQVActionImages FOwnImages;
    std::unique_ptr<TQV_MenuList> FMenus;
    std::vector<std::pair<QPointer<QAction>, std::function<void(QAction*)>>> FUpdaters;
    QList<std::pair<QString, qint32>> FZoomEntries;

    QComboBox* CardLayoutCombo = nullptr;
    QComboBox* CardFormatCombo = nullptr;
    QComboBox* ZoomCombo = nullptr;
    QComboBox* FontNameCombo = nullptr;
    QComboBox* FontSizeCombo = nullptr;
    TColorPickCombo* ColorPickCombo1 = nullptr;
    QToolBar* DesignToolbar = nullptr;
    QToolBar* FormatToolbar = nullptr;
    QToolBar* CardDesignerToolbarTop = nullptr;
    QToolBar* CardDesignerToolbarTop2 = nullptr;
    QToolBar* CardDesignerToolbar = nullptr;
    QList<QToolBar*> FLabelBars;
    QList<QLabel*> FLabels;
    QWidget* FClientPanel = nullptr;
    QWidget* FHorzRuler = nullptr;
    QWidget* FVertRuler = nullptr;
    QToolButton* FRulerCorner = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* FStatusPanels[3] = {nullptr, nullptr, nullptr};
    QTimer* FScrollTimer = nullptr;
    QMenu* DesignMode_PopupMenu = nullptr;
};

// The program's designer; made (hidden) when create is true and there is none yet.
TFormCardDesigner* CardDesignerWindow(bool create);
// Frees the program's designer (at the end of a run and in tests).
void FreeCardDesigner();

} // namespace qv
