/*
 * Joins the designer pane, the segment library, a menu bar and a tool bar into one window and asks
 * before a changed design is given up. The pane holds the design while the window holds the
 * modified flag, which the pane reaches through callbacks. Commands are named actions with
 * optional update functions; several only pass on to the pane's action. New, load and close all go
 * through AskToSave before they touch the design. Free functions at the end keep the program's
 * single designer window.
 */
#include "views/table_editor_form.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/menus.h"
#include "controls/typed_input.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "plan/designer_objects.h"
#include "shell/window_shell.h"
#include "views/segment_library_form.h"
#include "views/table_editor_pane.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

namespace qv {

namespace {

// A QPointer turns null when the window is destroyed, also when its parent deletes it, so the next
// request makes a new window instead of using a dead one.
QPointer<TFormTableEditor>& DesignerWindowRef() {
    static QPointer<TFormTableEditor> window;
    return window;
}

} // namespace

TFormTableEditor::TFormTableEditor(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FormTableEditor"));
    setWindowFlag(Qt::Window, true);
    TQV_SegmentObject::RegisterXML();
    // Must come before the segment library is created below, whose constructor fills its tabs from
    // these categories.
    LoadSegmentCategories();
    const QString menusFile = GetConfigFilePath(QStringLiteral("menus.xml"));
    try {
        FMenus = std::make_unique<TQV_MenuList>(menusFile);
    } catch (const EQVError&) {
        // A menu file that cannot be read leaves an empty list; RebuildMenuBar then finds no
        // definition and the window opens without its menus.
        FMenus = std::make_unique<TQV_MenuList>();
    }

    FPane = new TTableEditorView(this);
    // The window owns the modified flag. Passing changes through SetEModified keeps the caption
    // and the action states in step with it.
    FPane->ModifiedGetter = [this] { return FModified; };
    FPane->ModifiedSetter = [this](bool v) { SetEModified(v); };
    FPane->CaptionChanged = [this] { UpdateCaption(); };
    setCentralWidget(FPane);

    FSegmentLibrary = new TFormSegmentLibrary(this);
    setDockOptions(QMainWindow::AnimatedDocks);
    addDockWidget(Qt::LeftDockWidgetArea, FSegmentLibrary);

    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("QVToolBar1"));
    FToolBar->setMovable(false);
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FToolBar->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, FToolBar);
    CreateActions();
    // Needs the actions made just before, since the menu definition refers to them by name through
    // FindAction.
    RebuildMenuBar();
    const QList<QAction*> all = AllActions();
    if (IQVWindowShell* shell = WindowShell()) {
        shell->ConfigureToolbarFromDefinition(FToolBar, QStringLiteral("TABLEEDITOR_TOOLBAR"), &all);
        // The shell gets a copy of each update function as well; FUpdaters keeps its own for
        // UpdateActions, which works without a shell.
        for (auto& [action, update] : FUpdaters) shell->SetActionUpdate(action, update);
        setPalette(shell->DialogParent() ? shell->DialogParent()->palette() : palette());
    }
    if (TableLibrary) TableLibrary->AddViews(this);
    resize(1100, 720);
    // Uses the width set on the line above: 1100 / 3 gives the library 366 pixels.
    resizeDocks({FSegmentLibrary}, {width() / 3}, Qt::Horizontal);
    UpdateCaption();
    UpdateActions();
}

TFormTableEditor::~TFormTableEditor() {
    // Ends the registration made in the constructor, without which the library would keep a
    // pointer to a destroyed window.
    if (TableLibrary) TableLibrary->RemoveViews(this);
}

// ---- Actions -----------------------------------------------------------------------------------

QAction* TFormTableEditor::AddAction(const QString& name, std::function<void()> execute,
                                     std::function<void(QAction*)> update) {
    // The name is both the lookup key and the first text; LocalizeActionList runs over the actions
    // later. An action without an execute function is not connected and not marked as a command.
    // Update functions are stored with a guarded pointer, so a deleted action is skipped.
    auto* action = new QAction(name, this);
    action->setObjectName(name);
    if (execute) {
        connect(action, &QAction::triggered, this, [execute = std::move(execute)] { execute(); });
        MarkActionCommand(action);
    }
    addAction(action);
    FActions.append(action);
    if (update) FUpdaters.emplace_back(action, std::move(update));
    return action;
}

