/*
 * Swaps the main window's content between the event's pages and the ticket window. Enter builds
 * the ticket window once, hides the visible docks and bars, remembers them and exchanges the
 * central widget; Exit undoes this from what was remembered. The ticket window is kept after Exit,
 * so its pointer tells whether it was ever made and the mode flag tells whether it is showing.
 * Commands are forwarded to it and do nothing before the first Enter. The mode flag must change
 * before the ModeChanged hook runs, since MenuBarId answers from it.
 */
#include "shell/ticketing_mode.h"
#include "controls/action_command.h"
#include "shell/window_shell.h"

#include "controls/dock_controls.h"
#include "controls/dockable_form.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/user_data.h"
#include "guestviews/ticket_form.h"
#include "eventdata/data_services.h"
#include "server/rest_object.h"
#include "shell/action_table.h"
#include "shell/window_services.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

TQVTicketingMode::TQVTicketingMode(TQVWindowServices& window, IQVDataServices& data,
                                   TQVTicketingHooks hooks)
    : FWindow(window), FData(data), FHooks(std::move(hooks)) {}

// The hooks are called here when the mode is still on, so what they capture must outlive this
// object.
TQVTicketingMode::~TQVTicketingMode() {
    // The ticket window goes while the shell it listens to is still there.
    if (FExecMode == qvemTicketing && FMainArea) {
        // The ticket area is taken out before the pages go back, because a QMainWindow deletes its
        // old central widget when another one is set.
        FHooks.TakeCentralWidget();
        FHooks.SetCentralWidget(FMainArea);
    }
    // Takes the ticket form along as its child. The pointer is null if the mode was never entered,
    // and delete then does nothing.
    delete FTicketArea;
}

QString TQVTicketingMode::MenuBarId() const {
    return Active() ? QStringLiteral("TICKETING_MENUBAR") : QStringLiteral("MAINMENUBAR");
}

void TQVTicketingMode::CreateActions() {
    QAction* ticketing = FWindow.AddAction(QStringLiteral("TICKETING"));
    ConnectCommand(ticketing, FWindow.DialogParent(), [this] { Enter(); });
    FWindow.SetActionUpdate(ticketing, [this](QAction* a) {
        // Online with a logged-in user only the ticket rights open the tickets.
        IQVRESTClient* client = FData.RESTClient();
        // Either right is enough. With no client, offline or with no user logged in, the rights
        // are not asked and the action is enabled.
        if (client && client->IsOnline() && FData.CurrentUser())
            a->setEnabled(IsCurrentUserAuthorized(QStringLiteral("Auth_ticket_print")) ||
                          IsCurrentUserAuthorized(QStringLiteral("Auth_ticket_view")));
        else
            a->setEnabled(true);
    });
    QAction* exit = FWindow.AddAction(QStringLiteral("TICKETING_EXIT_ACTION"));
    ConnectCommand(exit, FWindow.DialogParent(), [this] { Exit(); });
    FWindow.SetActionUpdate(exit, [this](QAction* a) { a->setEnabled(Active()); });

    QAction* unprinted = FWindow.AddAction(QStringLiteral("TICKET_SELALL_UNPRINTED"));
    ConnectCommand(unprinted, FWindow.DialogParent(), [this] {
        if (FTicketForm) FTicketForm->SELECT_ALL_UNPRINTEDExecute();
    });
    // Tests the form and not the mode, so the action stays enabled after Exit, when the form still
    // exists.
    FWindow.SetActionUpdate(unprinted, [this](QAction* a) { a->setEnabled(FTicketForm != nullptr); });

    QAction* config = FWindow.AddAction(QStringLiteral("TICKETING_CONFIG"));
    ConnectCommand(config, FWindow.DialogParent(), [this] {
        if (FTicketForm) FTicketForm->ShowTicketingConfig();
    });
    FWindow.SetActionUpdate(config, [this](QAction* a) { a->setEnabled(FTicketForm != nullptr); });

    QAction* mail = FWindow.AddAction(QStringLiteral("MAIL"));
    ConnectCommand(mail, FWindow.DialogParent(), [this] {
        if (Active() && FTicketForm) FTicketForm->EMAIL_TICKETSELExecute();
    });
    // Unlike the two actions above, mail also needs the mode to be on; the form then decides, for
    // the action it is given.
    FWindow.SetActionUpdate(mail, [this](QAction* a) {
        if (Active() && FTicketForm)
            FTicketForm->EMAIL_TICKETSELUpdate(a);
        else
            a->setEnabled(false);
    });
}

