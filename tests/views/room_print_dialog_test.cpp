// The room print settings window driven with real key and mouse input: preparing the record,
// the page count and height following the input, refusing bad lengths and overlaps, the printer
// choice, keeping the settings only on OK, and printing and writing a PDF through it.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/graphics_resources.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "plan/room_group.h"
#include "plan/table_factory.h"
#include "plan/table.h"
#include "plan/room_print.h"
#include "plan/view_options.h"
#include "views/room_print_dialog.h"
#include "views/room_printer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TScriptedPrompts;

// The data sets the window reads and writes, and the shipped defaults.
class TPrintDataServices : public IQVDataServices {
public:
    // Loads the shipped defaults and then registers this object as the program's data services, so
    // code that asks for a data set by name reaches System and Local below.
    TPrintDataServices() : Defaults(test::SourceDir() + QStringLiteral("/config/qvdefaults.ini")) { SetDataServices(this); }
    // Unregisters again, since the global pointer would otherwise outlive the fixture that holds
    // this object.
    ~TPrintDataServices() override { SetDataServices(nullptr); }
    // Names match without regard to case. The caller gets a pointer to a set that stays owned
    // here, or null for a name other than these two.
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        if (name.compare(QLatin1String("SYSTEMDATA"), Qt::CaseInsensitive) == 0) return &System;
        if (name.compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0) return &Local;
        return nullptr;
    }
    // Hands back the caller's default each time, so the configuration of the computer running the
    // tests has no influence.
    QString ReadConfigString(const QString&, const QString&, const QString& def) override { return def; }
    QStringList ReadDefaultsSectionValues(const QString& section) override { return Defaults.ReadSectionValues(section); }

    // System keeps the accepted settings from one window to the next within a test. Local receives
    // helper values for the form, such as the list of print areas.
    TGenericDataSet System, Local;
    TUTF8IniFile Defaults;
};

// Each test gets its own room, printer view, data sets and user folder, so settings kept by one
// test cannot reach the next. Windows are modal, and therefore the work inside them is queued
// before they are opened.
class RoomPrintWindow : public ::testing::Test {
protected:
    // The program folder is put into the environment before the graphics and plan units are
    // initialised. This happens once for all tests of the fixture; only the plan unit has a
    // counterpart in TearDownTestSuite.
    static void SetUpTestSuite() {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        InitGraphicsResources();
        InitPlanObjectUnit();
    }
    static void TearDownTestSuite() { FreePlanObjectUnit(); }

