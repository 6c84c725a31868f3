// Start-up and shutdown of the main window: the stages, the caption and modified flag, the
// settings written at close, the close query, and starting from damaged settings.

#include "common/scripted_prompts.h"
#include "common/test_support.h"

#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "plan/guest.h"
#include "foundation/graphics_resources.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "dialogs/dynamic_prompt.h"
#include "dialogs/log_console.h"
#include "reports/report_sources.h"
#include "reports/ui/report_form.h"
#include "shell/event_locks.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"
#include "dialogs/message_dialog.h"
#include "dialogs/splash.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ArtifactDir;
using test::SourceDir;
using test::WriteFile;

// Points the program folder and the user folder at test folders for one test.
class StartupFolders : public ::testing::Test {
protected:
    // Both variables are process-wide, so their old values are kept before they are replaced. The
    // program folder is the source tree, which holds the shipped configuration, and the user
    // folder is a temporary one, so no settings of an earlier start are found. A failed assertion
    // here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(FUser.isValid());
        FOldProgram = qgetenv("QUORVEL_PROGRAM_DIR");
        FOldUser = qgetenv("QUORVEL_USER_DIR");
        UseProgramDir(SourceDir());
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path()));
    }
    void TearDown() override {
        // The observer goes first: a test may have installed a lambda that refers to its own local
        // variables, and those are gone by now.
        SetStartupStageObserver(nullptr);
        qputenv("QUORVEL_PROGRAM_DIR", FOldProgram);
        qputenv("QUORVEL_USER_DIR", FOldUser);
    }
    // Static and separate from SetUp so that a test can move to another program folder before it
    // builds its window. TearDown puts back the value saved at the start, whatever was set in
    // between.
    static void UseProgramDir(const QString& dir) {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(dir));
    }
    QString UserIniPath() const { return FUser.path() + QStringLiteral("/config/qvuser.ini"); }
    void WriteUserIni(const QByteArray& text) const { WriteFile(UserIniPath(), text); }
    QString ReadUserIni(const QString& section, const QString& key) const {
        TUTF8IniFile ini(UserIniPath());
        return ini.ReadString(section, key, QStringLiteral("<none>"));
    }
    // One string with line breaks, so that a test can search the whole log with a single contains.
    static QString LogText(TQVMainForm& form) { return form.LogConsole()->Lines().join(u'\n'); }

    // googletest builds a new fixture object for each test, so each test gets its own folder. It
    // is deleted with the fixture, after TearDown.
    QTemporaryDir FUser;
    QByteArray FOldProgram;
    QByteArray FOldUser;
};

TEST_F(StartupFolders, StagesRunInOrderAndTheWindowOpensUntitled) {
    QStringList stages;
    // Installed before the window is built, because the constructor already reports the first
    // seven stages.
    SetStartupStageObserver([&](const QString& key) { stages.append(key); });
    TQVMainForm form;
    EXPECT_EQ(stages, (QStringList{"STARTUP_STAGE1", "STARTUP_STAGE2", "STARTUP_STAGE3",
                                   "STARTUP_STAGE4", "STARTUP_STAGE5", "STARTUP_STAGE6",
                                   "STARTUP_STAGE7"}));
    // The last stage belongs to the first showing, not to construction. Only its place at the end
    // and its single occurrence are checked, so other stages may come between the seventh and it.
    form.show();
    EXPECT_EQ(stages.last(), QStringLiteral("STARTUP_STAGE9"));
    EXPECT_EQ(stages.count(QStringLiteral("STARTUP_STAGE9")), 1);

    EXPECT_EQ(form.windowTitle(),
              QStringLiteral("Quorvel - ") +
                  LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("UNTITLED_EVENT"),
                                 QStringLiteral("?")));
    // If the lookup gave back the key for a text it cannot find, the comparison above would hold
    // on both sides; this one catches that.
    EXPECT_NE(form.windowTitle(), QStringLiteral("Quorvel - UNTITLED_EVENT"));
    EXPECT_FALSE(form.Hub()->EModified());
    ASSERT_NE(form.Hub()->EventData(), nullptr);
    EXPECT_FALSE(form.Hub()->EventData()->EEventID().isNull());
    // The services are the window's while it exists.
    EXPECT_EQ(GetDataServices(), static_cast<IQVDataServices*>(form.Hub()));
    EXPECT_EQ(&PlanShell(), static_cast<IQVPlanShell*>(form.GuestWindows()));
    EXPECT_EQ(ShellServices().ProgramConfig(), form.Hub()->ProgramIni());
    EXPECT_FALSE(form.Hub()->SystemData()->GetField(QStringLiteral("PROGVERSION")).isEmpty());
    EXPECT_FALSE(form.Hub()->LocalData()->GetField(QStringLiteral("SYS_AVAILABLE_FONTS")).isEmpty());
    // The shipped card layouts are offered, and the reports print them.
    EXPECT_TRUE(form.Hub()->LocalData()->GetField(QStringLiteral("SYS_AVAILABLE_CARDLAYOUTS")).contains(QStringLiteral("Name badge")));
    ASSERT_NE(ProgramCardFormats(), nullptr);
    // The second kind of consumer: reports ask for a layout by its name and get its template,
    // which is empty when there is none.
    EXPECT_FALSE(ProgramCardFormats()->PlaceCardTemplate(QStringLiteral("Place card"), false).isEmpty());
    // The report settings preview finds and draws them.
    double cardWidth = 0, cardHeight = 0;
    ASSERT_TRUE(CardLayoutSource().Find && CardLayoutSource().Draw);
    // Find returns the size through its two reference arguments. The width of 90 becomes 360
    // pixels in the picture below, at 4 pixels per unit.
    EXPECT_TRUE(CardLayoutSource().Find(QStringLiteral("Name badge"), cardWidth, cardHeight));
    EXPECT_EQ(cardWidth, 90);
    // An unknown name has to leave the two sizes usable, because the picture below is made from
    // them after this call.
    EXPECT_FALSE(CardLayoutSource().Find(QStringLiteral("No such layout"), cardWidth, cardHeight));
    QImage card(int(cardWidth * 4), int(cardHeight * 4), QImage::Format_RGB32);
    card.fill(Qt::white);
    {
        // The block ends the painter before the picture is compared. The scale of 4 matches the
        // factor in the picture's size, so the layout draws in its own units and fills the
        // picture.
        QPainter painter(&card);
        painter.scale(4, 4);
        CardLayoutSource().Draw(QStringLiteral("Name badge"), painter);
    }
    // The blank picture has the same size and format, so the two can differ only by what Draw
    // painted.
    EXPECT_NE(card, [&] { QImage blank(card.size(), QImage::Format_RGB32); blank.fill(Qt::white); return blank; }());
    EXPECT_EQ(form.Hub()->SystemData()->GetField(QStringLiteral("SYS_NEWEVENTFILENAME")),
              QStringLiteral("default_event.qve"));

    QDir().mkpath(ArtifactDir());
    const QImage shot = form.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(ArtifactDir() + QStringLiteral("/main_window_start.png")));
}

