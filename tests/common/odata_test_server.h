#pragma once

// The loopback server of the server-client tests (tests/tools/odata_server.py) and a small
// server-backed guest list to synchronise with it. Header-only, without a test framework, so
// that the benchmarks use them too.

#include "common/dangling_rows.h"
#include "common/test_python.h"
#include "eventdata/generic_data_set.h"
#include "server/guid_text.h"
#include "server/http_client.h"
#include "server/rest_object.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace qv::test {

// Starts the server on 127.0.0.1 with a free port (it prints the port it got) and stops it by
// its process id when destroyed. Before it stops at the end of a test it reports the rows of
// its store that point at rows it lacks (DanglingRowsReport): no test may leave one.
class TODataTestServer {
public:
    explicit TODataTestServer(const QString& sourcedir, const QStringList& args = {}) {
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(TestPython(),
                       QStringList{QDir(sourcedir).filePath(QStringLiteral("tests/tools/odata_server.py"))} + args);
        if (!FProcess.waitForStarted(30000)) return;
        QByteArray line;
        while (!line.contains('\n') && FProcess.waitForReadyRead(30000))
            line += FProcess.readAllStandardOutput();
        if (line.startsWith("PORT ")) FPort = line.mid(5).trimmed().toInt();
    }
    ~TODataTestServer() {
        if (FProcess.state() == QProcess::Running && DanglingRowsReport()) {
            const QStringList rows = DanglingRows();
            if (!rows.isEmpty()) DanglingRowsReport()(rows);
        }
        Stop();
    }
    // Ends the server: its port then refuses every connection at once.
    void Stop() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }
    TODataTestServer(const TODataTestServer&) = delete;
    TODataTestServer& operator=(const TODataTestServer&) = delete;

    int Port() const { return FPort; }
    bool Running() const { return FPort > 0; }
    QString URL() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FPort); }

    // Control requests of the server (fault switches, stored data, request log).
    QJsonValue Control(const QString& path, const QJsonObject& body = {}, bool post = true) const {
        TQVHttpRequest request;
        request.method = post ? "POST" : "GET";
        request.url = URL() + path;
        if (post) request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const TQVHttpResponse answer = TQVHttpClient().Execute(request);
        const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    void SetFaults(const QJsonObject& faults) const {
        Control(QStringLiteral("__control"), QJsonObject{{QStringLiteral("faults"), faults}});
    }
    void Seed(const QString& set, const QJsonArray& rows) const {
        Control(QStringLiteral("__seed"), QJsonObject{{set, rows}});
    }
    QJsonObject Dump(const QString& set) const {
        return Control(QStringLiteral("__dump"), {}, false).toObject().value(set).toObject();
    }
    // The rows of the store that point at a row it lacks, a line each.
    QStringList DanglingRows() const {
        QStringList rows;
        for (const QJsonValue& row : Control(QStringLiteral("__integrity"), {}, false).toArray()) rows << row.toString();
        return rows;
    }
    QJsonArray RequestLog() const { return Control(QStringLiteral("__log"), {}, false).toArray(); }
    // How often clients read the change trackers so far (a program's poll reads them once).
    int TrackerReads() const {
        int reads = 0;
        for (const QJsonValue& r : RequestLog())
            reads += r[QStringLiteral("path")].toString().contains(QLatin1String("Modiftrackers")) ? 1 : 0;
        return reads;
    }
    // A write of another user's program (another session) on a resource; the HTTP status.
    int OtherUserWrites(const QByteArray& method, const QString& resource, const QJsonObject& body) const {
        TQVHttpRequest request;
        request.method = method;
        request.url = URL() + resource;
        request.headers = {{"QV_SESSIONID", "other"}, {"REMOTE_USER", "BEA"}, {"Content-Type", "application/json"}};
        if (!body.isEmpty()) request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return TQVHttpClient().Execute(request).status;
    }

private:
    QProcess FProcess;
    int FPort = 0;
};

// A row to seed the server with, as a program stored it some time ago: created at 1000 ms and
// last changed at 2000 ms.
inline QJsonObject StoredLongAgo(QJsonObject row) {
    row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
    row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
    return row;
}

