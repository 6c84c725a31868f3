// File > Import Guests > From the Clipboard and From a File: the text or workbook read, the
// text import dialog, and the guests it brings in; files that cannot be read change nothing.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "exchange/ui/data_import_dialog.h"
#include "foundation/localization.h"
#include "plan/guest.h"
#include "program_folders.h"
#include "shell/menu_path.h"
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <zip.h>

using namespace qv;
using namespace qv::test;

namespace {

class TextImportCommands : public ProgramFolders {};

class ImportFileForm : public TQVMainForm {
public:
    QString Chosen;
    QString Filter;
    QString ChooseImportFile(const QString& filter) override {
        Filter = filter;
        return Chosen;
    }
};

// Confirms the guest import of the text import dialog once it shows; counts the dialogs.
void ConfirmNextImportDialog(int& shown) {
    WhenModal<TFormDataImport>([&shown](TFormDataImport& dialog) {
        ++shown;
        TFormField* ok = dialog.Frame()->GetField(QStringLiteral("CLOSE_OK"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(qobject_cast<QPushButton*>(ok->GetWinControl()), Qt::LeftButton);
    });
}

const QStringList kFromFile = {QStringLiteral("File"), QStringLiteral("Import Guests"),
                               QStringLiteral("From a File (CSV, Excel)")};
// The German menu path of the file import.
const QStringList kFromFileDE = {QStringLiteral("Datei"), QString::fromUtf8("Gäste importieren"),
                                 QStringLiteral("Aus einer Datei (CSV, Excel)")};

// The import window shown, and switched to German through its language menu as a planner
// does (the menu is German already when an earlier window left the program so).
void ShowInGerman(ImportFileForm& form) {
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    if (MenuPathEnabled(form.menuBar(), {"Optionen", "Sprache", "Deutsch"}))
        ASSERT_TRUE(ChooseMenuPath(form.menuBar(), {"Optionen", "Sprache", "Deutsch"}));
    else
        ASSERT_TRUE(ChooseMenuPath(form.menuBar(), {"Options", "Language", "German"}));
    ASSERT_EQ(GetLanguage(), QStringLiteral("DE"));
}
const QStringList kFromClipboard = {QStringLiteral("File"), QStringLiteral("Import Guests"),
                                    QStringLiteral("From the Clipboard")};

void WriteWorkbook(const QString& path) {
    const std::pair<const char*, std::string> parts[] = {
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="r"><sheets><sheet name="Leer" r:id="rId1"/><sheet name="Gäste" r:id="rId2"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Target="worksheets/sheet2.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"},
        {"xl/worksheets/sheet2.xml",
         R"(<worksheet><sheetData><row r="1"><c t="inlineStr"><is><t>First name</t></is></c>)"
         R"(<c t="inlineStr"><is><t>Surname</t></is></c></row>)"
         R"(<row r="2"><c t="inlineStr"><is><t>Berg, Anna</t></is></c><c t="inlineStr"><is><t>Lind</t></is></c></row>)"
         R"(<row r="4"><c t="inlineStr"><is><t>Ben</t></is></c><c t="inlineStr"><is><t>Kruse</t></is></c></row>)"
         R"(</sheetData></worksheet>)"},
    };
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : parts) {
        zip_source_t* src = zip_source_buffer(zip, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(zip, name, src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

TEST_F(TextImportCommands, AFileOrWorkbookComesInThroughTheDialogWithQuotedLineBreaksKept) {
    SetLanguage(QStringLiteral("EN"));
    QTemporaryDir dir;
    ImportFileForm form;
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(MenuPathEnabled(form.menuBar(), kFromFile));
    TGenericDataSet* settings = form.Hub()->ImportData();
    settings->SetField(QStringLiteral("IMP_FIELDSEP"), QStringLiteral(";"));
    settings->SetField(QStringLiteral("IMP_IGNOREFIRST"), QStringLiteral("1"));
    TScriptedPrompts prompts;

    form.Chosen = dir.filePath(QStringLiteral("guests.csv"));
    WriteFile(form.Chosen, "First name;Surname;City\r\nAnna;Berg;\"K\xC3\xB6ln\r\nS\xC3\xBC" "d\"\r\nBen;Kruse;Bonn\r\n");
    int dialogs = 0;
    ConfirmNextImportDialog(dialogs);
    ASSERT_TRUE(ChooseMenuPath(form.menuBar(), kFromFile));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(form.Filter.contains(QLatin1String("*.xlsx")));
    TGuestList* guests = form.Hub()->EventData()->GuestList();
    ASSERT_EQ(guests->Count(), 2);
    EXPECT_EQ(guests->GetGuest(0)->GetFieldValue(QStringLiteral("SURNAME")), QStringLiteral("Berg"));
    EXPECT_EQ(guests->GetGuest(0)->GetFieldValue(QStringLiteral("CITY")), QString::fromUtf8("Köln\r\nSüd"));
    EXPECT_EQ(settings->GetField(QStringLiteral("IMP_COLMAPPING")), QStringLiteral("FIRSTNAME,SURNAME,CITY"));

    // The first sheet with rows; empty rows are left out and a comma inside a cell stays in it.
    form.Chosen = dir.filePath(QStringLiteral("guests.xlsx"));
    settings->SetField(QStringLiteral("IMP_FIELDSEP"), QStringLiteral(","));
    settings->SetField(QStringLiteral("IMP_COLMAPPING"), QString());
    WriteWorkbook(form.Chosen);
    ConfirmNextImportDialog(dialogs);
    form.WindowServices()->UpdateActions();
    ASSERT_TRUE(ChooseMenuPath(form.menuBar(), kFromFile));
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(guests->Count(), 4);
    EXPECT_EQ(guests->GetGuest(2)->GetFieldValue(QStringLiteral("FIRSTNAME")), QStringLiteral("Berg, Anna"));
    EXPECT_EQ(guests->GetGuest(3)->GetFieldValue(QStringLiteral("SURNAME")), QStringLiteral("Kruse"));

    // Files that cannot be read are refused naming the reason; no dialog, no guest.
    const QByteArray bad[] = {QByteArray("Anna;\"Berg\r\n"), QByteArray("Anna\0Berg\r\n", 11)};
    for (const QByteArray& bytes : bad) {
        form.Chosen = dir.filePath(QStringLiteral("bad.csv"));
        WriteFile(form.Chosen, bytes);
        prompts.Asked.clear();
        form.WindowServices()->UpdateActions();
        ASSERT_TRUE(ChooseMenuPath(form.menuBar(), kFromFile));
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("IMPORT_FILE_FAILED"));
    }
    form.Chosen = dir.filePath(QStringLiteral("broken.xlsx"));
    WriteFile(form.Chosen, "PK not really");
    prompts.Asked.clear();
    form.WindowServices()->UpdateActions();
    ASSERT_TRUE(ChooseMenuPath(form.menuBar(), kFromFile));
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("IMPORT_FILE_FAILED"));
    // A file without rows says so, naming the file.
    for (const char* empty : {"", "\xEF\xBB\xBF", "\r\n \r\n"}) {
        form.Chosen = dir.filePath(QStringLiteral("empty.csv"));
        WriteFile(form.Chosen, empty);
        prompts.Asked.clear();
        form.WindowServices()->UpdateActions();
        ASSERT_TRUE(ChooseMenuPath(form.menuBar(), kFromFile));
        ASSERT_EQ(prompts.Asked.size(), 1) << empty;
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("IMPORT_FILE_EMPTY"));
        EXPECT_EQ(prompts.Asked.at(0).args, QVariantList{QStringLiteral("empty.csv")});
    }
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(guests->Count(), 4);
}

// A desktop mail program's contacts export: its headings map the address columns, the planner
// is told of the company columns that no field takes, and the guests arrive with e-mail and city.
TEST_F(TextImportCommands, AContactsExportArrivesWithItsAddressesAndNamesWhatIsLeftOut) {
    SetLanguage(QStringLiteral("EN"));
    ImportFileForm form;
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TGenericDataSet* settings = form.Hub()->ImportData();
    settings->SetField(QStringLiteral("IMP_FIELDSEP"), QStringLiteral(","));
    settings->SetField(QStringLiteral("IMP_IGNOREFIRST"), QStringLiteral("1"));
    settings->SetField(QStringLiteral("IMP_COLMAPPING"), QString());
    TScriptedPrompts prompts;
    prompts.Answers = {mrYes};
    form.Chosen = SourceDir() + QStringLiteral("/tests/data/import/contacts_desktop_de.csv");
    int dialogs = 0;
    ConfirmNextImportDialog(dialogs);
    ASSERT_TRUE(ChooseMenuPath(form.menuBar(), kFromFile));
    EXPECT_EQ(dialogs, 1);
    // The question before the import, then the import's result.
    ASSERT_EQ(prompts.Asked.size(), 2);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("IMPORT_UNMAPPED_COLUMNS"));
    EXPECT_EQ(prompts.Asked.at(0).args, QVariantList{QString::fromUtf8("“Firma”, “Position”")});
    TGuestList* guests = form.Hub()->EventData()->GuestList();
    ASSERT_EQ(guests->Count(), 2);
    const auto* zoe = guests->GetGuest(1);
    EXPECT_EQ(zoe->GetFieldValue(QStringLiteral("SURNAME")), QString::fromUtf8("Öztürk"));
    EXPECT_EQ(zoe->GetFieldValue(QStringLiteral("EMAIL")), QStringLiteral("zoe@example.org"));
    EXPECT_EQ(zoe->GetFieldValue(QStringLiteral("CITY")), QStringLiteral("Bonn"));
    EXPECT_EQ(guests->GetGuest(0)->GetFieldValue(QStringLiteral("PHONE")), QStringLiteral("+49 170 1234567"));
}

// Two lists of one event, as planners receive them, with the program in German: the first in
// semicolons with a byte-order mark and German headings, the second tab-separated without one,
// its English headings in another order. Every field of every guest arrives where it belongs,
// on a fresh computer and again after a restart with the settings the first round left.
TEST_F(TextImportCommands, TwoListsOfOtherShapesArriveWholeInGerman) {
    SetLanguage(QStringLiteral("EN"));
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("gaeste.csv"));
    WriteFile(first, "\xEF\xBB\xBF" "Vorname;Nachname;Stra\xC3\x9F" "e;PLZ;Ort;E-Mail;Men\xC3\xBC;Geschlecht\r\n"
                     "Anna;Berg;Ringstra\xC3\x9F" "e 5;50667;K\xC3\xB6ln;anna@example.org;vegetarisch;Frau\r\n"
                     "Jan;Lind;Hauptweg 2;53111;Bonn;jan@example.org;Kindermen\xC3\xBC;Herr\r\n");
    const QString second = dir.filePath(QStringLiteral("guests.txt"));
    WriteFile(second, "Surname\tFirst name\tCity\tE-mail\tMenu\tStreet\tGender\n"
                      "\xC3\x96zt\xC3\xBCrk\tZoe\tUlm\tzoe@example.org\tVegan\tAm Hof 1\tfemale\n"
                      "Kruse\tBen\tBerlin\tben@example.org\tchild\tGasse 2\tmale\n");
    const QStringList fields{"FIRSTNAME", "SURNAME", "STREET", "ZIPCODE", "CITY", "EMAIL", "MENUE", "GENDER"};
    const QList<QStringList> expected{
        {"Anna", "Berg", QString::fromUtf8("Ringstraße 5"), "50667", QString::fromUtf8("Köln"), "anna@example.org",
         "Vegetarian", "FEMALE"},
        {"Jan", "Lind", "Hauptweg 2", "53111", "Bonn", "jan@example.org", "Children", "MALE"},
        {"Zoe", QString::fromUtf8("Öztürk"), "Am Hof 1", "", "Ulm", "zoe@example.org", "Vegan", "FEMALE"},
        {"Ben", "Kruse", "Gasse 2", "", "Berlin", "ben@example.org", "Children", "MALE"},
    };
    const QStringList& fromFile = kFromFileDE;
    for (const char* round : {"fresh", "after a restart"}) {
        ImportFileForm form;
        // The planner speaks German: the program is switched through its language menu.
        ASSERT_NO_FATAL_FAILURE(ShowInGerman(form));
        TScriptedPrompts prompts;
        // Should a column be left out, the import goes on, and the fields tell.
        prompts.Answers = {mrYes, mrYes, mrYes, mrYes};
        int dialogs = 0;
        for (const QString& file : {first, second}) {
            form.Chosen = file;
            ConfirmNextImportDialog(dialogs);
            form.WindowServices()->UpdateActions();
            ASSERT_TRUE(ChooseMenuPath(form.menuBar(), fromFile)) << round;
        }
        EXPECT_EQ(dialogs, 2) << round;
        TGuestList* guests = form.Hub()->EventData()->GuestList();
        ASSERT_EQ(guests->Count(), expected.size()) << round;
        for (int g = 0; g < guests->Count(); ++g)
            for (int f = 0; f < fields.size(); ++f)
                EXPECT_EQ(guests->GetGuest(g)->GetFieldValue(fields.at(f)), expected.at(g).at(f))
                    << round << ": guest " << g << ", " << fields.at(f).toStdString();
        // Every column named a field: nothing was asked.
        for (const auto& asked : prompts.Asked)
            EXPECT_NE(asked.key, QStringLiteral("IMPORT_UNMAPPED_COLUMNS")) << round;
    }
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(TextImportCommands, TheClipboardCommandWaitsForTextAndMayImportGroups) {
    SetLanguage(QStringLiteral("EN"));
    TQVMainForm form;
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QGuiApplication::clipboard()->clear();
    form.WindowServices()->UpdateActions();
    EXPECT_FALSE(MenuPathEnabled(form.menuBar(), kFromClipboard));
    // Text copied elsewhere enables the entry at once, with no click in the program between.
    QAction* entry = FindMenuEntry(form.menuBar()->actions(), kFromClipboard.at(0));
    for (int i = 1; entry != nullptr && i < kFromClipboard.size(); ++i)
        entry = entry->menu() != nullptr ? FindMenuEntry(entry->menu()->actions(), kFromClipboard.at(i)) : nullptr;
    ASSERT_NE(entry, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("Group name;# Males in Group\nChor;2\n"));
    EXPECT_TRUE(QTest::qWaitFor([entry] { return entry->isEnabled(); }, 2000));
    EXPECT_TRUE(MenuPathEnabled(form.menuBar(), kFromClipboard));

    TGenericDataSet* settings = form.Hub()->ImportData();
    // Counting columns are chosen by hand, for these headings; the heading of a field maps its
    // column.
    settings->SetField(QStringLiteral("IMP_GROUPCOLMAPPING"), QStringLiteral(",NUM_OF_GROUPMALES"));
    settings->SetField(QStringLiteral("IMP_GROUPCOLHEADINGS"), QStringLiteral("\"Group name\",\"# Males in Group\""));
    TScriptedPrompts prompts;
    bool shown = false;
    WhenModal<TFormDataImport>([&shown](TFormDataImport& dialog) {
        shown = true;
        TFormField* ok = dialog.Frame()->GetField(QStringLiteral("CLOSE_OK_GROUP"));
        ASSERT_NE(ok, nullptr);
        // The groups page, chosen by its tab.
        QTabBar* tabs = dialog.Frame()->findChild<QTabWidget*>()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTest::mouseClick(qobject_cast<QPushButton*>(ok->GetWinControl()), Qt::LeftButton);
    });
    ASSERT_TRUE(ChooseMenuPath(form.menuBar(), kFromClipboard));
    EXPECT_TRUE(shown);
    EXPECT_EQ(settings->GetField(QStringLiteral("IMP_GROUPCOLMAPPING")), QStringLiteral("GROUPNAME,NUM_OF_GROUPMALES"));
    EXPECT_EQ(form.Hub()->EventData()->GuestList()->Count(), 2);

    // A quote never closed: refused, nothing imported.
    QGuiApplication::clipboard()->setText(QStringLiteral("Anna;\"Berg\n"));
    prompts.Asked.clear();
    form.WindowServices()->UpdateActions();
    ASSERT_TRUE(ChooseMenuPath(form.menuBar(), kFromClipboard));
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("IMPORT_CLIPBOARD_FAILED"));
    EXPECT_EQ(form.Hub()->EventData()->GuestList()->Count(), 2);
}

// A file the German program cannot read: the message says so in German, reasons included.
TEST_F(TextImportCommands, AFileThatCannotBeReadIsToldInGerman) {
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("fehlt.csv"));
    const QStringList& fromFile = kFromFileDE;
    ImportFileForm form;
    ASSERT_NO_FATAL_FAILURE(ShowInGerman(form));
    TScriptedPrompts prompts;
    prompts.Answers = {mrOk};
    form.Chosen = gone;
    form.WindowServices()->UpdateActions();
    ASSERT_TRUE(ChooseMenuPath(form.menuBar(), fromFile));
    ASSERT_FALSE(prompts.Asked.isEmpty());
    const QString text = prompts.Asked.last().text;
    EXPECT_TRUE(text.contains(QStringLiteral("kann nicht gelesen werden: die Datei existiert nicht"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Cannot read"))) << text.toStdString();
    EXPECT_EQ(form.Hub()->EventData()->GuestList()->Count(), 0);
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
