/*
 * Writes a multipart batch body line by line into one growing buffer, and splits a multipart
 * answer into results. The constructor already writes the first batch delimiter, so the calls have
 * to follow the order of the body: change set parts, then EndChangeSet, then EndBatch. Reading an
 * answer uses nothing of the request object; the boundary comes from the answer's own text.
 */
#include "server/batch_request.h"

#include "server/guid_text.h"
#include "server/http_client.h"

#include <QJsonDocument>
#include <QStringList>
#include <QUuid>

namespace qv {

namespace {

QByteArray NewBatchBoundaryId() {
    return GUIDToText36(QUuid::createUuid()).mid(1).toLatin1();
}

} // namespace

TBATCHRequest::TBATCHRequest()
    : FBatchBoundary("batch_" + NewBatchBoundaryId()), FChangeBoundary("changeset_" + NewBatchBoundaryId()) {
    Line("--" + FBatchBoundary);
}

QByteArray TBATCHRequest::ContentType() const {
    return "multipart/mixed; boundary=" + FBatchBoundary;
}

// Ends the text with CR LF, as multipart and HTTP lines require; an empty text gives the blank
// line that closes a header block.
void TBATCHRequest::Line(const QByteArray& text) {
    FBody.append(text);
    FBody.append("\r\n");
}

void TBATCHRequest::BeginChangeSet() {
    Line("Content-Type: multipart/mixed; boundary=" + FChangeBoundary);
    Line();
    FChangeSetOpen = true;
}

void TBATCHRequest::AddChangeSetPart(const QString& method, const QString& resource,
                                     const std::optional<TJsonOrderedObject>& json) {
    if (!FChangeSetOpen) BeginChangeSet();
    // Each part is an HTTP request wrapped in a MIME part: the first blank line ends the MIME
    // headers, the second ends the request's own headers.
    Line("--" + FChangeBoundary);
    Line("Content-Type: application/http");
    Line("Content-Transfer-Encoding: binary");
    Line();
    // A blank in an address taken from the server would end the request line early.
    Line(method.toLatin1() + ' ' + EncodeRequestURL(resource) + " HTTP/1.1");
    Line("Content-Type: application/json; charset=utf-8");
    Line("Accept: application/json");
    Line();
    Line(json ? json->ToJson() : QByteArray());
    ++FPartCount;
}

void TBATCHRequest::EndChangeSet() {
    if (FChangeSetOpen) {
        Line("--" + FChangeBoundary + "--");
        FChangeSetOpen = false;
    } else {
        // With no change set open, the blank line ends the header block of the batch part.
        Line();
    }
}

void TBATCHRequest::EndBatch() {
    Line("--" + FBatchBoundary + "--");
}

QList<TBatchResult> TBATCHRequest::GetBatchResults(const QByteArray& answer, bool* complete) {
    if (complete) *complete = false;
    QList<TBatchResult> results;
    const QStringList lines = QString::fromUtf8(answer).split(u'\n');
    QString boundary;
    QString marker;
    QString closing;
    QString part;
    bool collecting = false;
    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        // Lines are skipped until one names a boundary, and the first one found counts for the
        // rest; an answer that names none gives an empty list.
        if (boundary.isEmpty()) {
            const qsizetype at = line.indexOf(QLatin1String("multipart/mixed; boundary="));
            if (at >= 0) {
                boundary = line.mid(line.indexOf(QLatin1String("boundary=")) + 9).trimmed();
                if (boundary.startsWith(u'"') && boundary.endsWith(u'"') && boundary.size() >= 2)
                    boundary = boundary.mid(1, boundary.size() - 2);
                marker = QLatin1String("--") + boundary;
                closing = marker + QLatin1String("--");
            }
            continue;
        }
        // The closing line contains the marker too, so both kinds end the part being collected.
        // The next part starts at its "HTTP/" line, which keeps the MIME headers in between out of
        // its text.
        if (line.contains(marker)) {
            if (complete && line.contains(closing)) *complete = true;
            if (collecting) results.append(ParseBatchResponse(part));
            collecting = false;
            part.clear();
        } else if (line.startsWith(QLatin1String("HTTP/"))) {
            // A status line after the closing delimiter means more parts follow, so the answer
            // counts as complete again only after another closing line.
            if (complete) *complete = false;
            if (collecting) results.append(ParseBatchResponse(part));
            collecting = true;
            part.clear();
        }
        if (collecting) {
            part += line;
            part += u'\n';
        }
    }
    // A part cut off before its delimiter still gives a result.
    if (collecting) results.append(ParseBatchResponse(part));
    return results;
}

TBatchResult TBATCHRequest::ParseBatchResponse(const QString& text) {
    TBatchResult result;
    QStringList lines = text.split(u'\n');
    const QStringList words = lines.value(0).split(u' ', Qt::SkipEmptyParts);
    bool ok = false;
    // "HTTP/1.1 201 Created" gives 201; a missing or non-numeric second word counts as 500.
    result.FStatus = words.value(1).toInt(&ok);
    if (!ok) result.FStatus = 500;
    if (result.FStatus == 204) return result;
    qsizetype i = 0;
    // Without a blank line the index runs to the end, which leaves the body empty.
    while (i < lines.size() && !lines.at(i).trimmed().isEmpty())
        ++i;
    const QString body = lines.mid(i).join(u'\n').trimmed();
    if (body.isEmpty()) return result;
    // Text that is not JSON gives an empty document, so FJson stays as it was constructed.
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
    const QJsonValue d = doc.object().value(QStringLiteral("d"));
    if (d.isObject()) result.FJson = d.toObject();
    return result;
}

} // namespace qv
