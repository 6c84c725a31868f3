// On a server event, a field the server's metadata lacks is never dropped without a word,
// whichever way it comes in: guests imported from a file or from the clipboard, rows of the
// database explorer dropped onto the guest list, a role's description applied in the Role
// Manager. Each such field is said once, the event keeps its "*" though the server confirmed
// everything it stores, and File > Exit asks to keep them in a local copy. Fields the server
// keeps are not said. In both of the program's languages.

#include "club_source.h"
#include "held_changes.h"
#include "library_drag.h"

#include "exchange/ui/db_explorer.h"
#include "plan/drag_objects.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Caption;
using test::MenuCaption;
using test::TPlannerSession;

// The words of the steps beyond those of held changes, in the program's two languages.
struct TComingWords {
    QString Separator, Semicolon, Headings, ImportGuests;
    // The headings of the lists imported: a text file with a country, the clipboard with a phone.
    QString FileHeadings, ClipboardHeadings;
    QString Description;
    QStringList Guests;
    // What is said ("%1": the guest), and what File > Exit asks.
    QString NotStoredCountry, NotStoredPhone, NotStoredDescription, KeepImported, KeepDropped, KeepDescription;
};

const TComingWords& ComingWords(const QString& code) {
    static const TComingWords en{
        QStringLiteral("Separator"),
        QStringLiteral("Semicolon ( ; )"),
        QStringLiteral("The first line holds column headings"),
        QStringLiteral("Import guests"),
        QStringLiteral("First name;Surname;City;Country"),
        QStringLiteral("First name;Surname;Phone"),
        QStringLiteral("Description"),
        {"View", "Guests"},
        QStringLiteral("%1: the server does not store Country."),
        QStringLiteral("Gerd Falk: the server does not store Phone."),
        QStringLiteral("Sommeliers: the server does not store Description."),
        QStringLiteral("The server does not store these changes (4):\n- Emil Kurz: Country\n- Frida Lang: Country\n"
                       "- Gerd Falk: Phone\n- Hanna Falk: Phone\n\nYes keeps them in a local copy"),
        QStringLiteral("The server does not store these changes (2):\n- Alma Rieck: Country\n- Bruno Seidl: Country\n\n"),
        QStringLiteral("The server does not store these changes (1):\n- Sommeliers: Description\n\n")};
    static const TComingWords de{
        QStringLiteral("Trennzeichen"),
        QStringLiteral("Semikolon ( ; )"),
        QStringLiteral("Die erste Zeile enthält Spaltenüberschriften"),
        QStringLiteral("Gäste importieren"),
        QStringLiteral("Vorname;Nachname;Ort;Land"),
        QStringLiteral("Vorname;Nachname;Telefon"),
        QStringLiteral("Beschreibung"),
        {"Ansicht", "Gäste"},
        QStringLiteral("%1: Der Server speichert Land nicht."),
        QStringLiteral("Gerd Falk: Der Server speichert Telefon nicht."),
        QStringLiteral("Sommeliers: Der Server speichert Beschreibung nicht."),
        QStringLiteral("Diese Änderungen speichert der Server nicht (4):\n- Emil Kurz: Land\n- Frida Lang: Land\n"
                       "- Gerd Falk: Telefon\n- Hanna Falk: Telefon\n\nJa behält sie in einer lokalen Kopie"),
        QStringLiteral("Diese Änderungen speichert der Server nicht (2):\n- Alma Rieck: Land\n- Bruno Seidl: Land\n\n"),
        QStringLiteral("Diese Änderungen speichert der Server nicht (1):\n- Sommeliers: Beschreibung\n\n")};
    return code == QLatin1String("DE") ? de : en;
}

class ServerFieldsComingIn : public THeldChangesFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // The loopback server keeps no country or company of a guest and, here, no role's
    // description.
    ServerFieldsComingIn() : THeldChangesFixture({QStringLiteral("--leave-out"), QStringLiteral("Role:Roleinfo")}) {}
    void SetUp() override {
        Start(GetParam());
        K = &ComingWords(QLatin1String(GetParam()));
    }
    void TearDown() override {
        THeldChangesFixture::TearDown();
        SetLanguage(QStringLiteral("EN"));
    }
    QString Picture(const char* name) const { return QStringLiteral("%1_%2.png").arg(QLatin1String(name), QLatin1String(GetParam())); }
    // The text import dialog takes the semicolon list with its headings; its result is
    // confirmed.
    void OnImportDialog() const {
        S->OnDialog(QStringLiteral("FormDataImport"), [this](QWidget* d) {
            auto* sep = TPlannerSession::FieldByLabel<QComboBox>(d, K->Separator);
            ASSERT_NE(sep, nullptr);
            ASSERT_TRUE(TPlannerSession::Choose(sep, K->Semicolon));
            TPlannerSession::Tick(d, K->Headings);
            TPlannerSession::Click(d, K->ImportGuests);
        });
        S->OnMessage(QStringLiteral("OK"));
    }
    bool TitleUnsaved() const { return S->Form().windowTitle().endsWith(u'*'); }
    TQV_Guest* GuestNamed(const QString& first) const {
        for (qint32 i = 0; i < Event()->GuestList()->Count(); ++i)
            if (TQV_Guest* g = Event()->GuestList()->GetGuest(i); g->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")) == first) return g;
        return nullptr;
    }
    // The server's row of the guest of that first name; empty when it has none.
    QJsonObject ServerGuest(const QString& first) const {
        for (const QJsonValue& row : FServer.Dump(QStringLiteral("Guests")))
            if (row[QStringLiteral("FIRSTNAME")].toString() == first) return row.toObject();
        return {};
    }
    // File > Exit, its question answered with Cancel: what it asked. The program stays.
    QString ExitCancelled() const {
        QString asked;
        S->OnMessage(W->Cancel, &asked);
        EXPECT_TRUE(S->Menu(W->Exit));
        EXPECT_TRUE(S->AllDialogsAnswered());
        EXPECT_TRUE(S->Form().isVisible()) << "Cancel ended the program";
        return asked;
    }

    const TComingWords* K = nullptr;
};

