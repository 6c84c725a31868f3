// The copies of the server's objects that a local copy of a server event keeps: what this client
// and the server last agreed on about each object, so that the upload of the copy, even from
// another session, tells the fields this user changed from those another user changed since.

#include "eventdata/event.h"

#include "foundation/errors.h"
#include "server/rest_module.h"

#include <QIODevice>
#include <QJsonDocument>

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

// The newest creation on the server the list has seen: the server module's, or, for a list it
// never read (a copy opened again), the newest of its objects.
qint64 ListSeen(const IQV_RESTObjectList* list) {
    qint64 seen = 0;
    if (const TQVRESTModule* module = TQVRESTModule::Instance()) seen = module->ListSeen(list->GetRESTURI());
    for (const IQV_RESTObject* obj : list->GetEntryList()) seen = std::max(seen, obj->GetAuditData().Ts_create);
    return seen;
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
    VisitServerObjects(*this, static_cast<const IQV_RESTObject*>(this), [&](const IQV_RESTObject* obj) {
        const QJsonObject kept = TQVRESTModule::KeptBase(obj);
        if (kept.isEmpty()) return;
        if (!opened) WriteCopyBytes(file, "<server-copies>\n");
        opened = true;
        WriteCopyBytes(file, "  <server-copy uri=\"" + obj->GetRESTURI().toHtmlEscaped().toUtf8() + "\" >");
        WriteCopyText(file, QJsonDocument(kept).toJson(QJsonDocument::Compact));
        WriteCopyBytes(file, "</server-copy>\n");
    });
    if (!opened) return;
    for (const IQV_RESTObjectList* list : RESTLists())
        if (const qint64 seen = ListSeen(list); seen > 0)
            WriteCopyBytes(file, "  <server-list uri=\"" + list->GetRESTURI().toHtmlEscaped().toUtf8() + "\" seen=\"" +
                                     QByteArray::number(seen) + "\" />\n");
    WriteCopyBytes(file, "</server-copies>\n");
}

void TQV_Event::TakeKeptServerCopies() {
    if (FKeptServerCopies.isEmpty() && FKeptListsSeen.isEmpty()) return;
    VisitServerObjects(*this, static_cast<IQV_RESTObject*>(this), [this](IQV_RESTObject* obj) {
        const auto it = FKeptServerCopies.constFind(RESTURIKey(obj->GetRESTURI()));
        if (it != FKeptServerCopies.constEnd()) TQVRESTModule::TakeKeptBase(obj, it.value());
    });
    FKeptServerCopies.clear();
    if (TQVRESTModule* module = TQVRESTModule::Instance())
        for (const IQV_RESTObjectList* list : RESTLists())
            module->KeepListSeen(list->GetRESTURI(), FKeptListsSeen.value(RESTURIKey(list->GetRESTURI()), 0));
    FKeptListsSeen.clear();
}

} // namespace qv
