#pragma once

// Ticket codes: the code's text from a Mustache template over the guest's fields, drawn as a QR
// code in SVG.

#include <QString>

#include <map>
#include <memory>

namespace qv {

class TQV_Guest;

// A parsed Mustache template.
class TBarcodeTemplate {
public:
    // A text whose sections nest deeper than the template readers allow is refused before it
    // is parsed (the parser's memory grows with the square of the depth).
    explicit TBarcodeTemplate(const QString& text);
    ~TBarcodeTemplate();
    // Why the template cannot be used; empty when it parsed.
    const QString& Error() const { return FError; }
    // The template rendered with the values under their names; empty when the template does
    // not parse. Values in double braces are HTML-escaped when escapeHtml is set: only a caller
    // that writes HTML asks for it.
    QString Render(const std::map<QString, QString>& values, bool escapeHtml) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    QString FError;
};

// The deepest nesting of sections ("{{#name}}", "{{^name}}" up to "{{/name}}") in a Mustache
// text, following changes of the delimiters; the count stops once it passes limit.
int MustacheSectionDepth(const QString& text, int limit);

// The values a ticket code is rendered with: every field of the guest's record under its name
// in lower case, "guestid" and "eventid", and for a seated guest "seatid", "tableid" and
// "seatnumber". GUIDs are 36 lower-case characters without braces.
std::map<QString, QString> BarcodeValues(const TQV_Guest& guest);

// A QR code (error correction M, UTF-8 input) of text as SVG: black modules of width 2.0 on
// a white background at 0,0, scaled to width by height. Empty when the text cannot be encoded
// (more than a QR symbol holds), with the encoder's reason in error when given.
QString QRCodeSvg(const QString& text, int width, int height, QString* error = nullptr);

} // namespace qv
