// A dialog's OK is a way out of its fields like every other: a number typed that a field refuses
// ("2.5" or "2,5" in a field of whole numbers, a sign alone) is refused and said there as OK is
// clicked or pressed with Enter, and the dialog stays open; the field shows what the next OK
// takes. The press of OK took the focus from the field, whose leaving gave back the number shown
// before, and OK took that number and closed the dialog, so that the message went with it: the
// group dialog made a group without members, the table wizard ten seats where "15" showed, the
// settings kept 5 minutes where "25" showed.

#include "common/planner_session.h"
#include "common/test_support.h"

#include "controls/dock_controls.h"
#include "controls/numeric_edit.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"
#include "plan/table.h"
#include "reports/report_list.h"
#include "shell/guest_windows.h"
#include "shell/main_window_layout.h"

#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// The words of one language.
struct TDialogWords {
    const char* code;
    QStringList newGroup, newTable, settings;
    QString men, ok, cancel, next, create, seats, autoSave, interval;
    // A decimal number typed with the language's decimal separator.
    QString decimal;
};

const TDialogWords& DialogWords(const char* code) {
    static const TDialogWords en{"EN", {"Guests", "New Group..."}, {"Rooms", "New Table..."}, {"Options", "Settings..."},
                                 QStringLiteral("Men"), QStringLiteral("OK"), QStringLiteral("Cancel"),
                                 QStringLiteral("Next >"), QStringLiteral("Create"),
                                 QStringLiteral("Seats along the long side"), QStringLiteral("Auto-save"),
                                 QStringLiteral("Every (minutes)"), QStringLiteral("2.5")};
    static const TDialogWords de{"DE", {"Gäste", "Neue Gruppe..."}, {"Räume", "Neuer Tisch..."}, {"Optionen", "Einstellungen..."},
                                 QString::fromUtf8("Männer"), QStringLiteral("OK"), QStringLiteral("Abbrechen"),
                                 QStringLiteral("Weiter >"), QStringLiteral("Anlegen"),
                                 QString::fromUtf8("Plätze an der langen Seite"), QStringLiteral("Automatisch sichern"),
                                 QStringLiteral("Alle (Minuten)"), QStringLiteral("2,5")};
    return QByteArray(code) == "DE" ? de : en;
}

enum class TWay { Mouse, Enter };

// One of the dialogs: how the planner opens it, gets to its number field and confirms it.
struct TDialogCase {
    const char* name;
    QStringList TDialogWords::*menu;
    const char* dialog;       // the dialog's object name
    QString TDialogWords::*field;
    QString TDialogWords::*confirm;
    // What is shown on the way to the field (the wizard's second page, the settings' page).
    std::function<void(QWidget* dialog, const TDialogWords& w)> toField;
};

class DialogRefusals : public ::testing::Test {
protected:
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
    void Start(const char* code) {
        test::WriteFile(User.filePath(QStringLiteral("config/qvuser.ini")), "[Settings]\r\nLANGUAGE=" + QByteArray(code) + "\r\n");
        S = std::make_unique<TPlannerSession>(User.path());
        ASSERT_EQ(GetLanguage(), QString::fromLatin1(code));
    }
    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    QString Interval() const {
        return GetDataServices()->GetDataSetByName(QStringLiteral("SYSTEMDATA"))->GetField(QStringLiteral("SYS_AUTOSAVEINTERVAL"));
    }
    // What the dialogs made: the groups' member counts, the long sides of the wizard's tables,
    // the auto-save interval.
    QString Made() const {
        QStringList made;
        for (const TQV_GuestGroup* g : Event()->GroupList()->GroupsInOrder()) made << QStringLiteral("group %1").arg(g->GuestCount());
        for (qint32 r = 0; r < Event()->RoomList()->Count(); ++r) {
            TQV_Group* room = Event()->RoomList()->GetRoomGroup(r);
            for (qint32 c = 0; c < room->ChildCount(); ++c)
                if (const auto* table = dynamic_cast<const TQV_Table*>(room->GetChild(c)))
                    made << QStringLiteral("table %1").arg(table->CreationParams().length_h);
        }
        made << QStringLiteral("every %1").arg(Interval());
        return made.join(QStringLiteral(", "));
    }

