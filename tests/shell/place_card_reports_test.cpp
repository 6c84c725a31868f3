// Place cards as a planner makes them: Reports > New Report, the kind "Place cards" and a card
// layout picked from the list of the program's layouts; "Edit card layout..." opens the card
// designer on the layout picked (on the standard cards, on the designer's layout of them); the PDF holds one card per seated guest; a report that names a
// layout this installation does not have is refused with a message when it runs, and keeps the
// name when its settings are opened and confirmed.

#include "cards/card_config.h"
#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "cards/ui/card_view_control.h"
#include "common/planner_session.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "dialogs/dynamic_prompt.h"
#include "controls/dock_controls.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "plan/guest.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "program_folders.h"
#include "shell/menu_path.h"
#include "reports/pdf_tools.h"
#include "reports/report_list.h"
#include "reports/ui/report_form.h"
#include "reports/ui/report_viewer.h"
#include "shell/main_window.h"
#include "views/seated_room.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QImage>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

QString Plain(QString text) {
    return text.remove(u'&');
}

// Clicks the entries of a menu-bar path by their visible texts; each must be visible and
// enabled. The last entry's command runs inside the click.
void ClickMenuPath(QMainWindow& window, const QStringList& path) {
    // What runs in a planner's pause between two steps (the menus' states among it).
    QCoreApplication::processEvents();
    window.activateWindow();
    QMenuBar* bar = window.menuBar();
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (Plain(a->text()) == path.first()) top = a;
    ASSERT_TRUE(top && top->isVisible() && top->isEnabled()) << path.first().toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    ASSERT_TRUE(menu && menu->isVisible()) << path.first().toStdString();
    for (qsizetype i = 1; i < path.size(); ++i) {
        QAction* entry = nullptr;
        QStringList seen;
        for (QAction* a : menu->actions()) {
            seen << Plain(a->text()) + (a->isEnabled() ? QString() : QStringLiteral(" (greyed)"));
            if (Plain(a->text()) == path.at(i)) entry = a;
        }
        ASSERT_TRUE(entry && entry->isVisible() && entry->isEnabled())
            << path.join(u'>').toStdString() << " among " << seen.join(u'|').toStdString();
        const QPoint at = menu->actionGeometry(entry).center();
        if (entry->menu()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            ASSERT_TRUE(QTest::qWaitFor([&] { return bool(entry->menu()->isVisible()); }));
            menu = entry->menu();
        } else {
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        }
    }
}

// Runs step inside the loop of the next modal dialog of type T, once it is up (and gives up
// with the owner).
template <class T>
void WhenModal(QObject* owner, std::function<void(T*)> step) {
    auto* timer = new QTimer(owner);
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, step] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && !deadline.hasExpired()) return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
            return;
        }
        step(dialog);
    });
    timer->start(10);
}

// Answers the next file dialog with the file.
void AnswerFileDialog(QObject* owner, const QString& file) {
    WhenModal<QFileDialog>(owner, [file](QFileDialog* dialog) {
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    });
}

// Picks the entry of that text from the combo's list with the mouse.
void Choose(QComboBox* combo, const QString& text) {
    ASSERT_NE(combo, nullptr);
    const int row = combo->findText(text);
    ASSERT_GE(row, 0) << text.toStdString();
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(view->isVisible()); }));
    const QModelIndex index = view->model()->index(row, combo->modelColumn(), combo->rootModelIndex());
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!view->isVisible()); }));
    EXPECT_EQ(combo->currentText(), text);
}

void ShowTab(QWidget* dialog, const QString& text) {
    auto* bar = dialog->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == text) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            ASSERT_EQ(bar->currentIndex(), i);
            return;
        }
    FAIL() << "no page " << text.toStdString();
}

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// The pictures on the pages a viewer shows.
qsizetype PicturesOnPages(const TTmfViewer* viewer) {
    qsizetype pictures = 0;
    for (const QString& line : viewer->PageLines())
        if (line.startsWith(QLatin1String("DB "))) ++pictures;
    return pictures;
}

