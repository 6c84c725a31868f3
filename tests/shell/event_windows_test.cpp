// The event, plan and budget pages: the plan and budget forms come from the templates the event
// names, leaving a page with unapplied edits asks first, the rebuild buttons keep edits, the
// plan and budget records stay apart through saving and loading, a floating page comes back
// when closed, and review pictures of the three pages.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_conditions.h"
#include "dynforms/form_field.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "plan/plan_services.h"
#include "program_folders.h"
#include "reports/layout_sink.h"
#include "reports/report_document.h"
#include "reports/report_list.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"
#include "shell/main_window_layout.h"
#include "views/event_forms.h"
#include "views/room_pane.h"
#include "views/seated_room.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Drives the event, plan and budget pages of a real main window over an event file written for the
// test. Open has to come first: it builds the window, writes the file and loads it, and the other
// helpers then work on that window. Typed or set values live in a page's working data and reach
// the event's own records only when they are applied, so the tests look at both sides. The window
// is destroyed before the program folders are torn down, and a test that changes the language sets
// it back to EN at its end.
class EventWindows : public test::ProgramFolders {
protected:
    // Plan and budget are template file names, or "none" for an event without that page. A second
    // call in one test replaces the window, so page pointers taken from Layout() before it are
    // dead and must be fetched again. It returns void because the ASSERT macros need that; one
    // that fails ends this helper, not the calling test.
    void Open(const QString& plan, const QString& budget) {
        // The assignment below would build the new window before it destroyed the old one, so the
        // old one goes first.
        Form.reset(); // one main window at a time
        Form = std::make_unique<TQVMainForm>();
        Form->resize(1280, 820);
        // The counter gives each call a file of its own: plan_1.qve, then plan_2.qve.
        Path = FUser.filePath(QStringLiteral("plan_%1.qve").arg(++FFiles));
        {
            // The seated room lives only in this block. It is gone before the window's data
            // services are set, so the window gets the event from the file alone.
            test::TSeatedRoom seated(2, 2);
            seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Ballroom"));
            seated.Event.SetField(QStringLiteral("EVT_PLAN"), plan);
            seated.Event.SetField(QStringLiteral("EVT_BUDGET"), budget);
            seated.Event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Anna & Ben"));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(seated.Event, Path, error)) << error.toStdString();
        }
        SetDataServices(Form.get());
        ASSERT_TRUE(Form->OpenEventFile(Path));
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        // Brings the actions in line with the opened event at once; a test may read whether an
        // action is enabled straight after Open.
        Form->WindowServices()->UpdateActions();
    }
    // The fixture's members outlive TearDown, so the window is released by hand, while the program
    // folders are still set up.
    void TearDown() override {
        Form.reset();
        ProgramFolders::TearDown();
    }
    // This and the helpers below go through Form, which is null until Open has run.
    TQVMainLayout* Layout() const { return Form->Layout(); }
    TQVPageControl* Pages() const { return Form->PageControl(); }
    // True for a docked page whose tab is visible, whether or not it is the current one. A
    // floating page has index -1, and a page without a form can keep its place with its tab
    // hidden; both count as not shown.
    bool PageShown(QWidget* page) const {
        const int index = Pages()->indexOf(page);
        return index >= 0 && Pages()->isTabVisible(index);
    }
    // Types into a text field of a page as the planner does.
    void Type(TEventDataFormBase* window, const QString& field, const QString& text) {
        // The field can take the focus only on the page in front. This also leaves the page that
        // was current before, with whatever question that brings.
        Pages()->setCurrentWidget(window);
        TFormField* f = window->Frame()->GetField(field);
        ASSERT_NE(f, nullptr) << field.toStdString();
        auto* edit = qobject_cast<QLineEdit*>(f->GetWinControl());
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setFocus();
        // With the old text selected, the first key replaces it instead of adding to it.
        edit->selectAll();
        for (const QChar ch : text) {
            // QTest turns only ASCII characters into key codes. The "ü" of "Müller" is 0xFC, so it
            // takes the other branch and travels as the text of the key event.
            if (ch.unicode() < 0x80) {
                QTest::keyClick(edit, ch.toLatin1());
            } else {
                // A letter of the planner's keyboard that has no key code of its own.
                QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            }
        }
        // Shows that the keys reached the form. Nothing is applied yet: the record behind the page
        // still has its old value.
        ASSERT_TRUE(window->Frame()->IsModified());
    }

    std::unique_ptr<TQVMainForm> Form;
    QString Path;
    int FFiles = 0;
};