void TFormTableEditor::CreateActions() {
    AddAction(QStringLiteral("NEW_TABLE"), [this] { NewTable(); });
    AddAction(QStringLiteral("LOAD_TABLE"), {}, [](QAction* a) { a->setEnabled(false); });
    // Text typed into the designer's fields is a change of the design too: Save and the caption's
    // "*" follow it.
    AddAction(QStringLiteral("SAVE_TABLE"), [this] { SaveTable(); }, [this](QAction* a) {
        // Asks HoldsChanges and not just the flag, so Save is already enabled while text is being
        // typed and not yet taken.
        a->setEnabled(HoldsChanges());
        UpdateCaption();
    });
    // The window's commands run the pane's and follow their states.
    const auto forward = [this](const char* own, const char* pane) {
        const QString target = QString::fromLatin1(pane);
        AddAction(
            QString::fromLatin1(own),
            [this, target] {
                QAction* a = FPane->FindAction(target);
                // The pane's states may be out of date when the command runs, so they are
                // refreshed before isEnabled decides whether to trigger.
                FPane->UpdateActions();
                if (a && a->isEnabled()) a->trigger();
                UpdateCaption();
            },
            [this, target](QAction* a) {
                QAction* p = FPane->FindAction(target);
                a->setEnabled(p && p->isEnabled());
            });
    };
    forward("SAVE_TABLE_AS", "TE_SAVE_AS_TABLE");
    forward("EDIT_COPY", "COPY_SELECTION");
    forward("EDIT_PASTE", "INSERT_FROM_CLIPBOARD");
    forward("EDIT_DUPLICATE", "DUPLICATE_SELECTION");
    // Closing by this command takes the same way as the window's own close button, through
    // closeEvent and its question.
    AddAction(QStringLiteral("TE_CLOSE"), [this] { close(); });
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(FActions, shell ? &shell->ActionImages() : nullptr);
}

QList<QAction*> TFormTableEditor::AllActions() const {
    // The tool bar definition may name actions of the library and the pane too, so all three lists
    // are offered.
    QList<QAction*> all = FActions;
    all += FSegmentLibrary->Actions();
    all += FPane->Actions();
    return all;
}

QAction* TFormTableEditor::FindAction(const QString& name) const {
    // The window's own actions are searched first, so EDIT_COPY and the like resolve to the
    // forwarding action. Names compare without regard to case.
    for (QAction* a : FActions)
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0) return a;
    if (QAction* a = FSegmentLibrary ? FSegmentLibrary->FindAction(name) : nullptr) return a;
    return FPane ? FPane->FindAction(name) : nullptr;
}

void TFormTableEditor::UpdateActions() {
    // The pane goes first, because the forwarded actions copy the enabled state of the pane's
    // actions.
    FPane->UpdateActions();
    for (auto& [action, update] : FUpdaters)
        if (action) update(action);
}

void TFormTableEditor::RebuildMenuBar() {
    TQV_MenuItem* root = FMenus ? FMenus->GetItemById(QStringLiteral("TABLEEDITOR_MENUBAR")) : nullptr;
    // Returns before clearing, so a missing definition leaves the present menu bar as it is.
    if (!root) return;
    ClearMenuBar(menuBar());
    root->CreateActionClients(menuBar(), [this](const QString& name) { return FindAction(name); });
}

// ---- Design ------------------------------------------------------------------------------------

void TFormTableEditor::SetEModified(bool value) {
    // Setting the same value again is a cheap no-op, so repeated edits do not refresh the caption
    // and schedule action updates each time.
    if (FModified == value) return;
    FModified = value;
    UpdateCaption();
    if (IQVWindowShell* shell = WindowShell()) shell->ScheduleActionUpdate();
}

TQV_Object* TFormTableEditor::ELoadedTableObject() const {
    return FPane->ELoadedTableObject();
}

void TFormTableEditor::SetELoadedTableObject(TQV_Object* obj) {
    FPane->SetELoadedTableObject(obj);
    UpdateCaption();
}

QString TFormTableEditor::ELoadedTableName() const {
    if (TQV_Object* obj = ELoadedTableObject()) return obj->EName();
    return LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("UNNAMED_TABLE"), QStringLiteral("UNNAMED_TABLE"));
}

void TFormTableEditor::UpdateCaption() {
    QString caption = LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID) + QStringLiteral(" - ") +
                      ELoadedTableName();
    if (HoldsChanges()) caption += u'*';
    // This runs at each update of the Save action, so the title is set only when it differs.
    if (caption != windowTitle()) setWindowTitle(caption);
}

bool TFormTableEditor::HoldsChanges() const {
    return FModified || PendingTypedField(TTypedFieldKind::Design, this);
}

