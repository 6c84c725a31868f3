#pragma once

// The table designer window: a top-level window with the designer's pane, a menu bar and a
// tool bar from "menus.xml" and the segment library in its left dock. It edits one table
// template at a time, a new design or a table of the library, and saves it to the library.
// Its modified flag is the design's; the caption shows the loaded table's name and "*" while
// the design is modified. There is one window per program: made on first use, hidden when
// closed, and emptied then.

#include "plan/table_library.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QToolBar;

namespace qv {

class TFormSegmentLibrary;
class TQV_MenuList;
class TTableEditorView;

class TFormTableEditor : public QMainWindow, public IQVTableLibraryViews {
    Q_OBJECT
public:
    explicit TFormTableEditor(QWidget* parent = nullptr);
    ~TFormTableEditor() override;

    TTableEditorView* Pane() const { return FPane; }
    TFormSegmentLibrary* SegmentLibrary() const { return FSegmentLibrary; }
    QToolBar* ToolBar() const { return FToolBar; }

    bool EModified() const { return FModified; }
    // Whether the design holds a change: an edit not saved, or text typed into a field of the
    // window and not taken yet (the caption's "*" and Save follow it).
    bool HoldsChanges() const;
    // A change refreshes the caption.
    void SetEModified(bool value);
    TQV_Object* ELoadedTableObject() const;
    void SetELoadedTableObject(TQV_Object* obj);
    // The loaded table's name, or the unnamed text.
    QString ELoadedTableName() const;

    // Asks to save a modified design first (Cancel, or a save that did not happen, keeps the
    // design); then the library table becomes the design.
    void LoadTable(TQV_Object* table);
    // What is being typed into the window's fields taken first, then, while the design is
    // modified: "TE_SAVE_CHANGES" with Yes, No and Cancel. True when the step may go on: No, or
    // Yes and the design was saved.
    bool AskToSave();

    // The window's action of that name, else the segment library's, else the pane's.
    QAction* FindAction(const QString& name) const;
    const QList<QAction*>& Actions() const { return FActions; }
    void UpdateActions();
    void UpdateCaption();
    void UpdateFormUIL();
    // Rebuilds the menu bar from "TABLEEDITOR_MENUBAR"; nothing without the definition.
    void RebuildMenuBar();

    // ---- IQVTableLibraryViews ----
    void ShowProgressBar(qint32, const QString&) override {}
    void StepProgressBar() override {}
    void HideProgressBar() override {}
    void LibraryChanged() override {}
    void ObjectDeleted(TQV_Object* obj) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    QAction* AddAction(const QString& name, std::function<void()> execute, std::function<void(QAction*)> update = {});
    QList<QAction*> AllActions() const;
    void NewTable();
    void SaveTable();

    TTableEditorView* FPane = nullptr;
    TFormSegmentLibrary* FSegmentLibrary = nullptr;
    QToolBar* FToolBar = nullptr;
    std::unique_ptr<TQV_MenuList> FMenus;
    bool FModified = false;
    QString FCaptionID = QStringLiteral("TABLE_EDITOR");
    QList<QAction*> FActions;
    std::vector<std::pair<QPointer<QAction>, std::function<void(QAction*)>>> FUpdaters;
};

// The program's table designer window; made on first use when create is set.
TFormTableEditor* TableDesignerWindow(bool create);
// Shows or hides the designer window (made on first use).
void ShowTableDesigner(bool show);
// Shows the designer and loads the library table into it.
void EditTableInDesigner(TQV_Object* table);
// Frees the window (the program's end, tests).
void FreeTableDesigner();

} // namespace qv
