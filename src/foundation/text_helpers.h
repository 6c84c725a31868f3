#pragma once

// Small text helpers: suffix test, trimming after digits, newline escapes, XML escaping and the
// old single-byte code page.

#include <QByteArray>
#include <QString>

namespace qv {

// True when text ends with suffix (case-sensitive).
bool EndsWithText(const QString& text, const QString& suffix);

// Cuts the text after its last decimal digit ("12.5 kg" gives "12.5"); text without a digit
// stays unchanged.
QString TrimAfterLastDigit(const QString& text);

// Every backslash-n pair becomes a line feed.
QString UnescapeNewlines(const QString& text);

// The one writer of text into XML documents, so that whatever a planner typed or pasted reads
// back as it was: &, <, >, ' and " become their entities; what XML 1.0 cannot carry is left
// out, in element text and attribute values alike (control characters other than tab, line
// feed and carriage return, a surrogate half without its partner, U+FFFE and U+FFFF); and what
// a reader would change goes as a character reference: a carriage return everywhere (a reader
// turns a raw CR LF into LF), and in attribute values also tab and line feed (which a reader
// turns into blanks). UTF-8, appended to out in one pass (writers build each element in one
// buffer with it), or as bytes or text of their own.
// Element text:
void AppendXMLEscapedUTF8(QByteArray& out, QStringView text);
QByteArray XMLEscapeUTF8(const QString& text);
QString XMLEscapeText(QStringView text);
// Attribute values:
void AppendXMLAttributeUTF8(QByteArray& out, QStringView text);
QByteArray XMLAttributeUTF8(const QString& text);
QString XMLAttributeText(QStringView text);

// XMLEscapeUTF8 as text, with every line feed replaced by "<BR/>".
QString XMLEscapeWithBreaks(const QString& text);

// Decodes text in the Windows-1252 code page (the single-byte encoding of older files): as
// Latin-1, except that 0x80..0x9F carry the euro sign, typographic quotes, dashes and the like.
// The five bytes the code page leaves unassigned become the control characters of that value.
QString DecodeWindows1252(const QByteArray& bytes);

// Text of unknown encoding: a byte-order mark (UTF-8, UTF-16 or UTF-32, either byte order)
// decides and is dropped; else strict UTF-8; else Windows-1252.
QString DecodeUnknownText(const QByteArray& bytes);

} // namespace qv