bool TFormTableEditor::AskToSave() {
    // An angle still being typed is taken as leaving its field takes it; one refused (said at
    // the field) keeps the design and the window.
    if (!FinishTypedField(TTypedFieldKind::Design, this)) return false;
    // Checked only after the typed text has been taken, since taking it can itself modify the
    // design. Asking earlier would miss that last change.
    if (!FModified) return true;
    switch (AskYesNoCancel(QStringLiteral("TE_SAVE_CHANGES"), {ELoadedTableName()})) {
    case mrYes:
        // SaveTable returns nothing, so the modified flag tells whether the save happened.
        SaveTable();
        // A save that was refused or cancelled keeps the design: the step does not go on.
        return !FModified;
    case mrNo:
        // The flag stays set after No. The caller goes on to empty or replace the design, and must
        // do so without asking again.
        return true;
    default:
        return false;
    }
}

void TFormTableEditor::NewTable() {
    if (!AskToSave()) return;
    FPane->NewTable();
    UpdateCaption();
}

void TFormTableEditor::SaveTable() {
    // A design that was not loaded from the library has no table to save to, so it takes the way
    // that saves it as a new one.
    if (FPane->ELoadedTableObject())
        FPane->SaveTable();
    else
        FPane->SaveTableAs();
    UpdateCaption();
}

void TFormTableEditor::LoadTable(TQV_Object* table) {
    // The null test comes first, so a call without a table neither asks a question nor disturbs
    // the design.
    if (!table || !AskToSave()) return;
    FPane->NewTable();
    FPane->LoadTable(table);
    FPane->SetELoadedTableObject(table);
    // Cleared last, so that nothing the steps above may have marked counts as a change: a table
    // just loaded starts unmodified.
    SetEModified(false);
    UpdateCaption();
}

void TFormTableEditor::ObjectDeleted(TQV_Object* obj) {
    FPane->ObjectDeleted(obj);
    // The loaded table may be the one deleted, in which case its name must not stay in the
    // caption.
    UpdateCaption();
}

void TFormTableEditor::UpdateFormUIL() {
    UpdateCaption();
    IQVWindowShell* shell = WindowShell();
    // The actions are localized before the menu bar is rebuilt from them. The tool bar follows
    // last, after the pane and the library have updated theirs.
    LocalizeActionList(FActions, shell ? &shell->ActionImages() : nullptr);
    RebuildMenuBar();
    FPane->UpdateFormUIL();
    FSegmentLibrary->UpdateFormUIL();
    if (shell) {
        const QList<QAction*> all = AllActions();
        // Emptied before it is configured again, or the buttons of the earlier language would
        // remain beside the new ones.
        FToolBar->clear();
        shell->ConfigureToolbarFromDefinition(FToolBar, QStringLiteral("TABLEEDITOR_TOOLBAR"), &all);
    }
}

void TFormTableEditor::closeEvent(QCloseEvent* event) {
    if (!AskToSave()) {
        event->ignore();
        return;
    }
    // The window closes and is kept; the next opening shows an empty design.
    event->accept();
    // Calls the pane directly and not the window's NewTable, which would ask about saving a second
    // time after the user answered No.
    FPane->NewTable();
    UpdateCaption();
    if (IQVWindowShell* shell = WindowShell()) shell->ScheduleActionUpdate();
}

// ---- The program's designer window -------------------------------------------------------------

TFormTableEditor* TableDesignerWindow(bool create) {
    QPointer<TFormTableEditor>& window = DesignerWindowRef();
    // Without create, a window that does not exist yet gives nullptr, so callers can look for it
    // without making one.
    if (!window && create) {
        IQVWindowShell* shell = WindowShell();
        window = new TFormTableEditor(shell ? shell->DialogParent() : nullptr);
    }
    return window.data();
}

void ShowTableDesigner(bool show) {
    // The show flag doubles as create: hiding does not make a window just to close it. Closing can
    // still be refused by the question about unsaved changes, and the window then stays open.
    TFormTableEditor* window = TableDesignerWindow(show);
    if (!window) return;
    if (!show) {
        window->close();
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void EditTableInDesigner(TQV_Object* table) {
    ShowTableDesigner(true);
    // If the user cancels the question about the present design, the designer is shown but keeps
    // that design.
    if (TFormTableEditor* window = TableDesignerWindow(false)) window->LoadTable(table);
}

void FreeTableDesigner() {
    // Deletes without closing, so closeEvent does not run and no question about unsaved changes
    // appears. Deleting a null pointer does nothing, so this may be called when no window was
    // made, or twice.
    delete DesignerWindowRef().data();
}

} // namespace qv
