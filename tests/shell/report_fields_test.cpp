// Reports as a planner makes and reads them through the window: the guest fields print as they
// read, not as they are stored (yes-or-no fields as "x", genders, menus and drinks in the
// program's language, dates in the user's format with the year in full, roles by name), in
// English and in German; headings wrap between their words; the group is printed and chosen by
// its name, and the lists and the export show it by its name; the column list's context menu
// edits a column's heading, which the report then prints; the settings dialog opens on its first
// page every time; the options of one kind of report are open only for that kind. A guest's
// ticket information is typed in the guest editor and shown by the ticket window.

#include "common/planner_session.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "eventdata/room_list.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/seat_tree_frame.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "guestviews/tree_model.h"
#include "controls/small_controls.h"
#include "dynforms/condition_grid.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "dynforms/form_field_lists.h"
#include "shell/ticketing_mode.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "reports/report_list.h"
#include "views/seated_room.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// The field values of the guests the reports are read for.
struct TGuestValues {
    int Index;
    const char* Surname;
    const char* Group;
    QList<QPair<const char*, const char*>> Fields;
};

class ReportFields : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        S = std::make_unique<TPlannerSession>();
        const QString file = Dir.filePath(QStringLiteral("wedding.qve"));
        {
            // One table of ten guests: three of the Hartmann family, one colleague.
            test::TSeatedRoom seated(1, 1);
            TQV_Event& event = seated.Event;
            TQV_GuestGroup* family = event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&event));
            family->SetGroupName(QStringLiteral("Familie Hartmann"));
            TQV_GuestGroup* colleagues = event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&event));
            colleagues->SetGroupName(QStringLiteral("Kollegen"));
            const TGuestValues guests[] = {
                {0, "Hartmann", "Familie Hartmann",
                 {{"GENDER", "FEMALE"}, {"MENUE", "Children"}, {"DRINK", "Non-alcoholic"}, {"INVITED", "1"},
                  {"CONFIRMED", "1"}, {"BTHDAT", "1990-05-17"}}},
                {1, "Hartmann", "Familie Hartmann",
                 {{"GENDER", "MALE"}, {"MENUE", "Vegetarian"}, {"INVITED", "1"}, {"CONFIRMED", "0"}}},
                {2, "Hartmann", "Familie Hartmann", {{"GENDER", "NONBINARY"}}},
                {3, "Keller", "Kollegen", {{"GENDER", "NEUTRAL"}, {"BTHDAT", "1927-02-03"}}},
            };
            for (const TGuestValues& values : guests) {
                TQV_Guest* guest = event.GuestList()->GetGuest(values.Index);
                guest->FGuestData->SetField(QStringLiteral("SURNAME"), QString::fromLatin1(values.Surname));
                for (const auto& [field, value] : values.Fields)
                    guest->FGuestData->SetField(QString::fromLatin1(field), QString::fromLatin1(value));
                guest->SetGroup(QString::fromLatin1(values.Group) == family->GroupName() ? family : colleagues);
            }
            // Emma, in no group, has not said.
            event.GuestList()->GetGuest(4)->FGuestData->SetField(QStringLiteral("GENDER"), QStringLiteral("NOTDEF"));
            // Anna has a role of the event's own.
            TQV_Role* role = seated.Services.Roles.AddNewRole();
            role->SetDisplayName(QStringLiteral("Trauzeugin"));
            event.GuestList()->GetGuest(0)->SetERole(role->RoleId());
            event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(event, file, error)) << error.toStdString();
        }
        // The room's stand-in services are gone with it: the program's are the ones again.
        SetDataServices(&S->Form());
        S->OnFileDialog(file);
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
        ASSERT_EQ(Event()->GuestList()->Count(), 10);
    }
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }

    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }

    // A report file of a guest list with these columns (and headings), added through
    // Reports > Import Report...
    void ImportGuestList(const QString& name, const QString& columns, const QString& headings = QString()) {
        const QString file = Dir.filePath(name + QStringLiteral(".qvx"));
        {
            TQV_Report report(QUuid::createUuid(), QString(), name);
            report.FReportData->SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_GUESTS"));
            report.FReportData->SetField(QStringLiteral("RPT_GUESTLIST_COLS"), columns);
            report.FReportData->SetField(QStringLiteral("RPT_GUESTLIST_DESCS"), headings);
            report.SaveReport(file);
        }
        S->OnFileDialog(file);
        ASSERT_TRUE(S->Menu({"Reports", "Import Report..."}));
    }
    // The report saved as a PDF through the menu path (Reports > Save as PDF > name); its text
    // in its layout.
    QString PdfText(const QStringList& path, const QString& pdf) {
        S->OnFileDialog(pdf);
        if (!S->Menu(path)) return QString();
        EXPECT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
        const QString text = TPlannerSession::PdfText(pdf);
        test::WriteFile(test::ArtifactDir() + u'/' + QFileInfo(pdf).completeBaseName() + QStringLiteral(".txt"), text.toUtf8());
        return text;
    }
    // The cells of the row that begins with the first name (the words of the line after it).
    static QStringList Row(const QString& text, const QString& first) {
        for (const QString& line : text.split(u'\n')) {
            const QStringList cells = line.trimmed().split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts);
            if (!cells.isEmpty() && cells.first() == first) return cells.mid(1);
        }
        ADD_FAILURE() << "no row of " << first.toStdString() << " in\n" << text.toStdString();
        return {};
    }
    // The first names of the rows of a guest list whose columns begin with the first name.
    static QStringList FirstNames(const QString& text) {
        static const QStringList all = {"Anna", "Ben", "Clara", "David", "Emma", "Felix", "Greta", "Hugo", "Ida", "Jonas"};
        QStringList out;
        for (const QString& line : text.split(u'\n')) {
            const QString word = line.trimmed().section(u' ', 0, 0);
            if (all.contains(word)) out << word;
        }
        return out;
    }

    // The report settings dialog of Reports > Edit Report > name, answered by handler.
    bool EditReport(const QStringList& path, TPlannerSession::THandler handler) {
        S->OnDialog(QStringLiteral("ReportForm1"), std::move(handler));
        return S->Menu(path);
    }
    static QTabBar* Tabs(QWidget* dialog) {
        for (QTabBar* bar : dialog->findChildren<QTabBar*>())
            if (bar->isVisible()) return bar;
        ADD_FAILURE() << "the window shows no pages";
        return nullptr;
    }
    static int TabIndex(QTabBar* bar, const QString& text) {
        for (int i = 0; bar && i < bar->count(); ++i)
            if (bar->tabText(i).remove(u'&') == text) return i;
        ADD_FAILURE() << "no page " << text.toStdString();
        return -1;
    }
    static void ShowTab(QWidget* dialog, const QString& text) {
        QTabBar* bar = Tabs(dialog);
        const int i = TabIndex(bar, text);
        if (i < 0) return;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        EXPECT_EQ(bar->currentIndex(), i) << "the page " << text.toStdString() << " does not open";
    }

    QTemporaryDir Dir;
    std::unique_ptr<TPlannerSession> S;
};