TEST_F(StartupFolders, ServicesAreRemovedWithTheWindow) {
    { TQVMainForm form; }
    // The inner block has already destroyed the window, so these look at what its destructor left
    // in the global pointers.
    EXPECT_EQ(GetDataServices(), nullptr);
    EXPECT_EQ(QVMainForm(), nullptr);
    EXPECT_EQ(ShellServices().ProgramConfig(), nullptr);
}

TEST_F(StartupFolders, ModifiedFlagUpdatesTheCaptionOnce) {
    TQVMainForm form;
    // The caption updates are counted from here, as start-up may have made some already.
    const int before = form.Hub()->CaptionUpdates();
    form.Hub()->SetEModified(true);
    // Taken between the two calls: the second finds the flag already set and leaves the caption
    // alone, yet the event's change count must still rise. Together the two calls make one caption
    // update, before + 1.
    const quint64 changes = form.Hub()->EventData()->GetChangeCount();
    form.Hub()->SetEModified(true);
    EXPECT_EQ(form.Hub()->CaptionUpdates(), before + 1);
    EXPECT_TRUE(form.windowTitle().endsWith(u'*'));
    EXPECT_TRUE(form.Hub()->EventData()->GetAutoSaveModified());
    EXPECT_GT(form.Hub()->EventData()->GetChangeCount(), changes);

    form.Hub()->SetEModified(false);
    EXPECT_FALSE(form.windowTitle().endsWith(u'*'));
    // A change reported while an event is loading is dropped, not put off: the flag is still false
    // after loading has ended.
    form.Hub()->FLoading = true;
    form.Hub()->SetEModified(true);
    form.Hub()->FLoading = false;
    EXPECT_FALSE(form.Hub()->EModified());

    // The caption shows the file name without folder and extension, while EventFileName keeps the
    // full path. There is no star because the flag is off at this point.
    form.Hub()->SetLoadedEventFileName(QStringLiteral("/events/Summer Gala.qve"));
    form.Hub()->UpdateCaption();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel - Summer Gala"));
    EXPECT_EQ(form.Hub()->EventFileName(), QStringLiteral("/events/Summer Gala.qve"));
}

TEST_F(StartupFolders, ClosingWritesWindowPositionAndSettings) {
    {
        TQVMainForm form;
        form.show();
        // Set after show, when any placement made by the showing is done and can no longer replace
        // this one.
        form.setGeometry(40, 30, 500, 400);
        form.Hub()->SystemData()->SetField(QStringLiteral("SYS_AUTOSAVEINTERVAL"), QStringLiteral("7"));
        EXPECT_TRUE(form.close());
    }
    // Read after the block, when the first window is closed and destroyed.
    EXPECT_EQ(ReadUserIni("WindowPos", "Left"), QStringLiteral("40"));
    EXPECT_EQ(ReadUserIni("WindowPos", "Top"), QStringLiteral("30"));
    EXPECT_EQ(ReadUserIni("WindowPos", "Width"), QStringLiteral("500"));
    EXPECT_EQ(ReadUserIni("WindowPos", "Height"), QStringLiteral("400"));
    EXPECT_EQ(ReadUserIni("Settings", "SYS_AUTOSAVEINTERVAL"), QStringLiteral("7"));
    // The test did not touch this setting: the close writes defaults too, not just the values that
    // were changed.
    EXPECT_EQ(ReadUserIni("Settings", "SYS_SEATWIDTH"), QStringLiteral("60cm"));

    // The next start reads them back.
    TQVMainForm again;
    again.show();
    EXPECT_EQ(again.geometry(), QRect(40, 30, 500, 400));
    EXPECT_EQ(again.Hub()->SystemData()->GetField(QStringLiteral("SYS_AUTOSAVEINTERVAL")),
              QStringLiteral("7"));
}