// Without a template the plan form still exists; it only has no pages, a hidden tab and a disabled
// menu action.
TEST_F(EventWindows, PagesFollowTheTemplatesOfTheEvent) {
    Open(QStringLiteral("none"), QStringLiteral("none"));
    TPlannerForm1* plan = Layout()->PlannerForm();
    ASSERT_NE(plan, nullptr);
    EXPECT_FALSE(plan->HasPages());
    EXPECT_FALSE(PageShown(plan));
    EXPECT_FALSE(Form->WindowServices()->FindAction(QStringLiteral("EVENT_PLAN"))->isEnabled());
    EXPECT_TRUE(PageShown(Layout()->EventForm()));

    // An event whose plan has pages shows the page again.
    Open(QStringLiteral("wedding_EN.plan"), QStringLiteral("budget_EN.budget"));
    // The first window and its forms went with the second Open.
    plan = Layout()->PlannerForm();
    EXPECT_TRUE(plan->HasPages());
    EXPECT_TRUE(PageShown(plan));
    EXPECT_TRUE(PageShown(Layout()->BudgetForm()));
    // One field from each template shows that each form was built from its own template.
    EXPECT_NE(plan->Frame()->GetField(QStringLiteral("food_caterer")), nullptr);
    EXPECT_NE(Layout()->BudgetForm()->Frame()->GetField(QStringLiteral("budget_venue_plan")), nullptr);
    ASSERT_TRUE(test::ChooseMenuPath(Form->menuBar(), {QStringLiteral("View"), QStringLiteral("Event Plan")}));
    EXPECT_EQ(Pages()->currentWidget(), static_cast<QWidget*>(plan));
    EXPECT_FALSE(Form->GuestWindows()->GuestTreeForm()->isVisible());
    EXPECT_GT(plan->UndockSize().width(), plan->Frame()->MaxSize().width());
    EXPECT_GT(plan->UndockSize().height(), plan->Frame()->MaxSize().height());
}

// The three answers build on each other: the text typed before the cancelled question is still
// pending when the answer is No, and it has to be typed again for Yes.
TEST_F(EventWindows, LeavingThePlanPageWithEditsAsksFirst) {
    Open(QStringLiteral("wedding_EN.plan"), QStringLiteral("budget_EN.budget"));
    TPlannerForm1* plan = Layout()->PlannerForm();
    TGenericDataSet* record = Form->Hub()->EventData()->EventPlanData();
    test::TScriptedPrompts prompts;
    // value(0) gives null for an empty list, where at(0) would stop the program.
    TTableView* room = Form->RoomPanes()->TableViews().value(0);
    ASSERT_NE(room, nullptr);

    // Closing the question keeps the page and the edits.
    Type(plan, QStringLiteral("food_caterer"), QStringLiteral("Bistro & Co"));
    prompts.Answers = {mrCancel};
    // Changing the page is what asks. Cancel must undo the change, so the plan page is current
    // again when the call returns.
    Pages()->setCurrentWidget(room);
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("PLANDATA_MODIFIED_APPLY"));
    EXPECT_EQ(Pages()->currentWidget(), static_cast<QWidget*>(plan));
    EXPECT_TRUE(plan->Frame()->IsModified());
    // The planner's next click comes in a later turn of the event loop (within one turn a
    // refused leave is not asked again).
    QCoreApplication::processEvents();

    // No: the shown values come back from the record.
    prompts.Answers = {mrNo};
    Pages()->setCurrentWidget(room);
    EXPECT_EQ(Pages()->currentWidget(), static_cast<QWidget*>(room));
    // The record never held a caterer, so going back to it means an empty value.
    EXPECT_EQ(record->GetField(QStringLiteral("food_caterer")), QString());
    EXPECT_FALSE(plan->Frame()->IsModified());

    // Yes: stored in the plan record, not the budget, and the event is modified.
    Form->Hub()->EventData()->SetModified(false);
    Type(plan, QStringLiteral("food_caterer"), QStringLiteral("Bistro & Co"));
    prompts.Answers = {mrYes};
    Pages()->setCurrentWidget(room);
    EXPECT_EQ(record->GetField(QStringLiteral("food_caterer")), QStringLiteral("Bistro & Co"));
    // The same key is looked up in the other record, to catch a value stored in both.
    EXPECT_EQ(Form->Hub()->EventData()->EventBudgetRecord()->GetField(QStringLiteral("food_caterer")), QString());
    EXPECT_TRUE(Form->Hub()->EModified());

    // Budget values stay in the budget record through saving and loading.
    Layout()->BudgetForm()->Frame()->LocalFormData()->SetField(QStringLiteral("budget_venue_plan"), QStringLiteral("1200"));
    // A value set in the working data bypasses the widget, so the flag that typing would raise is
    // set by hand before applying.
    Layout()->BudgetForm()->Frame()->SetModified(true);
    Layout()->BudgetForm()->Frame()->ApplyDataExecute();
    ASSERT_FALSE(Form->Hub()->EventData()->EventBudgetRecord()->GetField(QStringLiteral("budget_venue_plan")).isEmpty());
    ASSERT_TRUE(Form->EventFiles()->SaveEventData(Path));
    Form->Hub()->EventData()->SetModified(false);
    ASSERT_TRUE(Form->OpenEventFile(Path));
    // Both records are fetched again from the hub, as the pointer taken at the start dates from
    // before the file was reopened.
    EXPECT_EQ(Form->Hub()->EventData()->EventPlanData()->GetField(QStringLiteral("food_caterer")), QStringLiteral("Bistro & Co"));
    EXPECT_FALSE(Form->Hub()->EventData()->EventBudgetRecord()->GetField(QStringLiteral("budget_venue_plan")).isEmpty());
    EXPECT_EQ(Form->Hub()->EventData()->EventPlanData()->GetField(QStringLiteral("budget_venue_plan")), QString());
}