// The typed fields of a guest list in English and then in German: a yes is "x" and a no is
// empty; every gender the guest form offers, menu and drink are translated; the date is the
// user's, not the stored text; the role is its name. A review picture of the German page.
TEST_F(ReportFields, TypedFieldsPrintAsTheyReadInEitherLanguage) {
    ImportGuestList(QStringLiteral("Choices"), QStringLiteral("FIRSTNAME,GENDER,MENUE,DRINK,INVITED"));
    ImportGuestList(QStringLiteral("Answers"), QStringLiteral("FIRSTNAME,CONFIRMED,BTHDAT,EVENTROLE"));
    if (HasFatalFailure()) return;

    struct TLanguage {
        const char* Code;
        QStringList Save;
        QStringList AnnaChoices, BenChoices, AnnaAnswers;
        // The genders of Clara, David and Emma.
        QStringList Genders;
        // The birth dates of Anna (1990) and David (1927), the year in full.
        const char* AnnaBorn;
        const char* DavidBorn;
    };
    const TLanguage languages[] = {
        {"en", {"Reports", "Save as PDF"}, {"female", "Children menu", "Non-alcoholic", "x"}, {"male", "Vegetarian", "x"}, {"x", "Trauzeugin"},
         {"non-binary", "neutral", "not stated"}, "5/17/1990", "2/3/1927"},
        {"de", {"Berichte", "Als PDF speichern"}, {"weiblich", "Kindermenü", "Alkoholfrei", "x"}, {"männlich", "Vegetarisch", "x"}, {"x", "Trauzeugin"},
         {"nicht-binär", "neutral", "keine Angabe"}, "17.05.1990", "03.02.1927"},
    };
    for (const TLanguage& language : languages) {
        SCOPED_TRACE(language.Code);
        if (QLatin1String(language.Code) == QLatin1String("de")) {
            ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        }
        const QString choices = PdfText(language.Save + QStringList{QStringLiteral("Choices")},
                                        Dir.filePath(QStringLiteral("choices_%1.pdf").arg(QLatin1String(language.Code))));
        EXPECT_EQ(Row(choices, QStringLiteral("Anna")), language.AnnaChoices);
        EXPECT_EQ(Row(choices, QStringLiteral("Ben")), language.BenChoices);
        EXPECT_EQ(Row(choices, QStringLiteral("Clara")), QStringList{language.Genders[0]});
        EXPECT_EQ(Row(choices, QStringLiteral("David")), QStringList{language.Genders[1]});
        EXPECT_EQ(Row(choices, QStringLiteral("Emma")), QStringList{language.Genders[2]});

        const QString pdf = Dir.filePath(QStringLiteral("answers_%1.pdf").arg(QLatin1String(language.Code)));
        const QString answers = PdfText(language.Save + QStringList{QStringLiteral("Answers")}, pdf);
        const QStringList anna = Row(answers, QStringLiteral("Anna"));
        ASSERT_EQ(anna.size(), 3) << anna.join(u'|').toStdString();
        EXPECT_EQ(anna[0], language.AnnaAnswers[0]) << "Confirmed";
        EXPECT_EQ(anna[1], QString::fromLatin1(language.AnnaBorn)) << "the birth date as the user reads dates";
        EXPECT_EQ(Row(answers, QStringLiteral("David")), QStringList{QString::fromLatin1(language.DavidBorn)});
        EXPECT_EQ(anna[2], language.AnnaAnswers[1]) << "Role";
        EXPECT_TRUE(Row(answers, QStringLiteral("Ben")).isEmpty()) << "a no prints nothing";
        if (QLatin1String(language.Code) == QLatin1String("de")) {
            EXPECT_TRUE(QFileInfo::exists(TPlannerSession::RenderPage(choices.isEmpty() ? pdf : Dir.filePath(QStringLiteral("choices_de.pdf")), 1,
                                                                      QStringLiteral("report_fields_typed_de"), 80)));
        }
    }
}

