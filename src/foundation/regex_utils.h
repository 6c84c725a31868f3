#pragma once

#include <QString>
#include <QtGlobal>

namespace qv {

// Handle of a compiled regular expression; 0 means no expression.
using TRegexHandle = qint64;

// Flags understood by RegexCreate: the bit values of ICU's regular-expression flags, so that
// stored or passed flags keep their meaning. Other bits are ignored.
enum TRegexFlag : int {
    rfCaseInsensitive = 2, // UREGEX_CASE_INSENSITIVE
    rfComments = 4,        // UREGEX_COMMENTS: blanks and #-comments in the pattern are ignored
    rfMultiline = 8,       // UREGEX_MULTILINE: ^ and $ match at line breaks
    rfLiteral = 16,        // UREGEX_LITERAL: the pattern is plain text
    rfDotAll = 32,         // UREGEX_DOTALL: "." matches line breaks too
};

// Compiles the pattern with the given flags and returns its handle; 0 when the pattern does not
// compile. The caller owns the expression and releases it with RegexFree.
TRegexHandle RegexCreate(const QString& pattern, int flags);

// True when the compiled expression matches somewhere in the text. False for handle 0 and for
// a handle that is not (or no longer) a compiled expression.
bool RegexMatch(TRegexHandle handle, const QString& text);

// Releases a compiled expression; does nothing for 0 or an unknown handle.
void RegexFree(TRegexHandle handle);

} // namespace qv
