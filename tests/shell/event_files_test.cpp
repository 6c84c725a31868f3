// The life of the open event: opening, saving and saving under a new name, the lock files that
// keep two programs from editing one file (also with two real processes), the recent files, the
// dropped files and the automatic copies.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "households_event.h"
#include "message_picture.h"
#include "program_folders.h"

#include "controls/dock_controls.h"
#include "controls/drop_files_target.h"
#include "eventdata/event.h"
#include "eventdata/event_database_file.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/role.h"
#include "foundation/context_actions.h"
#include "foundation/image_helpers.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "plan/guest_group.h"
#include "shell/auto_save.h"
#include "shell/event_locks.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"
#include "dialogs/message_dialog.h"
#include "shell/recent_files.h"
#include "shell/room_panes.h"
#include "plan/guest.h"
#include "plan/image_object.h"
#include "plan/room_group.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <deque>
#include <iostream>
#include <string>

namespace qv::test {
namespace {

// Drags data over the widget and drops it as the window system would: enter, then drop.
// Whether the drop was taken.
bool DropOnWidget(QWidget* widget, QMimeData& data, QPoint pos) {
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

} // namespace
} // namespace qv::test

namespace qv {
namespace {

using test::ArtifactDir;
using test::ReadAll;
using test::WriteFile;

const QStringList kSaveEvent = {QStringLiteral("File"), QStringLiteral("Save Event")};
// The window shown, so that its menus open under the mouse.
void ShowForMenus(QWidget& form) {
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
}

// The main window with the Open and Save dialogs answered by the test.
class EventFilesForm : public TQVMainForm {
public:
    std::deque<QString> OpenAnswers;
    std::deque<QString> SaveAnswers;
    QStringList SaveFolders;

protected:
    QString ChooseEventFileToOpen(const QString&, const QString&) override {
        if (OpenAnswers.empty()) return QString();
        const QString answer = OpenAnswers.front();
        OpenAnswers.pop_front();
        return answer;
    }
    QString ChooseEventFileToSave(const QString& folder, const QString& proposed, const QString&) override {
        SaveFolders.append(JoinPath(folder, proposed));
        if (SaveAnswers.empty()) return QString();
        const QString answer = SaveAnswers.front();
        SaveAnswers.pop_front();
        return answer;
    }
};

// Program folder = the source tree; user, documents and event folders are fresh temporary ones.
class EventFiles : public test::ProgramFolders {
protected:
    void SetUp() override {
        ProgramFolders::SetUp();
        ASSERT_TRUE(FDocs.isValid());
        ASSERT_TRUE(FEvents.isValid());
        FOldDocs = qgetenv("QUORVEL_DOCUMENTS_DIR");
        qputenv("QUORVEL_DOCUMENTS_DIR", QFile::encodeName(FDocs.path()));
        SetLanguage(QStringLiteral("EN"));
    }
    void TearDown() override {
        qputenv("QUORVEL_DOCUMENTS_DIR", FOldDocs);
        ProgramFolders::TearDown();
    }
    QString EventPath(const QString& name) const { return FEvents.filePath(name); }
    // An event file whose event is called eventname.
    QString MakeEventFile(const QString& name, const QString& eventname) const {
        TQV_Event event(QUuid::createUuid());
        event.SetField(QStringLiteral("EVT_TITLE"), eventname);
        QString error;
        const QString path = EventPath(name);
        EXPECT_TRUE(SaveEventXMLFile(event, path, error)) << error.toStdString();
        return path;
    }
    // An event database whose event is called eventname.
    QString MakeDatabaseFile(const QString& name, const QString& eventname) const {
        TQV_Event event(QUuid::createUuid());
        event.SetField(QStringLiteral("EVT_TITLE"), eventname);
        const QString path = EventPath(name);
        TDBEventFile db;
        db.SetQVEventFileName(path);
        db.UpdateEventData(EventToXML(event));
        return path;
    }
    // The process id of the database's lock record; empty when it is not locked.
    static QString DatabaseLockPid(const QString& database) {
        TDBEventFile db;
        db.SetQVEventFileName(database);
        QString user, host, time, pid;
        return db.GetFileLock(user, host, time, pid) ? pid : QString();
    }
    // A lock ini as another program writes it.
    static void WriteForeignLock(const QString& eventfile, const QString& user, const QString& computer,
                                 qint64 pid) {
        WriteFile(LockFileName(eventfile), "[Lock]\r\nUser=" + user.toUtf8() + "\r\nSystemName=" +
                                               computer.toUtf8() + "\r\nProcessId=" +
                                               QByteArray::number(pid) + "\r\n");
    }
    // What was asked, for failure messages.
    static std::string Asked(const test::TScriptedPrompts& prompts) {
        QStringList texts;
        for (const TQVPromptRequest& r : prompts.Asked) texts.append(r.key + QStringLiteral(": ") + r.text);
        return texts.join(u'\n').toStdString();
    }
    static QString EventName(TQVMainForm& form) {
        return form.Hub()->EventData()->GetField(QStringLiteral("EVT_TITLE"));
    }
    static QString LockValue(const QString& eventfile, const char* key) {
        TUTF8IniFile ini(LockFileName(eventfile));
        return ini.ReadString(QStringLiteral("Lock"), QLatin1String(key), QStringLiteral("<none>"));
    }

    QTemporaryDir FDocs;
    QTemporaryDir FEvents;
    QByteArray FOldDocs;
};

// ---- Locks ---------------------------------------------------------------------------------

TEST_F(EventFiles, LockIsOursOnlyWhenComputerUserAndProcessAllMatch) {
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    const QString me = GetWindowsUserName();
    const QString here = GetLocalComputerName();
    const qint64 pid = CurrentProcessId();
    const struct {
        const char* name;
        QString user;
        QString computer;
        qint64 pid;
        bool locked;
    } cases[] = {
        {"this very program", me, here, pid, false},
        {"another process here", me, here, pid + 1, true},
        {"our pid on another computer", me, QStringLiteral("otherhost"), pid, true},
        {"our pid under another user", QStringLiteral("someone"), here, pid, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteForeignLock(plan, c.user, c.computer, c.pid);
        TEventLockInfo holder;
        EXPECT_EQ(ReadLockFile(plan, holder), c.locked);
        // Our own lock is left from an earlier open: it goes; anyone else's stays.
        EXPECT_EQ(QFile::exists(LockFileName(plan)), c.locked);
        if (c.locked) {
            EXPECT_EQ(holder.User, c.user);
            EXPECT_EQ(holder.Computer, c.computer);
            EXPECT_FALSE(holder.Time.isEmpty());
            // Removing "our" lock leaves a lock that is not ours alone.
            RemoveLockFile(plan);
            EXPECT_TRUE(QFile::exists(LockFileName(plan)));
        }
    }
    // Names without a lock: new events, server events, files that are not there.
    for (const QString& name : {QString(), QStringLiteral("QVDB://0f8fad5b-d9cb-469f-a165-70867728950e"),
                                EventPath(QStringLiteral("missing.qve"))}) {
        TEventLockInfo holder;
        QString error;
        EXPECT_EQ(WriteLockFile(name, holder, error), TLockWrite::Written);
        EXPECT_FALSE(QFile::exists(LockFileName(name)));
        EXPECT_FALSE(ReadLockFile(name, holder));
    }
}

// ---- Opening -------------------------------------------------------------------------------

TEST_F(EventFiles, OpeningLocksTheFileAndShowsItsName) {
    test::TScriptedPrompts prompts;
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    {
        EventFilesForm form;
        ASSERT_TRUE(form.OpenEventFile(plan));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel - plan"));
        EXPECT_EQ(EventName(form), QStringLiteral("Plan"));
        EXPECT_EQ(form.Hub()->ELoadedEventFileName(), plan);
        EXPECT_EQ(form.Hub()->SystemData()->GetField(QStringLiteral("SYS_EVENTFILENAME")), plan);
        EXPECT_FALSE(form.Hub()->EModified());
        EXPECT_EQ(LockValue(plan, "User"), GetWindowsUserName());
        EXPECT_EQ(LockValue(plan, "SystemName"), GetLocalComputerName());
        EXPECT_EQ(LockValue(plan, "ProcessId"), QString::number(CurrentProcessId()));

        // Opening the same file again needs no question: the lock is ours. A name relative to
        // the working folder becomes the full path.
        const QString working = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(FEvents.path()));
        const bool reopened = form.OpenEventFile(QStringLiteral("plan.qve"));
        QDir::setCurrent(working);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(form.Hub()->ELoadedEventFileName(), plan);
        EXPECT_TRUE(QFile::exists(LockFileName(plan)));
        // Another file: its lock comes, the previous one goes.
        ASSERT_TRUE(form.OpenEventFile(gala));
        EXPECT_TRUE(QFile::exists(LockFileName(gala)));
        EXPECT_FALSE(QFile::exists(LockFileName(plan)));
        EXPECT_TRUE(prompts.Asked.isEmpty());

        form.show();
        form.resize(640, 300);
        form.OpenEventFile(plan);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel - plan"));
        {
            // The window under a title bar that shows its caption, as a window manager would.
            const QPixmap window = form.grab();
            QImage shot(window.width(), window.height() + 28, QImage::Format_ARGB32);
            shot.fill(QColor(0x3a, 0x3f, 0x4b));
            QPainter p(&shot);
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, shot.width(), 28), Qt::AlignCenter, form.windowTitle());
            p.drawPixmap(0, 28, window);
            p.end();
            QDir().mkpath(ArtifactDir());
            EXPECT_TRUE(shot.save(ArtifactDir() + QStringLiteral("/event_open_main_window.png")));
        }
        EXPECT_TRUE(form.close());
        // Closing leaves no lock behind.
        EXPECT_FALSE(QFile::exists(LockFileName(plan)));
    }
    EXPECT_FALSE(QFile::exists(LockFileName(gala)));
}

TEST_F(EventFiles, LockOfAnotherProgramAsksAndNoKeepsTheOpenEventLocked) {
    test::TScriptedPrompts prompts;
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    EventFilesForm form;
    ASSERT_TRUE(form.OpenEventFile(gala));
    WriteForeignLock(plan, QStringLiteral("maria"), QStringLiteral("frontdesk"), CurrentProcessId());

    prompts.Answers = {mrNo};
    EXPECT_FALSE(form.OpenEventFile(plan));
    ASSERT_EQ(prompts.Asked.size(), 1);
    const TQVPromptRequest asked = prompts.Asked.at(0);
    EXPECT_EQ(asked.key, QStringLiteral("REMOVEFILELOCK"));
    ASSERT_EQ(asked.args.size(), 4);
    EXPECT_EQ(asked.args.at(0).toString(), plan);
    EXPECT_EQ(asked.args.at(1).toString(), QStringLiteral("maria"));
    EXPECT_EQ(asked.args.at(2).toString(), QStringLiteral("frontdesk"));
    EXPECT_FALSE(asked.args.at(3).toString().isEmpty());
    EXPECT_EQ(asked.defaultButton, mbNo);
    // No: the open event stays, still locked by us; the other lock stays too.
    EXPECT_EQ(EventName(form), QStringLiteral("Gala"));
    EXPECT_EQ(form.Hub()->ELoadedEventFileName(), gala);
    EXPECT_EQ(LockValue(gala, "ProcessId"), QString::number(CurrentProcessId()));
    EXPECT_EQ(LockValue(plan, "User"), QStringLiteral("maria"));

    // The question as the user sees it.
    QDir().mkpath(ArtifactDir());
    std::unique_ptr<TMessageForm> dialog(
        CreateMessageDialog(asked.text, mtConfirmation, asked.buttons, asked.defaultButton));
    dialog->setWindowTitle(asked.caption);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_TRUE(dialog->grab().save(ArtifactDir() + QStringLiteral("/event_removefilelock.png")));
    EXPECT_TRUE(asked.text.contains(QStringLiteral("maria")));

    // Yes takes the file over.
    prompts.Answers = {mrYes};
    EXPECT_TRUE(form.OpenEventFile(plan));
    EXPECT_EQ(EventName(form), QStringLiteral("Plan"));
    EXPECT_EQ(LockValue(plan, "User"), GetWindowsUserName());
    EXPECT_EQ(LockValue(plan, "ProcessId"), QString::number(CurrentProcessId()));
    EXPECT_FALSE(QFile::exists(LockFileName(gala)));
}

TEST_F(EventFiles, BrokenFileIsRefusedAndTheOpenEventStaysWithItsLock) {
    test::TScriptedPrompts prompts;
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    const QString broken = EventPath(QStringLiteral("broken.qve"));
    WriteFile(broken, "<?xml version=\"1.0\"?>\n<quorvel-event version=\"3.0\">\n<event-data ");
    const QString database = EventPath(QStringLiteral("gala.qvex"));
    WriteFile(database, "SQLite format 3");
    EventFilesForm form;
    ASSERT_TRUE(form.OpenEventFile(gala));
    for (const QString& file : {broken, database}) {
        SCOPED_TRACE(file.toStdString());
        prompts.Asked.clear();
        EXPECT_FALSE(form.OpenEventFile(file));
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("EVENT_LOAD_FAILED"));
        EXPECT_EQ(prompts.Asked.at(0).type, mtError);
        EXPECT_EQ(EventName(form), QStringLiteral("Gala"));
        EXPECT_EQ(form.Hub()->ELoadedEventFileName(), gala);
        EXPECT_TRUE(QFile::exists(LockFileName(gala)));
        EXPECT_FALSE(QFile::exists(LockFileName(file)));
    }
    EXPECT_TRUE(prompts.Asked.at(0).text.contains(QStringLiteral("event database")));
}