TEST_F(StartupFolders, PromptsGoThroughTheInstalledPromptService) {
    {
        // The window installs the dialogs as the prompt service and removes them with itself.
        TQVMainForm form;
        // Checked only for presence here; the second half of the test shows that the window leaves
        // a service alone that was there first.
        EXPECT_NE(InstalledPromptService(), nullptr);
    }
    EXPECT_EQ(InstalledPromptService(), nullptr);

    // A service installed before (a test's) stays; the save question and the model's
    // questions reach it.
    test::TScriptedPrompts prompts;
    // Built after the scripted prompts, so the window finds a service in place. Being declared
    // later it is also destroyed first, and the prompts outlive it.
    TQVMainForm form;
    EXPECT_EQ(InstalledPromptService(), &prompts);
    form.show();
    // Message dialogs take the window's background colour.
    const std::unique_ptr<TMessageForm> dialog(
        CreateMessageDialog(QStringLiteral("Text"), mtInformation, MsgBtn(mbOK), mbOK));
    EXPECT_EQ(dialog->palette().color(QPalette::Window), form.palette().color(QPalette::Window));
    // The application's own colour differs from the window's, which shows that the dialog took its
    // colour from the window and not from the application default.
    EXPECT_NE(QApplication::palette().color(QPalette::Window),
              form.palette().color(QPalette::Window));
    form.Hub()->SetEModified(true);
    // The answers are used in order: Cancel makes the first close fail and leaves the event
    // modified, so the second close asks again and gets No, which lets the window go without
    // saving. That makes two questions.
    prompts.Answers = {mrCancel, mrNo};
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.close());
    ASSERT_EQ(prompts.Asked.size(), 2);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("SAVE_CHANGES"));
    EXPECT_EQ(prompts.Asked.at(0).buttons, MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel));

    prompts.Answers = {mrYes};
    EXPECT_TRUE(PlanShell().AskYesNo(QStringLiteral("SEAT_CANCELLED_GUEST"), {"Anna"}));
    EXPECT_EQ(prompts.Asked.last().text, QStringLiteral("Anna has cancelled. Seat this guest all the same?"));
    // The one Yes was used up by the call before, so the same question now gets no Yes, and
    // AskYesNo has to return false.
    EXPECT_FALSE(PlanShell().AskYesNo(QStringLiteral("SEAT_CANCELLED_GUEST"), {"Anna"}));
    // PromptValue takes the name by reference and replaces it with the answer: "Hall" goes in,
    // "Garden" comes out, and the return value says that an answer was given.
    QString name = QStringLiteral("Hall");
    prompts.ValueAnswers.push_back(QStringList{QStringLiteral("Garden")});
    EXPECT_TRUE(PlanShell().PromptValue(QStringLiteral("RENAME_OBJECT"), name));
    EXPECT_EQ(name, QStringLiteral("Garden"));
}

// The close query with the save question and the save step replaced.
class ScriptedCloseForm : public TQVMainForm {
public:
    // Starts as Cancel, so a test that sets nothing gets a refused close if the question is asked
    // at all.
    TSaveAnswer Answer = TSaveAnswer::Cancel;
    bool SaveSucceeds = false;
    int Questions = 0;
    int Saves = 0;

protected:
    // Replaces the prompt itself, so these tests depend on the answer and not on how the question
    // is shown. The count proves that a close asks once.
    TSaveAnswer AskSaveChanges() override {
        ++Questions;
        return Answer;
    }
    void SaveEvent() override {
        ++Saves;
        // SaveEvent returns nothing, so success shows only in the cleared modified flag. Leaving
        // the flag set is how this class plays a failed save.
        if (SaveSucceeds) Hub()->SetEModified(false);
    }
    friend struct CloseCase;
};

struct CloseCase {
    const char* name;
    // A plain number, because the answer type is a member of the form class and is made reachable
    // only inside the test.
    int answer; // 0 Yes, 1 No, 2 Cancel
    bool saveSucceeds;
    bool closes;
    int saves;
};

// The outcome depends on the flag after the save step. With "yes, save fails" there is one
// question and one save, the event is still modified, and the window stays. With "no" there is no
// save, and the window closes with its changes dropped.
TEST_F(StartupFolders, UnsavedChangesKeepTheWindowOpenUnlessSavedOrDropped) {
    const CloseCase cases[] = {
        {"cancel", 2, false, false, 0},
        {"yes, save fails", 0, false, false, 1},
        {"yes, save works", 0, true, true, 1},
        {"no", 1, false, true, 0},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that closes leaves its settings file behind. Without this, a later case would
        // find that file and its check would say nothing about its own close.
        QFile::remove(UserIniPath());
        ScriptedCloseForm form;
        // The using declaration in a derived struct makes the enum's name public, so that the test
        // body, which is outside the form class, can write its values.
        struct Access : ScriptedCloseForm {
            using ScriptedCloseForm::TSaveAnswer;
        };
        form.Answer = c.answer == 0   ? Access::TSaveAnswer::Yes
                      : c.answer == 1 ? Access::TSaveAnswer::No
                                      : Access::TSaveAnswer::Cancel;
        form.SaveSucceeds = c.saveSucceeds;
        form.show();
        form.Hub()->SetEModified(true);
        EXPECT_EQ(form.close(), c.closes);
        EXPECT_EQ(form.Questions, 1);
        EXPECT_EQ(form.Saves, c.saves);
        EXPECT_EQ(form.isVisible(), !c.closes);
        // A refused close must change nothing: the event is still modified, the caption keeps its
        // star, and the settings file is not there.
        if (!c.closes) {
            EXPECT_TRUE(form.Hub()->EModified());
            EXPECT_TRUE(form.windowTitle().endsWith(u'*'));
            EXPECT_FALSE(QFile::exists(UserIniPath())) << "nothing is written on a refused close";
        } else {
            EXPECT_EQ(ReadUserIni("WindowPos", "Left").isEmpty(), false);
        }
    }
}

