// The program's language decides how numbers are written, whatever the system's locale; a fresh
// start finds every text of its windows in the language files.

#include "common/planner_session.h"
#include "cards/card_config.h"
#include "cards/card_objects.h"
#include "cards/ui/card_designer.h"
#include "controls/themed_dialogs.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "plan/guest.h"
#include "eventdata/room_list.h"
#include "foundation/ini_file.h"
#include "views/room_pane.h"
#include "views/seated_room.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRegularExpression>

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

} // namespace
} // namespace qv