namespace {

// 700,000 bare guests: 20 MB of text that take some 850 MB once read (two million, 58 MB,
// took 2.4 GB).
QByteArray ManyBareGuests() {
    const QByteArray guest = "<guest><guest-data/></guest>\n";
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n<guests>\n";
    xml.reserve(xml.size() + 700000 * guest.size() + 40);
    for (int i = 0; i < 700000; ++i) xml += guest;
    return xml + "</guests>\n</quorvel-event>\n";
}

} // namespace

// Under a limit of 500 MB on the process, opening such an event as a file or as an event
// database ended the program and left the file locked. File > Open refuses it with a message:
// the open event stays with its lock, the refused file is left unlocked, and a later open works.
TEST_F(EventFiles, AnEventTooLargeForTheMemoryLeftIsRefusedThroughFileOpen) {
    constexpr qint64 MB = 1024 * 1024;
    test::TScriptedPrompts prompts;
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    const QString many = EventPath(QStringLiteral("many.qve"));
    const QString manydb = EventPath(QStringLiteral("many.qvex"));
    {
        const QByteArray xml = ManyBareGuests();
        WriteFile(many, xml);
        TDBEventFile db;
        db.SetQVEventFileName(manydb);
        db.UpdateEventData(xml);
    }
    EventFilesForm form;
    ShowForMenus(form);
    form.OpenAnswers = {gala};
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Open Event")}));
    ASSERT_EQ(EventName(form), QStringLiteral("Gala")) << Asked(prompts);

    for (const QString& file : {many, manydb}) {
        SCOPED_TRACE(file.toStdString());
        prompts.Asked.clear();
        form.OpenAnswers = {file};
        bool chosen = false;
        if (!test::WithLimitOnThisProcess(RLIMIT_AS, "VmSize", 500 * MB, [&] {
                chosen = test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Open Event")});
            }))
            GTEST_SKIP() << "the hard limit is lower than the test's";
        ASSERT_TRUE(chosen);
        ASSERT_EQ(prompts.Asked.size(), 1) << Asked(prompts);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("EVENT_LOAD_FAILED"));
        EXPECT_TRUE(prompts.Asked.at(0).text.contains(file + QStringLiteral(": reading it took more than the")))
            << Asked(prompts);
        EXPECT_EQ(EventName(form), QStringLiteral("Gala"));
        EXPECT_EQ(form.Hub()->ELoadedEventFileName(), gala);
        EXPECT_TRUE(QFile::exists(LockFileName(gala)));
        EXPECT_FALSE(QFile::exists(LockFileName(file)));
    }
    EXPECT_EQ(DatabaseLockPid(manydb), QString());
    // After the refusals another event opens as ever.
    prompts.Asked.clear();
    form.OpenAnswers = {plan};
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Open Event")}));
    EXPECT_EQ(EventName(form), QStringLiteral("Plan")) << Asked(prompts);
    EXPECT_FALSE(QFile::exists(LockFileName(gala)));
}

namespace {

// An event file of one guest with the menu given and one room of the objects given.
QByteArray EventOfMenuAndRoom(const QByteArray& title, const QByteArray& menu, const QByteArray& room) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n"
           "<event-data><EVT_TITLE>" + title + "</EVT_TITLE></event-data>\n"
           "<guests><guest guid=\"a0000000-0000-0000-0000-00000000000a\" role=\"0\"><guest-data>"
           "<FIRSTNAME>Anna</FIRSTNAME><MENUE>" + menu + "</MENUE></guest-data></guest></guests>\n"
           "<rooms><room guid=\"40000000-0000-0000-0000-000000000001\" description=\"Saal\">" + room +
           "</room></rooms>\n</quorvel-event>\n";
}

// Every room page of the window shown and painted at once, as the planner sees it.
void PaintEveryRoom(TQVMainForm& form) {
    QTabWidget* pages = form.PageControl();
    for (TTableView* pane : form.RoomPanes()->TableViews()) {
        const int tab = pages->indexOf(pane);
        ASSERT_GE(tab, 0);
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(tab).center());
        ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->isVisible(); }));
        pane->View()->repaint();
    }
}

// File > Open of `file` while the open event holds a change the planner does not save, under a
// limit of 120 MB on the program's memory; with `paint` every room is painted under the same
// limit. False where the limit cannot be set; `chosen` tells whether the menu entry was reached.
bool OpenOverAChangeUnderALimit(EventFilesForm& form, test::TScriptedPrompts& prompts, const QString& file, bool paint,
                                bool& chosen) {
    constexpr qint64 MB = 1024 * 1024;
    form.Hub()->EventData()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Changed"));
    form.Hub()->SetEModified(true);
    prompts.Asked.clear();
    prompts.Answers = {mrNo};
    form.OpenAnswers = {file};
    chosen = false;
    return test::WithLimitOnThisProcess(RLIMIT_AS, "VmSize", 120 * MB, [&] {
        chosen = test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Open Event")});
        if (chosen && paint) PaintEveryRoom(form);
    });
}

} // namespace

// Values and positions another program wrote. A menu the language file cannot hold as a key
// ("Fisch = ja", "#2") refused the whole file; it opens with the menu as written. A room far
// off holding an object far off in it opened, and its first paint ended the program: it is
// refused as other unreadable files are, the open event kept with its lock.
TEST_F(EventFiles, MenusOfAnyTextOpenAndARoomOutOfRangeIsRefused) {
    test::TScriptedPrompts prompts;
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    const QByteArray room = "<group width=\"600\" height=\"600\"><text left=\"100\" top=\"100\" "
                            "width=\"80\" height=\"20\" angle=\"45\">Bühne</text></group>";
    EventFilesForm form;
    ShowForMenus(form);
    const QStringList open = {QStringLiteral("File"), QStringLiteral("Open Event")};
    for (const char* menu : {"Fisch = ja", "#2", "[vegan]"}) {
        SCOPED_TRACE(menu);
        const QString file = EventPath(QStringLiteral("menu.qve"));
        WriteFile(file, EventOfMenuAndRoom("Menu", menu, room));
        prompts.Asked.clear();
        form.OpenAnswers = {file};
        ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), open));
        EXPECT_TRUE(prompts.Asked.isEmpty()) << Asked(prompts);
        ASSERT_EQ(EventName(form), QStringLiteral("Menu"));
        ASSERT_EQ(form.Hub()->EventData()->GuestList()->Count(), 1);
        EXPECT_EQ(form.Hub()->EventData()->GuestList()->GetGuest(0)->GetFieldValue(QStringLiteral("MENUE")),
                  QLatin1String(menu));
        PaintEveryRoom(form);
    }

    form.OpenAnswers = {gala};
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), open));
    ASSERT_EQ(EventName(form), QStringLiteral("Gala")) << Asked(prompts);
    // The room and the turned text in it each fit, and so does their sum, but not the text's
    // far edge.
    const QByteArray far[] = {
        "<group left=\"2000000000\" top=\"0\" width=\"600\" height=\"600\"><text left=\"147483647\" "
        "top=\"0\" angle=\"90\">Weit hinten im Saal, gleich neben der Bühne</text></group>",
        "<group left=\"0\" top=\"2000000000\" width=\"600\" height=\"600\"><text left=\"0\" "
        "top=\"147483647\" angle=\"270\">Weit hinten im Saal, gleich neben der Bühne</text></group>",
    };
    for (const QByteArray& objects : far) {
        SCOPED_TRACE(objects.constData());
        const QString file = EventPath(QStringLiteral("far.qve"));
        WriteFile(file, EventOfMenuAndRoom("Far", "Fisch", objects));
        prompts.Asked.clear();
        form.OpenAnswers = {file};
        ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), open));
        PaintEveryRoom(form);
        ASSERT_EQ(prompts.Asked.size(), 1) << Asked(prompts);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("EVENT_LOAD_FAILED"));
        EXPECT_TRUE(prompts.Asked.at(0).text.contains(QStringLiteral("out of range in its room"))) << Asked(prompts);
        EXPECT_EQ(EventName(form), QStringLiteral("Gala"));
        EXPECT_TRUE(QFile::exists(LockFileName(gala)));
        EXPECT_FALSE(QFile::exists(LockFileName(file)));
    }
    // Review picture of the refusal.
    QDir().mkpath(ArtifactDir());
    std::unique_ptr<TMessageForm> box(CreateMessageDialog(prompts.Asked.at(0).text, mtError, MsgBtn(mbOK), mbOK));
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_TRUE(box->grab().save(ArtifactDir() + QStringLiteral("/event_file_room_out_of_range.png")));
}

// A room object whose position lay beyond the integer range, or was no whole number at all
// ("1e10", "2.5e9", a word, nothing), opened at the room's edge, and Save As wrote it there, at
// 0. Now the file is refused with a message that names the object and the value; the open event
// stays, with its lock, and the refused file is left as it was. The lowest integer is beyond the
// plan's range too. A position inside the range opens and is saved unchanged.
TEST_F(EventFiles, APositionBeyondTheRangeRefusesTheFileNamingItAndTheOpenEventStays) {
    test::TScriptedPrompts prompts;
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    EventFilesForm form;
    ShowForMenus(form);
    const QStringList open = {QStringLiteral("File"), QStringLiteral("Open Event")};
    form.OpenAnswers = {gala};
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), open));
    ASSERT_EQ(EventName(form), QStringLiteral("Gala")) << Asked(prompts);
    // The text at 100, 100 with one of the two replaced.
    const auto room = [](const char* attribute, const char* value) {
        QByteArray text = "<text left=\"100\" top=\"100\" font-size=\"10\">Bühne</text>";
        text.replace(QByteArray(attribute) + "=\"100\"", QByteArray(attribute) + "=\"" + value + "\"");
        return "<group width=\"600\" height=\"600\">" + text + "</group>";
    };
    const char* const beyond = "is out of range";
    const char* const noNumber = "is not a whole number";
    const struct {
        const char* attribute;
        const char* value;
        const char* why;
    } cases[] = {{"left", "2147483648", beyond},    {"left", "10000000000", beyond},
                 {"left", "-2147483648", beyond},   {"top", "99999999999999999999", beyond},
                 {"left", "$100000000", beyond},    {"left", "1e10", noNumber},
                 {"top", "2.5e9", noNumber},        {"left", "abc", noNumber},
                 {"left", "", noNumber}};
    for (const bool database : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.value) + (database ? " in a database" : ""));
            const QByteArray xml = EventOfMenuAndRoom("Far", "Fisch", room(c.attribute, c.value));
            const QString file = EventPath(database ? QStringLiteral("far.qvex") : QStringLiteral("far.qve"));
            if (database) {
                QFile::remove(file);
                TDBEventFile db;
                db.SetQVEventFileName(file);
                db.UpdateEventData(xml);
            } else {
                WriteFile(file, xml);
            }
            prompts.Asked.clear();
            form.OpenAnswers = {file};
            ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), open));
            ASSERT_EQ(prompts.Asked.size(), 1) << Asked(prompts);
            EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("EVENT_LOAD_FAILED"));
            const QString named = QStringLiteral("<text> %1=\"%2\" %3")
                                      .arg(QLatin1String(c.attribute), QLatin1String(c.value), QLatin1String(c.why));
            EXPECT_TRUE(prompts.Asked.at(0).text.contains(named)) << Asked(prompts);
            EXPECT_TRUE(prompts.Asked.at(0).text.endsWith(QStringLiteral("\nThe event that was open stays open.")))
                << Asked(prompts);
            EXPECT_EQ(EventName(form), QStringLiteral("Gala"));
            EXPECT_EQ(form.Hub()->ELoadedEventFileName(), gala);
            EXPECT_TRUE(QFile::exists(LockFileName(gala)));
            EXPECT_FALSE(QFile::exists(LockFileName(file)));
            if (!database) {
                EXPECT_EQ(ReadAll(file), xml);
            }
        }
    }
    // Review pictures of the refusal in both languages.
    QDir().mkpath(ArtifactDir());
    for (const QString& lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        SetLanguage(lang);
        prompts.Asked.clear();
        EXPECT_FALSE(form.OpenEventFile(EventPath(QStringLiteral("far.qvex"))));
        ASSERT_EQ(prompts.Asked.size(), 1) << Asked(prompts);
        std::unique_ptr<TMessageForm> box(CreateMessageDialog(prompts.Asked.at(0).text, mtError, MsgBtn(mbOK), mbOK));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_TRUE(box->grab().save(
            ArtifactDir() + QStringLiteral("/event_file_position_out_of_range_%1.png").arg(lang.toLower())));
    }
    SetLanguage(QStringLiteral("EN"));

    // Inside the range the object opens where it stands, and Save As writes it there.
    const QString near = EventPath(QStringLiteral("near.qve"));
    WriteFile(near, EventOfMenuAndRoom("Near", "Fisch", room("left", "2147483000")));
    prompts.Asked.clear();
    form.OpenAnswers = {near};
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), open));
    ASSERT_EQ(EventName(form), QStringLiteral("Near")) << Asked(prompts);
    const QString copy = EventPath(QStringLiteral("near copy.qve"));
    form.SaveAnswers = {copy};
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Save Event As")}));
    EXPECT_TRUE(ReadAll(copy).contains("left=\"2147483000\" top=\"100\"")) << ReadAll(copy).constData();
    EXPECT_TRUE(prompts.Asked.isEmpty()) << Asked(prompts);
}

