// Sending a mail template to a guest: over SMTP or through the mail web API.

#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/guest.h"
#include "reports/report_barcode.h"
#include "server/mail_config.h"
#include "server/mail_jet.h"
#include "server/mail_template.h"
#include "server/smtp_mail.h"

#include <QFileInfo>

namespace qv {

namespace {

// Shows the error, once per batch of the control, and gives it back as the reason (or the
// reason given).
TMailSendResult ShownFailure(const QString& key, const QVariantList& args, TMailSendControl* control,
                             const QString& reason = QString()) {
    // The prompt's key and its arguments, joined by line feeds, identify a message within a batch.
    // The same missing settings give the same text and are shown once; an empty receiver names the
    // guest, so it is shown for each guest with another name. Without a control nothing is
    // remembered and the error is shown each time.
    QString said = key;
    for (const QVariant& arg : args) said += u'\n' + arg.toString();
    if (control == nullptr || !control->Said.contains(said)) {
        if (control != nullptr) control->Said.append(said);
        ShowErrorFmt(key, args);
    }
    // The reason is returned even when the message was not shown again, so each mail of a batch
    // has one.
    return TMailSendResult::Failure(reason.isEmpty() ? PromptText(key, args) : reason);
}

// The settings' refusal: the missing items in one message; the reason of each mail is short.
TMailSendResult SettingsFailure(const QString& missing, TMailSendControl* control) {
    return ShownFailure(QStringLiteral("MAIL_CONFIG_ERROR"), {missing}, control,
                        LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("MAIL_SETTINGS_INCOMPLETE"),
                                       QStringLiteral("The mail settings are incomplete (Options, Settings, pages Mail and Mail service).")));
}

// The receivers of a guest's mail, checked: the test receiver or the guest's address, then the
// copies. A failure when there is none or one is not valid. A bad address of the settings (the
// test receiver, the copies, the reply-to address) is the settings' fault, said without the
// guest, so that a batch says it once.
TMailSendResult CheckReceivers(const TQV_Guest& guest, const QString& to, const TMailConfig& config,
                               TMailSendControl* control) {
    if (to.trimmed().isEmpty())
        return ShownFailure(QStringLiteral("MAIL_NOT_SENT_EMPTY_RECEIVER"), {guest.GuestName2()}, control);
    // The parsed addresses are not used afterwards; the parsing serves as the check.
    std::vector<TMailAddress> addresses;
    QString bad;
    // With a test receiver, "to" is checked among the settings' addresses, so a fault in it is
    // reported without a guest. Otherwise an empty text stands in its place and "to" is checked
    // after the loop.
    const bool testReceiver = !config.FMailTestReceiver.trimmed().isEmpty();
    for (const QString& list : {testReceiver ? to : QString(), config.FMailCcReceiver, config.FMailBccReceiver,
                                config.FMailReplyToAddr})
        if (!ParseMailAddressList(list, addresses, &bad))
            return ShownFailure(QStringLiteral("MAIL_INVALID_SETTINGS_ADDRESS"), {bad}, control);
    // The settings' addresses have passed by now, so a bad entry found here comes from the guest
    // and the message names the guest.
    if (!ParseMailAddressList(to, addresses, &bad))
        return ShownFailure(QStringLiteral("MAIL_INVALID_ADDRESS"), {bad, guest.GuestName2()}, control);
    return TMailSendResult::Success();
}

} // namespace

void TMailTemplate::Reloadconfig() {
    ReleaseMailConfig();
}

TMailSendResult SendTemplateMail(const TQV_Guest& guest, TMailTemplate* mailtemplate, TMailSendControl* control) {
    // TMailTemplate::GetTemplate returns null for a name it does not know. The reason stays empty
    // here, as that call has already offered one through its errormsg.
    if (mailtemplate == nullptr) return TMailSendResult::Failure(QString());
    return mailtemplate->FChannel == mcMailJet ? mailtemplate->SendByMailJet(guest, control)
                                               : mailtemplate->SendBySMTP(guest, control);
}