    QTemporaryDir User;
    std::unique_ptr<TPlannerSession> S;
};

// Typed key by key into the field, everything in it replaced.
void TypeKeys(QLineEdit* field, const QString& keys) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    TPlannerSession::KeyClicks(field, keys);
}

void Confirm(QWidget* dialog, QLineEdit* field, const QString& button, TWay way) {
    if (way == TWay::Mouse) TPlannerSession::Click(dialog, button);
    else QTest::keyClick(field, Qt::Key_Return);
}

// The three dialogs of the report, in English and German, with OK clicked and pressed with Enter:
// a number that lost its decimal separator is refused and said, the field shows the number it
// showed before and keeps the focus, the dialog stays open, and a number typed then is what OK
// takes; a sign alone stays as typed and is refused at every OK, and Cancel then goes.
TEST_F(DialogRefusals, OkRefusesWhatTheNumberFieldRefusesAndTheDialogStaysOpen) {
    const TDialogCase dialogs[] = {
        {"group dialog", &TDialogWords::newGroup, "DynamicPromptForm", &TDialogWords::men, &TDialogWords::ok, {}},
        {"table wizard", &TDialogWords::newTable, "FormTableWizard", &TDialogWords::seats, &TDialogWords::create,
         [](QWidget* d, const TDialogWords& w) { TPlannerSession::Click(d, w.next); }},
        {"settings", &TDialogWords::settings, "ConfigForm", &TDialogWords::interval, &TDialogWords::ok,
         [](QWidget* d, const TDialogWords& w) { TPlannerSession::ShowTab(d, w.autoSave); }},
    };
    // The number typed once the refusal was read: another one each time, so that what each OK
    // took shows.
    int mended = 2;
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        ASSERT_NO_FATAL_FAILURE(Start(code));
        const TDialogWords& w = DialogWords(code);
        for (const TDialogCase& c : dialogs) {
            for (const TWay way : {TWay::Mouse, TWay::Enter}) {
                for (const QString& keys : {w.decimal, QStringLiteral("+")}) {
                    SCOPED_TRACE(std::string(c.name) + (way == TWay::Mouse ? " OK clicked " : " Enter ") + keys.toStdString());
                    const bool sign = keys == QLatin1String("+");
                    const QString number = QString::number(sign ? 0 : ++mended);
                    const QString before = Made();
                    QString shown, earlier, afterOk, said;
                    bool open = false, focused = false, openAgain = false;
                    S->OnDialog(QString::fromLatin1(c.dialog), [&](QWidget* d) {
                        if (c.toField) c.toField(d, w);
                        auto* field = TPlannerSession::FieldByLabel<QLineEdit>(d, w.*c.field);
                        ASSERT_NE(field, nullptr);
                        earlier = field->text();
                        TypeKeys(field, keys);
                        shown = field->text();
                        Confirm(d, field, w.*c.confirm, way);
                        TPlannerSession::Settle();
                        open = d->isVisible();
                        focused = QApplication::focusWidget() == field;
                        afterOk = field->text();
                        const QLabel* hint = InputHintOf(field);
                        if (hint && hint->isVisible()) said = hint->text();
                        if (way == TWay::Mouse && !sign) {
                            QDir().mkpath(test::ArtifactDir());
                            d->grab().save(test::ArtifactDir() + QStringLiteral("/dialog_refusal_%1_%2.png")
                                                                      .arg(QLatin1String(c.dialog), QLatin1String(code)));
                        }
                        if (!open) return;
                        if (sign) {
                            // Every OK refuses it; Cancel goes without a word more.
                            Confirm(d, field, w.*c.confirm, way);
                            openAgain = d->isVisible();
                            TPlannerSession::Click(d, w.cancel);
                        } else {
                            TypeKeys(field, number);
                            Confirm(d, field, w.*c.confirm, way);
                        }
                    });
                    ASSERT_TRUE(S->Menu(w.*c.menu));
                    ASSERT_TRUE(S->AllDialogsAnswered());
                    EXPECT_TRUE(open) << "the dialog closed at the refused number";
                    EXPECT_TRUE(focused) << "the field lost the focus";
                    EXPECT_FALSE(said.isEmpty()) << "nothing was said";
                    if (sign) {
                        EXPECT_EQ(afterOk, keys) << "the text typed was not kept";
                        EXPECT_TRUE(openAgain) << "the second OK took the sign";
                        EXPECT_EQ(Made(), before) << "Cancel took something";
                    } else {
                        EXPECT_NE(shown, keys) << "the field took the separator";
                        EXPECT_EQ(afterOk, earlier) << "the field does not show what OK takes";
                        EXPECT_TRUE(said.contains(keys)) << said.toStdString();
                        const char* what = QLatin1String(c.dialog) == QLatin1String("ConfigForm")        ? "every"
                                           : QLatin1String(c.dialog) == QLatin1String("FormTableWizard") ? "table"
                                                                                                       : "group";
                        EXPECT_TRUE(Made().contains(QStringLiteral("%1 %2").arg(QLatin1String(what), number)))
                            << "the number typed after the refusal was not taken: " << Made().toStdString();
                    }
                }
            }
        }
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        S.reset();
    }
}