// An event database whose table lacks a column is refused with a message that names the
// table and the columns; the open event stays. Review pictures of the message in both languages.
TEST_F(EventFiles, ADatabaseWithAWrongTableIsRefusedWithAMessage) {
    test::TScriptedPrompts prompts;
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    const QString odd = MakeDatabaseFile(QStringLiteral("odd.qvex"), QStringLiteral("Odd"));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(odd).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "DROP TABLE binfiles; CREATE TABLE binfiles (id char(255) primary key);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    EventFilesForm form;
    ASSERT_TRUE(form.OpenEventFile(gala));
    QDir().mkpath(ArtifactDir());
    for (const QString& lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        SCOPED_TRACE(lang.toStdString());
        SetLanguage(lang);
        prompts.Asked.clear();
        EXPECT_FALSE(form.OpenEventFile(odd));
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("EVENT_LOAD_FAILED"));
        const QString text = prompts.Asked.at(0).text;
        EXPECT_TRUE(text.contains(QStringLiteral("binfiles")) &&
                    text.contains(QStringLiteral("bindata, timestamp, hostname, uid")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("EVENTDB_"))) << text.toStdString();
        EXPECT_EQ(EventName(form), QStringLiteral("Gala"));
        std::unique_ptr<TMessageForm> box(CreateMessageDialog(text, mtError, MsgBtn(mbOK), mbOK));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_TRUE(box->grab().save(
            ArtifactDir() + QStringLiteral("/event_database_wrong_table_%1.png").arg(lang.toLower())));
    }
    SetLanguage(QStringLiteral("EN"));
}

namespace {

// Runs the statements on the database by a plain connection, as another program would.
void ExecOnDatabase(const QString& database, const QByteArray& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// A warning's message box (or one of the type) as the planner sees it, saved as a review picture.
void SaveMessagePicture(const QString& text, const QString& name, TMsgDlgType type = mtWarning) {
    QDir().mkpath(ArtifactDir());
    std::unique_ptr<TMessageForm> box(CreateMessageDialog(text, type, MsgBtn(mbOK), mbOK));
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_TRUE(box->grab().save(ArtifactDir() + u'/' + name));
}

} // namespace

// An event database whose card data row is larger than a card file may be (64 MB): opened by
// File > Open while another event was open and changed, it ended the program under a limit on
// its memory, and the changed event was gone with its lock left behind. The row is now refused
// unread: the event opens without those cards, and a message names them (also when the file is
// opened again).
TEST_F(EventFiles, ACardDataRowBeyondItsBoundIsSkippedAndNamedWhileTheEventOpens) {
    test::TScriptedPrompts prompts;
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    const QString cards = MakeDatabaseFile(QStringLiteral("cards.qvex"), QStringLiteral("Cards"));
    // A card configuration of a long comment: 64 MB and a few bytes more.
    ExecOnDatabase(cards, "INSERT INTO chrfiles (id, chardata) VALUES ('carddata', "
                          "'<?xml version=\"1.0\"?><card-config><!--' || hex(zeroblob(33554432)) || "
                          "'--></card-config>');");
    EventFilesForm form;
    ShowForMenus(form);
    const QStringList open = {QStringLiteral("File"), QStringLiteral("Open Event")};
    form.OpenAnswers = {gala};
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), open));
    ASSERT_EQ(EventName(form), QStringLiteral("Gala")) << Asked(prompts);

    for (const QString& lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        SCOPED_TRACE(lang.toStdString());
        SetLanguage(lang);
        bool chosen = false;
        if (!OpenOverAChangeUnderALimit(form, prompts, cards, false, chosen))
            GTEST_SKIP() << "the hard limit is lower than the test's";
        ASSERT_TRUE(chosen);
        ASSERT_EQ(prompts.Asked.size(), 2) << Asked(prompts);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("SAVE_CHANGES"));
        EXPECT_EQ(prompts.Asked.at(1).key, QStringLiteral("EVENTDB_CARDS_SKIPPED"));
        EXPECT_EQ(prompts.Asked.at(1).type, mtWarning);
        // Titled in the language, not by the key.
        EXPECT_EQ(prompts.Asked.at(1).caption,
                  lang == QStringLiteral("EN") ? QStringLiteral("Open event") : QStringLiteral("Veranstaltung öffnen"));
        const QString text = prompts.Asked.at(1).text;
        EXPECT_TRUE(text.contains(cards) && text.contains(QStringLiteral("64 MB")) &&
                    text.contains(QStringLiteral("carddata")))
            << text.toStdString();
        EXPECT_EQ(EventName(form), QStringLiteral("Cards"));
        EXPECT_FALSE(form.Hub()->EModified());
        EXPECT_EQ(DatabaseLockPid(cards), QString::number(CurrentProcessId()));
        EXPECT_FALSE(QFile::exists(LockFileName(gala)));
        SaveMessagePicture(text, QStringLiteral("event_database_cards_skipped_%1.png").arg(lang.toLower()));
    }
    SetLanguage(QStringLiteral("EN"));
    form.close();
    EXPECT_EQ(DatabaseLockPid(cards), QString());
}

// Pictures kept in an event database beyond the limits of picture files: one of more bytes than
// a picture file may have (128 MB), which ended the program at the room's first paint under a
// limit on its memory, and one of 64 million pixels in a few kilobytes, which was decoded and
// drawn although the same file is refused. Opened by File > Open while another event was open
// and changed, the event opens; the room shows the missing-picture sign for both, a message
// names them once, and further paints do not read them again.
TEST_F(EventFiles, PicturesOfADatabaseBeyondThePictureLimitsAreNamedOnceAndNotReadAgain) {
    constexpr qint64 MB = 1024 * 1024;
    test::TScriptedPrompts prompts;
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    const QString big = EventPath(QStringLiteral("pictures/stage.png"));
    const QString dense = EventPath(QStringLiteral("pictures/plan.png"));
    const QString pictures = EventPath(QStringLiteral("pictures.qvex"));
    {
        TDBEventFile db;
        db.SetQVEventFileName(pictures);
        db.UpdateEventData(EventOfMenuAndRoom(
            "Pictures", "Fisch",
            "<group width=\"600\" height=\"600\"><picture left=\"10\" top=\"10\" width=\"40\" height=\"30\" "
            "filename=\"" + big.toUtf8() + "\"/><picture left=\"60\" top=\"10\" width=\"40\" height=\"30\" "
            "filename=\"" + dense.toUtf8() + "\"/></group>"));
        QImage plan(8000, 8000, QImage::Format_Mono);
        plan.fill(1);
        QByteArray png;
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && plan.save(&buffer, "PNG"));
        db.SaveBinaryData(dense, png);
    }
    ExecOnDatabase(pictures, "INSERT INTO binfiles (id, bindata) VALUES ('" + big.toUtf8() +
                                 "', zeroblob(134217729));");
    EventFilesForm form;
    ShowForMenus(form);
    const QStringList open = {QStringLiteral("File"), QStringLiteral("Open Event")};
    form.OpenAnswers = {gala};
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), open));
    ASSERT_EQ(EventName(form), QStringLiteral("Gala")) << Asked(prompts);

    for (const QString& lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        SCOPED_TRACE(lang.toStdString());
        SetLanguage(lang);
        bool chosen = false;
        if (!OpenOverAChangeUnderALimit(form, prompts, pictures, true, chosen))
            GTEST_SKIP() << "the hard limit is lower than the test's";
        ASSERT_TRUE(chosen);
        ASSERT_EQ(EventName(form), QStringLiteral("Pictures")) << Asked(prompts);
        ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.Asked.size() >= 2; })) << Asked(prompts);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("SAVE_CHANGES"));
        EXPECT_EQ(prompts.Asked.at(1).key, QStringLiteral("EVENTDB_PICTURES_NOT_SHOWN"));
        const QString text = prompts.Asked.at(1).text;
        const bool english = lang == QStringLiteral("EN");
        // Titled in the language, not by the key.
        EXPECT_EQ(prompts.Asked.at(1).caption,
                  english ? QStringLiteral("Pictures not shown") : QStringLiteral("Bilder nicht angezeigt"));
        EXPECT_TRUE(text.contains(QStringLiteral("stage.png: ") +
                                  (english ? QStringLiteral("larger than 128 MB") : QStringLiteral("größer als 128 MB"))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("plan.png: ") +
                                  (english ? QStringLiteral("more than 40 million pixels")
                                           : QStringLiteral("mehr als 40 Millionen Bildpunkte"))))
            << text.toStdString();
        EXPECT_EQ(DatabaseLockPid(pictures), QString::number(CurrentProcessId()));
        EXPECT_FALSE(QFile::exists(LockFileName(gala)));
        // Neither picture is drawn, and painting again reads neither again nor names them again.
        TQV_Group* room = form.Hub()->EventData()->RoomList()->GetRoomGroup(0);
        ASSERT_NE(room, nullptr);
        ASSERT_EQ(room->GetChildCount(), 2);
        const qint64 before = test::BytesReadSoFar();
        for (int i = 0; i < 5; ++i) PaintEveryRoom(form);
        QCoreApplication::processEvents();
        if (before >= 0) {
            EXPECT_LT(test::BytesReadSoFar() - before, 16 * MB);
        }
        EXPECT_EQ(prompts.Asked.size(), 2) << Asked(prompts);
        for (qint32 i = 0; i < room->GetChildCount(); ++i) {
            const auto* picture = dynamic_cast<const TQV_ImageObject*>(room->GetChild(i));
            ASSERT_NE(picture, nullptr);
            EXPECT_TRUE(picture->CachedImage().isNull()) << picture->EImageName().toStdString();
        }
        SaveMessagePicture(text, QStringLiteral("event_database_pictures_not_shown_%1.png").arg(lang.toLower()));
    }
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(EventFiles, GroupRolesStayBoundThroughAFailedLoadOfACopyAndAReopen) {
    test::TScriptedPrompts prompts;
    EventFilesForm form;
    TQV_Event* start = form.Hub()->EventData();
    start->GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(start));
    QString error;
    const QString gala = EventPath(QStringLiteral("gala.qve"));
    ASSERT_TRUE(SaveEventXMLFile(*start, gala, error)) << error.toStdString();
    start->SetModified(false);
    ASSERT_TRUE(form.OpenEventFile(gala)) << Asked(prompts);
    ASSERT_EQ(form.Hub()->EventData()->GroupList()->Count(), 1);
    TQV_GuestGroup* group = form.Hub()->EventData()->GroupList()->GroupsInOrder().at(0);
    ASSERT_NE(group->GroupRole(), nullptr);
    // The copy breaks off after its groups: they are built, then freed with the failed load.
    const QByteArray xml = ReadAll(gala);
    const qsizetype cut = xml.indexOf("</guest-groups>");
    ASSERT_GT(cut, 0);
    const QString copy = EventPath(QStringLiteral("copy.qve"));
    WriteFile(copy, xml.left(cut) + "</guest-groups>\r\n<guests>\r\n<guest ");
    EXPECT_FALSE(form.OpenEventFile(copy));
    ASSERT_EQ(form.Hub()->EventData()->GroupList()->GroupsInOrder().at(0), group);
    ASSERT_NE(group->GroupRole(), nullptr);
    EXPECT_EQ(group->GroupRole()->GuestGroup(), group);
    // Reopening the file: the new group has the role of the same id (seats reserved for the
    // group keep their role), bound to itself.
    const TRoleID roleid = group->GroupRole()->RoleId();
    ASSERT_TRUE(form.OpenEventFile(gala));
    TQV_GuestGroup* reopened = form.Hub()->EventData()->GroupList()->GroupsInOrder().at(0);
    ASSERT_NE(reopened->GroupRole(), nullptr);
    EXPECT_EQ(reopened->GroupRole()->RoleId(), roleid);
    EXPECT_EQ(reopened->GroupRole()->GuestGroup(), reopened);
}

