/*
 * Builds a mail as a tree of JSON values and posts it to a web API over HTTP. The message builders
 * fill one object by member name, the job moves that object into its "Messages" array, and Execute
 * writes the tree out as the request body. Scalars become JSON text when they are made, so writing
 * the tree only joins pieces. A message has to be complete before it is added to a job, because
 * adding takes its content away and leaves it empty. A mail counts as sent on status 200 when the
 * answer refuses no message.
 */
#include "server/mail_jet.h"

#include "foundation/localization.h"
#include "foundation/logger.h"
#include "server/http_client.h"
#include "server/json_writer.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace qv {

// ---- ordered JSON -----------------------------------------------------------------------------

TMailJetValue TMailJetValue::Text(const QString& text) {
    TMailJetValue v;
    v.FKind = jkText;
    v.FScalar = JsonQuote(text);
    return v;
}

TMailJetValue TMailJetValue::Number(qint64 number) {
    TMailJetValue v;
    v.FKind = jkNumber;
    v.FScalar = QByteArray::number(number);
    return v;
}

TMailJetValue TMailJetValue::Boolean(bool flag) {
    TMailJetValue v;
    v.FKind = jkBoolean;
    v.FScalar = flag ? "true" : "false";
    return v;
}

TMailJetValue TMailJetValue::Object() {
    // A default value already has the kind jkObject and no members, so it is the empty object.
    return TMailJetValue();
}

TMailJetValue TMailJetValue::Array() {
    TMailJetValue v;
    v.FKind = jkArray;
    return v;
}

// The kind counts only when the member is made; a member found keeps the kind it has. The
// reference points into the vector of members, so it must not be kept past the next member added
// to this value.
TMailJetValue& TMailJetValue::Member(const QString& name, TKind kind) {
    for (auto& member : FMembers)
        if (member.first == name) return member.second;
    TMailJetValue value;
    value.FKind = kind;
    FMembers.emplace_back(name, std::move(value));
    return FMembers.back().second;
}

// A replaced member keeps its place in the output: setting "From", "Subject" and "From" again
// still writes "From" first, with the later value.
void TMailJetValue::Set(const QString& name, TMailJetValue value) {
    for (auto& member : FMembers)
        if (member.first == name) {
            member.second = std::move(value);
            return;
        }
    FMembers.emplace_back(name, std::move(value));
}

// The reference is good until the next Append, which may move the items in memory.
TMailJetValue& TMailJetValue::Append(TMailJetValue value) {
    FItems.push_back(std::move(value));
    return FItems.back();
}

QByteArray TMailJetValue::ToJson() const {
    switch (FKind) {
    case jkObject: {
        QByteArray out = "{";
        for (const auto& [name, value] : FMembers) {
            // A size above 1 means something follows the opening bracket, so the comma goes before
            // the second and later members. With a = 1 and b = 2 the text grows from {"a":1 to
            // {"a":1,"b":2 before the closing bracket.
            if (out.size() > 1) out += ',';
            out += JsonQuote(name) + ':' + value.ToJson();
        }
        return out + '}';
    }
    case jkArray: {
        QByteArray out = "[";
        for (const TMailJetValue& item : FItems) {
            if (out.size() > 1) out += ',';
            out += item.ToJson();
        }
        return out + ']';
    }
    default:
        // Text, number and boolean hold finished JSON in FScalar, the quotes of a text included,
        // so it goes out as it stands.
        return FScalar;
    }
}

// ---- the message ------------------------------------------------------------------------------

namespace {

TMailJetValue AddressObject(const QString& email, const QString& name) {
    TMailJetValue address = TMailJetValue::Object();
    address.Set(QStringLiteral("Email"), TMailJetValue::Text(email));
    // Without a name the member is left out rather than written as an empty text.
    if (!name.isEmpty()) address.Set(QStringLiteral("Name"), TMailJetValue::Text(name));
    return address;
}

// "Filename", "ContentType" and "Base64Content", in this order.
TMailJetValue AttachmentObject(const QString& filename, const QString& contenttype, const QString& base64) {
    TMailJetValue attachment = TMailJetValue::Object();
    attachment.Set(QStringLiteral("Filename"), TMailJetValue::Text(filename));
    attachment.Set(QStringLiteral("ContentType"), TMailJetValue::Text(contenttype));
    attachment.Set(QStringLiteral("Base64Content"), TMailJetValue::Text(base64));
    return attachment;
}

} // namespace

// Starts with an empty object, so the builders can use FObjectValue without a check for null.
TMailJetMessage::TMailJetMessage() : FObjectValue(std::make_unique<TMailJetValue>()) {}

