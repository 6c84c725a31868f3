#include "server/mail_handoff.h"

#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/temp_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <zip.h>

#include <memory>
#include <vector>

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

namespace {

// The folders of the mails handed over whose xdg-email has ended: the mail client may still read
// their files, so they go only when the program ends.
std::vector<std::unique_ptr<QTemporaryDir>>& EndedMailFolders() {
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    return folders;
}

// One mail handed to xdg-email, heard while it runs. Some mail clients keep xdg-email waiting
// while the planner writes the mail: that is no failure, and nobody waits for it. When it ends
// with a failure, the failure is logged and given to the caller's handler (on the caller's
// thread, while its context lives). A hand-off still running when the program ends is left
// running with its files: it is never stopped and its folder never removed under it, and the
// system reaps the process.
class TMailHandoffRun : public QObject {
public:
    TMailHandoffRun(std::unique_ptr<QTemporaryDir> folder, QObject* context, TMailFailedHandler failed)
        : FFolder(std::move(folder)), FContext(context), FHasContext(context != nullptr), FFailed(std::move(failed)) {
        FProcess = new QProcess(this);
        // Nothing is read from the process, and it writes nowhere it could be stopped by once the
        // program has ended; its complaints go where the program's own do.
        FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess->setStandardInputFile(QProcess::nullDevice());
        FProcess->setStandardOutputFile(QProcess::nullDevice());
        connect(FProcess, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) { Ended(code, status); });
    }

    // Starts xdg-email; false (and the failure) when it cannot be run.
    bool Start(const QString& program, const QStringList& args, QString* failure) {
        FProcess->start(program, args);
        if (!FProcess->waitForStarted()) {
            HandOffFailed(failure, QStringLiteral("MAIL_CLIENT_NOT_STARTED"), {FProcess->errorString()});
            return false;
        }
        Running().append(this);
        return true;
    }

    // The hand-offs whose xdg-email still runs. Never freed: what runs when the program ends is
    // left to run.
    static QList<TMailHandoffRun*>& Running() {
        static auto* running = new QList<TMailHandoffRun*>;
        return *running;
    }

private:
    void Ended(int code, QProcess::ExitStatus status) {
        Running().removeAll(this);
        EndedMailFolders().push_back(std::move(FFolder));
        QString failure;
        if (status != QProcess::NormalExit) HandOffFailed(&failure, QStringLiteral("MAIL_CLIENT_STOPPED"), {});
        // xdg-email's status 3: no mail client to hand the mail to is set up.
        else if (code == 3) HandOffFailed(&failure, QStringLiteral("MAIL_CLIENT_NOT_SET_UP"), {});
        else if (code != 0) HandOffFailed(&failure, QStringLiteral("MAIL_CLIENT_FAILED"), {code});
        const TMailFailedHandler failed = FFailed;
        const bool told = !failure.isEmpty() && failed && (!FHasContext || FContext);
        deleteLater();
        if (told) failed(failure);
    }

    std::unique_ptr<QTemporaryDir> FFolder;
    QPointer<QObject> FContext;
    bool FHasContext;
    TMailFailedHandler FFailed;
    QProcess* FProcess = nullptr;
};

// The file name an attachment is sent as: its own name, or the name given (without folders).
QString SentFileName(const TMailAttachment& a) {
    const QString name = QFileInfo(a.SendAs).fileName();
    return name.isEmpty() ? QFileInfo(a.SourcePath).fileName() : name;
}

} // namespace

int SendMailWithAttachments(const QString& to, const QString& cc, const QString& subject,
                            const QString& settings, int flag, bool sendWithoutDialog,
                            QWidget* parent, const TMailAttachments& attachments,
                            const QString& body, QString* failure, QObject* context,
                            TMailFailedHandler failed) {
    Q_UNUSED(settings);
    Q_UNUSED(flag);
    Q_UNUSED(sendWithoutDialog);
    Q_UNUSED(parent);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) return HandOffFailed(failure, QStringLiteral("MAIL_CLIENT_MISSING"), {});
    // The mail's files are copied into a folder of its own, under the names to send them as
    // (the mail client names each part after its file): the mail keeps them as they were, and
    // they live as long as the mail client may read them.
    auto folder = std::make_unique<QTemporaryDir>(QDir(TTempFile::TempDir()).filePath(QStringLiteral("quorvel-mail-XXXXXX")));
    if (!folder->isValid()) return HandOffFailed(failure, QStringLiteral("MAIL_FOLDER_NOT_MADE"), {folder->errorString()});
    const QDir dir(folder->path());
    QStringList files;
    QMap<QString, TMailAttachments> groups;
    for (const TMailAttachment& a : attachments) {
        if (!a.ZipName.isEmpty()) {
            groups[a.ZipName].append(a);
            continue;
        }
        // Files of one name each get a folder of their own.
        QString copy = dir.filePath(SentFileName(a));
        for (int n = 1; QFileInfo::exists(copy); ++n) {
            dir.mkpath(QString::number(n));
            copy = dir.filePath(QStringLiteral("%1/%2").arg(n).arg(SentFileName(a)));
        }
        if (!QFile::copy(a.SourcePath, copy))
            return HandOffFailed(failure, QStringLiteral("MAIL_FILE_NOT_ATTACHED"), {QDir::toNativeSeparators(a.SourcePath)});
        files.append(copy);
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString archive = dir.filePath(QFileInfo(it.key()).fileName());
        if (PackFiles(archive, it.value())) files.append(archive);
        else TQVLogger::Log(QStringLiteral("MAIL_ZIP_FAILED"), {it.key()});
    }
    QStringList args;
    if (!subject.isEmpty()) args << QStringLiteral("--subject") << subject;
    for (const TMailRecipient& r : ParseMailAddresses(cc)) args << QStringLiteral("--cc") << r.Address;
    if (!body.isEmpty()) args << QStringLiteral("--body") << body;
    for (const QString& file : files) args << QStringLiteral("--attach") << file;
    for (const TMailRecipient& r : ParseMailAddresses(to)) args << r.Address;
    auto* run = new TMailHandoffRun(std::move(folder), context, std::move(failed));
    if (!run->Start(program, args, failure)) {
        delete run;
        return 0;
    }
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