// An event database with a picture row beyond the bound of picture files whose file is on disk,
// and a large card text. The room's first paint shows the file and keeps it in the database in
// place of the refused row, and the first save writes the cards over the large text: whether
// the rows were there was seen by reading them whole (a paint of a 720 MB row read 1.5 GB and
// froze the window). Now the paint reads the refused row only as SQLite frees its pages, the
// save the card text only to step over it and to free it.
TEST_F(EventFiles, APaintAndASaveBesideLargeRowsReadThemOnlyToReplaceThem) {
    constexpr qint64 MB = 1024 * 1024;
    if (test::BytesReadSoFar() < 0) GTEST_SKIP() << "the system does not count the bytes read";
    test::TScriptedPrompts prompts;
    const QString stage = EventPath(QStringLiteral("pictures/stage.png"));
    QDir().mkpath(QFileInfo(stage).path());
    ASSERT_TRUE(test::SolidImage(40, 30, 0xFF3366AA).save(stage, "PNG"));
    const QString database = EventPath(QStringLiteral("stage.qvex"));
    constexpr qint64 Cards = 8 * MB;
    {
        TDBEventFile db;
        db.SetQVEventFileName(database);
        db.UpdateEventData(EventOfMenuAndRoom(
            "Stage", "Fisch",
            "<group width=\"600\" height=\"600\"><picture left=\"10\" top=\"10\" width=\"40\" height=\"30\" "
            "filename=\"" + stage.toUtf8() + "\"/></group>"));
        db.UpdateCardData("<?xml version=\"1.0\"?><card-config><!--" + QByteArray(Cards, 'c') + "--></card-config>");
    }
    ExecOnDatabase(database, "INSERT INTO binfiles (id, bindata) VALUES ('" + stage.toUtf8() +
                                 "', zeroblob(" + QByteArray::number(MaxImageFileSize + 1) + "));");
    EventFilesForm form;
    ShowForMenus(form);
    // The open reads the card text (the room may be painted while it opens).
    qint64 before = test::BytesReadSoFar();
    form.OpenAnswers = {database};
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Open Event")}));
    ASSERT_EQ(EventName(form), QStringLiteral("Stage")) << Asked(prompts);
    PaintEveryRoom(form);
    QCoreApplication::processEvents();
    EXPECT_LT(test::BytesReadSoFar() - before, Cards + MaxImageFileSize + 16 * MB);
    // The file shows, nothing is named, and the database keeps the file's picture.
    TQV_Group* room = form.Hub()->EventData()->RoomList()->GetRoomGroup(0);
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->GetChildCount(), 1);
    const auto* picture = dynamic_cast<const TQV_ImageObject*>(room->GetChild(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->CachedImage().isNull());
    EXPECT_TRUE(prompts.Asked.isEmpty()) << Asked(prompts);
    {
        TDBEventFile db;
        db.SetQVEventFileName(database);
        QByteArray kept;
        ASSERT_EQ(db.ReadBinaryData(kept, stage, MB), TDBRead::Read);
        EXPECT_EQ(QImage::fromData(kept).size(), QSize(40, 30));
    }

    form.Hub()->EventData()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Stage 2"));
    form.Hub()->SetEModified(true);
    before = test::BytesReadSoFar();
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), kSaveEvent));
    EXPECT_LT(test::BytesReadSoFar() - before, 2 * Cards + 4 * MB);
    EXPECT_FALSE(form.Hub()->EModified()) << Asked(prompts);
    TDBEventFile db;
    db.SetQVEventFileName(database);
    QByteArray cards;
    ASSERT_EQ(db.ReadCardData(cards, MB), TDBRead::Read);
    EXPECT_TRUE(cards.contains("<card-config>"));
}

// After Yes to "save changes?" a save that did not happen stops every way of replacing the event.
TEST_F(EventFiles, UnsavedChangesAreNeverDroppedByAFailedOrCancelledSave) {
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    const QString unwritable = QStringLiteral("/proc/quorvel-test/event.qve");
    const struct {
        const char* name;
        std::function<void(EventFilesForm&)> replace;
    } ways[] = {
        {"open", [&](EventFilesForm& f) { f.OpenEventFile(plan); }},
        {"new", [&](EventFilesForm& f) { f.EventFiles()->NewEvent(); }},
        {"open command", [&](EventFilesForm& f) { f.OpenAnswers = {plan}; f.EventFiles()->LoadEvent(); }},
        {"drop", [&](EventFilesForm& f) { f.EventFiles()->FormDropFiles(nullptr, {&f, {}, {}, {plan}}); }},
    };
    for (const auto& way : ways) {
        for (const bool untitled : {true, false}) {
            SCOPED_TRACE(std::string(way.name) + (untitled ? ", Save As cancelled" : ", save failed"));
            test::TScriptedPrompts prompts;
            EventFilesForm form;
            if (!untitled) {
                // A file that can no longer be written: its Save As fails as well.
                ASSERT_TRUE(form.OpenEventFile(gala));
                QFile::remove(gala);
                form.SaveAnswers = {unwritable};
            }
            form.Hub()->EventData()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Unsaved"));
            form.Hub()->SetEModified(true);
            prompts.Answers = {mrYes};
            way.replace(form);
            EXPECT_EQ(prompts.Asked.first().key, QStringLiteral("SAVE_CHANGES"));
            EXPECT_TRUE(form.Hub()->EModified());
            EXPECT_EQ(EventName(form), QStringLiteral("Unsaved"));
            EXPECT_EQ(form.Hub()->ELoadedEventFileName(), untitled ? QString() : gala);
            EXPECT_FALSE(QFile::exists(LockFileName(plan)));
            if (!untitled) MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
        }
    }
}

namespace {

// An event of one guest whose file keeps a server copy of the event record (eventcopy: its JSON
// text as it stands in the element) and a readable one of the guest.
QByteArray EventWithServerCopies(const QByteArray& eventcopy) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n"
           "<event-data><EVT_TITLE>Gala</EVT_TITLE></event-data>\n"
           "<guests><guest guid=\"a0000000-0000-0000-0000-00000000000a\" role=\"0\"><guest-data>"
           "<FIRSTNAME>Anna</FIRSTNAME></guest-data></guest></guests>\n"
           "<server-copies>\n"
           "  <server-copy uri=\"Events(guid'e0000000-0000-0000-0000-00000000000e')\" >" + eventcopy +
           "</server-copy>\n"
           "  <server-copy uri=\"Guests(FK_event_ID=guid'e0000000-0000-0000-0000-00000000000e',"
           "Person_ID=guid'a0000000-0000-0000-0000-00000000000a')\" >"
           "{\"Created_by\":\"Ann\",\"Modified_by\":\"Ann\",\"Ts_create\":\"/Date(1000)/\",\"Ts_modif\":\"/Date(2000)/\","
           "\"local\":{\"drop\":[],\"set\":{}},\"server\":{\"FIRSTNAME\":\"Anna\"}}</server-copy>\n"
           "</server-copies>\n"
           "</quorvel-event>\n";
}

} // namespace

// A kept server copy holding an element made the whole event unreadable ("Expected character
// data"), although a copy that cannot be read is left out. File > Open opens the event without
// that copy; File > Save Event writes the other copy back and not that one.
TEST_F(EventFiles, AServerCopyHoldingAnElementIsLeftOutAndTheEventOpens) {
    test::TScriptedPrompts prompts;
    EventFilesForm form;
    ShowForMenus(form);
    const QByteArray audit = "\"Created_by\":\"Ann\",\"Modified_by\":\"Ann\",\"Ts_create\":\"/Date(1000)/\",\"Ts_modif\":\"/Date(2000)/\"";
    const QByteArray copies[] = {
        "{" + audit + ",\"local\":{\"drop\":[],\"set\":{}},\"server\":{\"EVT_TITLE\":<b/>\"Gala\"}}",
        "<copy>{" + audit + ",\"local\":{\"drop\":[],\"set\":{}},\"server\":{}}</copy>",
        "{" + audit + ",\"local\":{\"drop\":[],\"set\":{}},<note>kept <i>by hand</i></note>\"server\":{}}",
    };
    for (const QByteArray& copy : copies) {
        SCOPED_TRACE(copy.toStdString());
        const QString file = EventPath(QStringLiteral("copies.qve"));
        WriteFile(file, EventWithServerCopies(copy));
        prompts.Asked.clear();
        form.OpenAnswers = {file};
        ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Open Event")}));
        EXPECT_TRUE(prompts.Asked.isEmpty()) << Asked(prompts);
        ASSERT_EQ(form.Hub()->ELoadedEventFileName(), file);
        EXPECT_EQ(EventName(form), QStringLiteral("Gala"));
        EXPECT_EQ(form.Hub()->EventData()->GuestList()->Count(), 1);

        form.Hub()->EventData()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala changed"));
        form.Hub()->SetEModified(true);
        form.WindowServices()->UpdateActions();
        ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), kSaveEvent));
        EXPECT_FALSE(form.Hub()->EModified()) << Asked(prompts);
        const QByteArray saved = ReadAll(file);
        EXPECT_TRUE(saved.contains("<EVT_TITLE>Gala changed</EVT_TITLE>"));
        EXPECT_TRUE(saved.contains("<server-copy uri=\"Guests(FK_event_ID=guid'e0000000-0000-0000-0000-00000000000e',"
                                   "Person_ID=guid'a0000000-0000-0000-0000-00000000000a')\" >{\"Created_by\":\"Ann\","))
            << saved.toStdString();
        EXPECT_FALSE(saved.contains("<server-copy uri=\"Events(")) << saved.toStdString();
    }
}

// A kept server copy left out because saving it would take more than this computer leaves for an
// event was said only in the log: the planner, who then saves the file without it, is told when
// the event opens. The event record's copy holds 3 MB of "&" in a CDATA section, which its save
// writes as 15 MB of "&amp;": under a limit of 130 MB on the program it is left out; the guest's
// copy is kept. Review pictures of the message in both languages.
TEST_F(EventFiles, AServerCopyLeftOutForItsSizeIsSaidWhenTheEventOpens) {
    constexpr qint64 MB = 1024 * 1024;
    test::TScriptedPrompts prompts;
    EventFilesForm form;
    ShowForMenus(form);
    const QString file = EventPath(QStringLiteral("copies.qve"));
    WriteFile(file, EventWithServerCopies("{\"Created_by\":\"Ann\",\"Modified_by\":\"Ann\",\"Ts_create\":\"/Date(1000)/\","
                                          "\"Ts_modif\":\"/Date(2000)/\",\"local\":{\"drop\":[],\"set\":{}},"
                                          "\"server\":{\"EVT_NOTE\":\"<![CDATA[" + QByteArray(3 * MB, '&') + "]]>\"}}"));
    form.OpenAnswers = {file};
    // As the program does once it stands, before it opens an event.
    NoteEventMemoryBaseline();
    bool chosen = false;
    if (!test::WithLimitOnThisProcess(RLIMIT_AS, "VmSize", 130 * MB, [&] {
            chosen = test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Open Event")});
        }))
        GTEST_SKIP() << "the hard limit is lower than the test's";
    ASSERT_TRUE(chosen);
    ASSERT_EQ(form.Hub()->ELoadedEventFileName(), file) << Asked(prompts);
    EXPECT_EQ(EventName(form), QStringLiteral("Gala"));
    ASSERT_EQ(prompts.Asked.size(), 1) << Asked(prompts);
    const TQVPromptRequest said = prompts.Asked.at(0);
    EXPECT_EQ(said.key, QStringLiteral("SERVER_COPIES_LEFT_OUT"));
    EXPECT_EQ(said.type, mtWarning);
    EXPECT_EQ(said.caption, QStringLiteral("Open event"));
    EXPECT_TRUE(said.text.startsWith(QStringLiteral("The event has been opened without 1 of the server copies its file keeps")))
        << said.text.toStdString();
    for (const QString& language : {QStringLiteral("EN"), QStringLiteral("DE")})
        test::SaveMessagePictureIn(said, language, QStringLiteral("server_copies_left_out_%1.png").arg(language.toLower()));
    SetLanguage(QStringLiteral("EN"));

    // The guest's copy is kept: saving writes it, and the event record's copy no more.
    form.Hub()->EventData()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala changed"));
    form.Hub()->SetEModified(true);
    form.WindowServices()->UpdateActions();
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), kSaveEvent));
    const QByteArray saved = ReadAll(file);
    EXPECT_TRUE(saved.contains("<EVT_TITLE>Gala changed</EVT_TITLE>"));
    EXPECT_TRUE(saved.contains("<server-copy uri=\"Guests(")) << saved.left(3000).toStdString();
    EXPECT_FALSE(saved.contains("<server-copy uri=\"Events(")) << saved.left(3000).toStdString();
}

