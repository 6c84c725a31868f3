// What an end without a question kept is said the next time: the program ended by a termination
// signal with a change in the open event (a local event file, an event database, a server event
// offline) starts again on the same user folder, names the copy that holds the change and offers
// to open it. Yes opens the event with the change, marked "*"; No leaves file and copy as they
// are, and the next opening of that event file names the copy once more; after that nothing is
// asked about it again. An event database whose automatic copy is newer than its saved event
// opens with the "*".

#include "held_changes.h"

#include "eventdata/event_database_file.h"
#include "shell/event_database_link.h"
#include "shell/kept_copies.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace qv {
namespace {

// The automatic copies below the folder whose names start with the base name.
QStringList CopiesOf(const QString& folder, const QString& base) {
    QStringList copies;
    QDirIterator it(folder, {base + QStringLiteral("-*.qve")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) copies << it.next();
    return copies;
}

// The words of the steps that the held changes' fixture does not know.
struct TKeptWords {
    QStringList Save, Recent;
    QString AtOpening;
};

const TKeptWords& KeptWords(const char* code) {
    static const TKeptWords en{{"File", "Save Event"}, {"File", "Recent Events"}, QStringLiteral("No opens it as last saved")};
    static const TKeptWords de{{"Datei", "Veranstaltung speichern"}, {"Datei", "Zuletzt geöffnet"},
                               QStringLiteral("Nein öffnet sie so, wie sie zuletzt gespeichert wurde")};
    return QByteArray(code) == "DE" ? de : en;
}

class KeptCopy : public THeldChangesFixture, public ::testing::WithParamInterface<const char*> {
protected:
    enum TKind { File, Database, Server };

    void SetUp() override { FOldDocuments = qgetenv("QUORVEL_DOCUMENTS_DIR"); }
    void TearDown() override {
        THeldChangesFixture::TearDown();
        qputenv("QUORVEL_DOCUMENTS_DIR", FOldDocuments);
    }
    // The program started anew in the test's language, with a documents folder of its own (where
    // the copies of events without a file go) and the event database "local.qvex" beside the
    // event file.
    void StartFresh() {
        FDocuments = std::make_unique<QTemporaryDir>();
        qputenv("QUORVEL_DOCUMENTS_DIR", QFile::encodeName(FDocuments->path()));
        Start(GetParam());
        K = &KeptWords(GetParam());
        FDatabase = FFiles->filePath(QStringLiteral("local.qvex"));
        TQV_Event event;
        event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Local"));
        SaveDatabaseEvent(FDatabase, EventToXML(event));
    }
    // The event of the kind opened and changed as a planner changes it: the venue typed and
    // applied on the Event page of the file or the database, or Hall's table of the server's gala
    // turned offline.
    void Change(TKind kind) {
        if (kind == Server) {
            SeedRoomsOnce();
            ASSERT_TRUE(S->Menu(W->LoadFromServer));
            ASSERT_NO_FATAL_FAILURE(GoOffline());
            FTurned = TurnHallsTable();
            ASSERT_FALSE(FTurned.isEmpty());
            return;
        }
        S->OnFileDialog(kind == File ? FLocal : FDatabase);
        ASSERT_TRUE(S->Menu(W->Open));
        ASSERT_NO_FATAL_FAILURE(TypeVenue(kVenue, true));
    }
    // A termination signal (a shutdown, a logout) ends the program.
    void EndBySignal() {
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 20000)) << "the program did not end";
        ASSERT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
    }
    // The program started again on the user folder the end left, the server reachable again (or,
    // without server, installed without one). A question its start asks is answered with the
    // button (its text kept in FAsked, a review picture taken when named).
    void StartAgain(const QString& button, const QString& picture = QString(), bool server = true) {
        S.reset();
        RequireSignIn(false);
        S = std::make_unique<test::TPlannerSession>(test::TPlannerSession::TStartLater{}, FUser->path(), QSize(1280, 860),
                                                    server ? FProgram->Path() : QString());
        S->LetPass(QStringLiteral("ServerWaitForm"));
        S->WatchForDialogs();
        FAsked.clear();
        if (!button.isEmpty()) OnQuestion(button, picture);
        S->StartProgram();
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
    }
    void OnQuestion(const QString& button, const QString& picture = QString()) {
        S->OnDialog(QStringLiteral("MessageForm"), [this, button, picture](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) FAsked << label->text();
            if (!picture.isEmpty()) test::TPlannerSession::Picture(d, picture);
            test::TPlannerSession::Click(d, button);
        });
    }
    // The user folder's settings with the last event opened at start (which, with a server, is
    // the server's event).
    void OpenLastEventAtStart() const {
        TUTF8IniFile ini(FUser->filePath(QStringLiteral("config/qvuser.ini")));
        ini.WriteString(QStringLiteral("Settings"), QStringLiteral("SYS_AUTOLOADEVENT"), QStringLiteral("1"));
        ini.UpdateFile();
    }

    TQV_Event* Open() const { return S->Form().Hub()->EventData(); }
    QString Venue() const { return Open()->GetField(QStringLiteral("EVT_PLACE")); }
    bool Starred() const { return S->Form().windowTitle().endsWith(u'*'); }
    // The one automatic copy of the local event file.
    QString LocalCopy() const {
        const QStringList copies = CopiesOf(FFiles->path(), QStringLiteral("local"));
        EXPECT_EQ(copies.size(), 1) << copies.join(u' ').toStdString();
        return copies.value(0);
    }
    // The venue the event database opens with, and whether that is its automatic copy.
    std::pair<QString, bool> DatabaseOpensWith() const {
        bool automatic = false;
        QString error;
        const std::unique_ptr<TQV_Event> read = ParseEventXML(ReadDatabaseEvent(FDatabase, false, &automatic), FDatabase, error);
        EXPECT_NE(read, nullptr) << error.toStdString();
        return {read ? read->GetField(QStringLiteral("EVT_PLACE")) : QString(), automatic};
    }
    QString SavedDatabaseVenue() const {
        QString error;
        const std::unique_ptr<TQV_Event> read = ParseEventXML(ReadDatabaseEvent(FDatabase, true), FDatabase, error);
        EXPECT_NE(read, nullptr) << error.toStdString();
        return read ? read->GetField(QStringLiteral("EVT_PLACE")) : QString();
    }
    bool HallTurned() const {
        for (qint32 i = 0; i < Open()->RoomList()->Count(); ++i)
            if (TRoom* room = Open()->RoomList()->GetRoom(i); room->GetName() == QLatin1String("Hall"))
                return SameHall(room->GetAsXML(), FTurned);
        return false;
    }

    static inline const QString kVenue = QStringLiteral("Gut Steinhof");
    const TKeptWords* K = nullptr;
    std::unique_ptr<QTemporaryDir> FDocuments;
    QByteArray FOldDocuments;
    QString FDatabase;
    QString FTurned;
};

