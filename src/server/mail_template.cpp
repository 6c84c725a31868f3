/*
 * Reads mail templates from an XML file into a registry for the program's language, and fills one
 * with a guest's values to give subject, HTML, plain text, ticket code and pictures. GetTemplate
 * triggers the reading on first use and after a change of language. Rendering has a fixed order:
 * the guest's and event's values, the ticket code, the pictures, then the texts that may use them.
 * A part or picture that cannot be made throws, so no incomplete mail comes out. The pictures'
 * bytes stay in the template and are shared by its mails, so one mail has to be sent before the
 * next is rendered.
 */
#include "server/mail_template.h"

#include "eventdata/event.h"
#include "eventdata/ticketing.h"
#include "foundation/checked_file.h"
#include "foundation/date_time.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "plan/guest.h"
#include "reports/report_barcode.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <zint.h>

#include <algorithm>
#include <map>

namespace qv {

namespace {

// The largest template file or included file that is read (bytes).
constexpr qint64 kMaxMailTemplateFileSize = 16ll * 1024 * 1024;

// The registry owns the templates. Clearing it or replacing an entry destroys them, and pointers
// given out by GetTemplate then dangle.
std::map<QString, std::unique_ptr<TMailTemplate>>& Registry() {
    static std::map<QString, std::unique_ptr<TMailTemplate>> registry;
    return registry;
}

// The language whose template file the registry holds; empty until a file was read.
QString& RegistryLanguage() {
    static QString language;
    return language;
}

// Why the template file could not be read, given again to every later caller.
QString& RegistryError() {
    static QString error;
    return error;
}

// The name of a template part ("MAIL_PART_SUBJECT" ...) in the program's language.
QString MailPartName(const char* key) {
    static const std::map<QByteArray, const char*> english = {{"MAIL_PART_SUBJECT", "subject"},
                                                              {"MAIL_PART_HTMLTEXT", "HTML text"},
                                                              {"MAIL_PART_PLAINTEXT", "plain text"},
                                                              {"MAIL_PART_TICKETCODE", "ticket code"}};
    const auto it = english.find(QByteArray(key));
    return LocalizeString(QStringLiteral("PROMPT_TEXTS"), QLatin1String(key),
                          it != english.end() ? QLatin1String(it->second) : QLatin1String(key));
}

// Base64 in lines of 76 characters with CR LF between them and none after the last. 100 bytes give
// 136 characters, so one line of 76 and one of 60, 138 characters in total with the break.
QString Base64Lines(const QByteArray& bytes) {
    const QByteArray text = bytes.toBase64();
    QString out;
    out.reserve(text.size() + text.size() / 76 * 2);
    for (qsizetype i = 0; i < text.size(); i += 76) {
        if (i > 0) out += QStringLiteral("\r\n");
        out += QString::fromLatin1(text.mid(i, 76));
    }
    return out;
}

bool SameName(QStringView a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Attribute names match in any case. A missing attribute and an empty one both give an empty text,
// so callers cannot tell them apart.
QString Attr(const QXmlStreamAttributes& attrs, const char* name) {
    for (const QXmlStreamAttribute& a : attrs)
        if (SameName(a.name(), name)) return a.value().toString();
    return {};
}

// A start tag as it stands in a Mustache text: "<", name, " ", the attributes, ">".
QString TagText(const QXmlStreamReader& r) {
    // The reader reports a self-closing element as a start and an end, so it comes out as two
    // tags, the second written by LoadTemplateFile. Attribute values are written as the reader
    // decoded them, with entities already resolved.
    QString tag = u'<' + r.name().toString() + u' ';
    for (const QXmlStreamAttribute& a : r.attributes())
        tag += a.name().toString() + QStringLiteral("=\"") + a.value().toString() + QStringLiteral("\" ");
    return tag + u'>';
}

// A relative location is looked up among the report templates. A file that cannot be read gives an
// empty text and its error is dropped, so the template loads without that piece.
QString ReadIncludedFile(const QString& location) {
    const QString path = QFileInfo(location).isAbsolute() ? location : GetReportTemplatePath(location);
    QByteArray bytes;
    QString error;
    if (!ReadExistingRegularFile(path, kMaxMailTemplateFileSize, bytes, error)) return {};
    return QString::fromUtf8(bytes);
}

} // namespace

// ---- pictures ---------------------------------------------------------------------------------

QString TImageRec::GetAsBase64Data() const {
    // With bytes loaded this is a data URI that holds the whole picture; before that it is just
    // the file name.
    return stream.isEmpty() ? filename : QStringLiteral("data:image/png;base64,") + Base64Lines(stream);
}

QString TImageRec::GetAsBase64() const {
    return stream.isEmpty() ? filename : Base64Lines(stream);
}

// Gives a null image when the text cannot be encoded or drawn; PrepareImages turns that into an
// error.
QImage MailQRCodeImage(const QString& text) {
    zint_symbol* symbol = ZBarcode_Create();
    if (symbol == nullptr) return {};
    QImage image;
    // Version 11 (61 x 61 modules of 5 pixels) unless the text needs a larger one; a larger
    // code gets smaller modules, down to 2 pixels.
    if (EncodeQRCode(symbol, text, 11) < ZINT_ERROR && symbol->width > 0) {
        // Keeps the picture near 305 pixels wide: 61 modules give 305 / 61 = 5 pixels each, 77
        // give 3, and 177 would give 1, which is raised to 2.
        const int pixels = std::clamp(305 / symbol->width, 2, 5);
        // A scale of 1 draws a module 2 pixels wide, so 5 pixels need 2.5.
        symbol->scale = float(pixels) / 2.0f;
        // The bitmap's rows follow each other without padding, so the row length is passed to
        // QImage, which would otherwise expect rows aligned to 4 bytes.
        if (ZBarcode_Buffer(symbol, 0) < ZINT_ERROR && symbol->bitmap != nullptr) {
            // The bitmap's rows are RGB888.
            image = QImage(symbol->bitmap, symbol->bitmap_width, symbol->bitmap_height,
                           symbol->bitmap_width * 3, QImage::Format_RGB888)
                        .copy();
        }
    }
    // Frees the bitmap together with the symbol. The image has to be a deep copy by now, because a
    // QImage laid over a foreign buffer does not own it.
    ZBarcode_Delete(symbol);
    return image;
}

QString MailTemplateTitle(const QString& name) {
    // The two templates of the ticket window have names of their own; others are named as stored.
    const QString key = QStringLiteral("MAILTEMPLATE_") + name.toUpper();
    // The names are compared with their case, so "Default" is titled by its stored name like other
    // templates.
    if (name == QLatin1String("default") || name == QLatin1String("default_newseat"))
        return LocalizeString(QStringLiteral("UI_LABELS"), key,
                              name == QLatin1String("default") ? QStringLiteral("the mail template for tickets")
                                                               : QStringLiteral("the mail template for a changed seat"));
    return FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("MAILTEMPLATE_NAMED"),
                                     QStringLiteral("the mail template \"%s\"")),
                      {name});
}

