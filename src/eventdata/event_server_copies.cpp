// The copies of the server's objects that a local copy of a server event keeps: what this client
// and the server last agreed on about each object, so that the upload of the copy, even from
// another session, tells the fields this user changed from those another user changed since.

#include "eventdata/event.h"

#include "foundation/errors.h"
#include "server/guid_text.h"
#include "server/odata_date.h"
#include "server/rest_module.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

// The event record and every object of its server-backed lists.
template <class Record, class Visit> void VisitServerObjects(const TQV_Event& event, Record* record, Visit visit) {
    visit(record);
    for (const IQV_RESTObjectList* list : event.RESTLists())
        for (IQV_RESTObject* obj : list->GetEntryList()) visit(obj);
}

void WriteCopyBytes(QIODevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write the server copies: %1").arg(file.errorString()));
}

// What XML reserves in element text; JSON quotes stay as they are.
constexpr char kReservedInText[] = "&<>";

const char* EscapeOf(char c) {
    return c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
}

// JSON text (UTF-8, which never holds a zero byte) as element text, in pieces of some 64 kB:
// the document grows by what is written, not by another copy of the whole text.
void WriteCopyText(QIODevice& file, const QByteArray& json) {
    constexpr qsizetype piece = 64 * 1024;
    QByteArray out;
    out.reserve(piece + 8);
    for (const char* p = json.constData(); *p != 0;) {
        const size_t plain = std::strcspn(p, kReservedInText);
        for (size_t done = 0; done < plain;) {
            const size_t take = std::min(plain - done, size_t(piece));
            out.append(p + done, qsizetype(take));
            done += take;
            if (out.size() >= piece) {
                WriteCopyBytes(file, out);
                out.resize(0);
            }
        }
        p += plain;
        if (*p == 0) break;
        out.append(EscapeOf(*p));
        ++p;
    }
    if (!out.isEmpty()) WriteCopyBytes(file, out);
}

} // namespace

qint64 TQV_Event::ServerCopyWrittenSize(const QByteArray& json) {
    qint64 size = json.size();
    for (const char* p = json.constData(); *(p += std::strcspn(p, kReservedInText)) != 0; ++p)
        size += qstrlen(EscapeOf(*p)) - 1;
    return size;
}

void TQV_Event::WriteServerCopiesXML(QIODevice& file) const {
    bool opened = false;
    const auto write = [&](const QString& uri, const QJsonObject& kept) {
        if (!opened) WriteCopyBytes(file, "<server-copies>\n");
        opened = true;
        WriteCopyBytes(file, "  <server-copy uri=\"" + uri.toHtmlEscaped().toUtf8() + "\" >");
        WriteCopyText(file, QJsonDocument(kept).toJson(QJsonDocument::Compact));
        WriteCopyBytes(file, "</server-copy>\n");
    };
    VisitServerObjects(*this, static_cast<const IQV_RESTObject*>(this), [&](const IQV_RESTObject* obj) {
        const QJsonObject kept = TQVRESTModule::KeptBase(obj);
        if (!kept.isEmpty()) write(obj->GetRESTURI(), kept);
    });
    // The objects deleted here since the server had them.
    for (const auto& [uri, stamps] : HeldWithoutMembers()) write(uri, stamps);
    if (opened) WriteCopyBytes(file, "</server-copies>\n");
}

QList<std::pair<QString, QJsonObject>> TQV_Event::HeldWithoutMembers() const {
    QList<std::pair<QString, QJsonObject>> out;
    // Of this event only.
    const QString event = RESTURIKey(GUIDToODataLiteral(GetEGUID()));
    if (const TQVRESTModule* module = TQVRESTModule::Instance()) {
        for (const auto& [uri, stamps] : module->HeldWithoutMembers(RESTLists()))
            if (RESTURIKey(uri).contains(event)) out.append({uri, stamps});
        return out;
    }
    QSet<QString> members;
    VisitServerObjects(*this, static_cast<const IQV_RESTObject*>(this),
                       [&members](const IQV_RESTObject* obj) { members.insert(RESTURIKey(obj->GetRESTURI())); });
    for (auto it = FHeldWithoutServer.cbegin(); it != FHeldWithoutServer.cend(); ++it)
        if (!members.contains(it.key()) && it.key().contains(event)) out.append({it.key(), it.value()});
    return out;
}

void TQV_Event::TakeKeptServerCopies() {
    VisitServerObjects(*this, static_cast<IQV_RESTObject*>(this), [this](IQV_RESTObject* obj) {
        const auto it = FKeptServerCopies.constFind(RESTURIKey(obj->GetRESTURI()));
        if (it != FKeptServerCopies.constEnd()) TQVRESTModule::TakeKeptBase(obj, it.value());
    });
    // The record of what the copy held replaces whatever the module held of these lists (an
    // event opened before, the same one loaded from the server): none for a file without it.
    FHeldWithoutServer.clear();
    if (TQVRESTModule* module = TQVRESTModule::Instance()) {
        module->TakeKeptHeld(RESTLists(), FKeptServerCopies);
    } else {
        for (auto it = FKeptServerCopies.cbegin(); it != FKeptServerCopies.cend(); ++it) {
            const QJsonValue created = it.value().value(QStringLiteral("Ts_create"));
            if (GetJSONDateMillis(it.value(), QStringLiteral("Ts_create")) != 0)
                FHeldWithoutServer.insert(it.key(), QJsonObject{{QStringLiteral("Ts_create"), created},
                                                                {QStringLiteral("Ts_modif"), it.value().value(QStringLiteral("Ts_modif"))}});
        }
    }
    FKeptServerCopies.clear();
}

} // namespace qv