// ---- Saving --------------------------------------------------------------------------------

TEST_F(EventFiles, SavingKeepsThePreviousContentAsBackup) {
    test::TScriptedPrompts prompts;
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    const QString backup = EventPath(QStringLiteral("plan.qve.bak"));
    WriteFile(backup, "an older backup");
    const QByteArray first = ReadAll(plan);
    EventFilesForm form;
    ShowForMenus(form);
    ASSERT_TRUE(form.OpenEventFile(plan)) << Asked(prompts);
    form.WindowServices()->UpdateActions();
    EXPECT_FALSE(form.WindowServices()->FindAction(QStringLiteral("SAVEEVENT"))->isEnabled());
    form.Hub()->EventData()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Plan 2"));
    form.Hub()->SetEModified(true);
    // The change itself brings the update, without any input.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.WindowServices()->FindAction(QStringLiteral("SAVEEVENT"))->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel - plan*"));

    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), kSaveEvent));
    EXPECT_FALSE(form.Hub()->EModified());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel - plan"));
    EXPECT_EQ(ReadAll(backup), first);
    EXPECT_TRUE(ReadAll(plan).contains("Plan 2"));
    EXPECT_TRUE(QFile::exists(LockFileName(plan)));
    EXPECT_TRUE(prompts.Asked.isEmpty());

    // Saved as a name a named pipe has: the backup copy waited on the pipe for good. Only a
    // regular file is kept as backup; the pipe's place takes the event. (A save that waits on
    // the pipe is let go of after a minute, so that the test fails rather than hangs.)
    const QString fifo = EventPath(QStringLiteral("pipe.qve"));
    test::MakeFifo(fifo);
    form.SaveAnswers = {fifo};
    bool chosen = false;
    EXPECT_TRUE(test::RunLettingGoOfPipe(fifo, 60, [&] {
        chosen = test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Save Event As")});
    })) << "the save waited on the pipe";
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(QFileInfo(fifo).isFile());
    EXPECT_TRUE(ReadAll(fifo).contains("Plan 2"));
    EXPECT_FALSE(QFile::exists(EventPath(QStringLiteral("pipe.qve.bak"))));
    EXPECT_TRUE(prompts.Asked.isEmpty()) << Asked(prompts);
}

TEST_F(EventFiles, SaveAsTakesTheNewNameOnlyWhenWrittenAndAsksForLockedFiles) {
    test::TScriptedPrompts prompts;
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    const QString taken = MakeEventFile(QStringLiteral("taken.qve"), QStringLiteral("Taken"));
    WriteForeignLock(taken, QStringLiteral("maria"), QStringLiteral("frontdesk"), 4242);
    const QByteArray takenContent = ReadAll(taken);
    EventFilesForm form;
    ASSERT_TRUE(form.OpenEventFile(plan));
    form.Hub()->SetEModified(true);
    form.Hub()->SystemData()->SetField(QStringLiteral("QVE_DATADIR"), FUser.filePath(QStringLiteral("elsewhere")));

    // A file another program has open: No leaves it alone.
    form.SaveAnswers = {taken};
    prompts.Answers = {mrNo};
    EXPECT_FALSE(form.EventFiles()->SaveEventAs());
    EXPECT_EQ(prompts.Asked.last().key, QStringLiteral("REMOVEFILELOCK"));
    EXPECT_EQ(ReadAll(taken), takenContent);
    EXPECT_EQ(LockValue(taken, "User"), QStringLiteral("maria"));
    // The dialog proposed the file's own name in its own folder, not the folder of the last save.
    EXPECT_EQ(form.SaveFolders.last(), plan);

    // A write that fails keeps name, lock and changes; there was no such file, and none is made.
    form.SaveAnswers = {QStringLiteral("/proc/quorvel-test/copy.qve")};
    EXPECT_FALSE(form.EventFiles()->SaveEventAs());
    EXPECT_EQ(prompts.Asked.last().key, QStringLiteral("EVENT_SAVE_FAILED_NO_FILE"));
    EXPECT_EQ(form.Hub()->ELoadedEventFileName(), plan);
    EXPECT_TRUE(form.Hub()->EModified());
    EXPECT_TRUE(QFile::exists(LockFileName(plan)));

    // A new name: the event moves there with its lock.
    const QString copy = EventPath(QStringLiteral("copy.qve"));
    form.SaveAnswers = {copy};
    EXPECT_TRUE(form.EventFiles()->SaveEventAs());
    EXPECT_EQ(form.Hub()->ELoadedEventFileName(), copy);
    EXPECT_FALSE(form.Hub()->EModified());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel - copy"));
    EXPECT_FALSE(QFile::exists(LockFileName(plan)));
    EXPECT_EQ(LockValue(copy, "ProcessId"), QString::number(CurrentProcessId()));
    EXPECT_EQ(form.Hub()->SystemData()->GetField(QStringLiteral("QVE_DATADIR")), FEvents.path());
    TUTF8IniFile ini(form.Hub()->UserIni()->FileName());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Recent Files"), QStringLiteral("Recent0"), QString()), copy);
}

TEST_F(EventFiles, NewEventLeavesTheFileUnlockedAndUntitled) {
    test::TScriptedPrompts prompts;
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    EventFilesForm form;
    ShowForMenus(form);
    ASSERT_TRUE(form.OpenEventFile(plan));
    const QUuid planGuid = form.Hub()->EventData()->EEventID();
    ASSERT_TRUE(form.EventFiles()->NewEvent());
    EXPECT_FALSE(QFile::exists(LockFileName(plan)));
    EXPECT_TRUE(form.Hub()->ELoadedEventFileName().isEmpty());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel - Untitled event"));
    EXPECT_FALSE(form.Hub()->EModified());
    EXPECT_NE(form.Hub()->EventData()->EEventID(), planGuid);
    EXPECT_NE(EventName(form), QStringLiteral("Plan"));
    // Saving the new event asks for a name; the proposal is the default name in the folder of
    // the last save, and once the event has a title, the title.
    const QString lastSave = FUser.filePath(QStringLiteral("last save"));
    form.Hub()->SystemData()->SetField(QStringLiteral("QVE_DATADIR"), lastSave);
    form.Hub()->SetEModified(true);
    form.WindowServices()->UpdateActions();
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), kSaveEvent));
    ASSERT_EQ(form.SaveFolders.size(), 1);
    EXPECT_EQ(form.SaveFolders.last(), lastSave + QStringLiteral("/NewEvent.qve"));
    EXPECT_TRUE(form.Hub()->EModified());
    form.Hub()->EventData()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral(" Hochzeit Berg/Adler: 12.6. "));
    form.WindowServices()->UpdateActions();
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Save Event As")}));
    ASSERT_EQ(form.SaveFolders.size(), 2);
    EXPECT_EQ(form.SaveFolders.last(), lastSave + QStringLiteral("/Hochzeit Berg_Adler_ 12.6.qve"));
}

TEST_F(EventFiles, AutoLoadOpensTheLastEventOnlyWhenAskedTo) {
    test::TScriptedPrompts prompts;
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    for (const bool autoload : {false, true}) {
        SCOPED_TRACE(autoload);
        EventFilesForm form;
        form.Hub()->SystemData()->SetField(QStringLiteral("SYS_AUTOLOADEVENT"), autoload ? "1" : "0");
        form.Hub()->SystemData()->SetField(QStringLiteral("SYS_EVENTFILENAME"), QStringLiteral(" ") + plan);
        // There is no server client: no server event is ever loaded.
        EXPECT_FALSE(form.ServerCommands()->AutoLoadServerEvent());
        form.EventFiles()->AutoLoadFileEvent();
        EXPECT_EQ(form.Hub()->ELoadedEventFileName(), autoload ? plan : QString());
        // The last event is remembered also when it was not opened.
        EXPECT_EQ(form.Hub()->SystemData()->GetField(QStringLiteral("SYS_EVENTFILENAME")).trimmed(), plan);
    }
}

// ---- Recent files --------------------------------------------------------------------------

TEST_F(EventFiles, RecentFilesKeepTheNewestFirstAndDropTheOldest) {
    test::TScriptedPrompts prompts;
    QStringList files;
    for (int i = 1; i <= 5; ++i)
        files.append(MakeEventFile(QStringLiteral("event%1.qve").arg(i), QStringLiteral("E%1").arg(i)));
    EventFilesForm form;
    form.Hub()->SystemData()->SetField(QStringLiteral("MAX_RECENT_FILES_COUNT"), QStringLiteral("4"));
    for (const QString& file : files) ASSERT_TRUE(form.OpenEventFile(file));
    TCustomIniFile& ini = *form.Hub()->UserIni();
    EXPECT_EQ(ReadRecentFiles(ini, 5),
              (QStringList{files[4], files[3], files[2], files[1], QString()}));

    // The menu: one entry per position, "&<position> <file>"; the third reopens and moves up.
    form.EventFiles()->UpdateRecentFilesMenu();
    const QList<QAction*> entries = form.EventFiles()->RecentFilesMenu()->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.at(2)->text(), QStringLiteral("&2 ") + files[2]);
    EXPECT_TRUE(form.WindowServices()->FindAction(QStringLiteral("RECENTFILES_SEL"))->isEnabled());
    entries.at(2)->trigger();
    EXPECT_EQ(EventName(form), QStringLiteral("E3"));
    EXPECT_EQ(ReadRecentFiles(ini, 4), (QStringList{files[2], files[4], files[3], files[1]}));
    EXPECT_EQ(form.EventFiles()->RecentFilesMenu()->actions().at(0)->text(), QStringLiteral("&0 ") + files[2]);

    // The File menu with the recent events open, for review.
    {
        form.show();
        form.WindowServices()->UpdateActions();
        QMenu* file = form.menuBar()->actions().at(0)->menu();
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->actions().contains(form.WindowServices()->FindAction(QStringLiteral("RECENTFILES_SEL"))));
        file->popup(QPoint(0, 0));
        form.EventFiles()->RecentFilesMenu()->popup(QPoint(file->sizeHint().width(), 0));
        const QPixmap left = file->grab();
        const QPixmap right = form.EventFiles()->RecentFilesMenu()->grab();
        QImage shot(left.width() + right.width(), std::max(left.height(), right.height()), QImage::Format_ARGB32);
        shot.fill(QColor(0xe8, 0xe8, 0xe8));
        QPainter p(&shot);
        p.drawPixmap(0, 0, left);
        p.drawPixmap(left.width(), 0, right);
        p.end();
        QDir().mkpath(ArtifactDir());
        EXPECT_TRUE(shot.save(ArtifactDir() + QStringLiteral("/event_recent_files_menu.png")));
        form.EventFiles()->RecentFilesMenu()->hide();
        file->hide();
    }

    // A shorter list hides the entries beyond it.
    form.Hub()->SystemData()->SetField(QStringLiteral("MAX_RECENT_FILES_COUNT"), QStringLiteral("2"));
    form.EventFiles()->UpdateRecentFilesMenu();
    const QList<QAction*> shorter = form.EventFiles()->RecentFilesMenu()->actions();
    EXPECT_TRUE(shorter.at(1)->isVisible());
    EXPECT_FALSE(shorter.at(2)->isVisible());

    // An entry whose file is gone says so, before asking anything, and changes nothing.
    QFile::remove(files[4]);
    form.Hub()->SetEModified(true);
    shorter.at(1)->trigger();
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("EVENT_FILE_MISSING"));
    EXPECT_EQ(EventName(form), QStringLiteral("E3"));
    EXPECT_TRUE(form.Hub()->EModified());
}

