#pragma once

// The loopback servers of the mail tests: SMTP servers on aiosmtpd (tests/tools/smtp_server.py)
// with a test CA and certificates made per run, and the fake of the mail web API
// (tests/tools/mail_api_server.py). Each listens on 127.0.0.1 at a free port and is stopped by
// its process id. Header-only, without a test framework, so that the benchmarks use them too.

#include "common/test_python.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::test {

// A script server that prints "PORT <n>" once it listens.
class TMailScriptServer {
public:
    TMailScriptServer(const QString& script, const QStringList& args) {
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(TestPython(), QStringList{script} + args);
        if (!FProcess.waitForStarted(30000)) return;
        QByteArray line;
        while (!line.contains('\n') && FProcess.waitForReadyRead(30000))
            line += FProcess.readAllStandardOutput();
        if (line.startsWith("PORT ")) FPort = line.mid(5).trimmed().toInt();
    }
    ~TMailScriptServer() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }
    TMailScriptServer(const TMailScriptServer&) = delete;
    TMailScriptServer& operator=(const TMailScriptServer&) = delete;

    int Port() const { return FPort; }
    bool Running() const { return FPort > 0; }

    // A server started to hold its answers: held(n) runs, from the event loop, as the n-th
    // answer is held; Answer gives the answer held its line.
    void OnHeld(std::function<void(int)> held) {
        QObject::connect(&FProcess, &QProcess::readyReadStandardOutput, &FProcess, [this, held = std::move(held)] {
            FOutput += FProcess.readAllStandardOutput();
            for (qsizetype end = FOutput.indexOf('\n'); end >= 0; end = FOutput.indexOf('\n')) {
                const QByteArray line = FOutput.left(end).trimmed();
                FOutput.remove(0, end + 1);
                if (line.startsWith("HELD ")) held(line.mid(5).toInt());
            }
        });
    }
    void Answer(const QByteArray& line) { FProcess.write(line + '\n'); }

private:
    QProcess FProcess;
    int FPort = 0;
    QByteArray FOutput;
};

// The JSON lines of a log file.
inline QJsonArray ReadJsonLines(const QString& path) {
    QJsonArray lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) lines.append(QJsonDocument::fromJson(line).object());
    return lines;
}

// Makes the test CA and the server certificates in the folder (see smtp_server.py); false when
// openssl failed.
inline bool MakeMailTestCertificates(const QString& sourcedir, const QString& folder) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(TestPython(), {QDir(sourcedir).filePath(QStringLiteral("tests/tools/smtp_server.py")),
                           QStringLiteral("certs"), folder});
    return p.waitForFinished(120000) && p.exitCode() == 0 &&
           QFileInfo::exists(QDir(folder).filePath(QStringLiteral("othercert.pem")));
}

// An aiosmtpd server; what it received is in events.jsonl of its own folder.
class TSmtpTestServer : public TMailScriptServer {
public:
    struct TOptions {
        QString mode = QStringLiteral("starttls"); // "starttls", "implicit" or "plain"
        QString cert = QStringLiteral("server");   // "server", "otherhost" or "othercert"
        QString user = QStringLiteral("planner");
        QString password = QStringLiteral("s3cret");
        bool rejectAuth = false;
        int sizeLimit = 0;
        // The answers to the ends of the first messages held (see OnHeld).
        int hold = 0;
    };

    TSmtpTestServer(const QString& sourcedir, const QString& certdir, const QString& outdir, const TOptions& o)
        : TMailScriptServer(QDir(sourcedir).filePath(QStringLiteral("tests/tools/smtp_server.py")),
                            Arguments(certdir, outdir, o)),
          FOutDir(outdir) {}

    QJsonArray Events() const { return ReadJsonLines(QDir(FOutDir).filePath(QStringLiteral("events.jsonl"))); }
    // The events of one kind ("auth", "mail").
    QJsonArray Events(const QString& kind) const {
        QJsonArray out;
        for (const QJsonValue& e : Events())
            if (e.toObject().value(QStringLiteral("event")).toString() == kind) out.append(e);
        return out;
    }

private:
    static QStringList Arguments(const QString& certdir, const QString& outdir, const TOptions& o) {
        QDir().mkpath(outdir);
        QStringList args{QStringLiteral("serve"), QStringLiteral("--mode"), o.mode, QStringLiteral("--outdir"), outdir};
        if (o.mode != QLatin1String("plain"))
            args << QStringLiteral("--cert") << QDir(certdir).filePath(o.cert + QStringLiteral(".pem"))
                 << QStringLiteral("--key") << QDir(certdir).filePath(o.cert + QStringLiteral(".key"));
        if (!o.user.isEmpty()) args << QStringLiteral("--user") << o.user << QStringLiteral("--password") << o.password;
        if (o.rejectAuth) args << QStringLiteral("--reject-auth");
        if (o.sizeLimit > 0) args << QStringLiteral("--size-limit") << QString::number(o.sizeLimit);
        if (o.hold > 0) args << QStringLiteral("--hold") << QString::number(o.hold);
        return args;
    }
    QString FOutDir;
};

// The web API fake; the requests it got are in its log file. The answers to the first `hold`
// requests are held (see OnHeld; the answer is the status).
class TMailApiTestServer : public TMailScriptServer {
public:
    TMailApiTestServer(const QString& sourcedir, const QString& logfile, int status = 200, int hold = 0)
        : TMailScriptServer(QDir(sourcedir).filePath(QStringLiteral("tests/tools/mail_api_server.py")),
                            {QStringLiteral("--log"), logfile, QStringLiteral("--status"), QString::number(status),
                             QStringLiteral("--hold"), QString::number(hold)}),
          FLog(logfile) {}
    QString URL() const { return QStringLiteral("http://127.0.0.1:%1/v3.1/").arg(Port()); }
    QJsonArray Requests() const { return ReadJsonLines(FLog); }

private:
    QString FLog;
};

// The parts of a mail the test SMTP server received: its HTML text and the content id and
// base64 data of its PNG picture (empty where the mail has none).
struct TReceivedMail {
    QString html;
    QString cid;
    QString base64;
};
inline TReceivedMail ReceivedMail(const QJsonObject& mail) {
    TReceivedMail out;
    for (const QJsonValue& v : mail.value(QStringLiteral("parts")).toArray()) {
        const QJsonObject part = v.toObject();
        if (part.value(QStringLiteral("type")).toString() == QStringLiteral("text/html")) out.html = part.value(QStringLiteral("text")).toString();
        if (part.value(QStringLiteral("type")).toString() == QStringLiteral("image/png")) {
            out.cid = part.value(QStringLiteral("content_id")).toString();
            out.base64 = part.value(QStringLiteral("base64")).toString();
        }
    }
    return out;
}

// A server on 127.0.0.1 that takes connections (the system completes them) and never greets.
class TSilentServer {
public:
    TSilentServer() {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(FSocket, 4) != 0 ||
            ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        FPort = ntohs(address.sin_port);
    }
    ~TSilentServer() {
        if (FSocket >= 0) ::close(FSocket);
    }
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;
    int Port() const { return FPort; }
    // Whether a client has connected (and waits for the greeting).
    bool HasClient() const {
        pollfd fd{FSocket, POLLIN, 0};
        return ::poll(&fd, 1, 0) > 0;
    }

private:
    int FSocket = -1;
    int FPort = 0;
};

} // namespace qv::test