// A second call replaces the address, as there is one "From" for a message; the receivers below
// are collected in arrays instead.
TMailJetMessage& TMailJetMessage::From(const QString& email, const QString& name) {
    FObjectValue->Set(QStringLiteral("From"), AddressObject(email, name));
    return *this;
}

TMailJetMessage& TMailJetMessage::_To(const QString& email, const QString& name) {
    // The first call makes the array and later calls add to it, so two calls give one "To" with
    // two address objects. The address is written as one entry; a list with separators is not
    // split here.
    FObjectValue->Member(QStringLiteral("To"), TMailJetValue::jkArray).Append(AddressObject(email, name));
    return *this;
}

TMailJetMessage& TMailJetMessage::CC(const QString& email, const QString& name) {
    FObjectValue->Member(QStringLiteral("Cc"), TMailJetValue::jkArray).Append(AddressObject(email, name));
    return *this;
}

TMailJetMessage& TMailJetMessage::Bcc(const QString& email, const QString& name) {
    FObjectValue->Member(QStringLiteral("Bcc"), TMailJetValue::jkArray).Append(AddressObject(email, name));
    return *this;
}

TMailJetMessage& TMailJetMessage::ReplyTo(const QString& email, const QString& name) {
    FObjectValue->Set(QStringLiteral("ReplyTo"), AddressObject(email, name));
    return *this;
}

TMailJetMessage& TMailJetMessage::Sender(const QString&, const QString&) {
    return *this;
}

TMailJetMessage& TMailJetMessage::Subject(const QString& text) {
    FObjectValue->Set(QStringLiteral("Subject"), TMailJetValue::Text(text));
    return *this;
}

TMailJetMessage& TMailJetMessage::TextPart(const QString& text) {
    FObjectValue->Set(QStringLiteral("TextPart"), TMailJetValue::Text(text));
    return *this;
}

TMailJetMessage& TMailJetMessage::HTMLPart(const QString& text) {
    FObjectValue->Set(QStringLiteral("HTMLPart"), TMailJetValue::Text(text));
    return *this;
}

TMailJetMessage& TMailJetMessage::TemplateID(qint64 number) {
    FObjectValue->Set(QStringLiteral("TemplateID"), TMailJetValue::Number(number));
    return *this;
}

TMailJetMessage& TMailJetMessage::TemplateLanguage(bool flag) {
    FObjectValue->Set(QStringLiteral("TemplateLanguage"), TMailJetValue::Boolean(flag));
    return *this;
}

TMailJetMessage& TMailJetMessage::TemplateErrorReporting(const QString& email, const QString& name) {
    FObjectValue->Set(QStringLiteral("TemplateErrorReporting"), AddressObject(email, name));
    return *this;
}

TMailJetMessage& TMailJetMessage::TemplateErrorDeliver(bool flag) {
    FObjectValue->Set(QStringLiteral("TemplateErrorDeliver"), TMailJetValue::Boolean(flag));
    return *this;
}

TMailJetMessage& TMailJetMessage::Priority(qint64 number) {
    FObjectValue->Set(QStringLiteral("Priority"), TMailJetValue::Number(number));
    return *this;
}

TMailJetMessage& TMailJetMessage::AddAttachment(const QString& filename, const QString& contenttype,
                                                const QString& base64) {
    FObjectValue->Member(QStringLiteral("Attachments"), TMailJetValue::jkArray)
        .Append(AttachmentObject(filename, contenttype, base64));
    return *this;
}

TMailJetMessage& TMailJetMessage::AddInlinedAttachment(const QString& filename, const QString& contenttype,
                                                       const QString& contentid, const QString& base64) {
    TMailJetValue attachment = AttachmentObject(filename, contenttype, base64);
    // Set after the three shared members, so "ContentID" is written last in the attachment.
    attachment.Set(QStringLiteral("ContentID"), TMailJetValue::Text(contentid));
    FObjectValue->Member(QStringLiteral("InlinedAttachments"), TMailJetValue::jkArray).Append(std::move(attachment));
    return *this;
}

TMailJetMessage& TMailJetMessage::AddVariable(const QString& name, const QString& value) {
    // The variables are members of one object, so a name given twice keeps its first place and
    // takes the later value.
    FObjectValue->Member(QStringLiteral("Variables"), TMailJetValue::jkObject).Set(name, TMailJetValue::Text(value));
    return *this;
}

std::unique_ptr<TMailJetValue> TMailJetMessage::BuildMessage() {
    // A fresh object takes the place of the one handed out, so the message can be filled again for
    // another mail and carries nothing over.
    std::unique_ptr<TMailJetValue> built = std::move(FObjectValue);
    FObjectValue = std::make_unique<TMailJetValue>();
    return built;
}

// ---- the job ----------------------------------------------------------------------------------

