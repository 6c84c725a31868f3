// A dialog's OK is a way out of its fields like every other: a number typed that a field refuses
// ("2.5" or "2,5" in a field of whole numbers, a sign alone) is refused and said there as OK is
// clicked or pressed with Enter, and the dialog stays open; the field shows what the next OK
// takes. The press of OK took the focus from the field, whose leaving gave back the number shown
// before, and OK took that number and closed the dialog, so that the message went with it: the
// group dialog made a group without members, the table wizard ten seats where "15" showed, the
// settings kept 5 minutes where "25" showed.

#include "common/planner_session.h"
#include "common/test_support.h"

#include "controls/numeric_edit.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/room_list.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"
#include "plan/table.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// The words of one language.
struct TDialogWords {
    const char* code;
    QStringList newGroup, newTable, settings;
    QString men, ok, cancel, next, create, seats, autoSave, interval;
    // A decimal number typed with the language's decimal separator.
    QString decimal;
};

const TDialogWords& DialogWords(const char* code) {
    static const TDialogWords en{"EN", {"Guests", "New Group..."}, {"Rooms", "New Table..."}, {"Options", "Settings..."},
                                 QStringLiteral("Men"), QStringLiteral("OK"), QStringLiteral("Cancel"),
                                 QStringLiteral("Next >"), QStringLiteral("Create"),
                                 QStringLiteral("Seats along the long side"), QStringLiteral("Auto-save"),
                                 QStringLiteral("Every (minutes)"), QStringLiteral("2.5")};
    static const TDialogWords de{"DE", {"Gäste", "Neue Gruppe..."}, {"Räume", "Neuer Tisch..."}, {"Optionen", "Einstellungen..."},
                                 QString::fromUtf8("Männer"), QStringLiteral("OK"), QStringLiteral("Abbrechen"),
                                 QStringLiteral("Weiter >"), QStringLiteral("Anlegen"),
                                 QString::fromUtf8("Plätze an der langen Seite"), QStringLiteral("Automatisch sichern"),
                                 QStringLiteral("Alle (Minuten)"), QStringLiteral("2,5")};
    return QByteArray(code) == "DE" ? de : en;
}

enum class TWay { Mouse, Enter };

// One of the dialogs: how the planner opens it, gets to its number field and confirms it.
struct TDialogCase {
    const char* name;
    QStringList TDialogWords::*menu;
    const char* dialog;       // the dialog's object name
    QString TDialogWords::*field;
    QString TDialogWords::*confirm;
    // What is shown on the way to the field (the wizard's second page, the settings' page).
    std::function<void(QWidget* dialog, const TDialogWords& w)> toField;
};

class DialogRefusals : public ::testing::Test {
protected:
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
    void Start(const char* code) {
        test::WriteFile(User.filePath(QStringLiteral("config/qvuser.ini")), "[Settings]\r\nLANGUAGE=" + QByteArray(code) + "\r\n");
        S = std::make_unique<TPlannerSession>(User.path());
        ASSERT_EQ(GetLanguage(), QString::fromLatin1(code));
    }
    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    QString Interval() const {
        return GetDataServices()->GetDataSetByName(QStringLiteral("SYSTEMDATA"))->GetField(QStringLiteral("SYS_AUTOSAVEINTERVAL"));
    }
    // What the dialogs made: the groups' member counts, the long sides of the wizard's tables,
    // the auto-save interval.
    QString Made() const {
        QStringList made;
        for (const TQV_GuestGroup* g : Event()->GroupList()->GroupsInOrder()) made << QStringLiteral("group %1").arg(g->GuestCount());
        for (qint32 r = 0; r < Event()->RoomList()->Count(); ++r) {
            TQV_Group* room = Event()->RoomList()->GetRoomGroup(r);
            for (qint32 c = 0; c < room->ChildCount(); ++c)
                if (const auto* table = dynamic_cast<const TQV_Table*>(room->GetChild(c)))
                    made << QStringLiteral("table %1").arg(table->CreationParams().length_h);
        }
        made << QStringLiteral("every %1").arg(Interval());
        return made.join(QStringLiteral(", "));
    }

    QTemporaryDir User;
    std::unique_ptr<TPlannerSession> S;
};

// Typed key by key into the field, everything in it replaced.
void TypeKeys(QLineEdit* field, const QString& keys) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    TPlannerSession::KeyClicks(field, keys);
}

void Confirm(QWidget* dialog, QLineEdit* field, const QString& button, TWay way) {
    if (way == TWay::Mouse) TPlannerSession::Click(dialog, button);
    else QTest::keyClick(field, Qt::Key_Return);
}