    void SetUp() override {
        ASSERT_TRUE(FUser.isValid());
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path()));
        SetLanguage(QStringLiteral("EN"));
        // 3000 by 2000 plan units, a ratio of 3 to 2: a print 60 cm wide is 40 cm high, which the
        // tests rely on.
        FRoom = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 3000, 2000});
        for (int i = 0; i < 12; ++i) {
            auto t = TableFactory->CreateRoundTable(8, 120, QStringLiteral("rctable2"), false);
            // Four columns and three rows. Table 5, for example, is in column 1 and row 1 and
            // lands at 100 + 700 = 800 and 150 + 600 = 750.
            t->MoveAbsolute(100 + (i % 4) * 700, 150 + (i / 4) * 600);
            // From here on the room owns the table.
            FRoom->AddChild(t.release());
        }
        // Half as high as wide, unlike the room, so a height worked out from the wrong area shows
        // up.
        FRoom->AddPrintArea(QStringLiteral("Stage"), TGPRect{500, 300, 1000, 500});
        FView = std::make_unique<TRoomPrinter>(FRoom.get());
        // A known page: A4 with 5 mm unprintable edges, printable 200 x 287 mm.
        QPrinter& p = FView->Printer();
        // Writing PDF makes the page independent of an installed printer. Format, size,
        // orientation and margins together decide the page counts expected below.
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageOrientation(QPageLayout::Portrait);
        p.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    }
    // The view was built on a bare pointer to the room and goes first. The language is set back
    // because one test switches it to German.
    void TearDown() override {
        FView.reset();
        FRoom.reset();
        SetLanguage(QStringLiteral("EN"));
    }

    // Opens the window for a new record; act works in it while it is open and closes it
    // (the window is cancelled when act leaves it open).
    bool RunWindow(TGenericDataSet& settings, const std::function<void(TRoomPrintConfigForm&)>& act) {
        // Has to come before the call below, which returns only when the window is closed. The
        // result is true for OK and false for cancel.
        ScheduleOnWindow(act);
        return ShowRoomPrintDialog(settings, *FView);
    }
    // A timer of zero fires as soon as an event loop runs, which here is the loop of the modal
    // window about to open. The function is copied into the timer because the caller's object may
    // be gone by then.
    static void ScheduleOnWindow(const std::function<void(TRoomPrintConfigForm&)>& act) {
        QTimer::singleShot(0, [act] {
            // The window is found as the active modal widget. If something else is open, or
            // nothing, the failure is recorded and act is not run.
            auto* form = qobject_cast<TRoomPrintConfigForm*>(QApplication::activeModalWidget());
            if (!form) {
                ADD_FAILURE() << "the window is not open";
                return;
            }
            act(*form);
            // Closes a window that act left open, also when an assertion ended act early;
            // otherwise the modal loop would never return.
            if (form->isVisible()) form->reject();
        });
    }
    // Finds the control of a record field and casts it to the expected widget class. A missing
    // field and a control of another class both give null and a failure that names the field.
    template <class T> static T* Control(TRoomPrintConfigForm& form, const char* field) {
        auto* w = qobject_cast<T*>(form.FieldControl(QLatin1String(field)));
        EXPECT_NE(w, nullptr) << field;
        return w;
    }
    // Clears the field and types key by key, so the form reacts to each change as it does to a
    // user. Setting the text directly could bypass that.
    static void Type(TRoomPrintConfigForm& form, const char* field, const QString& text) {
        QLineEdit* edit = Control<QLineEdit>(form, field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Chooses the combo box entry whose text is display, with the keyboard.
    static void Choose(TRoomPrintConfigForm& form, const char* field, const QString& display) {
        QComboBox* combo = Control<QComboBox>(form, field);
        // An unknown text ends the function here; the loop below would otherwise look for an index
        // of -1 that the arrow keys never reach.
        const int target = combo->findText(display);
        ASSERT_GE(target, 0) << display.toStdString();
        combo->setFocus();
        // Each key press moves one entry towards the target, so the form also sees the entries
        // passed on the way.
        while (combo->currentIndex() != target)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    // Reads what the label displays, which can differ from the value stored in the record, as with
    // an empty printer name.
    static QString Shown(TRoomPrintConfigForm& form, const char* field) {
        return Control<QLabel>(form, field)->text();
    }
    static void ClickOk(TRoomPrintConfigForm& form) {
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("CLOSE_OK")), Qt::LeftButton);
    }
    // The worked example: tiled, 60 cm wide, 1,5 cm margins, 1 cm overlap.
    static void EnterTiledExample(TRoomPrintConfigForm& form) {
        // The print type comes first because the width field is disabled until tiled printing is
        // chosen.
        Choose(form, "ROOMPRT_PRINTTYPE", QStringLiteral("Tiled over several pages"));
        Type(form, "ROOMPRT_WIDTH", QStringLiteral("60cm"));
        Type(form, "ROOMPRT_OVERLAP", QStringLiteral("1cm"));
        // The lengths use a decimal comma although the language is English; the form accepts that
        // as well.
        for (const char* f : {"ROOMPRT_MARGIN_LEFT", "ROOMPRT_MARGIN_TOP", "ROOMPRT_MARGIN_RIGHT", "ROOMPRT_MARGIN_BOTTOM"})
            Type(form, f, QStringLiteral("1,5cm"));
    }

    QTemporaryDir FUser;
    TPrintDataServices FServices;
    TScriptedPrompts FPrompts;
    std::unique_ptr<TQV_Group> FRoom;
    std::unique_ptr<TRoomPrinter> FView;
};