// The next start names the copy that the end kept and the event it belongs to; Yes opens the
// event with the change, marked "*": a local file's copy as the file, which File > Save Event
// then writes; the event database with its automatic copy; a server event's local copy as an
// event without a file. The question is not asked again at the start after.
TEST_P(KeptCopy, TheNextStartNamesTheCopyAnEndKeptAndOpensIt) {
    for (const TKind kind : {File, Database, Server}) {
        SCOPED_TRACE(kind == File ? "event file" : kind == Database ? "event database" : "server event");
        ASSERT_NO_FATAL_FAILURE(StartFresh());
        ASSERT_NO_FATAL_FAILURE(Change(kind));
        ASSERT_NO_FATAL_FAILURE(EndBySignal());
        const QString copy = kind == File       ? LocalCopy()
                             : kind == Database ? FDatabase
                                                : CopiesOf(FDocuments->path(), QStringLiteral("Gala")).value(0);
        ASSERT_FALSE(copy.isEmpty()) << "nothing was kept";

        const QString picture = QStringLiteral("kept_copy_question_%1_%2.png")
                                    .arg(QLatin1String(kind == File ? "file" : kind == Database ? "database" : "server"), QLatin1String(GetParam()));
        ASSERT_NO_FATAL_FAILURE(StartAgain(W->Yes, picture));
        ASSERT_EQ(FAsked.size(), 1) << "the kept copy was not named";
        EXPECT_TRUE(FAsked.first().contains(QDir::toNativeSeparators(copy))) << FAsked.first().toStdString();
        if (kind != Server) {
            EXPECT_TRUE(FAsked.first().contains(QDir::toNativeSeparators(kind == File ? FLocal : FDatabase))) << FAsked.first().toStdString();
        }
        EXPECT_TRUE(Starred()) << S->Form().windowTitle().toStdString();
        if (kind == Server) {
            EXPECT_TRUE(FAsked.first().contains(QStringLiteral("Gala"))) << FAsked.first().toStdString();
            EXPECT_TRUE(S->Form().Hub()->ELoadedEventFileName().isEmpty()) << "the copy was taken as the event's file";
            EXPECT_TRUE(HallTurned()) << "the copy opened without the turned table";
            continue;
        }
        EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), kind == File ? FLocal : FDatabase);
        EXPECT_EQ(Venue(), kVenue);
        ASSERT_TRUE(S->Menu(K->Save));
        EXPECT_FALSE(Starred());
        if (kind == File) {
            EXPECT_EQ(HeldVenueOf(FLocal), kVenue) << "Save did not write the kept change";
        } else {
            EXPECT_EQ(SavedDatabaseVenue(), kVenue) << "Save did not write the kept change";
        }
        S->Restart();
        EXPECT_TRUE(Unexpected().isEmpty()) << "asked again: " << Unexpected().join(u'\n').toStdString();
    }
}

