#pragma once

#include <QString>

namespace qv {

// The installed family that stands in for a font family named in stored data or in the code
// ("Arial", "Tahoma", "Wingdings" ...). Names without a stand-in are returned unchanged.
QString PlatformFontFamily(const QString& family);

// The Unicode character drawn for a character of the "Wingdings" symbol font (its stand-in
// family has no symbols at those codes). Characters without an entry are returned unchanged.
QChar WingdingsToUnicode(QChar c);

// WingdingsToUnicode applied to every character of text.
QString WingdingsText(const QString& text);

} // namespace qv