// A German guest list with gender, group and birth date, as a planner prints it (the review
// picture), and one of ten columns, whose narrow headings wrap between their words or end cut
// with an ellipsis, never broken inside a word ("Geburtsdat" above "um").
TEST_F(ReportFields, AGermanGuestListPrintsWholeHeadingWords) {
    ImportGuestList(QStringLiteral("Gäste"), QStringLiteral("FIRSTNAME,SURNAME,GENDER,GROUP_GROUPNAME,BTHDAT"));
    const QStringList columns{"FIRSTNAME", "SURNAME", "GENDER", "BTHDAT", "STREET", "ZIPCODE", "CITY", "PHONE", "EMAIL", "GROUP_GROUPNAME"};
    ImportGuestList(QStringLiteral("Alles"), columns.join(u','));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
    const QString guests = Dir.filePath(QStringLiteral("gaeste_de.pdf"));
    const QString text = PdfText({"Berichte", "Als PDF speichern", "Gäste"}, guests);
    EXPECT_EQ(Row(text, QStringLiteral("Anna")),
              (QStringList{"Hartmann", "weiblich", "Familie Hartmann", "17.05.1990"}));
    EXPECT_EQ(Row(text, QStringLiteral("Vorname")), (QStringList{"Nachname", "Geschlecht", "Gruppenname", "Geburtsdatum"}));
    EXPECT_TRUE(QFileInfo::exists(TPlannerSession::RenderPage(guests, 1, QStringLiteral("report_guest_list_de"), 100)));

    // Every word of the headings, as the program's language names the fields.
    QSet<QString> words;
    for (const QString& field : columns)
        for (const QString& word : LocalizeString(QStringLiteral("DATA_TEXT"), field, QString()).split(u' '))
            words.insert(word);
    const QString all = PdfText({"Berichte", "Als PDF speichern", "Alles"}, Dir.filePath(QStringLiteral("alles_de.pdf")));
    TPlannerSession::RenderPage(Dir.filePath(QStringLiteral("alles_de.pdf")), 1, QStringLiteral("report_all_columns_de"), 100);
    // The heading lines: from the one that begins with the first name's heading to the first
    // guest's row.
    const QStringList lines = all.split(u'\n');
    qsizetype at = 0;
    while (at < lines.size() && !lines[at].trimmed().startsWith(QStringLiteral("Vorname"))) ++at;
    ASSERT_LT(at, lines.size()) << all.toStdString();
    int checked = 0;
    for (; at < lines.size() && !lines[at].trimmed().startsWith(QStringLiteral("Emma")); ++at)
        for (const QString& token : lines[at].split(u' ', Qt::SkipEmptyParts)) {
            ++checked;
            EXPECT_TRUE(words.contains(token) || token.endsWith(QChar(0x2026)))
                << "a heading broken inside a word: " << token.toStdString() << "\n" << all.toStdString();
        }
    EXPECT_GE(checked, columns.size());
}

