#include "shell/ticketing_mode.h"

#include "controls/dock_controls.h"
#include "controls/dockable_form.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/user_data.h"
#include "guestviews/ticket_form.h"
#include "server/rest_object.h"
#include "shell/main_window.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

TQVTicketingMode::TQVTicketingMode(TQVMainForm& main) : FMain(main) {}

TQVTicketingMode::~TQVTicketingMode() {
    // The ticket window goes while the shell it listens to is still there.
    if (FExecMode == qvemTicketing && FMainArea) {
        FMain.takeCentralWidget();
        FMain.setCentralWidget(FMainArea);
    }
    delete FTicketArea;
}

QString TQVTicketingMode::MenuBarId() const {
    return Active() ? QStringLiteral("TICKETING_MENUBAR") : QStringLiteral("MAINMENUBAR");
}

void TQVTicketingMode::CreateActions() {
    QAction* ticketing = FMain.AddAction(QStringLiteral("TICKETING"));
    QObject::connect(ticketing, &QAction::triggered, &FMain, [this] { Enter(); });
    FMain.SetActionUpdate(ticketing, [this](QAction* a) {
        // Online with a logged-in user only the ticket rights open the tickets.
        IQVRESTClient* client = FMain.RESTClient();
        if (client && client->IsOnline() && FMain.CurrentUser())
            a->setEnabled(IsCurrentUserAuthorized(QStringLiteral("Auth_ticket_print")) ||
                          IsCurrentUserAuthorized(QStringLiteral("Auth_ticket_view")));
        else
            a->setEnabled(true);
    });
    QAction* exit = FMain.AddAction(QStringLiteral("TICKETING_EXIT_ACTION"));
    QObject::connect(exit, &QAction::triggered, &FMain, [this] { Exit(); });
    FMain.SetActionUpdate(exit, [this](QAction* a) { a->setEnabled(Active()); });

    QAction* unprinted = FMain.AddAction(QStringLiteral("TICKET_SELALL_UNPRINTED"));
    QObject::connect(unprinted, &QAction::triggered, &FMain, [this] {
        if (FTicketForm) FTicketForm->SELECT_ALL_UNPRINTEDExecute();
    });
    FMain.SetActionUpdate(unprinted, [this](QAction* a) { a->setEnabled(FTicketForm != nullptr); });

    QAction* config = FMain.AddAction(QStringLiteral("TICKETING_CONFIG"));
    QObject::connect(config, &QAction::triggered, &FMain, [this] {
        if (FTicketForm) FTicketForm->ShowTicketingConfig();
    });
    FMain.SetActionUpdate(config, [this](QAction* a) { a->setEnabled(FTicketForm != nullptr); });

    QAction* mail = FMain.AddAction(QStringLiteral("MAIL"));
    QObject::connect(mail, &QAction::triggered, &FMain, [this] {
        if (Active() && FTicketForm) FTicketForm->EMAIL_TICKETSELExecute();
    });
    FMain.SetActionUpdate(mail, [this](QAction* a) {
        if (Active() && FTicketForm)
            FTicketForm->EMAIL_TICKETSELUpdate(a);
        else
            a->setEnabled(false);
    });
}

void TQVTicketingMode::Enter() {
    if (!FTicketForm) {
        FTicketArea = new QWidget(&FMain);
        FTicketArea->setObjectName(QStringLiteral("TicketArea"));
        auto* layout = new QVBoxLayout(FTicketArea);
        layout->setContentsMargins(0, 0, 0, 0);
        FTicketForm = new TQVTicketForm(FTicketArea);
        FTicketForm->SetPrinter(FMain.Printer());
        // Docked for good into the ticket area: no caption bar, no floating.
        FTicketForm->setFeatures(QDockWidget::NoDockWidgetFeatures);
        FTicketForm->setTitleBarWidget(new QWidget(FTicketForm));
        layout->addWidget(FTicketForm);
        FTicketArea->hide();
    }
    if (Active()) {
        FTicketForm->show();
        return;
    }
    // The tool windows and the bars of the event (all but the banner) make way.
    FHiddenDocks.clear();
    for (QDockWidget* dock : FMain.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (!dock->isHidden()) {
            FHiddenDocks.append(dock);
            dock->hide();
        }
    FHiddenBars.clear();
    for (QToolBar* bar : FMain.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (!bar->isHidden() && bar->objectName() != QLatin1String("Panel1")) {
            FHiddenBars.append(bar);
            bar->hide();
        }
    // The event's pages stay the main window's while they are out of sight.
    FMainArea = FMain.takeCentralWidget();
    if (FMainArea) {
        FMainArea->setParent(&FMain);
        FMainArea->hide();
    }
    FMain.setCentralWidget(FTicketArea);
    FTicketArea->show();
    FTicketForm->show();
    FExecMode = qvemTicketing;
    FMain.BuildMainMenu();
    FMain.UpdateActions();
}

void TQVTicketingMode::Exit() {
    if (!Active()) return;
    FExecMode = qvemNormal;
    QWidget* area = FMain.takeCentralWidget();
    if (area) {
        area->setParent(&FMain);
        area->hide();
    }
    if (FMainArea) {
        FMain.setCentralWidget(FMainArea);
        FMainArea->show();
    }
    for (const QPointer<QDockWidget>& dock : std::as_const(FHiddenDocks))
        if (dock) dock->show();
    FHiddenDocks.clear();
    for (const QPointer<QToolBar>& bar : std::as_const(FHiddenBars))
        if (bar) bar->show();
    FHiddenBars.clear();
    // Page tabs take the captions their windows have now.
    if (QTabWidget* pages = FMain.PageControl())
        for (int i = 0; i < pages->count(); ++i)
            if (auto* form = qobject_cast<TDockableForm*>(pages->widget(i)))
                pages->setTabText(i, form->windowTitle());
    FMain.BuildMainMenu();
    FMain.UpdateActions();
}

void TQVTicketingMode::Print() {
    if (FTicketForm) FTicketForm->PRINT_TICKETSELExecute();
}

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
            edit->selectAll();
        }
}

void TQVTicketingMode::ApplyLanguage() {
    if (FTicketForm) FTicketForm->UpdateFormUIL();
}

} // namespace qv
