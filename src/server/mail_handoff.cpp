#include "server/mail_handoff.h"

#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/temp_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <zip.h>

namespace qv {

namespace {

bool IsTrimmed(QChar c) { return c.unicode() <= 32; }

QString TrimControl(const QString& text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsTrimmed(text[b])) ++b;
    while (e > b && IsTrimmed(text[e - 1])) --e;
    return text.mid(b, e - b);
}

// Packs the files into a new archive; false when it cannot be written whole.
bool PackFiles(const QString& archive, const TMailAttachments& files) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) return false;
    for (const TMailAttachment& file : files) {
        zip_source_t* source = zip_source_file(zip, QFile::encodeName(file.SourcePath).constData(), 0, -1);
        if (source == nullptr ||
            zip_file_add(zip, file.SendAs.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (source != nullptr) zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // A failed close (a file that cannot be read) leaves the archive open.
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    return true;
}

// Logs why the mail was not handed over and gives the text to the caller.
int HandOffFailed(QString* failure, const QString& msgid, const QVariantList& args) {
    const QString text = FormatText(LocalizeText(QStringLiteral("LOG_MESSAGES"), msgid, msgid), args);
    TQVLogger::Log(text);
    if (failure) *failure = text;
    return 0;
}

} // namespace

TMailAttachments NewMailAttachments() { return {}; }

QList<TMailRecipient> ParseMailAddresses(const QString& list) {
    QList<TMailRecipient> recipients;
    QString text = list;
    text.replace(u';', u',');
    if (TrimControl(text).isEmpty()) return recipients;
    for (const QString& part : text.split(u',')) {
        const QString entry = TrimControl(part);
        TMailRecipient r;
        const qsizetype open = entry.indexOf(u'<');
        if (open >= 0) {
            r.Name = entry.left(open);
            const qsizetype close = entry.indexOf(u'>', open + 1);
            r.Address = close < 0 ? entry.mid(open + 1) : entry.mid(open + 1, close - open - 1);
        } else {
            r.Name = r.Address = entry;
        }
        recipients.append(r);
    }
    return recipients;
}

int SendMailWithAttachments(const QString& to, const QString& cc, const QString& subject,
                            const QString& settings, int flag, bool sendWithoutDialog,
                            QWidget* parent, const TMailAttachments& attachments,
                            const QString& body, QString* failure) {
    Q_UNUSED(settings);
    Q_UNUSED(flag);
    Q_UNUSED(sendWithoutDialog);
    Q_UNUSED(parent);
    QStringList files;
    QMap<QString, TMailAttachments> groups;
    for (const TMailAttachment& a : attachments) {
        if (a.ZipName.isEmpty()) {
            // The mail client names the part after the file: a file of another name is
            // copied under the name to send it as.
            QString path = a.SourcePath;
            if (!a.SendAs.isEmpty() && QFileInfo(path).fileName() != a.SendAs) {
                const QString folder = ProgramTempFolder();
                const QString copy = QDir(folder).filePath(QStringLiteral("%1-%2").arg(files.size()).arg(a.SendAs));
                QDir().mkpath(QFileInfo(copy).path());
                QFile::remove(copy);
                if (!folder.isEmpty() && QFile::copy(path, copy)) path = copy;
            }
            files.append(path);
        } else {
            groups[a.ZipName].append(a);
        }
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString folder = ProgramTempFolder();
        if (folder.isEmpty()) continue;
        const QString archive = QDir(folder).filePath(it.key());
        if (PackFiles(archive, it.value())) files.append(archive);
        else TQVLogger::Log(QStringLiteral("MAIL_ZIP_FAILED"), {it.key()});
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) return HandOffFailed(failure, QStringLiteral("MAIL_CLIENT_MISSING"), {});
    QStringList args;
    if (!subject.isEmpty()) args << QStringLiteral("--subject") << subject;
    for (const TMailRecipient& r : ParseMailAddresses(cc)) args << QStringLiteral("--cc") << r.Address;
    if (!body.isEmpty()) args << QStringLiteral("--body") << body;
    for (const QString& file : files) args << QStringLiteral("--attach") << file;
    for (const TMailRecipient& r : ParseMailAddresses(to)) args << r.Address;
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted())
        return HandOffFailed(failure, QStringLiteral("MAIL_CLIENT_NOT_STARTED"), {process.errorString()});
    // The desktop starts the mail client and returns; a mail client that keeps xdg-email
    // waiting is given two minutes.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return HandOffFailed(failure, QStringLiteral("MAIL_CLIENT_NO_ANSWER"), {});
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return HandOffFailed(failure, QStringLiteral("MAIL_CLIENT_NO_ANSWER"), {});
    // xdg-email's status 3: no mail client to hand the mail to is set up.
    if (process.exitCode() == 3) return HandOffFailed(failure, QStringLiteral("MAIL_CLIENT_NOT_SET_UP"), {});
    if (process.exitCode() != 0)
        return HandOffFailed(failure, QStringLiteral("MAIL_CLIENT_FAILED"), {process.exitCode()});
    return 1;
}

QByteArray MailtoLink(const QString& address, const QString& subject, const QString& body) {
    const auto escape = [](const QString& text) {
        static const QByteArray special("\n\r \"#%&+<>?");
        QByteArray out;
        for (const char c : text.toUtf8()) {
            if (special.contains(c))
                out += '%' + QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0');
            else
                out += c;
        }
        return out;
    };
    return "mailto:" + address.toUtf8() + "?subject=" + escape(subject) + "&body=" + escape(body);
}

bool OpenMailtoLink(const QString& address, const QString& subject, const QString& body) {
    return QDesktopServices::openUrl(QUrl::fromEncoded(MailtoLink(address, subject, body), QUrl::TolerantMode));
}

} // namespace qv
