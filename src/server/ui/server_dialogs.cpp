/*
 * Builds three dialogs for working with a server: the sign-in, a wait window that can be
 * cancelled, and the choice of an event. The sign-in and the choice run modally through
 * ShowAuthenticateForm and ChooseServerEventDialog, which change the caller's variable only when
 * the dialog was accepted. Both keep OK disabled while the input cannot be used, checking on each
 * change and once at the end of construction. The wait window does not close itself on a cancel:
 * it passes the request on through the function it was given and stays open.
 */
#include "server/ui/server_dialogs.h"

#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "server/json_compare.h"
#include "server/odata_date.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QString FormText(const QString& section, const QString& key, const QString& def) {
    return LocalizeString(section, key, def);
}

// OK and Cancel at the right, OK the default button.
QPushButton* AddButtons(QDialog* dialog, QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(MsgButtonCaption(mbOK), dialog);
    ok->setObjectName(QStringLiteral("OK_BUTTON"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(MsgButtonCaption(mbCancel), dialog);
    cancel->setObjectName(QStringLiteral("CANCEL_BUTTON"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Handed back so that the form can enable and disable it with its input.
    return ok;
}

} // namespace

// The list holds the user name, the password and "1" for a ticked box, in this order. value()
// gives an empty string for an entry that is not there, so a shorter or empty list is fine and
// leaves those fields blank.
TAuthenticateForm::TAuthenticateForm(const QStringList& values, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint) {
    setObjectName(QStringLiteral("AuthenticateForm"));
    const QString id = QStringLiteral("AUTHENTICATE");
    setWindowTitle(FormText(QStringLiteral("FORM_CAPTIONS"), id, QStringLiteral("Sign in")));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(FormText(QStringLiteral("FORM_TEXTS"), id,
                                        QStringLiteral("The server asks for your user name and password.")),
                               this);
    heading->setWordWrap(true);
    // Keeps a translated text that contains angle brackets from being read as markup.
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);

    auto* form = new QFormLayout;
    FUser = new QLineEdit(values.value(0), this);
    FUser->setObjectName(QStringLiteral("QUERYRESULT1"));
    FUser->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    FPassword = new QLineEdit(values.value(1), this);
    FPassword->setObjectName(QStringLiteral("QUERYRESULT2"));
    FPassword->setEchoMode(QLineEdit::Password);
    form->addRow(FormText(QStringLiteral("FORM_LABELS"), id + QStringLiteral(".QUERYRESULT1"), QStringLiteral("User name")),
                 FUser);
    form->addRow(FormText(QStringLiteral("FORM_LABELS"), id + QStringLiteral(".QUERYRESULT2"), QStringLiteral("Password")),
                 FPassword);
    layout->addLayout(form);
    FSave = new QCheckBox(FormText(QStringLiteral("FORM_LABELS"), id + QStringLiteral(".QUERYRESULT3"),
                                   QStringLiteral("Remember the sign-in on this computer")),
                          this);
    FSave->setObjectName(QStringLiteral("QUERYRESULT3"));
    FSave->setChecked(values.value(2) == QLatin1String("1"));
    layout->addWidget(FSave);
    FOk = AddButtons(this, layout);
    // A sign-in needs a user name.
    const auto update = [this] { FOk->setEnabled(!FUser->text().trimmed().isEmpty()); };
    connect(FUser, &QLineEdit::textChanged, this, update);
    // The text given to the constructor raised no signal to this connection, so the state of OK is
    // set once here. The focus then goes to what is still to be typed: the password when a user
    // name is known, else the user name.
    update();
    (values.value(0).isEmpty() ? FUser : FPassword)->setFocus();
}

QStringList TAuthenticateForm::Values() const {
    // The same order as the constructor reads, so the result can prefill the next form. The
    // password is not trimmed, since spaces may belong to it.
    return {FUser->text().trimmed(), FPassword->text(), FSave->isChecked() ? QStringLiteral("1") : QString()};
}

TServerWaitForm::TServerWaitForm(std::function<void()> cancel, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      FOnCancel(std::move(cancel)) {
    setObjectName(QStringLiteral("ServerWaitForm"));
    const QString id = QStringLiteral("SERVERWAIT");
    setWindowTitle(FormText(QStringLiteral("FORM_CAPTIONS"), id, QStringLiteral("Server")));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(FormText(QStringLiteral("FORM_TEXTS"), id,
                                        QStringLiteral("Waiting for the server's answer...")),
                               this);
    heading->setWordWrap(true);
    heading->setTextFormat(Qt::PlainText);
    heading->setMinimumWidth(fontMetrics().averageCharWidth() * 44);
    layout->addWidget(heading);
    auto* bar = new QProgressBar(this);
    // A range from 0 to 0 makes a busy indicator without a percentage, as the length of the wait
    // is not known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    FCancel = new QPushButton(MsgButtonCaption(mbCancel), this);
    FCancel->setObjectName(QStringLiteral("CANCEL_BUTTON"));
    // The call is virtual and reaches the override below, as do Escape and the window's close
    // button, so there is one path for cancelling.
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(FCancel);
    layout->addLayout(row);
}

// QDialog::reject() is deliberately not called here: it would hide the window while the work is
// still stopping.
void TServerWaitForm::reject() {
    // Cancel once; the flow closes the window when it has stopped.
    FCancel->setEnabled(false);
    // The member is emptied before the call, so a further Escape, or a reject() from within the
    // function, finds nothing to call. The local copy keeps the function alive while it runs.
    if (const std::function<void()> cancel = std::exchange(FOnCancel, nullptr)) cancel();
}

bool ShowAuthenticateForm(QStringList& values, QWidget* parent) {
    TAuthenticateForm form(values, parent);
    if (form.exec() != QDialog::Accepted) return false;
    values = form.Values();
    return true;
}

// Fills one row for each entry of the array and keeps the event's id in the row's user data, apart
// from the text shown. An entry that is no object, or has no id, still gets a row, but OK stays
// disabled for it.
TServerEventForm::TServerEventForm(const QJsonArray& events, const QString& selected, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint) {
    setObjectName(QStringLiteral("ServerEventForm"));
    const QString id = QStringLiteral("EVENTSEL");
    setWindowTitle(FormText(QStringLiteral("FORM_CAPTIONS"), id, QStringLiteral("Open an event on the server")));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(FormText(QStringLiteral("FORM_TEXTS"), id, QStringLiteral("Choose the event to open:")),
                               this);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("SELECTED_EVENT"));
    FList->setMinimumSize(fontMetrics().averageCharWidth() * 50, fontMetrics().height() * 10);
    for (const QJsonValue& v : events) {
        const QJsonObject e = v.toObject();
        // The members as the server's metadata spells them, whatever their letter case.
        const QString eventid = JSONMemberIgnoringCase(e, QLatin1String("Event_ID")).toString();
        // An event holds its title and date as "EVT_TITLE" and "EVT_DATE"; events stored on the
        // server by earlier versions name them "EVENTNAME" and "EVENTDATE".
        const auto field = [&e](const char* name, const char* earlier) {
            // A member that is missing, empty or not a string gives an empty text here, and the
            // earlier name is tried.
            const QString value = JSONMemberIgnoringCase(e, QLatin1String(name)).toString();
            return value.isEmpty() ? JSONMemberIgnoringCase(e, QLatin1String(earlier)).toString() : value;
        };
        QString name = field("EVT_TITLE", "EVENTNAME");
        // An event without a title is shown by its id, so the row can still be told from others.
        if (name.isEmpty()) name = eventid;
        const QString date = ODataDateToText(field("EVT_DATE", "EVENTDATE"));
        // A text still starting with "/Date(" is not fit to show, so the title stands alone, as it
        // does without a date. Otherwise the first ten characters are used: title "Gala" and date
        // text "2026-12-12 19:00" give "Gala (2026-12-12)". Both values go into one arg() call, so
        // a "%2" inside a title is not taken for a placeholder.
        auto* item = new QListWidgetItem(date.startsWith(QLatin1String("/Date(")) || date.isEmpty()
                                             ? name
                                             : QStringLiteral("%1 (%2)").arg(name, date.left(10)),
                                         FList);
        item->setData(Qt::UserRole, eventid);
        // Ids match whatever their letter case. With nothing selected before, no row is chosen,
        // not even one whose id is empty too.
        if (!selected.isEmpty() && eventid.compare(selected, Qt::CaseInsensitive) == 0) {
            FList->setCurrentItem(item);
            // SelectedEvent() goes by the selection and not by the current row, so the row is
            // selected explicitly.
            item->setSelected(true);
        }
    }
    layout->addWidget(FList);
    FOk = AddButtons(this, layout);
    const auto update = [this] { FOk->setEnabled(!SelectedEvent().isEmpty()); };
    connect(FList, &QListWidget::itemSelectionChanged, this, update);
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] {
        // A double click stands for OK and is held to the same condition, or a row without an id
        // could close the dialog.
        if (!SelectedEvent().isEmpty()) accept();
    });
    // The signal was connected after the list was filled, so a row selected above has not yet
    // enabled OK.
    update();
}

QString TServerEventForm::SelectedEvent() const {
    const QList<QListWidgetItem*> chosen = FList->selectedItems();
    return chosen.isEmpty() ? QString() : chosen.first()->data(Qt::UserRole).toString();
}

bool ChooseServerEventDialog(const QJsonArray& events, QString& selected, QWidget* parent) {
    TServerEventForm form(events, selected, parent);
    // The id is checked again after acceptance, so that true is returned only with an id that is
    // not empty.
    if (form.exec() != QDialog::Accepted || form.SelectedEvent().isEmpty()) return false;
    selected = form.SelectedEvent();
    return true;
}

} // namespace qv
