/*
 * Builds each shipped form in English and German, fills it with sample values, shows it and checks
 * that nothing on it is cut off, overlapping or out of bounds. The test runs once for each name in
 * kShippedForms, and SetUp first points the program at the source tree, a temporary user directory
 * and a recording log. LayoutFaults measures the widgets that PageWidgets collects and returns its
 * findings as text, so an empty list means a good page. Each page is also saved as a picture, and
 * at the end the log must be empty.
 */
#include "dynforms/dynamic_frame.h"

#include "controls/flat_page_control.h"
#include "dynforms/form_field.h"
#include "dynforms/form_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Every form the program ships, with a few values so that the pictures show filled fields.
const char* const kShippedForms[] = {"EVENTDATA", "GUESTDATA", "GROUPDATA", "NEW_GUEST", "CONFIG",
                                     "RENAME_ROOM", "RENAME_REPORT", "EVENTSEL", "PRINTROOM",
                                     "tablewiz.xml", "SAVE_OBJECT", "SAVE_TABLE", "NEW_CARDLAYOUT", "SAVE_CARDLAYOUT", "ABOUT", "TIPOFTHEDAY", "EXP_CONFIG", "RPT_CONFIG",
                                     "IMP_CONFIG", "ADD_DATABASE", "ADD_DBQUERY", "DBTABLE",
                                     "FIELDSEL", "ROLEDATA", "MODIFY_DATABASE", "CONFIG_DATASOURCE",
                                     "CARDFORMAT", "TCK_CONFIG", "TICKET_COMMENT", "RENAME_SEAT",
                                     "RENAME_TABLE", "RENAME_OBJECT", "NAME_PRINTAREA", "SAVE_CARDFORMAT",
                                     "AUTHENTICATE", "OBJ_PROP"};

// The same values go to every form, and they are set before the layout is measured, so that texts
// which come from the data count in the check.
void FillSample(TGenericDataSet& data) {
    const char* const values[][2] = {
        {"EVT_TITLE", "Summer gala 2026"}, {"EVT_TYPE", "GALA"}, {"EVT_DATE", "2026-07-18"},
        {"EVT_PLACE", "Orangery, Castle Park"}, {"EVT_GUESTCOUNT", "180"},
        {"FIRSTNAME", "Anna"}, {"SURNAME", "Lindqvist"}, {"GENDER", "FEMALE"}, {"TITLE", "Ms"},
        {"EMAIL", "anna@example.org"}, {"MENUE", "Vegetarian"}, {"GROUPNAME", "Family Lindqvist"},
        {"_GROUPMALES", "2"}, {"_GROUPFEMALES", "3"}, {"LANGUAGE", "EN"}, {"SYS_AUTOSAVE", "1"},
        {"SYS_AUTOSAVEINTERVAL", "10"}, {"SYS_AUTOSAVELOCATION", "EVENTFOLDER"},
        {"SYS_SEATWIDTH", "60"}, {"QUERYRESULT", "Main hall"}, {"QUERYRESULT1", "Round table 10"},
        {"TABLETYPE", "RECT_TABLE"}, {"HORZ_SEATCOUNT", "10"}, {"VERT_SEATCOUNT", "2"},
        {"TIPTEXT", "Drag a guest from the guest list onto a seat to seat the guest. Drag the "
                    "guest onto another seat to move the guest there."},
        {"SHOWNEXTTIME", "1"}, {"ROOMPRT_PRINTTYPE", "SINGLE"}, {"ROOMPRT_GUESTNAMES", "1"},
        {"ROOMPRT_PRINTER", "Office printer"}, {"ROOMPRT_PAGESMSG", "1 page"},
        {"FSEL_FIELDS", "NAME:1:120,FIRSTNAME:1:100,CITY:0:80,EMAIL:1:90,TABLEID:1:60"},
        {"DB_NAME", "Club"}, {"DB_CONNECTSTRING", "DRIVER={SQLite3};Database=/home/anna/club.db;"},
        {"DB_DATASET_SQL", "select * from People where City = 'Ulm'"}, {"DB_DATASET_TYPE", "QUERY"},
        {"DB_CONNECT_RESULT", "Connection OK\n2 tables"}, {"TABLENAME", "Bridal table"},
        {"TABLESORTNAME", "01"}, {"SEATORDER", "1"}, {"XPOS", "120"}, {"YPOS", "-40"}, {"WIDTH", "180"},
        {"HEIGHT", "90"}, {"QUERYRESULT2", "secret"}};
    for (const auto& v : values) data.SetField(QLatin1String(v[0]), QString::fromUtf8(v[1]));
}