TEST_F(RoomPrintWindow, FirstPrintProposesTheWidthThenTheCountFollowsTheInput) {
    TGenericDataSet settings;
    const bool ok = RunWindow(settings, [this](TRoomPrintConfigForm& form) {
        // The record carries the view only as an id in ROOMPRT_QVVIEW; the form has to find the
        // same object again.
        EXPECT_EQ(form.View(), FView.get());
        const TGenericDataSet& d = *form.WorkingCopy();
        // With no earlier settings the window proposes a width of 100 cm, the whole room and a
        // single page showing what the view shows.
        EXPECT_EQ(d.GetField(QStringLiteral("ROOMPRT_WIDTH")), QStringLiteral("100cm"));
        EXPECT_EQ(d.GetField(QStringLiteral("ROOMPRT_PRINTAREA_SEL")), QStringLiteral("Whole room"));
        EXPECT_EQ(d.GetField(QStringLiteral("ROOMPRT_PRINTTYPE")), QStringLiteral("SINGLE"));
        EXPECT_EQ(d.GetField(QStringLiteral("ROOMPRT_DISPLAY")), QStringLiteral("DISPLAY"));
        EXPECT_EQ(d.GetField(QStringLiteral("ROOMPRT_QVVIEW")), FView->ViewId());
        // The first name is quoted because it contains a blank; the list is separated by commas.
        EXPECT_EQ(FServices.Local.GetField(QStringLiteral("ROOM_AVAILABLE_PRINTAREAS")), QStringLiteral("\"Whole room\",Stage"));
        // A single page needs no count, and its width follows from the page, so the message is
        // empty and the width field greyed.
        EXPECT_EQ(Shown(form, "ROOMPRT_PAGESREQUIRED"), QString());
        EXPECT_FALSE(Control<QLineEdit>(form, "ROOMPRT_WIDTH")->isEnabled());

        EnterTiledExample(form);
        EXPECT_TRUE(Control<QLineEdit>(form, "ROOMPRT_WIDTH")->isEnabled());
        // The printable page is 200 x 287 mm and neighbours share 15 mm, so each further page adds
        // 185 x 272 mm. Three across reach 570 mm, too little for 600, so four are needed; 400 mm
        // of height needs two. That makes 4 x 2 = 8, and adding the margins of 30 mm each way
        // changes neither number.
        EXPECT_EQ(Shown(form, "ROOMPRT_PAGESREQUIRED"), QStringLiteral("8 pages will be printed."));
        EXPECT_EQ(Shown(form, "ROOMPRT_HEIGHT"), QStringLiteral("40cm")) << "one unit in the window";

        // One page empties the message; back to tiled shows it again.
        Choose(form, "ROOMPRT_PRINTTYPE", QStringLiteral("Whole room on one page"));
        EXPECT_EQ(Shown(form, "ROOMPRT_PAGESREQUIRED"), QString());
        Choose(form, "ROOMPRT_PRINTTYPE", QStringLiteral("Tiled over several pages"));
        EXPECT_EQ(Shown(form, "ROOMPRT_PAGESREQUIRED"), QStringLiteral("8 pages will be printed."));

        // The stage (1000 x 500) at 50 cm: 250 mm high, counted for 500 x 250 mm.
        Choose(form, "ROOMPRT_PRINTAREA_SEL", QStringLiteral("Stage"));
        Type(form, "ROOMPRT_WIDTH", QStringLiteral("50cm"));
        EXPECT_EQ(Shown(form, "ROOMPRT_HEIGHT"), QStringLiteral("25cm"));
        // The expected count comes from the same function the printing uses, with all lengths in
        // millimetres. The last argument is 15 although 1 cm was entered: the 5 mm unprintable
        // edge is added to the overlap.
        const qint64 pages = calculateNumberOfPages(FView->PrinterPage(), TGPRect{0, 0, 1000, 500}, 500, {15, 15, 15, 15}, 15);
        EXPECT_EQ(Shown(form, "ROOMPRT_PAGESREQUIRED"), QStringLiteral("%1 pages will be printed.").arg(pages));
        // Leaves a width that differs from the proposed 100 cm, so the checks after the window can
        // tell a stored input from a default.
        Type(form, "ROOMPRT_WIDTH", QStringLiteral("60cm"));
        ClickOk(form);
    });
    EXPECT_TRUE(ok);
    // OK writes to two places: the caller's record for this print and the system data set for the
    // next one. The print type is stored as its code, not as the text shown in the box.
    EXPECT_EQ(settings.GetField(QStringLiteral("ROOMPRT_WIDTH")), QStringLiteral("60cm"));
    EXPECT_EQ(FServices.System.GetField(QStringLiteral("ROOMPRT_WIDTH")), QStringLiteral("60cm"));
    EXPECT_EQ(FServices.System.GetField(QStringLiteral("ROOMPRT_PRINTTYPE")), QStringLiteral("TILED"));

    // The next print starts from these settings but with the whole room; a cancelled window
    // keeps them.
    TGenericDataSet next;
    // The Stage chosen before is not carried over, while the width is. The typed 80 cm must then
    // vanish with the cancel.
    EXPECT_FALSE(RunWindow(next, [](TRoomPrintConfigForm& form) {
        EXPECT_EQ(form.WorkingCopy()->GetField(QStringLiteral("ROOMPRT_WIDTH")), QStringLiteral("60cm"));
        EXPECT_EQ(form.WorkingCopy()->GetField(QStringLiteral("ROOMPRT_PRINTAREA_SEL")), QStringLiteral("Whole room"));
        Type(form, "ROOMPRT_WIDTH", QStringLiteral("80cm"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("CLOSE_CANCEL")), Qt::LeftButton);
    }));
    EXPECT_EQ(FServices.System.GetField(QStringLiteral("ROOMPRT_WIDTH")), QStringLiteral("60cm"));
}

