/*
 * Keeps the text of a line edit in the shape of a mask, one character for each position, and turns
 * it into a time or a number and back. SetEditMask parses the mask into FMask, which typing,
 * pasting, erasing and the validator all consult. Keys change a copy of the text, which reaches
 * the widget only once it fits. TTimeEdit needs SetRange first: it builds the mask that SetTime
 * and SetETimeComp fill through PlaceText, and sets the digit counts by which Time reads the text.
 */
#include "controls/time_edit.h"

#include "foundation/localization.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>
#include <QValidator>

#include <algorithm>

namespace qv {

namespace {

// One count for all edits of the program; a refused paste adds one, however long it is.
int gRefused = 0;

// The separator the short time (or date) format of the program's language puts after its first
// part.
QChar TimeLocaleSeparator(bool time) {
    const QLocale locale = ProgramLocale();
    const QString format = time ? locale.timeFormat(QLocale::ShortFormat) : locale.dateFormat(QLocale::ShortFormat);
    // Takes the first character after a letter that is no letter, quote or space: "dd.MM.yyyy"
    // gives ".". A format such as "H 'h' mm" has none and gets the default below.
    bool inField = false;
    for (QChar c : format) {
        if (c.isLetter()) {
            inField = true;
        } else if (inField && c != u'\'' && !c.isSpace()) {
            return c;
        }
    }
    return time ? u':' : u'/';
}

// Only ASCII digits count, unlike QChar::isDigit, so subtracting u'0' in ETimeComp gives 0 to 9.
bool IsTimeDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Keeps the text in the mask's shape whatever way it comes in (the context menu, drops).
class TTimeMaskValidator : public QValidator {
public:
    using Check = std::function<bool(const QString&)>;
    TTimeMaskValidator(QObject* parent, Check check) : QValidator(parent), FCheck(std::move(check)) {}
    // No Intermediate state is needed, as an unfinished entry holds blank characters and passes.
    // Cut from the context menu shortens the text, which is Invalid, so QLineEdit takes it back.
    State validate(QString& input, int&) const override { return FCheck(input) ? Acceptable : Invalid; }

private:
    Check FCheck;
};

} // namespace

TMaskEdit2::TMaskEdit2(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(false);
}

int TMaskEdit2::RefusedCount() {
    return gRefused;
}

void TMaskEdit2::Refuse() {
    ++gRefused;
    QApplication::beep();
}

void TMaskEdit2::SetEditMask(const QString& mask) {
    FEditMask = mask;
    FMask.clear();
    FKeepLiterals = false;
    FBlank = u' ';
    // The mask, then the literal flag and the blank character after unescaped ";".
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        // The backslash stays in the part for the second loop; without it an escaped "0" would
        // become a digit position.
        if (mask.at(i) == u'\\' && i + 1 < mask.size()) {
            current += mask.at(i);
            current += mask.at(++i);
        } else if (mask.at(i) == u';' && parts.size() < 2) {
            // After two splits a further ";" is ordinary text, so the blank character can itself
            // be ";".
            parts.append(current);
            current.clear();
        } else {
            current += mask.at(i);
        }
    }
    parts.append(current);
    if (parts.size() > 1) FKeepLiterals = parts.at(1).trimmed() != QLatin1String("0");
    if (parts.size() > 2 && !parts.at(2).isEmpty()) FBlank = parts.at(2).at(0);
    const QString body = parts.at(0);
    static const QString editable = QStringLiteral("09#AaCcLl235");
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'\\' && i + 1 < body.size()) {
            FMask.append({body.at(++i), true});
        } else if (c == u'!' || c == u'>' || c == u'<') {
            continue;
        } else if (c == u':') {
            FMask.append({TimeLocaleSeparator(true), true});
        } else if (c == u'/') {
            FMask.append({TimeLocaleSeparator(false), true});
        } else {
            FMask.append({c, !editable.contains(c)});
        }
    }
    // The check reads FMask, which is already the new mask while the old text is still shown, so
    // the blank text goes in before a validator is set again.
    setValidator(nullptr);
    setMaxLength(std::max<int>(1, int(FMask.size())));
    setText(BlankText());
    setValidator(new TTimeMaskValidator(this, [this](const QString& input) {
        if (input.size() != FMask.size()) return false;
        for (int i = 0; i < FMask.size(); ++i) {
            const QChar c = input.at(i);
            // An editable position may hold the blank character even where its mask character
            // would not accept it.
            if (FMask[i].Literal ? c != FMask[i].Ch : c != FBlank && !Accepts(input, i, c)) return false;
        }
        return true;
    }));
}

