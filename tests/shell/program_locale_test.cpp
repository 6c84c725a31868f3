// The program's language decides how numbers are written, whatever the system's locale; a fresh
// start finds every text of its windows in the language files.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "cards/card_config.h"
#include "cards/card_objects.h"
#include "cards/ui/card_designer.h"
#include "controls/themed_dialogs.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/ini_file.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "shell/guest_windows.h"
#include "views/room_pane.h"
#include "views/seated_room.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// Qt's default locale (which stands for the system's here) for the scope.
class TSystemLocale {
public:
    explicit TSystemLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~TSystemLocale() { QLocale::setDefault(FBefore); }

private:
    QLocale FBefore;
};

// The program's language chosen in its menu, whichever language its menus speak.
void ChooseLanguage(TPlannerSession& s, bool german) {
    if (GetLanguage() == QLatin1String(german ? "DE" : "EN")) return;
    if (german) ASSERT_TRUE(s.Menu({"Options", "Language", "German"}));
    else ASSERT_TRUE(s.Menu({"Optionen", "Sprache", "Englisch"}));
    ASSERT_EQ(GetLanguage(), QLatin1String(german ? "DE" : "EN"));
}

// A saved event of one seated room "Hall", opened from the File menu; the room's pane.
TTableView* OpenHall(TPlannerSession& s, bool german) {
    const QString path = s.UserDir() + QStringLiteral("/hall.qve");
    {
        test::TSeatedRoom room(2, 2);
        for (qint32 i = 0; i < room.Event.GuestList()->Count(); ++i) room.Event.GuestList()->GetGuest(i)->SetInvited(true);
        room.Event.RoomList()->AddRoomWithPlan(std::move(room.Room), QStringLiteral("Hall"));
        QString error;
        EXPECT_TRUE(SaveEventXMLFile(room.Event, path, error)) << error.toStdString();
    }
    SetDataServices(&s.Form());
    s.OnFileDialog(path);
    EXPECT_TRUE(german ? s.Menu({"Datei", "Veranstaltung öffnen..."}) : s.Menu({"File", "Open Event..."}));
    EXPECT_TRUE(german ? s.Menu({"Ansicht", "Platzierung"}) : s.Menu({"View", "Seating"}));
    return s.Form().RoomPanes()->TableViews().value(0);
}