TEST_F(RoomPrintWindow, BadLengthsAndOverlapsAsLargeAsThePageAreRefused) {
    struct Case {
        // Each case names the field to spoil, the text typed into it, the message that replaces
        // the page count at once, and the beginning of the prompt that follows a click on OK.
        const char* field;
        const char* text;
        const char* shown;
        const char* asked;
    } cases[] = {
        {"ROOMPRT_OVERLAP", "20cm", "The overlap must be smaller than the printable page.",
         "The overlap of the pages must be smaller than the printable area"},
        {"ROOMPRT_OVERLAP", "19,6cm", "The overlap must be smaller than the printable page.",
         "The overlap of the pages must be smaller than the printable area"},
        {"ROOMPRT_MARGIN_LEFT", "abc cm", "abc cm is not a length in centimetres.", "abc cm is not a length."},
        {"ROOMPRT_MARGIN_TOP", "-5cm", "-5cm is not a length in centimetres.", "-5cm is not a length."},
        {"ROOMPRT_WIDTH", "0cm", "0cm is not a length in centimetres.", "0cm is not a length."},
    };
    TGenericDataSet settings;
    // All cases run in one open window, because a refused OK must leave it usable. The overlap of
    // 19,6 cm is the close one: 196 mm is below the printable 200 mm, but with the 5 mm edge it is
    // 201 mm.
    EXPECT_TRUE(RunWindow(settings, [&](TRoomPrintConfigForm& form) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // Enters the good values again, so the bad text of the previous case cannot be the one
            // that is reported.
            EnterTiledExample(form);
            Type(form, c.field, QString::fromUtf8(c.text));
            EXPECT_EQ(Shown(form, "ROOMPRT_PAGESREQUIRED"), QString::fromUtf8(c.shown));
            // OK from the other page: refused on the length's page, the length to mend.
            QTabBar* tabs = form.findChild<QTabWidget*>()->tabBar();
            // Goes to the second page first; only then does the return to page 0 show that the
            // refusal brought the user back to the field.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            ASSERT_EQ(tabs->currentIndex(), 1);
            // Remembers the number of prompts so far, to prove that this click adds exactly one.
            const qsizetype asked = FPrompts.Asked.size();
            ClickOk(form);
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(tabs->currentIndex(), 0) << "the length's page is not shown";
            EXPECT_EQ(form.focusWidget(), form.FieldControl(QLatin1String(c.field))) << "the length is not the field to mend";
            ASSERT_EQ(FPrompts.Asked.size(), asked + 1);
            EXPECT_TRUE(FPrompts.Asked.last().text.startsWith(QString::fromUtf8(c.asked)))
                << FPrompts.Asked.last().text.toStdString();
        }
        // After all refusals a good input still closes the window. The changed margin shows that
        // the values stored are the last ones typed.
        EnterTiledExample(form);
        Type(form, "ROOMPRT_MARGIN_LEFT", QStringLiteral("2cm"));
        ClickOk(form);
        EXPECT_FALSE(form.isVisible());
    }));
    EXPECT_EQ(settings.GetField(QStringLiteral("ROOMPRT_MARGIN_LEFT")), QStringLiteral("2cm"));
}