QString TMaskEdit2::BlankText() const {
    QString text;
    for (const TMaskPos& p : FMask) text += p.Literal ? p.Ch : FBlank;
    return text;
}

QString TMaskEdit2::UnmaskedText() const {
    if (FKeepLiterals || FMask.isEmpty()) return text();
    QString out;
    const QString shown = text();
    for (int i = 0; i < FMask.size() && i < shown.size(); ++i)
        if (!FMask[i].Literal) out += shown.at(i);
    return out;
}

int TMaskEdit2::NextEditable(int pos) const {
    while (pos < FMask.size() && !IsEditable(pos)) ++pos;
    return pos < FMask.size() ? pos : -1;
}

int TMaskEdit2::PrevEditable(int pos) const {
    while (pos >= 0 && !IsEditable(pos)) --pos;
    return pos;
}

bool TMaskEdit2::Accepts(const QString& text, int pos, QChar c) const {
    if (!IsEditable(pos)) return false;
    switch (FMask[pos].Ch.unicode()) {
    case u'0':
    case u'9':
        return IsTimeDigit(c);
    case u'#':
        return IsTimeDigit(c) || c == u' ' || c == u'+' || c == u'-';
    case u'A':
    case u'a':
        return c.isLetterOrNumber();
    case u'L':
    case u'l':
        return c.isLetter();
    case u'C':
    case u'c':
        return !c.isNull();
    case u'2':
        return c >= u'0' && c <= u'2';
    case u'3': {
        if (c >= u'0' && c <= u'3') return true;
        if (!IsTimeDigit(c)) return false;
        // A units digit of 4 to 9 depends on the tens digit before it: "19" passes, "27" does not.
        const QChar before = pos > 0 && pos - 1 < text.size() ? text.at(pos - 1) : u' ';
        return before == u'0' || before == u'1' || before == u' ';
    }
    case u'5':
        return c >= u'0' && c <= u'5';
    default:
        return false;
    }
}

// Overwrites the next editable position at or after pos and moves pos behind it. On false, text
// and pos are unchanged, so keyPressEvent can still try c as a literal. Typing 2 at the start of
// "19:30" gives "23:30".
bool TMaskEdit2::TypeChar(QString& text, int& pos, QChar c) const {
    const int at = NextEditable(pos);
    if (at < 0 || !Accepts(text, at, c)) return false;
    text[at] = c;
    // An hour of 2x cannot go past 23.
    if (FMask[at].Ch == u'2' && c == u'2' && IsEditable(at + 1) && FMask[at + 1].Ch == u'3' &&
        IsTimeDigit(text.at(at + 1)) && text.at(at + 1) > u'3')
        text[at + 1] = u'3';
    pos = at + 1;
    return true;
}

// Starts from the blank text, so a short input leaves the rest blank. Literals do not belong in
// the input: for a time mask "1230" fits, while "12:30" is refused.
bool TMaskEdit2::PlaceText(const QString& input) {
    QString shown = BlankText();
    int pos = 0;
    for (QChar c : input) {
        if (!TypeChar(shown, pos, c)) return false;
    }
    setText(shown);
    return true;
}