// The group by its name: the guest fields offered for columns and the fields of the
// conditions name the group's name, not its key; the column prints the name and a condition on
// it selects the group's members.
TEST_F(ReportFields, TheGroupIsPrintedAndChosenByItsName) {
    ImportGuestList(QStringLiteral("Family"), QStringLiteral("FIRSTNAME,GROUP_GROUPNAME"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(EditReport({"Reports", "Edit Report", "Family"}, [](QWidget* d) {
        ShowTab(d, QStringLiteral("Columns"));
        auto* fields = d->findChild<QListWidget*>(QStringLiteral("RPT_AVAILABLE_FIELDS"));
        ASSERT_NE(fields, nullptr);
        QStringList offered;
        for (int i = 0; i < fields->count(); ++i) offered << fields->item(i)->text();
        EXPECT_TRUE(offered.contains(QStringLiteral("Group name"))) << offered.join(u'|').toStdString();
        EXPECT_FALSE(offered.contains(QStringLiteral("Group"))) << "the group's key is offered";

        ShowTab(d, QStringLiteral("Guests"));
        QComboBox* field = nullptr;
        for (QComboBox* box : d->findChildren<QComboBox*>())
            if (box->isVisible() && box->findText(QStringLiteral("Surname")) >= 0 && (!field || box->y() < field->y())) field = box;
        ASSERT_NE(field, nullptr) << "no field list in the conditions";
        EXPECT_LT(field->findText(QStringLiteral("Group")), 0) << "the conditions offer the group's key";
        ASSERT_TRUE(TPlannerSession::Choose(field, QStringLiteral("Group name")));
        QLineEdit* value = nullptr;
        for (QLineEdit* edit : d->findChildren<QLineEdit*>())
            if (edit->isVisible() && edit->parentWidget() == field->parentWidget()) value = edit;
        ASSERT_NE(value, nullptr) << "no value beside the field";
        TPlannerSession::Type(value, QStringLiteral("Familie Hartmann"));
        QTest::keyClick(value, Qt::Key_Tab);
        TPlannerSession::Click(d, QStringLiteral("OK"));
    }));
    const QString text = PdfText({"Reports", "Save as PDF", "Family"}, Dir.filePath(QStringLiteral("family.pdf")));
    EXPECT_EQ(FirstNames(text), (QStringList{"Anna", "Ben", "Clara"}));
    EXPECT_EQ(Row(text, QStringLiteral("Anna")), QStringList{QStringLiteral("Familie Hartmann")});
    EXPECT_FALSE(text.contains(QStringLiteral("group1"))) << "the group's key is printed";
}

// The birth date is offered for a guest list's columns: dragged from the guest fields into the
// columns, it prints as the user reads dates, the year in full, in English and then in German.
TEST_F(ReportFields, TheBirthDateIsOfferedAsAColumnAndPrintsAsADate) {
    ImportGuestList(QStringLiteral("Birthdays"), QStringLiteral("FIRSTNAME"), QStringLiteral("\"First name\""));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(EditReport({"Reports", "Edit Report", "Birthdays"}, [](QWidget* d) {
        ShowTab(d, QStringLiteral("Columns"));
        auto* fields = d->findChild<QListWidget*>(QStringLiteral("RPT_AVAILABLE_FIELDS"));
        ASSERT_NE(fields, nullptr);
        const QList<QListWidgetItem*> found = fields->findItems(QStringLiteral("Birth date"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << "the birth date is not offered";
        fields->scrollToItem(found.first());
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, fields->visualItemRect(found.first()).center());
        // What the list's drag carries, dropped onto the columns as the platform delivers it.
        auto* frame = d->findChild<TdynamicFrame*>();
        ASSERT_NE(frame, nullptr);
        auto* source = dynamic_cast<TFormField_ListBox*>(frame->GetField(QStringLiteral("RPT_AVAILABLE_FIELDS")));
        ASSERT_NE(source, nullptr);
        std::unique_ptr<QMimeData> drag(source->StartDrag());
        ASSERT_NE(drag, nullptr);
        QTreeWidget* columns = nullptr;
        for (QTreeWidget* view : d->findChildren<QTreeWidget*>())
            if (view->isVisible()) columns = view;
        ASSERT_NE(columns, nullptr);
        const QPoint below(20, columns->viewport()->height() - 10);
        QDragEnterEvent enter(below, Qt::CopyAction, drag.get(), Qt::LeftButton, {});
        QApplication::sendEvent(columns->viewport(), &enter);
        QDragMoveEvent move(below, Qt::CopyAction, drag.get(), Qt::LeftButton, {});
        QApplication::sendEvent(columns->viewport(), &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(below), Qt::CopyAction, drag.get(), Qt::LeftButton, {});
        QApplication::sendEvent(columns->viewport(), &drop);
        ASSERT_EQ(columns->topLevelItemCount(), 2);
        EXPECT_EQ(columns->topLevelItem(1)->text(1), QStringLiteral("Birth date"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    }));
    const QString english = PdfText({"Reports", "Save as PDF", "Birthdays"}, Dir.filePath(QStringLiteral("birthdays_en.pdf")));
    EXPECT_EQ(Row(english, QStringLiteral("Anna")), QStringList{QStringLiteral("5/17/1990")});
    EXPECT_EQ(Row(english, QStringLiteral("David")), QStringList{QStringLiteral("2/3/1927")});
    EXPECT_EQ(Row(english, QStringLiteral("First name")), QStringList{QStringLiteral("Birth date")}) << "the heading";
    ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
    const QString german = PdfText({"Berichte", "Als PDF speichern", "Birthdays"}, Dir.filePath(QStringLiteral("birthdays_de.pdf")));
    EXPECT_EQ(Row(german, QStringLiteral("Anna")), QStringList{QStringLiteral("17.05.1990")});
    EXPECT_EQ(Row(german, QStringLiteral("David")), QStringList{QStringLiteral("03.02.1927")});
}

// The field lists of the conditions (a report's Guests page and the export's) show the menu
// choices under the title "Menu", and look up no placeholder of the definitions as a text: the
// user's file of missing texts names none, in English and in German.
TEST_F(ReportFields, TheConditionsLookUpNoPlaceholderAsAText) {
    ImportGuestList(QStringLiteral("Menus"), QStringLiteral("FIRSTNAME,MENUE"), QStringLiteral("\"\",\"\""));
    if (HasFatalFailure()) return;
    struct TLanguage {
        const char* Code;
        QStringList Edit, Export;
        QString Guests, Menu, Cancel;
    };
    const TLanguage languages[] = {
        {"EN", {"Reports", "Edit Report", "Menus"}, {"File", "Export Guests", "To a Text File..."}, QStringLiteral("Guests"),
         QStringLiteral("Menu"), QStringLiteral("Cancel")},
        {"DE", {"Berichte", "Bericht bearbeiten", "Menus"}, {"Datei", "Gäste exportieren", "In eine Textdatei..."},
         QStringLiteral("Gäste"), QStringLiteral("Menü"), QStringLiteral("Abbrechen")},
    };
    for (const TLanguage& language : languages) {
        SCOPED_TRACE(language.Code);
        if (QLatin1String(language.Code) == QLatin1String("DE")) {
            ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        }
        const auto offersMenu = [&language](QWidget* d) {
            ShowTab(d, language.Guests);
            TConditionGrid* grid = nullptr;
            for (auto* g : d->findChildren<TConditionGrid*>())
                if (g->isVisible()) grid = g;
            ASSERT_NE(grid, nullptr) << "no conditions";
            QStringList fields;
            for (int i = 0; i < grid->Row(0)->FieldCombo->count(); ++i) fields << grid->Row(0)->FieldCombo->itemText(i);
            EXPECT_TRUE(fields.contains(language.Menu)) << fields.join(u'|').toStdString();
            EXPECT_FALSE(fields.join(u'|').contains(u'%')) << fields.join(u'|').toStdString();
            TPlannerSession::Click(d, language.Cancel);
        };
        ASSERT_TRUE(EditReport(language.Edit, offersMenu));
        S->OnDialog(QStringLiteral("FormDataExport"), offersMenu);
        ASSERT_TRUE(S->Menu(language.Export));
        FlushMissingTexts();
        TUTF8IniFile missing(S->UserDir() + QStringLiteral("/config/qvlang_%1.ini").arg(QLatin1String(language.Code)));
        QStringList placeholders;
        for (const QString& section : missing.ReadSections())
            for (const QString& key : missing.ReadSection(section))
                if (key.startsWith(u'%') || key.startsWith(u'$') || key.startsWith(u'@') || key.contains(QChar(0x00A7)))
                    placeholders << section + u'/' + key;
        EXPECT_TRUE(placeholders.isEmpty()) << placeholders.join(u'\n').toStdString();
    }
}

// The group by its name wherever a planner reads it: the seat list's and the guest list's
// columns as they come, the ticket list's column chosen from its column menu, and the fields the
// export offers (the group's name, not its key beside it).
TEST_F(ReportFields, TheListsAndTheExportShowTheGroupByItsName) {
    // The texts of a list: its headings, then each row's cells joined by "|".
    const auto texts = [](QTreeView* tree) {
        QStringList out;
        QAbstractItemModel* model = tree->model();
        QStringList headings;
        for (int c = 0; c < model->columnCount(); ++c) headings << model->headerData(c, Qt::Horizontal).toString();
        out << headings.join(u'|');
        const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                QStringList cells;
                for (int c = 0; c < model->columnCount(parent); ++c) cells << model->index(r, c, parent).data().toString();
                out << cells.join(u'|');
                walk(model->index(r, 0, parent));
            }
        };
        walk(QModelIndex());
        return out;
    };
    // The row that shows Anna's name, and the column headed "Group name".
    const auto annasGroup = [&texts](QTreeView* tree) {
        const QStringList rows = texts(tree);
        const int column = int(rows.value(0).split(u'|').indexOf(QStringLiteral("Group name")));
        for (const QString& row : rows)
            if (row.contains(QStringLiteral("Anna")) && !row.contains(QStringLiteral("Group '"))) {
                EXPECT_FALSE(row.contains(QStringLiteral("group1"))) << row.toStdString();
                return column < 0 ? QStringLiteral("(no column Group name: %1)").arg(rows.value(0)) : row.split(u'|').value(column);
            }
        return QStringLiteral("(no row of Anna)");
    };

    TFormSeatTree* seats = S->Form().GuestWindows()->SeatTreeForm();
    if (!S->Form().ToolWindowOpen(seats)) {
        ASSERT_TRUE(S->Menu({"Window", "Seat List"}));
    }
    EXPECT_EQ(annasGroup(seats->SeatTreeviewFrame()->Tree()), QStringLiteral("Familie Hartmann")) << "the seat list";
    // The list scrolled to its last column, the group's name, for the review picture.
    QScrollBar* across = seats->SeatTreeviewFrame()->Tree()->horizontalScrollBar();
    across->setValue(across->maximum());
    TPlannerSession::Picture(seats, QStringLiteral("seat_list_group_name.png"));
    EXPECT_EQ(annasGroup(S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree()), QStringLiteral("Familie Hartmann"))
        << "the guest list";

    QStringList offered;
    S->OnDialog(QStringLiteral("FormDataExport"), [&offered](QWidget* d) {
        for (QListWidget* fields : d->findChildren<QListWidget*>())
            for (int i = 0; fields->isVisible() && i < fields->count(); ++i) offered << fields->item(i)->text();
        TPlannerSession::Click(d, QStringLiteral("Cancel"));
    });
    ASSERT_TRUE(S->Menu({"File", "Export Guests", "To a Text File..."}));
    EXPECT_TRUE(offered.contains(QStringLiteral("Group name"))) << offered.join(u'|').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("Group"))) << "the export offers the group's key";

    ASSERT_TRUE(S->Menu({"Reports", "Tickets"}));
    TQVTicketForm* tickets = S->Form().Ticketing() ? S->Form().Ticketing()->TicketForm() : nullptr;
    ASSERT_NE(tickets, nullptr);
    QTreeView* list = tickets->PrintTree()->Tree();
    QHeaderView* header = list->header();
    ASSERT_TRUE(S->ContextMenu(header->viewport(), QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2), {"Group name"}));
    EXPECT_EQ(annasGroup(list), QStringLiteral("Familie Hartmann")) << "the ticket list";
}