// ---- the registry -----------------------------------------------------------------------------

TMailTemplate::TMailTemplate() = default;
TMailTemplate::~TMailTemplate() = default;

// The pointer belongs to the registry and holds until the language changes, the templates are
// cleared or the name is added again. For an unknown name the result is null and errormsg gets the
// error of the last reading, which is empty when the file was read but has no such template.
TMailTemplate* TMailTemplate::GetTemplate(const QString& name, QString* errormsg) {
    // The mails speak the program's language: after a change of language the templates of
    // the new one are read.
    if (RegistryLanguage() != GetLanguage()) {
        // On the first reading nothing is cleared, so templates put in by Addtemplate beforehand
        // stay, unless the file has one of the same name.
        if (!RegistryLanguage().isEmpty()) Registry().clear();
        // Noted before the file is read, so a failed reading is not repeated on each call; its
        // error is kept for later callers instead.
        RegistryLanguage() = GetLanguage();
        QString path = GetReportTemplatePath(QStringLiteral("mailtemplates_%1.xml").arg(GetLanguage()));
        if (!QFileInfo::exists(path)) path = GetReportTemplatePath(QStringLiteral("mailtemplates.xml"));
        QString error;
        RegistryError() = LoadTemplateFile(path, error) ? QString() : error;
    }
    const auto it = Registry().find(name);
    if (it != Registry().end()) return it->second.get();
    if (errormsg != nullptr) *errormsg = RegistryError();
    return nullptr;
}

void TMailTemplate::Addtemplate(const QString& name, std::unique_ptr<TMailTemplate> mailtemplate) {
    // A template already held under this name is destroyed and replaced, so the last one of a file
    // wins.
    Registry()[name] = std::move(mailtemplate);
}

void TMailTemplate::ClearTemplates() {
    Registry().clear();
    // With the language forgotten, the next GetTemplate finds a difference and reads the file
    // again.
    RegistryLanguage().clear();
    RegistryError().clear();
}