// The three dialogs of the report, in English and German, with OK clicked and pressed with Enter:
// a number that lost its decimal separator is refused and said, the field shows the number it
// showed before and keeps the focus, the dialog stays open, and a number typed then is what OK
// takes; a sign alone stays as typed and is refused at every OK, and Cancel then goes.
TEST_F(DialogRefusals, OkRefusesWhatTheNumberFieldRefusesAndTheDialogStaysOpen) {
    const TDialogCase dialogs[] = {
        {"group dialog", &TDialogWords::newGroup, "DynamicPromptForm", &TDialogWords::men, &TDialogWords::ok, {}},
        {"table wizard", &TDialogWords::newTable, "FormTableWizard", &TDialogWords::seats, &TDialogWords::create,
         [](QWidget* d, const TDialogWords& w) { TPlannerSession::Click(d, w.next); }},
        {"settings", &TDialogWords::settings, "ConfigForm", &TDialogWords::interval, &TDialogWords::ok,
         [](QWidget* d, const TDialogWords& w) { TPlannerSession::ShowTab(d, w.autoSave); }},
    };
    // The number typed once the refusal was read: another one each time, so that what each OK
    // took shows.
    int mended = 2;
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        ASSERT_NO_FATAL_FAILURE(Start(code));
        const TDialogWords& w = DialogWords(code);
        for (const TDialogCase& c : dialogs) {
            for (const TWay way : {TWay::Mouse, TWay::Enter}) {
                for (const QString& keys : {w.decimal, QStringLiteral("+")}) {
                    SCOPED_TRACE(std::string(c.name) + (way == TWay::Mouse ? " OK clicked " : " Enter ") + keys.toStdString());
                    const bool sign = keys == QLatin1String("+");
                    const QString number = QString::number(sign ? 0 : ++mended);
                    const QString before = Made();
                    QString shown, earlier, afterOk, said;
                    bool open = false, focused = false, openAgain = false;
                    S->OnDialog(QString::fromLatin1(c.dialog), [&](QWidget* d) {
                        if (c.toField) c.toField(d, w);
                        auto* field = TPlannerSession::FieldByLabel<QLineEdit>(d, w.*c.field);
                        ASSERT_NE(field, nullptr);
                        earlier = field->text();
                        TypeKeys(field, keys);
                        shown = field->text();
                        Confirm(d, field, w.*c.confirm, way);
                        TPlannerSession::Settle();
                        open = d->isVisible();
                        focused = QApplication::focusWidget() == field;
                        afterOk = field->text();
                        const QLabel* hint = InputHintOf(field);
                        if (hint && hint->isVisible()) said = hint->text();
                        if (way == TWay::Mouse && !sign) {
                            QDir().mkpath(test::ArtifactDir());
                            d->grab().save(test::ArtifactDir() + QStringLiteral("/dialog_refusal_%1_%2.png")
                                                                      .arg(QLatin1String(c.dialog), QLatin1String(code)));
                        }
                        if (!open) return;
                        if (sign) {
                            // Every OK refuses it; Cancel goes without a word more.
                            Confirm(d, field, w.*c.confirm, way);
                            openAgain = d->isVisible();
                            TPlannerSession::Click(d, w.cancel);
                        } else {
                            TypeKeys(field, number);
                            Confirm(d, field, w.*c.confirm, way);
                        }
                    });
                    ASSERT_TRUE(S->Menu(w.*c.menu));
                    ASSERT_TRUE(S->AllDialogsAnswered());
                    EXPECT_TRUE(open) << "the dialog closed at the refused number";
                    EXPECT_TRUE(focused) << "the field lost the focus";
                    EXPECT_FALSE(said.isEmpty()) << "nothing was said";
                    if (sign) {
                        EXPECT_EQ(afterOk, keys) << "the text typed was not kept";
                        EXPECT_TRUE(openAgain) << "the second OK took the sign";
                        EXPECT_EQ(Made(), before) << "Cancel took something";
                    } else {
                        EXPECT_NE(shown, keys) << "the field took the separator";
                        EXPECT_EQ(afterOk, earlier) << "the field does not show what OK takes";
                        EXPECT_TRUE(said.contains(keys)) << said.toStdString();
                        const char* what = QLatin1String(c.dialog) == QLatin1String("ConfigForm")        ? "every"
                                           : QLatin1String(c.dialog) == QLatin1String("FormTableWizard") ? "table"
                                                                                                       : "group";
                        EXPECT_TRUE(Made().contains(QStringLiteral("%1 %2").arg(QLatin1String(what), number)))
                            << "the number typed after the refusal was not taken: " << Made().toStdString();
                    }
                }
            }
        }
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        S.reset();
    }
}

} // namespace
} // namespace qv