void TQVTicketingMode::Enter() {
    QWidget* window = FWindow.DialogParent();
    if (!FTicketForm) {
        FTicketArea = new QWidget(window);
        FTicketArea->setObjectName(QStringLiteral("TicketArea"));
        auto* layout = new QVBoxLayout(FTicketArea);
        layout->setContentsMargins(0, 0, 0, 0);
        FTicketForm = new TQVTicketForm(FTicketArea);
        FTicketForm->SetPrinter(FHooks.Printer());
        // Docked for good into the ticket area: no caption bar, no floating.
        FTicketForm->setFeatures(QDockWidget::NoDockWidgetFeatures);
        FTicketForm->setTitleBarWidget(new QWidget(FTicketForm));
        layout->addWidget(FTicketForm);
        FTicketArea->hide();
    }
    // A second Enter must stop here. Going on would clear the lists of hidden docks and bars and
    // store the ticket area as FMainArea, leaving Exit nothing to restore.
    if (Active()) {
        FTicketForm->show();
        return;
    }
    // The tool windows and the bars of the event (all but the banner) make way.
    FHiddenDocks.clear();
    // Only direct children are searched, so the ticket form, itself a dock inside the ticket area,
    // is not hidden with them. isHidden() asks whether a dock was hidden explicitly, so docks the
    // user had closed are not listed and stay closed after Exit.
    for (QDockWidget* dock : window->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (!dock->isHidden()) {
            FHiddenDocks.append(dock);
            dock->hide();
        }
    FHiddenBars.clear();
    for (QToolBar* bar : window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (!bar->isHidden() && bar->objectName() != QLatin1String("Panel1")) {
            FHiddenBars.append(bar);
            bar->hide();
        }
    // The event's pages stay the main window's while they are out of sight.
    FMainArea = FHooks.TakeCentralWidget();
    if (FMainArea) {
        // A widget taken out of a QMainWindow belongs to the caller; the parent gives it an owner
        // again while it is hidden.
        FMainArea->setParent(window);
        FMainArea->hide();
    }
    FHooks.SetCentralWidget(FTicketArea);
    FTicketArea->show();
    FTicketForm->show();
    FExecMode = qvemTicketing;
    FHooks.ModeChanged();
    FWindow.UpdateActions();
}

void TQVTicketingMode::Exit() {
    if (!Active()) return;
    // Changed first, so that the menu bar and the action updates at the end already see the normal
    // mode.
    FExecMode = qvemNormal;
    QWidget* window = FWindow.DialogParent();
    QWidget* area = FHooks.TakeCentralWidget();
    if (area) {
        // The ticket area is kept as a hidden child, and the next Enter shows the same form again.
        area->setParent(window);
        area->hide();
    }
    if (FMainArea) {
        FHooks.SetCentralWidget(FMainArea);
        FMainArea->show();
    }
    // The entries are QPointers, which turn null when a dock is deleted during ticketing; such an
    // entry is skipped.
    for (const QPointer<QDockWidget>& dock : std::as_const(FHiddenDocks))
        if (dock) dock->show();
    FHiddenDocks.clear();
    for (const QPointer<QToolBar>& bar : std::as_const(FHiddenBars))
        if (bar) bar->show();
    FHiddenBars.clear();
    // Page tabs take the captions their windows have now, as every page caption is set: a
    // room's "&" is itself.
    if (QTabWidget* pages = FWindow.PageControl())
        for (int i = 0; i < pages->count(); ++i)
            if (auto* form = qobject_cast<TDockableForm*>(pages->widget(i)))
                FWindow.SetPageCaption(form, form->windowTitle());
    FHooks.ModeChanged();
    FWindow.UpdateActions();
}

void TQVTicketingMode::Print() {
    if (FTicketForm) FTicketForm->PRINT_TICKETSELExecute();
}

// Before the first Enter there is no form to ask, so the action is disabled.
void TQVTicketingMode::PrintUpdate(QAction* action) const {
    if (FTicketForm)
        FTicketForm->PRINT_TICKETSELUpdate(action);
    else
        action->setEnabled(false);
}

void TQVTicketingMode::FindGuest() {
    if (!FTicketForm) return;
    FTicketForm->FIND_GUESTExecute();
    // The search of the print tree gets the focus.
    if (TFormField* name = FTicketForm->DynForm()->GetField(QStringLiteral("NAME")))
        if (auto* edit = qobject_cast<QLineEdit*>(name->GetWinControl())) {
            edit->setFocus();
            // With the old search text selected, typing replaces it.
            edit->selectAll();
        }
}

void TQVTicketingMode::ApplyLanguage() {
    // Does not depend on the mode, so a form hidden since Exit takes the new language too.
    if (FTicketForm) FTicketForm->UpdateFormUIL();
}

} // namespace qv