// Goes through the file once, with state telling which element the reader is in. The texts of a
// template are collected and made into templates at its end tag, so its parts may stand in any
// order. Unknown elements outside the parts are passed over, but their children are still looked
// at in the same state. Templates finished before an error stay in the registry, although the
// result is false.
bool TMailTemplate::LoadTemplateFile(const QString& filename, QString& errormsg) {
    QByteArray bytes;
    if (!ReadExistingRegularFile(filename, kMaxMailTemplateFileSize, bytes, errormsg)) return false;
    enum TState { inDocument, inMailTemplates, inMailTemplate, inPart, inImages, inMailjet,
                  inTemplateId, inMailJetVars };
    TState state = inDocument;
    QXmlStreamReader r(bytes);
    std::unique_ptr<TMailTemplate> current;
    QString currentName;
    // The texts of subject, HTML, plain part and QR content, and of the template id.
    QString parts[4];
    int part = -1;
    QString templateId;
    // The position here is the index into parts: 0 subject, 1 HTML, 2 plain text, 3 ticket code.
    // The tests for part 1 and the call of SetTemplates below depend on this order.
    static const char* const partNames[4] = {"subject", "htmltext", "plaintext", "barcodedata"};
    while (!r.atEnd()) {
        r.readNext();
        // A document type can declare entities that expand to far more text than the file holds,
        // so the limit on the file size would mean little. Reading stops at the declaration.
        if (r.isDTD()) {
            errormsg = QStringLiteral("%1 (%2:%3): a document type declaration is not allowed")
                           .arg(QFileInfo(filename).fileName())
                           .arg(r.lineNumber())
                           .arg(r.columnNumber());
            return false;
        }
        if (r.isStartElement()) {
            const QStringView name = r.name();
            switch (state) {
            case inDocument:
                if (SameName(name, "mailtemplates")) state = inMailTemplates;
                break;
            case inMailTemplates:
                if (SameName(name, "mailtemplate")) {
                    current = std::make_unique<TMailTemplate>();
                    currentName = Attr(r.attributes(), "name");
                    // Any other channel, or none, means SMTP.
                    current->FChannel =
                        SameName(Attr(r.attributes(), "channel"), "MailJet") ? mcMailJet : mcSMTP;
                    // The buffers are shared by the templates of the file. Without clearing, a
                    // template lacking a part would get the text of the one before.
                    for (QString& p : parts) p.clear();
                    templateId.clear();
                    state = inMailTemplate;
                }
                break;
            case inMailTemplate:
                for (int i = 0; i < 4; ++i)
                    if (SameName(name, partNames[i])) {
                        part = i;
                        state = inPart;
                    }
                if (SameName(name, "images")) state = inImages;
                else if (SameName(name, "mailjet")) state = inMailjet;
                break;
            case inPart:
                // Within a part the tags belong to the text, so they are written back as text.
                // Only the HTML part replaces an "include" element by the content of its file; in
                // the other parts it stays an ordinary tag.
                if (part == 1 && SameName(name, "include"))
                    parts[part] += ReadIncludedFile(Attr(r.attributes(), "location"));
                else
                    parts[part] += TagText(r);
                break;
            case inImages:
                // An image without a name is skipped, since its value for the texts is stored
                // under that name. "attach" needs exactly "true", while for "barcode" any text
                // that is not empty will do.
                if (SameName(name, "image") && !Attr(r.attributes(), "name").isEmpty())
                    current->AddImage(Attr(r.attributes(), "name"), Attr(r.attributes(), "location"),
                                      Attr(r.attributes(), "attach") == QLatin1String("true"),
                                      !Attr(r.attributes(), "barcode").isEmpty());
                break;
            case inMailjet:
                if (SameName(name, "mailjet-templateid")) state = inTemplateId;
                else if (SameName(name, "mailjet-variables")) state = inMailJetVars;
                break;
            case inMailJetVars:
                if (SameName(name, "mailjet-variable"))
                    current->AddMapping(Attr(r.attributes(), "mj-name"), Attr(r.attributes(), "qv-name"));
                break;
            case inTemplateId:
                break;
            }
        } else if (r.isCharacters()) {
            // The reader may deliver one text in several pieces, so they are appended.
            if (state == inPart) parts[part] += r.text();
            else if (state == inTemplateId) templateId += r.text();
        } else if (r.isComment() && state == inPart && part == 1) {
            // Comments are kept in the HTML part alone; the other parts lose theirs.
            parts[part] += QStringLiteral("<!--") + r.text().toString() + QStringLiteral("-->");
        } else if (r.isEndElement()) {
            const QStringView name = r.name();
            switch (state) {
            case inPart:
                // The first end tag with the part's own name closes it, so a part cannot contain
                // an element of that name. The end of an "include" is dropped because its start
                // was not written either.
                if (SameName(name, partNames[part])) state = inMailTemplate;
                else if (!(part == 1 && SameName(name, "include")))
                    parts[part] += QStringLiteral("</") + name.toString() + u'>';
                break;
            case inMailTemplate:
                if (SameName(name, "mailtemplate")) {
                    const QString unusable = current->SetTemplates(
                        parts[1].trimmed(), parts[2].trimmed(), parts[3].trimmed(), parts[0].trimmed());
                    if (!unusable.isEmpty()) {
                        // Raising the error ends the loop, and the check after it adds file name
                        // and position. The unusable template is not registered.
                        r.raiseError(FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"),
                                                               QStringLiteral("MAIL_TEMPLATE_UNUSABLE"),
                                                               QStringLiteral("%s cannot be used: %s")),
                                                {MailTemplateTitle(currentName), unusable}));
                        break;
                    }
                    // current is null from here until the next "mailtemplate" starts; the states
                    // that use it are entered only from within a template.
                    Addtemplate(currentName, std::move(current));
                    state = inMailTemplates;
                }
                break;
            case inMailTemplates:
                if (SameName(name, "mailtemplates")) state = inDocument;
                break;
            case inImages:
                if (SameName(name, "images")) state = inMailTemplate;
                break;
            case inMailjet:
                if (SameName(name, "mailjet")) state = inMailTemplate;
                break;
            case inTemplateId:
                if (SameName(name, "mailjet-templateid")) {
                    bool ok = false;
                    const int id = templateId.trimmed().toInt(&ok);
                    // A text that is empty, no whole number or too large for an int gives 0.
                    current->FTemplateID = ok ? id : 0;
                    state = inMailjet;
                }
                break;
            case inMailJetVars:
                if (SameName(name, "mailjet-variables")) state = inMailjet;
                break;
            case inDocument:
                break;
            }
        }
    }
    if (r.hasError()) {
        errormsg = QStringLiteral("%1 (%2:%3): %4")
                       .arg(QFileInfo(filename).fileName())
                       .arg(r.lineNumber())
                       .arg(r.columnNumber())
                       .arg(r.errorString());
        return false;
    }
    return true;
}