// Clicks the viewer's toolbar button of the action.
void ClickPageButton(TTmfViewer* viewer, const QString& action) {
    QAction* a = viewer->FindViewerAction(action);
    QWidget* button = nullptr;
    for (QToolBar* bar : viewer->findChildren<QToolBar*>())
        if (QWidget* b = a ? bar->widgetForAction(a) : nullptr; b && b->isVisible()) button = b;
    ASSERT_NE(button, nullptr) << action.toStdString();
    ASSERT_TRUE(a->isEnabled()) << action.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

class PlaceCardReports : public test::ProgramFolders {
protected:
    static constexpr int kSeated = 40;

    void SetUp() override {
        ProgramFolders::SetUp();
        SetLanguage(QStringLiteral("EN"));
        Form = std::make_unique<TQVMainForm>();
        Form->resize(1200, 800);
        // Four tables of ten, every seat taken, and two guests without a seat yet.
        const QString file = FUser.filePath(QStringLiteral("wedding.qve"));
        {
            test::TSeatedRoom seated(4, 2);
            seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
            for (const char* name : {"Ulla Unplaced", "Viktor Waiting"}) {
                auto guest = std::make_unique<TQV_Guest>(&seated.Event, nullptr);
                const QStringList parts = QString::fromUtf8(name).split(u' ');
                guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), parts.at(0));
                guest->FGuestData->SetField(QStringLiteral("SURNAME"), parts.at(1));
                seated.Event.GuestList()->AddGuest(std::move(guest));
            }
            for (int i = 0; i < seated.Event.GuestList()->Count(); ++i) {
                TQV_Guest* g = seated.Event.GuestList()->GetGuest(i);
                const QString name = g->FGuestData->GetField(QStringLiteral("FIRSTNAME")) + u' ' +
                                     g->FGuestData->GetField(QStringLiteral("SURNAME"));
                (i < kSeated ? Seated : Unseated) << name;
            }
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
        }
        SetDataServices(Form.get());
        ASSERT_TRUE(Form->OpenEventFile(file));
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    void TearDown() override {
        FreeCardDesigner();
        Form.reset();
        ProgramCards().Layouts().TakeAll();
        ProgramCards().Formats().TakeAll();
        ProgramFolders::TearDown();
    }

    TReportList* Reports() const { return Form->Hub()->EventData()->ReportList(); }
    TTmfViewer* FrontViewer() const { return qobject_cast<TTmfViewer*>(Form->PageControl()->currentWidget()); }

    // Reports > New Report, named, of the kind "Place cards"; then inside the dialog on its
    // page "Place cards", before OK.
    void NewPlaceCardReport(const QString& name, const std::function<void(TReportForm1*)>& onCardsPage) {
        bool ran = false;
        WhenModal<TReportForm1>(Form.get(), [&](TReportForm1* dialog) {
            ran = true;
            auto* title = dialog->findChild<QLineEdit*>(QStringLiteral("RPT_NAME"));
            ASSERT_NE(title, nullptr);
            title->selectAll();
            QTest::keyClicks(title, name);
            Choose(dialog->findChild<QComboBox*>(QStringLiteral("RPT_TYPE")), QStringLiteral("Place cards"));
            ShowTab(dialog, QStringLiteral("Place cards"));
            onCardsPage(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CLOSE_OK")), Qt::LeftButton);
        });
        ClickMenuPath(*Form, {QStringLiteral("Reports"), QStringLiteral("New Report...")});
        EXPECT_TRUE(ran);
    }

    // Window > Card Designer: the layout picked from the list, a picture placed with the
    // picture tool at a card point (mm; its file chosen in the picture dialog) and the design
    // saved under a new name through the name prompt; the designer is closed again.
    void SaveLayoutWithPicture(const QString& layout, const QString& picture, QPointF at, const QString& name) {
        ClickMenuPath(*Form, {QStringLiteral("Window"), QStringLiteral("Card Designer")});
        TFormCardDesigner* designer = CardDesignerWindow(false);
        ASSERT_NE(designer, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designer));
        Choose(designer->LayoutCombo(), layout);
        const auto button = [designer](const char* action) {
            return test::ToolbarButton(designer, designer->FindAction(QLatin1String(action)));
        };
        QWidget* tool = button("TOOL_IMAGEOBJECT");
        ASSERT_NE(tool, nullptr);
        QTest::mouseClick(tool, Qt::LeftButton);
        const int objects = designer->EditCardLayout()->CardCanvas()->ChildCount();
        AnswerFileDialog(designer, picture);
        TQV_CardViewControl* view = designer->View();
        view->grab(); // the view knows the screen resolution from its first paint
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(view->MMToPixelsX(at.x())), int(view->MMToPixelsY(at.y()))));
        ASSERT_EQ(designer->EditCardLayout()->CardCanvas()->ChildCount(), objects + 1) << "no picture was placed";
        bool named = false;
        WhenModal<TDynamicPromptForm>(designer, [&](TDynamicPromptForm* prompt) {
            named = true;
            // The name is the prompt's first text field.
            QLineEdit* field = nullptr;
            for (QLineEdit* edit : prompt->findChildren<QLineEdit*>())
                if (!field && edit->isVisible() && !qobject_cast<QComboBox*>(edit->parentWidget())) field = edit;
            if (field == nullptr) {
                prompt->reject();
                FAIL() << "the name prompt has no text field";
            }
            field->selectAll();
            QTest::keyClicks(field, name);
            for (QPushButton* b : prompt->findChildren<QPushButton*>())
                if (Plain(b->text()) == u"OK") QTest::mouseClick(b, Qt::LeftButton);
        });
        QWidget* save = button("CARDLAYOUT_SAVE");
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_TRUE(named);
        ASSERT_NE(ProgramCards().Layouts().FindItemByName(name), nullptr);
        designer->close();
    }

    // A rose picture saved as picture, the layout of that name made of the place card with the
    // rose in the designer, and the report "Garden" of its cards, whose page is in front.
    void NewGardenCards(const QString& picture, const QString& layout) {
        QImage rose(120, 80, QImage::Format_RGB32);
        rose.fill(QColor(200, 30, 60));
        rose.setDotsPerMeterX(6000);
        rose.setDotsPerMeterY(6000);
        ASSERT_TRUE(rose.save(picture));
        SaveLayoutWithPicture(QStringLiteral("Place card"), picture, {3, 3}, layout);
        NewPlaceCardReport(QStringLiteral("Garden"), [&](TReportForm1* dialog) {
            Choose(dialog->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL")), layout);
        });
    }

    // In the designer open on the layout: a second rose beside the first, and the layout saved in
    // place (it is the planner's own layout).
    static void AddSecondRoseAndSave(TFormCardDesigner* designer, const QString& picture) {
        QWidget* tool = test::ToolbarButton(designer, designer->FindAction(QStringLiteral("TOOL_IMAGEOBJECT")));
        QWidget* store = test::ToolbarButton(designer, designer->FindAction(QStringLiteral("CARDLAYOUT_SAVE")));
        ASSERT_TRUE(tool && store);
        QTest::mouseClick(tool, Qt::LeftButton);
        AnswerFileDialog(designer, picture);
        TQV_CardViewControl* view = designer->View();
        view->grab();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(view->MMToPixelsX(40)), int(view->MMToPixelsY(3))));
        QTest::mouseClick(store, Qt::LeftButton);
    }

    std::unique_ptr<TQVMainForm> Form;
    QStringList Seated;
    QStringList Unseated;
};