TEST_F(RoomPrintWindow, CancellingThePrinterChoiceStillRefreshesPrinterAndCount) {
    TGenericDataSet settings;
    RunWindow(settings, [this](TRoomPrintConfigForm& form) {
        EnterTiledExample(form);
        // Plants a wrong printer name and an empty count. Both can only come right if the form
        // refreshes them after the print dialog, even though that was cancelled.
        form.SetValue(QStringLiteral("ROOMPRT_PRINTER"), QStringLiteral("stale"));
        form.SetValue(QStringLiteral("ROOMPRT_PAGESREQUIRED"), QString());
        bool sawPrintDialog = false;
        // Queued before the click, because the click does not return until the print dialog is
        // closed. The timer fires inside that dialog's own loop, where it is the active modal
        // widget.
        QTimer::singleShot(0, [&sawPrintDialog] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                sawPrintDialog = true;
                dialog->reject();
            }
        });
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("PRINT_CONFIG_BUTTON")), Qt::LeftButton);
        EXPECT_TRUE(sawPrintDialog);
        // No printer is installed here: the field is emptied and says so.
        EXPECT_EQ(form.WorkingCopy()->GetField(QStringLiteral("ROOMPRT_PRINTER")), FView->Printer().printerName());
        // The record keeps the empty name, while the label puts a readable text in its place.
        EXPECT_EQ(Shown(form, "ROOMPRT_PRINTER"), FView->Printer().printerName().isEmpty()
                                                      ? QStringLiteral("No printer chosen")
                                                      : FView->Printer().printerName());
        EXPECT_EQ(Shown(form, "ROOMPRT_PAGESREQUIRED"), QStringLiteral("8 pages will be printed."));
    });
}

TEST_F(RoomPrintWindow, AViewIdNamesOnlyALiveView) {
    const QString id = FView->ViewId();
    // The id is a dollar sign followed by eight characters.
    EXPECT_TRUE(id.startsWith(u'$'));
    EXPECT_EQ(id.size(), 9);
    EXPECT_EQ(TRoomPrinter::FromViewId(id), FView.get());
    // Tries an empty id, a lone sign, one without the sign, one with letters that are no hex
    // digits, and a well-formed one that belongs to no view. Each has to give null.
    for (const char* bad : {"", "$", "12", "$XYZ", "$FFFFFFF0"}) EXPECT_EQ(TRoomPrinter::FromViewId(QLatin1String(bad)), nullptr) << bad;
    // Once the view is destroyed, its id must no longer lead to it. The text was copied before, so
    // it can still be looked up.
    FView.reset();
    EXPECT_EQ(TRoomPrinter::FromViewId(id), nullptr);
}

