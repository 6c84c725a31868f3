#pragma once

// Small text helpers: suffix test, trimming after digits, newline escapes and XML escaping.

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

// Escapes &, <, >, ' and " for XML and returns UTF-8 bytes.
QByteArray XMLEscapeUTF8(const QString& text);

// XMLEscapeUTF8 as text, with every line feed replaced by "<BR/>".
QString XMLEscapeWithBreaks(const QString& text);

} // namespace qv