TEST_F(PlaceCardReports, TheLayoutIsPickedFromTheListAndPrintsACardForEachSeatedGuest) {
    QDir().mkpath(test::ArtifactDir() + QStringLiteral("/cards"));
    NewPlaceCardReport(QStringLiteral("Place cards"), [&](TReportForm1* dialog) {
        auto* layouts = dialog->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL"));
        ASSERT_NE(layouts, nullptr);
        EXPECT_FALSE(layouts->isEditable());
        // The program's standard cards first, then the shipped layouts by name.
        EXPECT_EQ(Items(layouts), (QStringList{QStringLiteral("Standard folded cards"), QStringLiteral("Folded card 95 x 90"),
                                               QStringLiteral("Name badge"), QStringLiteral("Place card"),
                                               QStringLiteral("Tent card"), QStringLiteral("Ticket")}));
        EXPECT_EQ(layouts->currentIndex(), 0);
        auto* edit = dialog->findChild<QPushButton*>(QStringLiteral("EDIT_CARDLAYOUT"));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isEnabled());
        Choose(layouts, QStringLiteral("Place card"));
        EXPECT_TRUE(edit->isEnabled());
        EXPECT_EQ(dialog->Frame()->LocalFormData()->GetField(QStringLiteral("RPT_CARDLAYOUT_SEL")),
                  QStringLiteral("Place card"));
    });
    ASSERT_EQ(Reports()->Count(), 1);
    TQV_Report* report = Reports()->GetReport(0);
    EXPECT_EQ(report->FReportData->GetField(QStringLiteral("RPT_TYPE")), QStringLiteral("RPT_TYPE_PLACECARDS"));
    EXPECT_EQ(report->FReportData->GetField(QStringLiteral("RPT_CARDLAYOUT_SEL")), QStringLiteral("Place card"));
    TTmfViewer* viewer = FrontViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->Painter()->FMessage.isEmpty()) << viewer->Painter()->FMessage.toStdString();
    EXPECT_EQ(viewer->Painter()->PageCount(), 4);

    const QString pdf = FUser.filePath(QStringLiteral("cards.pdf"));
    AnswerFileDialog(Form.get(), pdf);
    ClickMenuPath(*Form, {QStringLiteral("Reports"), QStringLiteral("Save as PDF"), QStringLiteral("Place cards")});
    ASSERT_TRUE(QFileInfo::exists(pdf));
    if (!test::HavePdfTools()) GTEST_SKIP() << "poppler-utils are not installed";
    // Ten cards to a sheet: four sheets, each seated guest on exactly one card.
    EXPECT_TRUE(test::RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\b"))));
    const QString text = test::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_EQ(Seated.size(), kSeated);
    for (const QString& name : std::as_const(Seated)) EXPECT_EQ(text.count(name), 1) << name.toStdString();
    for (const QString& name : std::as_const(Unseated)) EXPECT_FALSE(text.contains(name)) << name.toStdString();
    test::RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                               QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                                               test::ArtifactDir() + QStringLiteral("/cards/place_card_report_page1")});
}