// No at the start leaves the event file (or the database) and the copy as they are; the next
// opening of that event, from the recent events or File > Open, names the copy once more: Yes
// opens the event with it, No as last saved. Then nothing is asked about it again, at the next
// opening or start; an event database opened then shows its newer automatic copy, with the "*".
// With the last event opened at start, the start's own opening is the one that names it.
TEST_P(KeptCopy, NoLeavesFileAndCopyAndTheNextOpeningNamesItOnce) {
    struct TCase {
        TKind kind;
        bool autoload;
        bool recent;
        bool open;
    };
    for (const TCase c : {TCase{File, false, true, false}, TCase{File, false, false, true}, TCase{Database, false, false, false},
                          TCase{File, true, false, true}}) {
        SCOPED_TRACE(std::string(c.kind == File ? "event file" : "event database") + (c.autoload ? ", opened at start" : "") +
                     (c.recent ? ", recent events" : "") + (c.open ? ", Yes" : ", No"));
        ASSERT_NO_FATAL_FAILURE(StartFresh());
        ASSERT_NO_FATAL_FAILURE(Change(c.kind));
        ASSERT_NO_FATAL_FAILURE(EndBySignal());
        const QString file = c.kind == File ? FLocal : FDatabase;
        const QString copy = c.kind == File ? LocalCopy() : QString();
        const QDateTime copied = c.kind == File ? QFileInfo(copy).lastModified() : QDateTime();

        if (c.autoload) {
            OpenLastEventAtStart();
            ASSERT_NO_FATAL_FAILURE(StartAgain(c.open ? W->Yes : W->No, QString(), false));
        } else {
            ASSERT_NO_FATAL_FAILURE(StartAgain(W->No));
            EXPECT_TRUE(S->Form().Hub()->ELoadedEventFileName().isEmpty()) << "No opened the event";
            EXPECT_FALSE(Starred());
            // The next opening of the event names the copy once more.
            FAsked.clear();
            if (!c.recent) S->OnFileDialog(file);
            OnQuestion(c.open ? W->Yes : W->No, c.kind == File && c.recent ? QStringLiteral("kept_copy_opening_%1.png").arg(QLatin1String(GetParam())) : QString());
            ASSERT_TRUE(S->Menu(c.recent ? K->Recent + QStringList{QStringLiteral("0 ") + QDir::toNativeSeparators(file)} : W->Open));
        }
        ASSERT_EQ(FAsked.size(), 1) << "the opening did not name the kept copy";
        EXPECT_TRUE(FAsked.first().contains(K->AtOpening)) << FAsked.first().toStdString();
        EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), file);
        EXPECT_EQ(Venue(), c.open ? kVenue : QString());
        EXPECT_EQ(Starred(), c.open) << S->Form().windowTitle().toStdString();
        // The file and the copy as the end left them.
        if (c.kind == File) {
            EXPECT_EQ(HeldVenueOf(FLocal), QString());
            EXPECT_EQ(HeldVenueOf(copy), kVenue);
            EXPECT_EQ(QFileInfo(copy).lastModified(), copied);
        } else {
            EXPECT_EQ(SavedDatabaseVenue(), QString());
            EXPECT_EQ(DatabaseOpensWith(), std::pair(kVenue, true));
        }
        if (c.open) continue;

        // Asked once: the next opening and the next start say nothing more.
        S->OnFileDialog(file);
        ASSERT_TRUE(S->Menu(W->Open));
        EXPECT_EQ(Venue(), c.kind == Database ? kVenue : QString());
        EXPECT_EQ(Starred(), c.kind == Database) << S->Form().windowTitle().toStdString();
        // Leaving what the database's copy holds asks as leaving any change does.
        if (c.kind == Database) OnMessages({W->No});
        S->Restart();
        EXPECT_TRUE(Unexpected().isEmpty()) << "asked again: " << Unexpected().join(u'\n').toStdString();
    }
}