namespace {

// Whether the service's answer names a message with another status than "success".
bool RefusedMessage(const QByteArray& body) {
    // An answer that is no JSON, or has no "Messages" array, gives an empty array here: nothing
    // counts as refused and the status alone decides.
    const QJsonValue messages = QJsonDocument::fromJson(body).object().value(QStringLiteral("Messages"));
    for (const QJsonValue& message : messages.toArray()) {
        const QJsonValue status = message.toObject().value(QStringLiteral("Status"));
        // The case of the word is ignored, and an entry whose status is missing or no text is not
        // a refusal.
        if (status.isString() && status.toString().compare(QLatin1String("success"), Qt::CaseInsensitive) != 0) return true;
    }
    return false;
}

} // namespace

TMailJetJob::TMailJetJob() = default;

TMailJetJob& TMailJetJob::AddMessage(TMailJetMessage& message) {
    FBodyValue.Member(QStringLiteral("Messages"), TMailJetValue::jkArray).Append(std::move(*message.BuildMessage()));
    return *this;
}

// The job is not changed, so its body can be posted again. The outcome is a success, a stop before
// the mail went out, or a failure with its reason.
TMailSendResult TMailJetJob::Execute(const QString& apiroot, const QString& apikey, const QString& secretkey,
                                     TMailSendControl* control) const {
    TQVHttpRequest request;
    request.method = "POST";
    request.url = TQVHttpClient::JoinURL(apiroot, QStringLiteral("send"));
    request.user = apikey;
    request.password = secretkey;
    request.timeoutMs = 30000;
    request.body = FBodyValue.ToJson();
    request.headers = {{"Accept", "application/json"},
                       {"Accept-Charset", "UTF-8, *;q=0.8"},
                       {"Content-Type", "application/json"},
                       {"User-Agent", "Quorvel RESTClient/1.0"}};
    // Only the first 2000 bytes of the body are logged, as pictures in base64 make it long. The
    // two-argument arg fills both places in one pass, so a "%2" within the URL is not taken for a
    // place.
    TQVLogger::Log(QStringLiteral("Mail web API: POST %1 %2").arg(request.url, QString::fromUtf8(request.body.left(2000))));
    TQVHttpResponse answer;
    if (control != nullptr) {
        // The control's Stop is the transfer's cancel flag (the control outlives the transfer):
        // it ends the job until the whole message has gone out; then the service's answer
        // decides, and a mail it took is sent whenever the Stop came.
        request.cancel = THttpCancelFlag(THttpCancelFlag(), &control->Stop);
        request.cancelOnlyUntilSent = true;
        // The event loop runs until the transfer's thread has finished; the thread's finish
        // reaches the loop as a queued call, so it cannot get lost before the loop runs.
        QEventLoop loop;
        // The worker uses answer and request by reference. Both live in this function, and this
        // thread must not touch them until wait has returned.
        std::unique_ptr<QThread> worker(QThread::create([&answer, &request] { answer = TQVHttpClient().Execute(request); }));
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        worker->start();
        loop.exec();
        // The finished signal comes while the thread is still winding down. Waiting for its real
        // end is needed before the QThread is destroyed and the answer is read.
        worker->wait();
    } else {
        answer = TQVHttpClient().Execute(request);
    }
    // Success needs the service's word for each message as well: a message it answers with
    // another status than "success" was not taken.
    if (answer.status == 200 && !RefusedMessage(answer.body)) {
        TQVLogger::Log(QStringLiteral("Mail web API: 200 %1").arg(QString::fromUtf8(answer.body.left(2000))));
        return TMailSendResult::Success();
    }
    // Status 0 means that no HTTP answer came, so the transfer's error is the reason. Otherwise it
    // is the status and up to 500 bytes of the answer, as in "401 ..."; a refused message under
    // status 200 gives "200 ...". The body is filled in last, so percent signs in it stay as they
    // are.
    QString reason = answer.status == 0
                         ? answer.error
                         : QStringLiteral("%1 %2").arg(answer.status).arg(QString::fromUtf8(answer.body.left(500)));
    // Logged before the reason may be reworded below, so the log keeps the plain transfer error.
    TQVLogger::Log(QStringLiteral("Mail web API: ") + reason);
    // Tested before the unconfirmed case, so that a stopped mail is reported as stopped and not as
    // a failure.
    if (answer.Cancelled()) return TMailSendResult::StoppedBefore(reason);
    // The whole message went out and no answer came: it may have arrived all the same.
    if (answer.status == 0 && answer.requestSent)
        reason = LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("MAIL_REASON_UNCONFIRMED"),
                                QStringLiteral("the server did not confirm the mail; it may have arrived all the same")) +
                 QStringLiteral(" (") + answer.error + u')';
    return TMailSendResult::Failure(reason);
}

} // namespace qv