void TMaskEdit2::focusInEvent(QFocusEvent* event) {
    // Escape goes back to this text. Every arrival of the focus records it anew, the return from a
    // popup menu included.
    FBeforeEdit = text();
    QLineEdit::focusInEvent(event);
}

void TMaskEdit2::keyPressEvent(QKeyEvent* event) {
    if (FMask.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QString shown = text();
    // The code below indexes shown by mask position, so both must have the same length.
    if (shown.size() != FMask.size()) shown = BlankText();
    const auto blankRange = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (IsEditable(i)) shown[i] = FBlank;
    };
    const int selStart = hasSelectedText() ? selectionStart() : -1;
    const int selEnd = hasSelectedText() ? selectionStart() + int(selectedText().size()) : -1;
    if (event->key() == Qt::Key_Escape) {
        if (!FBeforeEdit.isEmpty()) setText(FBeforeEdit);
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        int cursor = cursorPosition();
        if (selStart >= 0) {
            blankRange(selStart, selEnd);
            cursor = selStart;
        } else if (event->key() == Qt::Key_Backspace) {
            // Erasing blanks a position in place and moves nothing up. With "0" as blank and the
            // cursor behind the colon of "12:30", Backspace steps over the colon and gives "10:30"
            // with the cursor at 1.
            const int p = PrevEditable(cursor - 1);
            if (p >= 0) {
                shown[p] = FBlank;
                cursor = p;
            }
        } else if (const int p = NextEditable(cursor); p >= 0) {
            shown[p] = FBlank;
        }
        setText(shown);
        // setText puts the cursor at the end, so the position has to be set after it.
        setCursorPosition(cursor);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // Pasted text goes in as if typed from the cursor, or not at all.
        const QString pasted = QApplication::clipboard()->text().trimmed();
        int pos = selStart >= 0 ? selStart : cursorPosition();
        if (selStart >= 0) blankRange(selStart, selEnd);
        QString candidate = shown;
        bool ok = !pasted.isEmpty();
        for (QChar c : pasted) {
            if (!ok) break;
            // A pasted literal is used up at its own place but may be missing: "12:30" and "1230"
            // fill the same positions.
            if (pos < FMask.size() && FMask[pos].Literal && FMask[pos].Ch == c) {
                ++pos;
                continue;
            }
            ok = TypeChar(candidate, pos, c);
        }
        if (!ok) {
            // Only copies have changed so far, so the old text and the selection stay.
            Refuse();
            return;
        }
        setText(candidate);
        setCursorPosition(pos);
        return;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll) ||
        event->text().isEmpty() || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar c = event->text().at(0);
    if (c.unicode() < 32) {
        // Shortcuts whose text is a control character, such as Ctrl+X, end here and do not reach
        // the base class's own editing.
        Refuse();
        return;
    }
    int pos = selStart >= 0 ? selStart : cursorPosition();
    if (selStart >= 0) blankRange(selStart, selEnd);
    if (TypeChar(shown, pos, c)) {
        setText(shown);
        setCursorPosition(pos);
        return;
    }
    // Typing the next literal jumps behind it.
    for (int i = pos; i < FMask.size(); ++i) {
        if (!FMask[i].Literal) continue;
        // Only the nearest literal counts: in "12:30" a colon typed at 0, 1 or 2 moves the cursor
        // to 3.
        if (FMask[i].Ch == c) {
            if (selStart >= 0) setText(shown);
            setCursorPosition(i + 1);
            return;
        }
        break;
    }
    Refuse();
}

// --- TTimeEdit ------------------------------------------------------------------------------

TTimeEdit::TTimeEdit(QWidget* parent) : TMaskEdit2(parent) {}