// An impossible date and one written the other language's way, typed key by key into a guest's
// Birth date, show as they are typed at every key, and so does the Age beside them: the field
// showed another date on the way ("30.02.1980" as 28.02.1980, "2/30/1980" as 2/3/0000, with Age
// 0). Refused as the Event workflow tab is clicked (the question answered Yes), the text stays as
// typed as the guest's page shows again: the edit wrote its own date over it as it showed
// ("12.03.2025" as 12/16/2026, "2/30/1980" as 2/3/2026); nothing is stored.
TEST_F(DialogRefusals, ADateShowsAsTypedWhileItIsTypedAndOnceItIsRefused) {
    struct TDateWords {
        QStringList open, guests;
        QString edit, yes, ok;
        QStringList dates;
    };
    const TDateWords en{{"File", "Open Event..."}, {"View", "Guests"}, QStringLiteral("Edit"), QStringLiteral("Yes"),
                        QStringLiteral("OK"), {QStringLiteral("2/30/1980"), QStringLiteral("12.03.2025")}};
    const TDateWords de{{"Datei", "Veranstaltung öffnen..."}, {"Ansicht", "Gäste"}, QStringLiteral("Bearbeiten"),
                        QStringLiteral("Ja"), QStringLiteral("OK"), {QStringLiteral("30.02.1980"), QStringLiteral("3/12/2025")}};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    {
        TQV_Event event;
        TQV_Guest* guest = event.AddNewGuest();
        guest->GetEDataset()->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Karl"));
        guest->GetEDataset()->SetField(QStringLiteral("SURNAME"), QStringLiteral("Becker"));
        guest->GetEDataset()->SetField(QStringLiteral("AGE"), QStringLiteral("50"));
        guest->UpdateGuestName();
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(event, file, error)) << error.toStdString();
    }
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        const TDateWords& w = QByteArray(code) == "DE" ? de : en;
        ASSERT_NO_FATAL_FAILURE(Start(code));
        S->OnFileDialog(file);
        ASSERT_TRUE(S->Menu(w.open));
        for (const QString& typed : w.dates) {
            SCOPED_TRACE(typed.toStdString());
            ASSERT_TRUE(S->Menu(w.guests));
            QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
            const QModelIndex row = TPlannerSession::RowContaining(tree, QStringLiteral("Becker"));
            ASSERT_TRUE(row.isValid());
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
            TPlannerSession::Settle();
            TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
            if (!form->FormEnabled()) TPlannerSession::Click(form, w.edit);
            ASSERT_TRUE(form->FormEnabled());
            auto* date = qobject_cast<QDateEdit*>(form->Frame()->GetField(QStringLiteral("BTHDAT"))->GetWinControl());
            auto* age = qobject_cast<QLineEdit*>(form->Frame()->GetField(QStringLiteral("AGE"))->GetWinControl());
            ASSERT_TRUE(date && age);
            QLineEdit* text = date->findChild<QLineEdit*>();
            form->window()->activateWindow();
            QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(6, text->height() / 2));
            ASSERT_TRUE(QTest::qWaitFor([date] { return QApplication::focusWidget() == date; }, 2000));
            QTest::keyClick(date, Qt::Key_Delete);
            // At every key the field shows the keys typed so far (with the parts not typed yet
            // after them), and the age stays the one the guest has.
            for (qsizetype i = 0; i < typed.size(); ++i) {
                TPlannerSession::KeyClicks(date, typed.mid(i, 1));
                TPlannerSession::Settle();
                EXPECT_TRUE(text->text().startsWith(typed.left(i + 1))) << typed.left(i + 1).toStdString() << " shows as " << text->text().toStdString();
                EXPECT_EQ(age->text(), QStringLiteral("50")) << "after " << typed.left(i + 1).toStdString();
            }
            EXPECT_EQ(text->text(), typed);
            // The Event workflow tab: the question, Yes, and the refusal.
            QString said, asked;
            S->OnMessage(w.yes, &asked);
            S->OnMessage(w.ok, &said);
            TActionTabControl* tabs = S->Form().Layout()->WorkflowTabs();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TQVMainLayout::wtEventEditor).center());
            EXPECT_TRUE(S->AllDialogsAnswered(3000));
            EXPECT_TRUE(said.contains(typed)) << said.toStdString() << " / " << asked.toStdString();
            EXPECT_EQ(text->text(), typed) << "the field shows another date after the refusal";
            EXPECT_EQ(age->text(), QStringLiteral("50"));
            EXPECT_EQ(Event()->GuestList()->GetGuest(0)->GetEDataset()->GetField(QStringLiteral("BTHDAT")), QString());
            EXPECT_EQ(Event()->GuestList()->GetGuest(0)->GetEDataset()->GetField(QStringLiteral("AGE")), QStringLiteral("50"));
            form->Frame()->RevertDataExecute();
        }
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        S.reset();
    }
}