// ---- Names that are no event file -------------------------------------------------------------

// A named pipe, a link to a device or a folder named like an event file was said not to exist
// when it was opened (File > Open, a recent event), and a dropped one was passed over without a
// word. Each is said as what it is, on every way of opening, before anything is asked; the open
// event stays as it was. Review pictures of both messages in both languages.
TEST_F(EventFiles, ANameThatIsNoRegularFileIsSaidAsWhatItIsOnEveryWayOfOpening) {
    test::TScriptedPrompts prompts;
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    const QString pipe = EventPath(QStringLiteral("pipe.qve"));
    const QString zero = EventPath(QStringLiteral("zero.qve"));
    const QString folder = EventPath(QStringLiteral("folder.qve"));
    test::MakeFifo(pipe);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    ASSERT_TRUE(QDir().mkpath(folder));
    EventFilesForm form;
    ShowForMenus(form);
    form.OpenAnswers = {gala};
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Open Event")}));
    ASSERT_EQ(EventName(form), QStringLiteral("Gala")) << Asked(prompts);

    const struct {
        const char* way;
        std::function<void(const QString&)> open;
    } ways[] = {
        {"File > Open",
         [&](const QString& file) {
             form.OpenAnswers = {file};
             EXPECT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Open Event")}));
         }},
        {"a recent event",
         [&](const QString& file) {
             qv::AddToRecentFiles(*form.Hub()->UserIni(), file, 4);
             form.WindowServices()->UpdateActions();
             EXPECT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Recent Events"),
                                                               QStringLiteral("0 ") + QDir::toNativeSeparators(file)}));
         }},
        {"a drop",
         [&](const QString& file) {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(file)});
             test::DropOnWidget(&form, data, QPoint(20, 20));
         }},
    };
    const struct {
        QString file;
        const char* key;
        const char* said;
    } names[] = {{pipe, "EVENT_FILE_NOT_REGULAR", "is not a regular file but a named pipe, a device or a link to one"},
                 {zero, "EVENT_FILE_NOT_REGULAR", "is not a regular file but a named pipe, a device or a link to one"},
                 {folder, "EVENT_FILE_IS_FOLDER", "is a folder, not an event file"}};
    for (const auto& way : ways) {
        for (const auto& name : names) {
            SCOPED_TRACE(std::string(way.way) + ": " + name.file.toStdString());
            // A change of the open event: nothing is asked about it before the name is said.
            form.Hub()->SetEModified(true);
            prompts.Asked.clear();
            way.open(name.file);
            ASSERT_EQ(prompts.Asked.size(), 1) << Asked(prompts);
            EXPECT_EQ(prompts.Asked.at(0).key, QLatin1String(name.key));
            EXPECT_EQ(prompts.Asked.at(0).caption, QStringLiteral("Open event"));
            EXPECT_TRUE(prompts.Asked.at(0).text.contains(QDir::toNativeSeparators(name.file) + u' ' + QLatin1String(name.said)))
                << Asked(prompts);
            EXPECT_FALSE(prompts.Asked.at(0).text.contains(QStringLiteral("does not exist"))) << Asked(prompts);
            EXPECT_EQ(EventName(form), QStringLiteral("Gala"));
            EXPECT_TRUE(form.Hub()->EModified());
            EXPECT_EQ(form.Hub()->ELoadedEventFileName(), gala);
            EXPECT_TRUE(QFile::exists(LockFileName(gala)));
        }
    }
    form.Hub()->SetEModified(false);

    for (const QString& lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        SetLanguage(lang);
        for (const auto& name : {names[0], names[2]}) {
            const QString key = QLatin1String(name.key);
            EXPECT_NE(PromptCaption(key), key);
            SaveMessagePicture(PromptText(key, {QDir::toNativeSeparators(name.file)}),
                               QStringLiteral("%1_%2.png").arg(key.toLower(), lang.toLower()), mtError);
        }
    }
    SetLanguage(QStringLiteral("EN"));
}

// ---- Dropped files -------------------------------------------------------------------------

TEST_F(EventFiles, OnlyOneDroppedEventFileIsOpened) {
    test::TScriptedPrompts prompts;
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    const QString database = EventPath(QStringLiteral("gala.qvex"));
    QFile::copy(gala, database);
    const QString notes = EventPath(QStringLiteral("notes.qve"));
    WriteFile(notes, "just some notes");
    EventFilesForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_NE(form.EventFiles()->DropTarget(), nullptr);
    EXPECT_TRUE(form.acceptDrops());
    auto drop = [&form](const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files) urls.append(QUrl::fromLocalFile(f));
        data.setUrls(urls);
        test::DropOnWidget(&form, data, QPoint(20, 20));
    };
    drop({plan, gala});
    drop({database});
    drop({notes});
    EXPECT_TRUE(form.Hub()->ELoadedEventFileName().isEmpty());
    // One event file: asks to save the modified event first, then opens it.
    form.Hub()->SetEModified(true);
    prompts.Answers = {mrNo};
    drop({plan});
    EXPECT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("SAVE_CHANGES"));
    EXPECT_EQ(form.Hub()->ELoadedEventFileName(), plan);
    EXPECT_EQ(EventName(form), QStringLiteral("Plan"));
}

TEST(DropFilesTarget, ReportsDropsInOrderAndFollowsItsTarget) {
    auto target = std::make_unique<QWidget>();
    TDropFilesTarget dropper;
    QList<TDropFilesInfo> drops;
    auto send = [](QWidget* w, const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files) urls.append(QUrl::fromLocalFile(f));
        data.setUrls(urls);
        return test::DropOnWidget(w, data, QPoint(5, 7));
    };
    dropper.SetTargetControl(target.get());
    EXPECT_TRUE(target->acceptDrops());
    // Without a handler the drop is taken and discarded.
    EXPECT_TRUE(send(target.get(), {QStringLiteral("/tmp/a.qve")}));
    dropper.OnDropFiles = [&](QObject* sender, const TDropFilesInfo& info) {
        EXPECT_EQ(sender, &dropper);
        drops.append(info);
    };
    const QStringList three{QStringLiteral("/tmp/c.qve"), QStringLiteral("/tmp/a.qve"), QStringLiteral("/tmp/b.txt")};
    EXPECT_TRUE(send(target.get(), three));
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops.at(0).Files, three);
    EXPECT_EQ(drops.at(0).Point, QPoint(5, 7));
    EXPECT_EQ(drops.at(0).Control, target.get());
    EXPECT_TRUE(drops.at(0).Stamp.isValid());

    // Disabled: the widget takes no drops.
    dropper.SetEnabled(false);
    EXPECT_FALSE(target->acceptDrops());
    send(target.get(), three);
    EXPECT_EQ(drops.size(), 1);
    dropper.SetEnabled(true);
    EXPECT_TRUE(target->acceptDrops());
    // The target goes first: the component is left without one.
    target.reset();
    EXPECT_EQ(dropper.TargetControl(), nullptr);
    dropper.SetEnabled(false);
}

// ---- Auto-save -----------------------------------------------------------------------------

TEST(AutoSaveNames, CopiesCycleThroughTheirNumbersNextToTheEvent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TAutoSaveSettings settings;
    settings.Copies = QStringLiteral("3");
    settings.DataDir = dir.filePath(QStringLiteral("data"));
    settings.FolderName = QStringLiteral("Quorvel Auto-Save");
    const QString gala = dir.filePath(QStringLiteral("gala.qve"));
    const QString folder = dir.filePath(QStringLiteral("Quorvel Auto-Save"));
    QDir().mkpath(folder);
    // Each copy is newer than the one before; the number follows the newest on disk.
    QDateTime time = QDateTime::currentDateTime().addDays(-1);
    QStringList written;
    for (int i = 0; i < 5; ++i) {
        const QString name = GetAutoSaveFileName(gala, settings);
        written.append(QFileInfo(name).fileName());
        EXPECT_EQ(QFileInfo(name).absolutePath(), folder);
        WriteFile(name, "copy");
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        time = time.addSecs(60);
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(written, (QStringList{"gala-1.qve", "gala-2.qve", "gala-3.qve", "gala-1.qve", "gala-2.qve"}));

    const struct {
        const char* name;
        QString event;
        QString copies;
        QString location;
        QString path;
        QString expected;
    } cases[] = {
        {"one copy by default", gala, QString(), QString(), QString(), folder + "/gala-1.qve"},
        {"copies not a number", gala, QStringLiteral("many"), QString(), QString(), folder + "/gala-1.qve"},
        {"new event", QStringLiteral("NewEvent.qve"), QString(), QString(), QString(),
         dir.filePath(QStringLiteral("data/Quorvel Auto-Save/NewEvent-1.qve"))},
        {"static folder", gala, QString(), QStringLiteral("static"), dir.path(), dir.filePath("gala-1.qve")},
        {"static folder missing", gala, QString(), QStringLiteral("STATIC"), dir.filePath("nowhere"),
         folder + "/gala-1.qve"},
        {"server event", QStringLiteral("QVDB://0f8fad5b-d9cb-469f-a165-70867728950e"), QString(), QString(),
         QString(), QString()},
    };
    QDir(folder).removeRecursively();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAutoSaveSettings s = settings;
        s.Copies = c.copies;
        s.Location = c.location;
        s.Path = c.path;
        EXPECT_EQ(GetAutoSaveFileName(c.event, s), c.expected);
    }
    EXPECT_EQ(AutoSaveIntervalMs(true, QStringLiteral("5")), 300000);
    EXPECT_EQ(AutoSaveIntervalMs(true, QStringLiteral("0")), 0);
    EXPECT_EQ(AutoSaveIntervalMs(true, QStringLiteral("-3")), 0);
    EXPECT_EQ(AutoSaveIntervalMs(false, QStringLiteral("5")), 0);
}

TEST_F(EventFiles, AutoSaveWritesACopyOncePerChangeAndWaitsForDialogs) {
    test::TScriptedPrompts prompts;
    const QString gala = MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala"));
    EventFilesForm form;
    form.Hub()->SystemData()->SetField(QStringLiteral("SYS_AUTOSAVE"), QStringLiteral("1"));
    form.Hub()->SystemData()->SetField(QStringLiteral("SYS_AUTOSAVEINTERVAL"), QStringLiteral("5"));
    ASSERT_TRUE(form.OpenEventFile(gala));
    QTimer* timer = form.EventFiles()->AutoSaveTimer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 300000);
    // One tick of the timer: the main window's handler, connected first, has run when the spy
    // sees the signal.
    auto tick = [timer] {
        QSignalSpy fired(timer, &QTimer::timeout);
        timer->start(0);
        ASSERT_TRUE(fired.wait(5000));
    };
    const QString copy = EventPath(QStringLiteral("Quorvel Auto-Save/gala-1.qve"));
    tick();
    EXPECT_FALSE(QFile::exists(copy)) << "an unchanged event gets no copy";

    form.Hub()->EventData()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala changed"));
    form.Hub()->SetEModified(true);
    // A modal dialog is open: the copy waits.
    QDialog modal(&form);
    modal.setModal(true);
    modal.show();
    ASSERT_TRUE(QApplication::activeModalWidget());
    tick();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(timer->isActive());
    modal.hide();
    tick();
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_TRUE(ReadAll(copy).contains("Gala changed"));
    EXPECT_TRUE(form.Hub()->EModified()) << "a copy is no save";
    EXPECT_EQ(timer->interval(), 300000);
    EXPECT_TRUE(timer->isActive());

    // A folder that cannot be written: one error per change, and the timer goes on.
    QFile::remove(copy);
    form.Hub()->SystemData()->SetField(QStringLiteral("SYS_AUTOSAVELOCATION"), QStringLiteral("STATIC"));
    form.Hub()->SystemData()->SetField(QStringLiteral("SYS_AUTOSAVEPATH"), QStringLiteral("/proc"));
    form.Hub()->SetEModified(true);
    tick();
    tick();
    tick();
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("AUTOSAVE_FAILED"));
    EXPECT_TRUE(timer->isActive());
    form.Hub()->SetEModified(true);
    tick();
    EXPECT_EQ(prompts.Asked.size(), 2);

    // Off, or an interval of 0: the timer stands still.
    for (const auto& [on, minutes] : {std::pair{"0", "5"}, std::pair{"1", "0"}}) {
        form.Hub()->SystemData()->SetField(QStringLiteral("SYS_AUTOSAVE"), QLatin1String(on));
        form.Hub()->SystemData()->SetField(QStringLiteral("SYS_AUTOSAVEINTERVAL"), QLatin1String(minutes));
        form.EventFiles()->ArmAutoSave();
        EXPECT_FALSE(timer->isActive());
    }
}

