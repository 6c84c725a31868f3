#pragma once

// The placeholders an info label's text can hold and their display texts. A label text holds
// field names in square brackets ("[GUEST.FIRSTNAME]"); the label editor shows the localised
// display texts instead ("[Guest.'First name']") and stores the names again. The choices come
// from the comma list "LABELFIELDS_CHOICE" of the section "Value Sets" of the program
// configuration: an item ending in "." is a context ("GUEST.", "TABLES."), every other item a
// field of the context before it; each item's display text is its text in "DATA_TEXT".

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class TCustomIniFile;

// Context name -> its field names, contexts in the order they were added.
class TLabelFieldDict {
public:
    // Adds an empty field list unless the context exists.
    void AddContext(const QString& ctxt);
    // Appends the field to the context's list when the context exists.
    void AddField(const QString& ctxt, const QString& field);
    // The context's fields; an empty list is created for a missing context.
    QStringList& Fields(const QString& ctxt);
    // The context's fields; empty for a missing context.
    const QStringList& Fields(const QString& ctxt) const;
    const QStringList& Contexts() const { return FContexts; }
    void Clear();

private:
    QStringList FContexts;
    QHash<QString, QStringList> FFields;
};

// The process-wide placeholder choices. Display maps a field or context name to its display
// text, Reverse the display text back to the name; both look names up exactly.
struct TLabelFieldChoices {
    TLabelFieldDict Fields;
    QHash<QString, QString> Display;
    QHash<QString, QString> Reverse;
};
const TLabelFieldChoices& LabelFieldChoices();

// Loads the choices from config (the shell's program configuration when null) and the current
// language; every earlier choice is dropped first, so loading again after a language change
// gives each context its fields once.
void LoadLabelFieldChoices(TCustomIniFile* config = nullptr);

// The display text of a field or context name in the loaded choices; the name itself when it
// has none.
QString LabelFieldDisplay(const QString& name);

// A display text as it stands inside the brackets: in single quotes when it holds a blank.
QString QuotedLabelName(const QString& display);

// The label text with every placeholder name replaced by its entry in dict (the name itself when
// it has none or an empty one); a replacement with a blank is put in single quotes. Literal text
// outside the brackets is kept as it is. With Display it turns a stored text into the shown
// one, with Reverse back.
QString TranslateLabelText(const QString& text, const QHash<QString, QString>& dict);

} // namespace qv