// Both rebuild actions are triggered with unapplied edits on a page, so they have to apply these
// before they build the form anew.
TEST_F(EventWindows, RebuildingThePlanKeepsEditsAndTakesTheChosenTemplate) {
    Open(QStringLiteral("wedding_EN.plan"), QStringLiteral("none"));
    TPlannerForm1* plan = Layout()->PlannerForm();
    TEventForm1* event = Layout()->EventForm();
    Type(plan, QStringLiteral("food_cake"), QStringLiteral("Three tiers"));
    Form->Hub()->EventData()->SetModified(false);
    event->FindFormAction(QStringLiteral("REBUILD_PLANFORM"))->trigger();
    EXPECT_EQ(Form->Hub()->EventData()->EventPlanData()->GetField(QStringLiteral("food_cake")), QStringLiteral("Three tiers"));
    EXPECT_TRUE(Form->Hub()->EModified());
    EXPECT_TRUE(PageShown(plan));

    // The budget template chosen on the event page gives the budget page.
    EXPECT_FALSE(PageShown(Layout()->BudgetForm()));
    // The choice stands only in the event page's working data; the event itself still says "none"
    // until the action takes it over.
    event->Frame()->LocalFormData()->SetField(QStringLiteral("EVT_BUDGET"), QStringLiteral("budget_DE.budget"));
    event->Frame()->SetModified(true);
    event->FindFormAction(QStringLiteral("REBUILD_BUDGETFORM"))->trigger();
    EXPECT_EQ(Form->Hub()->EventData()->GetField(QStringLiteral("EVT_BUDGET")), QStringLiteral("budget_DE.budget"));
    EXPECT_TRUE(PageShown(Layout()->BudgetForm()));
    EXPECT_NE(Layout()->BudgetForm()->Frame()->GetField(QStringLiteral("budget_other_spent")), nullptr);
}

TEST_F(EventWindows, AClosedFloatingPageComesBack) {
    Open(QStringLiteral("wedding_EN.plan"), QStringLiteral("budget_EN.budget"));
    TBudgetForm1* budget = Layout()->BudgetForm();
    Form->WindowServices()->UndockPage(budget);
    ASSERT_TRUE(budget->isFloating());
    // While it floats, the page is no tab at all, which differs from a hidden tab.
    ASSERT_EQ(Pages()->indexOf(budget), -1);
    // Closing must dock the page again, not destroy it: the same pointer is used afterwards.
    budget->close();
    EXPECT_GE(Pages()->indexOf(budget), 0);
    EXPECT_TRUE(PageShown(budget));
}