// Renders first, then checks the settings and the receivers, and sends last, so a template that
// cannot be rendered is reported before missing settings. The rendered mail points at pictures
// owned by this template, which therefore has to live until SendHtmlMail returns.
TMailSendResult TMailTemplate::SendBySMTP(const TQV_Guest& guest, TMailSendControl* control) {
    TRenderedMail mail;
    try {
        mail = Render(guest);
    } catch (const EQVError& e) {
        return TMailSendResult::Failure(e.Message());
    }
    const TMailConfig& config = GetMailConfig();
    QString message;
    if (!config.CheckConfig(message)) return SettingsFailure(message, control);

    // Server and user are trimmed but the password is not, since blanks can belong to it.
    TSSLEmail email(config.FSMTPServer.trimmed(), config.FSMTPPassword, config.FSMTPUser.trimmed(), config.FSMTPPort);
    email.edSenderEmail = config.FMailFromAddr.trimmed();
    email.edSenderName = config.FMailFromName.trimmed();
    email.edReplyToEmail = config.FMailReplyToAddr.trimmed();
    email.edToEmail = guest.GetEMailAddress();
    email.edCCEmail = config.FMailCcReceiver.trimmed();
    email.edBCCEmail = config.FMailBccReceiver.trimmed();
    email.edSubject = mail.Subject;
    email.edImplicitTLS = config.ImplicitTLS();
    email.edCAFile = config.FCAFile;
    email.edControl = control;
    // Checks the address already put into the email, so what is checked is what gets used.
    const TMailSendResult receivers = CheckReceivers(guest, email.edToEmail, config, control);
    if (!receivers.Sent) return receivers;
    return email.SendHtmlMail(mail.Plain, mail.Html, mail.Images);
}

// False means that reason, when given, says why; errors in rendering or pictures are thrown
// instead and caught by SendByMailJet. The message is filled only after the settings and receivers
// have passed.
bool TMailTemplate::RenderMailJetMessage(const TQV_Guest& guest, TMailJetMessage& message, QString* reason,
                                         TMailSendControl* control) {
    std::map<QString, QString> values = BarcodeValues(guest);
    const QString barcode = RenderPart(FBarcodeDataTemplate.get(), values, false);
    values[QStringLiteral("warntext")] =
        QStringLiteral("Attention: Your originally assigned seat has changed since your last booking "
                       "confirmation received on {{ticket_mailtimestamp}}.");
    values[QStringLiteral("barcodedata")] = barcode;
    PrepareImages(values, barcode);

    const TMailConfig& config = GetMailConfig();
    QString smtp;
    QString webapi;
    // Both checks run before the decision: this one has its own line, and the other stands left of
    // the "||". So the single message lists the missing items of both groups.
    const bool complete = config.CheckConfig(smtp);
    if (!config.CheckWebApiConfig(webapi) || !complete) {
        const TMailSendResult failure = SettingsFailure(smtp + webapi, control);
        if (reason) *reason = failure.Reason;
        return false;
    }
    const TMailSendResult receivers = CheckReceivers(guest, guest.GetEMailAddress(), config, control);
    if (!receivers.Sent) {
        if (reason) *reason = receivers.Reason;
        return false;
    }

    // The HTML and plain parts are not rendered on this channel: the text comes from the template
    // the service stores under FTemplateID.
    message.Subject(RenderPart(FSubjectTemplate.get(), values, false))
        .From(config.FMailFromAddr.trimmed(), config.FMailFromName.trimmed())
        ._To(guest.GetEMailAddress())
        .ReplyTo(config.FMailReplyToAddr.trimmed())
        .TemplateID(FTemplateID);
    // Each picture with data goes inline, with its name as content id; those marked to attach are
    // added once more as ordinary attachments by the next loop. Pictures without data are skipped
    // because GetAsBase64 would give their file name instead of base64.
    for (const auto& image : FTemplateImages)
        if (!image->stream.isEmpty())
            message.AddInlinedAttachment(image->filename, QStringLiteral("image/png"), image->imgname,
                                         image->GetAsBase64());
    for (const auto& image : FTemplateImages)
        if (!image->stream.isEmpty() && image->attach)
            message.AddAttachment(image->filename, QStringLiteral("image/png"), image->GetAsBase64());
    // A mapping "seat=place" sends the variable "seat" with the value stored under "place". When
    // there is no such value the variable is still sent, with an empty text.
    for (const QString& mapping : FMappedValues) {
        const qsizetype eq = mapping.indexOf(u'=');
        const auto it = values.find(mapping.mid(eq + 1));
        message.AddVariable(mapping.left(eq), it != values.end() ? it->second : QString());
    }
    return true;
}

TMailSendResult TMailTemplate::SendByMailJet(const TQV_Guest& guest, TMailSendControl* control) {
    TMailJetMessage message;
    QString reason;
    try {
        if (!RenderMailJetMessage(guest, message, &reason, control)) return TMailSendResult::Failure(reason);
    } catch (const EQVError& e) {
        return TMailSendResult::Failure(e.Message());
    }
    const TMailConfig& config = GetMailConfig();
    TMailJetJob job;
    job.AddMessage(message);
    // Execute copies the URL and the key pair into its request before its event loop turns, so it
    // no longer reads the configuration while other events are handled.
    return job.Execute(config.FWebApiURL, config.FWebApiKey, config.FWebApiSecret, control);
}

} // namespace qv
