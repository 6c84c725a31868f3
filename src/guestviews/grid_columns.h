#pragma once

// The column template of the quick-entry grid ("GUESTGRID"): for each guest field how its column
// is edited (text, number, choice list, check box, group, role), how wide it is and which
// action runs after an edit.

#include "dynforms/form_field.h"
#include "eventdata/data_types.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace qv {

class TQVGridColumn {
public:
    QString fid;
    TFormFieldType ftype = fftText;
    int fwidth = 0;
    // Choices "key|display", in template order; empty for a column without choices.
    QStringList fOptions;
    int fMinValue = 0;
    int fMaxValue = 0;
    int fMaxDigits = 1;
    bool fSpinEdit = false;
    QString fEvent;
    // The header sort state: 0 natural order, 1 ascending, -1 descending.
    int fSortOrder = 0;

    // Adds every key of the value set named by "@choice-set" (displayed by its translation).
    void AddColumnOptions(const QStringList& attributes);
    // Adds the choice "@choice" shown as "@display".
    void AddColumnOption(const QStringList& attributes);
    // An empty display of a non-empty choice becomes the choice's translation.
    void AddChoice(const QString& choice, QString display);
    // The choice keys and display texts, in order.
    QString ChoiceKey(int i) const;
    QString ChoiceDisplay(int i) const;
    int ChoiceCount() const { return int(fOptions.size()); }
    // The display text of a stored key (matched without regard to case, as the form's lists do);
    // empty when the key is no choice.
    QString DisplayOfKey(const QString& key) const;
    // Whether text is the display text of a choice (exactly); key receives its key.
    bool KeyOfDisplay(const QString& display, QString& key) const;
};

class TQVGridColumns {
public:
    // Reads the template of that name from the form folder. A missing, unreadable or malformed
    // file gives an empty template (logged): every shown field then gets a default column.
    void CreateFromTemplate(const QString& templatename);
    // Reads the template from its text; false (and nothing kept) when it is not well-formed,
    // with the parser's message in error.
    bool LoadFromText(const QString& text, QString* error = nullptr);
    // Adds a column from "@name=value" attributes.
    TQVGridColumn* AddColumn(const QStringList& attributes);
    // The last column of that id (case ignored); a column made from the guest field's data type
    // (width 100; the catalogue's type when none is given) when the template has none.
    TQVGridColumn* FindColumnByName(const QString& fid, TQVDatatype datatype = qvUndefined);

    int Count() const { return int(FColumns.size()); }
    TQVGridColumn* Column(int i) const { return FColumns[size_t(i)].get(); }
    void Clear() { FColumns.clear(); }

private:
    std::vector<std::unique_ptr<TQVGridColumn>> FColumns;
};

// The value of "@name" in a list of "@name=value" attributes (name case ignored).
QString GridAttribute(const QStringList& attributes, const char* name, const QString& def = QString());

} // namespace qv