// ---- one template -----------------------------------------------------------------------------

QString TMailTemplate::SetTemplates(const QString& html, const QString& plain, const QString& barcodedata,
                                    const QString& subject) {
    FHTMLTemplate = std::make_unique<TBarcodeTemplate>(html);
    FPlainTemplate = std::make_unique<TBarcodeTemplate>(plain);
    FBarcodeDataTemplate = std::make_unique<TBarcodeTemplate>(barcodedata);
    FSubjectTemplate = std::make_unique<TBarcodeTemplate>(subject);
    // The order in which the parts are checked: the first one with an error is named in the
    // result, and an empty result means that the four can be used.
    const std::pair<const TBarcodeTemplate*, const char*> parts[] = {{FSubjectTemplate.get(), "MAIL_PART_SUBJECT"},
                                                                     {FHTMLTemplate.get(), "MAIL_PART_HTMLTEXT"},
                                                                     {FPlainTemplate.get(), "MAIL_PART_PLAINTEXT"},
                                                                     {FBarcodeDataTemplate.get(), "MAIL_PART_TICKETCODE"}};
    for (const auto& [part, name] : parts)
        if (!part->Error().isEmpty()) return MailPartName(name) + QStringLiteral(": ") + part->Error();
    return QString();
}

void TMailTemplate::AddMapping(const QString& mjname, const QString& qvname) {
    // RenderMailJetMessage splits the pair at the first "=", so mjname must not contain one;
    // qvname may.
    FMappedValues.append(mjname + u'=' + qvname);
}

// A barcode picture is drawn for each guest and has no file: its location is ignored and its name
// serves as the file name for the mail. Its bytes, like those of the other pictures, come later
// from PrepareImages.
void TMailTemplate::AddImage(const QString& name, const QString& location, bool attach, bool barcode) {
    auto image = std::make_unique<TImageRec>();
    image->imgname = name;
    image->filename = barcode ? name : location;
    image->typ = barcode ? titBarcode : titPNG;
    image->attach = attach;
    FTemplateImages.push_back(std::move(image));
}