// Length 6, decpos 4 and the delimiters "::" give 23\:50\:50;0;0. The escapes keep the delimiters
// as given instead of the locale's. The blank "0" makes an erased position still a digit, so Time
// finds all it counts on. With two or more hour digits, the mask holds exactly length digits for a
// decpos of 0, 2 or at least 4.
QString TTimeEdit::BuildMask(int length, int decpos, const QString& delimiters) {
    const auto delimiter = [&](int i) { return i < delimiters.size() ? delimiters.at(i) : QChar(u' '); };
    const int n = length - decpos;
    QString mask;
    if (n == 2) mask = QStringLiteral("23");
    else if (n > 2) mask = QString(n, u'0');
    if (decpos > 1) mask += u'\\' + QString(delimiter(0)) + QStringLiteral("50");
    if (decpos > 3) mask += u'\\' + QString(delimiter(1)) + QStringLiteral("50");
    if (decpos > 4) mask += u'\\' + QString(delimiter(2)) + QString(decpos - 4, u'0');
    return mask + QStringLiteral(";0;0");
}

QChar TTimeEdit::Delimiter(int i) const {
    return i < FDelimiters.size() ? FDelimiters.at(i) : QChar(u' ');
}

// The delimiters enter the mask here, so SetDelimiters has to be called before. The text starts
// again from zeros.
void TTimeEdit::SetRange(int length, int decpos) {
    FLength = length;
    FDecPos = decpos;
    SetEditMask(BuildMask(length, decpos, FDelimiters));
}

qint64 TTimeEdit::ETimeComp() const {
    qint64 value = 0;
    for (QChar c : text())
        if (IsTimeDigit(c) && value < (INT64_MAX - 9) / 10) value = value * 10 + (c.unicode() - u'0');
    return value;
}

void TTimeEdit::SetETimeComp(qint64 value) {
    QString digits = QString::number(std::max<qint64>(value, 0));
    // Puts back the zeros a number loses: with a length of 4, 805 shows as 08:05. Digits that do
    // not fit, such as 9999 with a two-digit hour, leave the text as it was.
    if (digits.size() < FLength) digits = QString(FLength - digits.size(), u'0') + digits;
    PlaceText(digits);
}

QTime TTimeEdit::Time() const {
    // Read by the edit's own digit positions, whatever separator the user's locale has.
    QString digits;
    for (QChar c : text())
        if (IsTimeDigit(c)) digits += c;
    const int hourDigits = FLength - FDecPos;
    // With any other number of digits the offsets below would cut the parts in the wrong places.
    if (FLength <= 0 || digits.size() != FLength || hourDigits <= 0) return QTime(0, 0);
    const int hours = digits.left(hourDigits).toInt();
    const int minutes = FDecPos > 1 ? digits.mid(hourDigits, 2).toInt() : 0;
    const int seconds = FDecPos > 3 ? digits.mid(hourDigits + 2, 2).toInt() : 0;
    int ms = 0;
    if (FDecPos > 4) {
        // The fraction is read from the left: a single 5 means 500 ms, and digits past the third
        // are dropped.
        const QString fraction = digits.mid(hourDigits + 4).left(3).leftJustified(3, u'0');
        ms = fraction.toInt();
    }
    const QTime time(hours, minutes, seconds, ms);
    // Three hour digits can hold 025, which is no valid QTime and gives midnight.
    return time.isValid() ? time : QTime(0, 0);
}

void TTimeEdit::SetTime(QTime time) {
    if (!time.isValid()) time = QTime(0, 0);
    QString digits = QStringLiteral("%1").arg(time.hour(), 2, 10, QLatin1Char('0'));
    if (FDecPos > 1) digits += QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
    if (FDecPos > 3) digits += QStringLiteral("%1").arg(time.second(), 2, 10, QLatin1Char('0'));
    // Fractions are cut, not rounded: 999 ms in one digit gives 9.
    if (FDecPos > 4)
        digits += QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')).left(FDecPos - 4)
                      .leftJustified(FDecPos - 4, u'0');
    SetETimeComp(digits.toLongLong());
}

} // namespace qv