// A guest kept on the server as the entity "Guest".
class TTestGuest : public IQV_RESTObject {
public:
    TTestGuest(IQVRESTClient* client, QUuid event, QUuid person) : FClient(client), FEvent(event), FPerson(person) {}

    TGenericDataSet& Data() { return FData; }
    TAuditData& Audit() { return FAudit; }
    bool destroyed_notice = false;

    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override {
        if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
        for (const QString& name : FData.GetFieldList())
            dbdata->SetField(name, FData.GetField(name));
        dbdata->SetField(QStringLiteral("FK_event_ID"), GUIDToText36(FEvent));
        dbdata->SetField(QStringLiteral("Person_ID"), GUIDToText36(FPerson));
    }
    TAuditData GetAuditData() const override { return FAudit; }
    void SetDBDataJson(const QJsonObject& json) override {
        if (FClient) FClient->UpdateDatasetFromJSON(this, &FData, json);
    }
    void SetAuditDataJson(const QJsonObject& json) override { ReadAuditDataFromJSON(FAudit, json); }
    QString GetObjectClassName() const override { return QStringLiteral("TTestGuest"); }
    QString GetRESTURI() const override {
        if (!FURI.isEmpty()) return FURI;
        return QStringLiteral("Guests(FK_event_ID=%1,Person_ID=%2)")
            .arg(GUIDToODataLiteral(FEvent), GUIDToODataLiteral(FPerson));
    }
    void SetRESTURI(const QString& uri) override { FURI = uri; }
    QString GetRESTEntity() const override { return QStringLiteral("Guest"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Guests"); }
    void SetModified(bool value) override { FModified = value; }
    bool IsModified() const override { return FModified; }
    void BeforeDestroy() override { destroyed_notice = true; }

private:
    IQVRESTClient* FClient;
    QUuid FEvent;
    QUuid FPerson;
    TGenericDataSet FData;
    TAuditData FAudit;
    QString FURI;
    bool FModified = false;
};

// The guests of one event. Owns its guests (Delete hands one back to the caller).
class TTestGuestList : public IQV_RESTObjectList {
public:
    TTestGuestList(IQVRESTClient* client, QUuid event) : FClient(client), FEvent(event) {}
    ~TTestGuestList() override {
        for (TTestGuest* g : FGuests)
            delete g;
    }

    TTestGuest* Add(QUuid person = QUuid::createUuid()) {
        FGuests.push_back(new TTestGuest(FClient, FEvent, person));
        return FGuests.back();
    }
    qsizetype Count() const { return qsizetype(FGuests.size()); }
    TTestGuest* At(qsizetype i) const { return FGuests[size_t(i)]; }
    TTestGuest* Find(const QString& firstname) const {
        for (TTestGuest* g : FGuests)
            if (g->Data().GetField(QStringLiteral("FIRSTNAME")) == firstname) return g;
        return nullptr;
    }
    int notified = 0;

    QList<IQV_RESTObject*> GetEntryList() const override {
        QList<IQV_RESTObject*> list;
        for (TTestGuest* g : FGuests)
            list.append(g);
        return list;
    }
    QString GetObjectClassName() const override { return QStringLiteral("TTestGuestList"); }
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override {
        const QJsonObject o = json.toObject();
        TTestGuest* g = Add(GetJSONGUID(o, QStringLiteral("Person_ID")));
        g->SetRESTURI(o.value(QStringLiteral("__resturi")).toString());
        g->SetDBDataJson(o);
        g->SetAuditDataJson(o);
        obj = g;
    }
    QString GetRESTEntity() const override { return QStringLiteral("Guest"); }
    QString GetRESTURI() const override {
        return QStringLiteral("Guests?$filter=FK_event_ID eq ") + GUIDToODataLiteral(FEvent);
    }
    void Delete(IQV_RESTObject* obj) override {
        std::erase_if(FGuests, [obj](TTestGuest* g) { return g == obj; });
    }
    void SetModified(bool) override {}
    bool IsModified() const override { return false; }
    void NotifyUpdate() override { ++notified; }

private:
    IQVRESTClient* FClient;
    QUuid FEvent;
    std::vector<TTestGuest*> FGuests;
};

} // namespace qv::test