// What a planner types on the event page, in either language, is what the event holds and
// what the reports and tickets print.
TEST_F(EventWindows, TheEventPageFillsTheFieldsReportsAndTicketsPrint) {
    Open(QStringLiteral("none"), QStringLiteral("none"));
    // The second date tells the orders apart: 05092026 read as ddMMyyyy is 2026-09-05, while month
    // first would give 2026-05-09. The German names also send letters beyond ASCII through Type.
    const struct {
        const char* lang;
        const char* title;
        const char* date; // the digits of the date in the order the language writes it
        const char* order;
        const char* place;
        const char* host;
    } cases[] = {{"EN", "Summer ball", "07182026", "MMddyyyy", "Orangery, Castle Park", "Anna Berger"},
                 {"DE", "Hochzeit Müller & Weiß", "05092026", "ddMMyyyy", "Schloss Ems", "Jörg Weiß"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        SetLanguage(QLatin1String(c.lang));
        Form->ApplyLanguage();
        // The pages are bound again after the language change, so the form and its fields are
        // looked up in every round and not kept from the last one.
        Layout()->BindEventWindows();
        TEventForm1* page = Layout()->EventForm();
        Pages()->setCurrentWidget(page);
        page->Frame()->ShowPage(QStringLiteral("EVENT"));
        Type(page, QStringLiteral("EVT_TITLE"), QString::fromUtf8(c.title));
        Type(page, QStringLiteral("EVT_PLACE"), QString::fromUtf8(c.place));
        Type(page, QStringLiteral("EVT_HOST"), QString::fromUtf8(c.host));
        TFormField* datefield = page->Frame()->GetField(QStringLiteral("EVT_DATE"));
        ASSERT_NE(datefield, nullptr);
        auto* date = qobject_cast<QDateEdit*>(datefield->GetWinControl());
        ASSERT_NE(date, nullptr);
        // Delete empties the date; the digits of its parts fill it part by part.
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Delete);
        QTest::keyClicks(date, QLatin1String(c.date));
        // Tab leaves the date field, which finishes the entry before the button is clicked.
        QTest::keyClick(date, Qt::Key_Tab);
        TFormField* applyfield = page->Frame()->GetField(QStringLiteral("APPLYBUTTON"));
        ASSERT_NE(applyfield, nullptr);
        auto* apply = qobject_cast<QAbstractButton*>(applyfield->GetWinControl());
        ASSERT_NE(apply, nullptr);
        QTest::mouseClick(apply, Qt::LeftButton);

        TQV_Event* event = Form->Hub()->EventData();
        // Parsed with the order given in the table, so the expected date does not depend on the
        // program's own language handling.
        const QDate typed = QDate::fromString(QLatin1String(c.date), QLatin1String(c.order));
        EXPECT_EQ(event->GetField(QStringLiteral("EVT_TITLE")), QString::fromUtf8(c.title));
        EXPECT_EQ(event->GetField(QStringLiteral("EVT_DATE")), typed.toString(Qt::ISODate));
        EXPECT_EQ(event->GetField(QStringLiteral("EVT_PLACE")), QString::fromUtf8(c.place));
        EXPECT_EQ(event->GetField(QStringLiteral("EVT_HOST")), QString::fromUtf8(c.host));
        EXPECT_FALSE(page->Frame()->IsModified());
        QCoreApplication::processEvents();
        EXPECT_TRUE(Form->grab().save(QStringLiteral("%1/event_data_filled_%2.png").arg(test::ArtifactDir(), QLatin1String(c.lang))));

        // The shipped ticket of a guest and the header of a shipped report print the title.
        ASSERT_GT(event->GuestList()->Count(), 0);
        TQV_Report tickets(event, QStringLiteral("process_tickets.xml"));
        // Limits the tickets to the first guest by id.
        tickets.FReportData->SetField(QStringLiteral("RPTSEL_TICKETSEL"),
                                      event->GuestList()->GetGuest(0)->GetFieldValue(QStringLiteral("GUESTID")));
        report::TQV_Document ticketdoc(&tickets, GetReportTemplatePath(QStringLiteral("process_tickets.xml")));
        TRecordingSink ticket;
        ticketdoc.Execute(ticket);
        // The list is searched for a whole line, such as text "Summer ball", so a title that is
        // cut or joined with other text does not pass.
        EXPECT_TRUE(ticket.Lines().contains(QStringLiteral("text \"%1\"").arg(QString::fromUtf8(c.title))))
            << ticket.Text().toStdString();
        TQV_Report list(event, QStringLiteral("process_report.xml"));
        list.FReportData->SetField(QStringLiteral("RPT_NAME"), QStringLiteral("Guests"));
        report::TQV_Document listdoc(&list, GetReportTemplatePath(QStringLiteral("process_report.xml")));
        TRecordingSink header;
        listdoc.Execute(header);
        const QStringList lines = header.Lines();
        const qsizetype start = lines.indexOf(QStringLiteral("start HEADER"));
        const qsizetype end = lines.indexOf(QStringLiteral("end HEADER"));
        // indexOf gives -1 for a missing line; end > start then also catches a header that never
        // ends.
        ASSERT_TRUE(start >= 0 && end > start) << header.Text().toStdString();
        // Only the lines from the start of the header up to its end count, so a title printed
        // elsewhere in the report does not help.
        EXPECT_TRUE(lines.mid(start, end - start).contains(QStringLiteral("text \"%1\"").arg(QString::fromUtf8(c.title))))
            << lines.mid(start, end - start).join(u'\n').toStdString();
    }
    // The language belongs to the process, not to the window, and would carry over to the next
    // test.
    SetLanguage(QStringLiteral("EN"));
}

