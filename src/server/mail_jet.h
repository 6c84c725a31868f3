#pragma once

// Ticket mails through the transactional mail web API: a JSON message naming a template stored
// at the service, with its variables and pictures, posted as one send job. Members are written
// in the order they are added; the request carries only the account's basic authentication,
// none of the program's server headers.

#include "server/mail_config.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace qv {

// A JSON value whose object members keep the order in which they were added.
class TMailJetValue {
public:
    enum TKind { jkText, jkNumber, jkBoolean, jkObject, jkArray };

    static TMailJetValue Text(const QString& text);
    static TMailJetValue Number(qint64 number);
    static TMailJetValue Boolean(bool flag);
    static TMailJetValue Object();
    static TMailJetValue Array();

    TKind Kind() const { return FKind; }
    // The member of that name, made (as an empty value of the kind) at the end when missing.
    TMailJetValue& Member(const QString& name, TKind kind);
    // Sets a member: replaced in place, or added at the end.
    void Set(const QString& name, TMailJetValue value);
    TMailJetValue& Append(TMailJetValue value);
    const std::vector<std::pair<QString, TMailJetValue>>& Members() const { return FMembers; }
    const std::vector<TMailJetValue>& Items() const { return FItems; }
    QByteArray ToJson() const;

private:
    TKind FKind = jkObject;
    QByteArray FScalar;
    std::vector<std::pair<QString, TMailJetValue>> FMembers;
    std::vector<TMailJetValue> FItems;
};

// One message of a send job. Every builder returns the message, so calls chain.
class TMailJetMessage {
public:
    TMailJetMessage();

    TMailJetMessage& From(const QString& email, const QString& name = {});
    TMailJetMessage& _To(const QString& email, const QString& name = {});
    TMailJetMessage& CC(const QString& email, const QString& name = {});
    TMailJetMessage& Bcc(const QString& email, const QString& name = {});
    TMailJetMessage& ReplyTo(const QString& email, const QString& name = {});
    // The service takes no separate sender: nothing changes.
    TMailJetMessage& Sender(const QString& email, const QString& name = {});
    TMailJetMessage& Subject(const QString& text);
    TMailJetMessage& TextPart(const QString& text);
    TMailJetMessage& HTMLPart(const QString& text);
    TMailJetMessage& TemplateID(qint64 number);
    TMailJetMessage& TemplateLanguage(bool flag);
    TMailJetMessage& TemplateErrorReporting(const QString& email, const QString& name = {});
    TMailJetMessage& TemplateErrorDeliver(bool flag);
    TMailJetMessage& Priority(qint64 number);
    TMailJetMessage& AddAttachment(const QString& filename, const QString& contenttype, const QString& base64);
    TMailJetMessage& AddInlinedAttachment(const QString& filename, const QString& contenttype,
                                          const QString& contentid, const QString& base64);
    TMailJetMessage& AddVariable(const QString& name, const QString& value);

    const TMailJetValue& FObject() const { return *FObjectValue; }
    // Hands the message's object to its job.
    std::unique_ptr<TMailJetValue> BuildMessage();

private:
    std::unique_ptr<TMailJetValue> FObjectValue;
};

// The request body with its messages, and the HTTP call.
class TMailJetJob {
public:
    TMailJetJob();

    TMailJetJob& AddMessage(TMailJetMessage& message);
    const TMailJetValue& FBody() const { return FBodyValue; }
    // Posts the body to "send" below the API root with the key pair; sent on status 200, else
    // the service's answer or the transfer error. With a batch's control (not owned) the
    // transfer runs on a worker thread while this thread's event loop turns, and its Stop ends
    // the transfer.
    TMailSendResult Execute(const QString& apiroot, const QString& apikey, const QString& secretkey,
                            TMailSendControl* control = nullptr) const;

private:
    TMailJetValue FBodyValue;
};

} // namespace qv