TEST_F(EventFiles, NewEventIsCopiedBelowTheDataFolder) {
    test::TScriptedPrompts prompts;
    EventFilesForm form;
    form.Hub()->SystemData()->SetField(QStringLiteral("QVE_DATADIR"), FEvents.path());
    form.Hub()->SetEModified(true);
    form.EventFiles()->DoAutoSave();
    EXPECT_TRUE(QFile::exists(EventPath(QStringLiteral("Quorvel Auto-Save/NewEvent-1.qve"))));
    EXPECT_FALSE(form.Hub()->EventData()->GetAutoSaveModified());
    EXPECT_TRUE(prompts.Asked.isEmpty());
}

TEST_F(EventFiles, EventDatabaseOpensSavesLocksAndKeepsItsAutomaticCopyInside) {
    test::TScriptedPrompts prompts;
    const QString gala = MakeDatabaseFile(QStringLiteral("gala.qvex"), QStringLiteral("Gala"));
    EventFilesForm form;
    ShowForMenus(form);
    ASSERT_TRUE(form.OpenEventFile(gala)) << Asked(prompts);
    EXPECT_EQ(EventName(form), QStringLiteral("Gala"));
    EXPECT_EQ(DatabaseLockPid(gala), QString::number(CurrentProcessId()));
    EXPECT_FALSE(QFile::exists(LockFileName(gala)));

    form.Hub()->EventData()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala changed"));
    form.Hub()->SetEModified(true);
    form.EventFiles()->DoAutoSave();
    {
        TDBEventFile db;
        db.SetQVEventFileName(gala);
        EXPECT_TRUE(db.ReadCharDataTimeStamp(QStringLiteral("eventdata-auto")).isValid());
    }
    form.WindowServices()->UpdateActions();
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), kSaveEvent));
    EXPECT_FALSE(form.Hub()->EModified()) << Asked(prompts);
    {
        TDBEventFile db;
        db.SetQVEventFileName(gala);
        QByteArray text;
        db.ReadEventData(text, test::kAnyRow);
        EXPECT_TRUE(text.contains("Gala changed"));
    }
    form.close();
    EXPECT_TRUE(DatabaseLockPid(gala).isEmpty());
    EXPECT_TRUE(prompts.Asked.isEmpty()) << Asked(prompts);
}

// ---- Two programs --------------------------------------------------------------------------

class EventFilesTwoPrograms : public EventFiles {
protected:
    // Starts the second program on the file and waits for its caption; asanOptions, when given,
    // are the address sanitizer's options of the child.
    bool StartChild(QProcess& child, const QString& file, const QString& asanOptions = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!asanOptions.isEmpty()) env.insert(QStringLiteral("ASAN_OPTIONS"), asanOptions);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {file, QStringLiteral("--gtest_filter=EventFilesTwoPrograms.DISABLED_SecondProgram"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        return child.waitForStarted(10000) && !ReadChild(child, "CHILD:TITLE ").isNull();
    }
    // The rest of the child's next line that starts with the marker.
    static QString ReadChild(QProcess& child, const char* marker) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith(marker)) return QString::fromUtf8(line.mid(qstrlen(marker)));
            }
            if (!child.waitForReadyRead(1000) && child.state() != QProcess::Running) break;
        }
        return QString();
    }
    static void Tell(QProcess& child, const char* command) {
        child.write(command);
        child.write("\n");
        child.waitForBytesWritten(5000);
    }
    static bool Quit(QProcess& child) {
        Tell(child, "quit");
        child.closeWriteChannel();
        return child.waitForFinished(30000) && child.exitCode() == 0;
    }
};

// The second program (not run by itself): started by the tests below with the event file as its
// first argument, as "quorvel plan.qve" would be, in user and documents folders of its own. It
// reports its caption, then follows commands on stdin: "save" changes and saves the event,
// "save short of memory" and "autosave short of memory" change it and save it or copy it
// automatically under a limit of 8 MB more memory,
// "lock <file>" tries to lock a file, "open <file>" opens the file and paints every room under a
// limit of 120 MB on the program's memory and waits for the messages that raises (it reports
// whether the limit could be set), "asked" and "texts" report the messages it showed, "quit"
// ends. Its prompts answer No.
TEST_F(EventFilesTwoPrograms, DISABLED_SecondProgram) {
    test::TScriptedPrompts prompts;
    TQVMainForm form;
    form.show();
    std::cout << "CHILD:TITLE " << form.windowTitle().toStdString() << std::endl;
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "save") {
            form.Hub()->EventData()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Child"));
            form.Hub()->SetEModified(true);
            form.WindowServices()->UpdateActions();
            prompts.Answers = {mrNo};
            form.WindowServices()->FindAction(QStringLiteral("SAVEEVENT"))->trigger();
            std::cout << (form.Hub()->EModified() ? "CHILD:NOTSAVED" : "CHILD:SAVED") << std::endl;
        } else if (command.rfind("lock ", 0) == 0) {
            TEventLockInfo holder;
            QString error;
            const TLockWrite result = WriteLockFile(QString::fromStdString(command.substr(5)), holder, error);
            std::cout << (result == TLockWrite::Written ? "CHILD:WON" : "CHILD:LOST") << std::endl;
        } else if (command.rfind("open ", 0) == 0) {
            constexpr qint64 MB = 1024 * 1024;
            const qsizetype before = prompts.Asked.size();
            const bool limited = test::WithLimitOnThisProcess(RLIMIT_AS, "VmSize", 120 * MB, [&] {
                if (form.OpenEventFile(QString::fromStdString(command.substr(5)))) PaintEveryRoom(form);
            });
            // The paint names what it could not show once it is done.
            if (!QTest::qWaitFor([&] { return prompts.Asked.size() > before; }, 5000)) std::cout << "CHILD:NOTHING ASKED" << std::endl;
            std::cout << "CHILD:OPENED " << (limited ? "limited" : "unlimited") << std::endl;
        } else if (command == "save short of memory" || command == "autosave short of memory") {
            // The event changed, then saved through File > Save Event or copied automatically
            // while the program may take only 8 MB more memory. Quitting afterwards drops the
            // change.
            constexpr qint64 MB = 1024 * 1024;
            const bool autosave = command.front() == 'a';
            form.Hub()->EventData()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Child"));
            form.Hub()->SetEModified(true);
            form.WindowServices()->UpdateActions();
            if (!QTest::qWaitForWindowExposed(&form)) std::cout << "CHILD:NOT SHOWN" << std::endl;
            prompts.Answers.clear();
            bool chosen = true;
            const bool limited = test::WithLimitOnThisProcess(RLIMIT_AS, "VmSize", 8 * MB, [&] {
                if (autosave) form.EventFiles()->DoAutoSave();
                else chosen = test::ChooseMenuPath(form.menuBar(), kSaveEvent);
            });
            prompts.Answers = {mrNo};
            std::cout << "CHILD:SHORT " << (limited ? "limited" : "unlimited") << (chosen ? "" : " unchosen")
                      << (form.Hub()->EModified() ? " modified" : " saved") << std::endl;
        } else if (command == "asked") {
            QStringList keys;
            for (const TQVPromptRequest& r : prompts.Asked) keys.append(r.key);
            std::cout << "CHILD:ASKED " << keys.join(u',').toStdString() << std::endl;
        } else if (command == "texts") {
            // Each message as key: text, line breaks as "|".
            QStringList texts;
            for (const TQVPromptRequest& r : prompts.Asked) texts.append(r.key + QStringLiteral(": ") + r.text);
            std::cout << "CHILD:TEXTS " << texts.join(u'|').replace(u'\n', u'|').toStdString() << std::endl;
        } else if (command == "quit") {
            break;
        }
    }
    form.close();
}

TEST_F(EventFilesTwoPrograms, TheSecondProgramIsRefusedUnlessTheUserTakesTheFile) {
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    const QByteArray planContent = ReadAll(plan);
    QProcess child;
    ASSERT_TRUE(StartChild(child, plan)) << child.readAllStandardError().toStdString();
    // The child opened the file from its command line and holds it.
    EXPECT_EQ(LockValue(plan, "ProcessId"), QString::number(child.processId()));
    EXPECT_EQ(LockValue(plan, "User"), GetWindowsUserName());
    EXPECT_EQ(LockValue(plan, "SystemName"), GetLocalComputerName());

    test::TScriptedPrompts prompts;
    EventFilesForm form;
    // Opening: asked, No refuses. Save As over it: asked, No writes nothing.
    prompts.Answers = {mrNo};
    EXPECT_FALSE(form.OpenEventFile(plan));
    EXPECT_EQ(prompts.Asked.last().key, QStringLiteral("REMOVEFILELOCK"));
    form.Hub()->SetEModified(true);
    form.SaveAnswers = {plan};
    prompts.Answers = {mrNo};
    EXPECT_FALSE(form.EventFiles()->SaveEventAs());
    EXPECT_EQ(prompts.Asked.size(), 2);
    EXPECT_EQ(ReadAll(plan), planContent);
    // The child still owns its file and saves it without a question.
    Tell(child, "save");
    EXPECT_EQ(ReadChild(child, "CHILD:"), QStringLiteral("SAVED"));
    EXPECT_TRUE(ReadAll(plan).contains("Child"));

    // Yes: the file is ours now, and the child may no longer write it unasked.
    form.Hub()->SetEModified(false);
    prompts.Answers = {mrYes};
    ASSERT_TRUE(form.OpenEventFile(plan));
    EXPECT_EQ(LockValue(plan, "ProcessId"), QString::number(CurrentProcessId()));
    const QByteArray ours = ReadAll(plan);
    Tell(child, "save");
    EXPECT_EQ(ReadChild(child, "CHILD:"), QStringLiteral("NOTSAVED"));
    EXPECT_EQ(ReadAll(plan), ours);
    EXPECT_TRUE(Quit(child));
    // The child's end leaves our lock alone.
    EXPECT_EQ(LockValue(plan, "ProcessId"), QString::number(CurrentProcessId()));
}

// "quorvel wedding.qve" on a wedding of 800 households ended at start with a range error and
// left the file locked. The program starts with the event, says why 32 groups have no role, and
// leaves no lock when it ends.
TEST_F(EventFilesTwoPrograms, AnEventOfMoreGroupsThanRoleIdsOpensFromTheCommandLine) {
    const QString wedding = EventPath(QStringLiteral("wedding.qve"));
    WriteFile(wedding, test::HouseholdsEvent(800, "Wedding"));
    QProcess child;
    ASSERT_TRUE(StartChild(child, wedding)) << child.readAllStandardError().toStdString();
    EXPECT_EQ(LockValue(wedding, "ProcessId"), QString::number(child.processId()));
    Tell(child, "asked");
    EXPECT_EQ(ReadChild(child, "CHILD:ASKED "), QStringLiteral("GROUPS_WITHOUT_ROLE"));
    EXPECT_TRUE(Quit(child));
    EXPECT_FALSE(QFile::exists(LockFileName(wedding)));
}

// "quorvel far.qve" on a file that is refused: the message said that the event that was open
// stays open, with no event open at all. It says why the file was refused and no more.
TEST_F(EventFilesTwoPrograms, ARefusalAtStartFromTheCommandLineSaysNoEventStaysOpen) {
    const QString far = EventPath(QStringLiteral("far.qve"));
    WriteFile(far, EventOfMenuAndRoom("Far", "Fisch", "<group width=\"600\" height=\"600\"><text left=\"10000000000\" "
                                                      "top=\"100\" font-size=\"10\">Bühne</text></group>"));
    QProcess child;
    ASSERT_TRUE(StartChild(child, far)) << child.readAllStandardError().toStdString();
    Tell(child, "texts");
    const QString texts = ReadChild(child, "CHILD:TEXTS ");
    EXPECT_TRUE(texts.startsWith(QStringLiteral("EVENT_LOAD_FAILED_NONE_OPEN: The event could not be opened: ") + far))
        << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("<text> left=\"10000000000\" is out of range"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("stays open"))) << texts.toStdString();
    EXPECT_TRUE(Quit(child));
    EXPECT_FALSE(QFile::exists(LockFileName(far)));
    // Review pictures of the message in both languages, with the child's reason.
    const QString reason = texts.section(QStringLiteral("could not be opened: "), 1);
    QDir().mkpath(ArtifactDir());
    for (const QString& lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        SetLanguage(lang);
        const QString text = PromptText(QStringLiteral("EVENT_LOAD_FAILED_NONE_OPEN"), {reason});
        EXPECT_FALSE(text.contains(QStringLiteral("EVENT_LOAD"))) << text.toStdString();
        std::unique_ptr<TMessageForm> box(CreateMessageDialog(text, mtError, MsgBtn(mbOK), mbOK));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_TRUE(box->grab().save(ArtifactDir() + QStringLiteral("/event_load_failed_none_open_%1.png").arg(lang.toLower())));
    }
    SetLanguage(QStringLiteral("EN"));
}

