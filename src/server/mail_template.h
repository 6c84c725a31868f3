#pragma once

// Ticket mails written from named templates of "mailtemplates.xml": Mustache texts for the
// subject, the HTML and the plain part and the content of the ticket's QR code, the pictures
// sent along (files of the "mail" picture folder and the QR code), the channel, and for the mail
// web API its template id and variables. Rendering fills them for one guest.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace qv {

class TBarcodeTemplate;
class TMailJetMessage;
class TQV_Guest;
struct TMailSendControl;
struct TMailSendResult;

enum TMailChannel { mcSMTP, mcMailJet };
enum TTemplateImageType { titPNG, titBarcode };

// A picture of a mail: its PNG bytes once loaded or made.
class TImageRec {
public:
    // "data:image/png;base64," and the Base64 text of the picture; the location when empty.
    QString GetAsBase64Data() const;
    // The Base64 text alone (lines of 76 characters, CR LF between them); the location when
    // empty.
    QString GetAsBase64() const;

    QByteArray stream;
    QString imgname;
    QString filename;
    TTemplateImageType typ = titPNG;
    bool attach = false;
};

// A mail rendered for one guest.
struct TRenderedMail {
    QString Html;
    QString Plain;
    QString Subject;
    QString Barcode;
    // The template's own picture records (they live as long as the template).
    std::vector<const TImageRec*> Images;
};

// How the planner knows the template of that name ("the mail template for tickets" for
// "default"), in the program's language.
QString MailTemplateTitle(const QString& name);

class TMailTemplate {
public:
    TMailTemplate();
    ~TMailTemplate();
    TMailTemplate(const TMailTemplate&) = delete;
    TMailTemplate& operator=(const TMailTemplate&) = delete;

    // The registered template of that name; the first call, and the first after a change of
    // the program's language, reads the template file of that language
    // ("mailtemplates_<language>.xml", else "mailtemplates.xml") in place of the templates
    // held. Null when there is none; errormsg, when given, then tells why the file could not be
    // read (on every call until the next read), empty when the file has no such template.
    static TMailTemplate* GetTemplate(const QString& name, QString* errormsg = nullptr);
    // Stores the template under the name, freeing one stored there before.
    static void Addtemplate(const QString& name, std::unique_ptr<TMailTemplate> mailtemplate);
    // Reads a template file into the registry; false, with the file's line and column, when it
    // is missing or not well-formed (templates read before the fault stay).
    static bool LoadTemplateFile(const QString& filename, QString& errormsg);
    // Empties the registry; the next GetTemplate reads the file again.
    static void ClearTemplates();

    // Parses the four Mustache texts. Returns why one of them cannot be used ("HTML text: ..."
    // in the program's language), empty when all parsed.
    QString SetTemplates(const QString& html, const QString& plain, const QString& barcodedata,
                      const QString& subject);
    void AddMapping(const QString& mjname, const QString& qvname);
    void AddImage(const QString& name, const QString& location, bool attach, bool barcode);
    // The mail for the guest. Values are HTML-escaped in the HTML part only; subject, plain
    // text and QR content take them as they are. A picture file that cannot be read raises
    // EInOutError, a ticket code too long for a QR code EConvertError, a part that cannot be
    // filled in (too large, out of memory) ETemplateRenderError. The reasons do not name the
    // guest: whoever sends or shows the mail does, once.
    TRenderedMail Render(const TQV_Guest& guest);
    // The values the templates are rendered with.
    static std::map<QString, QString> RenderContext(const TQV_Guest& guest);
    // Forgets the mail settings; the next send reads them again.
    static void Reloadconfig();

    // Renders the template for the guest and sends it over SMTP. Incomplete settings, a guest
    // without address and an invalid address are shown as errors (each message once per batch
    // of the control); every failure comes back as the reason.
    TMailSendResult SendBySMTP(const TQV_Guest& guest, TMailSendControl* control = nullptr);
    // Renders the template's data for the guest and posts it to the mail web API (see
    // TMailJetJob::Execute for the control).
    TMailSendResult SendByMailJet(const TQV_Guest& guest, TMailSendControl* control = nullptr);
    // The web API message for the guest; false (the error shown as by SendBySMTP, the reason
    // given) when the mail settings are incomplete or the guest's address is missing or not
    // valid.
    bool RenderMailJetMessage(const TQV_Guest& guest, TMailJetMessage& message, QString* reason = nullptr,
                              TMailSendControl* control = nullptr);

    TMailChannel FChannel = mcSMTP;
    QString FTemplateText;
    std::unique_ptr<TBarcodeTemplate> FHTMLTemplate;
    std::unique_ptr<TBarcodeTemplate> FPlainTemplate;
    std::unique_ptr<TBarcodeTemplate> FSubjectTemplate;
    std::unique_ptr<TBarcodeTemplate> FBarcodeDataTemplate;
    std::vector<std::unique_ptr<TImageRec>> FTemplateImages;
    QStringList FMappedValues;
    qint32 FTemplateID = 0;

private:
    // One of the four parts rendered with the values. A part that cannot be filled in raises
    // ETemplateRenderError naming the part and the reason.
    QString RenderPart(const TBarcodeTemplate* part, const std::map<QString, QString>& values, bool html);
    // Makes the QR code anew, reads picture files once, and gives each picture's data URI to
    // the values under its name without extension and "_imgdata". A code too long for any QR
    // code raises EConvertError (whoever sends or shows the mail names the guest).
    void PrepareImages(std::map<QString, QString>& values, const QString& barcode);
};

// Sends the template to the guest through its channel; nothing (and a failure without reason)
// without a template. With a control the transfer (SMTP or the web API) keeps the caller's
// event loop running and can be stopped.
TMailSendResult SendTemplateMail(const TQV_Guest& guest, TMailTemplate* mailtemplate,
                                 TMailSendControl* control = nullptr);

// The QR code of a ticket mail, black on white, error correction M: 61 x 61 modules of 5 pixels
// (305 x 305 pixels), or for a text too long for those the smallest code that holds it, with
// modules of 2 to 4 pixels. A null image when the text does not fit into any QR code.
QImage MailQRCodeImage(const QString& text);

} // namespace qv