// The English program under a German system, and the German one under a C system: the page
// set-up's margins and the room print window's advice on lengths are written as the program's
// language writes numbers.
TEST(ProgramLocale, NumbersInThePrintWindowsFollowTheProgramsLanguage) {
    const struct {
        const char* name;
        QLocale system;
        bool german;
        const char* margin; // the decimal mark of the margins
        const char* advice;
    } cases[] = {
        {"English program, German system", QLocale(QLocale::German, QLocale::Germany), false, ".", "1.5cm"},
        {"German program, C system", QLocale::c(), true, ",", "1,5cm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSystemLocale system(c.system);
        TPlannerSession s;
        ChooseLanguage(s, c.german);
        if (HasFatalFailure()) return;
        TTableView* pane = OpenHall(s, c.german);
        ASSERT_NE(pane, nullptr);
        const QString tag = QString::fromLatin1(c.german ? "de" : "en");

        QString margin;
        s.OnDialog(QStringLiteral("qv::TQVPrinterSetupDialog"), [&](QWidget* d) {
            margin = static_cast<TQVPrinterSetupDialog*>(d)->Margin(0)->text();
            TPlannerSession::Picture(d, QStringLiteral("locale_page_setup_%1.png").arg(tag));
            TPlannerSession::Click(d, c.german ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
        });
        ASSERT_TRUE(c.german ? s.Menu({"Datei", "Drucker einrichten..."}) : s.Menu({"File", "Print Setup..."}));
        EXPECT_TRUE(margin.contains(QLatin1String(c.margin))) << margin.toStdString();
        EXPECT_FALSE(margin.contains(QLatin1String(c.german ? "." : ","))) << margin.toStdString();

        // A margin that is no length: the warning tells how one is written.
        QString warning;
        QString shownMargin;
        s.OnFileDialog(s.UserDir() + QStringLiteral("/hall.pdf"));
        s.OnDialog(QStringLiteral("qv::TRoomPrintConfigForm"), [&](QWidget* d) {
            auto* left = d->findChild<QLineEdit*>(QStringLiteral("ROOMPRT_MARGIN_LEFT"));
            ASSERT_NE(left, nullptr);
            shownMargin = left->text();
            left->selectAll();
            TPlannerSession::KeyClicks(left, QStringLiteral("wide"));
            TPlannerSession::Click(d, QStringLiteral("CLOSE_OK"));
            TPlannerSession::Picture(d, QStringLiteral("locale_room_print_%1.png").arg(tag));
            TPlannerSession::Click(d, QStringLiteral("CLOSE_CANCEL"));
        });
        s.OnMessage(QStringLiteral("OK"), &warning);
        ASSERT_TRUE(s.ContextMenu(pane->View(), QPoint(5, 5), {c.german ? "Raum als PDF..." : "Room as PDF..."}));
        ASSERT_TRUE(s.AllDialogsAnswered());
        EXPECT_TRUE(warning.contains(QLatin1String(c.advice))) << warning.toStdString();
        EXPECT_TRUE(warning.contains(QLatin1String("wide"))) << warning.toStdString();
        // The shipped margin as the window showed it before: in the program's writing.
        EXPECT_EQ(shownMargin, QLatin1String(c.advice));
    }
}

// The texts the main window and its lists look up at start, by key.
bool StartupKey(const QString& key) {
    static const QRegularExpression keys(QStringLiteral(
        "^((GT1|GT2|ST1|TCK)COLUMN_field[0-7]|SEATLIST_COLUMNS|MODIFYSEAT|STATUSBAR_HINT|TABLE_VIEW_HINT)$"),
        QRegularExpression::CaseInsensitiveOption);
    return keys.match(key).hasMatch();
}

// Those texts the program recorded as missing in the language's file of missing texts, as
// "section/key=default". An action without a shortcut or picture is no missing text.
QStringList MissingStartupTexts(const TPlannerSession& s, const char* lang) {
    FlushMissingTexts();
    TUTF8IniFile missing(s.UserDir() + QStringLiteral("/config/qvlang_%1.ini").arg(QLatin1String(lang)));
    QStringList out;
    for (const QString& section : missing.ReadSections()) {
        if (section == QLatin1String("ACTION_SHORTCUTS") || section == QLatin1String("ACTION_IMAGES")) continue;
        for (const QString& key : missing.ReadSection(section))
            if (StartupKey(key)) out << section + u'/' + key + u'=' + missing.ReadString(section, key, QString());
    }
    return out;
}

// A fresh start in English, then the program in German started again with the stored choice:
// neither records a text of the main window's lists as missing.
TEST(ProgramLocale, AFreshStartFindsTheTextsOfItsWindows) {
    TSystemLocale system(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TPlannerSession s;
    ASSERT_EQ(GetLanguage(), QStringLiteral("EN"));
    ASSERT_NE(OpenHall(s, false), nullptr);
    const QStringList missingEN = MissingStartupTexts(s, "EN");
    EXPECT_TRUE(missingEN.isEmpty()) << missingEN.join(u'\n').toStdString();
    ASSERT_TRUE(s.Menu({"Options", "Language", "German"}));
    s.Restart();
    ASSERT_EQ(GetLanguage(), QStringLiteral("DE"));
    const QStringList missingDE = MissingStartupTexts(s, "DE");
    EXPECT_TRUE(missingDE.isEmpty()) << missingDE.join(u'\n').toStdString();
    SetLanguage(QStringLiteral("EN"));
}

// The texts of the card layout the designer shows, its field placeholders as shown.
QStringList DesignerTexts(const TFormCardDesigner& designer) {
    QStringList texts;
    const std::function<void(TQV_CardObject*)> collect = [&](TQV_CardObject* obj) {
        if (obj->EType() == qvCardText || obj->EType() == qvCardTextField)
            texts << static_cast<TQV_CardTextObject*>(obj)->EDispText();
        for (TQV_CardObject* child : obj->Children()) collect(child);
    };
    if (designer.EditCardLayout() && designer.EditCardLayout()->CardCanvas())
        collect(designer.EditCardLayout()->CardCanvas());
    return texts;
}

// The program started in English and switched to German: the shipped card layouts show their
// guest-field placeholders under the German field names in the card designer.
TEST(ProgramLocale, CardPlaceholdersShowTheFieldNamesOfTheLanguage) {
    TSystemLocale system(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TPlannerSession s;
    ASSERT_EQ(GetLanguage(), QStringLiteral("EN"));
    ASSERT_TRUE(s.Menu({"Options", "Language", "German"}));
    ASSERT_TRUE(s.Menu({"Fenster", "Kartengestaltung"}));
    TFormCardDesigner* designer = CardDesignerWindow(false);
    ASSERT_NE(designer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(designer));
    TPlannerSession::Picture(designer, QStringLiteral("locale_card_designer_de.png"));
    const QString texts = DesignerTexts(*designer).join(u'|');
    EXPECT_TRUE(texts.contains(QStringLiteral("[Vorname]"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("[First name]")) || texts.contains(QStringLiteral("[Surname]")))
        << texts.toStdString();
    FreeCardDesigner();
    SetLanguage(QStringLiteral("EN"));
}

// A date is written and read one way in each language, whatever the system's locale: the guest
// form, the Event data page and the guest list write the birth date and the event's date as the
// reports do, "2/22/1954" in English and "22.02.1954" in German; a date typed key by key in that
// writing is read and stored, and one that is no date is answered with an example in it.
TEST(ProgramLocale, DatesAreWrittenAndTypedAsTheLanguageWritesThem) {
    const struct {
        const char* Language;
        QLocale System;
        const char* Birth;  // the stored birth date as shown
        const char* Event;  // the event's date as shown
        const char* Typed;  // keys of another birth date
        const char* Read;   // that date as shown
        const char* Unreadable; // keys of a text that is no date
        const char* Example;    // of the message about it
        QStringList OpenMenu, GuestsMenu, EventMenu, SaveMenu;
        const char *BirthLabel, *NameLabel, *DateLabel, *VenueLabel, *Edit, *Apply, *EventTab;
    } cases[] = {
        {"EN", QLocale(QLocale::German, QLocale::Germany), "2/22/1954", "6/20/2027", "3/1/55", "3/1/1955", "31/31/27", "6/20/2027",
         {"File", "Open Event..."}, {"View", "Guests"}, {"View", "Event"}, {"File", "Save Event"}, "Birth date", "First name", "Date", "Venue", "Edit", "Apply", "Event"},
        {"DE", QLocale(QLocale::English, QLocale::UnitedStates), "22.02.1954", "20.06.2027", "1.3.55", "01.03.1955", "31.31.27", "20.06.2027",
         {"Datei", "Veranstaltung öffnen..."}, {"Ansicht", "Gäste"}, {"Ansicht", "Veranstaltung"}, {"Datei", "Veranstaltung speichern"}, "Geburtsdatum", "Vorname", "Datum",
         "Veranstaltungsort", "Bearbeiten", "Übernehmen", "Veranstaltung"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language);
        const TSystemLocale system(c.System);
        QTemporaryDir user;
        const QString file = user.filePath(QStringLiteral("gala.qve"));
        {
            TQV_Event event;
            event.SetField(QStringLiteral("EVT_DATE"), QStringLiteral("2027-06-20"));
            TQV_Guest* guest = event.AddNewGuest();
            guest->GetEDataset()->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Käthe"));
            guest->GetEDataset()->SetField(QStringLiteral("SURNAME"), QStringLiteral("Bäcker"));
            guest->GetEDataset()->SetField(QStringLiteral("BTHDAT"), QStringLiteral("1954-02-22"));
            guest->UpdateGuestName();
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(event, file, error)) << error.toStdString();
        }
        // The guest list shows the birth date beside the name.
        test::WriteFile(user.filePath(QStringLiteral("config/qvuser.ini")),
                        "[Settings]\r\nLANGUAGE=" + QByteArray(c.Language) + "\r\n[GuestTree Config]\r\nColumnFields=NAME:1,BTHDAT:1\r\n");
        TPlannerSession s(user.path());
        ASSERT_EQ(GetLanguage(), QLatin1String(c.Language));
        SetDataServices(&s.Form());
        s.OnFileDialog(file);
        ASSERT_TRUE(s.Menu(c.OpenMenu));

        ASSERT_TRUE(s.Menu(c.GuestsMenu));
        QTreeView* tree = s.Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        ASSERT_TRUE(TPlannerSession::ClickFirstLeaf(tree, true));
        const QModelIndex row = tree->currentIndex();
        EXPECT_EQ(row.siblingAtColumn(1).data().toString(), QLatin1String(c.Birth)) << "the guest list";
        TGuestForm1* form = s.Form().GuestWindows()->GuestForm();
        ASSERT_TRUE(form && form->isVisible());
        if (!form->FormEnabled()) TPlannerSession::Click(form, QString::fromUtf8(c.Edit));
        ASSERT_TRUE(form->FormEnabled());
        // Keys typed over a date, which is then left by a click into another field (Tab goes from
        // part to part of a date).
        const auto typeOver = [](QDateEdit* date, const char* keys, QWidget* next) {
            QLineEdit* text = date->findChild<QLineEdit*>();
            ASSERT_NE(text, nullptr);
            date->window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(date->window()));
            QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(6, text->height() / 2));
            ASSERT_TRUE(date->hasFocus());
            QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
            TPlannerSession::KeyClicks(date, QLatin1String(keys));
            if (next) QTest::mouseClick(next, Qt::LeftButton);
            TPlannerSession::Settle();
        };
        auto* birth = TPlannerSession::FieldByLabel<QDateEdit>(form, QString::fromUtf8(c.BirthLabel));
        ASSERT_NE(birth, nullptr);
        EXPECT_EQ(birth->text(), QLatin1String(c.Birth)) << "the guest form";
        QWidget* name = TPlannerSession::FieldByLabel(form, QString::fromUtf8(c.NameLabel));
        ASSERT_NE(name, nullptr);
        ASSERT_NO_FATAL_FAILURE(typeOver(birth, c.Typed, name));
        EXPECT_EQ(birth->text(), QLatin1String(c.Read));
        TPlannerSession::Picture(form, QStringLiteral("guest_form_dates_%1.png").arg(QLatin1String(c.Language)));
        TPlannerSession::Click(form, QString::fromUtf8(c.Apply));

        // The event's date, and a text that is no date: the message shows a date as it is typed.
        ASSERT_TRUE(s.Menu(c.EventMenu));
        QWidget* page = s.Form().PageControl()->currentWidget();
        for (QTabBar* bar : page->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && bar->tabText(t).remove(u'&') == QString::fromUtf8(c.EventTab))
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
        TPlannerSession::Settle();
        auto* date = TPlannerSession::FieldByLabel<QDateEdit>(page, QString::fromUtf8(c.DateLabel));
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->text(), QLatin1String(c.Event)) << "the Event data page";
        ASSERT_NO_FATAL_FAILURE(typeOver(date, c.Unreadable, nullptr));
        QString message;
        s.OnMessage(QStringLiteral("OK"), &message);
        TPlannerSession::Click(page, QString::fromUtf8(c.Apply));
        ASSERT_TRUE(s.AllDialogsAnswered());
        EXPECT_TRUE(message.contains(QLatin1String(c.Example))) << message.toStdString();
        QWidget* venue = TPlannerSession::FieldByLabel(page, QString::fromUtf8(c.VenueLabel));
        ASSERT_NE(venue, nullptr);
        ASSERT_NO_FATAL_FAILURE(typeOver(date, c.Event, venue));
        EXPECT_EQ(date->text(), QLatin1String(c.Event));
        EXPECT_FALSE(TPlannerSession::Button(page, QString::fromUtf8(c.Apply))->isEnabled()) << "the date typed again is a change";

        ASSERT_TRUE(s.Menu(c.SaveMenu));
        const auto saved = TPlannerSession::XmlElements(file, QStringLiteral("BTHDAT"));
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(saved.front().value(QStringLiteral("#text")), QStringLiteral("1955-03-01"));
        EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