// Printing what the view shows, the "Show" page shows the view's options (greyed): read back as
// the window's own choice they print the same, so a box ticked there is what the print shows.
// "The choice below" shows the stored choice, untouched by what was shown before.
TEST_F(RoomPrintWindow, TheShowPageShowsWhatThePrintShows) {
    // The fields that make up the choice, check boxes and combo boxes mixed. The lambda below
    // tells them apart by their widget class.
    const char* const fields[] = {
        "ROOMPRT_SEAT",        "ROOMPRT_SEATFORMAT", "ROOMPRT_GUESTNAMES",    "ROOMPRT_GUESTNAMEFORMAT",
        "ROOMPRT_TABLENAMES",  "ROOMPRT_SEATNUMBERS", "ROOMPRT_MENUS",        "ROOMPRT_GUESTSTATE",
        "ROOMPRT_POSGUESTLINKS", "ROOMPRT_NEGGUESTLINKS", "ROOMPRT_DISTANCE", "ROOMPRT_INFOLABELS"};
    const struct {
        // The options given to the view. They come back in the order ViewOptionsToString writes
        // them, so the two texts may differ in order alone; printareas in the first case drops out
        // because no field stands for it.
        const char* view;
        const char* printed; // what the shown choice prints
    } cases[] = {
        {"seatno_small|guest_role1|labels|printareas|guestnames_custom", "seatno_small|guest_role1|labels|guestnames_custom"},
        {"tablenames|guestnames_full|seat_occupancy|menus", "guestnames_full|tablenames|seat_occupancy|menus"},
        {"guest_role3|guestnames_last|pos_links|neg_links|distance|gueststates", "gueststates|guestnames_last|guest_role3|neg_links|pos_links|distance"},
        {"guestnames_first", "guestnames_first"},
        // Seat marks the choice cannot name show as seats without a kind and print none.
        {"guest_role2|tablenames", "tablenames"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        FView->SetViewOptions(StringToViewOptions(QLatin1String(c.view)));
        // A fresh record for each case. The window is cancelled at the end, so a choice made in
        // one case is not kept for the next.
        TGenericDataSet settings;
        RunWindow(settings, [&](TRoomPrintConfigForm& form) {
            ASSERT_EQ(form.WorkingCopy()->GetField(QStringLiteral("ROOMPRT_DISPLAY")), QStringLiteral("DISPLAY"));
            // What the shown choice prints.
            const auto printed = [this, &form, &fields] {
                // Rebuilds a record from what the widgets display, not from the working copy,
                // which holds the stored choice.
                TGenericDataSet choice;
                // With CUSTOM, ReadPrintSettings takes the options from these fields instead of
                // from a view.
                choice.SetField(QStringLiteral("ROOMPRT_DISPLAY"), QStringLiteral("CUSTOM"));
                for (const char* field : fields) {
                    QWidget* w = form.FieldControl(QLatin1String(field));
                    if (auto* box = qobject_cast<QCheckBox*>(w)) {
                        // While the view decides, the boxes only display its options and must not
                        // be editable.
                        EXPECT_FALSE(box->isEnabled()) << field;
                        choice.SetField(QLatin1String(field), box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
                    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                        // Uses the entry's data, the code that is stored, rather than its
                        // translated text.
                        choice.SetField(QLatin1String(field), combo->currentData().toString());
                    } else {
                        ADD_FAILURE() << "no control for " << field;
                    }
                }
                return ViewOptionsToString(ReadPrintSettings(choice, *FRoom, {}).Options);
            };
            EXPECT_EQ(printed(), QLatin1String(c.printed));
            // The stored choice (the shipped one: seats, custom labels, table and seat numbers).
            Choose(form, "ROOMPRT_DISPLAY", QStringLiteral("The choice below"));
            // Switching to the own choice enables the boxes and fills them with the stored values,
            // whatever the view displayed before.
            EXPECT_TRUE(Control<QCheckBox>(form, "ROOMPRT_TABLENAMES")->isEnabled());
            EXPECT_TRUE(Control<QCheckBox>(form, "ROOMPRT_TABLENAMES")->isChecked());
            EXPECT_FALSE(Control<QCheckBox>(form, "ROOMPRT_INFOLABELS")->isChecked());
            EXPECT_EQ(Control<QComboBox>(form, "ROOMPRT_GUESTNAMEFORMAT")->currentData().toString(),
                      QStringLiteral("guestnames_custom"));
            Choose(form, "ROOMPRT_DISPLAY", QStringLiteral("What the room view shows"));
            // Going back must show the view's options again, so both sets have to survive the
            // switching.
            EXPECT_EQ(printed(), QLatin1String(c.printed));
            // Stays "1" even in the cases where the view shows no table names: displaying the
            // view's options must not write them into the record.
            EXPECT_EQ(form.WorkingCopy()->GetField(QStringLiteral("ROOMPRT_TABLENAMES")), QStringLiteral("1"));
        });
    }
}

TEST_F(RoomPrintWindow, PrintAndPdfGoThroughTheWindow) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    // With a file name set, the print goes into a file the test can examine.
    FView->Printer().setOutputFileName(printed);
    // The room is wider than high: printed landscape, so the example needs other pages.
    ScheduleOnWindow([](TRoomPrintConfigForm& form) {
        EnterTiledExample(form);
        // Only the end of the message is compared, as the number depends on the landscape page and
        // is checked against the file below.
        EXPECT_TRUE(Shown(form, "ROOMPRT_PAGESREQUIRED").endsWith(QStringLiteral("pages will be printed.")));
        ClickOk(form);
    });
    ASSERT_TRUE(FView->Print(nullptr));
    EXPECT_EQ(FView->Printer().pageLayout().orientation(), QPageLayout::Landscape);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {printed});
    ASSERT_TRUE(info.waitForFinished(30000));
    // Read after printing, when the page is landscape; taken earlier it would give the count for
    // the portrait page.
    const TPrintPage page = FView->PrinterPage();
    const qint64 pages = calculateNumberOfPages(page, FRoom->ERect(), 600, {15, 15, 15, 15}, 15);
    // The line break after the number keeps a count of 1 from matching a file of 12 pages.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))));

    // A cancelled window writes nothing.
    const QString pdf = dir.filePath(QStringLiteral("room.pdf"));
    ScheduleOnWindow([](TRoomPrintConfigForm& form) { form.reject(); });
    // The file name is given, so only the settings window appears. Cancelling it gives false
    // before any file is created.
    EXPECT_FALSE(FView->SavePDFToFile(pdf, nullptr));
    EXPECT_FALSE(QFile::exists(pdf));
    ScheduleOnWindow([](TRoomPrintConfigForm& form) { ClickOk(form); });
    EXPECT_TRUE(FView->SavePDFToFile(pdf, nullptr));
    EXPECT_TRUE(QFile::exists(pdf));
    // A folder that does not exist: the failure is shown.
    ScheduleOnWindow([](TRoomPrintConfigForm& form) { ClickOk(form); });
    // The window is accepted, yet the file cannot be created in a missing folder. The result is
    // false and the user is told.
    EXPECT_FALSE(FView->SavePDFToFile(dir.filePath(QStringLiteral("none/room.pdf")), nullptr));
    // Ends the test if there was no prompt, since last() needs an entry.
    ASSERT_FALSE(FPrompts.Asked.isEmpty());
    EXPECT_TRUE(FPrompts.Asked.last().text.startsWith(QStringLiteral("The PDF file")));
}