// The form's preset answer is Cancel, so if the question were asked here the close would fail as
// well.
TEST_F(StartupFolders, UnmodifiedEventClosesWithoutAsking) {
    ScriptedCloseForm form;
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_EQ(form.Questions, 0);
}

// One start with the two settings as written in the file, and the width the program stores in
// their place along with the two numbers it works out.
struct SeatCase {
    const char* seatwidth;
    const char* seatdistance;
    const char* storedwidth;
    float scale;
    float distance;
};

// The width is held between 50 and 150 cm and the scale is 60 divided by it; the distance is
// multiplied by the same scale. So 45cm is stored as 50cm, giving 60 / 50 = 1.2 and 150 * 1.2 =
// 180. Text that is no length gives the defaults, 60cm for the width and 150 for the distance.
TEST_F(StartupFolders, SeatWidthIsClampedAndGivesScaleAndDistance) {
    const SeatCase cases[] = {
        {"45cm", "150cm", "50cm", 1.2f, 180.0f},  {"200cm", "150cm", "150cm", 0.4f, 60.0f},
        {"abc", "150cm", "60cm", 1.0f, 150.0f},   {"60", "150cm", "60cm", 1.0f, 150.0f},
        {"50cm", "150cm", "50cm", 1.2f, 180.0f},  {"60cm", "x", "60cm", 1.0f, 150.0f},
        {"120cm", "100cm", "120cm", 0.5f, 50.0f},
    };
    for (const SeatCase& c : cases) {
        SCOPED_TRACE(c.seatwidth);
        // Written before the window is built, since the settings are read at start. Each case
        // therefore needs a window of its own.
        WriteUserIni(QByteArray("[Settings]\nSYS_SEATWIDTH=") + c.seatwidth +
                     "\nSYS_SEATDISTANCE=" + c.seatdistance + "\n");
        TQVMainForm form;
        EXPECT_EQ(form.Hub()->SystemData()->GetField(QStringLiteral("SYS_SEATWIDTH")),
                  QString::fromLatin1(c.storedwidth));
        EXPECT_FLOAT_EQ(form.Hub()->GetSeatScaleFactor(), c.scale);
        EXPECT_FLOAT_EQ(form.Hub()->GetSeatDistance(), c.distance);
    }
}

TEST_F(StartupFolders, SeatWidthChangedInTheDialogTakesEffectAtOnce) {
    TQVMainForm form;
    TGenericDataSet& sys = *form.Hub()->SystemData();
    // The distance from the start is kept for comparison: a width changed while the program runs
    // gives a new scale but leaves the distance as it was, unlike the start, where both follow the
    // width.
    const float distance = form.Hub()->GetSeatDistance();
    const struct {
        const char* entered;
        const char* stored;
        float scale;
    } cases[] = {{"75cm", "75cm", 0.8f}, {"200cm", "150cm", 0.4f}, {"abc", "100cm", 0.6f}};
    // The limits are those of the start, so 200cm becomes 150cm and 60 / 150 = 0.4. Unreadable
    // text gives 100cm here and so 60 / 100 = 0.6, not the 60cm that a start falls back to.
    for (const auto& c : cases) {
        // Two steps: the entered text is stored as it is, then the hub is told which setting
        // changed and corrects the stored value and the scale.
        sys.SetField(QStringLiteral("SYS_SEATWIDTH"), QString::fromLatin1(c.entered));
        form.Hub()->SystemSettingChanged(QStringLiteral("SYS_SEATWIDTH"));
        EXPECT_EQ(sys.GetField(QStringLiteral("SYS_SEATWIDTH")), QString::fromLatin1(c.stored));
        EXPECT_FLOAT_EQ(form.Hub()->GetSeatScaleFactor(), c.scale);
        EXPECT_FLOAT_EQ(form.Hub()->GetSeatDistance(), distance);
    }
}

