/*
 * Holds plain text conversions: escaping to a single line and back, splitting at a separator, and
 * turning wildcards into regular expressions. Each makes one pass over its input and keeps no
 * state between calls. The escaping pair must change together, since every sequence one writes has
 * to be read by the other.
 */
#include "foundation/text_escape.h"

namespace qv {

namespace {

// A high surrogate directly followed by a low surrogate is one character outside the basic
// plane: it is copied as it stands. A lone surrogate is copied too, but does not shield the
// character after it, so a broken pair never lets a raw line break through.
bool IsPairAt(const QString& text, qsizetype i) {
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
}

} // namespace

QString EscapeText(const QString& text) {
    QString result;
    result.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsPairAt(text, i)) {
            result += text[i];
            // The index moves past the low half here, so the loop does not look at it again.
            result += text[++i];
            continue;
        }
        const QChar c = text[i];
        switch (c.unicode()) {
        case 10:
            result += QLatin1String("\\n");
            break;
        case 13:
            result += QLatin1String("\\r");
            break;
        case 9:
            result += QLatin1String("\\t");
            break;
        case 0:
            result += QLatin1String("\\z");
            break;
        case 6:
            result += QLatin1String("\\i");
            break;
        case '\\':
            result += QLatin1String("\\\\");
            break;
        default:
            result += c;
        }
    }
    return result;
}

// A flag carries the backslash over to the next character, which is then decoded and clears the
// flag. In "\\n" the second backslash is thus taken as data and the n stays a plain letter.
// EscapeText itself never writes "\s"; it is only understood here.
QString UnescapeText(const QString& text, QChar sChar) {
    QString result;
    result.reserve(text.size());
    bool afterBackslash = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (afterBackslash) {
            afterBackslash = false;
            switch (c.unicode()) {
            case 'n':
                result += QChar(10);
                break;
            case 'r':
                result += QChar(13);
                break;
            case 't':
                result += QChar(9);
                break;
            case 'z':
                result += QChar(0);
                break;
            case 'i':
                result += QChar(6);
                break;
            case 's':
                result += sChar;
                break;
            default:
                // A surrogate pair after a backslash also survives: its high half is added here
                // and its low half by the next pass.
                result += c;
            }
        } else if (IsPairAt(text, i)) {
            result += c;
            result += text[++i];
        } else if (c == QLatin1Char('\\')) {
            afterBackslash = true;
        } else {
            result += c;
        }
    }
    return result;
}

void SplitText(const QString& text, QChar separator, QStringList& list) {
    list = text.split(separator, Qt::KeepEmptyParts);
}

QString WildcardToRegex(const QString& pattern) {
    // The star and the question mark are missing because the loop translates them before it looks
    // here.
    static const QString special = QStringLiteral("$()+.[\\]^{|}");
    QString result;
    result.reserve(pattern.size() + 8);
    result += QLatin1Char('^');
    // For example, "a*.txt" becomes "^a.*\.txt$".
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*')) {
            result += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            result += QLatin1Char('.');
        } else {
            if (special.contains(c)) result += QLatin1Char('\\');
            result += c;
        }
    }
    result += QLatin1Char('$');
    return result;
}

} // namespace qv