// A copy is named only while it holds more than its event file: once the file was saved after
// it (by a colleague, on another computer), neither the start nor the opening of the file asks.
TEST_P(KeptCopy, ACopyOlderThanItsSavedFileIsNotNamed) {
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    ASSERT_NO_FATAL_FAILURE(Change(File));
    ASSERT_NO_FATAL_FAILURE(EndBySignal());
    const QDateTime copied = QFileInfo(LocalCopy()).lastModified();
    ASSERT_TRUE(QTest::qWaitFor([&copied] { return QDateTime::currentDateTime() > copied; }));
    WriteHeldEvent(FLocal, QStringLiteral("Saved elsewhere"));
    ASSERT_NO_FATAL_FAILURE(StartAgain(QString()));
    S->OnFileDialog(FLocal);
    ASSERT_TRUE(S->Menu(W->Open));
    EXPECT_FALSE(Starred());
    EXPECT_EQ(Open()->GetField(QStringLiteral("EVT_TITLE")), QStringLiteral("Saved elsewhere"));
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// An event database whose automatic copy is newer than its saved event (written by the timer
// before the program was ended) opens with what the copy holds, marked "*" as changed; leaving it
// asks to save, and No leaves the database as it was.
TEST_P(KeptCopy, AnEventDatabaseOpenedFromItsNewerAutomaticCopyShowsTheStar) {
    ASSERT_NO_FATAL_FAILURE(StartFresh());
    {
        TQV_Event event;
        event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Local"));
        event.SetField(QStringLiteral("EVT_PLACE"), kVenue);
        // The stamps count milliseconds: the copy is written after the saved event's.
        TDBEventFile db;
        db.SetQVEventFileName(FDatabase);
        const QDateTime saved = db.ReadCharDataTimeStamp(QStringLiteral("eventdata"));
        ASSERT_TRUE(saved.isValid());
        ASSERT_TRUE(QTest::qWaitFor([&saved] { return QDateTime::currentDateTimeUtc() > saved; }));
        db.UpdateAutoSaveEventData(EventToXML(event));
    }
    S->OnFileDialog(FDatabase);
    ASSERT_TRUE(S->Menu(W->Open));
    EXPECT_EQ(Venue(), kVenue);
    EXPECT_TRUE(Starred()) << S->Form().windowTitle().toStdString();
    FAsked.clear();
    S->OnFileDialog(FLocal);
    OnMessages({W->No});
    ASSERT_TRUE(S->Menu(W->Open));
    EXPECT_EQ(FAsked, QStringList{W->SaveQuestion});
    EXPECT_EQ(SavedDatabaseVenue(), QString());
    EXPECT_EQ(DatabaseOpensWith(), std::pair(kVenue, true));
}

// The record of kept copies: a record written before copies of card layouts were kept (no kind)
// still reads as an event's copy. A layout's copy stands apart from it: named at the start but
// never as an event file opens, replaced when the layout is kept again, and settled by one
// answer, its file left as it is.
TEST(KeptCopyRecord, LayoutCopiesStandApartFromEventCopies) {
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("qvkept.ini"));
    const QString event = dir.filePath(QStringLiteral("wedding.qve"));
    const QString copy = dir.filePath(QStringLiteral("copies/wedding-1.qve"));
    const QString layoutCopy = dir.filePath(QStringLiteral("kept/Our card.qvl"));
    const QString laterCopy = dir.filePath(QStringLiteral("kept/Our card (2).qvl"));
    test::WriteFile(event, "<event/>");
    for (const QString& file : {copy, layoutCopy, laterCopy}) test::WriteFile(file, "<kept/>");
    const QString kept = QFileInfo(copy).lastModified().toUTC().toString(Qt::ISODateWithMs);
    test::WriteFile(record, QStringLiteral("[Kept1]\r\nEVENT=%1\r\nTITLE=Wedding\r\nCOPY=%2\r\nKEPT=%3\r\nANNOUNCED=0\r\n")
                                .arg(event, copy, kept).toUtf8());

    TQVKeptCopies copies(record);
    copies.NoteCardLayout(QStringLiteral("Our card"), QStringLiteral("Our card"), layoutCopy);
    copies.NoteCardLayout(QStringLiteral("Our card"), QStringLiteral("Our card"), laterCopy);
    const QList<TKeptCopy> named = copies.ToNameAtStart();
    ASSERT_EQ(named.size(), 2);
    const auto layout = std::find_if(named.cbegin(), named.cend(), [](const TKeptCopy& c) { return c.Kind() == TKeptCopy::TKind::CardLayout; });
    const auto file = std::find_if(named.cbegin(), named.cend(), [](const TKeptCopy& c) { return c.Kind() == TKeptCopy::TKind::EventFile; });
    ASSERT_NE(layout, named.cend()) << "the layout's copy is not named";
    ASSERT_NE(file, named.cend()) << "the record written before no longer reads";
    EXPECT_EQ(layout->Copy, laterCopy);
    EXPECT_EQ(layout->Event, QStringLiteral("Our card"));
    EXPECT_EQ(file->Copy, copy);
    const std::optional<TKeptCopy> atOpening = copies.ToNameAtOpening(event);
    ASSERT_TRUE(atOpening.has_value());
    EXPECT_EQ(atOpening->Copy, copy);

    copies.Answered(*layout, true, false);
    copies.Answered(*file, true, false);
    EXPECT_TRUE(copies.ToNameAtStart().isEmpty());
    EXPECT_TRUE(copies.ToNameAtOpening(event).has_value()) << "the event's copy is no longer named as its file opens";
    EXPECT_TRUE(QFile::exists(laterCopy)) << "No took the layout's copy away";
}

INSTANTIATE_TEST_SUITE_P(Languages, KeptCopy, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
