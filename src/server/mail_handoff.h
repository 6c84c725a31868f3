#pragma once

// Mails handed to the user's mail client: a compose window with attachments through
// xdg-email, and "mailto:" links opened by the desktop.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace qv {

// A file to attach: its path, the name to send it as, and, for files packed together, the
// name of their zip archive.
struct TMailAttachment {
    QString SourcePath;
    QString SendAs;
    QString ZipName;
    QString FieldName;
};
using TMailAttachments = QList<TMailAttachment>;

TMailAttachments NewMailAttachments();

// One entry of an address list.
struct TMailRecipient {
    QString Name;
    QString Address;
};
// An address list: "," or ";" between entries, blanks and control characters trimmed around
// them; "Name <address>" gives the name (as written before "<") and the address, a bare entry
// both.
QList<TMailRecipient> ParseMailAddresses(const QString& list);

// Why a mail was not handed over, for the planner.
using TMailFailedHandler = std::function<void(const QString& why)>;

// Opens the mail client's compose window with the recipients, subject, body and files, through
// xdg-email, without waiting for it: a mail client may keep xdg-email running while the planner
// writes the mail, and that is no failure. The files are copied (files sharing a zip name packed
// into that archive) into a temporary folder of the mail's own, which stays while xdg-email runs
// and until the program ends; xdg-email still running then is left to run, with its files.
// 1 when xdg-email was started, 0 when the mail could not be handed over (no xdg-email, a file
// that cannot be copied, xdg-email failing to start): why is logged and, when failure is given,
// written there. Why xdg-email failed when it ends later (no mail client set up, a status other
// than 0, ended by a signal) is logged and given to failed on this thread, while context lives
// (always, without a context). A cancelled compose window cannot be told apart. settings, flag,
// sendWithoutDialog and parent are accepted for the callers and not used: the desktop's mail
// client always shows its window.
int SendMailWithAttachments(const QString& to, const QString& cc, const QString& subject,
                            const QString& settings, int flag, bool sendWithoutDialog,
                            QWidget* parent, const TMailAttachments& attachments,
                            const QString& body, QString* failure = nullptr,
                            QObject* context = nullptr, TMailFailedHandler failed = {});

// "mailto:", the address, "?subject=", the subject and "&body=", the body, both as UTF-8 with
// line feed, carriage return, blank, '"', '#', '%', '&', '+', '<', '>' and '?' percent-encoded.
QByteArray MailtoLink(const QString& address, const QString& subject, const QString& body);
// Opens the link with the desktop's mail client; true when the desktop accepted it.
bool OpenMailtoLink(const QString& address, const QString& subject, const QString& body);

} // namespace qv