// A text in English and in German.
struct TPageText {
    const char* en;
    const char* de;
    QString In(bool german) const { return QString::fromUtf8(german ? de : en); }
};

enum class TPageWay { Click, Enter, Save };

// A window with pages and a field on one of them that refuses a number typed.
struct TPageCase {
    const char* name;
    // The menu that opens the window, and the dialog's object name (empty: the main window's
    // Event page).
    std::vector<TPageText> menu;
    const char* dialog;
    // The field's object name (when it has one), its page, the name it has there, and the other
    // page clicked.
    const char* field;
    TPageText page, label, other;
    TPageText confirm;
    std::vector<TPageWay> ways;
    std::vector<const char*> keys;
};

// What each window took last: the grid size, the last report's cards per guest, the event's
// expected guests.
QString PageTaken(const TPageCase& c, TQV_Event* event) {
    const QString name = QLatin1String(c.name);
    if (name == QLatin1String("settings"))
        return GetDataServices()
            ->GetDataSetByName(QStringLiteral("SYSTEMDATA"))
            ->GetField(QStringLiteral("SYS_GRIDSIZE"));
    if (name == QLatin1String("report settings")) {
        TReportList* reports = event->ReportList();
        return reports->Count() ? reports->GetReport(reports->Count() - 1)
                                      ->FReportData->GetField(QStringLiteral("RPT_CARDS_PER_GUEST"))
                                : QString();
    }
    return event->GetField(QStringLiteral("EVT_GUESTCOUNT"));
}