// Two cards for each guest with a frame to cut along, both set on the page "Place cards": twice
// the sheets, every seated guest on two cards, one grey frame around each card. Review picture
// of the first sheet.
TEST_F(PlaceCardReports, CardsPerGuestAndTheCutFrameAreSetInTheSettings) {
    NewPlaceCardReport(QStringLiteral("Place cards"), [&](TReportForm1* dialog) {
        Choose(dialog->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL")), QStringLiteral("Place card"));
        auto* perGuest = dialog->findChild<QLineEdit*>(QStringLiteral("RPT_CARDS_PER_GUEST"));
        ASSERT_NE(perGuest, nullptr);
        ASSERT_TRUE(perGuest->isVisible());
        EXPECT_EQ(perGuest->text(), QStringLiteral("1"));
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }, 3000));
        QTest::mouseClick(perGuest, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([perGuest] { return perGuest->hasFocus(); }, 3000));
        QTest::keyClick(perGuest, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(perGuest, QStringLiteral("2"));
        QTest::keyClick(perGuest, Qt::Key_Tab);
        EXPECT_EQ(perGuest->text(), QStringLiteral("2"));
        EXPECT_EQ(dialog->Frame()->LocalFormData()->GetField(QStringLiteral("RPT_CARDS_PER_GUEST")), QStringLiteral("2"));
        auto* frame = dialog->findChild<QCheckBox*>(QStringLiteral("RPT_CARD_DRAWFRAME"));
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->isVisible());
        EXPECT_FALSE(frame->isChecked());
        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(8, frame->height() / 2));
        EXPECT_TRUE(frame->isChecked());
        QDir().mkpath(test::ArtifactDir() + QStringLiteral("/cards"));
        EXPECT_TRUE(dialog->grab().save(test::ArtifactDir() + QStringLiteral("/cards/report_settings_cards_page_EN.png")));
    });
    ASSERT_EQ(Reports()->Count(), 1);
    TQV_Report* report = Reports()->GetReport(0);
    EXPECT_EQ(report->FReportData->GetField(QStringLiteral("RPT_CARDS_PER_GUEST")), QStringLiteral("2"));
    EXPECT_EQ(report->FReportData->GetField(QStringLiteral("RPT_CARD_DRAWFRAME")), QStringLiteral("1"));
    TTmfViewer* viewer = FrontViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Painter()->PageCount(), 8);

    const QString pdf = FUser.filePath(QStringLiteral("cards.pdf"));
    AnswerFileDialog(Form.get(), pdf);
    ClickMenuPath(*Form, {QStringLiteral("Reports"), QStringLiteral("Save as PDF"), QStringLiteral("Place cards")});
    ASSERT_TRUE(QFileInfo::exists(pdf));
    if (!test::HavePdfTools()) GTEST_SKIP() << "poppler-utils are not installed";
    const QString text = test::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const QString& name : std::as_const(Seated)) EXPECT_EQ(text.count(name), 2) << name.toStdString();
    // The frames: pdftoppm draws them; a card's frame crosses the page's left margin column.
    const QString png = test::ArtifactDir() + QStringLiteral("/cards/place_cards_two_per_guest_framed");
    test::RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                               QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png});
    QImage sheet(png + QStringLiteral(".png"));
    ASSERT_FALSE(sheet.isNull());
    // 15 mm from the left at 100 dpi: the left edge of the first column of cards, grey from
    // the first card's top (13.5 mm) to the last card's bottom.
    const int x = qRound(15.0 / 25.4 * 100.0);
    int dark = 0;
    for (int y = qRound(20.0 / 25.4 * 100); y < qRound(280.0 / 25.4 * 100); ++y)
        for (int dx = -1; dx <= 1; ++dx)
            if (qGray(sheet.pixel(x + dx, y)) < 200) {
                ++dark;
                break;
            }
    EXPECT_GT(dark, qRound(250.0 / 25.4 * 100) * 9 / 10) << "no frame along the cards' left edge";
}

// A picture on a designed layout reaches every printed card: the place card (with its texts and
// QR code) and the name badge, each with a picture added in the card designer, saved as PDF,
// hold one picture per card. Review pictures of the first sheet of each.
TEST_F(PlaceCardReports, APictureOfTheLayoutIsOnEveryPrintedCard) {
    QImage rose(120, 80, QImage::Format_RGB32);
    rose.fill(QColor(200, 30, 60));
    rose.setDotsPerMeterX(6000); // 20 x 13 mm
    rose.setDotsPerMeterY(6000);
    const QString picture = FUser.filePath(QStringLiteral("rose.png"));
    ASSERT_TRUE(rose.save(picture));
    QDir().mkpath(test::ArtifactDir() + QStringLiteral("/cards"));
    const struct {
        const char* layout;
        QPointF at;
        const char* name;
        int sheets;
        const char* artifact;
    } cases[] = {{"Place card", {3, 3}, "Place card with rose", 4, "place_cards"},
                 {"Name badge", {64, 43}, "Badge with rose", 5, "name_badges"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const QString name = QLatin1String(c.name);
        SaveLayoutWithPicture(QLatin1String(c.layout), picture, c.at, name);
        NewPlaceCardReport(name, [&](TReportForm1* dialog) {
            Choose(dialog->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL")), name);
        });
        const QString pdf = FUser.filePath(name + QStringLiteral(".pdf"));
        AnswerFileDialog(Form.get(), pdf);
        ClickMenuPath(*Form, {QStringLiteral("Reports"), QStringLiteral("Save as PDF"), name});
        ASSERT_TRUE(QFileInfo::exists(pdf));
        if (!test::HavePdfTools()) GTEST_SKIP() << "poppler-utils are not installed";
        EXPECT_TRUE(test::RunTool(QStringLiteral("pdfinfo"), {pdf})
                        .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(c.sheets))));
        // "pdfimages -list": two heading lines, then one line per picture drawn.
        const QStringList images = test::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                       .split(u'\n', Qt::SkipEmptyParts)
                                       .mid(2);
        EXPECT_EQ(images.size(), kSeated) << images.join(u'\n').toStdString();
        // The guests' names are still there beside the picture.
        const QString text = test::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        for (const QString& guest : std::as_const(Seated)) EXPECT_TRUE(text.contains(guest.section(u' ', 0, 0))) << guest.toStdString();
        test::RunTool(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                       QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                       test::ArtifactDir() + QStringLiteral("/cards/%1_with_picture").arg(QLatin1String(c.artifact))});
    }
}