TEST_F(StartupFolders, DamagedOrMissingSettingsStartWithDefaults) {
    // An empty folder takes the place of the source tree, so not even the shipped defaults can be
    // read and the values below have to come from the program itself.
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    UseProgramDir(program.path());
    {
        // No config folder at all.
        TQVMainForm form;
        form.show();
        // The missing folder must not stop the start, but it has to leave a trace in the log.
        EXPECT_TRUE(LogText(form).contains(QStringLiteral("config")));
        EXPECT_EQ(form.Hub()->SystemData()->GetField(QStringLiteral("SYS_SEATWIDTH")),
                  QStringLiteral("60cm"));
        EXPECT_FLOAT_EQ(form.Hub()->GetSeatDistance(), 150.0f);
        EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Quorvel - ")));
    }
    // Binary content, a byte-order mark, duplicate sections and a 1 MB line.
    QByteArray corrupt("\xEF\xBB\xBF[Languages]\nEN=English\n[Save Maps]\nSettings=LANGUAGE=\n"
                       "[Languages]\nDE=Deutsch\n");
    // 1 << 20 is 1048576 characters without an equals sign or a line break. After it come all 256
    // byte values, among them zero, line breaks and bytes that are not valid UTF-8 in this order.
    corrupt += QByteArray(1 << 20, 'x') + "\n";
    for (int i = 0; i < 256; ++i) corrupt += char(i);
    WriteFile(program.path() + QStringLiteral("/config/qvconfig.ini"), corrupt);
    WriteFile(program.path() + QStringLiteral("/config/qvdefaults.ini"), QByteArray(4096, '\0'));
    // The file itself is well formed but its values cannot be used: XX is not among the languages
    // listed above, and the position lies far outside a screen.
    WriteUserIni("[Settings]\nLANGUAGE=XX\n[WindowPos]\nLeft=-50000\nTop=-50000\nWidth=640\n"
                 "Height=480\n");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    WriteFile(program.path() + QStringLiteral("/config/qvconfig.ini").replace("qvconfig", "qvproconfig"),
              QByteArray("\x00\x01\x02", 3));
    TQVMainForm form;
    form.show();
    EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
    const QString log = LogText(form);
    // Each rejected value has to appear in the log, so that a user can see why the setting was not
    // followed.
    EXPECT_TRUE(log.contains(QStringLiteral("XX"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("-50000"))) << log.toStdString();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The exact place is left open; what matters is that some part of the window lies where it can
    // be seen and reached.
    EXPECT_TRUE(screen->availableGeometry().intersects(form.geometry()));
}

TEST_F(StartupFolders, WindowPlacementKeepsWidthAndMeetsTheWorkAreaEdge) {
    WriteUserIni("[WindowPos]\nLeft=100\nTop=50\nWidth=1600\nHeight=500\n");
    TQVMainForm form;
    const QRect work(0, 0, 1280, 800);
    // The window is wider than the work area, so its right edge is put at the area's right edge
    // and the left one follows: 1280 - 1600 = -320. Top and height stay, since 50 + 500 is less
    // than 800. The area is passed in, so the result does not depend on the screen of the test
    // machine.
    EXPECT_EQ(form.InitialGeometry(work), QRect(-320, 50, 1600, 500));
}

// The first start (a fresh user folder) opens the window at the work area's corner, at most
// 1024 x 768 pixels: it took the whole screen.
TEST_F(StartupFolders, TheFirstStartOpensAtMost1024By768) {
    QFile::remove(UserIniPath());
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    {
        TQVMainForm fresh;
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        // The smaller value counts for each direction by itself: a work area of 1280 x 800 gives
        // 1024 x 768, one of 800 x 800 gives 800 x 768.
        EXPECT_EQ(fresh.size(), QSize(std::min(work.width(), 1024), std::min(work.height(), 768)));
        // Measured at the frame and not at the content. The horizontal and vertical offsets
        // together may be 4 pixels at most.
        EXPECT_LE((fresh.frameGeometry().topLeft() - work.topLeft()).manhattanLength(), 4);
        // On a large screen as on a small one.
        EXPECT_EQ(fresh.InitialGeometry(QRect(10, 30, 1900, 1040)), QRect(10, 30, 1024, 768));
        EXPECT_EQ(fresh.InitialGeometry(QRect(0, 0, 800, 600)), QRect(0, 0, 800, 600));
    }
}

TEST_F(StartupFolders, DefaultEventFileFollowsTheLanguage) {
    TQVMainForm form;
    SetLanguage(QStringLiteral("EN"));
    // The name set at start is default_event.qve, and the language is put in before the extension.
    // Both paths are cleaned so that a different spelling of the same path does not count.
    EXPECT_EQ(QDir::cleanPath(form.EventFiles()->DefaultEventFileName()),
              QDir::cleanPath(GetConfigFilePath(QStringLiteral("templates/default_event_EN.qve"))));
    // A bare name of the user's own is looked up in the templates folder without a language added,
    // and a full path, as in the next case, is used unchanged.
    form.Hub()->SystemData()->SetField(QStringLiteral("SYS_NEWEVENTFILENAME"), QStringLiteral("gala.qve"));
    EXPECT_TRUE(form.EventFiles()->DefaultEventFileName().endsWith(QStringLiteral("templates/gala.qve")));
    form.Hub()->SystemData()->SetField(QStringLiteral("SYS_NEWEVENTFILENAME"),
                                QStringLiteral("/srv/events/x.qve"));
    EXPECT_EQ(form.EventFiles()->DefaultEventFileName(), QStringLiteral("/srv/events/x.qve"));
}

TEST_F(StartupFolders, FieldPathsReachTheDataSets) {
    TQVMainForm form;
    bool found = true;
    // VALUESET is not a data set but stands for a section of the program's configuration, which is
    // why setting a value through it is refused.
    EXPECT_EQ(form.Hub()->GetFieldValue(QStringLiteral("VALUESET.COLORS"), nullptr, found),
              form.Hub()->ProgramIni()->ReadString("Value Sets", "COLORS", "?"));
    EXPECT_FALSE(form.Hub()->SetFieldValue(QStringLiteral("VALUESET.COLORS"), nullptr, "x"));

    form.Hub()->EventData()->SetField(QStringLiteral("Evt_title"), QStringLiteral("Gala"));
    // The part before the point is matched without regard to case, as the lower-case spelling here
    // shows.
    EXPECT_EQ(form.Hub()->GetFieldValue(QStringLiteral("eventdata.Evt_title"), nullptr, found),
              QStringLiteral("Gala"));
    EXPECT_TRUE(found);
    // GUESTDATA is not one of the hub's own data sets, as the last check shows. With a null second
    // argument the path leads nowhere, and that is reported through found.
    form.Hub()->GetFieldValue(QStringLiteral("GUESTDATA.NAME"), nullptr, found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(form.Hub()->SetFieldValue(QStringLiteral("SystemData.SYS_X"), nullptr, "1"));
    EXPECT_EQ(form.Hub()->SystemData()->GetField(QStringLiteral("SYS_X")), QStringLiteral("1"));
    for (const char* name : {"SYSTEM", "systemdata", "EVENTDATA", "LOCAL", "IMPORTDATA", "EXPORTDATA"})
        EXPECT_NE(form.Hub()->DataSetByName(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.Hub()->DataSetByName(QStringLiteral("GUESTDATA")), nullptr);
}

class CountingListener : public QObject {
public:
    QList<quint32> Messages;
    // Records the hub's list messages in the order of arrival and marks them as handled; other
    // events go on to QObject. The cast relies on the type check before it.
    bool event(QEvent* e) override {
        if (e->type() != TQVListMessageEvent::EventType()) return QObject::event(e);
        Messages.append(static_cast<TQVListMessageEvent*>(e)->Message());
        return true;
    }
};

TEST_F(StartupFolders, ListenersReceiveTheirListsMessages) {
    TQVMainForm form;
    CountingListener guests, seats;
    // The guest lists and the seat tree of start-up listen already.
    const int before = form.Hub()->ListenerCount(TQVListenerList::GuestList);
    // Adding the same listener twice has to count once, otherwise each message would reach it
    // twice. Hence before + 1 below.
    form.Hub()->AddListener(TQVListenerList::GuestList, &guests);
    form.Hub()->AddListener(TQVListenerList::GuestList, &guests);
    form.Hub()->AddListener(TQVListenerList::SeatList, &seats);
    EXPECT_EQ(form.Hub()->ListenerCount(TQVListenerList::GuestList), before + 1);
    // Removing a listener from a list it is not in changes nothing: it still gets the guest
    // messages below.
    form.Hub()->RemoveListener(TQVListenerList::GroupList, &guests);

    // Between Begin and End the messages are held back. The seat call with true leaves no message
    // even after the end, while the two guest calls, one with false and one with true, come to a
    // single message.
    form.Hub()->BeginListUpdate();
    form.Hub()->NotifySeatListChange(true);
    form.Hub()->NotifyGuestListChange(false);
    form.Hub()->NotifyGuestListChange(true);
    form.Hub()->EndListUpdate();
    EXPECT_TRUE(seats.Messages.isEmpty());
    EXPECT_EQ(guests.Messages, (QList<quint32>{WM_GUESTLISTCHANGE}));

    // While an event loads, notifications are dropped and not kept for later. The same two calls
    // are made again after loading, and each list has grown by one message, not two.
    form.Hub()->FLoading = true;
    form.Hub()->NotifySeatListChange(false);
    form.Hub()->NotifyListeners(TQVListenerList::GuestList, WM_GUESTLISTCLEAR);
    form.Hub()->FLoading = false;
    form.Hub()->NotifySeatListChange(false);
    form.Hub()->NotifyListeners(TQVListenerList::GuestList, WM_GUESTLISTCLEAR);
    EXPECT_EQ(seats.Messages, (QList<quint32>{WM_SEATLISTCHANGE}));
    EXPECT_EQ(guests.Messages, (QList<quint32>{WM_GUESTLISTCHANGE, WM_GUESTLISTCLEAR}));

    {
        // This listener is destroyed without being removed. The next notification must not touch
        // it and must still reach the seat listener, whose count goes from one to two.
        CountingListener gone;
        form.Hub()->AddListener(TQVListenerList::SeatList, &gone);
    }
    form.Hub()->NotifySeatListChange(true);
    EXPECT_EQ(seats.Messages.size(), 2);
}

// A window whose creation failed halfway is freed without its own clean-up: its hub still
// frees the event, which tells the listeners that its lists are cleared, before the listener
// lists go.
TEST_F(StartupFolders, AHubFreedWithItsEventFreesTheEventBeforeTheListenerLists) {
    // No main window is built here, so the test does the set-up itself. The hub is installed as
    // the data services before the data sets and the event are made, so that code reaching for the
    // services during their creation finds it.
    InitGraphicsResources();
    CountingListener guests;
    auto hub = std::make_unique<TQVEventHub>(nullptr, TQVEventHubHooks{});
    SetDataServices(hub.get());
    hub->CreateDataSets();
    hub->CreateEvent();
    hub->AddListener(TQVListenerList::GuestList, &guests);
    // With a guest in it, the list has something to clear when the event is freed. The messages
    // that adding may have caused are thrown away afterwards, so only those of the end would
    // count.
    hub->EventData()->GuestList()->AddGuest(TQV_Guest::CreateFromDB(hub->EventData(), QUuid::createUuid()));
    guests.Messages.clear();
    // The services pointer is taken back only after the hub is gone, so it stays set while the
    // event is being freed.
    hub.reset();
    SetDataServices(nullptr);
    // The lists go with the program: nobody is told of their end.
    EXPECT_TRUE(guests.Messages.isEmpty());
}

TEST_F(StartupFolders, LogConsoleShowsTheLogAndToggles) {
    TQVMainForm form;
    TLogConsoleForm* console = form.LogConsole();
    ASSERT_EQ(LogConsoleForm(), console);
    // Logged while the console is hidden: the lines are collected all the same and are there when
    // it is opened.
    TQVLogger::Log(QStringLiteral("a line for the console"));
    EXPECT_TRUE(console->Lines().contains(QStringLiteral("a line for the console")));
    EXPECT_FALSE(console->isVisible());
    console->ToggleAction()->trigger();
    EXPECT_TRUE(console->isVisible());
    EXPECT_TRUE(console->ToggleAction()->isChecked());
    // Hidden directly and not through the action, as closing the window would do it; the menu's
    // check mark has to follow.
    console->hide();
    EXPECT_FALSE(console->ToggleAction()->isChecked());
    ShowLogConsole();
    EXPECT_TRUE(console->ToggleAction()->isChecked());
}

// Started in German, the program names what it makes in German and its windows carry German
// titles from the start: a new guest, a new room, the log window.
TEST_F(StartupFolders, GermanStartNamesNewThingsInGerman) {
    // The language belongs to the whole process. Starting from English makes sure that German can
    // only come from the settings file.
    SetLanguage(QStringLiteral("EN"));
    WriteUserIni("[Settings]\nLANGUAGE=DE\n");
    TQVMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(GetLanguage(), QStringLiteral("DE"));
    TQV_Event* event = form.Hub()->EventData();
    ASSERT_NE(event, nullptr);

    // The menu entries are found by the texts they show, so a menu left in English already fails
    // here.
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("Optionen"), QStringLiteral("Protokollkonsole")}));
    EXPECT_TRUE(form.LogConsole()->isVisible());
    EXPECT_EQ(form.LogConsole()->windowTitle(), QStringLiteral("Protokoll"));

    // The count before is also the index of the new room, as it is added at the end.
    const qint32 rooms = event->RoomList()->Count();
    // The name is asked in German, proposed as "Neuer Raum".
    auto named = test::WhenModal<TDynamicPromptForm>([](TDynamicPromptForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Neuer Raum"));
        QLineEdit* edit = dialog.Editor(QStringLiteral("QUERYRESULT"));
        EXPECT_TRUE(edit && edit->text() == QStringLiteral("Neuer Raum"));
        QDir().mkpath(test::ArtifactDir());
        EXPECT_TRUE(dialog.grab().save(test::ArtifactDir() + QStringLiteral("/new_room_DE.png")));
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("OK")) QTest::mouseClick(b, Qt::LeftButton);
        // If OK did not close the dialog, this does, so the test fails on its checks instead of
        // waiting in the modal dialog.
        if (dialog.isVisible()) dialog.reject();
    });
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("Räume"), QStringLiteral("Neuer Raum")}));
    // The handler was set up before the menu entry was chosen, because the dialog then runs its
    // own event loop. The flag turns true once the handler has run.
    ASSERT_TRUE(QTest::qWaitFor([&named] { return *named; }, 10000));
    ASSERT_EQ(event->RoomList()->Count(), rooms + 1);
    EXPECT_EQ(event->RoomList()->GetRoom(rooms)->GetName(), QStringLiteral("Neuer Raum"));

    const qint32 guests = event->GuestList()->Count();
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("Gäste"), QStringLiteral("Neuer Gast")}));
    ASSERT_EQ(event->GuestList()->Count(), guests + 1);
    EXPECT_EQ(event->GuestList()->GetGuest(guests)->FGuestData->GetField(QStringLiteral("SURNAME")),
              QStringLiteral("Neuer Gast"));
    // Puts the process-wide language back for the tests that follow.
    SetLanguage(QStringLiteral("EN"));
}

