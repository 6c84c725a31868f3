#pragma once

// Ticket codes: the code's text from a Mustache template over the guest's fields, drawn as a QR
// code in SVG.

#include "foundation/errors.h"

#include <QString>

#include <map>
#include <memory>
#include <string>

struct zint_symbol;

namespace qv {

class TQV_Guest;

// A template that parsed but could not be filled in; the message is the reason.
class ETemplateRenderError : public EQVError {
public:
    using EQVError::EQVError;
};

// The largest text a template is filled into (UTF-8 bytes, the values HTML-escaped where they
// are); a larger one is refused before it is written.
inline constexpr qint64 kMaxRenderedTextBytes = 16ll * 1024 * 1024;

// Why the template library refuses a Mustache text, from its own message, in the program's
// language with the place as a line of the text; a message it does not know stays as it is.
QString MustacheErrorText(const std::string& error, const std::string& utf8);

// A parsed Mustache template.
class TBarcodeTemplate {
public:
    // A text whose sections nest deeper than the template readers allow, or whose reading
    // would take more memory than kMaxMustacheParseBytes, is refused before it is parsed (the
    // parser keeps a node for every blank and a copy of every section's text).
    explicit TBarcodeTemplate(const QString& text);
    ~TBarcodeTemplate();
    // Why the template cannot be used; empty when it parsed.
    const QString& Error() const { return FError; }
    // The template rendered with the values under their names; empty when the template does
    // not parse. Values in double braces are HTML-escaped when escapeHtml is set: only a caller
    // that writes HTML asks for it. A text that would be larger than kMaxRenderedTextBytes, or
    // that cannot be written for another reason (memory), raises ETemplateRenderError with
    // the reason: nothing half written is given back.
    QString Render(const std::map<QString, QString>& values, bool escapeHtml) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    QString FError;
    // The template's own text (UTF-8 bytes), which a run writes at most once.
    qint64 FTextBytes = 0;
};

// A Mustache text as the template library will read it, found before the library builds its
// tree. Tags are read exactly as the library reads them (the same trimming of a tag's contents,
// triple braces, changes of the delimiters), so that no text looks harmless here and is deep
// or large there.
struct TMustacheShape {
    // Why the library refuses the text, in its own words; empty when it reads it.
    std::string Error;
    // The deepest nesting of sections ("{{#name}}", "{{^name}}" up to "{{/name}}"); the
    // reading stops once it passes the limit.
    int Depth = 0;
    // The parts the library stores: each tag, each blank, tab and line break, each run of
    // other characters.
    qint64 Components = 0;
    // The bytes of the copies of their texts that the closed sections keep.
    qint64 SectionBytes = 0;
    // The most memory the library takes to read a text of textBytes (UTF-8) of this shape.
    qint64 ParseBytes(qint64 textBytes) const;
};
TMustacheShape MustacheShape(const std::string& utf8, int limit);

// The most memory a Mustache text may take to be read; a text that would take more is refused
// before the library reads it.
inline constexpr qint64 kMaxMustacheParseBytes = 256ll * 1024 * 1024;

// The deepest nesting of sections in a Mustache text (MustacheShape's Depth).
int MustacheSectionDepth(const QString& text, int limit);

// The values a ticket code is rendered with: every field of the guest's record under its name
// in lower case, "guestid" and "eventid", and for a seated guest "seatid", "tableid" and
// "seatnumber". GUIDs are 36 lower-case characters without braces.
std::map<QString, QString> BarcodeValues(const TQV_Guest& guest);

// Encodes text into the symbol as every QR code of the program is: error correction M, UTF-8
// input, the smallest version that holds the text, but none below minversion (1 to 40).
// Returns zint's result (below ZINT_ERROR when encoded); the symbol's errtxt tells why not.
int EncodeQRCode(zint_symbol* symbol, const QString& text, int minversion = 1);

// A QR code (error correction M, UTF-8 input) of text as SVG: black modules of width 2.0 on
// a white background at 0,0, scaled to width by height. Empty when the text cannot be encoded
// (more than a QR symbol holds), with the encoder's reason in error when given.
QString QRCodeSvg(const QString& text, int width, int height, QString* error = nullptr);

} // namespace qv
