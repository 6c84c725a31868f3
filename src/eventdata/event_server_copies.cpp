// The copies of the server's objects that a local copy of a server event keeps: what this client
// and the server last agreed on about each object, so that the upload of the copy, even from
// another session, tells the fields this user changed from those another user changed since.

#include "eventdata/event.h"

#include "foundation/errors.h"
#include "foundation/text_helpers.h"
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

// The pieces in which a kept copy's JSON text (UTF-8, which never holds a zero byte) is written
// as element text, handed to piece (const char*, size) in order: the text as it is, but for
// what XML reserves in element text (JSON quotes stay as they are) and U+FFFE and U+FFFF,
// which XML cannot carry and the JSON writer leaves as they are (it escapes the control
// characters and lone surrogate halves itself): those go as JSON escapes, which read back the
// same.
template <class Piece> void ForEachCopyTextPiece(const QByteArray& json, Piece piece) {
    constexpr char kSpecial[] = "&<>\xEF";
    const char* p = json.constData();
    while (*p != 0) {
        const size_t plain = std::strcspn(p, kSpecial);
        if (plain > 0) piece(p, plain);
        p += plain;
        switch (*p) {
        case 0: return;
        case '&': piece("&amp;", 5); break;
        case '<': piece("&lt;", 4); break;
        case '>': piece("&gt;", 4); break;
        default:
            // EF BF BE and EF BF BF are U+FFFE and U+FFFF; any other EF begins another character.
            if (static_cast<unsigned char>(p[1]) == 0xBF && (static_cast<unsigned char>(p[2]) & 0xFE) == 0xBE) {
                piece(static_cast<unsigned char>(p[2]) == 0xBE ? "\\ufffe" : "\\uffff", 6);
                p += 3;
                continue;
            }
            piece(p, 1);
            break;
        }
        ++p;
    }
}

// The JSON text written as element text, in pieces of some 64 kB: the document grows by what
// is written, not by another copy of the whole text.
void WriteCopyText(QIODevice& file, const QByteArray& json) {
    constexpr qsizetype piece = 64 * 1024;
    QByteArray out;
    out.reserve(piece + 8);
    ForEachCopyTextPiece(json, [&](const char* text, size_t size) {
        for (size_t done = 0; done < size;) {
            const size_t take = std::min(size - done, size_t(piece));
            out.append(text + done, qsizetype(take));
            done += take;
            if (out.size() >= piece) {
                WriteCopyBytes(file, out);
                out.resize(0);
            }
        }
    });
    if (!out.isEmpty()) WriteCopyBytes(file, out);
}

} // namespace

qint64 TQV_Event::ServerCopyWrittenSize(const QByteArray& json) {
    qint64 size = 0;
    ForEachCopyTextPiece(json, [&size](const char*, size_t bytes) { size += qint64(bytes); });
    return size;
}

void TQV_Event::WriteServerCopiesXML(QIODevice& file) const {
    bool opened = false;
    const auto write = [&](const QString& uri, const QJsonObject& kept) {
        if (!opened) WriteCopyBytes(file, "<server-copies>\n");
        opened = true;
        // The address as the server named it, through the one writer, which leaves out what
        // XML cannot carry; its apostrophes stay as written before, so that files read alike.
        WriteCopyBytes(file, "  <server-copy uri=\"" + XMLAttributeUTF8(uri).replace("&apos;", "'") + "\" >");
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