// The budget's total line adds up what is planned and what is spent as the planner types, and
// takes no typing of its own.
TEST_F(EventWindows, TheBudgetTotalsWhatIsPlannedAndSpent) {
    Open(QStringLiteral("none"), QStringLiteral("budget_EN.budget"));
    TBudgetForm1* budget = Layout()->BudgetForm();
    ASSERT_TRUE(PageShown(budget));
    // Null if the field is missing or is not a text field, so the ASSERTs below report either
    // case.
    const auto shown = [budget](const char* id) {
        TFormField* f = budget->Frame()->GetField(QLatin1String(id));
        auto* edit = f ? qobject_cast<QLineEdit*>(f->GetWinControl()) : nullptr;
        return edit ? edit : nullptr;
    };
    ASSERT_NE(shown("budget_total_plan"), nullptr);
    ASSERT_NE(shown("budget_total_spent"), nullptr);
    EXPECT_TRUE(shown("budget_total_plan")->isReadOnly());
    Pages()->setCurrentWidget(budget);
    // An amount is taken when the planner leaves its field.
    const auto type = [&shown](const char* id, const char* amount) {
        QLineEdit* edit = shown(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(amount));
        QTest::keyClick(edit, Qt::Key_Tab);
    };
    type("budget_venue_plan", "1200");
    type("budget_catering_plan", "850.50");
    type("budget_catering_spent", "300");
    // Typed a second time to show that the old amount is replaced: 1000 + 850.50 gives 1850.50.
    // Adding without taking back the 1200 would give 3050.50, and ignoring the change 2050.50.
    type("budget_venue_plan", "1000");
    // Nothing has been applied, so the totals are read from the page's working data and not from
    // the budget record.
    TGenericDataSet* working = budget->Frame()->LocalFormData();
    EXPECT_EQ(ReadStoredAmount(working->GetField(QStringLiteral("budget_total_plan"))), 1850.5);
    EXPECT_EQ(ReadStoredAmount(working->GetField(QStringLiteral("budget_total_spent"))), 300.0);
    // The field shows the amount in the English style with a grouping comma, unlike the stored
    // value read above.
    EXPECT_TRUE(shown("budget_total_plan")->text().contains(QStringLiteral("1,850.50")))
        << shown("budget_total_plan")->text().toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form->grab().save(QStringLiteral("%1/event_budget_total_EN.png").arg(test::ArtifactDir())));
}

TEST_F(EventWindows, ReviewPicturesOfTheEventPlanAndBudgetPages) {
    Open(QStringLiteral("wedding_EN.plan"), QStringLiteral("budget_EN.budget"));
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(lang));
        // Templates are written for one language, so the event must name the German ones before
        // the pages are bound again. The English round uses those given to Open.
        if (QString::fromLatin1(lang) == QLatin1String("DE")) {
            Form->Hub()->EventData()->SetField(QStringLiteral("EVT_PLAN"), QStringLiteral("wedding_DE.plan"));
            Form->Hub()->EventData()->SetField(QStringLiteral("EVT_BUDGET"), QStringLiteral("budget_DE.budget"));
        }
        Form->ApplyLanguage();
        Layout()->BindEventWindows();
        const std::pair<const char*, TEventDataFormBase*> pages[] = {
            {"event", Layout()->EventForm()}, {"plan", Layout()->PlannerForm()}, {"budget", Layout()->BudgetForm()}};
        for (const auto& [name, window] : pages) {
            Pages()->setCurrentWidget(window);
            // Lets pending layout and painting happen before the window is grabbed.
            QCoreApplication::processEvents();
            EXPECT_EQ(Pages()->currentWidget(), static_cast<QWidget*>(window)) << name;
            EXPECT_FALSE(window->windowTitle().isEmpty());
            const QString file = QStringLiteral("%1/event_page_%2_%3.png").arg(test::ArtifactDir(), QString::fromLatin1(name), QString::fromLatin1(lang));
            EXPECT_TRUE(Form->grab().save(file));
        }
        // The planning page of the event window, where the templates are chosen.
        Pages()->setCurrentWidget(Layout()->EventForm());
        Layout()->EventForm()->Frame()->ShowPage(QStringLiteral("PLANNING"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(Form->grab().save(QStringLiteral("%1/event_page_planning_%2.png").arg(test::ArtifactDir(), QString::fromLatin1(lang))));
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