std::map<QString, QString> TMailTemplate::RenderContext(const TQV_Guest& guest) {
    std::map<QString, QString> values = BarcodeValues(guest);
    const TDateTime mailed = guest.GetTicketMailTimeStamp();
    // A guest without a mail time has no such value at all, rather than an empty or meaningless
    // date.
    if (mailed.Value > 0) values[QStringLiteral("ticket_mailtimestamp")] = DateToShortText(mailed);
    // The event the ticket is for, as a letter names it: its title, host and venue, and its date
    // written out in the program's language. Only values the event has, so that a template's
    // section on one ("{{#evt_place}}...{{/evt_place}}") is left out when it is empty.
    if (const TQV_Event* event = guest.Event()) {
        // The keys are the field names in lower case: "EVT_TITLE" is stored as "evt_title".
        for (const char* field : {"EVT_TITLE", "EVT_HOST", "EVT_PLACE"}) {
            const QString value = event->GetField(QLatin1String(field)).trimmed();
            if (!value.isEmpty()) values[QLatin1String(field).toString().toLower()] = value;
        }
        const TDateTime date = ISOToDate(event->GetField(QStringLiteral("EVT_DATE")));
        if (date.Value != 0)
            values[QStringLiteral("evt_date")] = ProgramLocale().toString(date.Date(), QLocale::LongFormat);
    }
    return values;
}

// Fills the pictures' bytes and adds a value for each to values. It needs the rendered ticket
// code, and has to run before the texts that show the pictures.
void TMailTemplate::PrepareImages(std::map<QString, QString>& values, const QString& barcode) {
    for (const auto& image : FTemplateImages) {
        if (image->typ == titBarcode) {
            // Cleared before the new code is made, so that when this guest's code fails the
            // previous guest's does not stay in the template.
            image->stream.clear();
            const QImage qr = MailQRCodeImage(barcode);
            // A mail whose code is missing would tell the guest nothing: it is not written.
            if (qr.isNull())
                throw EConvertError(PromptText(QStringLiteral("MAIL_QRCODE_TOO_LONG"), {barcode.toUtf8().size()}));
            QBuffer buffer(&image->stream);
            buffer.open(QIODevice::WriteOnly);
            qr.save(&buffer, "PNG");
        } else if (image->stream.isEmpty()) {
            // A picture from a file is read for the first mail and kept with the template, so a
            // later change of the file is seen only once the templates are read again.
            const QString path = GetImagePath(image->filename, QStringLiteral("mail"));
            QString error;
            if (!ReadExistingRegularFile(path, kMaxMailTemplateFileSize, image->stream, error))
                throw EInOutError(error);
        }
        // The last suffix is cut from the name: "logo.png" gives "logo_imgdata" and "a.b.png"
        // gives "a.b_imgdata".
        values[QFileInfo(image->imgname).completeBaseName() + QStringLiteral("_imgdata")] =
            image->GetAsBase64Data();
    }
}

// A part that was never set gives an empty text, while one that fails to render throws with the
// part's name in the message.
QString TMailTemplate::RenderPart(const TBarcodeTemplate* part, const std::map<QString, QString>& values, bool html) {
    if (part == nullptr) return QString();
    try {
        return part->Render(values, html);
    } catch (const ETemplateRenderError& e) {
        // A mail with a part left empty would tell the guest nothing: it is not written.
        const char* name = "MAIL_PART_PLAINTEXT";
        // The part is recognised by its address among the template's own parts; anything else is
        // reported as the plain text.
        if (part == FSubjectTemplate.get()) name = "MAIL_PART_SUBJECT";
        else if (part == FHTMLTemplate.get()) name = "MAIL_PART_HTMLTEXT";
        else if (part == FBarcodeDataTemplate.get()) name = "MAIL_PART_TICKETCODE";
        throw ETemplateRenderError(PromptText(QStringLiteral("MAIL_PART_NOT_RENDERED"), {MailPartName(name), e.Message()}));
    }
}

TRenderedMail TMailTemplate::Render(const TQV_Guest& guest) {
    TRenderedMail mail;
    std::map<QString, QString> values = RenderContext(guest);
    // The ticket code comes first and so can use only the guest's and event's values; the pictures
    // and the three texts are built on it.
    mail.Barcode = RenderPart(FBarcodeDataTemplate.get(), values, false);
    values[QStringLiteral("barcodedata")] = mail.Barcode;
    PrepareImages(values, mail.Barcode);
    // These are plain pointers to pictures the template owns. They stay valid while it lives, but
    // the next Render puts another guest's code into them.
    for (const auto& image : FTemplateImages)
        mail.Images.push_back(image.get());
    mail.Html = RenderPart(FHTMLTemplate.get(), values, true);
    mail.Plain = RenderPart(FPlainTemplate.get(), values, false);
    mail.Subject = RenderPart(FSubjectTemplate.get(), values, false);
    return mail;
}

} // namespace qv
