/*
 * Holds the placeholder choices in one store inside this file and swaps the names in a label text
 * for other names. LoadLabelFieldChoices fills the store; LabelFieldChoices and LabelFieldDisplay
 * only read it, so before the first load they find it empty. TranslateLabelText does not touch the
 * store: it walks the text once and looks names up in the dictionary it is given, which lets one
 * routine serve both directions.
 */
#include "plan/label_fields.h"

#include "foundation/comma_text.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/shell_services.h"

namespace qv {

void TLabelFieldDict::AddContext(const QString& ctxt) {
    // A repeated context keeps the fields it has and its first place in FContexts; the list and
    // the hash must hold the same names.
    if (FFields.contains(ctxt)) return;
    FContexts.append(ctxt);
    FFields.insert(ctxt, {});
}

void TLabelFieldDict::AddField(const QString& ctxt, const QString& field) {
    const auto it = FFields.find(ctxt);
    if (it != FFields.end()) it->append(field);
}

QStringList& TLabelFieldDict::Fields(const QString& ctxt) {
    // Goes through AddContext because FFields[ctxt] alone would create the entry without listing
    // it in FContexts.
    if (!FFields.contains(ctxt)) AddContext(ctxt);
    return FFields[ctxt];
}

const QStringList& TLabelFieldDict::Fields(const QString& ctxt) const {
    static const QStringList none;
    const auto it = FFields.constFind(ctxt);
    return it == FFields.constEnd() ? none : *it;
}

void TLabelFieldDict::Clear() {
    FContexts.clear();
    FFields.clear();
}

namespace {

TLabelFieldChoices& LabelChoicesStore() {
    static TLabelFieldChoices choices;
    return choices;
}

} // namespace

const TLabelFieldChoices& LabelFieldChoices() {
    return LabelChoicesStore();
}

void LoadLabelFieldChoices(TCustomIniFile* config) {
    TLabelFieldChoices& c = LabelChoicesStore();
    // Emptied before the configuration is looked up, so a load that finds none leaves no choices
    // rather than the old ones.
    c.Fields.Clear();
    c.Display.clear();
    c.Reverse.clear();
    if (!config) config = ShellServices().ProgramConfig();
    if (!config) return;
    const QString list =
        config->ReadString(QStringLiteral("Value Sets"), QStringLiteral("LABELFIELDS_CHOICE"), {});
    // "GUEST.,FIRSTNAME,TABLES.,NAME" gives GUEST. the field FIRSTNAME and TABLES. the field NAME.
    // An item before the first context gets its display text but joins no field list.
    QString context;
    for (const QString& item : CommaTextToList(list)) {
        if (item.isEmpty()) continue;
        const QString display = LocalizeString(QStringLiteral("DATA_TEXT"), item, item);
        c.Display.insert(item, display);
        c.Reverse.insert(display, item);
        if (item.endsWith(u'.')) {
            context = item;
            c.Fields.AddContext(context);
        } else if (!context.isEmpty()) {
            c.Fields.AddField(context, item);
        }
    }
}

QString LabelFieldDisplay(const QString& name) {
    const QString d = LabelChoicesStore().Display.value(name);
    return d.isEmpty() ? name : d;
}

QString QuotedLabelName(const QString& display) {
    return display.contains(u' ') ? u'\'' + display + u'\'' : display;
}

QString TranslateLabelText(const QString& text, const QHash<QString, QString>& dict) {
    enum { stText, stField, stQuoted, stString } state = stText;
    int depth = 0;
    QString result;
    qsizetype start = 0; // where the pending piece starts
    const auto name = [&](const QString& n) {
        // Two separators in a row, such as a closing quote and "]", leave an empty piece between
        // them.
        if (n.isEmpty()) return;
        const QString shown = dict.value(n);
        result += QuotedLabelName(shown.isEmpty() ? n : shown);
    };
    // Ends the pending piece before position i (up to and including it when inclusive): a name
    // in the field state, or when forced, else literal text.
    const auto endPiece = [&](qsizetype i, bool asName) {
        const QString piece = text.mid(start, i - start);
        if (asName)
            name(piece);
        else
            result += piece;
        start = i;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == u' ' || ch == u'{' || ch == u'}') {
            // Inside single quotes a blank or brace is part of the display text, so the piece
            // stays pending.
            if (state == stQuoted) continue;
            endPiece(i, state == stField);
            result += ch;
            start = i + 1;
        } else if (ch == u'\'') {
            // A quote opens a display text with blanks and the next one closes it; both are
            // dropped. After the closing quote the field goes on, so that a blank or brace
            // after it separates as anywhere else in the brackets.
            if (state == stField || state == stQuoted) {
                endPiece(i, true);
                start = i + 1;
                state = state == stField ? stQuoted : stField;
            }
        } else if (ch == u'.') {
            // The dot ends a context name and belongs to it: in "GUEST.FIRSTNAME" the pieces
            // looked up are "GUEST." and "FIRSTNAME".
            if (state == stField) endPiece(i + 1, true);
        } else if (ch == u'[') {
            endPiece(i, state == stField);
            result += ch;
            start = i + 1;
            ++depth;
            if (state != stString) state = stField;
        } else if (ch == u']') {
            endPiece(i, state == stField);
            // A stray "]" must not leave a negative depth, since the end of a string picks its
            // next state by depth.
            if (--depth <= 0) {
                depth = 0;
                state = stText;
            }
            result += ch;
            start = i + 1;
        } else if (ch == u'"') {
            endPiece(i, state == stField);
            result += ch;
            start = i + 1;
            if (state == stString)
                state = depth > 0 ? stField : stText;
            else
                state = stString;
        }
    }
    endPiece(text.size(), state == stField);
    return result;
}

} // namespace qv
