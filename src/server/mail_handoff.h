#pragma once

// Mails handed to the user's mail client: a compose window with attachments through
// xdg-email, and "mailto:" links opened by the desktop.

#include <QByteArray>
#include <QList>
#include <QString>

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

// Opens the mail client's compose window with the recipients, subject, body and files (files
// sharing a zip name packed into that archive first, in the program's temporary folder, where
// they stay until the program ends). 1 when the mail client took the mail, 0 otherwise; a
// cancelled compose window cannot be told apart. settings, flag, sendWithoutDialog and parent
// are accepted for the callers and not used: the desktop's mail client always shows its window.
// Why a mail was not handed over (no mail client, none set up, xdg-email failing or not
// ending) is logged and, when failure is given, written there for the caller to show.
int SendMailWithAttachments(const QString& to, const QString& cc, const QString& subject,
                            const QString& settings, int flag, bool sendWithoutDialog,
                            QWidget* parent, const TMailAttachments& attachments,
                            const QString& body, QString* failure = nullptr);

// "mailto:", the address, "?subject=", the subject and "&body=", the body, both as UTF-8 with
// line feed, carriage return, blank, '"', '#', '%', '&', '+', '<', '>' and '?' percent-encoded.
QByteArray MailtoLink(const QString& address, const QString& subject, const QString& body);
// Opens the link with the desktop's mail client; true when the desktop accepted it.
bool OpenMailtoLink(const QString& address, const QString& subject, const QString& body);

} // namespace qv