// Two guests with a country come in from a text file, two with a phone number from the
// clipboard: the country and the phone are each said once, with the city the server keeps unsaid, and
// the event keeps its "*". The other planner changes Emil's city meanwhile: the poll brings it
// and Emil keeps his country, nothing said again. File > Exit asks, naming each; Yes writes a
// local copy, and the next run opens it with the countries and phone numbers.
TEST_P(ServerFieldsComingIn, AnImportedFieldTheServerLacksIsSaidHeldAndKeptInALocalCopy) {
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    const QString csv = FFiles->filePath(QStringLiteral("guests.csv"));
    test::WriteFile(csv, (K->FileHeadings + QStringLiteral("\r\nEmil;Kurz;Bonn;CH\r\nFrida;Lang;Bonn;CH\r\n")).toUtf8());
    S->OnFileDialog(csv);
    OnImportDialog();
    QString said;
    OnMessagePictured(&said, Picture("server_field_not_stored_file_import"), QStringLiteral("OK"));
    ASSERT_TRUE(S->Menu({MenuCaption("MENU_FILE"), Caption("IMPORTGUESTLIST"), Caption("IMPORTGUESTLIST_FILE")}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    const QString country = K->NotStoredCountry.arg(QStringLiteral("Emil Kurz"));
    EXPECT_EQ(said.left(country.size()), country);
    ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());
    EXPECT_TRUE(TitleUnsaved()) << "the countries the server lacks were called saved";
    EXPECT_EQ(ServerGuest(QStringLiteral("Emil")).value(QStringLiteral("CITY")).toString(), QStringLiteral("Bonn"));
    EXPECT_FALSE(ServerGuest(QStringLiteral("Emil")).contains(QStringLiteral("COUNTRY")));

    // The other planner moves Emil to Köln.
    TQV_Guest* emil = GuestNamed(QStringLiteral("Emil"));
    ASSERT_NE(emil, nullptr);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(emil->EGUID()), {{QStringLiteral("CITY"), QStringLiteral("Köln")}}), 204);
    ASSERT_NO_FATAL_FAILURE(PollUntil([emil] { return emil->GetFieldValue(QStringLiteral("CITY")) == QStringLiteral("Köln"); },
                                      "the other planner's city does not come"));
    EXPECT_EQ(emil->GetEDataset()->GetField(QStringLiteral("COUNTRY")), QStringLiteral("CH")) << "the poll took Emil's country";
    EXPECT_TRUE(TitleUnsaved());

    QGuiApplication::clipboard()->setText(K->ClipboardHeadings + QStringLiteral("\r\nGerd;Falk;0228 123\r\nHanna;Falk;0228 456\r\n"));
    OnImportDialog();
    said.clear();
    OnMessagePictured(&said, Picture("server_field_not_stored_clipboard_import"), QStringLiteral("OK"));
    ASSERT_TRUE(S->Menu({MenuCaption("MENU_FILE"), Caption("IMPORTGUESTLIST"), Caption("IMPORTGUESTLIST_CLIP")}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_EQ(said.left(K->NotStoredPhone.size()), K->NotStoredPhone);
    ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());
    EXPECT_TRUE(TitleUnsaved());
    EXPECT_EQ(ServerGuest(QStringLiteral("Gerd")).value(QStringLiteral("SURNAME")).toString(), QStringLiteral("Falk"));
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();

    const QString copy = FFiles->filePath(QStringLiteral("gala copy.qve"));
    QString asked;
    OnMessagePictured(&asked, Picture("server_imported_fields_keep_copy"), W->Yes);
    S->OnFileDialog(copy);
    EXPECT_TRUE(S->Menu(W->Exit));
    EXPECT_TRUE(asked.startsWith(K->KeepImported)) << asked.toStdString();
    EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
    S.reset();

    S = std::make_unique<TPlannerSession>(FUser->path(), QSize(1280, 860), FProgram->Path());
    S->OnFileDialog(copy);
    ASSERT_TRUE(S->Menu(W->Open));
    const struct {
        const char* first;
        const char* field;
        QString value;
    } kept[] = {{"Emil", "COUNTRY", QStringLiteral("CH")},
                {"Frida", "COUNTRY", QStringLiteral("CH")},
                {"Gerd", "PHONE", QStringLiteral("0228 123")},
                {"Hanna", "PHONE", QStringLiteral("0228 456")}};
    for (const auto& k : kept) {
        TQV_Guest* guest = GuestNamed(QLatin1String(k.first));
        ASSERT_NE(guest, nullptr) << k.first;
        EXPECT_EQ(guest->GetEDataset()->GetField(QLatin1String(k.field)), k.value) << k.first;
    }
    EXPECT_EQ(GuestNamed(QStringLiteral("Emil"))->GetEDataset()->GetField(QStringLiteral("CITY")), QStringLiteral("Köln"));
}