// A layout changed and saved in the card designer while its cards' page is shown: the page shows
// the cards as the layout is now once it is brought to the front again, and so does its PDF
// button. Before, both kept the cards of the page's first run.
TEST_F(PlaceCardReports, ALayoutSavedInTheDesignerIsOnThePageAndInItsPdf) {
    const QString picture = FUser.filePath(QStringLiteral("rose.png"));
    const QString layout = QStringLiteral("Garden cards");
    ASSERT_NO_FATAL_FAILURE(NewGardenCards(picture, layout));
    TTmfViewer* viewer = FrontViewer();
    ASSERT_NE(viewer, nullptr);
    const qsizetype before = viewer->PageLines().size();

    // A second rose on the layout, saved in the designer.
    ClickMenuPath(*Form, {QStringLiteral("Window"), QStringLiteral("Card Designer")});
    TFormCardDesigner* designer = CardDesignerWindow(false);
    ASSERT_NE(designer, nullptr);
    Choose(designer->LayoutCombo(), layout);
    ASSERT_NO_FATAL_FAILURE(AddSecondRoseAndSave(designer, picture));
    designer->close();

    // The page brought to the front again.
    QTabBar* tabs = Form->PageControl()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(Form->PageControl()->indexOf(viewer)).center());
    ASSERT_EQ(FrontViewer(), viewer);
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->PageLines().size() > before; }))
        << "the page kept the cards of its first run";

    // Its PDF button: two roses on every card.
    const QString pdf = FUser.filePath(QStringLiteral("garden.pdf"));
    AnswerFileDialog(Form.get(), pdf);
    QAction* save = viewer->FindViewerAction(QStringLiteral("SAVE_PDF"));
    QWidget* button = nullptr;
    for (QToolBar* bar : viewer->findChildren<QToolBar*>())
        if (QWidget* b = bar->widgetForAction(save); b && b->isVisible()) button = b;
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    if (!test::HavePdfTools()) GTEST_SKIP() << "poppler-utils are not installed";
    const QStringList images = test::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(u'\n', Qt::SkipEmptyParts)
                                   .mid(2);
    EXPECT_EQ(images.size(), 2 * kSeated);
}

// Report settings from the page's own button, Edit card layout..., OK; a second rose added to the
// layout in the designer, saved there and the designer closed: the page in front shows it on
// every card without a switch of pages (or says that it is out of date, and its Refresh shows
// it). Before, the page kept the cards of the layout as it was until it was brought to the front
// again.
TEST_F(PlaceCardReports, ALayoutSavedFromThePagesSettingsIsOnThePageWithoutATabSwitch) {
    const QString picture = FUser.filePath(QStringLiteral("rose.png"));
    const QString layout = QStringLiteral("Garden cards");
    ASSERT_NO_FATAL_FAILURE(NewGardenCards(picture, layout));
    TTmfViewer* viewer = FrontViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(PicturesOnPages(viewer), kSeated);
    // Wide enough for the page's whole toolbar.
    Form->resize(1600, 900);
    QCoreApplication::processEvents();

    bool opened = false;
    WhenModal<TReportForm1>(Form.get(), [&](TReportForm1* dialog) {
        ShowTab(dialog, QStringLiteral("Place cards"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("EDIT_CARDLAYOUT")), Qt::LeftButton);
        TFormCardDesigner* designer = CardDesignerWindow(false);
        opened = designer && designer->isVisible() && designer->SelCardLayout() == ProgramCards().Layouts().FindItemByName(layout);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CLOSE_OK")), Qt::LeftButton);
    });
    ClickPageButton(viewer, QStringLiteral("CONFIG_REPORT"));
    ASSERT_TRUE(opened) << "Edit card layout... did not open the designer on the report's layout";
    TFormCardDesigner* designer = CardDesignerWindow(false);
    ASSERT_TRUE(designer && designer->isVisible());
    ASSERT_NO_FATAL_FAILURE(AddSecondRoseAndSave(designer, picture));
    // The designer came up from the settings dialog and keeps the program's input until it is
    // closed: meanwhile the page says that it is out of date.
    if (QApplication::activeModalWidget() == designer) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->SaysOutOfDate(); }, 10000));
    }
    designer->close();

    ASSERT_EQ(FrontViewer(), viewer);
    if (!QTest::qWaitFor([&] { return PicturesOnPages(viewer) == 2 * kSeated; }, 10000)) {
        ASSERT_TRUE(viewer->SaysOutOfDate()) << "the page shows the cards of the old layout as current";
        QTest::mouseClick(viewer->OutOfDateNote()->findChild<QToolButton*>(QStringLiteral("OutOfDateRefresh")), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return PicturesOnPages(viewer) == 2 * kSeated; }, 10000));
    }
    EXPECT_FALSE(viewer->SaysOutOfDate());
    EXPECT_EQ(FrontViewer(), viewer);
}