class ShippedFormsTest : public ::testing::TestWithParam<const char*> {
protected:
    // The environment variables, the shell services and the log sink belong to the whole process,
    // so each one set here has its counterpart in TearDown.
    void SetUp() override {
        FOldProgram = qgetenv("QUORVEL_PROGRAM_DIR");
        FOldUser = qgetenv("QUORVEL_USER_DIR");
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path()));
        FConfig = std::make_unique<TUTF8IniFile>(test::SourceDir() + "/config/qvconfig.ini");
        FShell.Config = std::make_unique<TUTF8IniFile>(test::SourceDir() + "/config/qvconfig.ini");
        SetShellServices(&FShell);
        // FServices gets a plain pointer and FConfig stays the owner. FConfig is declared first
        // and so is destroyed after FServices; keep that order.
        FServices.Config = FConfig.get();
        TQVLogger::SetLogSink(&FLog);
    }
    void TearDown() override {
        // The sink and the shell are members of this fixture. The global pointers to them must be
        // reset before the members are destroyed, or later logging would reach a dead object.
        TQVLogger::SetLogSink(nullptr);
        SetShellServices(nullptr);
        qputenv("QUORVEL_PROGRAM_DIR", FOldProgram);
        qputenv("QUORVEL_USER_DIR", FOldUser);
    }

    QTemporaryDir FUser;
    QByteArray FOldProgram, FOldUser;
    test::TFakeShell FShell;
    std::unique_ptr<TUTF8IniFile> FConfig;
    test::TFormDataServices FServices;
    test::TRecordingSink FLog;
};

// Widgets of a page that show text or take input, with their geometry on the page.
QList<QWidget*> PageWidgets(QWidget* page) {
    QList<QWidget*> widgets;
    // Only direct children are taken, as a widget's geometry is relative to its parent and only
    // theirs can be compared with each other and with the page. isVisibleTo leaves out widgets
    // that were hidden on purpose but keeps the others even while the page itself is not showing.
    for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(page)) widgets.append(w);
    return widgets;
}

// What is wrong with the page's layout: text cut off, widgets on top of each other, widgets
// outside the page.
QStringList LayoutFaults(QWidget* page) {
    QStringList faults;
    const QList<QWidget*> widgets = PageWidgets(page);
    const auto name = [](QWidget* w) {
        if (auto* l = qobject_cast<QLabel*>(w)) return QStringLiteral("label '") + l->text() + u'\'';
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return QStringLiteral("button '") + b->text() + u'\'';
        return QString::fromLatin1(w->metaObject()->className());
    };
    for (QWidget* w : widgets) {
        // Only labels and buttons are measured, as their size hint follows their text. A label
        // that needs 120 pixels and has 100 is reported; an edit field can scroll its text and is
        // not.
        const bool textual = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w);
        if (textual && w->sizeHint().width() > w->width())
            faults.append(name(w) + QStringLiteral(" is cut off: needs %1, has %2")
                                        .arg(w->sizeHint().width()).arg(w->width()));
        // Touching the edge is allowed: on a page 400 wide, a widget at 380 may be 20 wide but not
        // 21.
        if (!page->rect().contains(w->geometry()))
            faults.append(name(w) + QStringLiteral(" lies outside the page"));
    }
    // Starting at i + 1 compares each pair once and no widget with itself. Neighbours that merely
    // touch do not intersect: one at 10 with width 50 ends at pixel 59, so the next may start at
    // 60.
    for (qsizetype i = 0; i < widgets.size(); ++i)
        for (qsizetype j = i + 1; j < widgets.size(); ++j)
            if (widgets[i]->geometry().intersects(widgets[j]->geometry()))
                faults.append(name(widgets[i]) + QStringLiteral(" overlaps ") + name(widgets[j]));
    return faults;
}