TEST_F(RoomPrintWindow, SavePdfAsksForTheFileAndKeepsItsFolder) {
    QTemporaryDir dir;
    // The folder last used for PDF files; the file dialog has to open there.
    FServices.System.SetField(QStringLiteral("PDF_DATADIR"), dir.path());
    const QString pdf = dir.filePath(QStringLiteral("sub/plan.pdf"));
    // The target folder differs from the start folder, so the last check can tell whether the new
    // one was kept.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QString startFolder;
    // The file dialog opens first and the settings window after it. The second step is therefore
    // queued from inside the first; queued together, both would fire in the file dialog, and the
    // second would not find its window.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        startFolder = dialog->directory().absolutePath();
        dialog->selectFile(pdf);
        ScheduleOnWindow([](TRoomPrintConfigForm& form) { ClickOk(form); });
        // QFileDialog makes accept protected; through the base class it can be called, and the
        // dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_TRUE(FView->SavePDF(nullptr));
    EXPECT_EQ(startFolder, QDir(dir.path()).absolutePath());
    EXPECT_TRUE(QFile::exists(pdf));
    // The folder of the chosen file replaces the one the dialog started in.
    EXPECT_EQ(FServices.System.GetField(QStringLiteral("PDF_DATADIR")), QFileInfo(pdf).absolutePath());
}