TEST_F(PlaceCardReports, EditCardLayoutOpensTheDesignerOnThePickedLayout) {
    NewPlaceCardReport(QStringLiteral("Tent cards"), [&](TReportForm1* dialog) {
        Choose(dialog->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL")), QStringLiteral("Tent card"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("EDIT_CARDLAYOUT")), Qt::LeftButton);
        TFormCardDesigner* designer = CardDesignerWindow(false);
        ASSERT_TRUE(designer && designer->isVisible());
        EXPECT_EQ(designer->SelCardLayout(), ProgramCards().Layouts().FindItemByName(QStringLiteral("Tent card")));
        designer->close();
    });
    ASSERT_EQ(Reports()->Count(), 1);
    EXPECT_EQ(Reports()->GetReport(0)->FReportData->GetField(QStringLiteral("RPT_CARDLAYOUT_SEL")),
              QStringLiteral("Tent card"));
}

// The standard folded cards the dialog proposes are drawn by the program: "Edit card layout..."
// gives the report the designer's layout of the same cards and opens the designer on it.
TEST_F(PlaceCardReports, EditCardLayoutOfTheStandardCardsOpensTheDesignersFoldedCard) {
    NewPlaceCardReport(QStringLiteral("Folded cards"), [&](TReportForm1* dialog) {
        auto* layouts = dialog->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL"));
        ASSERT_NE(layouts, nullptr);
        ASSERT_EQ(layouts->currentText(), QStringLiteral("Standard folded cards"));
        auto* edit = dialog->findChild<QPushButton*>(QStringLiteral("EDIT_CARDLAYOUT"));
        ASSERT_TRUE(edit && edit->isEnabled()) << "Edit card layout... is greyed for the proposed cards";
        QTest::mouseClick(edit, Qt::LeftButton);
        TFormCardDesigner* designer = CardDesignerWindow(false);
        ASSERT_TRUE(designer && designer->isVisible()) << "no card designer";
        EXPECT_EQ(designer->SelCardLayout(), ProgramCards().Layouts().FindItemByName(QStringLiteral("Folded card 95 x 90")));
        EXPECT_EQ(layouts->currentText(), QStringLiteral("Folded card 95 x 90"));
        QDir().mkpath(test::ArtifactDir() + QStringLiteral("/cards"));
        EXPECT_TRUE(designer->grab().save(test::ArtifactDir() + QStringLiteral("/cards/designer_folded_card.png")));
        designer->close();
    });
    ASSERT_EQ(Reports()->Count(), 1);
    EXPECT_EQ(Reports()->GetReport(0)->FReportData->GetField(QStringLiteral("RPT_CARDLAYOUT_SEL")),
              QStringLiteral("Folded card 95 x 90"));
}

TEST_F(PlaceCardReports, AReportNamingAnUnknownLayoutIsRefusedAndKeepsTheName) {
    test::TScriptedPrompts prompts;
    // A report file of another installation, whose layout is called differently.
    TQV_Report old(QUuid::createUuid(), QString(), QStringLiteral("Tischkarten"));
    old.FReportData->SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_PLACECARDS"));
    old.FReportData->SetField(QStringLiteral("RPT_CARDLAYOUT_SEL"), QStringLiteral("Platzkarte"));
    const QString qvx = FUser.filePath(QStringLiteral("tischkarten.qvx"));
    old.SaveReport(qvx);
    // The kept settings dialog shows a known layout first.
    NewPlaceCardReport(QStringLiteral("Place cards"), [&](TReportForm1* dialog) {
        Choose(dialog->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL")), QStringLiteral("Place card"));
    });
    AnswerFileDialog(Form.get(), qvx);
    ClickMenuPath(*Form, {QStringLiteral("Reports"), QStringLiteral("Import Report...")});
    ASSERT_EQ(Reports()->Count(), 2);
    TQV_Report* report = Reports()->GetReport(1);
    const QString refusal = QStringLiteral("There is no card layout \"Platzkarte\", so no place cards were printed.");

    // The viewer says why there is no page.
    TTmfViewer* viewer = FrontViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->EReport(), report);
    EXPECT_TRUE(viewer->Painter()->FMessage.startsWith(refusal)) << viewer->Painter()->FMessage.toStdString();
    EXPECT_EQ(viewer->Painter()->PageCount(), 0);
    QDir().mkpath(test::ArtifactDir() + QStringLiteral("/cards"));
    EXPECT_TRUE(viewer->grab().save(test::ArtifactDir() + QStringLiteral("/cards/place_card_report_unknown_layout.png")));

    // A PDF is refused with the same reason.
    const QString pdf = FUser.filePath(QStringLiteral("tischkarten.pdf"));
    AnswerFileDialog(Form.get(), pdf);
    ClickMenuPath(*Form, {QStringLiteral("Reports"), QStringLiteral("Save as PDF"), QStringLiteral("Tischkarten")});
    EXPECT_FALSE(QFileInfo::exists(pdf));
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_TRUE(prompts.Asked.at(0).text.contains(refusal)) << prompts.Asked.at(0).text.toStdString();

    // Its settings show the name, marked as none of the layouts, and keep it through OK.
    bool ran = false;
    WhenModal<TReportForm1>(Form.get(), [&](TReportForm1* dialog) {
        ran = true;
        ShowTab(dialog, QStringLiteral("Place cards"));
        auto* layouts = dialog->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL"));
        EXPECT_EQ(layouts->currentIndex(), layouts->count() - 1);
        EXPECT_EQ(layouts->currentText(), QStringLiteral("Platzkarte (not in the list)"));
        // The preview names the layout that is missing.
        EXPECT_TRUE(dialog->grab().save(test::ArtifactDir() + QStringLiteral("/cards/report_settings_unknown_layout.png")));
        // The designer has nothing to open: said, and the name stays.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("EDIT_CARDLAYOUT")), Qt::LeftButton);
        // (No ASSERT here: the dialog must still be closed below.)
        EXPECT_EQ(prompts.Asked.size(), 2) << "the click said nothing";
        if (prompts.Asked.size() == 2) {
            EXPECT_EQ(prompts.Asked.at(1).key, QStringLiteral("EDIT_CARDLAYOUT_UNKNOWN"));
            EXPECT_TRUE(prompts.Asked.at(1).text.contains(QStringLiteral("Platzkarte"))) << prompts.Asked.at(1).text.toStdString();
        }
        EXPECT_EQ(layouts->currentText(), QStringLiteral("Platzkarte (not in the list)"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CLOSE_OK")), Qt::LeftButton);
    });
    ClickMenuPath(*Form, {QStringLiteral("Reports"), QStringLiteral("Edit Report"), QStringLiteral("Tischkarten")});
    EXPECT_TRUE(ran);
    EXPECT_EQ(report->FReportData->GetField(QStringLiteral("RPT_CARDLAYOUT_SEL")), QStringLiteral("Platzkarte"));
}

// The settings on the page "Place cards" with the list of layouts open, in English and German.
TEST_F(PlaceCardReports, ReviewPicturesOfTheLayoutList) {
    QDir().mkpath(test::ArtifactDir() + QStringLiteral("/cards"));
    for (const char* lang : {"EN", "DE"}) {
        Form->WindowServices()->LanguageAction(QLatin1String(lang))->trigger();
        const bool de = QByteArray(lang) == "DE";
        bool ran = false;
        WhenModal<TReportForm1>(Form.get(), [&](TReportForm1* dialog) {
            ran = true;
            Choose(dialog->findChild<QComboBox*>(QStringLiteral("RPT_TYPE")),
                   de ? QStringLiteral("Tischkarten") : QStringLiteral("Place cards"));
            ShowTab(dialog, de ? QStringLiteral("Tischkarten") : QStringLiteral("Place cards"));
            auto* layouts = dialog->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL"));
            // The program's own layout by its German name in German.
            Choose(layouts, de ? QStringLiteral("Tischkarte") : QStringLiteral("Place card"));
            EXPECT_EQ(layouts->itemText(0), de ? QStringLiteral("Standard-Klappkarten") : QStringLiteral("Standard folded cards"));
            layouts->showPopup();
            QWidget* popup = layouts->view()->window();
            ASSERT_TRUE(QTest::qWaitFor([&] { return bool(popup->isVisible()); }));
            // The list is a window of its own: drawn below its combo.
            QImage picture(dialog->size() + QSize(0, 40), QImage::Format_ARGB32);
            picture.fill(Qt::white);
            QPainter painter(&picture);
            painter.drawPixmap(0, 0, dialog->grab());
            painter.drawPixmap(layouts->mapTo(dialog, QPoint(0, layouts->height())), popup->grab());
            painter.end();
            EXPECT_TRUE(picture.save(test::ArtifactDir() + QStringLiteral("/cards/report_settings_layouts_%1.png").arg(QLatin1String(lang))));
            layouts->hidePopup();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CLOSE_CANCEL")), Qt::LeftButton);
        });
        ClickMenuPath(*Form, {de ? QStringLiteral("Berichte") : QStringLiteral("Reports"),
                              de ? QStringLiteral("Neuer Bericht...") : QStringLiteral("New Report...")});
        EXPECT_TRUE(ran);
    }
    Form->WindowServices()->LanguageAction(QStringLiteral("EN"))->trigger();
}

// A card layout of the planner's that prints, below the name, the guest's contact data: many guest
// fields, empty for these guests, so that each card is many steps of the run.
QByteArray ContactCardLayouts() {
    QByteArray fields;
    for (int i = 0; i < 56; ++i)
        for (const char* field : {"TITLE", "SECONDNAME", "COMPANY", "STREET", "ZIPCODE", "CITY", "COUNTRY", "PHONE", "EMAIL", "GUESTCOMMENT"})
            fields += QByteArray("[") + field + "]";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<card-config>\n<card-layouts>\n"
           "<card-layout name=\"Contact card\" guid=\"3c0a7a52-5d1e-4f7b-9d0c-6a1b2c3d4e21\" format=\"A4 place cards 85 x 54 mm\">\n"
           "<card left=\"0.00mm\" top=\"0.00mm\" width=\"85.00mm\" height=\"54.00mm\" >\n"
           "<text-block left=\"5.00mm\" top=\"20.00mm\" width=\"75.00mm\" height=\"10.00mm\" font-family=\"DejaVu Sans\" "
           "font-size=\"14\" font-weight=\"bold\" align=\"center\" font-color=\"#FF1F2A44\" >[FIRSTNAME] [SURNAME]</text-block>\n"
           "<text-block left=\"5.00mm\" top=\"32.00mm\" width=\"75.00mm\" height=\"16.00mm\" font-family=\"DejaVu Sans\" "
           "font-size=\"8\" align=\"center\" font-color=\"#FF6B7280\" >" + fields + "</text-block>\n"
           "</card>\n</card-layout>\n</card-layouts>\n</card-config>\n";
}

// The program's cards are the process's: the next program starts without the planner's layouts.
struct TForgetProgramCards {
    ~TForgetProgramCards() {
        FreeCardDesigner();
        ProgramCards().Layouts().TakeAll();
        ProgramCards().Formats().TakeAll();
    }
};

// Reports > New Report: place cards of the layout, so many for each guest.
void NewCardsReport(test::TPlannerSession& s, const QString& name, const QString& layout, const QString& perGuest) {
    s.OnDialog(QStringLiteral("QDialog"), [&](QWidget* d) {
        test::TPlannerSession::Type(d->findChild<QLineEdit*>(QStringLiteral("RPT_NAME")), name);
        ASSERT_TRUE(test::TPlannerSession::Choose(d->findChild<QComboBox*>(QStringLiteral("RPT_TYPE")), QStringLiteral("Place cards")));
        ShowTab(d, QStringLiteral("Place cards"));
        ASSERT_TRUE(test::TPlannerSession::Choose(d->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL")), layout));
        test::TPlannerSession::Type(d->findChild<QLineEdit*>(QStringLiteral("RPT_CARDS_PER_GUEST")), perGuest);
        test::TPlannerSession::Click(d, QStringLiteral("CLOSE_OK"));
    });
    ASSERT_TRUE(s.Menu({"Reports", "New Report..."}));
}

// Twenty cards for each of 100 seated guests, of a layout that reads many fields: more than a
// million steps of the run. The page holds twenty cards of every seated guest. Before, the run
// stopped after a million steps and the last guests had no cards, without a word (4,000 guests
// of the standard cards lost 1,222; this layout passes the old limit with 100).
TEST(PlaceCardRuns, ManyCardsForEachOfManyGuestsAreAllOnThePage) {
    QTemporaryDir user;
    QDir().mkpath(user.filePath(QStringLiteral("config/cards")));
    test::WriteFile(user.filePath(QStringLiteral("config/cards/usercards.qvc")), ContactCardLayouts());
    const QString file = user.filePath(QStringLiteral("congress.qve"));
    QStringList names;
    {
        test::TSeatedRoom seated(10, 5);
        for (qint32 i = 0; i < seated.Event.GuestList()->Count(); ++i) {
            TQV_Guest* g = seated.Event.GuestList()->GetGuest(i);
            g->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')));
            g->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Cardholder"));
            names << QStringLiteral("G%1 Cardholder").arg(i, 3, 10, QLatin1Char('0'));
        }
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }
    ASSERT_EQ(names.size(), 100);
    test::TPlannerSession s(user.path());
    const TForgetProgramCards forget;
    SetDataServices(&s.Form());
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_NO_FATAL_FAILURE(NewCardsReport(s, QStringLiteral("Contact cards"), QStringLiteral("Contact card"), QStringLiteral("20")));
    auto* viewer = qobject_cast<TTmfViewer*>(s.Form().PageControl()->currentWidget());
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([viewer] { return viewer->PageCount() > 0 || !viewer->Painter()->FMessage.isEmpty(); }, 60000));
    EXPECT_TRUE(viewer->Painter()->FMessage.isEmpty()) << viewer->Painter()->FMessage.toStdString();
    QString text;
    for (const QString& line : viewer->PageLines())
        if (line.startsWith(QLatin1String("T "))) text += line.section(u' ', 3);
    QStringList short_;
    for (const QString& name : std::as_const(names))
        if (text.count(name) != 20) short_ << QStringLiteral("%1: %2").arg(name).arg(text.count(name));
    EXPECT_TRUE(short_.isEmpty()) << short_.size() << " guests without their twenty cards: "
                                  << short_.mid(0, 5).join(u", ").toStdString();
    EXPECT_EQ(viewer->PageCount(), 200);
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