// Help > Help Contents without a program that can show the page tells the planner so.
TEST_F(StartupFolders, HelpContentsSaysWhenTheHelpCannotBeShown) {
    SetLanguage(QStringLiteral("EN"));
    TQVMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The test platform has no program that opens pages.
    ASSERT_FALSE(QDesktopServices::openUrl(QUrl::fromLocalFile(GetHelpFilePath(QStringLiteral("index.htm")))));
    QString text;
    auto ran = test::WhenModal<TMessageForm>([&text](TMessageForm& message) {
        // The text is copied because the message is gone by the time it is compared. Rejecting it
        // ends the modal loop that the menu entry started.
        if (message.Message) text = message.Message->text();
        message.reject();
    });
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("Help"), QStringLiteral("Help Contents")}));
    ASSERT_TRUE(QTest::qWaitFor([&ran] { return *ran; }, 10000));
    EXPECT_TRUE(text.startsWith(QStringLiteral("The help could not be opened"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("index.htm"))) << text.toStdString();
}

// Starting prints no layout warnings: the event plan and budget pages have sizes Qt accepts.
TEST_F(StartupFolders, StartingWarnsAboutNoNegativeSizes) {
    // Qt takes a plain function as message handler, so the lambda cannot capture anything; a
    // static variable can be used without that. It is cleared first because it keeps its content
    // if the test runs again in the same process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains(QLatin1String("Negative sizes"))) warnings.append(text);
    });
    {
        // The window is also destroyed before the old handler returns, so warnings from its
        // closing count too.
        TQVMainForm form;
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(StartupFolders, SplashShowsTheStageText) {
    // Not deleted by the test: the first showing of the main window ends the splash, after which
    // Splash() is null.
    auto* splash = new TSplash;
    splash->show();
    EXPECT_EQ(Splash(), splash);
    EXPECT_FALSE(splash->Image().isNull());
    EXPECT_EQ(splash->size(), QSize(300, 200));
    ShowStartupStage(QStringLiteral("STARTUP_STAGE2"));
    EXPECT_EQ(splash->StageText(),
              LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("STARTUP_STAGE2"), "?"));
    // A stage without a text shows its key. The real stage is set again afterwards so that the
    // saved picture has a proper text.
    ShowStartupStage(QStringLiteral("NO_SUCH_STAGE"));
    EXPECT_EQ(splash->StageText(), QStringLiteral("NO_SUCH_STAGE"));
    ShowStartupStage(QStringLiteral("STARTUP_STAGE2"));
    QDir().mkpath(ArtifactDir());
    EXPECT_TRUE(splash->grab().save(ArtifactDir() + QStringLiteral("/splash.png")));
    // The first showing of the main window ends the splash.
    TQVMainForm form;
    form.show();
    EXPECT_EQ(Splash(), nullptr);
}