// On a computer without a printer the room goes through the print dialog, where a PDF file is
// chosen; a cancelled dialog prints nothing and leaves printing usable, and a second print keeps
// the first file and writes one beside it.
TEST_F(RoomPrintWindow, WithoutAPrinterThePrintAsksWhereToAndStaysUsable) {
    // With a printer installed the print would go there without asking, and the test would use
    // real paper.
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("room.pdf"));
    // The print dialog that follows the window: cancelled, or the PDF file typed and Print clicked.
    int dialogs = 0;
    // Prepares both windows of one print. The first timer answers the settings window; the one
    // queued after its OK fires in the loop of the print dialog that follows. The counter is held
    // by reference, so it shows how many print dialogs were answered.
    const auto answerPrintDialog = [&dialogs, pdf](bool print) {
        ScheduleOnWindow([&dialogs, pdf, print](TRoomPrintConfigForm& form) {
            ClickOk(form);
            QTimer::singleShot(0, [&dialogs, pdf, print] {
                auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr) << "no print dialog";
                ++dialogs;
                if (!print) {
                    dialog->reject();
                    return;
                }
                // Both widgets are found by the object names Qt gives them inside its own print
                // dialog, not by names of this program.
                auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
                ASSERT_TRUE(printers && name);
                // Takes the entry's text from Qt's own translations, so it is found in whatever
                // language the dialog is shown.
                const int entry = printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"));
                ASSERT_GE(entry, 0);
                printers->setFocus();
                // Walks to the entry with the arrow keys, so that the dialog switches to file
                // output by itself before the file name is typed.
                while (printers->currentIndex() != entry)
                    QTest::keyClick(printers, printers->currentIndex() < entry ? Qt::Key_Down : Qt::Key_Up);
                name->setFocus();
                name->selectAll();
                QTest::keyClicks(name, pdf);
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                ASSERT_NE(buttons, nullptr);
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
        });
    };
    answerPrintDialog(false);
    EXPECT_FALSE(FView->Print(nullptr));
    EXPECT_EQ(dialogs, 1);
    // Cancelling is no error, so no message may appear. The text after the check is evaluated only
    // when it fails, which is why last() is not reached on an empty list.
    EXPECT_TRUE(FPrompts.Asked.isEmpty()) << FPrompts.Asked.last().text.toStdString();
    // Printing again after the cancel shows that the cancelled print left nothing behind that
    // blocks the next one.
    answerPrintDialog(true);
    ASSERT_TRUE(FView->Print(nullptr));
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(QFile::exists(pdf));
    // The printer now prints into that file's folder without asking, into a new file.
    const QByteArray first = test::ReadAll(pdf);
    // Only the settings window is answered this time, as no print dialog is expected; the
    // unchanged counter below confirms it.
    ScheduleOnWindow([](TRoomPrintConfigForm& form) { ClickOk(form); });
    ASSERT_TRUE(FView->Print(nullptr));
    EXPECT_EQ(dialogs, 2);
    // The first file is compared byte for byte, so overwriting it with a similar print would be
    // noticed. The new print has to appear under a numbered name.
    EXPECT_EQ(test::ReadAll(pdf), first);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("room (2).pdf"))));
    EXPECT_TRUE(FPrompts.Asked.isEmpty());
}

// Review pictures of the window in both languages, with the worked example entered.
TEST_F(RoomPrintWindow, ReviewPictures) {
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        TGenericDataSet settings;
        RunWindow(settings, [lang](TRoomPrintConfigForm& form) {
            // By default the view decides what is shown, so the boxes start greyed in both
            // languages.
            EXPECT_FALSE(Control<QCheckBox>(form, "ROOMPRT_TABLENAMES")->isEnabled());
            Control<QComboBox>(form, "ROOMPRT_PRINTTYPE")->setFocus();
            // Goes by the index, since the entry's text differs between the languages. Entry 1 is
            // tiled printing, which the width typed below needs.
            while (Control<QComboBox>(form, "ROOMPRT_PRINTTYPE")->currentIndex() != 1)
                QTest::keyClick(Control<QComboBox>(form, "ROOMPRT_PRINTTYPE"), Qt::Key_Down);
            Type(form, "ROOMPRT_WIDTH", QStringLiteral("60cm"));
            Type(form, "ROOMPRT_OVERLAP", QStringLiteral("1cm"));
            // The wording depends on the language, so the test only asks for some message.
            EXPECT_FALSE(Shown(form, "ROOMPRT_PAGESREQUIRED").isEmpty());
            const QString name = test::ArtifactDir() + QStringLiteral("/room_print_window_%1.png").arg(QLatin1String(lang));
            EXPECT_TRUE(form.grab().save(name));
            QTabWidget* tabs = form.findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            // Changes the page by keyboard; the index is checked next, since the second picture
            // would otherwise show the first page again.
            QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
            ASSERT_EQ(tabs->currentIndex(), 1);
            // Reads the text of entry 1 from the box itself, so Choose finds it in either
            // language. It is the own choice, which enables the boxes for the second picture.
            Choose(form, "ROOMPRT_DISPLAY", form.findChild<QComboBox*>(QStringLiteral("ROOMPRT_DISPLAY"))->itemText(1));
            EXPECT_TRUE(Control<QCheckBox>(form, "ROOMPRT_TABLENAMES")->isEnabled());
            EXPECT_TRUE(form.grab().save(test::ArtifactDir() + QStringLiteral("/room_print_window_show_%1.png").arg(QLatin1String(lang))));
        });
    }
}

} // namespace
} // namespace qv