// A sound picture kept in an event database, too large for the memory left to decode it, was
// named as "damaged, or not a picture this program reads". The program says that memory was
// lacking. The picture is decoded under a limit on the program's memory in a second program
// whose allocator may answer a request with nothing, as the system's does.
TEST_F(EventFilesTwoPrograms, APictureRefusedForLackOfMemoryIsNotCalledDamaged) {
    const QString stage = EventPath(QStringLiteral("pictures/stage.png"));
    const QString pictures = EventPath(QStringLiteral("pictures.qvex"));
    {
        TDBEventFile db;
        db.SetQVEventFileName(pictures);
        db.UpdateEventData(EventOfMenuAndRoom("Pictures", "Fisch",
                                              "<group width=\"600\" height=\"600\"><picture left=\"10\" top=\"10\" "
                                              "width=\"40\" height=\"30\" filename=\"" + stage.toUtf8() + "\"/></group>"));
        // 36 million pixels of 32 bits: 144 MB decoded, from a file of a few hundred kilobytes.
        QImage photo(6000, 6000, QImage::Format_RGB32);
        ASSERT_FALSE(photo.isNull());
        photo.fill(QColor(0x30, 0x60, 0x90));
        QByteArray png;
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && photo.save(&buffer, "PNG"));
        db.SaveBinaryData(stage, png);
    }
    // The second program starts on another event and opens the pictures under the limit.
    QProcess child;
    ASSERT_TRUE(StartChild(child, MakeEventFile(QStringLiteral("gala.qve"), QStringLiteral("Gala")),
                           QStringLiteral("allocator_may_return_null=1")))
        << child.readAllStandardError().toStdString();
    Tell(child, ("open " + pictures.toStdString()).c_str());
    const QString opened = ReadChild(child, "CHILD:OPENED ");
    Tell(child, "texts");
    const QString texts = ReadChild(child, "CHILD:TEXTS").trimmed();
    EXPECT_TRUE(Quit(child));
    if (opened == QStringLiteral("unlimited")) GTEST_SKIP() << "the hard limit is lower than the test's";
    ASSERT_EQ(opened, QStringLiteral("limited"));
    EXPECT_TRUE(texts.contains(QStringLiteral("EVENTDB_PICTURES_NOT_SHOWN: ")) &&
                texts.contains(QStringLiteral("stage.png: not enough memory to decode it")))
        << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("damaged"))) << texts.toStdString();
    // Review pictures of the message in both languages.
    for (const QString& lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        SetLanguage(lang);
        SaveMessagePicture(PromptText(QStringLiteral("EVENTDB_PICTURES_NOT_SHOWN"),
                                      {QStringLiteral("stage.png: ") + ImageRefusalText(TImageRefusal::OutOfMemory)}),
                           QStringLiteral("event_database_picture_no_memory_%1.png").arg(lang.toLower()));
    }
    SetLanguage(QStringLiteral("EN"));
}

// "quorvel plan.qve" where plan.qve is a named pipe started the program on its default event
// without a word. It says what the name is, and starts as without it.
TEST_F(EventFilesTwoPrograms, ANamedPipeOnTheCommandLineIsSaidAsWhatItIs) {
    const QString pipe = EventPath(QStringLiteral("plan.qve"));
    test::MakeFifo(pipe);
    QProcess child;
    ASSERT_TRUE(StartChild(child, pipe)) << child.readAllStandardError().toStdString();
    Tell(child, "texts");
    // Read up to the marker itself: a child that showed nothing answers at once.
    const QString texts = ReadChild(child, "CHILD:TEXTS").trimmed();
    EXPECT_TRUE(Quit(child));
    EXPECT_EQ(texts, QStringLiteral("EVENT_FILE_NOT_REGULAR: ") + pipe +
                         QStringLiteral(" is not a regular file but a named pipe, a device or a link to one, so it "
                                        "cannot be opened as an event."));
    EXPECT_FALSE(QFile::exists(LockFileName(pipe)));
}

// A save or an automatic copy that ran out of memory was said by the last line of defence as
// a failure it did not handle (a program built without that line ended, and left its event
// database locked). It is said as the save's failure: the event stays open and modified, the
// file as it was and no file half-written, and the lock goes when the program ends. The second
// program, whose allocator may answer a request with nothing as the system's does, opens an
// event whose kept server copy takes 16 MB to write, then saves and copies it under a limit of
// 8 MB more memory.
TEST_F(EventFilesTwoPrograms, ASaveShortOfMemoryIsSaidAsTheSavesFailureAndLeavesTheFileAsItWas) {
    const QByteArray xml = EventWithServerCopies(
        "{\"Created_by\":\"Ann\",\"Modified_by\":\"Ann\",\"Ts_create\":\"/Date(1000)/\",\"Ts_modif\":\"/Date(2000)/\","
        "\"local\":{\"drop\":[],\"set\":{}},\"server\":{\"EVT_NOTE\":\"" + QByteArray(16 * 1024 * 1024, 'x') + "\"}}");
    const QString gala = EventPath(QStringLiteral("gala.qve"));
    const QString galadb = EventPath(QStringLiteral("gala.qvex"));
    WriteFile(gala, xml);
    {
        TDBEventFile db;
        db.SetQVEventFileName(galadb);
        db.UpdateEventData(xml);
    }
    const auto stored = [&](const QString& file) {
        if (file == gala) return ReadAll(gala);
        TDBEventFile db;
        db.SetQVEventFileName(galadb);
        QByteArray text;
        db.ReadEventData(text, test::kAnyRow);
        return text;
    };
    for (const QString& file : {gala, galadb}) {
        SCOPED_TRACE(file.toStdString());
        const bool database = file == galadb;
        QProcess child;
        ASSERT_TRUE(StartChild(child, file, QStringLiteral("allocator_may_return_null=1")))
            << child.readAllStandardError().toStdString();
        Tell(child, "save short of memory");
        const QString saved = ReadChild(child, "CHILD:SHORT ");
        Tell(child, "autosave short of memory");
        const QString copied = ReadChild(child, "CHILD:SHORT ");
        Tell(child, "texts");
        const QString texts = ReadChild(child, "CHILD:TEXTS").trimmed();
        // While it is open, the file is the second program's.
        EXPECT_EQ(database ? DatabaseLockPid(file) : LockValue(file, "ProcessId"), QString::number(child.processId()));
        EXPECT_TRUE(Quit(child));
        if (saved == QStringLiteral("unlimited modified")) GTEST_SKIP() << "the hard limit is lower than the test's";
        EXPECT_EQ(saved, QStringLiteral("limited modified"));
        EXPECT_EQ(copied, QStringLiteral("limited modified"));
        const QString noMemory = QStringLiteral(": there is not enough memory to write the event");
        QString want = QStringLiteral("EVENT_SAVE_FAILED: The event could not be saved to ") + file + noMemory +
                       QStringLiteral("|It stays open with its changes, and the file on disk is as it was.");
        // An event database takes its automatic copy inside and beside it.
        const QString copyFailed = QStringLiteral(" could not be written") + noMemory +
                                   QStringLiteral("|The next copy is tried after the next change.");
        if (database) want += QStringLiteral("|AUTOSAVE_FAILED: The automatic copy ") + file + copyFailed;
        want += QStringLiteral("|AUTOSAVE_FAILED: The automatic copy ") +
                EventPath(QStringLiteral("Quorvel Auto-Save/gala-1.qve")) + copyFailed;
        EXPECT_EQ(texts.toStdString(), want.toStdString());
        EXPECT_EQ(stored(file), xml);
        EXPECT_TRUE(database ? DatabaseLockPid(file).isEmpty() : !QFile::exists(LockFileName(file)));
    }
    EXPECT_EQ(QDir(EventPath(QString())).entryList(QDir::Files), (QStringList{QStringLiteral("gala.qve"), QStringLiteral("gala.qvex")}));
    EXPECT_EQ(QDir(EventPath(QStringLiteral("Quorvel Auto-Save"))).entryList(QDir::Files), QStringList());
    // Review pictures of the message in both languages.
    for (const QString& lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        SetLanguage(lang);
        SaveMessagePicture(PromptText(QStringLiteral("EVENT_SAVE_FAILED"), {gala, EventSaveNoMemoryText()}),
                           QStringLiteral("event_save_no_memory_%1.png").arg(lang.toLower()), mtError);
    }
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(EventFilesTwoPrograms, AnEventDatabaseHeldByTheSecondProgramIsRefusedUntilItEnds) {
    const QString gala = MakeDatabaseFile(QStringLiteral("gala.qvex"), QStringLiteral("Gala"));
    QProcess child;
    ASSERT_TRUE(StartChild(child, gala)) << child.readAllStandardError().toStdString();
    EXPECT_EQ(DatabaseLockPid(gala), QString::number(child.processId()));

    test::TScriptedPrompts prompts;
    EventFilesForm form;
    prompts.Answers = {mrNo};
    EXPECT_FALSE(form.OpenEventFile(gala));
    ASSERT_FALSE(prompts.Asked.isEmpty());
    EXPECT_EQ(prompts.Asked.last().key, QStringLiteral("REMOVEFILELOCK"));
    // The time of the lock as the program writes dates and times (in English here).
    const QString since = prompts.Asked.last().args.value(3).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{4} \\d{1,2}:\\d\\d.?[AP]M$")).match(since).hasMatch())
        << since.toStdString();
    EXPECT_EQ(DatabaseLockPid(gala), QString::number(child.processId()));
    Tell(child, "save");
    EXPECT_EQ(ReadChild(child, "CHILD:"), QStringLiteral("SAVED"));
    EXPECT_TRUE(Quit(child));
    // The child's end frees the record; the file opens unasked with the child's change.
    EXPECT_TRUE(DatabaseLockPid(gala).isEmpty());
    prompts.Asked.clear();
    ASSERT_TRUE(form.OpenEventFile(gala)) << Asked(prompts);
    EXPECT_TRUE(prompts.Asked.isEmpty()) << Asked(prompts);
    EXPECT_EQ(EventName(form), QStringLiteral("Child"));
}

TEST_F(EventFilesTwoPrograms, ALockLeftByAKilledProgramIsTakenAfterAsking) {
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    QProcess child;
    ASSERT_TRUE(StartChild(child, plan)) << child.readAllStandardError().toStdString();
    const qint64 childPid = child.processId();
    child.kill();
    child.waitForFinished(10000);
    ASSERT_EQ(LockValue(plan, "ProcessId"), QString::number(childPid));

    test::TScriptedPrompts prompts;
    EventFilesForm form;
    prompts.Answers = {mrYes};
    EXPECT_TRUE(form.OpenEventFile(plan));
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("REMOVEFILELOCK"));
    EXPECT_EQ(LockValue(plan, "ProcessId"), QString::number(CurrentProcessId()));
}

TEST_F(EventFilesTwoPrograms, ProgramsLockingOneFileAtOnceLeaveItToExactlyOne) {
    const QString plan = MakeEventFile(QStringLiteral("plan.qve"), QStringLiteral("Plan"));
    const QStringList races = {MakeEventFile(QStringLiteral("race.qve"), QStringLiteral("Race")),
                               MakeDatabaseFile(QStringLiteral("race.qvex"), QStringLiteral("Race"))};
    constexpr int kPrograms = 4;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < kPrograms; ++i) {
        children.push_back(std::make_unique<QProcess>());
        ASSERT_TRUE(StartChild(*children.back(), plan));
    }
    for (int round = 0; round < 6; ++round) {
        const QString race = races.at(round % 2);
        SCOPED_TRACE(race.toStdString());
        const QByteArray command = "lock " + QFile::encodeName(race);
        for (auto& child : children) Tell(*child, command.constData());
        int won = 0;
        for (auto& child : children) {
            const QString answer = ReadChild(*child, "CHILD:");
            EXPECT_TRUE(answer == QLatin1String("WON") || answer == QLatin1String("LOST")) << answer.toStdString();
            won += answer == QLatin1String("WON");
        }
        EXPECT_EQ(won, 1);
        BreakLockFile(race);
    }
    for (auto& child : children) EXPECT_TRUE(Quit(*child));
}

} // namespace
} // namespace qv