// The screen as a person sees it: the visible windows at their places, those that stay on top
// (the splash) above the others and the modal window, the modal window above the rest.
QImage ScreenPicture() {
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shot(screen ? screen->geometry().size() : QSize(1280, 800), QImage::Format_RGB32);
    shot.fill(QColor(0x3a, 0x5f, 0x7a));
    QPainter p(&shot);
    QWidget* modal = QApplication::activeModalWidget();
    QList<QWidget*> normal, onTop;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The modal window is left out here because it gets its own place in the order below.
        if (!w->isVisible() || w == modal || qobject_cast<QMenu*>(w)) continue;
        (w->windowFlags() & Qt::WindowStaysOnTopHint ? onTop : normal).append(w);
    }
    // Painting order makes the stacking: the modal window comes last among the normal ones and so
    // covers them, and the windows that stay on top come after it. A splash still visible would
    // therefore hide the question in the picture.
    if (modal) normal.append(modal);
    for (QWidget* w : normal + onTop) p.drawPixmap(w->frameGeometry().topLeft(), w->grab());
    return shot;
}

// Started as the program starts (splash, main window, its first showing) with a lock beside the
// last event that a process that is gone left: the question comes up with the splash out of
// its way, names the time as the program writes times, and Yes (clicked) opens the event. The
// next start finds the lock the first left for itself removed at its close and asks nothing.
TEST_F(StartupFolders, StaleLockQuestionAtStartIsAboveTheSplashAndNamesTheTimeAsTheProgramDoes) {
    // Both times are 14:30 on 20 June 2027. The texts are searched for within the message, so the
    // English one may go on after the minutes.
    const struct {
        const char* language;
        const char* yes;
        const char* since; // the lock's time as the language writes it
    } cases[] = {{"EN", "Yes", "6/20/2027 2:30"}, {"DE", "Ja", "20.06.2027 14:30"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // A file for each language, so the second round has its own event and its own lock.
        const QString event = FUser.filePath(QStringLiteral("gala_%1.qve").arg(QLatin1String(c.language)));
        {
            TQV_Event gala(QUuid::createUuid());
            gala.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala"));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(gala, event, error)) << error.toStdString();
        }
        const QString lock = LockFileName(event);
        // The lock names this computer and a process number 100000 above the test's own, which
        // stands for a process that is no longer running.
        WriteFile(lock, "[Lock]\r\nUser=maria\r\nSystemName=" + GetLocalComputerName().toUtf8() +
                            "\r\nProcessId=" + QByteArray::number(CurrentProcessId() + 100000) + "\r\n");
        {
            // The time is set in a second step because writing the file gives it the current time.
            // The block closes the file before the program looks at it.
            QFile file(lock);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2027, 6, 20), QTime(14, 30)),
                                         QFileDevice::FileModificationTime));
        }
        // These two settings make the start open the event by itself, which is what meets the
        // lock.
        WriteUserIni(QByteArray("[Settings]\nLANGUAGE=") + c.language +
                     "\nSYS_AUTOLOADEVENT=1\nSYS_EVENTFILENAME=" + event.toUtf8() + "\n");

        auto* splash = new TSplash;
        splash->show();
        // Paints at once, as no event loop has run yet.
        splash->repaint();
        {
            TQVMainForm form;
            QString text;
            bool splashHidden = false, yesUsable = false;
            auto asked = test::WhenModal<TMessageForm>([&](TMessageForm& question) {
                if (question.Message) text = question.Message->text();
                // Splash() must still give the object: for the question the splash is only hidden,
                // and it ends later with the first showing.
                splashHidden = Splash() && !Splash()->isVisible();
                QDir().mkpath(ArtifactDir());
                EXPECT_TRUE(ScreenPicture().save(ArtifactDir() + QStringLiteral("/startup_lock_question_%1.png")
                                                                     .arg(QLatin1String(c.language))));
                QPushButton* yes = nullptr;
                // The button text may hold an ampersand that marks its shortcut key, so that is
                // taken out before comparing.
                for (QPushButton* b : question.findChildren<QPushButton*>())
                    if (b->isVisible() && b->text().remove(u'&') == QLatin1String(c.yes)) yes = b;
                ASSERT_NE(yes, nullptr);
                // Usable means enabled and lying wholly inside the dialog, so that nobody is shown
                // a cut-off button.
                yesUsable = yes->isEnabled() && question.rect().contains(yes->geometry());
                QTest::mouseClick(yes, Qt::LeftButton);
                if (question.isVisible()) question.reject();
            });
            form.show();
            ASSERT_TRUE(QTest::qWaitFor([&asked] { return *asked; }, 10000));
            EXPECT_TRUE(splashHidden) << "the splash covers the question";
            EXPECT_TRUE(yesUsable);
            EXPECT_TRUE(text.contains(QStringLiteral("maria"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(c.since))) << text.toStdString();
            EXPECT_EQ(form.Hub()->ELoadedEventFileName(), event);
            EXPECT_EQ(Splash(), nullptr) << "the first showing ends the splash";
            // Yes does more than pass over the old lock: the file now carries this process's
            // number, so the program holds the event itself.
            TUTF8IniFile ours(lock);
            EXPECT_EQ(ours.ReadString("Lock", "ProcessId", ""), QString::number(CurrentProcessId()));
            EXPECT_TRUE(form.close());
        }
        EXPECT_FALSE(QFile::exists(lock));

        // The next start: no lock is left, nothing is asked, the event opens.
        test::TScriptedPrompts prompts;
        // The first splash has ended, so the second start needs a new one. The scripted prompts
        // are installed only now, since the first start had to show the real dialog.
        auto* again = new TSplash;
        again->show();
        TQVMainForm form;
        form.show();
        EXPECT_TRUE(prompts.Asked.isEmpty());
        EXPECT_EQ(form.Hub()->ELoadedEventFileName(), event);
        EXPECT_EQ(Splash(), nullptr);
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