// The club's table of people, with their towns and countries, as a source of the database
// explorer (Window > External Data).
void WriteClubSourceWithCountries(const QString& userDir) {
    test::WriteClubSource(userDir,
                          "create table People (Vorname text, Nachname text, Ort text, Land text);"
                          "insert into People values ('Alma', 'Rieck', 'Bonn', 'CH'), ('Bruno', 'Seidl', 'Kiel', 'CH');",
                          QStringLiteral("FIRSTNAME=Vorname,SURNAME=Nachname,CITY=Ort,COUNTRY=Land"));
}

// The club's people, chosen in the database explorer, dropped onto the guest list: the country
// is said once, the city the server keeps is not, the event keeps its "*", and File > Exit asks
// about both countries.
TEST_P(ServerFieldsComingIn, RowsOfTheDatabaseExplorerDroppedWithAFieldTheServerLacksAreSaidAndAskedAbout) {
    ASSERT_NO_FATAL_FAILURE(WriteClubSourceWithCountries(FUser->path()));
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_TRUE(S->Menu(K->Guests));
    TFormDBExplorer* explorer = test::ShowClubTable(*S);
    ASSERT_NE(explorer, nullptr);
    QTreeWidget* rows = explorer->Frame()->GuestListTreeView;
    ASSERT_TRUE(QTest::qWaitFor([rows] { return rows->topLevelItemCount() == 2; }, 5000)) << "the explorer shows no people of the club";
    rows->selectAll();
    std::vector<std::unique_ptr<TGenericDataSet>> entries = explorer->Frame()->SelectedEntries();
    ASSERT_EQ(entries.size(), 2u);
    TDBEntryDragObject drag(QList<QImage>{});
    for (auto& entry : entries) drag.AddDBEntry(std::move(entry));
    QTreeView* list = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
    QString said;
    OnMessagePictured(&said, Picture("server_field_not_stored_drop"), QStringLiteral("OK"));
    EXPECT_TRUE(test::DropOn(list->viewport(), drag, list->viewport()->rect().bottomLeft() + QPoint(10, -10), Qt::CopyAction));
    ASSERT_TRUE(S->AllDialogsAnswered());
    const QString country = K->NotStoredCountry.arg(QStringLiteral("Alma Rieck"));
    EXPECT_EQ(said.left(country.size()), country);
    ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());
    EXPECT_EQ(ServerGuest(QStringLiteral("Bruno")).value(QStringLiteral("CITY")).toString(), QStringLiteral("Kiel"));
    EXPECT_TRUE(TitleUnsaved()) << "the countries the server lacks were called saved";
    const QString asked = ExitCancelled();
    EXPECT_TRUE(asked.startsWith(K->KeepDropped)) << asked.toStdString();
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// A role's description, which this server does not keep, typed in the Role Manager and applied:
// said, the event keeps its "*", and File > Exit asks about it.
TEST_P(ServerFieldsComingIn, ARolesDescriptionTheServerLacksIsSaidAtApplyInTheRoleManager) {
    SeedSommeliers();
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_TRUE(S->Menu({MenuCaption("MENU_SEATING"), Caption("WINDOW_ROLEMANAGER")}));
    TFormRoleManager* manager = TFormRoleManager::Instance(false);
    ASSERT_TRUE(manager && manager->isVisible());
    const QPoint at = test::ClickRole(manager, QStringLiteral("Sommeliers"));
    ASSERT_TRUE(S->ContextMenu(manager->RoleTreeFrame()->RoleListTreeView()->viewport(), at, {Caption("EDIT_ROLE")}));
    QWidget* description = TPlannerSession::FieldByLabel(manager, K->Description);
    ASSERT_NE(description, nullptr);
    if (auto* inner = description->findChild<QPlainTextEdit*>()) description = inner;
    TPlannerSession::Type(description, QStringLiteral("Pour the wine"));
    QString said;
    OnMessagePictured(&said, Picture("server_field_not_stored_role"), QStringLiteral("OK"));
    TPlannerSession::Click(manager, W->Apply);
    TPlannerSession::Settle();
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_EQ(said.left(K->NotStoredDescription.size()), K->NotStoredDescription);
    ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());
    EXPECT_TRUE(TitleUnsaved()) << "the description the server lacks was called saved";
    manager->close();
    const QString asked = ExitCancelled();
    EXPECT_TRUE(asked.startsWith(K->KeepDescription)) << asked.toStdString();
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ServerFieldsComingIn, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