// The column list's context menu in both languages, and a heading given through its
// Properties, which the report prints; a column without a heading of its own is headed by the
// field's name.
TEST_F(ReportFields, AColumnsHeadingIsEditedThroughTheColumnListAndPrinted) {
    ImportGuestList(QStringLiteral("Towns"), QStringLiteral("FIRSTNAME,SURNAME"), QStringLiteral("\"\",\"\""));
    if (HasFatalFailure()) return;
    struct TMenuTexts {
        QStringList Path;
        QString Page;
        QStringList Entries;
    };
    const TMenuTexts languages[] = {
        {{"Reports", "Edit Report", "Towns"}, QStringLiteral("Columns"),
         {"Remove column", "Move column up", "Move column down", "Column properties..."}},
        {{"Berichte", "Bericht bearbeiten", "Towns"}, QStringLiteral("Spalten"),
         {"Spalte entfernen", "Spalte nach oben", "Spalte nach unten", "Spalteneigenschaften..."}},
    };
    for (const TMenuTexts& language : languages) {
        SCOPED_TRACE(language.Page.toStdString());
        if (language.Page == QLatin1String("Spalten")) {
            ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        }
        // The entries of the menu of a selected row, and its Properties, which edit the
        // heading in a dialog of their own.
        QStringList entries;
        bool propertiesEnabled = false;
        const bool german = language.Page == QLatin1String("Spalten");
        ASSERT_TRUE(EditReport(language.Path, [&, german](QWidget* d) {
            if (german) TPlannerSession::Picture(d, QStringLiteral("report_settings_de.png"));
            ShowTab(d, language.Page);
            QTreeWidget* columns = nullptr;
            for (QTreeWidget* view : d->findChildren<QTreeWidget*>())
                if (view->isVisible()) columns = view;
            ASSERT_NE(columns, nullptr);
            ASSERT_EQ(columns->topLevelItemCount(), 2);
            // English: the surname's column; German: the first name's.
            const QPoint at = columns->visualItemRect(columns->topLevelItem(german ? 0 : 1)).center();
            QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, at);
            QMenu* menu = nullptr;
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, columns->viewport()->mapToGlobal(at));
            QApplication::sendEvent(columns->viewport(), &event);
            ASSERT_TRUE(QTest::qWaitFor([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
                return menu != nullptr;
            })) << "the column list has no context menu";
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isVisible()) entries << a->text().remove(u'&');
            TPlannerSession::Picture(menu, german ? QStringLiteral("report_column_menu_de.png") : QStringLiteral("report_column_menu_en.png"));
            QAction* properties = menu->actions().value(menu->actions().size() - 1);
            propertiesEnabled = properties && properties->isEnabled();
            if (!propertiesEnabled) {
                menu->hide();
                TPlannerSession::Click(d, german ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
                return;
            }
            S->OnDialog(QStringLiteral("DynamicPromptForm"), [german](QWidget* prompt) {
                auto* heading = TPlannerSession::FieldByLabel<QLineEdit>(prompt, german ? QStringLiteral("Überschrift") : QStringLiteral("Heading"));
                ASSERT_NE(heading, nullptr) << "the column's dialog has no heading";
                TPlannerSession::Type(heading, german ? QStringLiteral("Vorname des Gastes") : QStringLiteral("Family name"));
                TPlannerSession::Picture(prompt, german ? QStringLiteral("report_column_properties_de.png")
                                                        : QStringLiteral("report_column_properties_en.png"));
                TPlannerSession::Click(prompt, QStringLiteral("OK"));
            });
            const QPoint entry = menu->actionGeometry(properties).center();
            QTest::mouseMove(menu, entry);
            QTest::mouseClick(menu, Qt::LeftButton, {}, entry);
            ASSERT_TRUE(S->AllDialogsAnswered());
            TPlannerSession::Picture(d, german ? QStringLiteral("report_columns_de.png") : QStringLiteral("report_columns_en.png"));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        }));
        EXPECT_EQ(entries, language.Entries);
        ASSERT_TRUE(propertiesEnabled) << "Properties is greyed for a selected column";
        if (german) continue;
        // The first name has no heading of its own: the field's name heads it.
        const QString text = PdfText({"Reports", "Save as PDF", "Towns"}, Dir.filePath(QStringLiteral("towns_en.pdf")));
        EXPECT_EQ(Row(text, QStringLiteral("First name")), QStringList{QStringLiteral("Family name")}) << "the header";
    }
    // German now: both headings were given, the surname's in English, the first name's in German.
    const QString text = PdfText({"Berichte", "Als PDF speichern", "Towns"}, Dir.filePath(QStringLiteral("towns.pdf")));
    QString header;
    for (const QString& line : text.split(u'\n'))
        if (line.contains(QStringLiteral("Vorname des Gastes"))) header = line;
    EXPECT_TRUE(header.contains(QStringLiteral("Family name"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Nachname"))) << "the field's name heads a column with a heading";
}

// The dialog opens on its first page each time, whichever page it was closed on: fresh, and a
// second time after a cancel and after an OK.
TEST_F(ReportFields, TheSettingsOpenOnTheirFirstPageEachTime) {
    ImportGuestList(QStringLiteral("Pages"), QStringLiteral("FIRSTNAME"));
    if (HasFatalFailure()) return;
    for (const char* close : {"Cancel", "OK", "Cancel"}) {
        SCOPED_TRACE(close);
        int opened = -1;
        ASSERT_TRUE(EditReport({"Reports", "Edit Report", "Pages"}, [&opened, close](QWidget* d) {
            opened = Tabs(d)->currentIndex();
            ShowTab(d, QStringLiteral("Guests"));
            TPlannerSession::Click(d, QString::fromLatin1(close));
        }));
        EXPECT_EQ(opened, 0);
    }
}

// "Start each room with its plan" is open for the guests by table, "Count by" for the guest
// counts, the page Guests only for the kinds that keep to its conditions; as the kind is chosen
// and when the dialog opens again on a stored kind.
TEST_F(ReportFields, TheOptionsOfAKindAreOpenOnlyForThatKind) {
    ImportGuestList(QStringLiteral("Kinds"), QStringLiteral("FIRSTNAME"));
    if (HasFatalFailure()) return;
    struct TState {
        const char* Kind;
        bool Plan, CountBy, Guests;
    };
    const TState states[] = {
        {"Guest list", false, false, true},   {"Guests by table", true, false, false}, {"Seat list", false, false, false},
        {"Free seats", false, false, false},  {"Meals by table", false, false, true}, {"Guest counts", false, true, true},
        {"Place cards", false, false, true},
    };
    const auto check = [](QWidget* d, const TState& want) {
        SCOPED_TRACE(want.Kind);
        auto* plan = d->findChild<QCheckBox*>(QStringLiteral("RPT_SHOW_PLAN"));
        auto* countBy = d->findChild<QComboBox*>(QStringLiteral("RPT_COUNT_BY"));
        ASSERT_NE(plan, nullptr);
        ASSERT_NE(countBy, nullptr);
        EXPECT_EQ(plan->isEnabled(), want.Plan);
        EXPECT_EQ(countBy->isEnabled(), want.CountBy);
        // A page that is closed does not open when its tab is clicked.
        QTabBar* bar = Tabs(d);
        const int guests = TabIndex(bar, QStringLiteral("Guests"));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(guests).center());
        EXPECT_EQ(bar->currentIndex() == guests, want.Guests) << "the page Guests";
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        ASSERT_EQ(bar->currentIndex(), 0);
    };
    ASSERT_TRUE(EditReport({"Reports", "Edit Report", "Kinds"}, [&](QWidget* d) {
        auto* kind = d->findChild<QComboBox*>(QStringLiteral("RPT_TYPE"));
        ASSERT_NE(kind, nullptr);
        check(d, states[0]);
        for (const TState& state : states) {
            ASSERT_TRUE(TPlannerSession::Choose(kind, QString::fromLatin1(state.Kind)));
            check(d, state);
            if (QLatin1String(state.Kind) == QLatin1String("Seat list"))
                TPlannerSession::Picture(d, QStringLiteral("report_settings_seat_list.png"));
        }
        ASSERT_TRUE(TPlannerSession::Choose(kind, QStringLiteral("Guests by table")));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    }));
    // The second time, on the kind stored.
    ASSERT_TRUE(EditReport({"Reports", "Edit Report", "Kinds"}, [&](QWidget* d) {
        check(d, states[1]);
        TPlannerSession::Click(d, QStringLiteral("Cancel"));
    }));
}

// The ticket information of a guest, typed on the guest editor's page "At the event" (English)
// and read back there in German, is what the ticket window's Ticket Information shows.
TEST_F(ReportFields, TicketInformationIsTypedInTheGuestEditorAndShownForTheTicket) {
    TQV_Guest* emma = Event()->GuestList()->GetGuest(4); // in no group: a row of the list
    TGuestTreeviewFrame* list = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
    const QRect row = list->Tree()->visualRect(list->Model()->IndexOf(list->GuestNode(emma)));
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(list->Tree()->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->Tree()->viewport(), Qt::LeftButton, {}, row.center());
    TGuestForm1* editor = S->Form().GuestWindows()->GuestForm();
    ASSERT_TRUE(editor && editor->Guest() == emma) << "the double click opens no editor for Emma";
    ShowTab(editor, QStringLiteral("At the event"));
    auto* info = TPlannerSession::FieldByLabel<QLineEdit>(editor, QStringLiteral("Ticket info"));
    ASSERT_NE(info, nullptr);
    QTest::mouseClick(info, Qt::LeftButton, {}, info->rect().center());
    TPlannerSession::KeyClicks(info, QStringLiteral("Rollstuhl, Platz am Gang"));
    TPlannerSession::Click(editor, QStringLiteral("Apply"));
    EXPECT_EQ(emma->GetFieldValue(QStringLiteral("PERINF")), QStringLiteral("Rollstuhl, Platz am Gang"));

    // In German the editor names the field in German and shows the text kept.
    ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
    QTest::mouseClick(list->Tree()->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->Tree()->viewport(), Qt::LeftButton, {}, row.center());
    editor = S->Form().GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    ShowTab(editor, QStringLiteral("Bei der Veranstaltung"));
    auto* german = TPlannerSession::FieldByLabel<QLineEdit>(editor, QStringLiteral("Ticket-Hinweise"));
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(german->text(), QStringLiteral("Rollstuhl, Platz am Gang"));
    TPlannerSession::Picture(editor, QStringLiteral("guest_editor_ticket_info_de.png"));

    // Berichte > Tickets: Emma checked, Ticket-Informationen shows what was typed.
    ASSERT_TRUE(S->Menu({"Berichte", "Tickets"}));
    TQVTicketForm* tickets = S->Form().Ticketing() ? S->Form().Ticketing()->TicketForm() : nullptr;
    ASSERT_NE(tickets, nullptr);
    TTicketSelFrame* tree = tickets->PrintTree();
    TPlannerSession::ClickCheckBox(tree->Tree(), tree->Model()->IndexOf(tree->GuestNode(emma)));
    ASSERT_TRUE(emma->IsSelectedForPrinting());
    // The button opens once the window has taken up the check.
    QAbstractButton* button = TPlannerSession::Button(tickets, QStringLiteral("Ticket-Informationen"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([button] { return button->isEnabled(); }));
    QString shown;
    S->OnMessage(QStringLiteral("OK"), &shown);
    TPlannerSession::Click(tickets, QStringLiteral("Ticket-Informationen"));
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(shown.contains(QStringLiteral("Rollstuhl, Platz am Gang"))) << shown.toStdString();
}

} // namespace
} // namespace qv