TEST_P(ShippedFormsTest, BuildsWithoutClippingOrOverlapInBothLanguages) {
    const QString formid = QString::fromLatin1(GetParam());
    for (const char* lang : {"EN", "DE"}) {
        // The language is set before the form is loaded and built, so that each round makes its
        // texts anew in that language.
        SetLanguage(QLatin1String(lang));
        QWidget window;
        // The window is the parent and deletes the frame at the end of the round, also when an
        // ASSERT leaves the test early.
        auto* frame = new TdynamicFrame(&window);
        frame->LoadForm2(formid);
        frame->BuildForm();
        frame->FitSize();
        TGenericDataSet data;
        FillSample(data);
        frame->SetDataSet(&data);
        // The window takes the size that FitSize gave the frame, so the pictures show the form at
        // its own size.
        window.resize(frame->size());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const std::string where = formid.toStdString() + " " + lang;

        // This one must stop the test: with no pages the loop below would check nothing and still
        // pass.
        ASSERT_FALSE(frame->Pages().empty()) << where;
        EXPECT_FALSE(frame->AllFields().empty()) << where;
        if (!formid.endsWith(QLatin1String(".xml"))) {
            EXPECT_FALSE(window.windowTitle().isEmpty()) << where;
        }
        std::vector<TFormPage*> pages = frame->Pages();
        // The bottom panel is not one of the pages, so the loop below would miss it. A form may
        // have none.
        if (frame->BottomPanel()) {
            EXPECT_TRUE(LayoutFaults(frame->BottomPanel()).isEmpty())
                << where << " bottom: " << LayoutFaults(frame->BottomPanel()).join(u'\n').toStdString();
        }
        QDir().mkpath(test::ArtifactDir() + "/forms");
        for (size_t i = 0; i < pages.size(); ++i) {
            // The page has to be the current one, and pending events handled, before it is
            // measured and grabbed; otherwise its layout may not be up to date.
            frame->PageControl()->setCurrentIndex(int(i));
            QCoreApplication::processEvents();
            const QStringList faults = LayoutFaults(pages[i]);
            EXPECT_TRUE(faults.isEmpty()) << where << " page " << pages[i]->Id().toStdString()
                                          << ": " << faults.join(u'\n').toStdString();
            // The page fits the frame: nothing needs a scroll bar.
            EXPECT_LE(pages[i]->width(), frame->width()) << where;
            QString file = formid;
            file.replace(QLatin1String(".xml"), QString());
            // The page id is added only if there are several pages, and brings its own underscore.
            // The form tablewiz.xml loses its ending, which gives form_tablewiz_EN and, for a
            // page, an underscore and the id after it.
            const QString path = QStringLiteral("%1/forms/form_%2_%3%4.png")
                                     .arg(test::ArtifactDir(), file, QLatin1String(lang),
                                          pages.size() > 1 ? u'_' + pages[i]->Id() : QString());
            EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
        }
    }
    // Shipped forms read without a complaint in the log.
    EXPECT_TRUE(FLog.Lines.isEmpty()) << FLog.Lines.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Forms, ShippedFormsTest, ::testing::ValuesIn(kShippedForms),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so tablewiz.xml becomes tablewiz_xml. The names must also
                             // stay unique after the replacement.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

} // namespace
} // namespace qv
