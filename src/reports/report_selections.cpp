/*
 * Parses the row conditions of report sections and tests guests, seating history entries and seats
 * against them. A condition text is cut into parts, each part becomes a TRowCondition with a link
 * to the previous ones, an operator, a field name and a value, and the selection keeps them in
 * order. IsSelected then fetches the named fields from the row and passes them to TestCondition.
 * Guests and history entries share one evaluation with bracket groups, while seats have their own
 * syntax and evaluation. With no conditions stored, a row is accepted.
 */
#include "reports/report_selections.h"

#include "foundation/comma_text.h"
#include "plan/guest.h"
#include "plan/qv_object.h"
#include "plan/seat.h"
#include "reports/report_sources.h"
#include "reports/report_values.h"

#include <span>
#include <vector>

namespace qv::report {

namespace {

constexpr QChar BoxVertical(0x2502);

struct TOpText {
    const char* text;
    TConditionOp op;
};

// The order matters, because the first entry found anywhere in the text wins. Longer operators
// must precede those they contain: if "!=" came before "!=*", "NAME!=*Smith" would be read as "not
// equal" with the value "*Smith". The four comparisons must stay last, since ParseGuestCondition
// cuts them off by count.
const TOpText GuestOps[] = {{"!=*", coNotMatch}, {"!=", coNotEqual}, {"!*=", coNotIn},
                            {"*=", coIn},        {"=%", coMatchStart}, {"=*", coMatch},
                            {"<>", coNotEqual},  {"==", coEqual},     {"<=", coLeq},
                            {"<", coLt},         {">=", coGeq},       {">", coGt}};
const TOpText SeatOps[] = {{"!=", coNotEqual}, {"*=", coIn},   {"=%", coMatchStart},
                           {"=*", coMatch},    {"<>", coNotEqual}, {"==", coEqual},
                           {"<=", coLeq},      {"<", coLt},    {">=", coGeq},
                           {">", coGt}};

void ParseOperator(QString rest, TRowCondition& c, std::span<const TOpText> ops) {
    if (rest == u"ANY") {
        c.FOperator = coAny;
        return;
    }
    if (rest == u"SEATED") {
        c.FOperator = coSeated;
        return;
    }
    if (rest == u"!SEATED") {
        c.FOperator = coNotSeated;
        return;
    }
    for (const TOpText& op : ops) {
        // Searching from index 1 guarantees a field name of at least one character; an operator at
        // the very start is not recognised there.
        const qsizetype at = rest.indexOf(QLatin1String(op.text), 1);
        if (at < 1) continue;
        c.FOperator = op.op;
        c.FFieldName = rest.left(at);
        c.FFieldValue = rest.mid(at + qsizetype(strlen(op.text)));
        return;
    }
    // No operator: the condition names no field.
    c.FOperator = coAny;
}

// Folds only a to z, so letters such as "ä" and "Ä" stay different in the match operators.
QString UpperAscii(const QString& text) {
    QString out = text;
    for (QChar& ch : out)
        if (ch.unicode() >= u'a' && ch.unicode() <= u'z') ch = QChar(ch.unicode() - 32);
    return out;
}

} // namespace

TRowCondition ParseGuestCondition(const QString& text, bool comparisons) {
    TRowCondition c;
    QString rest = text;
    // The longer prefix has to be tested first, otherwise "&&" would match and leave the bracket
    // in the field name.
    if (rest.startsWith(QLatin1String("&&("))) {
        c.FBoolOp = boAND_Open;
        rest = rest.mid(3);
    } else if (rest.startsWith(u'(')) {
        c.FBoolOp = boAND_Open;
        rest = rest.mid(1);
    } else if (rest.startsWith(QLatin1String("&&"))) {
        rest = rest.mid(2);
    } else if (rest.startsWith(QLatin1String("||"))) {
        c.FBoolOp = boOR;
        rest = rest.mid(2);
        // Only a "||" condition can close a group: "||B==2)" becomes boOR_Close with the value
        // "2". After "&&" a final ")" stays part of the value.
        if (rest.endsWith(u')')) {
            c.FBoolOp = boOR_Close;
            rest.chop(1);
        }
    }
    // The comparisons are the last four operators.
    ParseOperator(rest, c, std::span(GuestOps).first(std::size(GuestOps) - (comparisons ? 0 : 4)));
    // Drops a leading "%" qualifier up to the first slash, so "%X/NAME" reads the field "NAME";
    // without a slash the name is kept whole.
    if (c.FFieldName.startsWith(u'%')) {
        const qsizetype slash = c.FFieldName.indexOf(u'/');
        if (slash >= 0) c.FFieldName = c.FFieldName.mid(slash + 1);
    }
    return c;
}

TRowCondition ParseSeatCondition(const QString& text) {
    TRowCondition c;
    QString rest = text;
    if (rest.startsWith(QLatin1String("&&("))) {
        c.FBoolOp = boAND_Open;
        rest = rest.mid(3);
    } else if (rest.startsWith(QLatin1String("&&"))) {
        rest = rest.mid(2);
    } else if (rest.startsWith(QLatin1String("||"))) {
        c.FBoolOp = boOR;
        rest = rest.mid(2);
        if (rest.endsWith(u')')) {
            c.FBoolOp = boOR_Close;
            rest.chop(1);
        }
    }
    ParseOperator(rest, c, SeatOps);
    return c;
}

QStringList SplitConditions(const QString& text, bool seats) {
    // One box character anywhere makes it the separator for the whole text, which lets values
    // contain colons.
    const QChar sep = text.contains(BoxVertical) ? BoxVertical : QChar(u':');
    if (!seats) return text.split(sep);
    QStringList parts;
    QString current;
    bool quoted = false;
    for (const QChar ch : text) {
        // Quotes are removed and protect separators and blanks: NAME=="Table 1" X==2 gives
        // NAME==Table 1 and X==2. After an unpaired quote the rest stays one part.
        if (ch == u'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (ch == sep || ch == u' ')) {
            parts.append(current);
            current.clear();
            continue;
        }
        current += ch;
    }
    parts.append(current);
    return parts;
}

bool TestCondition(TQV_Document* document, const TRowCondition& c, const QString& fieldvalue) {
    switch (c.FOperator) {
    case coEqual:
    case coNotEqual:
    case coGt:
    case coGeq:
    case coLt:
    case coLeq: {
        const int cmp = CompareAsciiText(TrimRight(fieldvalue), TrimRight(c.FFieldValue));
        switch (c.FOperator) {
        case coEqual: return cmp == 0;
        case coNotEqual: return cmp != 0;
        case coGt: return cmp > 0;
        case coGeq: return cmp >= 0;
        case coLt: return cmp < 0;
        default: return cmp <= 0;
        }
    }
    case coIn:
    case coNotIn: {
        // Only the list operators evaluate their value against the document; the others use it
        // literally. Items must equal the whole field value, ignoring case.
        const QStringList items = CommaTextToList(EvaluateValue(document, c.FFieldValue));
        bool found = false;
        for (const QString& item : items)
            if (item.compare(fieldvalue, Qt::CaseInsensitive) == 0) {
                found = true;
                break;
            }
        return c.FOperator == coIn ? found : !found;
    }
    case coMatch:
    case coMatchStart:
    case coNotMatch: {
        const QString f = UpperAscii(fieldvalue);
        const QString v = UpperAscii(c.FFieldValue);
        if (c.FOperator == coMatchStart) return f.startsWith(v);
        const bool found = f.contains(v);
        return c.FOperator == coMatch ? found : !found;
    }
    default:
        return false;
    }
}

void TGuestSelections::AddCondition(const QString& text) {
    // FComparisons is read while parsing, so it must be set before conditions are added; changing
    // it later does not affect stored ones.
    FSelectionList.append(ParseGuestCondition(text, FComparisons));
}

void TGuestSelections::AddConditions(const QString& text) {
    for (const QString& part : SplitConditions(text, false)) {
        TRowCondition c = ParseGuestCondition(part, FComparisons);
        // Drops parts without a field name, such as the empty ones between doubled separators.
        if (!c.FFieldName.trimmed().isEmpty()) FSelectionList.append(c);
    }
}

// The top of the stack is the value of the current bracket level. With the outer value true,
// "&&(B==2" failing pushes false; "||C==3)" succeeding then makes the group true, and popping
// restores the outer true.
template <class Row> bool TGuestSelections::Select(const Row& row) const {
    std::vector<bool> stack{true};
    for (const TRowCondition& c : FSelectionList) {
        if (c.FFieldName.isEmpty()) continue;
        const bool r = TestCondition(FOwner, c, row.GetFieldValue(c.FFieldName));
        switch (c.FBoolOp) {
        case boAND:
            stack.back() = stack.back() && r;
            // Ends the whole test, so later "||" conditions are not looked at.
            if (!stack.back()) return false;
            break;
        case boOR:
            stack.back() = stack.back() || r;
            break;
        case boAND_Open:
            // A group is entered only while the outer value is true, which boOR_Close relies on.
            if (!stack.back()) return false;
            stack.push_back(r);
            break;
        case boOR_Close: {
            const bool group = stack.back() || r;
            if (stack.size() == 1) {
                // A ")" without its "(": an "or" on the outer value.
                stack.back() = group;
                break;
            }
            stack.pop_back();
            // The uncovered outer value is true, so a failed group puts false on top to become the
            // current value.
            if (!group) stack.push_back(false);
            break;
        }
        }
    }
    return stack.back();
}

bool TGuestSelections::IsSelected(const TQV_Guest& guest) const {
    return Select(guest);
}

bool TGuestSelections::IsSelected(const ISeatingHistoryEntry& entry) const {
    return Select(entry);
}

void TSeatSelections::AddCondition(const QString& text) {
    FSelectionList.append(ParseSeatCondition(text));
}

void TSeatSelections::AddConditions(const QString& text) {
    for (const QString& part : SplitConditions(text, true)) {
        TRowCondition c = ParseSeatCondition(part);
        if (!c.FFieldName.trimmed().isEmpty()) FSelectionList.append(c);
    }
}

bool TSeatSelections::IsSelected(const TQV_Object& seat) const {
    bool result = true;
    for (const TRowCondition& c : FSelectionList) {
        switch (c.FOperator) {
        case coEqual:
        case coNotEqual:
        case coMatch:
        case coMatchStart:
            if (!TestCondition(FOwner, c, seat.GetFieldValue(c.FFieldName))) result = false;
            break;
        case coSeated:
        case coNotSeated: {
            // An object that is not a TQV_Seat counts as not seated.
            const auto* s = dynamic_cast<const TQV_Seat*>(&seat);
            const bool seated = s != nullptr && s->GetGuest() != nullptr;
            result = c.FOperator == coSeated ? seated : !seated;
            break;
        }
        case coIn:
        case coGt:
        case coGeq:
        case coLt:
        case coLeq:
            result = TestCondition(FOwner, c, seat.GetFieldValue(c.FFieldName));
            break;
        case coAny:
            break;
        // Reached by coNotMatch and coNotIn, which SeatOps does not offer; an operator newly added
        // there needs its own case here or it rejects the seat.
        default:
            result = false;
        }
    }
    return result;
}

} // namespace qv::report