// The visible widget of that object name in window (a form's field is named after its data).
QWidget* PageField(QWidget* window, const char* name) {
    for (QWidget* w : window->findChildren<QWidget*>(QLatin1String(name)))
        if (w->isVisible()) return w;
    return nullptr;
}

QLineEdit* PageEdit(QWidget* field) {
    auto* edit = qobject_cast<QLineEdit*>(field);
    return edit ? edit : field->findChild<QLineEdit*>();
}

bool PageFocused(const QWidget* field) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == field || field->isAncestorOf(focus));
}

// What happened to the field on its way, for the checks.
struct TPageSeen {
    QString earlier, typed, keptAway, after, said;
    bool away = false, open = false, shown = false, focused = false;
};

// A number typed on one page of a window, another page chosen, then the window's command that
// takes what is typed: OK clicked or pressed with Enter on another page of a dialog, a form's
// Apply, Ctrl+S. The command is refused: the field's page shows again, the field has the focus,
// the refusal is said there naming the field and quoting the keys as they were typed, and the
// dialog stays open; what the planner typed stays in the field until she is told. The field went
// back to the number it showed before, silently, as its page went out of view, and OK took that
// number: the settings kept the grid of 60 where "2.5" was typed, a report was made with one card
// per guest where "3.5" was typed.
//
// The settings (the case), the report settings (a number with a spin button) and the main
// window's Event page (a form applied by its Apply and by Ctrl+S), in English and German: "2.5"
// on one page, the other page clicked, then the command; a sign alone, which is no number, too.
TEST_F(DialogRefusals, ACommandFromAnotherPageRefusesTheNumberOnItsPage) {
    const TPageCase cases[] = {
        {"settings",
         {{"Options", "Optionen"}, {"Settings...", "Einstellungen..."}},
         "ConfigForm",
         "SYS_GRIDSIZE",
         {"Rooms", "Räume"},
         {"Grid size", "Rastergröße"},
         {"Auto-save", "Automatisch sichern"},
         {"OK", "OK"},
         {TPageWay::Click, TPageWay::Enter},
         {"2.5", "+"}},
        {"report settings",
         {{"Reports", "Berichte"}, {"New Report...", "Neuer Bericht..."}},
         "ReportForm1",
         "RPT_CARDS_PER_GUEST",
         {"Place cards", "Tischkarten"},
         {"Cards per guest", "Karten je Gast"},
         {"Report", "Bericht"},
         {"OK", "OK"},
         {TPageWay::Click, TPageWay::Enter},
         {"3.5"}},
        {"event page",
         {{"View", "Ansicht"}, {"Event", "Veranstaltung"}},
         "",
         "EVT_GUESTCOUNT",
         {"Event", "Veranstaltung"},
         {"Expected guests", "Erwartete Gäste"},
         {"Notes", "Notizen"},
         {"Apply", "Übernehmen"},
         {TPageWay::Click, TPageWay::Save},
         {"2.5"}},
    };
    // The number typed once the refusal was read: another one each time, so that what each
    // command took shows.
    int number = 1;
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        const bool german = QByteArray(code) == "DE";
        ASSERT_NO_FATAL_FAILURE(Start(code));
        for (const TPageCase& c : cases) {
            QStringList menu;
            for (const TPageText& entry : c.menu)
                menu << entry.In(german);
            const bool dialog = *c.dialog != 0;
            for (const TPageWay way : c.ways) {
                for (const char* keys : c.keys) {
                    SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                     .arg(QLatin1String(c.name),
                                          way == TPageWay::Click   ? QStringLiteral("clicked")
                                          : way == TPageWay::Enter ? QStringLiteral("Enter")
                                                                   : QStringLiteral("Ctrl+S"),
                                          QLatin1String(keys))
                                     .toStdString());
                    const bool sign = QByteArray(keys) == "+";
                    const QString mended = QString::number(++number);
                    TPageSeen seen;
                    // On the field's page, the keys typed, the other page, the command.
                    const auto walk = [&](QWidget* window) {
                        TPlannerSession::ShowTab(window, c.page.In(german));
                        QWidget* field = PageField(window, c.field);
                        if (!field)
                            field =
                                TPlannerSession::FieldByLabel<QWidget>(window, c.label.In(german));
                        ASSERT_NE(field, nullptr);
                        QLineEdit* edit = PageEdit(field);
                        ASSERT_NE(edit, nullptr);
                        window->activateWindow();
                        ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
                        field->setFocus(Qt::MouseFocusReason);
                        ASSERT_TRUE(QTest::qWaitFor([field] { return PageFocused(field); }, 2000));
                        seen.earlier = edit->text();
                        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                        TPlannerSession::KeyClicks(field, QLatin1String(keys));
                        seen.typed = edit->text();
                        TPlannerSession::ShowTab(window, c.other.In(german));
                        seen.away = !field->isVisible();
                        seen.keptAway = edit->text();
                        if (way == TPageWay::Click) {
                            TPlannerSession::Click(window, c.confirm.In(german));
                        } else {
                            QWidget* focus = QApplication::focusWidget();
                            QTest::keyClick(focus ? focus : window,
                                            way == TPageWay::Enter ? Qt::Key_Return : Qt::Key_S,
                                            way == TPageWay::Save ? Qt::ControlModifier
                                                                  : Qt::NoModifier);
                        }
                        TPlannerSession::Settle();
                        seen.open = window->isVisible();
                        seen.shown = field->isVisible();
                        seen.focused = PageFocused(field);
                        seen.after = edit->text();
                        if (const QLabel* hint = InputHintOf(field); hint && hint->isVisible())
                            seen.said = hint->text();
                        if (way == TPageWay::Click && !sign) {
                            QDir().mkpath(test::ArtifactDir());
                            window->window()->grab().save(
                                test::ArtifactDir() +
                                QStringLiteral("/dialog_pages_%1_%2.png")
                                    .arg(QString(QLatin1String(c.name)).replace(u' ', u'_'),
                                         QLatin1String(code)));
                        }
                        if (!seen.open || !seen.shown) return;
                        // Told, the planner types a number and gives the command again.
                        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                        TPlannerSession::KeyClicks(field, mended);
                        TPlannerSession::Click(window, c.confirm.In(german));
                    };
                    if (dialog) {
                        S->OnDialog(QLatin1String(c.dialog), [&](QWidget* d) {
                            // A report is made with a name.
                            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("RPT_NAME")))
                                TPlannerSession::Type(name, QStringLiteral("Cards"));
                            walk(d);
                        });
                        ASSERT_TRUE(S->Menu(menu));
                        ASSERT_TRUE(S->AllDialogsAnswered());
                    } else {
                        ASSERT_TRUE(S->Menu(menu));
                        walk(S->Form().PageControl()->currentWidget());
                    }
                    EXPECT_TRUE(seen.away) << "the field's page did not go";
                    EXPECT_EQ(seen.keptAway, seen.typed)
                        << "the typing was replaced before the planner was told";
                    EXPECT_TRUE(seen.open) << "the dialog closed";
                    EXPECT_TRUE(seen.shown) << "the field's page was not shown";
                    EXPECT_TRUE(seen.focused) << "the field has no focus";
                    EXPECT_TRUE(seen.said.contains(c.label.In(german)))
                        << "the field is not named: " << seen.said.toStdString();
                    if (!sign) {
                        EXPECT_TRUE(seen.said.contains(QLatin1String(keys)))
                            << "the keys typed are not quoted: " << seen.said.toStdString();
                    }
                    EXPECT_EQ(seen.after, sign ? QString::fromLatin1(keys) : seen.earlier)
                        << "the field does not show what the command takes";
                    EXPECT_EQ(PageTaken(c, Event()), mended)
                        << "the number typed once told was not taken";
                }
            }
        }
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty())
            << S->UnexpectedDialogs().join(u'\n').toStdString();
        S.reset();
    }
}
} // namespace
} // namespace qv
