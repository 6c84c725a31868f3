#pragma once

// An OData "$batch" request: one multipart body with a change set of parts, and the parsing
// of the multipart answer into one result per part.

#include "server/json_writer.h"
#include "server/rest_types.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace qv {

class TBATCHRequest {
public:
    TBATCHRequest();

    // The resource the batch is posted to, relative to the base URL.
    static QString Resource() { return QStringLiteral("$batch"); }
    QByteArray ContentType() const;

    void BeginChangeSet();
    // Opens the change set when needed and adds one request to it.
    void AddChangeSetPart(const QString& method, const QString& resource,
                          const std::optional<TJsonOrderedObject>& json);
    void EndChangeSet();
    // Closes the batch; the body is complete from now on.
    void EndBatch();

    const QByteArray& Body() const { return FBody; }
    qsizetype PartCount() const { return FPartCount; }

    // One result per part of a multipart answer, in the answer's order. `complete` (when
    // given) tells whether the answer named its boundary and closed it ("--" boundary "--").
    static QList<TBatchResult> GetBatchResults(const QByteArray& answer, bool* complete = nullptr);
    // One part's text (status line, headers, blank line, body) as a result.
    static TBatchResult ParseBatchResponse(const QString& part);

private:
    void Line(const QByteArray& text = QByteArray());

    QByteArray FBatchBoundary;
    QByteArray FChangeBoundary;
    QByteArray FBody;
    bool FChangeSetOpen = false;
    qsizetype FPartCount = 0;
};

} // namespace qv
